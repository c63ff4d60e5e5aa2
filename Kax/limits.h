#pragma once
// Limits the application keeps against hostile files.
#include <cstdint>

namespace Velmora::Kax::Limits {

// The most pixels a page image of a document view may have (2^26, 256 MB as 32-bit pixels).
// A page's size comes from its file (MediaBox, UserUnit) times the zoom, so a crafted page
// could otherwise make the render thread allocate gigabytes; a larger page is drawn at the
// largest size of its aspect within this cap and stretched over its rectangle.
inline constexpr std::int64_t kMaxViewImagePixels = std::int64_t(1) << 26;

// The most elements one squiggle or one cloudy edge of an annotation may have. Their number
// grows with the length of the line, which a file sets, so a rectangle or a vertex at 1e9
// would otherwise ask for billions; beyond the cap the line is drawn straight.
inline constexpr std::int64_t kMaxAnnotationPathElements = 100000;

// The largest point size of a stamp's text. The size follows the height of the stamp's
// rectangle, which a file sets, so a crafted rectangle would otherwise ask for a font of
// millions of points.
inline constexpr int kMaxStampPointSize = 1000;

// How far a walk along the reply and group links of annotations goes: levels below the
// annotation it starts from, and annotations in all. The links are IRT entries, which a file
// sets: an annotation may answer itself, two may answer each other, or a chain may run
// thousands deep; each walk visits an annotation once and leaves out what lies beyond these.
inline constexpr int kMaxAnnotationThreadDepth = 64;
inline constexpr int kMaxAnnotationThreadSize = 1000;

// The zoom factors a document view offers (the zoom box's 5 % to 400 %). The settings file
// holds the zoom new views start with; a value outside these is not taken from it.
inline constexpr double kMinViewZoom = 0.05;
inline constexpr double kMaxViewZoom = 4.0;

}  // namespace Velmora::Kax::Limits
