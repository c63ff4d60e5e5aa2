/*
 * Translates between the numeric state and model codes of a sticky note and the text strings
 * stored in its dictionary, and handles its icon name. The name tables are indexed directly by
 * code, so their order has to match the enums in the header. The setters check the code first and
 * then call BeginChange ahead of the write, so a refused code changes nothing.
 */
#include "pdf/dal/stickynote.h"

#include <utility>

#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"

namespace Velmora::Mosk::DAL {

namespace {

// The state names by code, and the order in which GetState compares them.
constexpr const char16_t* kStickynoteStateNames[] = {u"None",     u"Marked",    u"Unmarked", u"Accepted",
                                                     u"Rejected", u"Cancelled", u"Completed"};
// Holds each of the seven codes once; one left out here could be stored by SetState but not read
// back by GetState.
constexpr std::int32_t kCompareOrder[] = {1, 2, 3, 4, 5, 6, 0};
constexpr const char16_t* kModelNames[] = {u"Marked", u"Review"};

}  // namespace

StickyNote::StickyNote(AnnotationDictPtr annotation, PagePtr page, CorePtr core)
    : MarkupAnnotation(std::move(annotation), std::move(page), std::move(core)) {}

StickyNote::~StickyNote() = default;

Mosk::String StickyNote::GetIconName() {
  Validate("Velmora::Mosk::DAL::StickyNote::GetIconName");
  // An empty name counts as absent. The default is only returned, not written to the annotation.
  const Mosk::String& name = annotation_->TextPart().Name;
  return name.empty() ? Mosk::String("Note") : name;
}

std::int32_t StickyNote::GetState() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::StickyNote::GetState";
  Validate(kFunction);
  const auto& state = annotation_->TextPart().State;
  if (state.IsNull()) throw Error(ERR_NOT_INITIALIZED, kFunction, __LINE__, 0, "no State");
  // "Accepted" fails against Marked and Unmarked, then matches and returns 3. The comparison is
  // case-sensitive, so "accepted" matches nothing and ends in the syntax error.
  for (const std::int32_t code : kCompareOrder)
    if (state->Value == kStickynoteStateNames[code]) return code;
  throw Error(ERR_PDF_SYNTAX, kFunction, __LINE__, 0, "unknown State name");
}

void StickyNote::SetState(std::int32_t state) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::StickyNote::SetState";
  Validate(kFunction);
  // Keeps the table index below within 0 to 6.
  if (state < STATE_NONE || state > STATE_COMPLETED) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, state);
  BeginChange();
  annotation_->TextPart().State =
      Sarn::SwapablePtr<Sarn::TextString>(new Sarn::TextString(kStickynoteStateNames[state]));
}

// State is left as it is, just as SetState leaves StateModel, so a caller moving from Marked to
// Accepted sets both.
void StickyNote::SetStateModel(std::int32_t model) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::StickyNote::SetStateModel";
  Validate(kFunction);
  if (model != MODEL_MARKED && model != MODEL_REVIEW)
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, model);
  BeginChange();
  annotation_->TextPart().StateModel =
      Sarn::SwapablePtr<Sarn::TextString>(new Sarn::TextString(kModelNames[model]));
}

void StickyNote::SetIconName(const Mosk::String& name) {
  StoreIconName(name, "Velmora::Mosk::DAL::StickyNote::SetIconName");
}

}  // namespace Velmora::Mosk::DAL
