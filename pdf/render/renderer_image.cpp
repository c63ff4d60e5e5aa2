// Inline images and XObjects (images and forms) of the renderer.
//
// Placeholder bodies until image and form drawing is written: nothing is drawn.
#include "pdf/content/operator_image.h"
#include "pdf/render/renderer.h"

namespace Velmora::Mosk::DAL::Rendering {

void Renderer::OnInlineImage(const Sarn::Content::Operator_BI_ID_EI&, bool) {}
void Renderer::OnImageXObject(const std::string&, const Sarn::SwapablePtr<Sarn::Stream_XObject_Image>&, bool) {}
void Renderer::OnFormXObject(const std::string&, const Sarn::SwapablePtr<Sarn::Stream_XObject_Form>&, bool) {}

}  // namespace Velmora::Mosk::DAL::Rendering
