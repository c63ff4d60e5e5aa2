#include "pdf/dal/annotation.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "pdf/content/operators.h"
#include "pdf/core/pagetree.h"
#include "pdf/dal/page.h"
#include "pdf/error.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/limits.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/streamxobjectform.h"

namespace Velmora::Mosk::DAL {

namespace {

using Sarn::Memory::AutoLockPtr;

AnnotationClock::TimeSource& TimeSourceSlot() {
  static AnnotationClock::TimeSource source;
  return source;
}

bool IsAnnotationFlag(std::uint32_t flag) {
  return flag != 0 && flag <= Annotation::FLAG_LOCKED_CONTENTS && (flag & (flag - 1)) == 0;
}

// The device family of a colour of `count` components: DeviceGray, DeviceRGB, DeviceCMYK.
Colors::SpacePtr DeviceSpaceFor(std::size_t count) {
  const std::uint32_t family = count == 1 ? 0 : count == 3 ? 1 : 2;
  return Colors::SpacePtr(new Sarn::ColorSpace(family));
}

// Whether `profile` is a working-profile choice of the output format `format`.
bool ProfileSuitsFormat(std::int32_t format, std::int32_t profile) {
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

Sarn::SwapablePtr<Sarn::Date> AnnotationClock::Now(const char* function) {
  const TimeSource& source = TimeSourceSlot();
  const std::time_t now = source ? source() : std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr)
    throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "no local time");
  // Whole minutes, truncated towards zero so that hours and minutes keep one sign.
  const long offset = local.tm_gmtoff / 60;
  Sarn::SwapablePtr<Sarn::Date> date(new Sarn::Date());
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
  if (annotation_.IsNull()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  if (page_.IsNull()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  if (!core_) throw Error(ERR_INCONSISTENCY, kFunction, __LINE__);
  if (!annotation_.IsIndirect())
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "annotation dictionary is a direct object");
}

Annotation::~Annotation() = default;

void Annotation::Validate(const char* function) const {
  if (annotation_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, function, __LINE__);
}

void Annotation::BeginChange() {
  annotation_.MakeWritable();
  SetModificationDate();
}

void Annotation::RemoveAppearance() {
  if (annotation_->AP.IsNull()) return;
  annotation_.MakeWritable();
  annotation_->AP = {};
}

// ---- rectangle, contents, page, name ----

Annotation::Rectangle Annotation::GetCoordinates() {
  Validate("Velmora::Mosk::DAL::Annotation::GetCoordinates");
  return annotation_->Rect;
}

void Annotation::SetCoordinates(const Rectangle& rect) { SetCoordinates(rect, false); }

void Annotation::SetCoordinates(const Rectangle& rect, bool keepAppearance) {
  Validate("Velmora::Mosk::DAL::Annotation::SetCoordinates");
  if (!keepAppearance) RemoveAppearance();
  BeginChange();
  annotation_->Rect = rect;
}

WString Annotation::GetContents() {
  Validate("Velmora::Mosk::DAL::Annotation::GetContents");
  const auto& contents = annotation_->Contents;
  return contents.IsNull() ? WString() : contents->Value;
}

void Annotation::SetContents(const WString& text) {
  Validate("Velmora::Mosk::DAL::Annotation::SetContents");
  BeginChange();
  annotation_->Contents = Sarn::SwapablePtr<Sarn::TextString>(new Sarn::TextString(text));
}

std::shared_ptr<Page> Annotation::GetPage() {
  Validate("Velmora::Mosk::DAL::Annotation::GetPage");
  return std::allocate_shared<Page>(Memory::Allocator<Page>(), core_, page_);
}

std::int32_t Annotation::GetPageNumber() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::GetPageNumber";
  Validate(kFunction);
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
  if (page_.IsNull() || page_->Annots.IsNull()) throw Error(ERR_INCONSISTENCY, kFunction, __LINE__);
  if (name.empty()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "empty name");
  if (!IsAnnotationNameUnique(name, page_->Annots))
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "name already used on the page");
  BeginChange();
  annotation_->NM = Sarn::SwapablePtr<Sarn::TextString>(new Sarn::TextString(name));
}

// ---- date and flags ----

bool Annotation::GetModificationDate(DateFields& fields, WString& text) {
  Validate("Velmora::Mosk::DAL::Annotation::GetModificationDate");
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
    if (zh != Sarn::Date::kNoZone) {
      fields.zoneHour = static_cast<std::int16_t>(zh);
      fields.zoneMinute = static_cast<std::int16_t>(zm);
    }
  }
  const auto& raw = annotation_->M_TextString;
  if (raw.IsNotNull()) text = raw->Value;
  return true;
}

void Annotation::SetModificationDate() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::SetModificationDate";
  Validate(kFunction);
  Sarn::SwapablePtr<Sarn::Date> now = AnnotationClock::Now(kFunction);
  annotation_.MakeWritable();
  annotation_->M_TextString = {};
  annotation_->M_Date = std::move(now);
}

bool Annotation::GetFlag(std::uint32_t flag) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::GetFlag";
  Validate(kFunction);
  if (!IsAnnotationFlag(flag)) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, flag);
  return (annotation_->F & flag) != 0;
}

void Annotation::SetFlag(std::uint32_t flag, bool on) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::SetFlag";
  Validate(kFunction);
  if (!IsAnnotationFlag(flag)) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, flag);
  if (((annotation_->F & flag) != 0) == on) return;
  BeginChange();
  if (on) {
    annotation_->F |= flag;
  } else {
    annotation_->F &= ~flag;
  }
}

// ---- border ----

double Annotation::GetBorderLineWidth() {
  Validate("Velmora::Mosk::DAL::Annotation::GetBorderLineWidth");
  return annotation_->Border.Width;
}

void Annotation::SetBorderLineWidth(double width) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::SetBorderLineWidth";
  Validate(kFunction);
  if (!(width >= 0)) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "negative width");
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
  if (dash.size() > 3)
    throw Error(ERR_PDF_SYNTAX, kFunction, __LINE__, static_cast<std::int64_t>(dash.size()),
                "dash pattern of more than three entries");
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
  if (dashes.front() == 0 || (dashes.size() > 1 && dashes.back() == 0)) return;
  BeginChange();
  annotation_->Border.Dash.assign(dashes.begin(), dashes.end());
}

// ---- colour ----

Annotation::RealList Annotation::GetColor(std::int32_t format, std::int32_t profile) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::GetColor";
  Validate(kFunction);
  const AutoLockPtr pin(annotation_);
  const auto& c = annotation_->C;
  RealList result;
  if (c.empty()) return result;
  if (c.size() != 1 && c.size() != 3 && c.size() != 4)
    throw Error(ERR_PDF_OBJECT_DAMAGED, kFunction, __LINE__, static_cast<std::int64_t>(c.size()),
                "C of neither 1, 3 nor 4 numbers");
  const std::vector<double> input(c.begin(), c.end());
  core_->GetColors().ConvertColor(DeviceSpaceFor(c.size()), input, format, profile, result,
                                  Colors::FunctionPtr(), Colors::FunctionPtr());
  return result;
}

Annotation::RealList Annotation::DeviceComponents(std::int32_t format, std::int32_t profile,
                                                  const RealList& components, const char* function) {
  const std::size_t count = components.size();
  RealList result;
  if (count == 0) return result;
  if (count != 1 && count != 3 && count != 4)
    throw Error(ERR_WRONG_PARAM, function, __LINE__, static_cast<std::int64_t>(count),
                "a colour has 1, 3 or 4 components");
  if (format != 20 && format != 30 && format != 40) throw Error(ERR_WRONG_PARAM, function, __LINE__, format, "format");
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
  const RealList result = DeviceComponents(format, profile, components, kFunction);
  RemoveAppearance();
  const AutoLockPtr pin(annotation_);
  if (result.empty()) {
    if (!annotation_->C.empty()) {
      annotation_.MakeWritable();
      annotation_->C.clear();
    }
    return;
  }
  const auto& c = annotation_->C;
  if (c.size() == result.size() && std::equal(result.begin(), result.end(), c.begin())) return;
  BeginChange();
  annotation_->C.assign(result.begin(), result.end());
}

// ---- normal appearance ----

FormPtr Annotation::GetNormalAppearanceForm() {
  if (annotation_.IsNull()) return {};
  const auto ap = annotation_->AP;
  if (ap.IsNull()) return {};
  FormPtr form = ap->N_Form;
  if (form.IsNull()) return {};
  std::unordered_set<const Sarn::Memory::ObjRep*> visited{form.GetRep()};
  for (int depth = 1; depth < Limits::kMaxResourceDepth; ++depth) {
    const Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources = form->Resources;
    if (resources.IsNull()) break;
    const auto& forms = resources->XObject.Third;
    if (forms.empty()) break;
    FormPtr next = forms.begin()->second;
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
  const AutoLockPtr pin(form);
  const Mosk::String& data = form->Data;
  operators->Load(std::make_shared<IO::ConstStringBuffer>(&data));
  return operators;
}

void Annotation::SaveOperatorsToApStream(const FormPtr& form, const OperatorsPtr& operators) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::SaveOperatorsToApStream";
  if (form.IsNull() || !operators) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  Mosk::String text;
  operators->Save(std::make_shared<IO::StringBuffer>(&text));
  FormPtr owner = form;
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
  switch (annotation.Subtype) {
    case SubtypeKind::Square:
      return &annotation.SquarePart.BS;
    case SubtypeKind::Circle:
      return &annotation.CirclePart.BS;
    case SubtypeKind::Line:
      return &annotation.LinePart.BS;
    case SubtypeKind::Polygon:
      return &annotation.PolygonPart.BS;
    case SubtypeKind::PolyLine:
      return &annotation.PolyLinePart.BS;
    case SubtypeKind::Ink:
      return &annotation.InkPart.BS;
    case SubtypeKind::FreeText:
      return &annotation.FreeTextPart.BS;
    case SubtypeKind::Screen:
      return &annotation.ScreenPart.BS;
    case SubtypeKind::Link:
      return &annotation.LinkPart.BS;
    default:
      return nullptr;
  }
}

Sarn::List<double>* InteriorColorSlot(Sarn::Dictionary_Annotation& annotation) {
  switch (annotation.Subtype) {
    case SubtypeKind::Square:
      return &annotation.SquarePart.IC;
    case SubtypeKind::Circle:
      return &annotation.CirclePart.IC;
    case SubtypeKind::Line:
      return &annotation.LinePart.IC;
    case SubtypeKind::Polygon:
      return &annotation.PolygonPart.IC;
    case SubtypeKind::PolyLine:
      return &annotation.PolyLinePart.IC;
    default:
      return nullptr;
  }
}

Sarn::Dictionary_Annotation::LineEndingPair* LineEndingSlot(Sarn::Dictionary_Annotation& annotation) {
  switch (annotation.Subtype) {
    case SubtypeKind::Line:
      return &annotation.LinePart.LE;
    case SubtypeKind::PolyLine:
      return &annotation.PolyLinePart.LE;
    default:
      return nullptr;
  }
}

// A handle of one class over a dictionary of another subtype is a caller's mistake.
template <class T>
T& PenEntry(T* slot, const char* function) {
  if (slot == nullptr) throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, function, __LINE__, 0, "subtype without the entry");
  return *slot;
}

// Called after BeginChange: the annotation is writable. A BS of its own object is backed up
// on its own; a missing one is made direct.
Sarn::Dictionary_BorderStyle& WritableBorderStyle(BorderStylePtr& bs) {
  if (bs.IsNull()) {
    bs = BorderStylePtr(new Sarn::Dictionary_BorderStyle());
  } else if (bs.IsIndirect()) {
    bs.MakeWritable();
  }
  return *bs;
}

}  // namespace

void Annotation::StoreLineWidth(double width, const char* function) {
  Validate(function);
  if (!std::isfinite(width) || width < 0)
    throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "a width is finite and not negative");
  const Sarn::Memory::AutoLockPtr pin(annotation_);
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
    bs.S = Sarn::Dictionary_BorderStyle::kSolid;
    bs.D.clear();
  } else {
    bs.S = Sarn::Dictionary_BorderStyle::kDashed;
    bs.D.assign(dashes.begin(), dashes.end());
  }
}

void Annotation::StoreBorderStyle(std::int32_t style, const char* function) {
  Validate(function);
  if (style < Sarn::Dictionary_BorderStyle::kSolid || style > Sarn::Dictionary_BorderStyle::kUnderline)
    throw Error(ERR_WRONG_PARAM, function, __LINE__, style, "border style code");
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  BorderStylePtr& slot = PenEntry(BorderStyleSlot(*annotation_), function);
  RemoveAppearance();
  BeginChange();
  WritableBorderStyle(slot).S = static_cast<std::uint8_t>(style);
}

void Annotation::StoreInteriorColor(std::int32_t format, std::int32_t profile, const RealList& components,
                                    const char* function) {
  Validate(function);
  const RealList device = DeviceComponents(format, profile, components, function);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  PenEntry(InteriorColorSlot(*annotation_), function);
  RemoveAppearance();
  BeginChange();
  InteriorColorSlot(*annotation_)->assign(device.begin(), device.end());
}

void Annotation::StoreLineEndings(std::int32_t start, std::int32_t end, const char* function) {
  Validate(function);
  for (const std::int32_t code : {start, end})
    if (code < 0 || code > static_cast<std::int32_t>(Sarn::Dictionary_Annotation::LineEnding::Slash))
      throw Error(ERR_WRONG_PARAM, function, __LINE__, code, "line-ending code");
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  PenEntry(LineEndingSlot(*annotation_), function);
  RemoveAppearance();
  BeginChange();
  *LineEndingSlot(*annotation_) = {static_cast<Sarn::Dictionary_Annotation::LineEnding>(start),
                                   static_cast<Sarn::Dictionary_Annotation::LineEnding>(end)};
}

void Annotation::StoreIconName(const Mosk::String& name, const char* function) {
  Validate(function);
  if (name.empty()) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "empty icon name");
  if (name.find('\0') != Mosk::String::npos) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "NUL in the icon name");
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const SubtypeKind kind = annotation_->Subtype;
  if (kind != SubtypeKind::Text && kind != SubtypeKind::FileAttachment && kind != SubtypeKind::Sound)
    throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, function, __LINE__, 0, "subtype without the entry");
  RemoveAppearance();
  BeginChange();
  if (kind == SubtypeKind::Text) {
    annotation_->TextPart.Name = name;
    return;
  }
  Sarn::SwapablePtr<Sarn::Name>& slot =
      kind == SubtypeKind::FileAttachment ? annotation_->FileAttachmentPart.Name : annotation_->SoundPart.Name;
  slot = Sarn::SwapablePtr<Sarn::Name>(new Sarn::Name(name));
}

}  // namespace Velmora::Mosk::DAL
