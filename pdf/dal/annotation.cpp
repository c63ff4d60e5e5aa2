/*
 * Reads and edits one annotation dictionary of an open document, and draws appearances for shape,
 * underline and note annotations. Most setters check their arguments first, then drop the
 * appearance if the change affects it, then call BeginChange, which notes the annotation, makes it
 * writable and stamps the date, and store the value last. Notes go to the change log created last
 * on the thread. Once the edits are done, DrawMissingAppearances goes through that log and gives a
 * new form to the annotations left without an appearance. The subclasses' pen, interior colour,
 * line ending and icon setters share the Store methods, which find the entry by the dictionary's
 * subtype.
 */
#include "pdf/dal/annotation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>
#include <utility>

#include "pdf/content/operators.h"
#include "pdf/core/handles.h"
#include "pdf/core/pagetree.h"
#include "pdf/dal/page.h"
#include "pdf/error.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/limits.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionaryappearance.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/navigation/dictionaryborderstyle.h"
#include "pdf/typed/navigation/rectanglediff.h"
#include "pdf/typed/number.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/resources/dictionarygraphicsstateparameter.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/streamxobjectform.h"

namespace Velmora::Mosk::DAL {

namespace {

using Sarn::Memory::AutoLockPtr;

// One slot serves the whole process. It is a function-local static, so it exists before its first
// use whatever the start-up order, and an empty function in it means the system clock.
AnnotationClock::TimeSource& TimeSourceSlot() {
  static AnnotationClock::TimeSource source;
  return source;
}

// Accepts exactly one bit: flag & (flag - 1) clears the lowest set bit, so 4 & 3 gives 0 and
// passes, while 6 & 5 leaves 4 and is refused. Zero would pass that test too, hence the separate
// check.
bool IsAnnotationFlag(std::uint32_t flag) {
  return flag != 0 && flag <= Annotation::FLAG_LOCKED_CONTENTS && (flag & (flag - 1)) == 0;
}

// The device family of a colour of `count` components: DeviceGray, DeviceRGB, DeviceCMYK.
Colors::SpacePtr DeviceSpaceFor(std::size_t count) {
  // Counts other than 1 and 3 fall through to the four-component family, so callers must first
  // have limited the count to 1, 3 or 4, as GetColor and DeviceComponents do.
  const std::uint32_t family = count == 1 ? 0 : count == 3 ? 1 : 2;
  return Colors::SpacePtr(new Sarn::ColorSpace(family));
}

// Whether `profile` is a working-profile choice of the output format `format`.
bool ProfileSuitsFormat(std::int32_t format, std::int32_t profile) {
  // The profile ranges do not overlap, so each accepted profile belongs to one format: profile 6
  // goes with format 40 and is refused with 30. An unknown format suits no profile.
  switch (format) {
    case 20:
      return profile == 1 || profile == 2;
    case 30:
      return profile >= 3 && profile <= 5;
    case 40:
      return profile == 6;
    default:
      return false;
  }
}

}  // namespace

// ---- clock ----

void AnnotationClock::SetTimeSourceForTesting(TimeSource source) { TimeSourceSlot() = std::move(source); }

// The caller passes its own name as `function`, so an error about the clock names the method that
// wanted the time.
Sarn::SwapablePtr<Sarn::Date> AnnotationClock::Now(const char* function) {
  const TimeSource& source = TimeSourceSlot();
  const std::time_t now = source ? source() : std::time(nullptr);
  std::tm local{};
  // localtime_r fills the struct declared here, so threads do not share a result buffer. It fails
  // for a time whose year does not fit the struct.
  if (localtime_r(&now, &local) == nullptr)
    throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "no local time");
  // Whole minutes, truncated towards zero so that hours and minutes keep one sign.
  const long offset = local.tm_gmtoff / 60;
  Sarn::SwapablePtr<Sarn::Date> date(new Sarn::Date());
  // tm_year counts from 1900 and tm_mon from 0, hence the shifts; a leap second of 60 is stored as
  // 59. An offset of -12600 seconds is -210 minutes and is passed on as -3 hours and -30 minutes.
  if (!date->Set(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                 local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<std::int32_t>(offset / 60),
                 static_cast<std::int32_t>(offset % 60)))
    throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "the date type refuses the current time");
  return date;
}

// ---- construction ----

Annotation::Annotation(AnnotationDictPtr annotation, PagePtr page, CorePtr core)
    : annotation_(std::move(annotation)), page_(std::move(page)), core_(std::move(core)) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::Annotation";
  // The other methods use the page and the core without testing them again, so a handle without
  // either must not come into being.
  if (annotation_.IsNull()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  if (page_.IsNull()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  if (!core_) throw Error(ERR_INCONSISTENCY, kFunction, __LINE__);
  // DrawMissingAppearances passes over annotations that are not indirect objects, so a direct
  // dictionary is refused here already.
  if (!annotation_.IsIndirect())
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "annotation dictionary is a direct object");
}

Annotation::~Annotation() = default;

// The constructor has refused a null dictionary, so this throws just for a handle that lost its
// dictionary later. `function` puts the public method's name into the error.
void Annotation::Validate(const char* function) const {
  if (annotation_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, function, __LINE__);
}

// The common start of an edit. Call it after the arguments have been checked, because it already
// alters the dictionary by stamping the date, and before the first write, because the dictionary
// is made writable here.
void Annotation::BeginChange() {
  AnnotationChangeLog::Note(annotation_, page_, core_);
  annotation_.MakeWritable();
  SetModificationDate();
}

void Annotation::RemoveAppearance() {
  // Noted before the test for a missing AP: an annotation that has no appearance yet must also
  // reach the log, or DrawMissingAppearances would not draw one for it.
  AnnotationChangeLog::Note(annotation_, page_, core_);
  if (annotation_->AP.IsNull()) return;
  annotation_.MakeWritable();
  // Drops the reference alone; the form objects are not deleted here, unlike in
  // ReplaceNormalAppearance.
  annotation_->AP = {};
}

// ---- rectangle, contents, page, name ----

Annotation::Rectangle Annotation::GetCoordinates() {
  Validate("Velmora::Mosk::DAL::Annotation::GetCoordinates");
  // Returned as stored, so the corners may come in either order; the drawing code sorts them for
  // itself.
  return annotation_->Rect;
}

void Annotation::SetCoordinates(const Rectangle& rect) { SetCoordinates(rect, false); }

// With keepAppearance the AP stays in place, and DrawMissingAppearances then leaves the annotation
// alone, since it draws just where AP is null. Without it the old drawing goes and can be made
// anew for the new rectangle.
void Annotation::SetCoordinates(const Rectangle& rect, bool keepAppearance) {
  Validate("Velmora::Mosk::DAL::Annotation::SetCoordinates");
  if (!keepAppearance) RemoveAppearance();
  BeginChange();
  annotation_->Rect = rect;
}

WString Annotation::GetContents() {
  Validate("Velmora::Mosk::DAL::Annotation::GetContents");
  const auto& contents = annotation_->Contents;
  // A missing Contents and an empty one look the same to the caller.
  return contents.IsNull() ? WString() : contents->Value;
}

void Annotation::SetContents(const WString& text) {
  Validate("Velmora::Mosk::DAL::Annotation::SetContents");
  // The appearance is kept: none of the drawings generated here shows the contents.
  BeginChange();
  annotation_->Contents = Sarn::SwapablePtr<Sarn::TextString>(new Sarn::TextString(text));
}

std::shared_ptr<Page> Annotation::GetPage() {
  Validate("Velmora::Mosk::DAL::Annotation::GetPage");
  // Each call makes a new Page object over the same dictionary, so comparing the returned pointers
  // does not tell whether two annotations share a page.
  return std::allocate_shared<Page>(Memory::Allocator<Page>(), core_, page_);
}

std::int32_t Annotation::GetPageNumber() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::GetPageNumber";
  Validate(kFunction);
  // The look-up counts pages from 1 and gives 0 for a page outside the tree, while this method
  // counts from 0: the first page is looked up as 1 and returned as 0.
  const std::int32_t number = core_->LookUpPageNo(page_);
  if (number == 0) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__, 0, "page not in the page tree");
  return number - 1;
}

WString Annotation::GetName() {
  Validate("Velmora::Mosk::DAL::Annotation::GetName");
  const auto& nm = annotation_->NM;
  return nm.IsNull() ? WString() : nm->Value;
}

void Annotation::SetName(const WString& name) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::SetName";
  Validate(kFunction);
  // The name is compared with the annotations listed on the page, so a page without that list is
  // an error rather than a free pass.
  if (page_.IsNull() || page_->Annots.IsNull()) throw Error(ERR_INCONSISTENCY, kFunction, __LINE__);
  if (name.empty()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "empty name");
  // Names have to be unique within the page, not within the document. The test stands before
  // BeginChange, so a refused name leaves the date and the change log untouched.
  if (!IsAnnotationNameUnique(name, page_->Annots))
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "name already used on the page");
  BeginChange();
  annotation_->NM = Sarn::SwapablePtr<Sarn::TextString>(new Sarn::TextString(name));
}

// ---- date and flags ----

bool Annotation::GetModificationDate(DateFields& fields, WString& text) {
  Validate("Velmora::Mosk::DAL::Annotation::GetModificationDate");
  // Both outputs are cleared first, so a missing or unreadable date leaves defaults and not the
  // caller's old values.
  fields = DateFields();
  text.clear();
  const auto& date = annotation_->M_Date;
  std::int32_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, zh = 0, zm = 0;
  if (date.IsNotNull() && date->Get(y, mo, d, h, mi, s, zh, zm)) {
    fields.year = static_cast<std::uint16_t>(y);
    fields.month = static_cast<std::uint8_t>(mo);
    fields.day = static_cast<std::uint8_t>(d);
    fields.hour = static_cast<std::uint8_t>(h);
    fields.minute = static_cast<std::uint8_t>(mi);
    fields.second = static_cast<std::uint8_t>(s);
    // The zone fields keep their defaults when the date names no zone, which lets a caller tell
    // this apart from a zone of zero hours as far as those defaults differ.
    if (zh != Sarn::Date::kNoZone) {
      fields.zoneHour = static_cast<std::int16_t>(zh);
      fields.zoneMinute = static_cast<std::int16_t>(zm);
    }
  }
  // The text form is read independently of the parsed date.
  const auto& raw = annotation_->M_TextString;
  if (raw.IsNotNull()) text = raw->Value;
  // True is returned even when neither form of the date was found, so callers look at `fields` and
  // `text`, not at the result.
  return true;
}

void Annotation::SetModificationDate() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::SetModificationDate";
  Validate(kFunction);
  // The time is taken before the dictionary is made writable, so a failing clock leaves the old
  // date in place.
  Sarn::SwapablePtr<Sarn::Date> now = AnnotationClock::Now(kFunction);
  annotation_.MakeWritable();
  // The date is held either parsed or as text. The text must go, or GetModificationDate would
  // report it next to the new date.
  annotation_->M_TextString = {};
  annotation_->M_Date = std::move(now);
}

bool Annotation::GetFlag(std::uint32_t flag) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::GetFlag";
  Validate(kFunction);
  // One flag at a time: a mask of two bits is refused, since a single bool could not answer for
  // both.
  if (!IsAnnotationFlag(flag)) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, flag);
  return (annotation_->F & flag) != 0;
}

void Annotation::SetFlag(std::uint32_t flag, bool on) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::SetFlag";
  Validate(kFunction);
  if (!IsAnnotationFlag(flag)) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, flag);
  // A flag that already has the wanted state causes no edit, so neither the date nor the change
  // log moves. The comparison turns the masked bit into a bool first, because a bit such as 4
  // would not equal true.
  if (((annotation_->F & flag) != 0) == on) return;
  BeginChange();
  if (on) {
    annotation_->F |= flag;
  } else {
    // Clears this one bit and keeps the others, including bits that have no name here.
    annotation_->F &= ~flag;
  }
}

// ---- border ----

double Annotation::GetBorderLineWidth() {
  Validate("Velmora::Mosk::DAL::Annotation::GetBorderLineWidth");
  // This is the width of the Border array. StoreLineWidth writes to BS instead, and
  // AppearancePenOf prefers BS, so the drawn width can differ from this one.
  return annotation_->Border.Width;
}

void Annotation::SetBorderLineWidth(double width) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::SetBorderLineWidth";
  Validate(kFunction);
  // Written as a negated comparison so that NaN, which fails each comparison, is refused together
  // with negative numbers.
  if (!(width >= 0)) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "negative width");
  // Unlike the dash setter, the width and radius setters do not go through BeginChange: no date is
  // stamped and no log entry made.
  annotation_.MakeWritable();
  annotation_->Border.Width = width;
}

double Annotation::GetBorderHorizontalRadii() {
  Validate("Velmora::Mosk::DAL::Annotation::GetBorderHorizontalRadii");
  return annotation_->Border.HorizontalRadius;
}

void Annotation::SetBorderHorizontalRadii(double radius) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::SetBorderHorizontalRadii";
  Validate(kFunction);
  // The negated form refuses NaN as well as negative values.
  if (!(radius >= 0)) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "negative radius");
  annotation_.MakeWritable();
  annotation_->Border.HorizontalRadius = radius;
}

double Annotation::GetBorderVerticalRadii() {
  Validate("Velmora::Mosk::DAL::Annotation::GetBorderVerticalRadii");
  return annotation_->Border.VerticalRadius;
}

void Annotation::SetBorderVerticalRadii(double radius) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::SetBorderVerticalRadii";
  Validate(kFunction);
  if (!(radius >= 0)) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "negative radius");
  annotation_.MakeWritable();
  annotation_->Border.VerticalRadius = radius;
}

Annotation::RealList Annotation::GetBorderDashPattern() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::GetBorderDashPattern";
  Validate(kFunction);
  const auto& dash = annotation_->Border.Dash;
  // The array comes from the file, so a longer one is reported as a syntax error of the document
  // and not as a wrong parameter.
  if (dash.size() > 3)
    throw Error(ERR_PDF_SYNTAX, kFunction, __LINE__, static_cast<std::int64_t>(dash.size()),
                "dash pattern of more than three entries");
  // A copy, so the caller's list does not follow later edits of the annotation.
  return RealList(dash.begin(), dash.end());
}

void Annotation::SetBorderDashPattern(const RealList& dashes) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::SetBorderDashPattern";
  Validate(kFunction);
  if (dashes.empty() || dashes.size() > 3)
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, static_cast<std::int64_t>(dashes.size()),
                "a dash pattern has one to three entries");
  if (dashes.size() == 3) {
    for (const double d : dashes)
      if (d < 0) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "negative dash entry");
  }
  // A zero in first or last place leaves the stored pattern as it is, without an error: {3, 0}
  // changes nothing, while {3, 0, 2} is stored.
  if (dashes.front() == 0 || (dashes.size() > 1 && dashes.back() == 0)) return;
  BeginChange();
  annotation_->Border.Dash.assign(dashes.begin(), dashes.end());
}

// ---- colour ----

Annotation::RealList Annotation::GetColor(std::int32_t format, std::int32_t profile) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::GetColor";
  Validate(kFunction);
  // `c` below is a reference into the dictionary, so the dictionary is pinned until the conversion
  // is done.
  const AutoLockPtr pin(annotation_);
  const auto& c = annotation_->C;
  RealList result;
  // No numbers means no colour, reported as an empty list before the format is even looked at.
  if (c.empty()) return result;
  // The number of entries alone tells the colour family: 1 grey, 3 RGB, 4 CMYK. Two entries fit
  // none of them, so the array counts as damaged.
  if (c.size() != 1 && c.size() != 3 && c.size() != 4)
    throw Error(ERR_PDF_OBJECT_DAMAGED, kFunction, __LINE__, static_cast<std::int64_t>(c.size()),
                "C of neither 1, 3 nor 4 numbers");
  const std::vector<double> input(c.begin(), c.end());
  core_->GetColors().ConvertColor(DeviceSpaceFor(c.size()), input, format, profile, result,
                                  Colors::FunctionPtr(), Colors::FunctionPtr());
  return result;
}

// Turns a colour of the caller's format into the device family with the same number of components,
// the opposite direction to GetColor. SetColor and StoreInteriorColor both rely on it to reject
// bad input before they change anything.
Annotation::RealList Annotation::DeviceComponents(std::int32_t format, std::int32_t profile,
                                                  const RealList& components, const char* function) {
  const std::size_t count = components.size();
  RealList result;
  // An empty list means no colour and is passed back before format and profile are checked, so a
  // caller removing a colour need not supply valid ones.
  if (count == 0) return result;
  if (count != 1 && count != 3 && count != 4)
    throw Error(ERR_WRONG_PARAM, function, __LINE__, static_cast<std::int64_t>(count),
                "a colour has 1, 3 or 4 components");
  if (format != 20 && format != 30 && format != 40) throw Error(ERR_WRONG_PARAM, function, __LINE__, format, "format");
  // The count must be that of the format, not just a possible one: four numbers with a
  // three-component format are refused.
  if (Colors::GetNumberOfComponents(format) != count)
    throw Error(ERR_WRONG_PARAM, function, __LINE__, static_cast<std::int64_t>(count),
                "component count of the format");
  if (!ProfileSuitsFormat(format, profile))
    throw Error(ERR_WRONG_PARAM, function, __LINE__, profile, "profile choice for the format");
  core_->GetColors().ConvertColor(format, profile, components, DeviceSpaceFor(count), result,
                                  Colors::FunctionPtr(), Colors::FunctionPtr());
  return result;
}

void Annotation::SetColor(std::int32_t format, std::int32_t profile, const RealList& components) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::SetColor";
  Validate(kFunction);
  // Converted first, since this step can throw and the annotation must be unchanged if it does.
  const RealList result = DeviceComponents(format, profile, components, kFunction);
  // Dropped before the comparison with the stored colour, so setting the same colour again still
  // leads to a fresh drawing.
  RemoveAppearance();
  const AutoLockPtr pin(annotation_);
  if (result.empty()) {
    // Both states are tested because C can be empty yet marked transparent. With neither there is
    // nothing to remove, and the dictionary is not made writable for nothing.
    if (!annotation_->C.empty() || annotation_->C.Transparent) {
      annotation_.MakeWritable();
      annotation_->C.Remove();
    }
    return;
  }
  const auto& c = annotation_->C;
  // The size is compared first, so std::equal does not read past the end of C. An equal colour
  // keeps the old modification date.
  if (c.size() == result.size() && std::equal(result.begin(), result.end(), c.begin())) return;
  BeginChange();
  annotation_->C.assign(result.begin(), result.end());
  // The mark is kept apart from the numbers, so a C that was transparent has to lose it on getting
  // a colour.
  annotation_->C.Transparent = false;
}

bool Annotation::IsColorTransparent() {
  Validate("Velmora::Mosk::DAL::Annotation::IsColorTransparent");
  const AutoLockPtr pin(annotation_);
  return annotation_->C.IsTransparent();
}

// ---- normal appearance ----

FormPtr Annotation::GetNormalAppearanceForm() {
  // Finds the form that holds the real drawing: starting at the normal appearance, it steps into
  // the first form of each form's resources until there is no further one. Missing pieces give a
  // null form and not an exception.
  if (annotation_.IsNull()) return {};
  const auto ap = annotation_->AP;
  if (ap.IsNull()) return {};
  // An AP whose normal appearance is a set of states has no single form, and the result is then
  // null.
  FormPtr form = ap->N_Form;
  if (form.IsNull()) return {};
  // Resources come from the file and may lead back to a form already met. The set, seeded with the
  // first form, stops such a loop.
  std::unordered_set<const Sarn::Memory::ObjRep*> visited{form.GetRep()};
  // The count starts at 1 because the outer form is already the first level: with a limit of 3, at
  // most two steps inwards are taken.
  for (int depth = 1; depth < Limits::kMaxResourceDepth; ++depth) {
    // Held by value, since `forms` refers into this object while the next form is picked from it.
    const Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources = form->Resources;
    if (resources.IsNull()) break;
    const auto& forms = resources->XObject.Third;
    if (forms.empty()) break;
    FormPtr next = forms.begin()->second;
    // A null entry or a repeated form ends the walk at the current form, so the result is still
    // usable.
    if (next.IsNull() || !visited.insert(next.GetRep()).second) break;
    form = std::move(next);
  }
  return form;
}

Annotation::OperatorsPtr Annotation::LoadOperatorsFromApStream(const FormPtr& form) {
  if (form.IsNull()) return {};
  auto operators = std::allocate_shared<Sarn::Content::Operators>(
      Memory::Allocator<Sarn::Content::Operators>(), COS::EncodingSettings{1, 100, 0, 0, 0},
      core_->GetDocument().GetFormat().version);
  // The buffer below is given the address of the form's own Data, so the form is pinned while Load
  // reads through it.
  const AutoLockPtr pin(form);
  const Mosk::String& data = form->Data;
  operators->Load(std::make_shared<IO::ConstStringBuffer>(&data));
  return operators;
}

void Annotation::SaveOperatorsToApStream(const FormPtr& form, const OperatorsPtr& operators) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::SaveOperatorsToApStream";
  if (form.IsNull() || !operators) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  Mosk::String text;
  // Written to a local string first: if saving throws, the form still has its old content.
  operators->Save(std::make_shared<IO::StringBuffer>(&text));
  FormPtr owner = form;
  // The object to be made writable is the indirect one that contains the form. An indirect form is
  // its own; a direct one lies inside AP, and if AP is direct too, inside the annotation.
  if (owner.IsIndirect()) {
    owner.MakeWritable();
  } else {
    auto ap = annotation_->AP;
    if (ap.IsNotNull() && ap.IsIndirect()) {
      ap.MakeWritable();
    } else {
      annotation_.MakeWritable();
    }
  }
  // `owner` is a second handle to the same form, so the data can be stored through `form` once the
  // containing object is writable.
  form->Data = std::move(text);
}

// ---- pen, interior colour and line endings of the subclasses ----
//
// Each subtype keeps BS, IC and LE in a part of its own; the slot functions find the part.
namespace {

using SubtypeKind = Sarn::Dictionary_Annotation::Kind;
using BorderStylePtr = Sarn::SwapablePtr<Sarn::Dictionary_BorderStyle>;

// The BS of the subtype's own part; null for a subtype without one.
BorderStylePtr* BorderStyleSlot(Sarn::Dictionary_Annotation& annotation) {
  // The pointer returned leads into the annotation itself, so it is of use just while the caller
  // keeps the annotation pinned.
  switch (annotation.Subtype) {
    case SubtypeKind::Square:
      return &annotation.SquarePart().BS;
    case SubtypeKind::Circle:
      return &annotation.CirclePart().BS;
    case SubtypeKind::Line:
      return &annotation.LinePart().BS;
    case SubtypeKind::Polygon:
      return &annotation.PolygonPart().BS;
    case SubtypeKind::PolyLine:
      return &annotation.PolyLinePart().BS;
    case SubtypeKind::Ink:
      return &annotation.InkPart().BS;
    case SubtypeKind::FreeText:
      return &annotation.FreeTextPart().BS;
    case SubtypeKind::Screen:
      return &annotation.ScreenPart().BS;
    case SubtypeKind::Link:
      return &annotation.LinkPart().BS;
    default:
      return nullptr;
  }
}

// Fewer subtypes than have a BS: Ink, FreeText, Screen and Link have a pen but give null here.
Sarn::Dictionary_Annotation::ColorArray* InteriorColorSlot(Sarn::Dictionary_Annotation& annotation) {
  switch (annotation.Subtype) {
    case SubtypeKind::Square:
      return &annotation.SquarePart().IC;
    case SubtypeKind::Circle:
      return &annotation.CirclePart().IC;
    case SubtypeKind::Line:
      return &annotation.LinePart().IC;
    case SubtypeKind::Polygon:
      return &annotation.PolygonPart().IC;
    case SubtypeKind::PolyLine:
      return &annotation.PolyLinePart().IC;
    default:
      return nullptr;
  }
}

// Just the two open line shapes have ends to decorate; a Polygon closes on itself and gives null.
Sarn::Dictionary_Annotation::LineEndingPair* LineEndingSlot(Sarn::Dictionary_Annotation& annotation) {
  switch (annotation.Subtype) {
    case SubtypeKind::Line:
      return &annotation.LinePart().LE;
    case SubtypeKind::PolyLine:
      return &annotation.PolyLinePart().LE;
    default:
      return nullptr;
  }
}

// A handle of one class over a dictionary of another subtype is a caller's mistake.
template <class T>
T& PenEntry(T* slot, const char* function) {
  // Callers run this before RemoveAppearance, so an unsupported subtype is refused while the
  // annotation is still unchanged.
  if (slot == nullptr) throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, function, __LINE__, 0, "subtype without the entry");
  return *slot;
}

// Called after BeginChange: the annotation is writable. A BS of its own object is backed up
// on its own; a missing one is made direct.
Sarn::Dictionary_BorderStyle& WritableBorderStyle(BorderStylePtr& bs) {
  if (bs.IsNull()) {
    bs = BorderStylePtr(new Sarn::Dictionary_BorderStyle());
  } else if (bs.IsIndirect()) {
    // A direct BS needs no branch of its own: it is part of the annotation's dictionary, which
    // BeginChange has made writable.
    bs.MakeWritable();
  }
  return *bs;
}

}  // namespace

void Annotation::StoreLineWidth(double width, const char* function) {
  Validate(function);
  // The explicit test for finite values also catches NaN, which would pass `width < 0`. Zero is
  // allowed and makes generated squares, circles and polygons lose their outline.
  if (!std::isfinite(width) || width < 0)
    throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "a width is finite and not negative");
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  // Found before the edit starts, so that the error for an unsupported subtype comes before the
  // appearance is dropped.
  BorderStylePtr& slot = PenEntry(BorderStyleSlot(*annotation_), function);
  RemoveAppearance();
  BeginChange();
  WritableBorderStyle(slot).W = width;
}

void Annotation::StoreLineDashPattern(const RealList& dashes, const char* function) {
  Validate(function);
  if (dashes.size() > Limits::kMaxDashEntries)
    throw Error(ERR_WRONG_PARAM, function, __LINE__, static_cast<std::int64_t>(dashes.size()),
                "more dash entries than Limits::kMaxDashEntries");
  // Starts false for an empty list, which is valid and means a solid line; {0, 0} ends as true and
  // is refused, since such a pattern would never advance along the line.
  bool allZero = !dashes.empty();
  for (const double d : dashes) {
    if (!std::isfinite(d) || d < 0)
      throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "a dash entry is finite and not negative");
    if (d != 0) allZero = false;
  }
  if (allZero) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "dash entries all zero");
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  BorderStylePtr& slot = PenEntry(BorderStyleSlot(*annotation_), function);
  RemoveAppearance();
  BeginChange();
  Sarn::Dictionary_BorderStyle& bs = WritableBorderStyle(slot);
  // No pattern, or a dash of 1 without gap, is an unbroken line.
  const bool solid = dashes.empty() || (dashes.size() == 2 && dashes[0] == 1 && dashes[1] == 0);
  if (solid) {
    // The pattern is cleared along with the style, so that no old dashes remain behind a solid
    // line.
    bs.S = Sarn::Dictionary_BorderStyle::kSolid;
    bs.D.clear();
  } else {
    // Style and pattern are set together because AppearancePenOf looks at D just for the dashed
    // style: {3, 2} stored under another style would be drawn unbroken.
    bs.S = Sarn::Dictionary_BorderStyle::kDashed;
    bs.D.assign(dashes.begin(), dashes.end());
  }
}

void Annotation::StoreBorderStyle(std::int32_t style, const char* function) {
  Validate(function);
  // One range test suffices because the style codes run from kSolid to kUnderline without the
  // caller's value being cast first; the later cast to eight bits could otherwise turn a bad code
  // into a valid one.
  if (style < Sarn::Dictionary_BorderStyle::kSolid || style > Sarn::Dictionary_BorderStyle::kUnderline)
    throw Error(ERR_WRONG_PARAM, function, __LINE__, style, "border style code");
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  BorderStylePtr& slot = PenEntry(BorderStyleSlot(*annotation_), function);
  RemoveAppearance();
  BeginChange();
  // D is left alone. Changing to the dashed style takes up a pattern still stored there, and with
  // none the generated appearance uses dashes of 3.
  WritableBorderStyle(slot).S = static_cast<std::uint8_t>(style);
}

void Annotation::StoreInteriorColor(std::int32_t format, std::int32_t profile, const RealList& components,
                                    const char* function) {
  Validate(function);
  const RealList device = DeviceComponents(format, profile, components, function);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  // Called for its check alone: the slot is looked up again after BeginChange, and the write goes
  // through that second result.
  PenEntry(InteriorColorSlot(*annotation_), function);
  RemoveAppearance();
  BeginChange();
  Sarn::Dictionary_Annotation::ColorArray& interior = *InteriorColorSlot(*annotation_);
  // An empty colour empties IC, and the shape is then drawn without a fill.
  interior.assign(device.begin(), device.end());
  interior.Transparent = false;
}

void Annotation::StoreLineEndings(std::int32_t start, std::int32_t end, const char* function) {
  Validate(function);
  // Both codes are checked before either is stored, so one bad end does not leave the pair half
  // changed.
  for (const std::int32_t code : {start, end})
    if (code < 0 || code > static_cast<std::int32_t>(Sarn::Dictionary_Annotation::LineEnding::Slash))
      throw Error(ERR_WRONG_PARAM, function, __LINE__, code, "line-ending code");
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  // Checks the subtype before the edit. The first code of the pair is later drawn at the first
  // point of the line, the second at the last point.
  PenEntry(LineEndingSlot(*annotation_), function);
  RemoveAppearance();
  BeginChange();
  *LineEndingSlot(*annotation_) = {static_cast<Sarn::Dictionary_Annotation::LineEnding>(start),
                                   static_cast<Sarn::Dictionary_Annotation::LineEnding>(end)};
}

void Annotation::StoreIconName(const Mosk::String& name, const char* function) {
  Validate(function);
  if (name.empty()) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "empty icon name");
  // A PDF name cannot contain a NUL character, so such a name could not be written.
  if (name.find('\0') != Mosk::String::npos) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "NUL in the icon name");
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const SubtypeKind kind = annotation_->Subtype;
  // Read once and tested before the edit, so that a subtype without an icon keeps its appearance
  // and date.
  if (kind != SubtypeKind::Text && kind != SubtypeKind::FileAttachment && kind != SubtypeKind::Sound)
    throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, function, __LINE__, 0, "subtype without the entry");
  RemoveAppearance();
  BeginChange();
  // A Text annotation keeps the icon name as a plain string, the other two subtypes as a name
  // object, hence the separate path.
  if (kind == SubtypeKind::Text) {
    annotation_->TextPart().Name = name;
    return;
  }
  Sarn::SwapablePtr<Sarn::Name>& slot =
      kind == SubtypeKind::FileAttachment ? annotation_->FileAttachmentPart().Name : annotation_->SoundPart().Name;
  slot = Sarn::SwapablePtr<Sarn::Name>(new Sarn::Name(name));
}

// ---- generated appearances of the shape and note annotations, and the change log ----

namespace {

using AppearanceKind = Sarn::Dictionary_Annotation::Kind;
using AppearanceLineEnding = Sarn::Dictionary_Annotation::LineEnding;
using AppearanceBorderStyle = Sarn::SwapablePtr<Sarn::Dictionary_BorderStyle>;

// The log created last on this thread. Being thread_local, it keeps edits on one thread out of a
// log opened on another.
thread_local AnnotationChangeLog* currentChangeLog = nullptr;

// The content of a generated appearance, written as text.
class AppearanceText {
 public:
  AppearanceText& Number(double value) {
    // A NaN or infinity would print as a word, which is no number in a content stream, so it is
    // written as 0.
    if (!std::isfinite(value)) value = 0;
    char buffer[32];
    // Three decimals, then the tail is trimmed: 2.5 prints as 2.500 and becomes 2.5, 3 becomes 3,
    // and -0.0004 prints as -0.000, shrinks to -0 and is written as 0. The decimal point stops the
    // removal of zeros, so 100 keeps its own.
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    std::string text(buffer);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (text == "-0" || text.empty()) text = "0";
    text_ += text;
    // The space separates this operand from the next operand or operator; Op ends the line
    // instead.
    text_ += ' ';
    return *this;
  }
  AppearanceText& Op(const char* op) {
    text_ += op;
    text_ += '\n';
    return *this;
  }
  AppearanceText& Point(double x, double y) { return Number(x).Number(y); }
  // The colour operator of `components` (G, RG or K; lower case for the fill); false, writing
  // nothing, for no colour.
  bool Colour(const Sarn::List<double>& components, bool fill) {
    const std::size_t count = components.size();
    if (count != 1 && count != 3 && count != 4) return false;
    for (const double c : components) Number(c);
    // For example {1, 0, 0} as a fill gives "1 0 0 rg". Callers use a false result to choose a
    // default colour or to leave out the paint step.
    Op(count == 1 ? (fill ? "g" : "G") : count == 3 ? (fill ? "rg" : "RG") : (fill ? "k" : "K"));
    return true;
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// The pen of a border style: width (1 without BS) and, for the dashed style, its dashes.
struct AppearancePen {
  double width = 1;
  std::vector<double> dashes;
};

// BS, else the Border array (its width and dashes), as readers take them.
AppearancePen AppearancePenOf(const AppearanceBorderStyle& bs,
                              const Sarn::Dictionary_Annotation::BorderArray& border) {
  AppearancePen pen;
  if (bs.IsNull()) {
    // An unusable width falls back to 1, the width PDF gives a border that states none.
    pen.width = std::isfinite(border.Width) && border.Width >= 0 ? border.Width : 1;
    // One bad entry discards the whole pattern, and the line is drawn solid at the width already
    // found.
    for (const double d : border.Dash)
      if (!std::isfinite(d) || d < 0) return pen;
    double total = 0;
    for (const double d : border.Dash) total += d;
    // Dashes are taken just when they add up to more than zero, since PDF does not allow a pattern
    // made of zeros.
    if (total > 0) pen.dashes.assign(border.Dash.begin(), border.Dash.end());
    return pen;
  }
  pen.width = std::isfinite(bs->W) && bs->W >= 0 ? bs->W : 1;
  if (bs->S == Sarn::Dictionary_BorderStyle::kDashed) {
    pen.dashes.assign(bs->D.begin(), bs->D.end());
    // The default pattern of a dashed border style in PDF: 3 units on, 3 off.
    if (pen.dashes.empty()) pen.dashes = {3};
  }
  return pen;
}

// The dash pattern is written even for a solid line, so the state does not depend on what came
// before. A pen of width 2 with dashes {3, 1} gives "2 w" and "[3 1 ] 0 d".
void AppearanceSetPen(AppearanceText& out, const AppearancePen& pen) {
  out.Number(pen.width).Op("w");
  if (pen.dashes.empty()) {
    out.Op("[] 0 d");
  } else {
    std::string dashes = "[";
    AppearanceText numbers;
    for (const double d : pen.dashes) numbers.Number(d);
    dashes += numbers.Text();
    dashes += "] 0 d";
    out.Op(dashes.c_str());
  }
}

// The four Bézier quarters of the ellipse inside (x0, y0)-(x1, y1), as a closed path.
void AppearanceEllipse(AppearanceText& out, double x0, double y0, double x1, double y1) {
  // The usual factor for a quarter circle drawn as one Bézier curve: with radius 10 the control
  // points lie 5.523 from the ends of the quarter, along the tangents.
  constexpr double k = 0.5523;
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const double rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
  // Starts at the rightmost point and runs counter-clockwise over top, left and bottom. Each curve
  // begins where the one before ended, so the order of the four must stay.
  out.Point(cx + rx, cy).Op("m");
  out.Point(cx + rx, cy + k * ry).Point(cx + k * rx, cy + ry).Point(cx, cy + ry).Op("c");
  out.Point(cx - k * rx, cy + ry).Point(cx - rx, cy + k * ry).Point(cx - rx, cy).Op("c");
  out.Point(cx - rx, cy - k * ry).Point(cx - k * rx, cy - ry).Point(cx, cy - ry).Op("c");
  out.Point(cx + k * rx, cy - ry).Point(cx + rx, cy - k * ry).Point(cx + rx, cy).Op("c");
  out.Op("h");
}

// The shape of `style` at point (px, py) of a line arriving from (qx, qy), drawn at the size
// other readers give it: six times the pen width `w` (of a pen of at least one unit) long, an
// arrow's sides thirty degrees off the line. Open shapes are stroked, closed ones filled with
// the interior colour when there is one.
void AppearanceEnding(AppearanceText& out, AppearanceLineEnding style, double px, double py, double qx,
                      double qy, double w, bool fill) {
  const double length = std::hypot(px - qx, py - qy);
  // With both points the same there is no direction to align to, and the divisions below would be
  // by zero.
  if (length <= 0) return;
  // u points from the line out past the end; n stands across it.
  const double ux = (px - qx) / length, uy = (py - qy) / length;
  // The direction turned a quarter to the left: u = (1, 0) gives n = (0, 1).
  const double nx = -uy, ny = ux;
  // A pen of 2 gives a size of 12; a pen of 0.5 counts as 1 and gives 6, so that endings on thin
  // lines remain visible.
  const double size = 6 * std::max(w, 1.0);
  // Half the width of an arrow's open end: tan 30°.
  const double spread = size * 0.57735;
  // Both operators close the path before painting, so a closed arrow needs no third side of its
  // own; "b" also fills it.
  const char* closedPaint = fill ? "b" : "s";
  switch (style) {
    case AppearanceLineEnding::OpenArrow:
    case AppearanceLineEnding::ClosedArrow: {
      // A line from (0, 0) to (100, 0) with pen 1 has size 6 and spread 3.464, so the arrow runs
      // from (94, 3.464) through (100, 0) to (94, -3.464).
      out.Point(px - size * ux + spread * nx, py - size * uy + spread * ny).Op("m");
      out.Point(px, py).Op("l");
      out.Point(px - size * ux - spread * nx, py - size * uy - spread * ny).Op("l");
      out.Op(style == AppearanceLineEnding::OpenArrow ? "S" : closedPaint);
      break;
    }
    case AppearanceLineEnding::ROpenArrow:
    case AppearanceLineEnding::RClosedArrow: {
      // The point on the end, the open side beyond it.
      out.Point(px + size * ux + spread * nx, py + size * uy + spread * ny).Op("m");
      out.Point(px, py).Op("l");
      out.Point(px + size * ux - spread * nx, py + size * uy - spread * ny).Op("l");
      out.Op(style == AppearanceLineEnding::ROpenArrow ? "S" : closedPaint);
      break;
    }
    case AppearanceLineEnding::Square:
      // Centred on the end point and parallel to the page axes whatever the direction of the line;
      // the circle and the diamond are centred in the same way.
      out.Point(px - size / 2, py - size / 2).Number(size).Number(size).Op("re");
      out.Op(closedPaint);
      break;
    case AppearanceLineEnding::Circle:
      AppearanceEllipse(out, px - size / 2, py - size / 2, px + size / 2, py + size / 2);
      out.Op(closedPaint);
      break;
    case AppearanceLineEnding::Diamond:
      out.Point(px + size / 2, py).Op("m");
      out.Point(px, py + size / 2).Op("l");
      out.Point(px - size / 2, py).Op("l");
      out.Point(px, py - size / 2).Op("l");
      out.Op(closedPaint);
      break;
    case AppearanceLineEnding::Butt:
      // A stroke straight across the line, half the size to either side of it.
      out.Point(px + size / 2 * nx, py + size / 2 * ny).Op("m");
      out.Point(px - size / 2 * nx, py - size / 2 * ny).Op("l");
      out.Op("S");
      break;
    case AppearanceLineEnding::Slash: {
      // Thirty degrees off the perpendicular.
      const double sx = 0.866 * nx + 0.5 * ux, sy = 0.866 * ny + 0.5 * uy;
      // (sx, sy) has a length of practically 1, as 0.866² + 0.5² is about 1, so this stroke is as
      // long as that of the Butt ending.
      out.Point(px + size / 2 * sx, py + size / 2 * sy).Op("m");
      out.Point(px - size / 2 * sx, py - size / 2 * sy).Op("l");
      out.Op("S");
      break;
    }
    case AppearanceLineEnding::None:
      break;
  }
}

// Strokes the open or closed path through `points` (x, y pairs), filled with the interior
// colour for a closed one that has it.
void AppearancePolyPath(AppearanceText& out, const Sarn::List<double>& points, bool close, bool fill,
                        bool stroke) {
  // Two points are the least that make a line. A path begun below is ended in each case, with "n"
  // when it is neither filled nor stroked, because an unfinished path must not run into the next
  // operators.
  if (points.size() < 4) return;
  out.Point(points[0], points[1]).Op("m");
  // The test on i + 1 leaves out a lone last number: seven numbers draw three points.
  for (std::size_t i = 2; i + 1 < points.size(); i += 2) out.Point(points[i], points[i + 1]).Op("l");
  if (close)
    out.Op(fill && stroke ? "b" : fill ? "f" : stroke ? "s" : "n");
  else
    out.Op(stroke ? "S" : "n");
}

// The note icon inside `rect`: a sheet in the annotation's colour (pale yellow without one),
// its outline and three text lines.
void AppearanceNoteIcon(AppearanceText& out, const std::array<double, 4>& rect,
                        const Sarn::List<double>& colour) {
  // The outline is 1 wide and reaches half a unit beyond the path, so an inset of 1 keeps it
  // inside the form's box.
  const double x0 = rect[0] + 1, y0 = rect[1] + 1;
  const double x1 = rect[2] - 1, y1 = rect[3] - 1;
  if (x1 <= x0 || y1 <= y0) return;
  if (!out.Colour(colour, true)) out.Op("1 0.93 0.4 rg");
  out.Op("0.25 0.25 0.25 RG").Op("1 w").Op("[] 0 d");
  out.Point(x0, y0).Number(x1 - x0).Number(y1 - y0).Op("re").Op("b");
  const double height = y1 - y0;
  for (int i = 1; i <= 3; ++i) {
    // The lines lie at a quarter, half and three quarters of the height: a sheet 20 high has them
    // 5, 10 and 15 below its top.
    const double y = y1 - height * i / 4.0;
    out.Point(x0 + (x1 - x0) * 0.2, y).Op("m");
    out.Point(x1 - (x1 - x0) * 0.2, y).Op("l");
  }
  // One operator strokes the three lines together, as they are subpaths of one path.
  out.Op("S");
}

// A line of width 1 along the lower edge of each quadrilateral of `quads` (from its third
// point to its fourth), with butt ends, as readers underline text. A line whose half width
// would stick out of `rect` (which the appearance's box clips to) is moved that far towards
// the quadrilateral's upper edge, so that it shows whole.
void AppearanceUnderlines(AppearanceText& out, const Sarn::List<double>& quads,
                          const std::array<double, 4>& rect) {
  constexpr double kWidth = 1;
  // Replaces the round caps set at the start of the generated content; round ends would stick out
  // beyond the marked text.
  out.Op("0 J").Number(kWidth).Op("w").Op("[] 0 d");
  // Whether `v` lies at least half the width inside [low, high].
  const auto within = [](double v, double low, double high) {
    return v >= low + kWidth / 2 && v <= high - kWidth / 2;
  };
  // Eight numbers make a quadrilateral; an incomplete group at the end is ignored.
  for (std::size_t i = 0; i + 8 <= quads.size(); i += 8) {
    double x3 = quads[i + 4], y3 = quads[i + 5], x4 = quads[i + 6], y4 = quads[i + 7];
    bool finite = true;
    // The upper points are tested too, because they decide the direction in which the line may
    // move. A bad group is skipped without affecting the others.
    for (std::size_t k = 0; k < 8; ++k) finite = finite && std::isfinite(quads[i + k]);
    if (!finite) continue;
    // The unit step across the lower edge, towards the upper one.
    double nx = -(y4 - y3), ny = x4 - x3;
    const double length = std::hypot(nx, ny);
    // A lower edge of no length has no direction across it, so the line is left where it is.
    if (length > 0) {
      nx /= length, ny /= length;
      // The vector from the middle of the lower edge to the middle of the upper one. A negative
      // product with n means that n points away from the text, and it is turned round.
      const double ux = (quads[i] + quads[i + 2]) / 2 - (x3 + x4) / 2;
      const double uy = (quads[i + 1] + quads[i + 3]) / 2 - (y3 + y4) / 2;
      if (nx * ux + ny * uy < 0) nx = -nx, ny = -ny;
      // Only the side across the line matters: its ends are cut square.
      const bool fits = std::abs(ny) >= std::abs(nx)
                            ? within(y3, rect[1], rect[3]) && within(y4, rect[1], rect[3])
                            : within(x3, rect[0], rect[2]) && within(x4, rect[0], rect[2]);
      // A mostly level line is tested by its y values, a mostly upright one by its x values. With
      // a lower edge at y = 10 and a box starting at 10, the line would cover 9.5 to 10.5; moved
      // up by half its width to 10.5, it covers 10 to 11.
      if (!fits) {
        x3 += nx * kWidth / 2, y3 += ny * kWidth / 2;
        x4 += nx * kWidth / 2, y4 += ny * kWidth / 2;
      }
    }
    out.Point(x3, y3).Op("m").Point(x4, y4).Op("l").Op("S");
  }
}

// Rect less the insets RD (none when absent or wider than Rect).
std::array<double, 4> AppearanceInsetRect(const std::array<double, 4>& rect,
                                          const Sarn::SwapablePtr<Sarn::RectangleDiff>& rd) {
  // Rect may list its corners in either order, and the insets below need the lower left corner
  // first.
  std::array<double, 4> box{std::min(rect[0], rect[2]), std::min(rect[1], rect[3]),
                            std::max(rect[0], rect[2]), std::max(rect[1], rect[3])};
  if (rd.IsNull()) return box;
  const double left = rd->Left.ToDouble(), top = rd->Top.ToDouble();
  const double right = rd->Right.ToDouble(), bottom = rd->Bottom.ToDouble();
  // Insets that leave nothing are ignored as a whole: with a width of 100, a left inset of 60 and
  // a right one of 40 return the full box.
  if (left + right >= box[2] - box[0] || top + bottom >= box[3] - box[1]) return box;
  // y grows upwards, so the bottom inset raises the lower edge and the top inset lowers the upper
  // one.
  return {box[0] + left, box[1] + bottom, box[2] - right, box[3] - top};
}

}  // namespace

// ---- change log ----

AnnotationChangeLog::AnnotationChangeLog() : previous_(currentChangeLog) { currentChangeLog = this; }

// Logs nest: each puts back the one that was current when it was created, so they must end in
// reverse order on the thread that made them. Nothing is drawn here; DrawMissingAppearances has to
// be called before.
AnnotationChangeLog::~AnnotationChangeLog() { currentChangeLog = previous_; }

// Notes go to the innermost log alone, and without a log the call does nothing, so edits outside a
// log need no special case.
void AnnotationChangeLog::Note(const AnnotationDictPtr& annotation, const PagePtr& page,
                               const CorePtr& core) {
  AnnotationChangeLog* log = currentChangeLog;
  if (log == nullptr || annotation.IsNull()) return;
  // An annotation is listed once however many edits it gets, in the order of first edits.
  // SetCoordinates, for one, notes it twice.
  for (const Entry& entry : log->entries_)
    if (SameObject(entry.annotation, annotation)) return;
  log->entries_.push_back({annotation, page, core});
}

std::size_t AnnotationChangeLog::DrawMissingAppearances() {
  std::size_t drawn = 0;
  // Drawing changes annotations itself: what it notes goes to no log.
  AnnotationChangeLog* const saved = currentChangeLog;
  // With no current log, entries_ also cannot grow while the loop below walks through it.
  currentChangeLog = nullptr;
  // Puts the log back on leaving the function, also when drawing one of the annotations throws.
  struct Restore {
    AnnotationChangeLog* log;
    ~Restore() { currentChangeLog = log; }
  } restore{saved};
  for (const Entry& entry : entries_) {
    // The Annotation constructor throws for these cases, so they are skipped before a handle is
    // made.
    if (entry.annotation.IsNull() || !entry.annotation.IsIndirect() || entry.page.IsNull() || !entry.core)
      continue;
    // An appearance that was kept, or supplied after the edit, is not drawn over.
    if (entry.annotation->AP.IsNotNull()) continue;
    // An annotation no longer on its page (removed by the same change) gets nothing.
    const auto annots = entry.page->Annots;
    if (annots.IsNull()) continue;
    bool listed = false;
    for (const auto& listedEntry : *annots)
      if (SameObject(listedEntry.second, entry.annotation)) listed = true;
    if (!listed) continue;
    // The base class is enough here, whatever the subtype, since GenerateAppearance goes by the
    // dictionary's Subtype.
    auto handle = std::allocate_shared<Annotation>(Memory::Allocator<Annotation>(), entry.annotation,
                                                   entry.page, entry.core);
    // A subtype that cannot be drawn returns false and is not counted. The entries stay in the
    // log, but a second call finds the AP set here and leaves those annotations alone.
    if (handle->GenerateAppearance()) ++drawn;
  }
  return drawn;
}

// ---- generated appearances ----

bool Annotation::CanGenerateAppearance() {
  Validate("Velmora::Mosk::DAL::Annotation::CanGenerateAppearance");
  // This list has to match the switch in BuildGeneratedAppearance: a subtype admitted here without
  // a case there ends in a null form.
  switch (annotation_->Subtype) {
    case AppearanceKind::Square:
    case AppearanceKind::Circle:
    case AppearanceKind::Line:
    case AppearanceKind::Polygon:
    case AppearanceKind::PolyLine:
    case AppearanceKind::Ink:
    case AppearanceKind::Underline:
      return true;
    case AppearanceKind::Text:
      // Replies and state notes are shown by the note they answer.
      return annotation_->TextPart().IRT.IsNull();
    default:
      return false;
  }
}

bool Annotation::GenerateAppearance() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::GenerateAppearance";
  Validate(kFunction);
  // Built before anything is changed, so an unsupported subtype leaves the annotation as it was.
  const FormPtr form = BuildGeneratedAppearance();
  if (form.IsNull()) return false;
  annotation_.MakeWritable();
  if (annotation_->Subtype == AppearanceKind::Text) {
    // The icon is written at its fixed size: the Rect becomes its square, onto which readers
    // place the appearance.
    auto& r = annotation_->Rect;
    // The same square that BuildGeneratedAppearance used for the form's box. If the two differed,
    // readers would scale or shift the icon. The corners are sorted first because NoteIconRect
    // takes the upper left one by position.
    r = NoteIconRect({std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]), std::max(r[1], r[3])});
  }
  // The form becomes an object of the document before AP refers to it. ReplaceNormalAppearance
  // counts on the annotation having been made writable above.
  core_->GetDocument().AddNewObject(form);
  ReplaceNormalAppearance(form);
  return true;
}

std::array<double, 4> Annotation::NoteIconRect(const std::array<double, 4>& rect) {
  // Keeps the upper left corner and measures the side to the right and downwards: {100, 700, 150,
  // 720} keeps x = 100 and the top at 720.
  return {rect[0], rect[3] - kNoteIconSide, rect[0] + kNoteIconSide, rect[3]};
}

FormPtr Annotation::BuildGeneratedAppearance() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::BuildGeneratedAppearance";
  Validate(kFunction);
  if (!CanGenerateAppearance()) return {};
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const Sarn::Dictionary_Annotation& a = *annotation_;
  const std::array<double, 4> ordered{std::min(a.Rect[0], a.Rect[2]), std::min(a.Rect[1], a.Rect[3]),
                                      std::max(a.Rect[0], a.Rect[2]), std::max(a.Rect[1], a.Rect[3])};
  // A note's icon keeps its size whatever the Rect.
  const std::array<double, 4> rect = a.Subtype == AppearanceKind::Text ? NoteIconRect(ordered) : ordered;
  const Sarn::Dictionary_Annotation::Markup* markup = a.GetMarkup();
  // Without markup data, or with a CA that is not finite, the annotation is opaque. Others are
  // brought into range: 1.7 becomes 1 and -0.2 becomes 0.
  const double opacity =
      markup != nullptr && std::isfinite(markup->CA) ? std::clamp(markup->CA, 0.0, 1.0) : 1.0;

  AppearanceText out;
  // The name must be the one under which the graphics state is put into the resources at the end;
  // both depend on the same test.
  if (opacity < 1) out.Op("/GS0 gs");
  // Round caps and joins. The dot for an ink stroke of one point depends on the round cap, since a
  // line without length shows nothing but its caps.
  out.Op("1 J 1 j");
  switch (a.Subtype) {
    case AppearanceKind::Square:
    case AppearanceKind::Circle: {
      const auto& part = a.Subtype == AppearanceKind::Square ? a.SquarePart() : a.CirclePart();
      const AppearancePen pen = AppearancePenOf(part.BS, a.Border);
      // A zero width or a missing C means no outline, and the stroke colour is then not written.
      // Colours and pen come before the path because such operators may not stand between building
      // a path and painting it.
      const bool stroke = pen.width > 0 && out.Colour(a.C, false);
      const bool fill = out.Colour(part.IC, true);
      AppearanceSetPen(out, pen);
      std::array<double, 4> box = AppearanceInsetRect(rect, part.RD);
      // The outline is centred on its path, so the path moves in by half the pen to stay in the
      // box: a pen of 2 in 0 to 100 draws from 1 to 99.
      const double half = stroke ? pen.width / 2 : 0;
      // A box too small for the pen keeps its size, since the inset would turn it inside out.
      if (box[2] - box[0] > 2 * half && box[3] - box[1] > 2 * half)
        box = {box[0] + half, box[1] + half, box[2] - half, box[3] - half};
      if (a.Subtype == AppearanceKind::Square)
        out.Point(box[0], box[1]).Number(box[2] - box[0]).Number(box[3] - box[1]).Op("re");
      else
        AppearanceEllipse(out, box[0], box[1], box[2], box[3]);
      // The capital operators do not close the path, which the rectangle and the ellipse have
      // already done themselves.
      out.Op(fill && stroke ? "B" : fill ? "f" : stroke ? "S" : "n");
      break;
    }
    case AppearanceKind::Line: {
      const auto& part = a.LinePart();
      const AppearancePen pen = AppearancePenOf(part.BS, a.Border);
      // Unlike a square or circle, a line without a colour is drawn black, as nothing would be
      // left of it otherwise.
      if (!out.Colour(a.C, false)) out.Op("0 G");
      const bool fill = out.Colour(part.IC, true);
      AppearanceSetPen(out, pen);
      const auto& l = part.L;
      out.Point(l[0], l[1]).Op("m").Point(l[2], l[3]).Op("l").Op("S");
      // With leader lines, a stroke across each end as long as twice the extension.
      const double leader = part.LL.IsNotNull() ? part.LL->ToDouble() : 0;
      const double extension = part.LLE.IsNotNull() ? part.LLE->ToDouble() : 0;
      const double length = std::hypot(l[2] - l[0], l[3] - l[1]);
      if (leader != 0 && extension != 0 && length > 0 && std::isfinite(extension)) {
        // The extension laid across the line: from (0, 0) to (100, 0) with an extension of 5 the
        // offset is (0, 5), and each end gets a stroke of length 10.
        const double ox = -(l[3] - l[1]) / length * extension, oy = (l[2] - l[0]) / length * extension;
        for (int end = 0; end < 2; ++end) {
          const double x = l[2 * end], y = l[2 * end + 1];
          out.Point(x + ox, y + oy).Op("m").Point(x - ox, y - oy).Op("l").Op("S");
        }
      }
      // The endings are drawn unbroken even on a dashed line.
      out.Op("[] 0 d");
      // Each ending takes its own point first and the opposite one second, so that both point
      // outwards.
      AppearanceEnding(out, part.LE[0], l[0], l[1], l[2], l[3], pen.width, fill);
      AppearanceEnding(out, part.LE[1], l[2], l[3], l[0], l[1], pen.width, fill);
      break;
    }
    case AppearanceKind::Polygon:
    case AppearanceKind::PolyLine: {
      const auto& part = a.Subtype == AppearanceKind::Polygon ? a.PolygonPart() : a.PolyLinePart();
      const AppearancePen pen = AppearancePenOf(part.BS, a.Border);
      if (!out.Colour(a.C, false)) out.Op("0 G");
      const bool fill = out.Colour(part.IC, true);
      AppearanceSetPen(out, pen);
      // Just the polygon is closed and filled; for a polyline the interior colour serves the
      // endings alone.
      AppearancePolyPath(out, part.Vertices, a.Subtype == AppearanceKind::Polygon,
                         fill && a.Subtype == AppearanceKind::Polygon, pen.width > 0);
      if (a.Subtype == AppearanceKind::PolyLine && part.Vertices.size() >= 4) {
        const auto& v = part.Vertices;
        // Rounded down to whole points: with seven numbers n is 6, so the last point is v[4], v[5]
        // and the line arrives there from v[2], v[3].
        const std::size_t n = v.size() - v.size() % 2;
        out.Op("[] 0 d");
        AppearanceEnding(out, part.LE[0], v[0], v[1], v[2], v[3], pen.width, fill);
        AppearanceEnding(out, part.LE[1], v[n - 2], v[n - 1], v[n - 4], v[n - 3], pen.width, fill);
      }
      break;
    }
    case AppearanceKind::Ink: {
      const AppearancePen pen = AppearancePenOf(a.InkPart().BS, a.Border);
      if (!out.Colour(a.C, false)) out.Op("0 G");
      AppearanceSetPen(out, pen);
      for (const auto& stroke : a.InkPart().InkList) {
        if (stroke.size() == 2) {
          // A single point: a dot as wide as the pen.
          out.Point(stroke[0], stroke[1]).Op("m").Point(stroke[0], stroke[1]).Op("l").Op("S");
        } else {
          // Each stroke is a path of its own, so separate strokes are not joined and a dash
          // pattern starts anew with each.
          AppearancePolyPath(out, stroke, false, false, true);
        }
      }
      break;
    }
    case AppearanceKind::Text:
      AppearanceNoteIcon(out, rect, a.C);
      break;
    case AppearanceKind::Underline:
      if (!out.Colour(a.C, false)) out.Op("0 G");
      AppearanceUnderlines(out, a.UnderlinePart().QuadPoints, rect);
      break;
    default:
      return {};
  }

  // The form, drawn in page space over the rectangle.
  FormPtr form(new Sarn::Stream_XObject_Form());
  // The box equals the rectangle the drawing was made for and no matrix is set, so page
  // coordinates can be used in the content unchanged.
  form->BBox = Sarn::SwapablePtr<Sarn::Rectangle>(new Sarn::Rectangle(rect[0], rect[1], rect[2], rect[3]));
  Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources(new Sarn::Dictionary_Resource());
  resources->ProcSet.push_back("PDF");
  if (opacity < 1) {
    Sarn::SwapablePtr<Sarn::Dictionary_GraphicsStateParameter> state(
        new Sarn::Dictionary_GraphicsStateParameter());
    // CA applies to strokes and ca to fills; both are set so that outline and interior fade alike.
    state->CA = Sarn::SwapablePtr<Sarn::Number>(new Sarn::Number(opacity));
    state->ca = Sarn::SwapablePtr<Sarn::Number>(new Sarn::Number(opacity));
    resources->ExtGState.insert_or_assign("GS0", state);
  }
  form->Resources = resources;
  form->Data = Mosk::String(out.Text().data(), out.Text().size());
  return form;
}

// Expects a writable annotation and a form already added to the document, as GenerateAppearance
// provides. Entries of AP other than the normal appearance are left as they are.
void Annotation::ReplaceNormalAppearance(const FormPtr& form) {
  Sarn::Document& document = core_->GetDocument();
  Sarn::SwapablePtr<Sarn::Dictionary_Appearance> ap = annotation_->AP;
  if (ap.IsNull()) {
    ap = Sarn::SwapablePtr<Sarn::Dictionary_Appearance>(new Sarn::Dictionary_Appearance());
    annotation_->AP = ap;
  } else if (ap.IsIndirect()) {
    // An AP that is an object of its own is not covered by making the annotation writable.
    ap.MakeWritable();
  }
  // Both old values are taken before AP is overwritten, since they are needed for the deletion.
  const FormPtr oldForm = ap->N_Form;
  const auto oldStates = ap->N_States;
  // Just an indirect form has an object to delete; a direct one goes away when N_Form is replaced.
  if (oldForm.IsNotNull() && oldForm.IsIndirect()) {
    // A cached editor of the old stream could not save into a deleted object.
    core_->DropContent(oldForm);
    document.DeleteObject(oldForm);
  }
  if (oldStates.IsNotNull() && oldStates.IsIndirect()) document.DeleteObject(oldStates);
  // The normal appearance is either one form or a set of states, so the states are cleared when a
  // form takes their place.
  ap->N_States = {};
  ap->N_Form = form;
}

}  // namespace Velmora::Mosk::DAL
