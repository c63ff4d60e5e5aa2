// Path construction, painting and clipping of the renderer.
//
// Placeholder bodies: the path handlers are written separately and replace this file.
#include "pdf/content/operator.h"
#include "pdf/render/renderer.h"

namespace Velmora::Mosk::DAL::Rendering {

void Renderer::OnPathOperator(const Sarn::Content::Operator&) {}
void Renderer::OnPaint(const Sarn::Content::Operator&, bool) {
  CurrentPath.remove_all();
  PathOpen = false;
  ClipPending = false;
}
void Renderer::OnClip(const Sarn::Content::Operator&) {}
void Renderer::StrokePath() {}
void Renderer::FillPath(bool) {}
void Renderer::StrokeAndFillPath(bool) {}
void Renderer::RasterizePath(PathStorage&, Rasterizer&, bool, bool) {}
void Renderer::ApplyClip(PathStorage&, std::int32_t) {}

}  // namespace Velmora::Mosk::DAL::Rendering
