// Form XObjects of the renderer: the form's content runs through the operator loop under
// its matrix, clipped to its bounding box, with its resources, as nested content under
// the renderer's nesting guard (a form already running, directly or through others, or
// one past the depth limit is skipped, and the monitor hears nothing of it).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "pdf/content/operator_graphics.h"
#include "pdf/content/operators.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/render/imagedraw.h"
#include "pdf/render/renderer.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/resources/dictionarygroupattributes.h"
#include "pdf/typed/resources/streamxobjectform.h"

namespace Velmora::Mosk::DAL::Rendering {

namespace {
// Inline images of a form's content are never saved from here; the record only has to
// be the content layer's standard one.
COS::EncodingSettings StandardEncoding() {
  COS::EncodingSettings settings;
  settings.imageCompressionMode = 1;
  settings.imageQuality = 100;
  return settings;
}
// The pixels under a transparency group's box before the group is painted, and the group's
// alpha as a byte.
struct GroupBackdrop {
  bool Kept = false;
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  std::size_t RowBytes = 0;
  unsigned Alpha = 255;
  std::vector<std::uint8_t> Pixels;
};

// The most bytes a group's backdrop may take; a larger group is painted object by object.
constexpr std::size_t kMaxBackdropBytes = std::size_t(64) << 20;

// Keeps the pixels of the device box that `box` (form space) covers under the current
// matrix; false when there are no pixels, the box is not finite or too large.
bool KeepBackdrop(Renderer& r, const Sarn::Rectangle& box, double alpha, GroupBackdrop& kept) {
  if (r.Target == nullptr || r.PixTarget.buf() == nullptr) return false;
  const double xs[2] = {box.LLx.ToDouble(), box.URx.ToDouble()};
  const double ys[2] = {box.LLy.ToDouble(), box.URy.ToDouble()};
  double x1 = HUGE_VAL, x2 = -HUGE_VAL, y1 = HUGE_VAL, y2 = -HUGE_VAL;
  const Matrix& m = r.State.CTM;
  for (const double x : xs) {
    for (const double y : ys) {
      const double dx = m.a * x + m.c * y + m.e, dy = m.b * x + m.d * y + m.f;
      x1 = std::min(x1, dx), x2 = std::max(x2, dx), y1 = std::min(y1, dy), y2 = std::max(y2, dy);
    }
  }
  if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2)) return false;
  const double width = r.PixTarget.width(), height = r.PixTarget.height();
  kept.X1 = int(std::clamp(std::floor(x1) - 1, 0.0, width));
  kept.X2 = int(std::clamp(std::ceil(x2) + 1, 0.0, width));
  kept.Y1 = int(std::clamp(std::floor(y1) - 1, 0.0, height));
  kept.Y2 = int(std::clamp(std::ceil(y2) + 1, 0.0, height));
  const std::size_t bpp = std::size_t(BytesPerPixel(r.OutputFormat));
  if (bpp == 0) return false;
  kept.RowBytes = std::size_t(kept.X2 - kept.X1) * bpp;
  const std::size_t rows = std::size_t(kept.Y2 - kept.Y1);
  if (kept.RowBytes * rows > kMaxBackdropBytes) return false;
  kept.Pixels.resize(kept.RowBytes * rows);
  for (int y = kept.Y1; y < kept.Y2; ++y) {
    if (kept.RowBytes == 0) break;
    std::memcpy(kept.Pixels.data() + std::size_t(y - kept.Y1) * kept.RowBytes,
                r.PixTarget.row_ptr(y) + std::size_t(kept.X1) * bpp, kept.RowBytes);
  }
  kept.Alpha = unsigned(std::clamp(alpha, 0.0, 1.0) * 255 + 0.5);
  kept.Kept = true;
  r.NoteTransparency(Renderer::kUsedConstantAlpha);
  return true;
}

// Each pixel the group painted, p, becomes kept + alpha × (p − kept).
void MixBackdrop(Renderer& r, GroupBackdrop& kept) {
  if (!kept.Kept || r.PixTarget.buf() == nullptr) return;
  kept.Kept = false;
  const std::size_t bpp = std::size_t(BytesPerPixel(r.OutputFormat));
  if (bpp == 0 || kept.RowBytes == 0) return;
  for (int y = kept.Y1; y < kept.Y2; ++y) {
    std::uint8_t* p = r.PixTarget.row_ptr(y) + std::size_t(kept.X1) * bpp;
    const std::uint8_t* before = kept.Pixels.data() + std::size_t(y - kept.Y1) * kept.RowBytes;
    for (std::size_t i = 0; i < kept.RowBytes; ++i) {
      if (kept.Alpha == 0) {
        p[i] = before[i];
      } else if (kept.Alpha < 255 && p[i] != before[i]) {
        p[i] = BlendChannel(before[i], p[i], kept.Alpha);
      }
    }
  }
}

}  // namespace

void Renderer::OnFormXObject(const std::string& name, const Sarn::SwapablePtr<Sarn::Stream_XObject_Form>& form,
                             bool) {
  if (PathOpen || ClipPending || InTextObject) return;
  if (form.IsNull()) return;
  NestedContent scope(*this, form.GetRep());
  if (!scope.Entered()) {
    CountSkippedImage(*this);
    return;
  }
  Sarn::Memory::AutoLockPtr pin(form);
  const Sarn::Stream_XObject_Form& f = *form;

  // 1-2. Save the state; the form's Q never pops below it.
  StateStack.push_back(State);
  const std::uint32_t savedFloor = StackFloor;
  const std::uint64_t savedIgnored = IgnoredSaves;
  const std::size_t depth = StateStack.size();
  StackFloor = static_cast<std::uint32_t>(depth);
  IgnoredSaves = 0;
  // 3-4. Resources, and colour-space names that may mean other spaces under them.
  const Sarn::SwapablePtr<Sarn::Dictionary_Resource> savedResources = Resources;
  if (f.Resources.IsNotNull()) Resources = f.Resources;
  ColorCache.clear();
  // 5-6. The form's matrix, and patterns placed relative to the form's space.
  Operator_cm(Matrix(f.Matrix[0], f.Matrix[1], f.Matrix[2], f.Matrix[3], f.Matrix[4], f.Matrix[5]));
  const Matrix savedBase = BaseMatrix;
  BaseMatrix = State.CTM;
  // A transparency group is painted as a whole with the constant alpha (ca) and blend mode
  // of the state it is painted in; its content starts from alpha 1 and Normal. Its objects
  // are painted onto the page, with the group's mode where they set none of their own; then
  // the pixels under the group's box are taken back towards what they were before it, by
  // one minus the group's alpha. Without a box on the pixels (or one too large to keep), each
  // object is painted at its own alpha times the group's instead.
  const double savedOuterAlpha = OuterAlpha;
  const BlendMode savedOuterBlend = OuterBlend;
  GroupBackdrop backdrop;
  if (f.Group.IsNotNull() && f.Group->GroupKind == Sarn::Dictionary_GroupAttributes::kTransparency) {
    const double alpha = State.FillAlpha;
    if (alpha < 1 && !(f.BBox.IsNotNull() && KeepBackdrop(*this, *f.BBox, alpha, backdrop))) OuterAlpha *= alpha;
    if (State.Blend != BlendMode::Normal) OuterBlend = State.Blend;
    State.FillAlpha = State.StrokeAlpha = 1.0;
    State.Blend = BlendMode::Normal;
  }

  auto restore = [&] {
    MixBackdrop(*this, backdrop);
    OuterAlpha = savedOuterAlpha;
    OuterBlend = savedOuterBlend;
    BaseMatrix = savedBase;
    ColorCache.clear();
    Resources = savedResources;
    PathOpen = ClipPending = InTextObject = false;
    if (StateStack.size() > depth) StateStack.resize(depth);
    StackFloor = savedFloor;
    IgnoredSaves = 0;
    Operator_Q();
    IgnoredSaves = savedIgnored;
  };
  try {
    // 7. The bounding box clips like "re W n".
    if (f.BBox.IsNotNull()) {
      const Sarn::Rectangle& box = *f.BBox;
      const double x1 = box.LLx.ToDouble(), y1 = box.LLy.ToDouble();
      const double x2 = box.URx.ToDouble(), y2 = box.URy.ToDouble();
      CurrentPath.remove_all();
      OnPathOperator(Sarn::Content::Operator_re(x1, y1, x2 - x1, y2 - y1));
      if (PathOpen) {
        PathOpen = false;
        ClipPending = true;
        ClipFillRule = 0;
      }
      if (ClipPending) ApplyClip(CurrentPath, ClipFillRule);
      CurrentPath.remove_all();
      PathOpen = ClipPending = false;
    }
    // 8. The form's own operator list.
    const String data = f.Data;
    Sarn::Content::Operators operators(StandardEncoding(), 7);
    operators.Load(std::make_shared<IO::ConstStringBuffer>(&data));
    // 9-11. Run it, the monitor told around it.
    if (RenderMonitor) RenderMonitor->EnteringXObjectForm(name);
    try {
      IterateThroughOps(operators);
    } catch (...) {
      if (RenderMonitor) RenderMonitor->ExitingXObjectForm(name);
      throw;
    }
    if (RenderMonitor) RenderMonitor->ExitingXObjectForm(name);
  } catch (...) {
    restore();
    throw;
  }
  // 12-13.
  restore();
}

}  // namespace Velmora::Mosk::DAL::Rendering
