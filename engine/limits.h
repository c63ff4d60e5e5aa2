#pragma once
// Bounds against hostile input to the conversion engine, in one place. Every check that
// enforces one names the constant in its error description, so that a test can find it.
#include <cstddef>
#include <cstdint>

namespace Velmora::Tolk::Limits {

// Largest XML file (options files, conversion templates) the engine parses: 8 MiB. Real
// files are a few kilobytes to a few hundred.
inline constexpr std::uint64_t kMaxXmlFileSize = std::uint64_t{8} << 20;

// Elements nested deeper than this make an XML file malformed.
inline constexpr int kMaxXmlDepth = 256;

// Character data one XML document may deliver after entity expansion: 16 MiB. Expat's own
// amplification limits stop entity bombs early; this bounds what is left.
inline constexpr std::uint64_t kMaxXmlTextSize = std::uint64_t{16} << 20;

// Pixels in one raster image the engine holds or encodes (2^28: an A0 page at 600 dpi has
// about 2^29, a letter page at 1200 dpi 2^27). Every buffer of an image is sized from its
// pixels, so this bounds them all.
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

}  // namespace Velmora::Tolk::Limits

namespace Velmora::Tolk::Limits {

// Largest page size and origin, in page units, that a page keeps from its file (2^24, about
// 5.9 km at 72 units an inch): box values and UserUnit are clamped to it before they go into
// the page's 32-bit fields, so every later product of them stays far inside 64 bits.
inline constexpr std::int64_t kMaxPageUnits = std::int64_t{1} << 24;

}  // namespace Velmora::Tolk::Limits

namespace Velmora::Tolk::Limits {

// Steps the line reordering of one page's glyphs may take (2^27). A dense real page of 10,000
// glyphs drawn in the worst order takes about 5 * 10^7; past the budget the remaining glyphs
// keep their drawing order.
inline constexpr std::uint64_t kMaxGlyphOrderSteps = std::uint64_t{1} << 27;

}  // namespace Velmora::Tolk::Limits

namespace Velmora::Tolk::Limits {

// Cells of a page's occupancy grid (2^26, 256 MiB of 32-bit cells): a grid has a cell per page
// unit, so an A0 page needs 2^22. A larger page gets no grid and its glyphs no column gaps.
inline constexpr std::int64_t kMaxGridCells = std::int64_t{1} << 26;

}  // namespace Velmora::Tolk::Limits

namespace Velmora::Tolk::Limits {

// Turns the automatic rotation may give one page in one drawing: each turn draws the page
// again, and a page whose glyph counts keep asking for a turn would otherwise never end.
inline constexpr int kMaxAutoRotations = 3;

}  // namespace Velmora::Tolk::Limits

namespace Velmora::Tolk::Limits {

// Points of one painted path the graphic-line collectors take, and beyond which the shape
// statistics count a fill as complex without testing its edges pair by pair (that test costs
// the square of the points).
inline constexpr std::size_t kMaxPathPoints = 5000;

}  // namespace Velmora::Tolk::Limits
