/*
 * Works straight on a field's dictionaries: it checks how field and widget are paired, reads
 * inherited type, flags and names, and edits the widget box, choice options and page annotations.
 * The public instance operations defined here start with Validate, which may replace the widget
 * handle by the field's first kid, so widgetDict_ is read only after it. Look-ups of FT, Ff and
 * the full name share FindInherited and differ only in the predicate they pass. Setters return
 * early when the stored value already matches; otherwise they call MakeWritable and then assign. A
 * new box also rebuilds the appearance of a widget the library made.
 */
#include "pdf/dal/formfield.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "pdf/core/handles.h"
#include "pdf/core/pagetree.h"
#include "pdf/core/walkguard.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionaryannotation.h"
#include "pdf/typed/dictionarypage.h"

namespace Velmora::Mosk::DAL {

namespace {

using FieldDictionary = Sarn::Dictionary_InteractiveForm_Field;

// Pushbutton, Radio and Combo of Ff.
constexpr std::uint32_t kFormfieldPushButtonBit = 0x10000;
constexpr std::uint32_t kFormfieldRadioBit = 0x8000;
// Tested only once FT is known to be a choice; without this bit a choice field is a list box.
constexpr std::uint32_t kComboBit = 0x20000;

// The Ff bit of a flag id, 0 for the widget flags and unknown ids.
std::uint32_t FieldFlagBit(std::int32_t id) {
  // Each id maps to a single bit, so callers can test, set and clear with plain masks.
  // GetCommonFlag and SetCommonFlag handle the two widget flags before they use this result, so
  // the 0 for those ids is not used there.
  switch (id) {
    case FormField::FLAG_READ_ONLY:
      return 0x1;
    case FormField::FLAG_REQUIRED:
      return 0x2;
    case FormField::FLAG_SORT:
      return 0x80000;
    case FormField::FLAG_COMMIT_ON_SEL_CHANGE:
      return 0x4000000;
    case FormField::FLAG_DO_NOT_SPELL_CHECK:
      return 0x400000;
    case FormField::FLAG_EDIT:
      return 0x40000;
    case FormField::FLAG_MULTI_SELECT:
      return 0x200000;
    case FormField::FLAG_NO_TOGGLE_TO_OFF:
      return 0x4000;
    case FormField::FLAG_RADIOS_IN_UNISON:
      return 0x2000000;
    case FormField::FLAG_MULTILINE:
      return 0x1000;
    case FormField::FLAG_PASSWORD:
      return 0x2000;
    case FormField::FLAG_FILE_SELECT:
      return 0x100000;
    case FormField::FLAG_DO_NOT_SCROLL:
      return 0x800000;
    default:
      return 0;
  }
}

// These masks belong to the widget's F. The same value 1 means read-only in Ff, so the two words
// must not share masks.
constexpr std::uint32_t kWidgetInvisible = 1;
constexpr std::uint32_t kWidgetLocked = 128;

}  // namespace

// ---- construction ----

FormField::FormField(FieldType type, CorePtr core, PagePtr page)
    : fieldType_(type), core_(std::move(core)), page_(std::move(page)) {
  // The tests read the members because the parameters were moved from in the initialiser list. The
  // field and widget handles are still empty here, and Validate throws until the kind's
  // constructor has set them.
  if (!core_ || page_.IsNull())
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::FormField::FormField", __LINE__);
}

FormField::FormField(FieldType type, CorePtr core, PagePtr page, FieldPtr field, FieldPtr widget)
    : fieldType_(type),
      core_(std::move(core)),
      page_(std::move(page)),
      fieldDict_(std::move(field)),
      widgetDict_(std::move(widget)) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FormField::FormField";
  if (!core_ || page_.IsNull() || fieldDict_.IsNull() || widgetDict_.IsNull())
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  if (!fieldDict_.IsIndirect() || !widgetDict_.IsIndirect())
    throw Error(ERR_PDF_STRUCTURE, kFunction, __LINE__);
  // A field without a usable DA (check boxes and push buttons need none) keeps the defaults;
  // the DA getters report what is wrong when asked.
  try {
    // A missing DA arrives as an exception and a malformed one as false from Parse; both end at
    // the defaults below. The members are assigned only after the whole text has parsed, so a
    // string that fails halfway leaves no font name without its colour.
    DAParser parser(GetDAStringValue());
    if (parser.Parse()) {
      fontName_ = parser.GetFontName();
      fontSize_ = parser.GetFontSize();
      textColor_.Set(parser.GetRed(), parser.GetGreen(), parser.GetBlue());
      return;
    }
  } catch (const Error&) {
  }
  // Black has to be set explicitly, because the member's initialiser is 1, 1, 1.
  textColor_.Set(0, 0, 0);
}

FormField::~FormField() = default;

FieldPtr FormField::WidgetOrField() const { return widgetDict_.IsNotNull() ? widgetDict_ : fieldDict_; }

// ---- validation and kinds ----

void FormField::Validate() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FormField::Validate";
  if (page_.IsNull() || fieldDict_.IsNull() || widgetDict_.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  // When both handles name one dictionary, that dictionary may still be a parent with kids. The
  // kid's handle is copied out inside the inner block, so the pin on the field has ended before
  // widgetDict_ changes. An empty first entry in Kids leaves the pairing as it was.
  if (SameObject(fieldDict_, widgetDict_)) {
    FieldPtr firstKid;
    {
      const Sarn::Memory::AutoLockPtr pin(fieldDict_);
      if (!fieldDict_->Kids.empty()) firstKid = fieldDict_->Kids[0];
    }
    if (firstKid.IsNotNull()) widgetDict_ = firstKid;
  }
  // The comparison is repeated because the step above may have split the pair. A merged dictionary
  // must be marked as a widget. In a split pair the kid must be marked and the field must not look
  // like a widget itself.
  if (SameObject(fieldDict_, widgetDict_)) {
    if (fieldDict_->HasWidget != 1) throw Error(ERR_INCONSISTENCY, kFunction, __LINE__);
  } else if (IsWidgetDictionary(*fieldDict_) || widgetDict_->HasWidget != 1) {
    throw Error(ERR_INCONSISTENCY, kFunction, __LINE__);
  }
}

// The starting field counts as depth 1. A predicate that keeps answering false makes the walk
// visit the whole chain, which FullName uses to collect names instead of searching.
FieldPtr FormField::FindInherited(const FieldPtr& field, const char* function,
                                  const std::function<bool(const FieldDictionary&)>& has) {
  WalkGuard guard(function);
  FieldPtr node = field;
  for (std::size_t depth = 1; node.IsNotNull(); ++depth) {
    // Entering the node before calling the predicate means that a loop is reported before any
    // dictionary is examined twice.
    guard.Enter(node, depth, __LINE__);
    if (has(*node)) return node;
    // Parent is stored inside the dictionary that node refers to, so it is copied to a handle of
    // its own before node is replaced.
    FieldPtr parent = node->Parent;
    node = std::move(parent);
  }
  return {};
}

FieldPtr FormField::GetContainerForType(FieldPtr field) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FormField::GetContainerForType";
  if (field.IsNull()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  FieldPtr found = FindInherited(field, kFunction,
                                 [](const FieldDictionary& f) { return f.FT != FieldDictionary::kNoType; });
  // A missing FT is an error because no kind can be chosen without it, whereas a missing Ff simply
  // counts as no flags set.
  if (found.IsNull())
    throw Error(ERR_PDF_STRUCTURE, kFunction, __LINE__, 0, "no FT on the field or its ancestors");
  return found;
}

FieldPtr FormField::GetContainerForFlags(FieldPtr field) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FormField::GetContainerForFlags";
  if (field.IsNull()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  // Presence decides, not the value. A field with its own Ff of 0 ends the walk and hides its
  // parent's flags: with 1 on the parent and 0 on the kid, the kid is not read-only.
  return FindInherited(field, kFunction, [](const FieldDictionary& f) { return f.Ff.IsNotNull(); });
}

std::int32_t FormField::GetInheritedType(FieldPtr field) {
  if (field.IsNull())
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::FormField::GetInheritedType", __LINE__);
  return GetContainerForType(std::move(field))->FT;
}

std::uint32_t FormField::GetInheritedFlags(FieldPtr field) {
  if (field.IsNull())
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::FormField::GetInheritedFlags", __LINE__);
  const FieldPtr container = GetContainerForFlags(std::move(field));
  if (container.IsNull()) return 0;
  // The cast keeps the low 32 bits, so a stored -1 reads as 0xFFFFFFFF with every flag set.
  return static_cast<std::uint32_t>(container->Ff->Value);
}

FormField::FieldType FormField::GetFieldType(FieldPtr field) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FormField::GetFieldType";
  if (field.IsNull()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  const std::int32_t type = GetInheritedType(field);
  switch (type) {
    case FieldDictionary::kButton: {
      // The order of the tests matters when both bits are set: 0x18000 is a push button, 0x8000
      // alone a radio button, and neither bit a check box.
      const std::uint32_t flags = GetInheritedFlags(field);
      if (flags & kFormfieldPushButtonBit) return FIELD_PUSH_BUTTON;
      if (flags & kFormfieldRadioBit) return FIELD_RADIO_BUTTON;
      return FIELD_CHECK_BOX;
    }
    case FieldDictionary::kText:
      return FIELD_TEXT;
    case FieldDictionary::kChoice:
      return (GetInheritedFlags(field) & kComboBit) ? FIELD_COMBO_BOX : FIELD_LIST_BOX;
    case FieldDictionary::kSignature:
      throw Error(ERR_PDF_UNSUPPORTED_FEATURE, kFunction, __LINE__, 0, "signature field");
    default:
      throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, type);
  }
}

// ---- names ----

WString FormField::GetPartialName() {
  Validate();
  return GetPartialNameInternal();
}

WString FormField::GetName() {
  Validate();
  return GetNameInternal();
}

void FormField::SetPartialName(const WString& name) {
  Validate();
  SetPartialNameInternal(name);
}

WString FormField::GetPartialNameInternal() {
  if (fieldDict_.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, "Velmora::Mosk::DAL::FormField::GetPartialNameInternal", __LINE__);
  const Sarn::SwapablePtr<Sarn::TextString> t = fieldDict_->T;
  return t.IsNull() ? WString() : t->Value;
}

WString FormField::GetNameInternal() {
  if (fieldDict_.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, "Velmora::Mosk::DAL::FormField::GetNameInternal", __LINE__);
  return FullName(fieldDict_);
}

WString FormField::FullName(const FieldPtr& field) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FormField::FullName";
  WString name;
  bool first = true;
  // The name grows from the back, since the walk goes from the field to the root. For a field
  // "street" under "address" under a root without T, it is "street", then "address.street", and
  // the root adds nothing. The dot goes in only when both sides have text, so a field without T
  // takes its parent's name with no trailing dot.
  FindInherited(field, kFunction, [&](const FieldDictionary& f) {
    const WString t = f.T.IsNull() ? WString() : f.T->Value;
    if (first) {
      name = t;
      first = false;
    } else if (f.T.IsNotNull()) {
      if (!t.empty() && !name.empty()) name.insert(name.begin(), u'.');
      name.insert(0, t);
    }
    // Answering false keeps the walk going to the root; the empty handle it finally returns is
    // ignored.
    return false;
  });
  return name;
}

void FormField::SetPartialNameInternal(const WString& name) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FormField::SetPartialNameInternal";
  if (fieldDict_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  // FullName uses the period as separator, so a partial name holding one would read as two levels.
  if (name.empty() || name.find(u'.') != WString::npos) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  if (fieldDict_->T.IsNotNull() && fieldDict_->T->Value == name) return;
  fieldDict_.MakeWritable();
  fieldDict_->T = Sarn::SwapablePtr<Sarn::TextString>(new Sarn::TextString(name));
}

WString FormField::GetToolTip() {
  Validate();
  const Sarn::SwapablePtr<Sarn::TextString> tu = fieldDict_->TU;
  return tu.IsNull() ? WString() : tu->Value;
}

void FormField::SetToolTip(const WString& text) {
  Validate();
  // The early return needs an existing TU, so an empty text on a field without one still writes an
  // empty TU.
  if (fieldDict_->TU.IsNotNull() && fieldDict_->TU->Value == text) return;
  fieldDict_.MakeWritable();
  fieldDict_->TU = Sarn::SwapablePtr<Sarn::TextString>(new Sarn::TextString(text));
}

// ---- flags ----

bool FormField::AcceptsFlag(FieldType type, std::int32_t flag) {
  // Apart from the two widget flags, the ids accepted here are those FieldFlagBit maps. A new Ff
  // flag needs an entry in both: with one only here, reading would answer false and setting would
  // change no bit.
  switch (flag) {
    case FLAG_READ_ONLY:
    case FLAG_REQUIRED:
    case FLAG_INVISIBLE:
    case FLAG_LOCKED:
      return true;
    case FLAG_SORT:
    case FLAG_COMMIT_ON_SEL_CHANGE:
      return type == FIELD_COMBO_BOX || type == FIELD_LIST_BOX;
    case FLAG_DO_NOT_SPELL_CHECK:
      return type == FIELD_COMBO_BOX || type == FIELD_LIST_BOX || type == FIELD_TEXT;
    case FLAG_EDIT:
      return type == FIELD_COMBO_BOX;
    case FLAG_MULTI_SELECT:
      return type == FIELD_LIST_BOX;
    case FLAG_NO_TOGGLE_TO_OFF:
    case FLAG_RADIOS_IN_UNISON:
      return type == FIELD_RADIO_BUTTON;
    case FLAG_MULTILINE:
    case FLAG_PASSWORD:
    case FLAG_FILE_SELECT:
    case FLAG_DO_NOT_SCROLL:
      return type == FIELD_TEXT;
    default:
      return false;
  }
}

bool FormField::GetCommonFlag(std::int32_t id) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FormField::GetFlag";
  Validate();
  if (!AcceptsFlag(fieldType_, id)) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, id);
  // These two flags come from this widget's own F and are not inherited; the remaining ids go
  // through the Parent chain.
  if (id == FLAG_INVISIBLE) return (widgetDict_->F & kWidgetInvisible) != 0;
  if (id == FLAG_LOCKED) return (widgetDict_->F & kWidgetLocked) != 0;
  return (GetInheritedFlags(fieldDict_) & FieldFlagBit(id)) != 0;
}

void FormField::SetCommonFlag(std::int32_t id, bool value) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FormField::SetFlag";
  Validate();
  if (!AcceptsFlag(fieldType_, id)) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, id);
  // The comparison uses the value in force, so setting a flag the field already inherits writes
  // nothing to the field.
  if (GetCommonFlag(id) == value) return;
  if (id == FLAG_INVISIBLE || id == FLAG_LOCKED) {
    SetWidgetFlagInternal(id == FLAG_INVISIBLE ? kWidgetInvisible : kWidgetLocked, value);
    return;
  }
  // The new word starts from the inherited one because an Ff on the field hides the ancestors' Ff
  // entirely. With 0x1002 on the parent and none on the field, setting read-only stores 0x1003 and
  // so keeps multiline and required. From then on, changes to the parent's Ff no longer reach this
  // field.
  std::uint32_t word = GetInheritedFlags(fieldDict_);
  word = value ? (word | FieldFlagBit(id)) : (word & ~FieldFlagBit(id));
  fieldDict_.MakeWritable();
  fieldDict_->Ff = Sarn::SwapablePtr<Sarn::Integer>(new Sarn::Integer(static_cast<std::int64_t>(word)));
}

void FormField::SetWidgetFlagInternal(std::uint32_t flag, bool value) {
  Validate();
  if (flag != kWidgetInvisible && flag != kWidgetLocked)
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::FormField::SetWidgetFlagInternal", __LINE__, flag);
  if (((widgetDict_->F & flag) != 0) == value) return;
  widgetDict_.MakeWritable();
  widgetDict_->F = value ? (widgetDict_->F | flag) : (widgetDict_->F & ~flag);
}

bool FormField::IsHiddenOnScreen() {
  Validate();
  constexpr std::uint32_t kHidden = 2;
  constexpr std::uint32_t kNoView = 32;
  // Either bit is enough, and the Invisible flag is not counted: F of 32 answers true, F of 1
  // false.
  return (widgetDict_->F & (kHidden | kNoView)) != 0;
}

// ---- widget rectangle ----

void FormField::GetCoordinates(double& x1, double& y1, double& x2, double& y2) {
  Validate();
  const Sarn::SwapablePtr<Sarn::Rectangle> rect = widgetDict_->Rect;
  if (rect.IsNull()) throw Error(ERR_PDF_SYNTAX, "Velmora::Mosk::DAL::FormField::GetCoordinates", __LINE__);
  // The corners are passed on as the Rect holds them; nothing here reorders them.
  x1 = rect->LLx.ToDouble();
  y1 = rect->LLy.ToDouble();
  x2 = rect->URx.ToDouble();
  y2 = rect->URy.ToDouble();
}

void FormField::SetCoordinates(double x1, double y1, double x2, double y2) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FormField::SetCoordinates";
  Validate();
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) || !(x2 > x1) ||
      !(y2 > y1))
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  // This handle serves twice: to detect an unchanged box and to restore the former one if the
  // rebuild fails. It may be empty, and undoing then leaves the widget without a Rect again.
  const Sarn::SwapablePtr<Sarn::Rectangle> old = widgetDict_->Rect;
  if (old.IsNotNull() && old->LLx.ToDouble() == x1 && old->LLy.ToDouble() == y1 &&
      old->URx.ToDouble() == x2 && old->URy.ToDouble() == y2)
    return;
  auto write = [&](const Sarn::SwapablePtr<Sarn::Rectangle>& rect) {
    widgetDict_.MakeWritable();
    widgetDict_->Rect = rect;
  };
  const Sarn::SwapablePtr<Sarn::Rectangle> rect(new Sarn::Rectangle(x1, y1, x2, y2));
  // An appearance the library did not make is left alone, and only the box changes.
  if (!IsMadeWithMosk()) {
    write(rect);
    return;
  }
  // The check runs while the old box and appearance are still in place, so a refusal changes
  // nothing. Under the base rule a box from 10, 10 to 14, 30 is refused, since it is only 4 wide.
  CheckAppearanceRebuild(x2 - x1, y2 - y1);
  RebuildAppearance([&] { write(rect); }, [&] { write(old); });
}

// ---- choice options ----

void FormField::GetOptions(WStringList& exportValues, WStringList& displayTexts) {
  Validate();
  ReadOptions(fieldDict_->Opt, exportValues, displayTexts);
}

void FormField::ReadOptions(const OptionArrayPtr& opt, WStringList& exportValues, WStringList& displayTexts) {
  exportValues.clear();
  displayTexts.clear();
  if (opt.IsNull()) return;
  const Sarn::Memory::AutoLockPtr pin(opt);
  const OptionArray& elements = *opt;
  exportValues.reserve(elements.size());
  displayTexts.reserve(elements.size());
  // The two lists stay the same length, but skipped elements close up. If the second of three
  // elements is unusable, the third lands at position 1, so list positions need not equal
  // positions in Opt.
  for (const auto& [text, pair] : elements) {
    if (text.IsNotNull()) {
      exportValues.push_back(text->Value);
      displayTexts.push_back(text->Value);
    } else if (pair.IsNotNull() && pair->size() == 2 && (*pair)[0].IsNotNull() && (*pair)[1].IsNotNull()) {
      exportValues.push_back((*pair)[0]->Value);
      displayTexts.push_back((*pair)[1]->Value);
    }
  }
}

namespace {

// An empty list of display texts is accepted beside any number of export values and means that no
// option has a text of its own.
void CheckOptionLengths(const FormField::WStringList& exportValues,
                        const FormField::WStringList& displayTexts, const char* function) {
  if (exportValues.empty() && !displayTexts.empty()) throw Error(ERR_WRONG_PARAM, function, __LINE__);
  if (!displayTexts.empty() && displayTexts.size() != exportValues.size())
    throw Error(ERR_WRONG_PARAM, function, __LINE__);
}

}  // namespace

void FormField::NormalizeOptions(WStringList& exportValues, WStringList& displayTexts) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FormField::NormalizeOptions";
  CheckOptionLengths(exportValues, displayTexts, kFunction);
  // All export values are checked before the display texts are touched, so a failure leaves both
  // lists as the caller passed them.
  for (const WString& value : exportValues)
    if (value.empty()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  if (displayTexts.empty()) {
    displayTexts = exportValues;
    return;
  }
  for (std::size_t i = 0; i < displayTexts.size(); ++i)
    if (displayTexts[i].empty()) displayTexts[i] = exportValues[i];
}

FormField::OptionArrayPtr FormField::ConvertToOptVector(const WStringList& exportValues,
                                                        const WStringList& displayTexts) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FormField::ConvertToOptVector";
  CheckOptionLengths(exportValues, displayTexts, kFunction);
  // Each value is compared with those after it, so the work grows with the square of the count: 4
  // options take up to 6 comparisons.
  for (std::size_t i = 0; i < exportValues.size(); ++i) {
    if (exportValues[i].empty()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
    for (std::size_t j = i + 1; j < exportValues.size(); ++j)
      if (exportValues[j] == exportValues[i]) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  }
  if (exportValues.empty()) return {};
  using TextPtr = Sarn::SwapablePtr<Sarn::TextString>;
  OptionArrayPtr opt(new OptionArray());
  opt->reserve(exportValues.size());
  for (std::size_t i = 0; i < exportValues.size(); ++i) {
    TextPtr value(new Sarn::TextString(exportValues[i]));
    // The emptiness of the whole list is tested first, which keeps the indexing valid. "US" shown
    // as "United States" becomes a pair, while "US" shown as "US" or with no text becomes a plain
    // string. Exactly one slot of the element is set, the form ReadOptions expects.
    if (displayTexts.empty() || displayTexts[i].empty() || displayTexts[i] == exportValues[i]) {
      opt->emplace_back(std::move(value), Sarn::SwapablePtr<FieldDictionary::TextArray>());
    } else {
      Sarn::SwapablePtr<FieldDictionary::TextArray> pair(new FieldDictionary::TextArray());
      pair->push_back(std::move(value));
      pair->push_back(TextPtr(new Sarn::TextString(displayTexts[i])));
      opt->emplace_back(TextPtr(), std::move(pair));
    }
  }
  return opt;
}

void FormField::SortOptions(WStringList& exportValues, WStringList& displayTexts) {
  // Positions are sorted rather than the texts, so one order can be applied to both lists. Values
  // "b", "a" with texts "Bee", "Ant" give the order 1, 0, and "Ant" stays with "a".
  std::vector<std::size_t> order(exportValues.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // char16_t compares as an unsigned number, and a prefix sorts before the longer text.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return exportValues[a] < exportValues[b]; });
  WStringList sortedValues;
  WStringList sortedTexts;
  sortedValues.reserve(order.size());
  sortedTexts.reserve(order.size());
  for (const std::size_t i : order) {
    sortedValues.push_back(exportValues[i]);
    // A shorter list of display texts is filled up with empty strings, and surplus texts are
    // dropped, so both lists leave with equal length.
    sortedTexts.push_back(i < displayTexts.size() ? displayTexts[i] : WString());
  }
  exportValues.swap(sortedValues);
  displayTexts.swap(sortedTexts);
}

// ---- pages ----

void FormField::AddWidgetToPage(const FieldPtr& widget) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FormField::AddWidgetToPage";
  if (page_.IsNull() || widget.IsNull()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  using AnnotationArray = Sarn::Dictionary_Page::AnnotationArray;
  // What must be made writable depends on where the array is stored. An indirect array is an
  // object of its own, and the page dictionary need not change; a direct or new one is part of the
  // page, so the page is made writable.
  Sarn::SwapablePtr<AnnotationArray> annots = page_->Annots;
  if (annots.IsNull()) {
    page_.MakeWritable();
    annots = Sarn::SwapablePtr<AnnotationArray>(new AnnotationArray());
    page_->Annots = annots;
  } else if (annots.IsIndirect()) {
    annots.MakeWritable();
  } else {
    page_.MakeWritable();
  }
  // The element has two slots, and the widget goes into the field slot while the annotation slot
  // stays empty.
  annots->emplace_back(widget, Sarn::SwapablePtr<Sarn::Dictionary_Annotation>());
}

void FormField::WriteSelectedIndices(FieldPtr field, const std::vector<std::int64_t>& indices) {
  using IndexArray = Sarn::Array<Sarn::SwapablePtr<Sarn::Integer>>;
  if (field.IsNull())
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::FormField::WriteSelectedIndices", __LINE__);
  const Sarn::SwapablePtr<IndexArray> old = field->I;
  if (indices.empty()) {
    if (old.IsNull()) return;
    field.MakeWritable();
    field->I = nullptr;
    return;
  }
  if (old.IsNotNull()) {
    const Sarn::Memory::AutoLockPtr pin(old);
    // The comparison respects order, so 2, 0 differs from 0, 2. An empty element in the old array
    // counts as a difference and leads to a rewrite.
    bool same = old->size() == indices.size();
    for (std::size_t i = 0; same && i < indices.size(); ++i)
      same = (*old)[i].IsNotNull() && (*old)[i]->Value == indices[i];
    if (same) return;
  }
  Sarn::SwapablePtr<IndexArray> array(new IndexArray());
  array->reserve(indices.size());
  for (const std::int64_t index : indices)
    array->push_back(Sarn::SwapablePtr<Sarn::Integer>(new Sarn::Integer(index)));
  // The new array is complete before the field is made writable, so an error while building it
  // leaves the field unchanged.
  field.MakeWritable();
  field->I = array;
}

}  // namespace Velmora::Mosk::DAL
