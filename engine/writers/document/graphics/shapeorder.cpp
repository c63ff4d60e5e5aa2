// Shape ordering for flowing documents, and the graphic lines that a Word table grid already
// draws.
//
// The sorts collect the groups once, order the group records with std::stable_sort and splice
// the groups into their new places, so a page of many shapes costs n log n and not the square
// of its groups. Both sorts in one (SortShapesIntoBands) walk the list once: after the first
// splice a long list's nodes lie scattered in memory, and a second walk over them waits on the
// cache at every group. The walk runs towards the front of the list: a group's first element in walk
// order is its last in list order, and the group that comes first in the walk is the one
// nearest the back.
#include "engine/writers/document/graphics/shapeorder.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/writers/document/pdf2document.h"

namespace Velmora::Tolk {

namespace {

using ShapeOrderPosition = std::list<Shape>::iterator;

// One group: its elements are the list range [listFirst, listLast], listLast being the one
// the walk meets first.
struct ShapeOrderGroup {
  ShapeOrderPosition listFirst;
  ShapeOrderPosition listLast;
  std::int32_t top = 0;
  std::int32_t bottom = 0;
  std::int32_t order = 0;
  bool segments = false;
};

std::int32_t ShapeOrderLow(const Shape& s) { return std::min(s.y0, s.y1); }
std::int32_t ShapeOrderHigh(const Shape& s) { return std::max(s.y0, s.y1); }

// The group whose walk-first element is at `at` (not the list's end); `at` moves to the
// element after the group in walk order, the list's end once the walk is through.
ShapeOrderGroup ShapeOrderReadGroup(std::list<Shape>& list, ShapeOrderPosition& at, const char* function) {
  const Shape& head = *at;
  if (head.kind == Shape::kVertex || head.kind == Shape::kLastVertex) throw Error(function, ERR_UNKNOWN, __LINE__);
  ShapeOrderGroup group;
  group.listLast = at;
  group.order = head.order;
  group.segments = head.kind == Shape::kSegment;
  group.top = ShapeOrderLow(head);
  group.bottom = ShapeOrderHigh(head);
  ShapeOrderPosition last = at;
  const auto step = [&](ShapeOrderPosition p) { return p == list.begin() ? list.end() : std::prev(p); };
  ShapeOrderPosition p = step(at);
  if (head.kind == Shape::kSegment) {
    while (p != list.end() && p->kind == Shape::kSegment && p->order == head.order) {
      group.top = std::min(group.top, ShapeOrderLow(*p));
      group.bottom = std::max(group.bottom, ShapeOrderHigh(*p));
      last = p;
      p = step(p);
    }
  } else {
    while (p != list.end() && p->kind >= Shape::kVertex) {
      last = p;
      p = step(p);
    }
  }
  group.listFirst = last;
  at = p;
  return group;
}

// Every group from the cursor to the end of the walk, in walk order. Throws before anything
// is moved.
std::vector<ShapeOrderGroup> ShapeOrderGroups(const ShapeListCursor& cursor, const char* function) {
  std::vector<ShapeOrderGroup> groups;
  if (cursor.IsEnd()) return groups;
  const std::shared_ptr<std::list<Shape>> list = cursor.GetContainer();
  ShapeOrderPosition at = cursor.GetPosition();
  while (at != list->end()) groups.push_back(ShapeOrderReadGroup(*list, at, function));
  return groups;
}

// Splices the groups so that the walk meets them in the given order from where the first of
// the old order stood, and puts the cursor on the new first.
void ShapeOrderRelink(ShapeListCursor& cursor, const std::vector<ShapeOrderGroup>& groups) {
  if (groups.empty()) return;
  const std::shared_ptr<std::list<Shape>> list = cursor.GetContainer();
  // The elements the walk passed before the cursor stay behind the reordered part.
  ShapeOrderPosition anchor = std::next(cursor.GetPosition());
  for (const ShapeOrderGroup& group : groups) {
    if (std::next(group.listLast) != anchor) list->splice(anchor, *list, group.listFirst, std::next(group.listLast));
    anchor = group.listFirst;
  }
  cursor = ShapeListCursor(list, groups.front().listLast);
}

ShapeOrderGroup ShapeOrderGroupAt(const ShapeListCursor& position, const char* function) {
  if (position.IsEnd()) {
    position.Validate();
    throw Error(function, ERR_WRONG_PARAM, __LINE__);
  }
  const std::shared_ptr<std::list<Shape>> list = position.GetContainer();
  ShapeOrderPosition at = position.GetPosition();
  return ShapeOrderReadGroup(*list, at, function);
}

}  // namespace

std::int32_t GroupLowEdge(const ShapeListCursor& position) {
  return ShapeOrderGroupAt(position, "Velmora::Tolk::GroupLowEdge").top;
}

std::int32_t GroupHighEdge(const ShapeListCursor& position) {
  return ShapeOrderGroupAt(position, "Velmora::Tolk::GroupHighEdge").bottom;
}

void SortShapesByYMin(ShapeListCursor& cursor) {
  std::vector<ShapeOrderGroup> groups = ShapeOrderGroups(cursor, "Velmora::Tolk::SortShapesByYMin");
  std::stable_sort(groups.begin(), groups.end(),
                   [](const ShapeOrderGroup& a, const ShapeOrderGroup& b) { return a.top < b.top; });
  ShapeOrderRelink(cursor, groups);
}

namespace {

// Over items sorted by top (each with top, bottom and order): cuts them into bands, appends each
// band's top and bottom to `bands` and puts the items of each band in drawing order (stable).
template <class Item>
void ShapeOrderCutBands(std::vector<Item>& items, std::vector<Page::ShapeBand>& bands) {
  if (items.empty()) return;
  const auto byOrder = [](const Item& a, const Item& b) { return a.order < b.order; };
  std::size_t start = 0;
  Page::ShapeBand band{items[0].top, items[0].bottom};
  for (std::size_t i = 1; i <= items.size(); ++i) {
    if (i < items.size() && band.bottom >= items[i].top) {
      band.top = std::min(band.top, items[i].top);
      band.bottom = std::max(band.bottom, items[i].bottom);
      continue;
    }
    bands.push_back(band);
    std::stable_sort(items.begin() + static_cast<std::ptrdiff_t>(start),
                     items.begin() + static_cast<std::ptrdiff_t>(i), byOrder);
    if (i < items.size()) band = {items[i].top, items[i].bottom};
    start = i;
  }
}

}  // namespace

void SeparateAndSortShapesByZord(ShapeListCursor& cursor, std::vector<Page::ShapeBand>& bands) {
  std::vector<ShapeOrderGroup> groups =
      ShapeOrderGroups(cursor, "Velmora::Tolk::SeparateAndSortShapesByZord");
  ShapeOrderCutBands(groups, bands);
  ShapeOrderRelink(cursor, groups);
}

void SortShapesIntoBands(ShapeListCursor& cursor, std::vector<Page::ShapeBand>& bands) {
  std::vector<ShapeOrderGroup> groups = ShapeOrderGroups(cursor, "Velmora::Tolk::SortShapesIntoBands");
  std::stable_sort(groups.begin(), groups.end(),
                   [](const ShapeOrderGroup& a, const ShapeOrderGroup& b) { return a.top < b.top; });
  // What a walk over the sorted list would read as one group: a run of the sorted groups,
  // segment groups of one order that the sort put next to each other joining.
  struct Run {
    std::size_t first = 0;
    std::size_t count = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    std::int32_t order = 0;
  };
  std::vector<Run> runs;
  runs.reserve(groups.size());
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const ShapeOrderGroup& g = groups[i];
    if (!runs.empty() && g.segments && groups[i - 1].segments && groups[i - 1].order == g.order) {
      Run& run = runs.back();
      ++run.count;
      run.top = std::min(run.top, g.top);
      run.bottom = std::max(run.bottom, g.bottom);
      continue;
    }
    runs.push_back({i, 1, g.top, g.bottom, g.order});
  }
  ShapeOrderCutBands(runs, bands);
  std::vector<ShapeOrderGroup> banded;
  banded.reserve(groups.size());
  for (const Run& run : runs)
    banded.insert(banded.end(), groups.begin() + static_cast<std::ptrdiff_t>(run.first),
                  groups.begin() + static_cast<std::ptrdiff_t>(run.first + run.count));
  ShapeOrderRelink(cursor, banded);
}

void PDF2Document::MatchTableLines() {
  const Options& options = document->GetOptions();
  if (!options.GetMSWordTables() || !page) return;
  Page& target = *page;
  target.tableLines.clear();
  std::set<std::pair<std::int32_t, std::int32_t>> recorded;
  const auto horCount = static_cast<std::size_t>(
      std::clamp<std::int64_t>(target.HorGraphicLineCount, 0, static_cast<std::int64_t>(target.HorGraphicLines.size())));
  const auto vertCount = static_cast<std::size_t>(std::clamp<std::int64_t>(
      target.VertGraphicLineCount, 0, static_cast<std::int64_t>(target.VertGraphicLines.size())));
  const auto onLine = [](const GraphicLine& line, const GraphicLine& grid) {
    const double start = std::min(line.start, line.end), end = std::max(line.start, line.end);
    const double gridStart = std::min(grid.start, grid.end), gridEnd = std::max(grid.start, grid.end);
    return std::fabs(line.position - grid.position) <= 3 && start > gridStart - 1 && end < gridEnd + 1;
  };
  for (const GraphicLineTable& table : target.GraphicLineTables) {
    if (!table.active) continue;
    // Which of the page's lines lie on any row line of this table, and per operator how many
    // of its lines lie on none.
    std::vector<bool> onAnyRow(horCount, false);
    std::map<std::int32_t, std::int32_t> offGrid;
    for (std::size_t h = 0; h < horCount; ++h) {
      const GraphicLine& line = target.HorGraphicLines[h];
      for (const GraphicLine& row : table.horLines) {
        if (onLine(line, row)) {
          onAnyRow[h] = true;
          break;
        }
      }
      if (!onAnyRow[h]) ++offGrid[line.index];
    }
    for (const GraphicLine& row : table.horLines) {
      for (std::size_t h = 0; h < horCount; ++h) {
        const GraphicLine& line = target.HorGraphicLines[h];
        if (!onLine(line, row)) continue;
        // An operator that also drew lines off the grid keeps those: only this line is
        // covered.
        const auto found = offGrid.find(line.index);
        const std::int32_t y =
            found != offGrid.end() && found->second > 0 ? static_cast<std::int32_t>(std::trunc(line.position)) : -1;
        if (recorded.emplace(line.index, y).second) target.tableLines.push_back({line.index, y});
      }
    }
    for (const GraphicLine& column : table.vertLines) {
      for (std::size_t v = 0; v < vertCount; ++v) {
        const GraphicLine& line = target.VertGraphicLines[v];
        if (onLine(line, column)) target.tableLines.push_back({line.index, -1});
      }
    }
  }
}

}  // namespace Velmora::Tolk
