// Shadings of the renderer: the sh operator and DrawShading, which also paints shading patterns.
//
// Placeholder bodies until shading and pattern drawing is written: nothing is drawn.
#include <algorithm>
#include <cmath>

#include "pdf/render/renderer.h"

namespace Velmora::Mosk::DAL::Rendering {

void Renderer::OnShading(const std::string&, bool) {}
void Renderer::DrawShading(Rasterizer&, const Sarn::SwapablePtr<Sarn::Shading>&) {}
}  // namespace Velmora::Mosk::DAL::Rendering
