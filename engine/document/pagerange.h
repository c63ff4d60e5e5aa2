#pragma once
// A page range of custom spreadsheet mode: the run of consecutive pages, numbered from 1, that
// share one custom spreadsheet record.
#include <cstdint>
#include <ostream>

namespace Velmora::Tolk {

struct PageRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;

  bool operator==(const PageRange&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const PageRange& range) {
    return out << "(" << range.first << ", " << range.last << ")";
  }
};

}  // namespace Velmora::Tolk
