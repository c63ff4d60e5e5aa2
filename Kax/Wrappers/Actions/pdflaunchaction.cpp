/*
 * Holds a launch action's file name and Windows parameters as Qt values and, when executed, offers
 * the file for opening. The constructor for a document's action copies its values out once under
 * the document's lock, so the getters and Execute need neither the lock nor the library
 * afterwards. The other constructor goes the opposite way and builds a library action from the
 * given values.
 */
#include "Kax/Wrappers/Actions/pdflaunchaction.h"

#include "Kax/Wrappers/documentlock.h"
#include "Kax/Wrappers/enginecall.h"
#include "Kax/Wrappers/lockableguard.h"
#include "pdf/dal/action.h"

namespace Velmora::Kax {

namespace {

// The explicit length keeps text with a zero byte inside whole, where a plain C string would end
// there.
QString PdfLaunchText(const Mosk::String& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The length is counted in bytes, not characters: "é" is one QChar but two bytes of UTF-8.
Mosk::String PdfLaunchBytes(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return Mosk::String(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

}  // namespace

PDFLaunchAction::PDFLaunchAction(std::shared_ptr<Mosk::DAL::LaunchAction> action, QObject* document,
                                 QObject* parent)
    : PDFAction(action, document, parent), launch_(std::move(action)) {
  type_ = 4;
  try {
    LockableGuard guard(GetDocumentLock(document_));
    if (!launch_) return;
    // If one of these reads throws, the fields already filled keep their values and the rest stay
    // at their defaults.
    fileName_ = PdfLaunchText(launch_->GetFileName());
    params_.operation = launch_->GetOperation();
    params_.parameters = PdfLaunchText(launch_->GetParameters());
    params_.defaultDirectory = PdfLaunchText(launch_->GetDefaultDirectory());
    // The library's value is inverted here: 0 reads as a new window, any other value as none.
    newWindow_ = launch_->GetNewWindow() == 0;
  } catch (...) {
    ReportEngineFailure({__FILE__, __LINE__, "Velmora::Kax::PDFLaunchAction::PDFLaunchAction"}, nullptr,
                        EngineCallForm::Wrapper);
  }
}

PDFLaunchAction::PDFLaunchAction(const QString& file, const WindowsLaunchParameters& params, bool newWindow,
                                 QObject* parent)
    : PDFAction(parent), fileName_(file), params_(params), newWindow_(newWindow) {
  type_ = 4;
  try {
    launch_ = std::make_shared<Mosk::DAL::LaunchAction>(PdfLaunchBytes(file), 0,
                                                        PdfLaunchBytes(params.defaultDirectory),
                                                        params.operation, PdfLaunchBytes(params.parameters));
    // Reached only when the library action was built. After a failure fileName_ and params_ still
    // hold the caller's values, and Execute works from fileName_ alone.
    action_ = launch_;
  } catch (...) {
    ReportEngineFailure({__FILE__, __LINE__, "Velmora::Kax::PDFLaunchAction::PDFLaunchAction"}, nullptr,
                        EngineCallForm::Wrapper);
  }
}

bool PDFLaunchAction::Execute(BasicDocView* view) {
  // The parameters, the operation and the folder are not used: a file is only ever opened,
  // never started as a program.
  return OpenNamedFile(view, fileName_, false);
}

}  // namespace Velmora::Kax
