#pragma once
// The order in which the document writer places a page's shapes into a flowing document: by
// height first, then cut into horizontal bands of overlapping shapes, each band in drawing
// order, so that each band can go in before the paragraph below it.
//
// The unit that moves is a group: a run of consecutive segments of one order, or an outline
// start with all the vertices that follow it. The cursor walks the page's shape list towards
// its front (Iterator's backward step), so "first" and "following" mean walk order throughout.
#include <cstdint>
#include <list>
#include <vector>

#include "engine/base/iterator.h"
#include "engine/document/page.h"
#include "engine/input/shape.h"

namespace Velmora::Tolk {

using ShapeListCursor = Iterator<std::list<Shape>>;

// The top (smallest y) and bottom (largest y) of the group that starts at `position`, in twips:
// over its segments' ends, or its outline start's extent. At the end: ERR_WRONG_PARAM; on a
// vertex: ERR_UNKNOWN.
std::int32_t GroupLowEdge(const ShapeListCursor& position);
std::int32_t GroupHighEdge(const ShapeListCursor& position);

// Reorders the groups from the cursor to the end of the walk by their top, groups of equal top
// keeping their order, and leaves the cursor on the first. A group starting on a vertex:
// ERR_UNKNOWN, with nothing moved.
void SortShapesByYMin(ShapeListCursor& cursor);

// Over groups sorted by top: cuts them into bands (a group joins the band above while the
// band's bottom reaches its top), appends each band's top and bottom to `bands` and puts the
// groups of each band in drawing order (stable); the cursor is left on the first group. A
// group starting on a vertex: ERR_UNKNOWN, with nothing moved.
void SeparateAndSortShapesByZord(ShapeListCursor& cursor, std::vector<Page::ShapeBand>& bands);

// SortShapesByYMin followed by SeparateAndSortShapesByZord, with the same list, cursor and
// bands, from one walk over the list: the second sort's groups are the first's, but that two
// segment groups of one order which the first puts next to each other read as one.
void SortShapesIntoBands(ShapeListCursor& cursor, std::vector<Page::ShapeBand>& bands);

}  // namespace Velmora::Tolk
