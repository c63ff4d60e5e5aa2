// Mesh shadings of the renderer: free-form and lattice triangle meshes, Coons and
// tensor-product patch meshes.
//
// Placeholder body until mesh drawing is written: nothing is drawn.
#include "pdf/render/renderer.h"

namespace Velmora::Mosk::DAL::Rendering {

void Renderer::DrawMeshShading(Rasterizer&, Rasterizer*, const Sarn::SwapablePtr<Sarn::Shading>&) {}

}  // namespace Velmora::Mosk::DAL::Rendering
