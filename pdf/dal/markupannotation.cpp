/*
 * Reads and changes the markup entries of an annotation dictionary, and reads the quad points of
 * the four text markup subtypes. Methods validate the handle and pin the dictionary, then reach
 * the entries through GetMarkupStructRef, which throws for a subtype without a markup part.
 * Setters finish their checks before BeginChange and take the writable reference only after it, so
 * a refused argument leaves the dictionary as it was. The pop-up methods also edit the Annots
 * array of the page that PopupPage picks, keeping it in step with the link in the markup part.
 */
#include "pdf/dal/markupannotation.h"

#include <utility>

#include "pdf/dal/page.h"
#include "pdf/dal/popup.h"
#include "pdf/dal/textmarkup.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionaryannotation.h"

namespace Velmora::Mosk::DAL {

namespace {

using Sarn::Memory::AutoLockPtr;
using Markup = Sarn::Dictionary_Annotation::Markup;
using TextPtr = Sarn::SwapablePtr<Sarn::TextString>;

// An absent string and an empty one both come back empty, which lets the setters treat the two
// alike when they look for a change.
WString TextOf(const TextPtr& text) { return text.IsNull() ? WString() : text->Value; }

}  // namespace

MarkupAnnotation::MarkupAnnotation(AnnotationDictPtr annotation, PagePtr page, CorePtr core)
    : Annotation(std::move(annotation), std::move(page), std::move(core)) {}

MarkupAnnotation::~MarkupAnnotation() = default;

const Markup& MarkupAnnotation::GetMarkupStructRef() const {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::MarkupAnnotation::GetMarkupStructRef";
  Validate(kFunction);
  const Markup* markup = annotation_->GetMarkup();
  if (markup == nullptr)
    throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, kFunction, __LINE__, 0, "no markup part");
  return *markup;
}

Markup& MarkupAnnotation::GetWritableMarkupStructRef() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::MarkupAnnotation::GetMarkupStructRef";
  Validate(kFunction);
  if (annotation_->GetMarkup() == nullptr)
    throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, kFunction, __LINE__, 0, "no markup part");
  // The part is asked for again after MakeWritable instead of reusing the pointer from the check,
  // so the reference returned belongs to the dictionary in its writable state.
  annotation_.MakeWritable();
  return *annotation_->GetMarkup();
}

PagePtr MarkupAnnotation::PopupPage() {
  const PagePtr& p = annotation_->P;
  return p.IsNotNull() ? p : page_;
}

// ---- title and subject ----

WString MarkupAnnotation::GetTitle() {
  Validate("Velmora::Mosk::DAL::MarkupAnnotation::GetTitle");
  const AutoLockPtr pin(annotation_);
  return TextOf(GetMarkupStructRef().T);
}

void MarkupAnnotation::SetTitle(const WString& title) {
  Validate("Velmora::Mosk::DAL::MarkupAnnotation::SetTitle");
  const AutoLockPtr pin(annotation_);
  // Only empty over empty is skipped. An empty title over "Ann" is stored as an empty string, not
  // removed, and writing "Ann" over "Ann" still counts as a change.
  if (title.empty() && TextOf(GetMarkupStructRef().T).empty()) return;
  BeginChange();
  GetWritableMarkupStructRef().T = TextPtr(new Sarn::TextString(title));
}

WString MarkupAnnotation::GetSubject() {
  Validate("Velmora::Mosk::DAL::MarkupAnnotation::GetSubject");
  const AutoLockPtr pin(annotation_);
  return TextOf(GetMarkupStructRef().Subj);
}

void MarkupAnnotation::SetSubject(const WString& subject) {
  Validate("Velmora::Mosk::DAL::MarkupAnnotation::SetSubject");
  const AutoLockPtr pin(annotation_);
  // The same test as in SetTitle: clearing a subject that is already absent or empty starts no
  // change.
  if (subject.empty() && TextOf(GetMarkupStructRef().Subj).empty()) return;
  BeginChange();
  GetWritableMarkupStructRef().Subj = TextPtr(new Sarn::TextString(subject));
}

// ---- pop-up ----

std::shared_ptr<Popup> MarkupAnnotation::GetPopup() {
  Validate("Velmora::Mosk::DAL::MarkupAnnotation::GetPopup");
  const AutoLockPtr pin(annotation_);
  const AnnotationDictPtr popup = GetMarkupStructRef().PopupAnnotation;
  if (popup.IsNull()) return {};
  return std::allocate_shared<Popup>(Memory::Allocator<Popup>(), popup, page_, core_);
}

std::shared_ptr<Popup> MarkupAnnotation::CreatePopup() {
  Validate("Velmora::Mosk::DAL::MarkupAnnotation::CreatePopup");
  const AutoLockPtr pin(annotation_);
  // Called only for its exception: a subtype without a markup part must fail here, before a new
  // object has been added to the document.
  GetMarkupStructRef();
  const PagePtr page = PopupPage();
  AnnotationDictPtr popup(new Sarn::Dictionary_Annotation());
  popup->Subtype = Sarn::Dictionary_Annotation::Kind::Popup;
  // Parent points back at this annotation and PopupAnnotation, set below, points forward; both are
  // needed for the pair to be found from either side.
  popup->PopupPart().Parent = annotation_;
  popup->P = page;
  core_->GetDocument().AddNewObject(popup);
  BeginChange();
  GetWritableMarkupStructRef().PopupAnnotation = popup;
  AppendAnnotationToPage(page, popup);
  return std::allocate_shared<Popup>(Memory::Allocator<Popup>(), popup, page_, core_);
}

void MarkupAnnotation::RemovePopup() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::MarkupAnnotation::RemovePopup";
  Validate(kFunction);
  const AutoLockPtr pin(annotation_);
  // Held by value, so the pop-up can still be compared and deleted while the entry that links it
  // is being changed.
  const AnnotationDictPtr popup = GetMarkupStructRef().PopupAnnotation;
  PagePtr page = PopupPage();
  auto annots = page->Annots;
  if (popup.IsNull() || annots.IsNull())
    throw Error(ERR_INCONSISTENCY, kFunction, __LINE__, 0, "no pop-up in the page's Annots");
  const AutoLockPtr annotsPin(annots);
  std::size_t index = 0;
  for (; index < annots->size(); ++index) {
    const AnnotationDictPtr& entry = (*annots)[index].second;
    // Entries match by identity of the underlying object, not by content, so another pop-up with
    // equal entries is passed over. Null entries are skipped but still count towards the index.
    if (entry.IsNotNull() && entry.GetRep() == popup.GetRep()) break;
  }
  // The search ends before BeginChange, so a pop-up that is not listed leaves the array, the
  // object and the link untouched.
  if (index == annots->size())
    throw Error(ERR_INCONSISTENCY, kFunction, __LINE__, 0, "no pop-up in the page's Annots");
  BeginChange();
  // An indirect array is an object of its own and is made writable itself; a direct one is part of
  // the page dictionary, so there the page has to be.
  if (annots.IsIndirect()) {
    annots.MakeWritable();
  } else {
    page.MakeWritable();
  }
  annots->erase(annots->begin() + static_cast<std::ptrdiff_t>(index));
  // The carried data is kept by slot, so the same index must go from it too; otherwise the entries
  // after the removed one would no longer line up with their slots.
  annots->GetCarried().EraseSlot(index);
  core_->GetDocument().DeleteObject(popup);
  GetWritableMarkupStructRef().PopupAnnotation = {};
}

// ---- opacity, rich text, creation date ----

double MarkupAnnotation::GetOpacity() {
  Validate("Velmora::Mosk::DAL::MarkupAnnotation::GetOpacity");
  const AutoLockPtr pin(annotation_);
  return GetMarkupStructRef().CA;
}

void MarkupAnnotation::SetOpacity(double opacity) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::MarkupAnnotation::SetOpacity";
  Validate(kFunction);
  const AutoLockPtr pin(annotation_);
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // together with the negative values.
  if (!(opacity >= 0)) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "negative opacity");
  if (GetMarkupStructRef().CA == opacity) return;
  BeginChange();
  GetWritableMarkupStructRef().CA = opacity;
}

WString MarkupAnnotation::GetText() {
  Validate("Velmora::Mosk::DAL::MarkupAnnotation::GetText");
  const AutoLockPtr pin(annotation_);
  const Markup& markup = GetMarkupStructRef();
  // The string form wins when both are present, even if it is empty; the stream is read only when
  // there is no string.
  if (markup.RC_TextString.IsNotNull()) return markup.RC_TextString->Value;
  if (markup.RC_TextStream.IsNotNull()) return markup.RC_TextStream->Text;
  return {};
}

void MarkupAnnotation::SetText(const WString& text) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::MarkupAnnotation::SetText";
  Validate(kFunction);
  const AutoLockPtr pin(annotation_);
  GetMarkupStructRef();
  // Exactly 10240 characters still pass, 10241 do not; the error carries the length that was
  // given.
  if (text.size() > kMaxRichTextLength)
    throw Error(ERR_NOT_IMPLEMENTED, kFunction, __LINE__, static_cast<std::int64_t>(text.size()),
                "rich text longer than 10240 characters");
  BeginChange();
  Markup& markup = GetWritableMarkupStructRef();
  // Without dropping the stream, setting an empty text would leave GetText falling back to the old
  // stream text.
  markup.RC_TextStream = {};
  markup.RC_TextString = text.empty() ? TextPtr() : TextPtr(new Sarn::TextString(text));
}

DateFields MarkupAnnotation::GetCreationDate() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::MarkupAnnotation::GetCreationDate";
  Validate(kFunction);
  const AutoLockPtr pin(annotation_);
  DateFields fields;
  const auto& date = GetMarkupStructRef().CreationDate;
  if (date.IsNull()) return fields;
  std::int32_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, zh = 0, zm = 0;
  if (!date->Get(y, mo, d, h, mi, s, zh, zm))
    throw Error(ERR_UNKNOWN, kFunction, __LINE__, 0, "date not set");
  fields.year = static_cast<std::uint16_t>(y);
  fields.month = static_cast<std::uint8_t>(mo);
  fields.day = static_cast<std::uint8_t>(d);
  fields.hour = static_cast<std::uint8_t>(h);
  fields.minute = static_cast<std::uint8_t>(mi);
  fields.second = static_cast<std::uint8_t>(s);
  // A date without a zone leaves both zone fields as DateFields initialises them, so the caller
  // can tell it from one with a zone of zero.
  if (zh != Sarn::Date::kNoZone) {
    fields.zoneHour = static_cast<std::int16_t>(zh);
    fields.zoneMinute = static_cast<std::int16_t>(zm);
  }
  return fields;
}

// ---- relations ----

AnnotationPtr MarkupAnnotation::GetRelatedTo() {
  Validate("Velmora::Mosk::DAL::MarkupAnnotation::GetRelatedTo");
  // The pointer is copied out inside a scope of its own, so the pin on this annotation has ended
  // before the page's factory runs.
  AnnotationDictPtr irt;
  {
    const AutoLockPtr pin(annotation_);
    irt = GetMarkupStructRef().IRT;
  }
  if (irt.IsNull()) return {};
  return GetPage()->CreateAnnotation(irt);
}

void MarkupAnnotation::SetRelatedTo(const AnnotationPtr& annotation) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::MarkupAnnotation::SetRelatedTo";
  Validate(kFunction);
  const AutoLockPtr pin(annotation_);
  // Checks the subtype first, so an annotation without a markup part reports that error even when
  // the argument is wrong as well.
  GetMarkupStructRef();
  if (!annotation || annotation->GetDictionary().IsNull())
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "no annotation");
  // IRT holds the other dictionary directly, so both annotations have to share one core; a
  // dictionary of another document could not be referred to from this one.
  if (annotation->GetCore() != core_)
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "annotation of another document");
  BeginChange();
  GetWritableMarkupStructRef().IRT = annotation->GetDictionary();
}

std::int32_t MarkupAnnotation::GetRelationType() {
  Validate("Velmora::Mosk::DAL::MarkupAnnotation::GetRelationType");
  const AutoLockPtr pin(annotation_);
  return static_cast<std::int32_t>(GetMarkupStructRef().RT);
}

void MarkupAnnotation::SetRelationType(std::int32_t type) {
  Validate("Velmora::Mosk::DAL::MarkupAnnotation::SetRelationType");
  const AutoLockPtr pin(annotation_);
  // Makes an unsupported subtype throw before BeginChange, so the failed call starts no change.
  GetMarkupStructRef();
  BeginChange();
  GetWritableMarkupStructRef().RT = static_cast<Sarn::Dictionary_Annotation::ReplyType>(type);
}

// ---- text markup ----

std::vector<double> TextMarkup::GetQuadPoints() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::TextMarkup::GetQuadPoints";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  using Kind = Sarn::Dictionary_Annotation::Kind;
  const Sarn::Dictionary_Annotation& a = *annotation_;
  const Sarn::Dictionary_Annotation::TextMarkup* part = nullptr;
  // Each subtype keeps its quad points in a part of its own, so the subtype has to pick the
  // accessor; all four parts share one type.
  switch (a.Subtype) {
    case Kind::Highlight:
      part = &a.HighlightPart();
      break;
    case Kind::Underline:
      part = &a.UnderlinePart();
      break;
    case Kind::Squiggly:
      part = &a.SquigglyPart();
      break;
    case Kind::StrikeOut:
      part = &a.StrikeOutPart();
      break;
    default:
      throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, kFunction, __LINE__, 0, "no QuadPoints");
  }
  // A quadrilateral takes eight numbers, and an incomplete one at the end is cut off: 19 numbers
  // give 19 - 3 = 16, two quads, and fewer than eight give an empty list.
  const std::size_t count = part->QuadPoints.size() - part->QuadPoints.size() % 8;
  return std::vector<double>(part->QuadPoints.begin(), part->QuadPoints.begin() + std::ptrdiff_t(count));
}

}  // namespace Velmora::Mosk::DAL
