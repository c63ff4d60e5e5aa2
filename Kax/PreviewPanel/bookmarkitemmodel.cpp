#include "Kax/PreviewPanel/bookmarkitemmodel.h"

#include "Kax/Wrappers/Actions/pdfaction.h"
#include "Kax/Wrappers/enginecall.h"
#include "Kax/ireadonlydoc.h"
#include "Kax/lockableguard.h"
#include "pdf/dal/action.h"
#include "pdf/dal/outline.h"

namespace Velmora::Kax {

BookmarkItemModel::BookmarkItemModel(std::shared_ptr<Mosk::DAL::Outline> outline, IReadOnlyDoc* document,
                                     QObject* parent)
    : QObject(parent), outline_(std::move(outline)), document_(document) {}

QString BookmarkItemModel::GetTitle(Error* err) const {
  try {
    LockableGuard guard(document_);
    const Mosk::WString title = outline_->GetTitle();
    return QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size()));
  } catch (...) {
    ReportEngineFailure({__FILE__, __LINE__, "Velmora::Kax::BookmarkItemModel::GetTitle"}, err,
                        EngineCallForm::Query);
  }
  return QString();
}

PDFAction* BookmarkItemModel::GetAction(Error* err) const {
  std::shared_ptr<Mosk::DAL::Action> action;
  try {
    LockableGuard guard(document_);
    action = outline_->GetAction();
  } catch (...) {
    ReportEngineFailure({__FILE__, __LINE__, "Velmora::Kax::BookmarkItemModel::GetAction"}, err,
                        EngineCallForm::Query);
    return nullptr;
  }
  return action ? PDFAction::Create(action, document_) : nullptr;
}

}  // namespace Velmora::Kax
