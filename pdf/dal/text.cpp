#include "pdf/dal/text.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "pdf/core/handles.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionaryappearance.h"
#include "pdf/typed/dictionaryappearancecharacteristics.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionaryinteractiveform.h"
#include "pdf/typed/document.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL {

namespace {

using FieldDictionary = Sarn::Dictionary_InteractiveForm_Field;

constexpr const char* kTextConstructor = "Velmora::Mosk::DAL::Text::Text";
constexpr const char* kTextRegenerateAP = "Velmora::Mosk::DAL::Text::RegenerateAP";
constexpr const char* kTextRender = "Velmora::Mosk::DAL::Text::Render";

}  // namespace

Text::Text(const WString& partialName, double x1, double y1, double x2, double y2, CorePtr core, PagePtr page)
    : FormField(FIELD_TEXT, std::move(core), std::move(page)) {
  CheckNewField(partialName, x1, y1, x2, y2, kTextConstructor, true);
  FieldPtr field = NewWidgetDictionary(x1, y1, x2, y2);
  field->FT = FieldDictionary::kText;
  field->Ff = Sarn::SwapablePtr<Sarn::Integer>(new Sarn::Integer(0));
  field->T = NewTextString(partialName);
  field->V_TextString = NewTextString(WString());
  field->DV_TextString = NewTextString(WString());
  // Left-aligned, no highlighting mode, printed.
  field->Q = Sarn::SwapablePtr<Sarn::Integer>(new Sarn::Integer(0));
  field->H = nullptr;
  field->F = 4;
  AdoptNewFieldWithEmptyLook(field);
  SetDA();
  AllocateAP();
  RegenerateAP();
}

Text::Text(CorePtr core, PagePtr page, FieldPtr field, FieldPtr widget)
    : FormField(FIELD_TEXT, std::move(core), std::move(page), std::move(field), std::move(widget)) {}

Text::~Text() = default;

// ---- value ----

const Core::PendingFieldValue* Text::FindPending() {
  for (const Core::PendingFieldValue& record : core_->GetPendingFieldValues())
    if (SameObject(record.Field, fieldDict_)) return &record;
  return nullptr;
}

bool Text::IsPassword() { return GetCommonFlag(FLAG_PASSWORD); }

WString Text::GetValue() {
  Validate();
  // A password field's value is only ever pending, whatever WriteFieldValues says.
  if (!core_->WriteFieldValues() || IsPassword()) {
    const Core::PendingFieldValue* pending = FindPending();
    if (pending != nullptr && !pending->Values.empty()) return Util::U8ToU16(pending->Values.front());
  }
  const FieldPtr holder = FindInherited(fieldDict_, "Velmora::Mosk::DAL::Text::GetValue",
                                        [](const FieldDictionary& f) { return f.V_TextString.IsNotNull(); });
  return holder.IsNull() ? WString() : WString(holder->V_TextString->Value);
}

WString Text::GetDefaultValue() {
  Validate();
  const FieldPtr holder = FindInherited(fieldDict_, "Velmora::Mosk::DAL::Text::GetDefaultValue",
                                        [](const FieldDictionary& f) { return f.DV_TextString.IsNotNull(); });
  return holder.IsNull() ? WString() : WString(holder->DV_TextString->Value);
}

std::int32_t Text::GetMaxLength() {
  Validate();
  const FieldPtr holder = FindInherited(widgetDict_, "Velmora::Mosk::DAL::Text::GetMaxLength",
                                        [](const FieldDictionary& f) { return f.MaxLen.IsNotNull(); });
  if (holder.IsNull()) return 0;
  const std::int64_t value = holder->MaxLen->Value;
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(value);
}

void Text::SetValue(const WString& newValue) {
  Validate();
  if (newValue == GetValue()) return;
  WString value = newValue;
  const std::int32_t maxLength = GetMaxLength();
  if (maxLength > 0 && value.size() > static_cast<std::size_t>(maxLength)) value.resize(maxLength);
  if (!core_->WriteFieldValues() || IsPassword()) {
    Core::PendingFieldValue& record = core_->GetPendingFieldValue(fieldDict_);
    String utf8 = Util::U16ToU8(std::u16string_view(value.data(), value.size()));
    std::string text(utf8.data(), utf8.size());
    if (record.Values.empty())
      record.Values.push_back(std::move(text));
    else
      record.Values.front() = std::move(text);
    return;
  }
  const Sarn::SwapablePtr<Sarn::TextString> old = fieldDict_->V_TextString;
  auto write = [&](const Sarn::SwapablePtr<Sarn::TextString>& v) {
    fieldDict_.MakeWritable();
    fieldDict_->V_TextString = v;
  };
  RebuildAppearance([&] { write(NewTextString(value)); }, [&] { write(old); });
}

void Text::SetDefaultValue(const WString& newValue) {
  Validate();
  if (IsPassword() || newValue == GetDefaultValue()) return;
  WString value = newValue;
  const std::int32_t maxLength = GetMaxLength();
  if (maxLength > 0 && value.size() > static_cast<std::size_t>(maxLength)) value.resize(maxLength);
  fieldDict_.MakeWritable();
  fieldDict_->DV_TextString = NewTextString(value);
}

void Text::Reset() {
  Validate();
  SetValue(GetDefaultValue());
}

// ---- flags ----

bool Text::GetFlag(std::int32_t id) {
  Validate();
  if (!AcceptsFlag(FIELD_TEXT, id))
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Text::GetFlag", __LINE__, id);
  return GetCommonFlag(id);
}

void Text::SetFlag(std::int32_t id, bool value) {
  if (GetFlag(id) == value) return;
  if (id != FLAG_MULTILINE && id != FLAG_PASSWORD) {
    SetCommonFlag(id, value);
    return;
  }
  const Sarn::SwapablePtr<Sarn::Integer> old = fieldDict_->Ff;
  RebuildAppearance([&] { SetCommonFlag(id, value); },
                    [&] {
                      fieldDict_.MakeWritable();
                      fieldDict_->Ff = old;
                    });
}

// ---- appearance ----

void Text::AllocateAP() { AllocateNormalAppearanceStream("Velmora::Mosk::DAL::Text::AllocateAP"); }

Helpers::TypeSetter::Settings Text::LayoutSettings(float width, float height, const WString& value,
                                                   const char* defaultFontName) {
  Helpers::TypeSetter::Settings settings;
  settings.width = width;
  settings.height = height;
  SetLayoutMargins(settings);
  // The stream sets the font under its DR key, which the stream's resources hold.
  Mosk::String key;
  settings.SetFont(GetLayoutFont(key));
  settings.fontName = key.empty() ? Mosk::String(defaultFontName) : key;
  const float size = GetFontSize();
  settings.fontSize = size == 0 ? 8.0 : size;
  settings.leading = 1.2 * settings.fontSize;
  const ColorRGB color = GetTextColor();
  settings.color[0] = color.GetRed();
  settings.color[1] = color.GetGreen();
  settings.color[2] = color.GetBlue();
  // A line ends at CR LF, CR or LF in a value; the layout breaks lines at LF only.
  WString text;
  text.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != u'\r') {
      text += value[i];
    } else if (i + 1 >= value.size() || value[i + 1] != u'\n') {
      text += u'\n';
    }
  }
  if (IsPassword())
    for (char16_t& c : text)
      if (c != u'\n') c = u'*';
  SetLayoutText(settings, text);
  settings.SetMultiline(GetCommonFlag(FLAG_MULTILINE));
  // Q: left, centred or right, the field's own or inherited, else the form's.
  std::int64_t quadding = 0;
  const FieldPtr holder = FindInherited(fieldDict_, "Velmora::Mosk::DAL::Text::LayoutSettings",
                                        [](const FieldDictionary& f) { return f.Q.IsNotNull(); });
  if (holder.IsNotNull()) {
    quadding = holder->Q->Value;
  } else if (const auto catalog = core_->GetCatalog(); catalog.IsNotNull() && catalog->AcroForm.IsNotNull()) {
    const auto form = catalog->AcroForm;
    if (form->Q.IsNotNull()) quadding = form->Q->Value;
  }
  settings.SetHorizontalAlignment(quadding >= 0 && quadding <= 2 ? static_cast<std::int32_t>(quadding) : 0);
  settings.SetVerticalAlignment(0);
  return settings;
}

Mosk::String Text::GeneratedContent(const WString& value, bool borderGap, const char* function) {
  float w = 0;
  float h = 0;
  TurnedBoxSize(w, h, function);
  const String width = Util::FormatFixed(w, 3);
  const String height = Util::FormatFixed(h, 3);
  const String box = "0 0 " + width + " " + height + " re \n";
  String out = box + "W n \n";
  out += Util::FormatFixed(BackgroundGray(widgetDict_->VelmAPTemplate), 3);
  out += " g \n" + box + "f \n";
  out += borderGap ? "0 G \n" : "0 G\n";
  out += "1 w \n" + InnerFramePath(w, h, [](double value) { return Util::FormatFixed(value, 3); }) + "S \n";
  out += CombDividers(w, h, "0 G \n");
  out += "/Tx BMC \n";
  out += TextContent(LayoutSettings(w, h, value, "F1"), w);
  out += " EMC \n";
  return out;
}

void Text::RegenerateAP() {
  if (fieldDict_.IsNull() || widgetDict_.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, kTextRegenerateAP, __LINE__);
  const Sarn::Memory::AutoLockPtr pin(widgetDict_);
  const Sarn::SwapablePtr<Sarn::Dictionary_Appearance> ap = widgetDict_->AP;
  if (ap.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kTextRegenerateAP, __LINE__, 0, "widget without AP");
  const Sarn::Memory::AutoLockPtr apPin(ap);
  const FormPtr normal = ap->N_Form;
  if (normal.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kTextRegenerateAP, __LINE__, 0, "AP without N");
  const Sarn::Memory::AutoLockPtr normalPin(normal);
  // The stored value only: pending values, a password field's among them, never get here.
  const FieldPtr holder = FindInherited(fieldDict_, kTextRegenerateAP,
                                        [](const FieldDictionary& f) { return f.V_TextString.IsNotNull(); });
  const WString value = holder.IsNull() ? WString() : WString(holder->V_TextString->Value);
  // A foreign field gets the look its MK asks for (no frame or fill it does not name, none at
  // all without MK); the library's own fields the generated look.
  const String content = IsMadeWithMosk() ? GeneratedContent(value, false, kTextRegenerateAP)
                                          : ForeignContent(value, kTextRegenerateAP);
  // Drawn in the widget's turned frame, as MK's R asks, and turned onto the box by the Matrix.
  WriteTurnedAppearanceStream(normal, content);
  FormPtr stream = normal;
  stream.MakeWritable();
  stream->Resources = TextResources(true);
}

Mosk::String Text::MKContent(const char* function) { return ForeignContent(GetValue(), function); }

Mosk::String Text::ForeignContent(const WString& value, const char* function) {
  float w = 0;
  float h = 0;
  TurnedBoxSize(w, h, function);
  String out;
  if (widgetDict_->MK.IsNotNull()) {
    const Sarn::SwapablePtr<Sarn::Dictionary_AppearanceCharacteristics> mk = widgetDict_->MK;
    const Sarn::Memory::AutoLockPtr pin(mk);
    out = MKFrame(mk->BG, mk->BC, w, h, function);
    // A comb field with a border shows its cells, as the looks of other programs draw them.
    if (!mk->BC.empty()) out += CombDividers(w, h, MKColorOperator(mk->BC, true, function));
  }
  out += "/Tx BMC \n";
  // A single line sits in the middle of the box, as other readers place it, so that its
  // descenders stay clear of the bottom edge.
  Helpers::TypeSetter::Settings settings = LayoutSettings(w, h, value, "Helv");
  if (!settings.IsMultiline()) settings.SetVerticalAlignment(1);
  out += TextContent(settings, w);
  out += " EMC \n";
  return out;
}

Mosk::String Text::CombDividers(float width, float height, const Mosk::String& strokeColor) {
  constexpr std::uint32_t kCombBit = 0x1000000;
  const std::int32_t cells = GetMaxLength();
  if ((GetInheritedFlags(fieldDict_) & kCombBit) == 0 || cells <= 1 || GetCommonFlag(FLAG_MULTILINE) ||
      IsPassword())
    return {};
  // One line a cell boundary; a comb of more cells than the box has points shows none.
  if (static_cast<double>(cells) > width) return {};
  const double cell = static_cast<double>(width) / cells;
  String out = strokeColor + "1 w \n";
  for (std::int32_t i = 1; i < cells; ++i) {
    const String x = Util::FormatFixed(cell * i, 3);
    out += x + " 0 m " + x + " " + Util::FormatFixed(height, 3) + " l \n";
  }
  return out + "S \n";
}

Mosk::String Text::TextContent(const Helpers::TypeSetter::Settings& settings, float width) {
  constexpr std::uint32_t kCombBit = 0x1000000;
  const std::int32_t cells = GetMaxLength();
  Helpers::TypeSetter setter(settings);
  if ((GetInheritedFlags(fieldDict_) & kCombBit) == 0 || cells <= 0 || settings.IsMultiline() || IsPassword())
    return setter.Generate_FormXObjectString();
  const Helpers::TypeSetter::BoxList lines = setter.GetLineBoxes();
  const double baseline = lines.empty() ? settings.bottomMargin : lines.front().y1;
  const double cell = static_cast<double>(width) / cells;
  String out = "BT \n/" + settings.fontName + " " + Util::FormatFixed(settings.fontSize, 3) + " Tf \n";
  out += Util::FormatFixed(settings.color[0], 3) + " " + Util::FormatFixed(settings.color[1], 3) + " " +
         Util::FormatFixed(settings.color[2], 3) + " rg \n";
  // The first line, in the order it is shown.
  Helpers::TypeSetter::GlyphList glyphs = settings.glyphs;
  const auto lineEnd = std::find_if(glyphs.begin(), glyphs.end(), [](const Helpers::TypeSetter::Glyph& glyph) {
    return glyph.kind == Helpers::TypeSetter::Glyph::kBreak;
  });
  glyphs.erase(lineEnd, glyphs.end());
  Helpers::TypeSetter::ShowOrder(glyphs.data(), glyphs.size());
  std::uint32_t font = 0;
  for (std::size_t i = 0; i < glyphs.size() && i < static_cast<std::size_t>(cells); ++i) {
    // The character's own advance, centred in its cell.
    const double glyphWidth = settings.fontSize * glyphs[i].width;
    const double x = cell * static_cast<double>(i) + (cell - glyphWidth) / 2;
    out += "1 0 0 1 " + Util::FormatFixed(x, 3) + " " + Util::FormatFixed(baseline, 3) + " Tm \n";
    out += Helpers::TypeSetter::ShowGlyphs(settings, &glyphs[i], 1, font);
  }
  out += "ET \n";
  return out;
}

void Text::Render(std::int32_t state, Rendering::PixArray target, double x1, double x2, double y1, double y2,
                  std::int32_t rotation, Rendering::RenderOptions options) {
  if (fieldDict_.IsNull() || widgetDict_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kTextRender, __LINE__);
  const Sarn::Memory::AutoLockPtr pin(widgetDict_);
  String content;
  // The form's DR, or the stored look's own resources when it is drawn.
  Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources = FormResources();
  if (IsMadeWithMosk()) {
    const Sarn::SwapablePtr<Sarn::Dictionary_Appearance> ap = widgetDict_->AP;
    if (ap.IsNull() || ap->N_Form.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kTextRender, __LINE__);
    // A pending value (always so for a password field) shows in a fresh appearance.
    if (core_->WriteFieldValues() && !(IsPassword() && FindPending() != nullptr)) {
      const FormPtr normal = ap->N_Form;
      const Sarn::Memory::AutoLockPtr normalPin(normal);
      content = PlacedFormContent(normal);
      if (normal->Resources.IsNotNull()) resources = normal->Resources;
    } else {
      content = PlacedTurnedContent(GeneratedContent(GetValue(), true, kTextRender), kTextRender);
      resources = TextResources(false);
    }
  } else if (DrawnFromValue([this] { return MKContent(kTextRender); }, content)) {
    // A value filled in (the stored look shows the old one) is drawn as saving will write it,
    // from MK and DA; so is every value of a form whose looks readers are to build.
    content = PlacedTurnedContent(content, kTextRender);
    resources = TextResources(false);
  } else if (const String stored = StoredAppearanceContent(state, &resources); !stored.empty()) {
    // The file's own look, as other readers draw it, whatever MK or DA would make.
    content = stored;
  } else if (widgetDict_->MK.IsNotNull()) {
    content = PlacedTurnedContent(MKContent(kTextRender), kTextRender);
    resources = TextResources(false);
  }
  RenderContent(content, resources, target, x1, x2, y1, y2, rotation, options);
}

}  // namespace Velmora::Mosk::DAL
