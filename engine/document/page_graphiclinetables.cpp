// Ruled tables of a page: rectangles drawn with graphic line segments, bounded by two
// horizontal lines of equal extent and two vertical lines joining their ends, with the inner
// lines that cut them into rows and columns. Every candidate works on copies of the page's
// lines; the page's lists are only sorted.
#include <algorithm>
#include <cmath>

#include "engine/base/geometry.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/layout/gridfree.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"

namespace Velmora::Tolk {

namespace {

using Lines = std::vector<GraphicLine>;

// Short lines are matched with half the tolerance.
double LengthFactor(const GraphicLine& l) { return l.end - l.start < 7 ? 0.5 : 1.0; }
// A line of length 7 or more gets 3 units and a shorter one 1.5, so a tiny stroke is not matched
// with a neighbour nearly half its own length away. A line from 10 to 50 gets 3, one from 10 to 16
// gets 1.5.
double Tolerance(const GraphicLine& l) { return 3 * LengthFactor(l); }
// Low and High take the two ends in either order, so the comparisons built on them do not need
// start to be the smaller one.
double Low(const GraphicLine& l) { return std::min(l.start, l.end); }
double High(const GraphicLine& l) { return std::max(l.start, l.end); }
double Length(const GraphicLine& l) { return std::fabs(l.end - l.start); }
std::int32_t Trunc(double v) { return static_cast<std::int32_t>(std::trunc(v)); }
// Halves go up for positive coordinates: 10.5 gives 11 and 10.4 gives 10.
std::int32_t Round(double v) { return Trunc(v + 0.5); }
// v lies strictly inside the line's extent by m.
bool Inside(double v, const GraphicLine& l, double m) { return l.start + m < v && v < l.end - m; }
bool Within(double v, double a, double b) { return a <= v && v <= b; }

// Positions are compared in whole units, so lines drawn at 100.2 and 100.9 count as one level and
// are ordered by their start. Within such a level the exact positions may therefore run slightly
// backwards.
bool SortKeyLess(const GraphicLine& a, const GraphicLine& b) {
  const std::int32_t pa = Trunc(a.position), pb = Trunc(b.position);
  if (pa != pb) return pa < pb;
  return Trunc(a.start) < Trunc(b.start);
}

// Sorts just the first count entries; whatever follows them stays where it is. The sort is stable,
// so lines with equal keys keep their order.
void SortLines(Lines& lines, std::int32_t count) {
  const auto n = std::min<std::size_t>(lines.size(), static_cast<std::size_t>(std::max(count, 0)));
  std::stable_sort(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(n), SortKeyLess);
}

// Clamps the stored count to the list: a negative count gives 0 and one beyond the list gives its
// size, so loops bounded by the result cannot run past the end.
std::size_t Considered(const Lines& lines, std::int32_t count) {
  return std::min<std::size_t>(lines.size(), static_cast<std::size_t>(std::max(count, 0)));
}

// Two lines in each direction are the border, so a third one in either direction means at least
// one inner line.
bool EnoughLines(const Lines& h, const Lines& v) { return h.size() >= 3 || v.size() >= 3; }

// A synthetic vertical line stands for horizontal line u of the table as index -u: removing u
// takes its synthetic lines along and renumbers those of the lines after it.
void RemoveHorizontal(Lines& h, Lines& v, std::size_t u) {
  // For u = 2 the tag is -2. Lines copied from the page carry an index of 0 or more and so never
  // match a tag, as u is at least 1 for an inner line.
  const auto tag = -static_cast<std::int32_t>(u);
  if (v.size() > 2) {
    // Runs backwards so that an erase does not shift entries still to be visited, and leaves out
    // the first and last line, which are the table's sides.
    for (std::size_t k = v.size() - 2; k >= 1; --k) {
      if (v[k].index == tag) v.erase(v.begin() + static_cast<std::ptrdiff_t>(k));
    }
  }
  for (auto& line : v) {
    if (line.index < tag) ++line.index;
  }
  h.erase(h.begin() + static_cast<std::ptrdiff_t>(u));
}

// Rounded boundaries of one direction; lines of one boundary are kept ordered by start.
void FillBounds(Lines& lines, std::vector<std::int32_t>& bounds, std::vector<std::int32_t>& ofLine,
                std::int32_t& count) {
  // The first and last line fix the outer boundaries, so the caller must pass a list that is not
  // empty and has its border lines at the two ends.
  const std::int32_t first = Round(lines.front().position);
  const std::int32_t last = Round(lines.back().position);
  bounds.assign(1, first);
  ofLine.assign(lines.size(), 0);
  std::int32_t n = 1;
  std::int32_t prev = first;
  for (std::size_t k = 1; k + 1 < lines.size(); ++k) {
    const std::int32_t y = Round(lines[k].position);
    // An inner line opens a boundary when it is more than 2 units from the previous boundary and
    // from the last one. Rounded positions 100, 101, 120 and 150 give the boundaries 100, 120 and
    // 150; the line at 101 is counted with 100.
    if (y - prev > 2 && std::abs(y - last) > 2) {
      bounds.push_back(y);
      prev = y;
      ofLine[k] = n++;
      continue;
    }
    ofLine[k] = n - 1;
    if (y - prev <= 2) {
      // Moves the line back past neighbours at the same boundary that start further on. Stopping
      // at m = 1 keeps the first border line in its place.
      for (std::size_t m = k;
           m > 1 && std::abs(Round(lines[m - 1].position) - prev) <= 2 && lines[m - 1].start > lines[m].start;
           --m) {
        std::swap(lines[m - 1], lines[m]);
      }
    }
  }
  bounds.push_back(last);
  ofLine.back() = n;
  // This is the number of rows or columns, one less than the number of boundaries: 100, 120 and
  // 150 give 2.
  count = n;
}

}  // namespace

// The order matters to TryGraphicLineTable, which stops gathering at the first line beyond the
// table instead of reading the whole list.
void Page::SortHorizontalGraphicLines() { SortLines(HorGraphicLines, HorGraphicLineCount); }

void Page::SortVerticalGraphicLines() { SortLines(VertGraphicLines, VertGraphicLineCount); }

// Looks for a line at x whose ends match y1 and y2, given in either order, and returns the first
// fit in list order or -1. With a tolerance of 3, a line at 50 running from 100 to 140 fits x =
// 52.5 and the range 98 to 142.
std::int32_t Page::FindVerticalGraphicLine(float x, float y1, float y2) const {
  const float lowY = std::min(y1, y2), highY = std::max(y1, y2);
  const std::size_t n = Considered(VertGraphicLines, VertGraphicLineCount);
  for (std::size_t k = 0; k < n; ++k) {
    const GraphicLine& l = VertGraphicLines[k];
    const double t = Tolerance(l);
    const auto top = static_cast<float>(Low(l));
    const auto bottom = static_cast<float>(High(l));
    if (std::fabs(l.position - x) <= t && std::fabs(top - lowY) < t && std::fabs(bottom - highY) < t)
      return static_cast<std::int32_t>(k);
  }
  return -1;
}

// The copy remembers its place in the page's list. That number is 0 or more, which sets it apart
// from the negative index of a synthetic line. An i outside the list throws through at().
void Page::AppendHorizontalGraphicLine(std::vector<GraphicLine>& lines, std::int32_t i) const {
  lines.push_back(HorGraphicLines.at(static_cast<std::size_t>(i)));
  lines.back().index = i;
}

void Page::AppendVerticalGraphicLine(std::vector<GraphicLine>& lines, std::int32_t i) const {
  lines.push_back(VertGraphicLines.at(static_cast<std::size_t>(i)));
  lines.back().index = i;
}

// A line counts as inside when its midpoint and its position both fall in the box, even if its
// ends stick out. The first and last entries are table borders and are kept, so fewer than three
// lines leave nothing to remove.
bool Page::RemoveHorizontalLinesInBox(double x1, double x2, double y1, double y2,
                                      std::vector<GraphicLine>& lines) {
  if (lines.size() < 3) return false;
  bool removed = false;
  for (std::size_t k = lines.size() - 2; k >= 1; --k) {
    const GraphicLine& l = lines[k];
    if (IsBetween((l.start + l.end) / 2, x1, x2) && IsBetween(l.position, y1, y2)) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(k));
      removed = true;
    }
  }
  return removed;
}

// Same rule as for horizontal lines with the axes exchanged: the midpoint is tested against y1 to
// y2 and the position against x1 to x2.
bool Page::RemoveVerticalLinesInBox(double x1, double x2, double y1, double y2,
                                    std::vector<GraphicLine>& lines) {
  if (lines.size() < 3) return false;
  bool removed = false;
  for (std::size_t k = lines.size() - 2; k >= 1; --k) {
    const GraphicLine& l = lines[k];
    if (IsBetween((l.start + l.end) / 2, y1, y2) && IsBetween(l.position, x1, x2)) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(k));
      removed = true;
    }
  }
  return removed;
}

// Rebuilds the table list from nothing. Both sorts have to come first, and tables found for
// earlier top lines decide which later lines may still start one.
void Page::BuildGraphicLineTables() {
  SortHorizontalGraphicLines();
  SortVerticalGraphicLines();
  GraphicLineTables.clear();
  const std::size_t hCount = Considered(HorGraphicLines, HorGraphicLineCount);
  if (hCount == 0) return;
  const Options& options = document->GetOptions();
  const double minLength = options.GetMSWordTableHLnLenMin();
  const bool extended = options.GetMSWordTablesExtended();
  for (std::size_t i = 0; i < hCount; ++i) {
    const GraphicLine& top = HorGraphicLines[i];
    const auto left = static_cast<float>(Low(top));
    const auto right = static_cast<float>(High(top));
    if (right - left < minLength) continue;
    // A line that begins, ends or runs inside a table found before starts none.
    bool inTable = false;
    for (const GraphicLineTable& table : GraphicLineTables) {
      // The column count is used as an index into the vertical lines below, so a table where it
      // would run past the end is skipped.
      if (table.vertLines.empty() || static_cast<std::size_t>(table.columns) >= table.vertLines.size())
        continue;
      const GraphicLine& v0 = table.vertLines.front();
      const GraphicLine& vk = table.vertLines[static_cast<std::size_t>(table.columns)];
      // Compares whole units with one unit of slack on either side: between sides at 50 and 200,
      // an x from 49 up to just below 202 is accepted.
      const auto along = [&](double x) {
        return Trunc(v0.position) - 1 <= Trunc(x) && Trunc(x) <= Trunc(vk.position) + 1;
      };
      const bool level =
          Trunc(v0.start) - 1 <= Trunc(top.position) && Trunc(top.position) <= Trunc(v0.end) + 1;
      // The first two cases catch a line with one end in the table. The third catches a line that
      // spans the whole width, whose ends may both lie outside.
      if ((along(top.start) && level) || (along(top.end) && level) ||
          (IsBetween(top.position, v0.start - 1, v0.end + 1) && left < v0.position + 1 &&
           right > vk.position - 1)) {
        inTable = true;
        break;
      }
    }
    if (inTable) continue;
    // The farthest bottom line is tried first, so when several fit the same top line the tallest
    // table enters the list first.
    for (std::size_t j = hCount - 1; j > i; --j) TryGraphicLineTable(i, j, extended);
  }
}

// Tests lines i and j as top and bottom of a table. The corners are matched first, then lines are
// gathered, floating drawings dropped, text looked for, line ends tied to crossing lines and
// doubles merged. The table is added after the last check, so an early return leaves
// GraphicLineTables as it was.
void Page::TryGraphicLineTable(std::size_t i, std::size_t j, bool extended) {
  const GraphicLine& hi = HorGraphicLines[i];
  const GraphicLine& hj = HorGraphicLines[j];
  const auto leftI = static_cast<float>(Low(hi)), rightI = static_cast<float>(High(hi));
  const auto leftJ = static_cast<float>(Low(hj)), rightJ = static_cast<float>(High(hj));
  const auto tj = static_cast<float>(Tolerance(hj));
  // Both ends must agree within the bottom line's tolerance, and the two lines must be at least 5
  // units apart.
  if (!(std::fabs(leftI - leftJ) < tj && std::fabs(rightI - rightJ) < tj && hj.position - hi.position >= 5))
    return;
  const auto fi = static_cast<float>(hi.position), fj = static_cast<float>(hj.position);
  // Each side has to be a single vertical line reaching from top to bottom; if either is not
  // found, the pair is dropped.
  const std::int32_t l = FindVerticalGraphicLine(leftI, fi, fj);
  const std::int32_t r = FindVerticalGraphicLine(rightI, fi, fj);
  if (l < 0 || r < 0) return;
  const GraphicLine& lineL = VertGraphicLines[static_cast<std::size_t>(l)];
  const GraphicLine& lineR = VertGraphicLines[static_cast<std::size_t>(r)];

  // Gathering.
  Lines h, v;
  const std::size_t hCount = Considered(HorGraphicLines, HorGraphicLineCount);
  const std::size_t vCount = Considered(VertGraphicLines, VertGraphicLineCount);
  AppendHorizontalGraphicLine(h, static_cast<std::int32_t>(i));
  // The first and last lines of the sorted list are left out because an inner line has the top
  // before it and the bottom after it.
  for (std::size_t k = 1; k + 1 < hCount; ++k) {
    const GraphicLine& p = HorGraphicLines[k];
    if (p.position > hj.position - 3) break;
    // Lines closer than 3 units to the top or bottom are taken for doubles of the border and are
    // not gathered. Sideways, an end may stick out by up to 2 units.
    if (p.position >= hi.position + 3 && Low(p) >= leftI - 2 && High(p) <= rightI + 2)
      AppendHorizontalGraphicLine(h, static_cast<std::int32_t>(k));
  }
  // The border lines stand first and last in h, and likewise in v. The removals and inner loops
  // below rely on this: they skip index 0 and the last index to leave the border alone.
  AppendHorizontalGraphicLine(h, static_cast<std::int32_t>(j));
  AppendVerticalGraphicLine(v, l);
  for (std::size_t m = 1; m + 1 < vCount; ++m) {
    // The two sides are put at the ends of v separately, so taking them here would enter them
    // twice.
    if (m == static_cast<std::size_t>(l) || m == static_cast<std::size_t>(r)) continue;
    const GraphicLine& p = VertGraphicLines[m];
    if (p.position < lineL.position - 3) continue;
    if (p.position > lineR.position + 3) break;
    const double t = Tolerance(p);
    if (Low(p) >= hi.position - t && High(p) <= hj.position + t)
      AppendVerticalGraphicLine(v, static_cast<std::int32_t>(m));
  }
  AppendVerticalGraphicLine(v, r);
  if (!EnoughLines(h, v)) return;

  // Floating structures: an inner horizontal line anchored to no vertical line, with whatever
  // hangs from it, is a drawing inside a cell and goes.
  if (extended) {
    for (std::size_t b = 1; b + 1 < h.size(); ++b) {
      const GraphicLine line = h[b];
      bool anchored = false;
      for (const GraphicLine& c : v) {
        // The stricter tolerance of the two lines applies. The vertical line must also run past
        // the horizontal one by more than t both ways, so touching at a corner is no anchor.
        const double t = 3 * std::min(LengthFactor(line), LengthFactor(c));
        if ((std::fabs(line.start - c.position) < t || std::fabs(line.end - c.position) < t) &&
            Inside(line.position, c, t)) {
          anchored = true;
          break;
        }
      }
      if (anchored) continue;
      const double e = 2 * LengthFactor(line);
      // The box starts as the line with a small margin and grows in turns: vertical lines crossing
      // it stretch it up and down, then horizontal lines reaching out of it stretch it sideways.
      double boxLeft = line.start - e, boxRight = line.end + e;
      double boxTop = line.position - e, boxBottom = line.position + e;
      bool removeBox = false;
      for (;;) {
        bool found = false;
        for (const GraphicLine& c : v) {
          if (!Within(c.position, boxLeft, boxRight)) continue;
          if (Within(boxTop, Low(c), High(c)) || Within(boxBottom, Low(c), High(c))) {
            boxTop = std::min(boxTop, c.start - 2 * LengthFactor(c));
            boxBottom = std::max(boxBottom, c.end + 2 * LengthFactor(c));
            found = true;
          }
        }
        // With no vertical line in the box nothing hangs from the line, so it goes alone. A lone
        // stroke at 50 from 20 to 40 has the box 18 to 42 by 48 to 52.
        if (!found) {
          removeBox = true;
          break;
        }
        const double m = 3 * LengthFactor(line);
        // A box that comes within m of the border is tied to the table's frame, so the structure
        // is not floating and stays.
        if (!(h.front().position + m <= boxTop && boxBottom <= h.back().position - m &&
              v.front().position + m <= boxLeft && boxRight <= v.back().position - m))
          break;
        bool grown = false;
        for (std::size_t u = 1; u + 1 < h.size(); ++u) {
          if (u == b) continue;
          const GraphicLine& other = h[u];
          const bool reaches =
              Within(boxLeft, Low(other), High(other)) || Within(boxRight, Low(other), High(other));
          if (!reaches || !Within(other.position, boxTop - e, boxBottom + e)) continue;
          const double newLeft = std::min(boxLeft, other.start - e);
          const double newRight = std::max(boxRight, other.end + e);
          // A line that does not widen the box would be found again and again.
          grown = newLeft != boxLeft || newRight != boxRight;
          boxLeft = newLeft;
          boxRight = newRight;
          break;
        }
        // The box has stopped growing without touching the border, so everything in it belongs to
        // the floating drawing.
        if (!grown) {
          removeBox = true;
          break;
        }
      }
      if (!removeBox) continue;
      const bool removedH = RemoveHorizontalLinesInBox(boxLeft, boxRight, boxTop, boxBottom, h);
      const bool removedV = RemoveVerticalLinesInBox(boxLeft, boxRight, boxTop, boxBottom, v);
      if (removedH || removedV) {
        if (!EnoughLines(h, v)) return;
        // The erased lines shift the indices and may have anchored others, so the scan starts over
        // at 1 after the increment. Each restart has removed a line, which bounds their number.
        b = 0;
      }
    }
  }

  // Text: selected text inside, none sticking out on the left or past the top line's end.
  if (!tokenizer) return;
  const Token* tokens = tokenizer->firstToken;
  if (!IsGridFree(tokens, hi, lineL)) return;
  bool textInside = false;
  // One selected, non-blank text token whose centre lies strictly inside the border is enough. The
  // vertical centre is taken between top and baseline.
  for (const Token* t = tokens; t && !textInside; t = t->next) {
    if (!t->isSelected || t->kind != Token::kText || t->isBlank) continue;
    const std::int32_t midY = Trunc((static_cast<double>(t->top) + t->baseline) / 2);
    const std::int32_t midX = Trunc((static_cast<double>(t->left) + t->right) / 2);
    textInside = hi.position < midY && midY < hj.position && lineL.position < midX && midX < lineR.position;
  }
  if (!textInside) return;

  // Ends of horizontal lines: each inner line must end on vertical lines that run through it.
  const auto tokenInTheWay = [&](double x, double start, double end) {
    for (const Token* t = tokenizer->firstToken; t; t = t->next) {
      const double middle = (static_cast<double>(t->top) + t->baseline) / 2;
      // The token is narrowed by 1 unit on either side, so a line brushing its edge is let
      // through: a token from 100 to 120 blocks x from 101 to 119. Tokens count here whether
      // selected or not.
      const double tl = std::min(t->left, t->right), tr = std::max(t->left, t->right);
      if (Within(middle, start, end) && Within(x, tl + 1, tr - 1)) return true;
    }
    return false;
  };
  // A made-up vertical line at x for line u, between its nearest neighbours above and below.
  const auto addSynthetic = [&](std::size_t u, double x) {
    const GraphicLine& line = h[u];
    std::ptrdiff_t above = -1, below = -1;
    for (std::size_t k = 0; k < h.size(); ++k) {
      // Lines that run past x by more than 3 units both ways can carry the new line. For a line at
      // 50 with carriers at 20, 35 and 80, the nearest are 35 and 80, and the made-up line runs
      // between them.
      if (!Inside(x, h[k], 3)) continue;
      const double up = line.position - h[k].position, down = h[k].position - line.position;
      if (up >= 3 && (above < 0 || up < line.position - h[static_cast<std::size_t>(above)].position))
        above = static_cast<std::ptrdiff_t>(k);
      if (down >= 3 && (below < 0 || down < h[static_cast<std::size_t>(below)].position - line.position))
        below = static_cast<std::ptrdiff_t>(k);
    }
    if (above < 0 || below < 0) return false;
    GraphicLine made;
    made.start =
        std::min(h[static_cast<std::size_t>(above)].position, h[static_cast<std::size_t>(below)].position);
    made.end =
        std::max(h[static_cast<std::size_t>(above)].position, h[static_cast<std::size_t>(below)].position);
    made.position = x;
    // The negative index ties the made-up line to line u, so that RemoveHorizontal and the check
    // of the vertical ends can drop the two together.
    made.index = -static_cast<std::int32_t>(u);
    if (tokenInTheWay(x, made.start, made.end)) return false;
    // By default the new line goes just before the right side, which must remain the last entry of
    // v.
    std::size_t stop = v.size() - 1;
    bool duplicate = false;
    for (std::size_t k = 1; k + 1 < v.size(); ++k) {
      const GraphicLine& c = v[k];
      if (c.position < x - 4) continue;
      // A line within 4 units of x that shares part of the height already does the job, so no
      // second one is made.
      if (c.position <= x + 4 && (Within(c.start, made.start, made.end) ||
                                  Within(c.end, made.start, made.end) || Within(made.start, Low(c), High(c))))
        duplicate = true;
      // The place is before the first inner line that is clearly further right, or that is near x
      // but starts lower, which keeps v in order from left to right.
      if (c.position > x + 3 || c.start > made.start + 3) {
        stop = k;
        break;
      }
    }
    if (duplicate) return false;
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(stop), made);
    return true;
  };
  const auto near = [](double a, double b) { return std::fabs(a - b) <= 3; };

  // Repeats until a pass changes nothing. Dropping a line in one direction can leave lines in the
  // other without support, and it shifts indices, so each insertion or removal starts the checks
  // again.
  for (;;) {
    bool restart = false;
    // Step 7: the ends of the inner horizontal lines.
    for (std::size_t u = 1; u + 1 < h.size() && !restart; ++u) {
      bool startDone = false, endDone = false;
      for (std::size_t c = 0; c < v.size(); ++c) {
        if (!startDone) {
          const double d = std::fabs(h[u].start - v[c].position);
          // The normal case is a line ending on a vertical one that runs past it by more than 3
          // units above and below.
          if (d < 3 && Inside(h[u].position, v[c], 3)) {
            startDone = true;
          } else if (extended && d < 3 &&
                     (near(h[u].position, v[c].start) || near(h[u].position, v[c].end))) {
            // The line starts at a corner, so the search goes left from there. It takes the first
            // vertical line running through this height and stretches the start to it, or joins
            // the end of another horizontal line at the same height.
            for (std::size_t w = c + 1; w-- > 0 && !startDone;) {
              if (Inside(h[u].position, v[w], 3)) {
                h[u].start = v[w].position;
                startDone = true;
              } else if (near(h[u].position, v[w].start) || near(h[u].position, v[w].end)) {
                for (std::size_t t = 1; t + 1 < h.size(); ++t) {
                  if (t != u && std::fabs(h[u].position - h[t].position) < 3 &&
                      std::fabs(v[w].position - h[t].end) < 3) {
                    h[u].start = h[t].end;
                    startDone = true;
                    break;
                  }
                }
              }
            }
          }
        }
        if (!endDone) {
          const double d = std::fabs(h[u].end - v[c].position);
          if (d < 3 && Inside(h[u].position, v[c], 3)) {
            endDone = true;
          } else if (extended && d < 3 &&
                     (near(h[u].position, v[c].start) || near(h[u].position, v[c].end))) {
            // Mirror image of the start: the search goes right, and a neighbouring line is joined
            // at its start.
            for (std::size_t w = c; w < v.size() && !endDone; ++w) {
              if (Inside(h[u].position, v[w], 3)) {
                h[u].end = v[w].position;
                endDone = true;
              } else if (near(h[u].position, v[w].start) || near(h[u].position, v[w].end)) {
                for (std::size_t t = 1; t + 1 < h.size(); ++t) {
                  if (t != u && std::fabs(h[u].position - h[t].position) < 3 &&
                      std::fabs(v[w].position - h[t].start) < 3) {
                    h[u].end = h[t].start;
                    endDone = true;
                    break;
                  }
                }
              }
            }
          }
        }
      }
      if (startDone && endDone) continue;
      // A made-up line is tried for a loose start but not for a loose end; when it cannot be
      // placed, the horizontal line is removed.
      if (extended && !startDone && addSynthetic(u, h[u].start)) {
        restart = true;
        break;
      }
      RemoveHorizontal(h, v, u);
      restart = true;
    }
    if (restart) continue;

    // Step 8: the ends of the inner vertical lines.
    for (std::size_t c = 1; c + 1 < v.size() && !restart; ++c) {
      bool topOk = false, bottomOk = false;
      for (const GraphicLine& line : h) {
        const auto meets = [&](double end) {
          // The vertical end must lie on a horizontal line that runs past it on both sides. In
          // extended mode it may also meet that line's end, a corner, but then the heights must
          // agree within 1.5 units.
          return (std::fabs(end - line.position) < 3 && Inside(v[c].position, line, 3)) ||
                 (extended && std::fabs(end - line.position) < 1.5 &&
                  (near(v[c].position, line.start) || near(v[c].position, line.end)));
        };
        topOk = topOk || meets(v[c].start);
        bottomOk = bottomOk || meets(v[c].end);
      }
      if (topOk && bottomOk) continue;
      // Read before the erase, since it tells whether the line was made up for a horizontal one.
      const std::int32_t index = v[c].index;
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(c));
      if (index < 0) {
        const auto uu = static_cast<std::size_t>(-static_cast<std::int64_t>(index));
        // Without its made-up line, horizontal line uu has lost the support of its start and goes
        // as well. The range test keeps the top and bottom out of this.
        if (uu >= 1 && uu + 1 < h.size()) RemoveHorizontal(h, v, uu);
      }
      restart = true;
    }
    if (!restart) break;
  }

  // Near-duplicate lines.
  for (bool again = true; again;) {
    again = false;
    for (std::size_t a = 1; a + 1 < h.size() && !again; ++a) {
      for (std::size_t b = a + 1; b + 1 < h.size(); ++b) {
        const double dy = std::fabs(h[a].position - h[b].position);
        const bool overlap = h[b].start + 1 <= h[a].end && h[a].start + 1 <= h[b].end;
        if (dy < 5 && (dy >= 2 || overlap)) {
          // The shorter line goes, and on equal length the later one.
          h.erase(h.begin() + static_cast<std::ptrdiff_t>(Length(h[a]) < Length(h[b]) ? a : b));
          again = true;
          break;
        }
      }
    }
  }
  // Unlike the horizontal pass, this one compares the sides too, and the limit is 3 units instead
  // of 5.
  for (bool again = true; again;) {
    again = false;
    for (std::size_t a = 0; a < v.size() && !again; ++a) {
      for (std::size_t b = a + 1; b < v.size(); ++b) {
        const double dx = std::fabs(v[a].position - v[b].position);
        const bool overlap = v[b].start + 1 <= v[a].end && v[a].start + 1 <= v[b].end;
        if (dx < 3 && (dx >= 2 || overlap)) {
          std::size_t gone;
          // The shorter line goes unless a side is involved. The right side wins over whatever
          // lies next to it, and the left side wins over an inner line even when that line is
          // longer.
          if (Length(v[b]) > Length(v[a]) && a != 0) {
            gone = a;
          } else {
            gone = b == v.size() - 1 ? a : b;
          }
          v.erase(v.begin() + static_cast<std::ptrdiff_t>(gone));
          again = true;
          break;
        }
      }
    }
  }

  // Acceptance.
  if (h.size() < 2 || v.size() < 2) return;
  // One direction needs at least four lines, two borders and two inner ones. Three by three lines,
  // a grid of two rows and two columns, do not pass.
  if (!(h.size() > 3 || v.size() > 3)) return;
  // Room is added ten tables at a time. Growth may move the tables already stored, so a reference
  // into the list must not be held across this call.
  if (GraphicLineTables.size() % 10 == 0) GraphicLineTables.reserve(GraphicLineTables.size() + 10);
  GraphicLineTable& table = GraphicLineTables.emplace_back();
  // FillBounds may reorder lines, so it has to run before h and v are moved into the table; that
  // way entry k of rowOfHorLine belongs to entry k of horLines.
  FillBounds(h, table.rowBounds, table.rowOfHorLine, table.rows);
  FillBounds(v, table.colBounds, table.colOfVertLine, table.columns);
  // These are indices of the last lines, not counts, and must be taken while h and v still hold
  // their lines.
  table.lastHorLine = static_cast<std::int32_t>(h.size()) - 1;
  table.lastVertLine = static_cast<std::int32_t>(v.size()) - 1;
  table.horLines = std::move(h);
  table.vertLines = std::move(v);
}

}  // namespace Velmora::Tolk
