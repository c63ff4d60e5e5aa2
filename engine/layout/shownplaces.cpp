#include "engine/layout/shownplaces.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace Velmora::Tolk {

namespace {

// How far a token's baseline may lie from the baseline its line's glyphs were fed at: the
// analysis keeps a plain-text line's baseline, rounding aside.
constexpr double kBaselineSlack = 1.0;

}  // namespace

void ShownPlaces::Add(float baseline, float fed, float shown, float width) {
  if (!std::isfinite(baseline) || !std::isfinite(fed) || !std::isfinite(shown) || !std::isfinite(width))
    return;
  // Lines come top to bottom, each whole or in pieces one after another: the last one is
  // nearly always the one added to.
  auto line = lines_.end();
  if (lines_.empty() || lines_.back().baseline != baseline) {
    line = std::lower_bound(lines_.begin(), lines_.end(), baseline,
                            [](const Line& l, float y) { return l.baseline < y; });
    if (line == lines_.end() || line->baseline != baseline) line = lines_.insert(line, Line{baseline, {}});
  } else {
    line = std::prev(lines_.end());
  }
  line->units.push_back({fed, shown, std::max(width, 0.0f)});
}

bool ShownPlaces::Map(double baseline, double& left, double& right) const {
  if (lines_.empty() || !std::isfinite(baseline)) return false;
  const auto after = std::lower_bound(lines_.begin(), lines_.end(), baseline,
                                      [](const Line& l, double y) { return l.baseline < y; });
  const Line* nearest = nullptr;
  double distance = std::numeric_limits<double>::infinity();
  for (auto it : {after, after == lines_.begin() ? lines_.end() : std::prev(after)}) {
    if (it == lines_.end()) continue;
    const double d = std::abs(double(it->baseline) - baseline);
    if (d < distance) {
      distance = d;
      nearest = &*it;
    }
  }
  if (!nearest || distance > kBaselineSlack) return false;

  const double from = std::min(left, right), to = std::max(left, right);
  const std::vector<Unit>& units = nearest->units;
  // The first character that does not end before the stretch begins: the fed places grow
  // along the line.
  auto unit = std::lower_bound(units.begin(), units.end(), from,
                               [](const Unit& u, double x) { return double(u.fed) + u.width < x; });
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (; unit != units.end() && double(unit->fed) <= to; ++unit) {
    const double start = unit->fed, end = start + unit->width;
    const bool covered = to > from ? std::min(to, end) - std::max(from, start) > 0.2 * unit->width ||
                                         (unit->width == 0 && start >= from && start < to)
                                   : start <= from && (from < end || unit->width == 0);
    if (!covered) continue;
    low = std::min(low, double(unit->shown));
    high = std::max(high, double(unit->shown) + unit->width);
    if (to <= from) break;
  }
  if (!(low <= high)) return false;
  left = low;
  right = high;
  return true;
}

}  // namespace Velmora::Tolk
