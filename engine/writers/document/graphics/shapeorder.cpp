// Shape ordering for flowing documents, and the graphic lines that a Word table grid already
// draws.
//
// The sorts collect the groups once, with copies of their shapes, order the group records with
// std::stable_sort and write the shapes back in their new order, so a page of many shapes costs
// n log n and not the square of its groups. The walk runs towards the front of the list: a
// group's first element in walk order is its last in list order, and the group that comes
// first in the walk is the one nearest the back.
//
// The shapes are written back into the nodes the walk covers, walk position by walk position,
// rather than the nodes spliced into a new order: the nodes keep their order in memory, so the
// next walk reads memory in order. Spliced, a long list's nodes end up scattered, and every
// later walk over it waits on the cache at each step.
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

// One group: its shapes are walked[first, first + count) of the walk that read it, in walk order.
struct ShapeOrderGroup {
  std::size_t first = 0;
  std::size_t count = 0;
  std::int32_t top = 0;
  std::int32_t bottom = 0;
  std::int32_t order = 0;
};

std::int32_t ShapeOrderLow(const Shape& s) { return std::min(s.y0, s.y1); }
std::int32_t ShapeOrderHigh(const Shape& s) { return std::max(s.y0, s.y1); }

// The group whose walk-first element is at `at` (not the list's end), its shapes appended to
// `walked`; `at` moves to the element after the group in walk order, the list's end once the
// walk is through.
ShapeOrderGroup ShapeOrderReadGroup(std::list<Shape>& list, ShapeOrderPosition& at, std::vector<Shape>& walked,
                                    const char* function) {
  const Shape& head = *at;
  if (head.kind == Shape::kVertex || head.kind == Shape::kLastVertex) throw Error(function, ERR_UNKNOWN, __LINE__);
  ShapeOrderGroup group;
  group.first = walked.size();
  group.order = head.order;
  group.top = ShapeOrderLow(head);
  group.bottom = ShapeOrderHigh(head);
  walked.push_back(head);
  const auto step = [&](ShapeOrderPosition p) { return p == list.begin() ? list.end() : std::prev(p); };
  ShapeOrderPosition p = step(at);
  if (head.kind == Shape::kSegment) {
    while (p != list.end() && p->kind == Shape::kSegment && p->order == head.order) {
      group.top = std::min(group.top, ShapeOrderLow(*p));
      group.bottom = std::max(group.bottom, ShapeOrderHigh(*p));
      walked.push_back(*p);
      p = step(p);
    }
  } else {
    while (p != list.end() && p->kind >= Shape::kVertex) {
      walked.push_back(*p);
      p = step(p);
    }
  }
  group.count = walked.size() - group.first;
  at = p;
  return group;
}

// Every group from the cursor to the end of the walk, in walk order, with their shapes in
// `walked`. Throws before anything is moved.
std::vector<ShapeOrderGroup> ShapeOrderGroups(const ShapeListCursor& cursor, std::vector<Shape>& walked,
                                              const char* function) {
  std::vector<ShapeOrderGroup> groups;
  if (cursor.IsEnd()) return groups;
  const std::shared_ptr<std::list<Shape>> list = cursor.GetContainer();
  ShapeOrderPosition at = cursor.GetPosition();
  while (at != list->end()) groups.push_back(ShapeOrderReadGroup(*list, at, walked, function));
  return groups;
}

// Writes the groups' shapes back so that the walk from the cursor meets the groups in the given
// order; the cursor stays where it is, on the new first. The groups cover every node from the
// cursor to the end of the walk, so the same nodes take them.
void ShapeOrderRelink(const ShapeListCursor& cursor, const std::vector<ShapeOrderGroup>& groups,
                      const std::vector<Shape>& walked) {
  if (groups.empty()) return;
  const std::shared_ptr<std::list<Shape>> list = cursor.GetContainer();
  ShapeOrderPosition at = cursor.GetPosition();
  for (const ShapeOrderGroup& group : groups) {
    for (std::size_t i = group.first; i < group.first + group.count; ++i) {
      *at = walked[i];
      at = at == list->begin() ? list->end() : std::prev(at);
    }
  }
}

ShapeOrderGroup ShapeOrderGroupAt(const ShapeListCursor& position, const char* function) {
  if (position.IsEnd()) {
    position.Validate();
    throw Error(function, ERR_WRONG_PARAM, __LINE__);
  }
  const std::shared_ptr<std::list<Shape>> list = position.GetContainer();
  ShapeOrderPosition at = position.GetPosition();
  std::vector<Shape> walked;
  return ShapeOrderReadGroup(*list, at, walked, function);
}

}  // namespace

std::int32_t GroupLowEdge(const ShapeListCursor& position) {
  return ShapeOrderGroupAt(position, "Velmora::Tolk::GroupLowEdge").top;
}

std::int32_t GroupHighEdge(const ShapeListCursor& position) {
  return ShapeOrderGroupAt(position, "Velmora::Tolk::GroupHighEdge").bottom;
}

void SortShapesByYMin(ShapeListCursor& cursor) {
  std::vector<Shape> walked;
  std::vector<ShapeOrderGroup> groups = ShapeOrderGroups(cursor, walked, "Velmora::Tolk::SortShapesByYMin");
  std::stable_sort(groups.begin(), groups.end(),
                   [](const ShapeOrderGroup& a, const ShapeOrderGroup& b) { return a.top < b.top; });
  ShapeOrderRelink(cursor, groups, walked);
}

void SeparateAndSortShapesByZord(ShapeListCursor& cursor, std::deque<Page::ShapeBand>& bands) {
  std::vector<Shape> walked;
  std::vector<ShapeOrderGroup> groups =
      ShapeOrderGroups(cursor, walked, "Velmora::Tolk::SeparateAndSortShapesByZord");
  if (groups.empty()) return;
  const auto byOrder = [](const ShapeOrderGroup& a, const ShapeOrderGroup& b) { return a.order < b.order; };
  std::size_t start = 0;
  Page::ShapeBand band{groups[0].top, groups[0].bottom};
  for (std::size_t i = 1; i <= groups.size(); ++i) {
    if (i < groups.size() && band.bottom >= groups[i].top) {
      band.top = std::min(band.top, groups[i].top);
      band.bottom = std::max(band.bottom, groups[i].bottom);
      continue;
    }
    bands.push_back(band);
    std::stable_sort(groups.begin() + static_cast<std::ptrdiff_t>(start),
                     groups.begin() + static_cast<std::ptrdiff_t>(i), byOrder);
    if (i < groups.size()) band = {groups[i].top, groups[i].bottom};
    start = i;
  }
  ShapeOrderRelink(cursor, groups, walked);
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
