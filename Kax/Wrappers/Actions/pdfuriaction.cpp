/*
 * Holds the address of a URI action and opens it once the user agrees. The text is read under the
 * document's lock at construction, so Execute works on the copy in uri_. Execute first rejects an
 * empty or malformed address, then asks, then sends local files one way and other addresses to the
 * desktop.
 */
#include "Kax/Wrappers/Actions/pdfuriaction.h"

#include <QDesktopServices>
#include <QUrl>

#include "Kax/Wrappers/documentlock.h"
#include "Kax/Wrappers/enginecall.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/messageslogger.h"
#include "pdf/dal/action.h"

namespace Velmora::Kax {

PDFURIAction::PDFURIAction(std::shared_ptr<Mosk::DAL::URIAction> action, QObject* document, QObject* parent)
    : PDFAction(action, document, parent), uriAction_(std::move(action)) {
  type_ = 6;
  try {
    LockableGuard guard(GetDocumentLock(document_));
    if (!uriAction_) return;
    const Mosk::String uri = uriAction_->GetURI();
    // Latin-1 maps each byte to the character of the same value, so bytes above 127 are kept,
    // where decoding as UTF-8 could replace them.
    uri_ = QString::fromLatin1(uri.data(), static_cast<qsizetype>(uri.size()));
    isMap_ = uriAction_->IsMap();
  } catch (...) {
    ReportEngineFailure({__FILE__, __LINE__, "Velmora::Kax::PDFURIAction::PDFURIAction"}, nullptr,
                        EngineCallForm::Wrapper);
  }
}

PDFURIAction::PDFURIAction(const QString& uri, bool isMap, QObject* parent)
    : PDFAction(parent), uri_(uri), isMap_(isMap) {
  type_ = 6;
  try {
    // The reverse of the reading above: one byte per character. uri_ keeps the text as given.
    const QByteArray bytes = uri.toLatin1();
    uriAction_ = std::make_shared<Mosk::DAL::URIAction>(
        Mosk::String(bytes.constData(), static_cast<std::size_t>(bytes.size())), isMap);
    action_ = uriAction_;
  } catch (...) {
    ReportEngineFailure({__FILE__, __LINE__, "Velmora::Kax::PDFURIAction::PDFURIAction"}, nullptr,
                        EngineCallForm::Wrapper);
  }
}

bool PDFURIAction::Execute(BasicDocView* view) {
  const QUrl url(uri_);
  // Tested before the question, so the user is not asked about an address that cannot be opened.
  if (uri_.isEmpty() || !url.isValid()) {
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::PDFURIAction::Execute"))
        << "not a valid address:" << uri_;
    return false;
  }
  // The address comes from the document: the user sees it and agrees before anything opens,
  // whatever its scheme.
  if (!AskToOpen(view, uri_, true)) return false;
  if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
    return OpenAgreedFile(view, url.toLocalFile());
  return QDesktopServices::openUrl(url);
}

}  // namespace Velmora::Kax
