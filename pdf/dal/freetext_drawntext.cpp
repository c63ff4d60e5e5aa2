// FreeText: what an existing appearance draws its words with, the box's rotation, and the
// words put into the codes of the font that drew them, so that a new appearance looks as the
// old one did.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "pdf/colour/colors.h"
#include "pdf/content/operator_colour.h"
#include "pdf/content/operator_graphics.h"
#include "pdf/content/operator_text.h"
#include "pdf/core/core.h"
#include "pdf/cos/dictionary.h"
#include "pdf/cos/object.h"
#include "pdf/dal/freetext.h"
#include "pdf/error.h"
#include "pdf/fonts/basicfont.h"
#include "pdf/fonts/fonts.h"
#include "pdf/render/paintcolour.h"
#include "pdf/render/pixarray.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL {

namespace {

namespace DrawnContent = Sarn::Content;

using SpacePtr = Colors::SpacePtr;

// The part of the graphics state that tells how words are drawn; q saves it, Q restores it.
struct DrawnTextState {
  Mosk::Matrix ctm;
  // The fill colour space (null after a cs the renderer refuses, or for a pattern) and the fill
  // colour as the screen shows it, an RGB triple; empty for a pattern.
  SpacePtr space{new Sarn::ColorSpace(Sarn::ColorSpace::kDeviceGray)};
  Annotation::RealList fill{0, 0, 0};
  Mosk::String fontName;
  double fontSize = 0;
};

// The colour space cs names: a device space or Pattern, else the form's resource of that
// name; null for a name neither gives.
SpacePtr DrawnTextSpace(std::string_view name, const FormPtr& form) {
  if (name == "DeviceGray") return SpacePtr(new Sarn::ColorSpace(Sarn::ColorSpace::kDeviceGray));
  if (name == "DeviceRGB") return SpacePtr(new Sarn::ColorSpace(Sarn::ColorSpace::kDeviceRGB));
  if (name == "DeviceCMYK" || name == "CalCMYK") return SpacePtr(new Sarn::ColorSpace(Sarn::ColorSpace::kDeviceCMYK));
  if (name == "Pattern") return SpacePtr(new Sarn::ColorSpace(Sarn::ColorSpace::kPattern));
  const Sarn::Memory::AutoLockPtr pin(form);
  if (form->Resources.IsNull()) return SpacePtr();
  const Sarn::Memory::AutoLockPtr resourcesPin(form->Resources);
  const auto found = form->Resources->ColorSpace.find(name);
  if (found == form->Resources->ColorSpace.end() || found->second.IsNull()) return SpacePtr();
  return found->second;
}

// Sets the state's fill to the colour `values` of its space give, converted as the renderer
// converts it for the screen (sRGB); a count that does not fit the space is read as the device
// space of that count, as the renderer reads it. Where the renderer refuses the colour (no
// space, a count of no device space, a space the colour management refuses) it paints on in
// the colour it had, and so the fill stays.
void DrawnTextFill(DrawnTextState& state, std::vector<double> values, const Colors& colors) {
  if (state.space.IsNull() || values.empty()) return;
  for (double& v : values)
    if (!std::isfinite(v)) v = 0;
  try {
    SpacePtr space = state.space;
    if (values.size() != colors.GetNumberOfComponents(space)) {
      const std::uint32_t family = values.size() == 1   ? Sarn::ColorSpace::kDeviceGray
                                   : values.size() == 3 ? Sarn::ColorSpace::kDeviceRGB
                                   : values.size() == 4 ? Sarn::ColorSpace::kDeviceCMYK
                                                        : 0;
      if (family == 0) return;
      space = SpacePtr(new Sarn::ColorSpace(family));
    }
    // The screen's pages are drawn into sRGB, profile choice 3.
    const std::vector<double> rgb =
        Rendering::ConvertPaintColor(colors, space, values, Rendering::kFormatRgb, 3, nullptr, nullptr);
    if (rgb.size() != 3) return;
    state.space = space;
    state.fill.assign(rgb.begin(), rgb.end());
  } catch (const Error&) {
  }
}

}  // namespace

FreeText::DrawnText FreeText::GetDrawnText() {
  Validate("Velmora::Mosk::DAL::FreeText::GetDrawnText");
  DrawnText drawn;
  const FormPtr form = GetNormalAppearanceForm();
  if (form.IsNull()) return drawn;
  const OperatorsPtr operators = LoadOperatorsFromApStream(form);
  if (!operators) return drawn;
  const Colors& colors = core_->GetColors();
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
      state.space = SpacePtr(new Sarn::ColorSpace(Sarn::ColorSpace::kDeviceGray));
      DrawnTextFill(state, {g->gray}, colors);
    } else if (const auto* rg = dynamic_cast<const DrawnContent::Operator_rg*>(op)) {
      state.space = SpacePtr(new Sarn::ColorSpace(Sarn::ColorSpace::kDeviceRGB));
      DrawnTextFill(state, {rg->red, rg->green, rg->blue}, colors);
    } else if (const auto* k = dynamic_cast<const DrawnContent::Operator_k*>(op)) {
      state.space = SpacePtr(new Sarn::ColorSpace(Sarn::ColorSpace::kDeviceCMYK));
      DrawnTextFill(state, {k->cyan, k->magenta, k->yellow, k->black}, colors);
    } else if (const auto* cs = dynamic_cast<const DrawnContent::Operator_cs*>(op)) {
      state.space = DrawnTextSpace(std::string_view(cs->name.data(), cs->name.size()), form);
      // A pattern paints no colour of one triple; another space starts at its initial colour.
      std::vector<double> initial;
      try {
        if (state.space.IsNotNull()) {
          const Sarn::Memory::AutoLockPtr spacePin(state.space);
          if (state.space->FamilyCode == Sarn::ColorSpace::kPattern) {
            state.space = SpacePtr();
            state.fill.clear();
          } else {
            colors.GetDefaultColor(state.space, initial);
          }
        }
      } catch (const Error&) {
        state.space = SpacePtr();
      }
      DrawnTextFill(state, std::move(initial), colors);
    } else if (const auto* sc = dynamic_cast<const DrawnContent::Operator_sc*>(op)) {
      DrawnTextFill(state, std::vector<double>(sc->values, sc->values + std::min<std::size_t>(sc->count, 4)),
                    colors);
    } else if (const auto* scn = dynamic_cast<const DrawnContent::Operator_scn*>(op)) {
      if (scn->patternName.empty())
        DrawnTextFill(state, std::vector<double>(scn->components.begin(), scn->components.end()), colors);
      else
        state.fill.clear();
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
