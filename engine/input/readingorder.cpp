// The two reading-order operations of the page drawer. Glyphs arrive in drawing order: a line may
// be drawn right to left in pieces, after the line below it, or with its superscripts at the
// end. Both operations only move list elements; no glyph is copied, added or removed.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "engine/base/error.h"
#include "engine/input/draw.h"
#include "engine/limits.h"

namespace Velmora::Tolk {

namespace {

using GlyphPosition = GlyphList::iterator;

// The single-precision 13 percent the row tests move baselines and tops by.
constexpr double kShift = static_cast<double>(0.13f);

double Top(const Glyph& g) { return double(g.y) - g.height; }
double Centre(const Glyph& g) { return double(g.x) + double(g.width) * 0.5; }
double RaisedBase(const Glyph& g) { return double(g.y) - kShift * g.height; }
double LoweredTop(const Glyph& g) { return Top(g) + kShift * g.height; }

bool Inside(double v, double a, double b) { return std::min(a, b) <= v && v <= std::max(a, b); }

// Glyph a belongs before glyph b.
bool Precedes(const Glyph& a, const Glyph& b) {
  return RaisedBase(b) > LoweredTop(a) && (LoweredTop(a) < LoweredTop(b) || b.x > a.x);
}

// g overlaps the left 90 percent of n, or n that of g, or g's right edge falls in the right
// 90 percent of n: the two are printed over each other rather than out of order.
bool Overlapping(const Glyph& g, const Glyph& n) {
  const double gx = g.x, nx = n.x, gw = g.width, nw = n.width;
  return Inside(gx, nx, nx + 0.9 * nw) || Inside(nx, gx, gx + 0.9 * gw) ||
         Inside(gx + gw, nx + 0.1 * nw, nx + nw);
}

// The list of the drawer's collection; a collection without one is our inconsistency.
GlyphList& ListOf(const std::unique_ptr<GlyphSorter>& glyphs, const char* function, int line) {
  if (!glyphs || !glyphs->glyphs) throw Error(function, ERR_INCONSISTENCY, line);
  return *glyphs->glyphs;
}

}  // namespace

void Draw::SortGlyphsInsideEachRow() {
  GlyphList& list = ListOf(glyphs, "Velmora::Tolk::Draw::SortGlyphsInsideEachRow", __LINE__);
  const GlyphPosition end = list.end();
  GlyphPosition rowStart = end;
  GlyphPosition prev = end;
  // The anchor of an out-of-order glyph g is the glyph before the first one after the row start
  // that stands right of g's centre (or g's predecessor when there is none). That first glyph
  // always sets a new largest x along the row, so the row's record-setters, by x, find it
  // without walking the row: a row drawn word by word from the right stays linear. A NaN x
  // stops the walk like a larger one, and counts as the largest.
  std::map<double, GlyphPosition> records;
  const auto key = [](float x) {
    return std::isnan(x) ? std::numeric_limits<double>::infinity() : double(x);
  };
  // g joins the end of the row's glyphs.
  const auto append = [&](GlyphPosition g) {
    if (records.empty() || key(g->x) > records.rbegin()->first) records.emplace(key(g->x), g);
  };
  for (GlyphPosition g = list.begin(); g != end;) {
    const GlyphPosition following = std::next(g);
    if (rowStart == end || std::fabs(double(rowStart->y) - g->y) > 1) {
      rowStart = g;
      records.clear();
    }
    if (g == rowStart || prev == end || !(std::fabs(double(rowStart->y) - g->y) < 1)) {
      if (g != rowStart) append(g);
      prev = g;
      g = following;
      continue;
    }
    const double centre = Centre(*g);
    if (!(prev->x > centre)) {
      append(g);
      prev = g;
      g = following;
      continue;
    }
    // g's centre lies left of the glyph before it: find the last glyph of the row from which
    // it stands right.
    const auto right = records.upper_bound(centre);
    const GlyphPosition after = right == records.end() ? g : right->second;
    const GlyphPosition anchor = std::prev(after);
    if (Overlapping(*g, *anchor) || (after != g && Overlapping(*g, *after))) {
      append(g);
      prev = g;
      g = following;
      continue;
    }
    if (anchor == rowStart && rowStart->x > centre) {
      // The old row start becomes the first glyph after the new one, and the largest so far.
      const double startKey = key(rowStart->x);
      records.erase(records.begin(), records.upper_bound(startKey));
      records.emplace(startKey, rowStart);
      list.splice(rowStart, list, g);
      rowStart = g;
    } else {
      // Every glyph before g's new place stands at most at its centre: g sets a record when it
      // passes the largest of them, and then outdoes the records after it that it reaches (a
      // negative width can put g right of its centre).
      const double gKey = key(g->x);
      if (right == records.begin() || gKey > std::prev(right)->first) {
        auto outdone = right;
        while (outdone != records.end() && outdone->first <= gKey) outdone = records.erase(outdone);
        records.emplace(gKey, g);
      }
      list.splice(after, list, g);
    }
    g = following;
  }
}

void Draw::ChangeGlyphsOrder() {
  GlyphList& list = ListOf(glyphs, "Velmora::Tolk::Draw::ChangeGlyphsOrder", __LINE__);
  if (list.empty()) return;
  // Rotated text has no vertical order to repair.
  if (std::any_of(list.begin(), list.end(), [](const Glyph& g) { return g.rotation != 0; })) return;
  const GlyphPosition end = list.end();

  // The first drawn line stays first: nothing moves in front of it.
  const Glyph& f0 = list.front();
  GlyphPosition lineEnd = list.begin();
  for (GlyphPosition g = std::next(lineEnd); g != end; ++g) {
    if (!(g->y < double(f0.y) + 0.2 * f0.height && Top(*g) > double(f0.y) - 1.2 * f0.height)) break;
    lineEnd = g;
  }

  double lowestBase = 0;
  double threshold = 0;
  // The searches below walk the list from a glyph's neighbours, and on some drawing orders (lines
  // drawn bottom up) from the first line for every glyph: a hostile page of a million glyphs
  // would take hours. Every step counts against a budget far above what real pages take; once
  // it is spent the remaining glyphs keep their order. The walk stops only between moves, so the
  // list is whole either way.
  std::uint64_t steps = 0;
  const auto spent = [&steps] { return ++steps > Limits::kMaxGlyphOrderSteps; };
  GlyphPosition cur = std::next(lineEnd);
  while (cur != end) {
    const GlyphPosition following = std::next(cur);
    if (cur->y > lowestBase) {
      lowestBase = cur->y;
      threshold = LoweredTop(*cur);
    }

    // The run of glyphs after cur that stand wholly above its line.
    const double curLoweredTop = LoweredTop(*cur);
    GlyphPosition p = following;
    double highestBase = 0;
    bool raisedRun = false;
    for (; p != end && RaisedBase(*p) < curLoweredTop; ++p) {
      if (spent()) return;
      highestBase = raisedRun ? std::max(highestBase, double(p->y)) : double(p->y);
      raisedRun = true;
    }
    if (raisedRun && (p == end || highestBase < Top(*p))) {
      // cur's line, back to the glyph where it starts, goes behind the raised run.
      const double curRaisedBase = RaisedBase(*cur);
      GlyphPosition q = std::prev(cur);
      while (q != lineEnd && LoweredTop(*q) < curRaisedBase && curLoweredTop < RaisedBase(*q)) {
        if (spent()) return;
        --q;
      }
      list.splice(p, list, std::next(q), following);
      cur = following;
      continue;
    }

    if (threshold > RaisedBase(*cur)) {
      // cur stands above the lowest line seen so far: find where it belongs.
      const GlyphPosition firstAfterLine = std::next(lineEnd);
      GlyphPosition s = firstAfterLine;
      while (s != end && s != cur && Precedes(*s, *cur)) {
        if (spent()) return;
        ++s;
      }
      if (s == end || s == cur) {
        cur = following;
        continue;
      }
      if (s != firstAfterLine && !(curLoweredTop > RaisedBase(*std::prev(s)))) {
        cur = following;
        continue;
      }
      // cur and the glyphs after it that reach above its baseline go together.
      GlyphPosition runEnd = following;
      bool stays = false;
      for (; runEnd != end && double(cur->y) > Top(*runEnd); ++runEnd) {
        if (spent()) return;
        if (Precedes(*s, *runEnd) ||
            (s != firstAfterLine && RaisedBase(*std::prev(s)) > Top(*runEnd) + kShift * cur->height)) {
          stays = true;
          break;
        }
      }
      if (stays) {
        cur = following;
        continue;
      }
      list.splice(s, list, cur, runEnd);
      cur = runEnd;
      continue;
    }
    cur = following;
  }
}

}  // namespace Velmora::Tolk
