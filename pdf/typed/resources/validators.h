#pragma once
// Validators of colour spaces, functions, ICC profiles, images, tiling patterns and shadings. The typed classes carry what a
// file says; these tell a consumer, before it allocates or recurses anything, whether an
// object can be used and with what sizes. Colour conversion, the function evaluator and
// the renderer call them first and trust the figures they give.
//
// Each follows references through the typed handles (loading what it needs, pinned while
// it works on it), bounded by the limits of pdf/limits.h: colour spaces nested deeper than
// Limits::kMaxColorSpaceDepth, stitching functions deeper than Limits::kMaxResourceDepth,
// and any object met again on its own path (a cycle) make the whole unusable. An object
// that fails to load is unusable, with its load error as the reason. Objects shared along
// several paths are checked once. Validators never throw for what a file holds.
#include <cstdint>

#include "pdf/error.h"
#include "pdf/limits.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/list.h"
#include "pdf/typed/resources/function.h"
#include "pdf/typed/resources/streamiccprofile.h"

namespace Velmora::Mosk::Sarn {

struct FunctionCheck {
  bool usable = false;
  Error reason;  // why not, when not usable
  std::uint32_t inputs = 0;
  std::uint32_t outputs = 0;
  // Sampled functions: the samples of the table (the product of Size, times the outputs)
  // and the bytes they take at BitsPerSample. At most the stream's data when usable.
  std::uint64_t sampleCount = 0;
  std::uint64_t sampleBytes = 0;
};

// Usable when: at most Limits::kMaxFunctionInputs inputs and kMaxFunctionOutputs outputs;
// sampled: Size has one value of at least 1 per input, BitsPerSample is one of the standard
// widths, Encode and Decode are empty or of their full length, and the sample table
// (computed in 64 bits with overflow checks) is no longer than the data; exponential: one
// input and C0 and C1 of one length, which is Range's output count when Range is given;
// stitching: one input, Bounds and Encode fitting the sub-functions, and every sub-function
// usable, of one input and the same outputs; PostScript: a Range.
FunctionCheck ValidateFunction(const SwapablePtr<Function>& function);
FunctionCheck ValidateFunction(const Function& function);

struct ICCProfileCheck {
  static constexpr int kProfile = 0;    // use the profile with its N
  static constexpr int kAlternate = 1;  // N is unusable: use the Alternate space
  static constexpr int kDevice = 2;     // N is unusable and no Alternate: the device space of
                                        // as many components as Range has pairs

  bool usable = false;
  Error reason;
  int source = kProfile;
  std::uint32_t components = 0;
  // kDevice: ColorSpace::kDeviceGray, kDeviceRGB or kDeviceCMYK.
  std::uint32_t deviceFamily = 0;
  // Range holds exactly one pair per component; otherwise the consumer takes 0 to 1.
  bool rangeFits = false;
};

// N of 1, 3 or 4: usable as it is. Another N falls back to the Alternate space (when it is
// usable and neither Indexed nor Pattern), then to DeviceGray, DeviceRGB or DeviceCMYK when
// Range has 1, 3 or 4 pairs; else unusable.
ICCProfileCheck ValidateICCProfile(const SwapablePtr<Stream_ICC_Profile>& profile);

struct ColorSpaceCheck {
  bool usable = false;
  Error reason;
  std::uint32_t family = 0;
  // Components of one colour in the space. Pattern: those of its underlying space, 0
  // without one.
  std::uint32_t components = 0;
  // Indexed: the base's components, the lookup table's full size ((hival + 1) x base
  // components) and how many of its bytes the file gives (at most the full size). The
  // bytes past those read as 0.
  std::uint32_t baseComponents = 0;
  std::uint64_t lookupSize = 0;
  std::uint64_t lookupBytes = 0;
  // ICCBased: how the profile is used.
  ICCProfileCheck profile;
};

// The component count resolved through bases, alternates and profiles. Unusable: a base,
// alternate, profile or tint transform that is missing or unusable; an Indexed or Pattern
// space as an Indexed base or as a Separation or DeviceN alternate (or under a Pattern); a
// tint transform whose inputs are not the space's components or whose outputs are fewer
// than the alternate's; a DeviceN of no colorants or of more than
// Limits::kMaxColorComponents.
ColorSpaceCheck ValidateColorSpace(const SwapablePtr<ColorSpace>& space);
ColorSpaceCheck ValidateColorSpace(const ColorSpace& space);

class Stream_XObject_Image;  // pdf/typed/resources/streamxobjectimage.h

struct ImageCheck {
  bool usable = false;
  Error reason;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bitsPerComponent = 0;
  // Per pixel: 1 for an image mask, else the colour space's.
  std::uint32_t components = 0;
  // The colour space's check (not made for an image mask).
  ColorSpaceCheck colorSpace;
  // ceil(width x bitsPerComponent x components / 8), and that times the height.
  std::uint64_t rowBytes = 0;
  std::uint64_t expectedBytes = 0;
  // How many of the expected bytes the data gives, and how many it lacks: the missing
  // samples read as 0. Data beyond the expected bytes is not used.
  std::uint64_t givenBytes = 0;
  std::uint64_t shortfall = 0;
  // Two values per component: the image's Decode, or the default of its colour space when
  // the Decode is absent or of the wrong length (decodeIgnored tells the latter).
  List<double> decode;
  bool decodeIgnored = false;
};

// Usable when Width and Height are at least 1 and their product (in 64 bits) is within
// `maxPixels` (Limits::kMaxPixels unless a caller that never holds the image's pixels at
// full size asks for more; each side stays below 2^32 whatever it asks); BitsPerComponent
// is 1, 2, 4, 8 or 16 (1 for an image mask); and, unless the image is a mask, its colour
// space is usable and not a Pattern space. Short data does not make an image unusable: the
// shortfall is given. Nothing is allocated from the image's figures.
ImageCheck ValidateImage(const SwapablePtr<Stream_XObject_Image>& image,
                         std::uint64_t maxPixels = Limits::kMaxPixels);
ImageCheck ValidateImage(const Stream_XObject_Image& image, std::uint64_t maxPixels = Limits::kMaxPixels);

class Stream_Pattern_Type1;  // pdf/typed/resources/streampatterntype1.h
class Shading;               // pdf/typed/resources/shading.h

struct TilingPatternCheck {
  bool usable = false;
  Error reason;
  // The cell's bounding box, normalised (x0 <= x1, y0 <= y1), and the steps between cells.
  double bbox[4] = {0, 0, 0, 0};
  double xStep = 0;
  double yStep = 0;
};

// Usable when XStep and YStep are finite and not 0, and the BBox and Matrix are finite.
// A pattern whose steps fail would make a tiling loop endless.
TilingPatternCheck ValidateTilingPattern(const SwapablePtr<Stream_Pattern_Type1>& pattern);
TilingPatternCheck ValidateTilingPattern(const Stream_Pattern_Type1& pattern);

// How many cells of a usable pattern touch the area [x0 x1] x [y0 y1], given in pattern
// space: the columns times the rows, computed without overflow and saturating at
// UINT64_MAX; 0 for an unusable pattern or an area that is not finite. A painter compares it
// with Limits::kMaxPatternTiles before it loops, and paints a plain fill above it.
std::uint64_t CountPatternTiles(const TilingPatternCheck& check, double x0, double y0, double x1, double y1);

struct ShadingCheck {
  bool usable = false;
  Error reason;
  std::int32_t type = 0;
  ColorSpaceCheck colorSpace;
  // Colour components of one point: the colour space's.
  std::uint32_t components = 0;
  // Whether the colour is given by the Function (one parametric value per vertex) or by the
  // components themselves.
  bool hasFunction = false;
  // Meshes: the values in the data of one vertex's colour (1 with a Function, else the
  // components), and Decode's pairs.
  std::uint32_t colorValues = 0;
  // Types 4 and 5: the bytes of one vertex (each vertex starts on a byte boundary) and the
  // whole vertices the data holds; type 5 also the whole rows. Types 6 and 7: the whole
  // patches (each starts on a byte boundary; a patch with a flag other than 0 continues the
  // previous one and holds fewer points). A mesh reader reads no further than these.
  std::uint64_t vertexBytes = 0;
  std::uint64_t vertices = 0;
  std::uint64_t rows = 0;
  std::uint64_t patches = 0;
  // Bytes of the data those whole vertices or patches use; the rest is not read.
  std::uint64_t usedBytes = 0;
};

// Usable when the colour space is usable and not a Pattern space; the Function (required
// for types 1 to 3) is one usable function of as many outputs as the space has components
// or an array of that many usable one-output functions, each of two inputs for type 1 and
// one otherwise; Coords holds four (type 2) or six (type 3) values; and, for meshes,
// BitsPerCoordinate, BitsPerComponent and BitsPerFlag hold allowed widths, Decode holds
// 2 x (2 + colour values) numbers, and for type 5 VerticesPerRow is at least 2. Data that
// ends inside a vertex or patch does not make a mesh unusable: the counts tell what is
// whole.
ShadingCheck ValidateShading(const SwapablePtr<Shading>& shading);
ShadingCheck ValidateShading(const Shading& shading);

}  // namespace Velmora::Mosk::Sarn
