/*
 * Wraps one outline item of a PDF document for the bookmark tree. Calls that read or change the
 * outline hold the document lock and turn an engine exception into a report through the error
 * argument plus a neutral result such as 0, false or null. Setters emit their change signal only
 * after the engine call has succeeded and the lock is released, so a slot may call back into the
 * model. Child models are created on request and belong to the model they came from.
 */
#include "Kax/PreviewPanel/bookmarkitemmodel.h"

#include "Kax/Wrappers/Actions/pdfaction.h"
#include "Kax/Wrappers/Actions/pdfgotoaction.h"
#include "Kax/Wrappers/enginecall.h"
#include "Kax/Wrappers/ireadonlydoc.h"
#include "Kax/Wrappers/lockableguard.h"
#include "pdf/dal/action.h"
#include "pdf/dal/destination.h"
#include "pdf/dal/outline.h"
#include "pdf/dal/page.h"

namespace Velmora::Kax {

// A macro, so that __LINE__ is the line of the failing method's handler; a function would report
// its own. The name has to be a string literal, as it is joined to the class prefix.
#define KAX_BOOKMARK_SITE(name) \
  EngineCallSite { __FILE__, __LINE__, "Velmora::Kax::BookmarkItemModel::" name }

BookmarkItemModel::BookmarkItemModel(std::shared_ptr<Mosk::DAL::Outline> outline, IReadOnlyDoc* document,
                                     QObject* parent)
    : QObject(parent), outline_(std::move(outline)), document_(document) {}

// The pointer comes from the outline's item, not from this model, so it serves to compare items,
// not models. It is null without an outline.
const void* BookmarkItemModel::GetItemKey() const {
  if (!outline_) return nullptr;
  return outline_->GetItem().GetRep();
}

QString BookmarkItemModel::GetTitle(Error* err) const {
  try {
    LockableGuard guard(document_);
    const Mosk::WString title = outline_->GetTitle();
    // The length is passed, so the text does not need a terminating zero, and the result is a copy
    // that outlives the local title.
    return QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size()));
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARK_SITE("GetTitle"), err, EngineCallForm::Query);
  }
  return QString();
}

// Tries the sources in order: the destination's own page number, then the number of the page
// object it refers to. A destination with number 0 whose page reports 7 gives 7; when neither is
// positive the result is 0.
quint32 BookmarkItemModel::GetDestinationPageNo(Error* err) const {
  try {
    LockableGuard guard(document_);
    const Mosk::DAL::DestinationPtr destination = outline_->GetDestination();
    // A named destination answers from the destination its name stands for.
    if (!destination) return StructureElementPageNo();
    const std::int32_t number = destination->GetPageNo();
    if (number > 0) return static_cast<quint32>(number);
    const Mosk::DAL::PageHandle page = destination->GetPage();
    if (!page) return 0;
    const std::int32_t referred = page->GetPageNo();
    return referred > 0 ? static_cast<quint32>(referred) : 0;
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARK_SITE("GetDestinationPageNo"), err, EngineCallForm::Query);
  }
  return 0;
}

PagePlace BookmarkItemModel::GetDestinationPlace(Error* err) const {
  try {
    LockableGuard guard(document_);
    const Mosk::DAL::DestinationPtr destination = outline_->GetDestination();
    if (destination) return PlaceOfDestination(*destination);
    // Without a destination only the page is known, so the rest of the place keeps its defaults.
    PagePlace place;
    place.page = StructureElementPageNo();
    return place;
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARK_SITE("GetDestinationPlace"), err, EngineCallForm::Query);
  }
  return PagePlace();
}

// Takes no lock and catches nothing: it relies on its callers, which hold the document lock inside
// their own try blocks.
quint32 BookmarkItemModel::StructureElementPageNo() const {
  // An action, where there is one, says where the bookmark leads.
  if (outline_->GetItem()->A.IsNotNull()) return 0;
  const std::int32_t number = outline_->GetStructureElementPageNo();
  return number > 0 ? static_cast<quint32>(number) : 0;
}

bool BookmarkItemModel::IsOpen(Error* err) const {
  try {
    LockableGuard guard(document_);
    return outline_->IsExpanded();
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARK_SITE("IsOpen"), err, EngineCallForm::Query);
  }
  return false;
}

void BookmarkItemModel::Open(bool open, Error* err) {
  try {
    LockableGuard guard(document_);
    if (open)
      outline_->Expand();
    else
      outline_->Collapse();
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARK_SITE("Open"), err, EngineCallForm::Query);
    // Leaves before the signal, so that listeners are not told of a state the outline did not
    // take.
    return;
  }
  emit OpenChanged(open);
}

PDFAction* BookmarkItemModel::GetAction(Error* err) const {
  // Declared outside the try block so that the wrapper is created after the lock is released; a
  // bookmark without an action gives null.
  std::shared_ptr<Mosk::DAL::Action> action;
  try {
    LockableGuard guard(document_);
    action = outline_->GetAction();
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARK_SITE("GetAction"), err, EngineCallForm::Query);
    return nullptr;
  }
  return action ? PDFAction::Create(action, document_) : nullptr;
}

void BookmarkItemModel::SetDestinationPageNo(quint32 pageNo, Error* err) {
  try {
    // The destination is built before the lock is taken, as it does not touch the document yet.
    // The page number becomes a signed 32-bit value, so it must not exceed 2147483647.
    const auto destination =
        std::make_shared<Mosk::DAL::Destination>(static_cast<std::int32_t>(pageNo), false);
    LockableGuard guard(document_);
    outline_->SetDestination(destination);
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARK_SITE("SetDestinationPageNo"), err, EngineCallForm::Query);
    return;
  }
  emit DestinationPageNoChanged(pageNo);
}

void BookmarkItemModel::SetTitle(const QString& title, Error* err) {
  try {
    // QString and the engine's string both hold UTF-16, so the characters are passed on without
    // conversion, with their count.
    const Mosk::WString text(reinterpret_cast<const char16_t*>(title.utf16()),
                             static_cast<std::size_t>(title.size()));
    LockableGuard guard(document_);
    outline_->SetTitle(text);
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARK_SITE("SetTitle"), err, EngineCallForm::Query);
    return;
  }
  emit TitleChanged(title);
}

BookmarkItemModel* BookmarkItemModel::AddKid(quint32 pageNo, const QString& title, Error* err) {
  Mosk::DAL::OutlinePtr kid;
  try {
    const Mosk::WString text(reinterpret_cast<const char16_t*>(title.utf16()),
                             static_cast<std::size_t>(title.size()));
    LockableGuard guard(document_);
    kid = outline_->AddKid(text, static_cast<std::int32_t>(pageNo));
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARK_SITE("AddKid"), err, EngineCallForm::Query);
    return nullptr;
  }
  // The new model is a child of this one and is deleted with it, so callers must not keep it
  // longer. Null means that the engine failed or gave no item.
  return kid ? new BookmarkItemModel(kid, document_, this) : nullptr;
}

// Builds new models on each call, so two calls give two separate sets for the same items; compare
// them by GetItemKey, not by address. After a failure the list holds what was built until then.
QVector<BookmarkItemModel*> BookmarkItemModel::GetKids(Error* err) {
  QVector<BookmarkItemModel*> result;
  try {
    Mosk::DAL::OutlineList kids;
    {
      // The inner block limits the lock to the engine call; the models are created without it.
      LockableGuard guard(document_);
      outline_->GetKids(kids);
    }
    result.reserve(static_cast<qsizetype>(kids.size()));
    for (const Mosk::DAL::OutlinePtr& kid : kids)
      if (kid) result.append(new BookmarkItemModel(kid, document_, this));
  } catch (...) {
    ReportEngineFailure(KAX_BOOKMARK_SITE("GetKids"), err, EngineCallForm::Query);
  }
  return result;
}

#undef KAX_BOOKMARK_SITE

}  // namespace Velmora::Kax
