// Colour spaces and colour operators of the renderer.
//
// Placeholder bodies: the colour handlers are written separately and replace this file.
#include "pdf/content/operator.h"
#include "pdf/render/renderer.h"

namespace Velmora::Mosk::DAL::Rendering {

void Renderer::OnColorOperator(const Sarn::Content::Operator&) {}
void Renderer::SelectColorSpace(bool, const std::string&) {}
void Renderer::SetColor(bool, const std::vector<double>&, const std::string&) {}
void Renderer::SetDeviceColor(bool, const std::vector<double>&) {}

}  // namespace Velmora::Mosk::DAL::Rendering
