#pragma once
// A CID-keyed font (CIDFontType0 or CIDFontType2), the descendant of a Type 0 font: its
// character collection, descriptor, horizontal widths (DW, W), vertical metrics (DW2, W2)
// and CID-to-glyph map.
//
// W and W2 are kept as their entries, ranges staying ranges, sorted by first CID with a
// stable sort so entries that start at the same CID keep their file order. FindWidth and
// FindVerticalMetrics answer, among the entries holding a CID, the one that comes first
// in the file, by a binary search over an index built once when the font is read.
#include <array>
#include <cstdint>

#include "pdf/string.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/list.h"
#include "pdf/typed/name.h"
#include "pdf/typed/resources/cidrangeindex.h"
#include "pdf/typed/stream.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_CID_SystemInfo;
class Dictionary_FontDescriptor;

class Dictionary_CID_Font : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_CID_Font, DictionaryBase)
 public:
  Dictionary_CID_Font() = default;
  static constexpr std::int32_t kCIDFontType0 = 0;
  static constexpr std::int32_t kCIDFontType2 = 1;
  static constexpr double kDefaultWidth = 1000.0;
  static constexpr double kDefaultVerticalOrigin = 880.0;
  static constexpr double kDefaultVerticalAdvance = -1000.0;

  // One CID (first == last) or an inclusive range of CIDs.
  struct WidthEntry {
    std::uint32_t First = 0;
    std::uint32_t Last = 0;
    double Width = 0;
  };
  struct VerticalMetricsEntry {
    std::uint32_t First = 0;
    std::uint32_t Last = 0;
    double W1y = 0;  // vertical displacement
    double Vx = 0;   // position vector of the vertical origin
    double Vy = 0;
  };

  std::int32_t CIDFontType = kCIDFontType0;
  Mosk::String BaseFont;
  SwapablePtr<Dictionary_CID_SystemInfo> CIDSystemInfo;
  SwapablePtr<Dictionary_FontDescriptor> FontDescriptor;
  double DW = kDefaultWidth;
  List<WidthEntry> W;
  // The vertical origin's y, then the vertical displacement.
  std::array<double, 2> DW2{kDefaultVerticalOrigin, kDefaultVerticalAdvance};
  List<VerticalMetricsEntry> W2;
  SwapablePtr<Stream> CIDToGIDMapStream;
  SwapablePtr<Name> CIDToGIDMapName;

  // The W entry for `cid`, or null (DW applies).
  const WidthEntry* FindWidth(std::uint32_t cid) const;
  // The width of `cid`: its W entry's, else DW.
  double GetWidth(std::uint32_t cid) const;
  // The W2 entry for `cid`, or null (DW2 applies).
  const VerticalMetricsEntry* FindVerticalMetrics(std::uint32_t cid) const;
  // Sorts W and W2 and rebuilds the look-up indexes; the constructor does it, and a caller
  // that changes W or W2 calls it before the next look-up.
  void IndexMetrics();

 private:
  CIDRangeIndex widthIndex_;
  CIDRangeIndex verticalIndex_;
};

}  // namespace Velmora::Mosk::Sarn
