// The graphics-state operators of the renderer: q Q cm w J j M d ri i gs.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "pdf/content/operator.h"
#include "pdf/core/core.h"
#include "pdf/cos/array.h"
#include "pdf/cos/object.h"
#include "pdf/content/operator_graphics.h"
#include "pdf/content/operators.h"
#include "pdf/limits.h"
#include "pdf/render/renderer.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionarygraphicsstateparameter.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/function.h"
#include "pdf/typed/stub.h"
#include "pdf/typed/document.h"

namespace Velmora::Mosk::DAL::Rendering {

namespace {

constexpr const char* kFunctionQ = "Velmora::Mosk::DAL::Rendering::Renderer::Operator_Q";
constexpr const char* kFunctionGs = "Velmora::Mosk::DAL::Rendering::Renderer::Operator_gs";

using namespace Sarn::Content;

bool SameObject(const Sarn::Memory::RefPtr& x, const Sarn::Memory::RefPtr& y) { return x.GetRep() == y.GetRep(); }

// The name Q gives back to a restored colour space: the device families and Pattern by
// their names, every other family none.
std::string NameOfRestoredSpace(const Sarn::SwapablePtr<Sarn::ColorSpace>& space) {
  if (space.IsNull()) return {};
  switch (space->FamilyCode) {
    case Sarn::ColorSpace::kDeviceGray:
      return "DeviceGray";
    case Sarn::ColorSpace::kDeviceRGB:
      return "DeviceRGB";
    case Sarn::ColorSpace::kDeviceCMYK:
      return "DeviceCMYK";
    case Sarn::ColorSpace::kPattern:
      return "Pattern";
    default:
      return {};
  }
}

// The intent number of an RI name; -1 for any other name.
std::int32_t IntentOfName(std::string_view name) {
  if (name == "AbsoluteColorimetric") return kIntentAbsoluteColorimetric;
  if (name == "RelativeColorimetric") return kIntentRelativeColorimetric;
  if (name == "Saturation") return kIntentSaturation;
  if (name == "Perceptual") return kIntentPerceptual;
  return -1;
}

// The mode of a BM name; Normal for one the renderer does not paint.
BlendMode BlendOfName(const String& name) {
  BlendMode mode = BlendMode::Normal;
  if (!BlendModeOfName(std::string_view(name.data(), name.size()), mode)) mode = BlendMode::Normal;
  return mode;
}

}  // namespace

void Renderer::Operator_q() {
  if (PathOpen || ClipPending || InTextObject) return;
  // Beyond the depth limit a q is counted and ignored, and so is the Q that matches it.
  if (StateStack.size() >= Limits::kMaxGraphicsStateDepth) {
    ++IgnoredSaves;
    return;
  }
  StateStack.push_back(State);
}

void Renderer::Operator_Q() {
  if (PathOpen || ClipPending || InTextObject) return;
  if (IgnoredSaves > 0) {
    --IgnoredSaves;
    return;
  }
  if (StateStack.empty() || StateStack.size() <= StackFloor) return;
  GraphicsState& saved = StateStack.back();
  // 1. Names of restored colour spaces.
  if (!SameObject(saved.StrokeColorSpace, State.StrokeColorSpace)) {
    StrokeColorSpaceName = NameOfRestoredSpace(saved.StrokeColorSpace);
  }
  if (!SameObject(saved.FillColorSpace, State.FillColorSpace)) {
    FillColorSpaceName = NameOfRestoredSpace(saved.FillColorSpace);
  }
  // 2. Another black generation or undercolour removal invalidates converted colours.
  if (!SameObject(saved.BlackGeneration, State.BlackGeneration) ||
      !SameObject(saved.UndercolorRemoval, State.UndercolorRemoval)) {
    ColorCache.clear();
  }
  // 3. The saved state becomes current (the clip polygons are shared, not copied).
  State = std::move(saved);
  StateStack.pop_back();
  // 4. The restored colours go back on the solid renderers.
  if (!PatternColorsFixed) {
    if (OutputFormat != kFormatGray && OutputFormat != kFormatRgb && OutputFormat != kFormatCmyk) {
      throw Error(ERR_NOT_IMPLEMENTED, kFunctionQ, __LINE__);
    }
    ApplyDeviceColor(true, State.StrokeColor, kFunctionQ);
    ApplyDeviceColor(false, State.FillColor, kFunctionQ);
  }
}

void Renderer::Operator_cm(const Matrix& m) {
  if (PathOpen || ClipPending) return;
  // A product that would not be finite leaves the matrix as it was.
  Sarn::Content::Operators::ApplyCm(State.CTM, m);
}

void Renderer::OnLineOperator(const Sarn::Content::Operator& op) {
  if (PathOpen || ClipPending) return;
  switch (op.GetId()) {
    case kOperator_w:
      State.LineWidth = static_cast<const Operator_w&>(op).lineWidth;
      return;
    case kOperator_J:
      State.LineCap = static_cast<const Operator_J&>(op).lineCap;
      return;
    case kOperator_j:
      State.LineJoin = static_cast<const Operator_j&>(op).lineJoin;
      return;
    case kOperator_M:
      State.MiterLimit = static_cast<const Operator_M&>(op).miterLimit;
      return;
    case kOperator_d: {
      const auto& d = static_cast<const Operator_d&>(op);
      State.DashArray.assign(d.dashArray.begin(), d.dashArray.end());
      State.DashPhase = d.dashPhase;
      return;
    }
    case kOperator_ri:
      State.RenderingIntent = static_cast<const Operator_ri&>(op).intent;
      return;
    case kOperator_i:
      State.Flatness = static_cast<const Operator_i&>(op).flatness;
      return;
    default:
      return;
  }
}

void Renderer::Operator_gs(const std::string& name) {
  if (PathOpen || ClipPending) return;
  if (Resources.IsNull()) throw Error(ERR_PDF_STRUCTURE, kFunctionGs, __LINE__);
  const auto& states = Resources->ExtGState;
  const auto found = states.find(std::string_view(name));
  if (found == states.end() || found->second.IsNull()) throw Error(ERR_PDF_STRUCTURE, kFunctionGs, __LINE__);
  Sarn::SwapablePtr<Sarn::Dictionary_GraphicsStateParameter> handle = found->second;
  const Sarn::Dictionary_GraphicsStateParameter& gs = *handle;

  if (gs.LW.IsNotNull()) State.LineWidth = gs.LW->ToDouble();
  if (gs.LC.IsNotNull()) {
    const std::int64_t cap = gs.LC->Value;
    if (cap < 0 || cap > 2) throw Error(ERR_PDF_SYNTAX, kFunctionGs, __LINE__);
    State.LineCap = std::int32_t(cap);
  }
  if (gs.LJ.IsNotNull()) {
    const std::int64_t join = gs.LJ->Value;
    if (join < 0 || join > 2) throw Error(ERR_PDF_SYNTAX, kFunctionGs, __LINE__);
    State.LineJoin = std::int32_t(join);
  }
  if (gs.ML.IsNotNull()) State.MiterLimit = gs.ML->ToDouble();
  if (gs.D.IsNotNull()) {
    const auto& pattern = *gs.D;
    if (pattern.size() != 1) throw Error(ERR_PDF_SYNTAX, kFunctionGs, __LINE__);
    const auto& [array, phase] = pattern.front();
    if (array.IsNull() || phase.IsNull()) throw Error(ERR_PDF_SYNTAX, kFunctionGs, __LINE__);
    std::vector<double> dashes;
    dashes.reserve(array->size());
    for (const auto& element : *array) {
      if (element.IsNotNull()) dashes.push_back(element->ToDouble());
    }
    State.DashArray = std::move(dashes);
    State.DashPhase = phase->ToDouble();
  }
  if (gs.RI.IsNotNull()) {
    const std::int32_t intent = IntentOfName(std::string_view(gs.RI->Value.data(), gs.RI->Value.size()));
    if (intent < 0) throw Error(ERR_PDF_SYNTAX, kFunctionGs, __LINE__);
    State.RenderingIntent = intent;
  }
  if (gs.OP.IsNotNull()) {
    State.StrokeOverprint = gs.OP->Value;
    State.FillOverprint = gs.OP->Value;
  }
  if (gs.op.IsNotNull()) State.FillOverprint = gs.op->Value;
  if (gs.OPM.IsNotNull()) {
    const std::int64_t mode = gs.OPM->Value;
    if (mode != 0 && mode != 1) throw Error(ERR_PDF_SYNTAX, kFunctionGs, __LINE__);
    State.OverprintMode = mode == 1;
  }
  if (gs.Font.IsNotNull()) {
    const auto& pair = *gs.Font;
    if (pair.size() != 1) throw Error(ERR_PDF_SYNTAX, kFunctionGs, __LINE__);
    const auto& [font, size] = pair.front();
    if (font.IsNull() || size.IsNull()) throw Error(ERR_PDF_SYNTAX, kFunctionGs, __LINE__);
    State.Font = font;
    State.FontSize = size->ToDouble();
  }
  // Black generation and undercolour removal: a function replaces the current one (the
  // second form after the first), the name Default returns to the device's own.
  auto setFunction = [this](Sarn::SwapablePtr<Sarn::Function>& member, bool& isDefault,
                            const Sarn::SwapablePtr<Sarn::Function>& function) {
    if (!SameObject(member, function)) ColorCache.clear();
    member = function;
    isDefault = false;
  };
  auto setDefault = [this](Sarn::SwapablePtr<Sarn::Function>& member, bool& isDefault,
                           const Sarn::SwapablePtr<Sarn::Name>& name) {
    if (std::string_view(name->Value.data(), name->Value.size()) != "Default") {
      throw Error(ERR_PDF_SYNTAX, kFunctionGs, __LINE__);
    }
    if (member.IsNotNull()) ColorCache.clear();
    member = Sarn::SwapablePtr<Sarn::Function>();
    isDefault = true;
  };
  if (gs.BG.IsNotNull()) setFunction(State.BlackGeneration, State.BlackGenerationDefault, gs.BG);
  if (gs.BG2Function.IsNotNull()) {
    setFunction(State.BlackGeneration, State.BlackGenerationDefault, gs.BG2Function);
  } else if (gs.BG2Name.IsNotNull()) {
    setDefault(State.BlackGeneration, State.BlackGenerationDefault, gs.BG2Name);
  }
  if (gs.UCR.IsNotNull()) setFunction(State.UndercolorRemoval, State.UndercolorRemovalDefault, gs.UCR);
  if (gs.UCR2Function.IsNotNull()) {
    setFunction(State.UndercolorRemoval, State.UndercolorRemovalDefault, gs.UCR2Function);
  } else if (gs.UCR2Name.IsNotNull()) {
    setDefault(State.UndercolorRemoval, State.UndercolorRemovalDefault, gs.UCR2Name);
  }
  // Constant alpha: a value beyond 0..1 is taken as the nearer end; one that is not a
  // number leaves the alpha as it was and counts as a skipped object.
  auto setAlpha = [this](double& member, const Sarn::SwapablePtr<Sarn::Number>& value) {
    const double v = value->ToDouble();
    if (std::isnan(v)) {
      ++SkippedObjects;
      return;
    }
    member = std::clamp(v, 0.0, 1.0);
  };
  if (gs.CA.IsNotNull()) setAlpha(State.StrokeAlpha, gs.CA);
  if (gs.ca.IsNotNull()) setAlpha(State.FillAlpha, gs.ca);
  // The blend mode: a name, or an array of names of which the first one known is taken.
  // A mode the renderer does not paint counts as Normal.
  if (gs.BM.IsNotNull()) {
    State.Blend = BlendOfName(gs.BM->Value);
  } else if (gs.BMValue.IsNotNull() && gs.BMValue->Value && gs.BMValue->Value->IsArray()) {
    State.Blend = BlendMode::Normal;
    const COS::Array& names = gs.BMValue->Value->GetArray();
    for (std::uint32_t i = 0; i < names.GetCount() && i < 16; ++i) {
      COS::ObjectPtr entry = names.Get(i);
      if (entry && entry->IsReference() && Core) {
        COS::ObjectPtr target;
        if (Core->GetDocument().GetCOSObject(entry, target).GetCode() != 0) continue;
        entry = target;
      }
      BlendMode mode = BlendMode::Normal;
      if (entry && entry->IsName() &&
          BlendModeOfName(std::string_view(entry->GetName().data(), entry->GetName().size()), mode)) {
        State.Blend = mode;
        break;
      }
    }
  }
  // Transfer functions, halftones, flatness and smoothness, the non-separable blend modes
  // and soft masks are read with the dictionary but change no pixel here.
}

}  // namespace Velmora::Mosk::DAL::Rendering
