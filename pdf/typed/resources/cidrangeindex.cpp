/*
 * Resolves overlapping ranges ahead of time. Build sweeps over their ends and records a segment
 * wherever the winning range changes; Find then searches the sorted starts. Build must run again
 * when the ranges change, since their positions are what is stored.
 */
#include "pdf/typed/resources/cidrangeindex.h"

#include <algorithm>
#include <queue>

namespace Velmora::Mosk::Sarn {

void CIDRangeIndex::Build(std::span<const Range> ranges) {
  starts_.clear();
  labels_.clear();
  // A sweep over range starts and ends; the active ranges sit in a heap ordered by file
  // rank, ranges that ended are dropped from its top lazily.
  struct Event {
    std::uint64_t at;
    std::uint32_t range;
    bool opens;
  };
  std::vector<Event> events;
  events.reserve(2 * ranges.size());
  for (std::uint32_t i = 0; i < ranges.size(); ++i) {
    if (ranges[i].last < ranges[i].first) continue;
    events.push_back({ranges[i].first, i, true});
    // The end is computed in 64 bits: a last of 0xFFFFFFFF closes at 2^32 instead of wrapping to
    // 0.
    events.push_back({std::uint64_t{ranges[i].last} + 1, i, false});
  }
  // Ties need no order, because the loop below takes in every event at one position before it
  // picks a winner.
  std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });

  // A priority queue puts its greatest element on top, so the comparison is reversed: lowest order
  // first, then lowest position.
  auto later = [&](std::uint32_t a, std::uint32_t b) {
    return ranges[a].order != ranges[b].order ? ranges[a].order > ranges[b].order : a > b;
  };
  std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, decltype(later)> active(later);
  std::vector<bool> ended(ranges.size(), false);
  for (std::size_t e = 0; e < events.size();) {
    const std::uint64_t at = events[e].at;
    for (; e < events.size() && events[e].at == at; ++e) {
      if (events[e].opens) {
        active.push(events[e].range);
      } else {
        ended[events[e].range] = true;
      }
    }
    while (!active.empty() && ended[active.top()]) active.pop();
    const std::int64_t label = active.empty() ? -1 : active.top();
    // Equal neighbours merge. With 0..9 (order 1) and 5..20 (order 0), segments start at 0, 5 and
    // 21; the end at 10 adds none.
    if (!labels_.empty() && labels_.back() == label) continue;
    starts_.push_back(at);
    labels_.push_back(label);
  }
}

std::int64_t CIDRangeIndex::Find(std::uint32_t cid) const {
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), std::uint64_t{cid});
  // No segment starts at or below the CID, which is also the case for an index never built.
  if (after == starts_.begin()) return -1;
  return labels_[static_cast<std::size_t>(after - starts_.begin()) - 1];
}

}  // namespace Velmora::Mosk::Sarn
