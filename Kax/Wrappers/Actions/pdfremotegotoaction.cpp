/*
 * Keeps the file, page and window choice of a go-to into another document, and opens that file
 * when executed. An action read from a document has its values copied out under the document's
 * lock; one made from values builds the matching library action. Execute uses only the file name,
 * so the page and the window choice serve the getters.
 */
#include "Kax/Wrappers/Actions/pdfremotegotoaction.h"

#include "Kax/Wrappers/documentlock.h"
#include "Kax/Wrappers/enginecall.h"
#include "Kax/Wrappers/lockableguard.h"
#include "pdf/dal/action.h"

namespace Velmora::Kax {

PDFRemoteGoToAction::PDFRemoteGoToAction(std::shared_ptr<Mosk::DAL::RemoteGoToAction> action,
                                         QObject* document, QObject* parent)
    : PDFAction(action, document, parent), remote_(std::move(action)) {
  type_ = 2;
  try {
    LockableGuard guard(GetDocumentLock(document_));
    if (!remote_) return;
    const Mosk::String file = remote_->GetFileName();
    fileName_ = QString::fromUtf8(file.data(), static_cast<qsizetype>(file.size()));
    // Without a destination pageNo_ stays 0, which is no page, since pages count from 1.
    if (const Mosk::DAL::DestinationPtr destination = remote_->GetDestination())
      pageNo_ = destination->GetPageNo();
    // 0 means a new window; the other constructor writes its flag to suit this test.
    newWindow_ = remote_->GetNewWindow() == 0;
  } catch (...) {
    ReportEngineFailure({__FILE__, __LINE__, "Velmora::Kax::PDFRemoteGoToAction::PDFRemoteGoToAction"},
                        nullptr, EngineCallForm::Wrapper);
  }
}

PDFRemoteGoToAction::PDFRemoteGoToAction(const QString& file, int pageNo, bool newWindow, QObject* parent)
    : PDFAction(parent), pageNo_(pageNo), fileName_(file), newWindow_(newWindow) {
  type_ = 2;
  try {
    const QByteArray utf8 = file.toUtf8();
    // The window flag is stored as 0 for true and 2 for false, so reading the action back with the
    // `== 0` test gives the same flag.
    remote_ = std::make_shared<Mosk::DAL::RemoteGoToAction>(
        Mosk::String(utf8.constData(), static_cast<std::size_t>(utf8.size())),
        std::make_shared<Mosk::DAL::Destination>(pageNo, false), newWindow ? 0 : 2);
    // Set only after the build succeeded; if it throws, the file, page and window fields keep the
    // caller's values.
    action_ = remote_;
  } catch (...) {
    ReportEngineFailure({__FILE__, __LINE__, "Velmora::Kax::PDFRemoteGoToAction::PDFRemoteGoToAction"},
                        nullptr, EngineCallForm::Wrapper);
  }
}

// The `true` is what sets this apart from a launch action, which passes false and so asks about
// every file.
bool PDFRemoteGoToAction::Execute(BasicDocView* view) {
  // Another PDF is what a remote go-to means; anything else the user sees first. The page and
  // the window are the other file's program's business.
  return OpenNamedFile(view, fileName_, true);
}

}  // namespace Velmora::Kax
