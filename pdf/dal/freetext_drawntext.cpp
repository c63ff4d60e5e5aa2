// FreeText: what an existing appearance draws its words with, the box's rotation, and the
// words put into the codes of the font that drew them, so that a new appearance looks as the
// old one did.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "pdf/content/operator_colour.h"
#include "pdf/content/operator_graphics.h"
#include "pdf/content/operator_text.h"
#include "pdf/cos/dictionary.h"
#include "pdf/cos/object.h"
#include "pdf/dal/freetext.h"
#include "pdf/error.h"
#include "pdf/fonts/basicfont.h"
#include "pdf/fonts/fonts.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL {

namespace {

namespace DrawnContent = Sarn::Content;

// The part of the graphics state that tells how words are drawn; q saves it, Q restores it.
struct DrawnTextState {
  Mosk::Matrix ctm;
  // The fill colour space's family: 1 grey, 3 RGB, 4 CMYK, 0 one that is not converted.
  int components = 1;
  Annotation::RealList fill{0, 0, 0};
  Mosk::String fontName;
  double fontSize = 0;
};

Annotation::RealList DrawnTextRgb(const double* values, std::size_t count, int components) {
  const auto unit = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
  if (components == 1 && count >= 1) return {unit(values[0]), unit(values[0]), unit(values[0])};
  if (components == 3 && count >= 3) return {unit(values[0]), unit(values[1]), unit(values[2])};
  if (components == 4 && count >= 4) {
    const double k = unit(values[3]);
    return {(1 - unit(values[0])) * (1 - k), (1 - unit(values[1])) * (1 - k),
            (1 - unit(values[2])) * (1 - k)};
  }
  return {};
}

// The family of a colour space named by cs: the device spaces and their inline abbreviations.
int DrawnTextSpace(std::string_view name) {
  if (name == "DeviceGray" || name == "G") return 1;
  if (name == "DeviceRGB" || name == "RGB") return 3;
  if (name == "DeviceCMYK" || name == "CMYK") return 4;
  return 0;
}

}  // namespace

FreeText::DrawnText FreeText::GetDrawnText() {
  Validate("Velmora::Mosk::DAL::FreeText::GetDrawnText");
  DrawnText drawn;
  const FormPtr form = GetNormalAppearanceForm();
  if (form.IsNull()) return drawn;
  const OperatorsPtr operators = LoadOperatorsFromApStream(form);
  if (!operators) return drawn;
  std::vector<DrawnTextState> saved;
  DrawnTextState state;
  Mosk::Matrix textMatrix;
  bool inText = false;
  for (const DrawnContent::Operator* op : operators->operators) {
    if (op == nullptr) continue;
    if (dynamic_cast<const DrawnContent::Operator_q*>(op)) {
      saved.push_back(state);
    } else if (dynamic_cast<const DrawnContent::Operator_Q*>(op)) {
      if (!saved.empty()) {
        state = saved.back();
        saved.pop_back();
      }
    } else if (const auto* cm = dynamic_cast<const DrawnContent::Operator_cm*>(op)) {
      state.ctm.Concat(cm->matrix);
    } else if (const auto* g = dynamic_cast<const DrawnContent::Operator_g*>(op)) {
      state.components = 1;
      state.fill = DrawnTextRgb(&g->gray, 1, 1);
    } else if (const auto* rg = dynamic_cast<const DrawnContent::Operator_rg*>(op)) {
      const double values[3] = {rg->red, rg->green, rg->blue};
      state.components = 3;
      state.fill = DrawnTextRgb(values, 3, 3);
    } else if (const auto* k = dynamic_cast<const DrawnContent::Operator_k*>(op)) {
      const double values[4] = {k->cyan, k->magenta, k->yellow, k->black};
      state.components = 4;
      state.fill = DrawnTextRgb(values, 4, 4);
    } else if (const auto* cs = dynamic_cast<const DrawnContent::Operator_cs*>(op)) {
      state.components = DrawnTextSpace(std::string_view(cs->name.data(), cs->name.size()));
      // A new space starts at its initial colour: black in each device space.
      const double black[4] = {0, 0, 0, 1};
      state.fill =
          state.components == 4 ? DrawnTextRgb(black, 4, 4) : DrawnTextRgb(black, 3, state.components);
    } else if (const auto* sc = dynamic_cast<const DrawnContent::Operator_sc*>(op)) {
      state.fill = DrawnTextRgb(sc->values, sc->count, state.components);
    } else if (const auto* scn = dynamic_cast<const DrawnContent::Operator_scn*>(op)) {
      state.fill = scn->patternName.empty()
                       ? DrawnTextRgb(scn->components.data(), scn->components.size(), state.components)
                       : Annotation::RealList();
    } else if (dynamic_cast<const DrawnContent::Operator_BT*>(op)) {
      inText = true;
      textMatrix = Mosk::Matrix();
    } else if (dynamic_cast<const DrawnContent::Operator_ET*>(op)) {
      inText = false;
    } else if (const auto* tf = dynamic_cast<const DrawnContent::Operator_Tf*>(op)) {
      state.fontName = tf->fontName;
      state.fontSize = tf->fontSize;
    } else if (const auto* tm = dynamic_cast<const DrawnContent::Operator_Tm*>(op)) {
      if (inText) textMatrix = tm->matrix;
    } else if (inText && dynamic_cast<const DrawnContent::TextShowingOperator*>(op)) {
      drawn.drawsText = true;
      drawn.fontName = state.fontName;
      const Mosk::Matrix scale = textMatrix * state.ctm;
      const double size = std::abs(state.fontSize) * std::hypot(scale.c, scale.d);
      drawn.fontSize = std::isfinite(size) && size > 0 && size < 10000 ? size : 0;
      drawn.fill = state.fill;
      const Sarn::Memory::AutoLockPtr pin(form);
      if (form->Resources.IsNotNull() && !drawn.fontName.empty()) {
        const auto found = form->Resources->Font.find(std::string_view(drawn.fontName));
        if (found != form->Resources->Font.end()) drawn.font = found->second;
      }
      return drawn;
    }
  }
  return drawn;
}

std::int32_t FreeText::GetRotation() {
  Validate("Velmora::Mosk::DAL::FreeText::GetRotation");
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const COS::ObjectPtr rotate = annotation_->GetUnmodelledKeys().GetEntries().Get("Rotate");
  if (!rotate || !rotate->IsNumber()) return 0;
  const double angle = rotate->ToDouble();
  if (!std::isfinite(angle) || std::abs(angle) > 1e6 || angle != std::floor(angle)) return 0;
  const auto whole = static_cast<std::int64_t>(angle);
  if (whole % 90 != 0) return 0;
  return static_cast<std::int32_t>(((whole % 360) + 360) % 360);
}

Mosk::Matrix FreeText::RotatedTextFrame(const std::array<double, 4>& rect, std::int32_t rotation) {
  const double left = std::min(rect[0], rect[2]), right = std::max(rect[0], rect[2]);
  const double bottom = std::min(rect[1], rect[3]), top = std::max(rect[1], rect[3]);
  switch (rotation) {
    case 90:  // lines run up the page, from the lower right corner
      return Mosk::Matrix(0, -1, 1, 0, -bottom, right);
    case 180:  // upside down, from the upper right corner
      return Mosk::Matrix(-1, 0, 0, -1, right, top);
    case 270:  // lines run down the page, from the upper left corner
      return Mosk::Matrix(0, 1, -1, 0, top, -left);
    default:
      return Mosk::Matrix();
  }
}

bool FreeText::EncodeInDrawnFont(const BoxStyle& style, const TextLines& lines,
                                 std::vector<Mosk::String>& encoded) {
  encoded.clear();
  if (style.font.IsNull() || style.fontName.empty()) return false;
  try {
    const Helpers::BasicFontPtr font = core_->GetFonts().CacheFont(style.font);
    if (!font || !font->IsHorizontal()) return false;
    for (const TextLine& line : lines) {
      const WString text = Util::U8ToU16(std::string_view(line.text.data(), line.text.size()));
      Mosk::String codes;
      for (std::size_t i = 0; i < text.size();) {
        Mosk::String code;
        const std::int32_t units = font->GetCharCode(std::u16string_view(text).substr(i), code);
        if (units != 1 || code.empty()) return false;
        const std::string_view view(code.data(), code.size());
        // The code must stand for the same character again, and a program the file embeds must
        // have its glyph (a subset often leaves out what it did not need).
        if (font->GetCharCodeSize(view) != static_cast<std::int32_t>(code.size()) ||
            font->GetUCS2Code(view) != text[i])
          return false;
        if (font->IsEmbedded() && text[i] != u' ' && font->GetGID(view) == 0) return false;
        codes += code;
        i += 1;
      }
      encoded.push_back(std::move(codes));
    }
  } catch (const Error&) {
    encoded.clear();
    return false;
  }
  return true;
}

}  // namespace Velmora::Mosk::DAL
