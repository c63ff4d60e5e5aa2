/*
 * Builds the default state and its starting clip. Default and reset states point at one shared
 * empty polygon set, so ClipPath starts out non-null.
 */
#include "pdf/render/graphicsstate.h"

#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionarypatterntype2.h"
#include "pdf/typed/resources/function.h"
#include "pdf/typed/resources/streampatterntype1.h"

namespace Velmora::Mosk::DAL::Rendering {

namespace {

const ClipPathPtr& EmptyClip() {
  static const ClipPathPtr empty = std::make_shared<const ClipPolygons>();
  return empty;
}

}  // namespace

GraphicsState::GraphicsState() : ClipPath(EmptyClip()) {}

void GraphicsState::Reset() { *this = GraphicsState(); }

// Points ClipPath at a new polygon set instead of editing the old one, which saved copies of the
// state may still share.
void GraphicsState::SetClipRectangle(double width, double height) {
  auto clip = std::make_shared<ClipPolygons>();
  clip->move_to(0, 0);
  clip->line_to(0, height);
  clip->line_to(width, height);
  clip->line_to(width, 0);
  clip->close_polygon();
  ClipPath = std::move(clip);
  ClipActive = false;
}

}  // namespace Velmora::Mosk::DAL::Rendering
