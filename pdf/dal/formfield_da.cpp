// FormField: the default appearance string (its parser and writer, the text attributes, the
// DA font) and the appearance template.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/cos/classify.h"
#include "pdf/dal/formfield.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionaryappearance.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionaryinteractiveform.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL {

namespace {

using FieldDictionary = Sarn::Dictionary_InteractiveForm_Field;

using COS::IsWhiteSpace;

// Compares with ASCII digits directly, so the result does not depend on the locale as std::isdigit
// may.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A name that stands after "/" without escapes: printable ASCII other than the delimiters
// and "#", which would start an escape.
bool IsPlainName(std::string_view name) {
  // An empty name passes, since the loop finds nothing to reject. SetFontName relies on no more
  // than this, and RebuildDA replaces an empty name with the form's text font.
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x21 || byte > 0x7E || c == '#' || COS::IsDelimiter(c)) return false;
  }
  return true;
}

// Significant digits of DA numbers.
constexpr int kDADigits = 6;

}  // namespace

// ---- the parser ----

FormField::DAParser::DAParser(Mosk::String text) : text_(std::move(text)) {}

// Cuts the next token at position_ and moves past it. Tokens are views into text_, so they hold
// only while the parser lives and its text is unchanged. "/Helv 12 Tf" gives the word "/Helv", the
// number "12" and the word "Tf".
FormField::DAParser::Token FormField::DAParser::NextToken() {
  while (position_ < text_.size() && IsWhiteSpace(text_[position_])) ++position_;
  if (position_ >= text_.size()) return Token{Token::kEnd, {}};
  const std::size_t start = position_;
  const std::string_view all(text_.data(), text_.size());
  // A number: digits with an optional fraction, and a sign or a leading point ("-1", ".5")
  // as content streams write them.
  std::size_t digits = position_;
  // Only looks ahead with `digits`; position_ moves once a digit is certain. A lone "-" or "."
  // therefore falls through and is read as a word.
  if (text_[digits] == '-' || text_[digits] == '+') ++digits;
  if (digits < text_.size() && text_[digits] == '.') ++digits;
  if (digits < text_.size() && IsDigit(text_[digits])) {
    position_ = digits;
    while (position_ < text_.size() && IsDigit(text_[position_])) ++position_;
    if (position_ < text_.size() && text_[position_] == '.') {
      ++position_;
      while (position_ < text_.size() && IsDigit(text_[position_])) ++position_;
    }
    return Token{Token::kNumber, all.substr(start, position_ - start)};
  }
  while (position_ < text_.size() && !IsWhiteSpace(text_[position_])) ++position_;
  // A word ends at white space only and has at least one character, because the skip above stopped
  // at something else. Parse depends on that when it takes front() of a word.
  return Token{Token::kWord, all.substr(start, position_ - start)};
}

// Collects operands until an operator arrives, then checks and uses them. "/Helv 12 Tf 0 0 1 rg"
// sets font Helv, size 12 and blue. Later operators overwrite earlier ones. On false, values read
// before the failure stay set, so callers must use the getters only after true.
bool FormField::DAParser::Parse() {
  position_ = 0;
  std::vector<Token> stack;
  auto number = [](const Token& token) {
    // Digits with an optional fraction ("1." included), read without the locale.
    std::string_view digits = token.text;
    if (!digits.empty() && digits.back() == '.') digits.remove_suffix(1);
    bool negative = false;
    // std::from_chars accepts no plus sign, so the sign is taken off here and a minus is applied
    // to the result: "-.5" is read as 0.5 and returned as -0.5.
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
      negative = digits.front() == '-';
      digits.remove_prefix(1);
    }
    // from_chars takes no leading point: "0" goes before it.
    std::string spelled(digits);
    if (!spelled.empty() && spelled.front() == '.') spelled.insert(spelled.begin(), '0');
    float value = 0;
    // On failure from_chars leaves `value` alone, so a number too large for a float, such as one
    // of fifty digits, is read as 0.
    std::from_chars(spelled.data(), spelled.data() + spelled.size(), value);
    return negative ? -value : value;
  };
  for (;;) {
    const Token token = NextToken();
    // Operands left without an operator are no error, and neither is a text without Tf or a
    // colour: the matching members then keep the values they had.
    if (token.kind == Token::kEnd) return true;
    if (token.kind == Token::kNumber || token.text.front() == '/') {
      stack.push_back(token);
    } else if (token.text == "Tf") {
      // Only words that start with "/" are ever pushed, so checking for a word is enough to know
      // that the first operand is a name. The count must be exact: a stray number before the name
      // fails the parse.
      if (stack.size() != 2 || stack[1].kind != Token::kNumber || stack[0].kind != Token::kWord) return false;
      if (stack[1].text.front() == '-') return false;  // no negative size
      fontSize_ = number(stack[1]);
      // Drops the slash. "/ 12 Tf" thus gives an empty font name, a case GetBasicFont handles.
      fontName_.assign(stack[0].text.substr(1));
      stack.clear();
    } else if (token.text == "g") {
      if (stack.size() != 1 || stack[0].kind != Token::kNumber) return false;
      // A gray level is the same amount of each primary: "0.5 g" gives 0.5 for red, green and
      // blue.
      red_ = green_ = blue_ = number(stack[0]);
      stack.clear();
    } else if (token.text == "rg") {
      if (stack.size() != 3) return false;
      for (const Token& operand : stack)
        if (operand.kind != Token::kNumber) return false;
      red_ = number(stack[0]);
      green_ = number(stack[1]);
      blue_ = number(stack[2]);
      stack.clear();
    } else {
      // Other operators, such as "0 0 0 1 k", are skipped together with their operands, so that
      // these are not counted towards the next Tf, g or rg.
      stack.clear();
    }
  }
}

// ---- the DA in force ----

Mosk::String FormField::GetDAStringValue() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FormField::GetDAStringValue";
  if (fieldDict_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  // The search starts at the field itself, so its own DA wins over an ancestor's, and the form's
  // DA is asked last.
  const FieldPtr holder =
      FindInherited(fieldDict_, kFunction, [](const FieldDictionary& f) { return f.DA.IsNotNull(); });
  if (holder.IsNotNull()) return holder->DA->Value;
  const auto catalog = core_->GetCatalog();
  if (catalog.IsNotNull()) {
    const Sarn::SwapablePtr<Sarn::Dictionary_InteractiveForm> form = catalog->AcroForm;
    if (form.IsNotNull() && form->DA.IsNotNull()) return form->DA->Value;
  }
  throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__, 0, "no DA on the field, its ancestors or the form");
}

// Gives the field a DA of its own unless it has one already. The text is copied from the nearest
// ancestor with a DA; failing that it is built from the form's text font with size 0, the
// automatic size, and black.
void FormField::SetDA() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FormField::SetDA";
  if (fieldDict_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  if (fieldDict_->DA.IsNotNull()) return;
  Mosk::String text;
  // The field's own DA is known to be null here, so the search can start one level up. A root
  // field has no parent and goes straight to the default text.
  const FieldPtr parent = fieldDict_->Parent;
  const FieldPtr holder =
      parent.IsNull()
          ? FieldPtr()
          : FindInherited(parent, kFunction, [](const FieldDictionary& f) { return f.DA.IsNotNull(); });
  if (holder.IsNotNull()) {
    text = holder->DA->Value;
  } else {
    core_->EnsureFormDefaultResources();
    text = "/";
    text += core_->GetFormTextFontName().c_str();
    text += " 0 Tf 0 g";
  }
  fieldDict_.MakeWritable();
  fieldDict_->DA =
      Sarn::SwapablePtr<Sarn::String>(new Sarn::String(std::string_view(text.data(), text.size())));
}

// Writes the whole DA from fontName_, fontSize_ and textColor_. Operators of the old string other
// than these are not carried over. For font Helv, size 12 and blue the text is "/Helv 12 Tf 0 0 1
// rg", which DAParser reads back.
void FormField::RebuildDA() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FormField::RebuildDA";
  if (fieldDict_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  const Sarn::Memory::AutoLockPtr pin(WidgetOrField());
  Mosk::String text = "/";
  if (fontName_.empty()) {
    core_->EnsureFormDefaultResources();
    text += core_->GetFormTextFontName().c_str();
  } else {
    text += fontName_;
  }
  text += ' ';
  text += Util::FormatSignificant(fontSize_, kDADigits);
  text += " Tf ";
  text += Util::FormatSignificant(textColor_.GetRed(), kDADigits);
  text += ' ';
  text += Util::FormatSignificant(textColor_.GetGreen(), kDADigits);
  text += ' ';
  text += Util::FormatSignificant(textColor_.GetBlue(), kDADigits);
  text += " rg";
  // An unchanged text returns early, so the field is not marked as modified for nothing.
  if (fieldDict_->DA.IsNotNull() && fieldDict_->DA->Value == text) return;
  fieldDict_.MakeWritable();
  fieldDict_->DA =
      Sarn::SwapablePtr<Sarn::String>(new Sarn::String(std::string_view(text.data(), text.size())));
}

// ---- text attributes ----

void FormField::SetFontName(const Mosk::String& name) {
  if (!IsPlainName(std::string_view(name.data(), name.size())))
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::FormField::SetFontName", __LINE__, 0,
                "a font name must stand unescaped after /");
  // The DA is rebuilt before the appearance, because GetFontName and the font lookup read the
  // stored DA and not fontName_. The other text setters keep the same order.
  fontName_ = name;
  RebuildDA();
  AllocateAP();
  RegenerateAP();
}

// Unlike the size and colour getters this one has no fallback: a missing DA throws
// ERR_OBJECT_NOT_FOUND and one that does not parse throws ERR_UNKNOWN.
Mosk::String FormField::GetFontName() {
  DAParser parser(GetDAStringValue());
  if (!parser.Parse())
    throw Error(ERR_UNKNOWN, "Velmora::Mosk::DAL::FormField::GetFontName", __LINE__, 0, "DA does not parse");
  return parser.GetFontName();
}

void FormField::SetFontSize(float size) {
  // Negative, infinite and NaN sizes become 0, the automatic size. A negative size written to the
  // DA would be refused by the parser on the next read.
  fontSize_ = std::isfinite(size) && size > 0 ? size : 0;
  RebuildDA();
  AllocateAP();
  RegenerateAP();
}

// Turns "no DA anywhere" into false and leaves `text` as it was. A missing field raises the same
// code and so also gives false; errors with other codes pass through.
bool FormField::DAInForce(Mosk::String& text) {
  try {
    text = GetDAStringValue();
  } catch (const Error& error) {
    if (error.GetCode() != ERR_OBJECT_NOT_FOUND) throw;
    return false;
  }
  return true;
}

float FormField::GetFontSize() {
  // Buttons need no DA, and other producers often write none anywhere: their marks and
  // captions take the automatic size.
  Mosk::String text;
  if (!DAInForce(text)) return fontSize_;
  DAParser parser(text);
  return parser.Parse() ? parser.GetFontSize() : fontSize_;
}

void FormField::SetTextColor(const ColorRGB& color) {
  textColor_ = color;
  RebuildDA();
  AllocateAP();
  RegenerateAP();
}

ColorRGB FormField::GetTextColor() {
  Mosk::String text;
  // Without a DA, or with one that does not parse, the colour last set on this object is returned,
  // just as GetFontSize does with the size.
  if (!DAInForce(text)) return textColor_;
  DAParser parser(text);
  if (!parser.Parse()) return textColor_;
  return ColorRGB(parser.GetRed(), parser.GetGreen(), parser.GetBlue());
}

Helpers::BasicFontPtr FormField::GetBasicFont() {
  Mosk::String key;
  return GetBasicFont(key);
}

// Resolves the DA font through the form's DR. `key` receives the name as DR spells it, which may
// differ in case from the DA, so that a generated stream can refer to the entry that exists. It is
// written only when a match is found.
Helpers::BasicFontPtr FormField::GetBasicFont(Mosk::String& key) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FormField::GetBasicFont";
  Validate();
  std::string name = ToStdString(GetFontName());
  if (name.empty()) {
    name = core_->FindFormTextFontName();
    if (name.empty())
      throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__, 0, "no Helvetica of the library in DR");
  }
  // An absent form or DR fails at the empty handle.
  const Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources = core_->GetCatalog()->AcroForm->DR;
  Sarn::SwapablePtr<Sarn::Dictionary_Font> font;
  {
    const Sarn::Memory::AutoLockPtr pin(resources);
    // The exact name is tried first; the scan that ignores case runs only when this fails, so a DR
    // with both "Helv" and "helv" still gives the one the DA names.
    const auto found = resources->Font.find(std::string_view(name));
    if (found != resources->Font.end()) {
      font = found->second;
      key = found->first;
    } else {
      // Other readers forgive a DA whose font name differs from the DR key only by case
      // ("/Helvetica" for "/helvetica"): the first key that matches so is taken.
      const auto sameIgnoringCase = [&name](std::string_view candidate) {
        // The length test must come first, because std::equal reads as many characters of `name`
        // as the candidate has.
        return candidate.size() == name.size() &&
               std::equal(candidate.begin(), candidate.end(), name.begin(), [](char a, char b) {
                 // std::tolower is undefined for negative values, which a plain char above 0x7F
                 // can be, hence the casts.
                 return std::tolower(static_cast<unsigned char>(a)) ==
                        std::tolower(static_cast<unsigned char>(b));
               });
      };
      for (const auto& [candidate, value] : resources->Font) {
        if (!sameIgnoringCase(std::string_view(candidate))) continue;
        font = value;
        key = candidate;
        break;
      }
    }
  }
  // Reached with a null handle both when no key matched and when the matching entry holds no font.
  if (font.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__, 0, "DA font not in DR");
  return core_->GetFonts().CacheFont(font);
}

Helpers::BasicFontPtr FormField::GetLayoutFont(Mosk::String& key) {
  // Called outside the try block so that an invalid field still throws; inside it, the error would
  // be taken for a missing font and hidden by the fallback.
  Validate();
  try {
    return GetBasicFont(key);
  } catch (const Error&) {
    // DR is optional and a DA may name no font or one DR lacks: such a look is written in the
    // standard Helvetica, as other readers draw these fields.
  }
  Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources;
  try {
    resources = FormResources();
  } catch (const Error&) {
    // Without resources there are no names to collide with, so the failure only skips the search
    // for a free key.
    resources = nullptr;
  }
  key = "Helv";
  if (resources.IsNotNull()) {
    const Sarn::Memory::AutoLockPtr pin(resources);
    // Looks for a key that DR does not use, counting entries kept as read as well, so the fallback
    // font cannot be confused with another. With "Helv" and "Helv_1" taken the result is "Helv_2".
    // The key is only chosen here; DR is not changed.
    for (std::size_t suffix = 1; resources->Font.find(std::string_view(key)) != resources->Font.end() ||
                                 resources->Font.GetCarried().Get(std::string_view(key));
         ++suffix)
      key = "Helv_" + ToString(std::to_string(suffix));
  }
  return core_->GetFonts().CacheFont(core_->GetStandardTextFont());
}

// Any error while reading the catalog or the form counts as false, so callers need no handling of
// their own.
bool FormField::FormNeedsAppearances() {
  try {
    const auto catalog = core_->GetCatalog();
    if (catalog.IsNull()) return false;
    const Sarn::SwapablePtr<Sarn::Dictionary_InteractiveForm> form = catalog->AcroForm;
    return form.IsNotNull() && form->NeedAppearances;
  } catch (const Error&) {
    return false;
  }
}

// ---- appearance template ----

float FormField::BackgroundGray(std::int32_t apTemplate) {
  // Levels run from 0 for black to 1 for white, so an unknown template gives a white background.
  switch (apTemplate) {
    case AP_TEMPLATE_GRAY:
      return 0.7f;
    case AP_TEMPLATE_LIGHT_GRAY:
      return 0.8f;
    case AP_TEMPLATE_DARK_GRAY:
      return 0.6f;
    default:
      return 1.0f;
  }
}

std::int32_t FormField::GetAPTemplate() {
  Validate();
  return widgetDict_->VelmAPTemplate;
}

// The box and the font are checked before anything is written, so the common failures leave the
// field untouched. A failure during the rebuild itself is undone by RebuildAppearance, which calls
// `write(old)`. The value is stored as given, without a range check.
void FormField::SetAPTemplate(std::int32_t value) {
  Validate();
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  GetCoordinates(x1, y1, x2, y2);
  CheckAppearanceRebuild(x2 - x1, y2 - y1);
  const std::int32_t old = widgetDict_->VelmAPTemplate;
  auto write = [&](std::int32_t apTemplate) {
    widgetDict_.MakeWritable();
    widgetDict_->VelmAPTemplate = apTemplate;
  };
  RebuildAppearance([&] { write(value); }, [&] { write(old); });
}

// Reports a stored value outside the three gray templates as AP_TEMPLATE_NONE, where GetAPTemplate
// returns it raw.
std::int32_t FormField::GetAppearanceTemplate() {
  const std::int32_t value = GetAPTemplate();
  return value >= AP_TEMPLATE_GRAY && value <= AP_TEMPLATE_DARK_GRAY ? value : AP_TEMPLATE_NONE;
}

void FormField::SetAppearanceTemplate(std::int32_t value) {
  // Values out of range are ignored without an error and the appearance is not rebuilt.
  if (value >= AP_TEMPLATE_GRAY && value <= AP_TEMPLATE_DARK_GRAY) SetAPTemplate(value);
}

bool FormField::IsMadeWithMosk() {
  if (fieldDict_.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, "Velmora::Mosk::DAL::FormField::IsMadeWithMosk", __LINE__);
  return WidgetOrField()->VelmAPTemplate != AP_TEMPLATE_NONE;
}

bool FormField::UsesDefaultAppearance() {
  if (fieldDict_.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, "Velmora::Mosk::DAL::FormField::UsesDefaultAppearance", __LINE__);
  return fieldDict_->AP.IsNotNull();
}

// The comparisons are negated so that NaN fails too. A side of exactly 4 is refused as well: the
// two margins would leave nothing for the text.
void FormField::CheckAppearanceRebuild(double width, double height) {
  // The text layout keeps a margin of 2 points on each side.
  if (!(width > 4) || !(height > 4))
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::FormField::CheckAppearanceRebuild", __LINE__, 0,
                "widget box of 4 points or less");
  CheckLayoutFont();
}

void FormField::CheckLayoutFont() {
  // A check box draws its mark in the DA font of DR; the kinds that lay out text fall back
  // on the standard Helvetica.
  if (fieldType_ == FIELD_CHECK_BOX) {
    // The font is dropped; the call is made for its exception, so that a missing font shows up
    // before the old appearance is touched.
    GetBasicFont();
  } else {
    Mosk::String key;
    GetLayoutFont(key);
  }
}

// Keeps nothing of the old AP, so RebuildAppearance starts from a null AP and AllocateAP has to
// create what it needs.
Sarn::SwapablePtr<Sarn::Dictionary_Appearance> FormField::AppearanceSkeleton(
    const Sarn::SwapablePtr<Sarn::Dictionary_Appearance>&) {
  return {};
}

// Checks the arguments of a new field without touching the document. A period is refused because
// PDF joins partial names with it to form the full name. With `textLayout` a box from 100 to 104
// fails and one from 100 to 105 passes.
void FormField::CheckNewField(const WString& name, double x1, double y1, double x2, double y2,
                              const char* function, bool textLayout) {
  if (name.empty() || name.find(u'.') != WString::npos)
    throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "partial name empty or holding \".\"");
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) || !(x2 > x1) ||
      !(y2 > y1))
    throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "widget box not finite or not ordered");
  if (textLayout && (!(x2 - x1 > 4) || !(y2 - y1 > 4)))
    throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "widget box of 4 points or less");
}

// Builds a field dictionary that also serves as its own widget. Nothing is added to the document
// yet; that is left to the caller.
FieldPtr FormField::NewWidgetDictionary(double x1, double y1, double x2, double y2) {
  FieldPtr widget(new Sarn::Dictionary_InteractiveForm_Field());
  widget->HasWidget = 1;
  widget->Rect = Sarn::SwapablePtr<Sarn::Rectangle>(new Sarn::Rectangle(x1, y1, x2, y2));
  widget->P = page_;
  widget->VelmAPTemplate = AP_TEMPLATE_GRAY;
  // The empty AP is needed at once: AdoptNewFieldWithEmptyLook stores its stream in it without a
  // null check.
  widget->AP = Sarn::SwapablePtr<Sarn::Dictionary_Appearance>(new Sarn::Dictionary_Appearance());
  return widget;
}

// Gives the field an empty normal appearance, adds both objects to the document and only then
// adopts the field, passing it twice because field and widget are one dictionary.
void FormField::AdoptNewFieldWithEmptyLook(const FieldPtr& field) {
  FormPtr normal(new Sarn::Stream_XObject_Form());
  field->AP->N_Form = normal;
  Sarn::Document& document = core_->GetDocument();
  document.AddNewObject(normal);
  document.AddNewObject(field);
  AdoptNewField(field, field);
}

void FormField::AdoptNewField(const FieldPtr& field, const FieldPtr& widget) {
  // Both handles are set before the calls that follow, since Validate and RebuildDA work on these
  // members and not on the arguments.
  fieldDict_ = field;
  widgetDict_ = widget;
  core_->RegisterFormField(field);
  AddWidgetToPage(widget);
  Validate();
  core_->EnsureFormDefaultResources();
  // A new field starts with automatic size and black text, and RebuildDA then writes these into
  // its DA.
  fontSize_ = 0;
  textColor_.Set(0, 0, 0);
  RebuildDA();
}

// Makes sure the widget has an AP with a normal stream. An existing stream is kept, so repeated
// calls do no harm.
void FormField::AllocateNormalAppearanceStream(const char* function) {
  if (fieldDict_.IsNull() || widgetDict_.IsNull() || !core_) throw Error(ERR_OBJECT_NOT_FOUND, function, __LINE__);
  const Sarn::Memory::AutoLockPtr pin(widgetDict_);
  if (widgetDict_->AP.IsNull()) {
    widgetDict_.MakeWritable();
    widgetDict_->AP = Sarn::SwapablePtr<Sarn::Dictionary_Appearance>(new Sarn::Dictionary_Appearance());
  }
  Sarn::SwapablePtr<Sarn::Dictionary_Appearance> ap = widgetDict_->AP;
  const Sarn::Memory::AutoLockPtr apPin(ap);
  if (ap->N_Form.IsNotNull()) return;
  // The new stream reference is stored in AP, so the object that holds it is marked: AP itself
  // when indirect, otherwise the widget that contains it.
  if (ap.IsIndirect())
    ap.MakeWritable();
  else
    widgetDict_.MakeWritable();
  ap->N_Form = NewAppearanceStream();
}

// Regenerates the look without changing any property and reports failure as false instead of
// throwing.
bool FormField::RebuildStoredAppearance() {
  try {
    Validate();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    GetCoordinates(x1, y1, x2, y2);
    // A box of another program too small for the usual margins still gets its look (its frame,
    // the text clipped): readers would otherwise show the old value or rebuild the form.
    if (IsMadeWithMosk() || (x2 - x1 > 4 && y2 - y1 > 4)) {
      CheckAppearanceRebuild(x2 - x1, y2 - y1);
    } else {
      // Small boxes of other programs need only a positive size and a usable font: one of 100 by 3
      // points is rebuilt. For a widget with a template set, the same box fails the check above
      // and gives false.
      if (!(x2 - x1 > 0) || !(y2 - y1 > 0)) return false;
      CheckLayoutFont();
    }
    // Nothing but AP changes here, so there is nothing to apply first and nothing to undo beyond
    // the AP that RebuildAppearance restores itself.
    RebuildAppearance([] {}, [] {});
  } catch (const Error&) {
    return false;
  }
  return true;
}

// Applies a change and regenerates the appearance as one step: if the rebuild throws, the old AP
// and the changed property are both put back and the error goes on to the caller.
void FormField::RebuildAppearance(const std::function<void()>& change,
                                  const std::function<void()>& undoChange) {
  const Sarn::Memory::AutoLockPtr pin(widgetDict_);
  const Sarn::SwapablePtr<Sarn::Dictionary_Appearance> oldAP = widgetDict_->AP;
  // Runs before the try block, so when `change` itself throws, AP has not been touched and
  // undoChange is not called. A change must therefore not leave half its work behind when it
  // fails.
  change();
  try {
    widgetDict_.MakeWritable();
    // AP is replaced before AllocateAP, which would otherwise find the old streams and keep them.
    // `oldAP` still holds the former dictionary for the way back.
    widgetDict_->AP = AppearanceSkeleton(oldAP);
    AllocateAP();
    RegenerateAP();
  } catch (...) {
    widgetDict_.MakeWritable();
    widgetDict_->AP = oldAP;
    undoChange();
    throw;
  }
}

}  // namespace Velmora::Mosk::DAL
