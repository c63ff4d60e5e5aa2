#pragma once
// Bounds against hostile files, in one place. Every check that enforces one names the
// constant in its error description, so that a test can find it.
#include <cstddef>
#include <cstdint>

namespace Velmora::Mosk::Limits {

// Arrays and dictionaries nested deeper than this are a syntax error.
inline constexpr int kMaxNestingDepth = 256;

// Decoded size of one stream (1 GiB).
inline constexpr std::uint64_t kMaxDecodedStreamSize = std::uint64_t{1} << 30;

// Pixels in one image or page buffer.
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

// Bytes the JBIG2 codec may allocate in all while it decodes one page, beyond twice the page's
// declared bitmap (the page and one region image of its size): symbol and pattern dictionaries,
// its tables and further working images. The codec decodes every pixel it allocates, so this
// bounds its work as well as its memory.
inline constexpr std::uint64_t kMaxJbig2WorkBytes = std::uint64_t{8} << 20;

// Messages the JBIG2 codec may report while it decodes one page. It reports a few for each
// segment and height class; damaged data can keep it in a loop that allocates nothing and
// reports at each turn, and this ends that loop.
inline constexpr std::uint64_t kMaxJbig2Messages = 100000;

// Recursion through forms, patterns, Type 3 glyphs, soft masks, functions and CMap chains.
inline constexpr int kMaxResourceDepth = 32;

// CMaps one CMap may build on through usecmap or UseCMap, counting the CMap itself; a longer
// chain, or one that comes back to a CMap already in it, is a damaged resource.
inline constexpr int kMaxCMapChainDepth = 32;

// Recursion through nested colour spaces.
inline constexpr int kMaxColorSpaceDepth = 8;

// Components of one colour: DeviceN colorants, ICC profile channels.
inline constexpr int kMaxColorComponents = 32;

// Embedded ICC profiles one document keeps open with their transforms; profiles met after
// these are opened for each conversion.
inline constexpr int kMaxCachedIccProfiles = 16;

// Inputs and outputs of one function.
inline constexpr int kMaxFunctionInputs = 32;
inline constexpr int kMaxFunctionOutputs = 32;

// Inputs of one sampled function: an evaluation reads 2^inputs samples per output.
inline constexpr int kMaxSampledFunctionInputs = 16;

// Entries of the PostScript calculator's operand stack; a program that pushes more fails.
inline constexpr int kMaxCalculatorStack = 100;

// Braces of if and ifelse blocks nested inside a calculator program.
inline constexpr int kMaxCalculatorBlockDepth = 64;

// Bytes in one row of image samples.
inline constexpr std::uint64_t kMaxBytesPerLine = 0xFFFFFFFFu;

// Indirect objects read one inside the other (a stream's /Length read while the stream is
// read, an object stream read for one of its members).
inline constexpr int kMaxIndirectReadDepth = 32;

// Decoded object streams a file structure keeps for later reads; each holds a temporary
// file open, so the oldest is dropped beyond this.
inline constexpr int kMaxCachedObjectStreams = 64;

// Streams written inside dictionaries that a lenient read gives objects of their own; each
// is held in memory until the document closes, so past this many they are dropped.
inline constexpr std::size_t kMaxMovedStreams = 10'000;

// Bytes in one string of a trailer's /ID. The standard fixes no length: writers use 16, some
// more; both strings are kept whole and the first goes whole into the file key. A longer
// string marks the /ID as damaged.
inline constexpr std::uint64_t kMaxFileIdLength = 256;

// Highest object number a file may use. No writer makes more, and readers hold object numbers
// in 32 bits: a cross-reference section that names a higher one is damaged (lenient mode
// rebuilds the table), and the rebuild skips object headers that name one.
inline constexpr std::uint64_t kMaxFileObjectNumber = 2'147'483'647;

// Missing object numbers a save turns into free entries of the cross-reference table; a
// table with more gaps (numbers far apart) is written with its gaps left out.
inline constexpr std::uint64_t kMaxFilledXRefGaps = std::uint64_t{1} << 20;

// Cells of a tiling pattern painted for one fill (CountPatternTiles); a fill that needs
// more is painted as a plain fill in the pattern's place instead of looping.
inline constexpr std::uint64_t kMaxPatternTiles = std::uint64_t{1} << 22;

// Levels of a page tree or a form-field hierarchy below its root. Walks through those trees
// also keep the nodes they visited: a node met twice (a Kids or Parent loop) or a tree deeper
// than this is a structure error, so that a damaged tree ends neither in a loop nor in a deep
// recursion.
inline constexpr int kMaxTreeDepth = 256;

// Nodes one walk of a name tree enters; a tree that needs more is a structure error, so that
// a look-up in a huge or hostile tree ends in bounded time.
inline constexpr std::size_t kMaxTreeNodes = 1'000'000;

// Names a named destination may go through before it reaches a destination (a value that is
// itself a name); a longer chain or a loop is not found.
inline constexpr int kMaxDestinationChain = 8;

// Saved graphics states one content may keep on the renderer's q/Q stack at once; a q beyond
// it is ignored together with its matching Q.
inline constexpr std::size_t kMaxGraphicsStateDepth = 4096;

// Lines of the renderer's reference grid in each direction; a grid step that would need more
// draws no grid lines.
inline constexpr double kMaxGridLines = 10000;

// The glyph engine. FreeType is asked for em sizes up to this many pixels; larger glyphs
// are decomposed at this size and scaled up, which keeps FreeType's fixed-point outline
// arithmetic well inside its range.
inline constexpr int kMaxGlyphRequestPixels = 2048;
// Glyph outlines are kept as 26.6 integers shifted left by one bit in 32 bits: coordinates
// are clamped to this many units either side of 0.
inline constexpr double kMaxGlyphCoordinate = 8'000'000.0;
// Page renderer, paths. Device coordinates (pixels) are clamped to this magnitude before
// they reach the rasterizers' 24.8 fixed point or the clip polygons' integers; nothing
// visible lies that far out.
inline constexpr double kMaxDeviceCoordinate = 4'000'000;

// Vertices of one path as the renderer builds it (construction operators and flattened
// curves); further vertices of the same path are dropped.
inline constexpr std::uint64_t kMaxPathVertices = std::uint64_t{1} << 22;

// Dashes one stroke is cut into; a dash pattern that would cut a path into more is
// stroked solid (its dashes would be finer than anything a device shows).
inline constexpr std::uint64_t kMaxStrokeDashes = 1'000'000;

// Cells of a tiling pattern the renderer draws for one painted area; a pattern that would
// need more (tiny steps over a large area) paints nothing and is counted as skipped.
inline constexpr double kMaxRenderedPatternCells = 1'000'000;

// Flat pieces the renderer cuts the patches of one patch-mesh shading into; past this
// budget the remaining patches are filled flat with their first corner's colour.
inline constexpr std::uint64_t kMaxPatchPieces = 4'000'000;

// Entries of a dash pattern an annotation's border style is given; a longer pattern is
// refused when set.
inline constexpr std::size_t kMaxDashEntries = 255;

}  // namespace Velmora::Mosk::Limits
