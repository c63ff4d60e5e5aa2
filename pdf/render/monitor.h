#pragma once
// The listener a renderer tells of every operator it runs (RenderWithMonitor). The renderer
// never deletes a monitor; the destructor is protected and not virtual for that reason.
#include <string>

namespace Velmora::Mosk::Sarn::Content {
class Operator;
}

namespace Velmora::Mosk::DAL::Rendering {

class Monitor {
 public:
  // Asked before each operator that passes the render switches (not for a form's own Do):
  // true paints, false runs the operator without changing a pixel.
  virtual bool ProcessOperator(const Sarn::Content::Operator& op) = 0;
  // A form XObject's operators are about to run, and have run; `name` is Do's operand.
  virtual void EnteringXObjectForm(const std::string& name) = 0;
  virtual void ExitingXObjectForm(const std::string& name) = 0;
  // A Type 3 glyph procedure is about to run, and has run.
  virtual void EnteringType3Glyph() = 0;
  virtual void ExitingType3Glyph() = 0;
  // Asked at the cancellation points when no cancel event was given: true stops rendering.
  virtual bool IsAborted() = 0;
  // The page painted with a kind of transparency: "constant-alpha" (CA or ca below 1),
  // "soft-mask" (an image's SMask or alpha channel) or "color-key-mask" (an image's Mask
  // array). Told once per kind and rendering, when the kind is first used.
  virtual void UsingTransparency(const std::string& kind) { (void)kind; }

 protected:
  Monitor() = default;
  Monitor(const Monitor&) = default;
  Monitor& operator=(const Monitor&) = default;
  ~Monitor() = default;
};

}  // namespace Velmora::Mosk::DAL::Rendering
