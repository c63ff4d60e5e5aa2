// Form XObjects of the renderer: the form's content runs through the operator loop under
// its matrix, clipped to its bounding box, with its resources, as nested content under
// the renderer's nesting guard (a form already running, directly or through others, or
// one past the depth limit is skipped, and the monitor hears nothing of it).
#include <memory>

#include "pdf/content/operator_graphics.h"
#include "pdf/content/operators.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/render/imagedraw.h"
#include "pdf/render/renderer.h"
#include "pdf/typed/autolockptr.h"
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
  // of the state it is painted in; its content starts from alpha 1 and Normal. The group is
  // not composited apart: each of its objects goes onto the page at its own alpha times the
  // group's, with the group's mode where it sets none of its own.
  const double savedOuterAlpha = OuterAlpha;
  const BlendMode savedOuterBlend = OuterBlend;
  if (f.Group.IsNotNull() && f.Group->GroupKind == Sarn::Dictionary_GroupAttributes::kTransparency) {
    OuterAlpha *= State.FillAlpha;
    if (State.Blend != BlendMode::Normal) OuterBlend = State.Blend;
    State.FillAlpha = State.StrokeAlpha = 1.0;
    State.Blend = BlendMode::Normal;
  }

  auto restore = [&] {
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
