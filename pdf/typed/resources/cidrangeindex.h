#pragma once
// Look-up of CID ranges that may overlap: which range, among those holding a CID, comes
// first in file order. The ranges are cut into disjoint segments once, each labelled with
// that range, so a look-up is one binary search whatever the ranges' sizes (a single range
// may span all 2^32 CIDs; nothing is expanded per CID).
#include <cstdint>
#include <span>
#include <vector>

#include "pdf/memory.h"

namespace Velmora::Mosk::Sarn {

class CIDRangeIndex {
 public:
  struct Range {
    std::uint32_t first;
    std::uint32_t last;   // inclusive; a range with last < first holds nothing
    std::uint32_t order;  // rank in file order: the lowest wins where ranges overlap
  };

  // Replaces the index by one over `ranges`; a look-up answers the position of a range in
  // that span.
  void Build(std::span<const Range> ranges);
  // The position of the winning range that holds `cid`, or -1.
  std::int64_t Find(std::uint32_t cid) const;
  // Disjoint segments the ranges were cut into (for tests and sizing).
  std::size_t GetSegmentCount() const noexcept { return starts_.size(); }

 private:
  // Segment i covers [starts_[i], starts_[i+1]) and is held by range labels_[i] (-1: none).
  std::vector<std::uint64_t, ::Velmora::Mosk::Memory::Allocator<std::uint64_t>> starts_;
  std::vector<std::int64_t, ::Velmora::Mosk::Memory::Allocator<std::int64_t>> labels_;
};

}  // namespace Velmora::Mosk::Sarn
