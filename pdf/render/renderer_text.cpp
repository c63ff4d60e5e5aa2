// Text objects and text showing of the renderer.
//
// Placeholder bodies until text drawing is written: BT and ET only open and close the text
// object, and nothing is shown.
#include "pdf/content/operator.h"
#include "pdf/render/renderer.h"

namespace Velmora::Mosk::DAL::Rendering {

void Renderer::OnTextOperator(const Sarn::Content::Operator& op, bool) {
  switch (op.GetId()) {
    case Sarn::Content::kOperator_BT:
      if (PathOpen || ClipPending) return;
      InTextObject = true;
      TextMatrix = Matrix();
      TextLineMatrix = Matrix();
      return;
    case Sarn::Content::kOperator_ET:
      if (!InTextObject) return;
      InTextObject = false;
      TextClipPath.remove_all();
      return;
    default:
      return;
  }
}

}  // namespace Velmora::Mosk::DAL::Rendering
