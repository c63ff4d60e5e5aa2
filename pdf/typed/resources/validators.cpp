/*
 * Decides whether functions, colour spaces, ICC profiles, images, tiling patterns and shadings can
 * be used, and works out the counts and sizes a consumer needs. A check returns a result with its
 * usable flag set, or one that carries an Error as its reason. The overloads that take a handle
 * load and pin the object, then a body does the arithmetic. Nested functions and colour spaces go
 * through a Walker, which remembers what it has visited; images and shadings build on the colour
 * space result. CountPatternTiles works from a finished tiling check.
 */
#include "pdf/typed/resources/validators.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <typeinfo>

#include "pdf/limits.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/shading.h"
#include "pdf/typed/resources/streampatterntype1.h"
#include "pdf/typed/resources/streamxobjectimage.h"

namespace Velmora::Mosk::Sarn {

namespace {

constexpr const char* kValidateFunction = "Velmora::Mosk::Sarn::ValidateFunction";
constexpr const char* kValidateColorSpace = "Velmora::Mosk::Sarn::ValidateColorSpace";
constexpr const char* kValidateICCProfile = "Velmora::Mosk::Sarn::ValidateICCProfile";
constexpr const char* kValidateImage = "Velmora::Mosk::Sarn::ValidateImage";
constexpr const char* kValidateTilingPattern = "Velmora::Mosk::Sarn::ValidateTilingPattern";
constexpr const char* kValidateShading = "Velmora::Mosk::Sarn::ValidateShading";

Error Unusable(const char* function, int line, std::string why) {
  return Error(ERR_PDF_RESOURCE_DAMAGED, function, line, 0, std::move(why));
}

// A refusal is a default-made Check plus a reason. The usable flag is not touched, so a Check type
// has to start out with it false.
template <class Check>
Check Refused(const char* function, int line, std::string why) {
  Check check;
  check.reason = Unusable(function, line, std::move(why));
  return check;
}

// Passes an inner failure outwards unchanged, so an image refused for its colour space's tint
// function still carries the function's own reason.
template <class Check>
Check Refused(Error reason) {
  Check check;
  check.reason = std::move(reason);
  return check;
}

// One walk over a graph of colour spaces and functions. An object is known by its
// representation: one per indirect object, so a reference back to an object still being
// checked is seen, and a shared one is checked once.
class Walker {
 public:
  FunctionCheck CheckFunction(const SwapablePtr<Function>& pointer, int depth) {
    return Visit<FunctionCheck>(pointer, depth, Limits::kMaxResourceDepth, functions_, kValidateFunction,
                                "a stitching function among its own sub-functions",
                                "functions nested deeper than Limits::kMaxResourceDepth (" +
                                    std::to_string(Limits::kMaxResourceDepth) + ")",
                                [&](const Function& f) { return CheckFunctionBody(f, depth); });
  }

  FunctionCheck CheckFunctionBody(const Function& f, int depth);

  ColorSpaceCheck CheckSpace(const SwapablePtr<ColorSpace>& pointer, int depth) {
    return Visit<ColorSpaceCheck>(pointer, depth, Limits::kMaxColorSpaceDepth, spaces_, kValidateColorSpace,
                                  "a colour space that refers back to itself",
                                  "colour spaces nested deeper than Limits::kMaxColorSpaceDepth (" +
                                      std::to_string(Limits::kMaxColorSpaceDepth) + ")",
                                  [&](const ColorSpace& s) { return CheckSpaceBody(s, depth); });
  }

  ColorSpaceCheck CheckSpaceBody(const ColorSpace& space, int depth);

  ICCProfileCheck CheckProfile(const SwapablePtr<Stream_ICC_Profile>& pointer, int depth) {
    return Visit<ICCProfileCheck>(pointer, depth, Limits::kMaxColorSpaceDepth, profiles_, kValidateICCProfile,
                                  "an ICC profile that refers back to itself",
                                  "colour spaces nested deeper than Limits::kMaxColorSpaceDepth (" +
                                      std::to_string(Limits::kMaxColorSpaceDepth) + ")",
                                  [&](const Stream_ICC_Profile& p) { return CheckProfileBody(p, depth); });
  }

  ICCProfileCheck CheckProfileBody(const Stream_ICC_Profile& profile, int depth);

 private:
  template <class Check>
  struct Seen {
    // False while the object's body is still running; meeting the entry in that state means the
    // walk has come back to an ancestor.
    bool done = false;
    Check check;
  };
  template <class Check>
  using SeenMap = std::map<const Memory::ObjRep*, Seen<Check>>;

  // Loads `pointer`'s object (pinned while `body` works on it) and checks it once.
  template <class Check, class T, class Body>
  Check Visit(const SwapablePtr<T>& pointer, int depth, int limit, SeenMap<Check>& seen, const char* function,
              const char* cycle, const std::string& tooDeep, Body body) {
    if (pointer.IsNull())
      return Refused<Check>(function, __LINE__, std::string("missing ") + T::GetTypeName());
    const Memory::ObjRep* rep = pointer.GetRep();
    // The memory is asked before the depth limit, so an object already checked gives its stored
    // answer even when met again at a greater depth.
    if (auto it = seen.find(rep); it != seen.end()) {
      if (!it->second.done) return Refused<Check>(function, __LINE__, cycle);
      return it->second.check;
    }
    // This refusal is not stored under the object, so a shorter path met later can still check it.
    if (depth >= limit) return Refused<Check>(function, __LINE__, tooDeep);
    // Makes an entry with done false. It has to exist before the body runs, or a stitching
    // function listing itself would recurse until the depth limit.
    seen[rep];
    // A copy of the handle keeps a direct object alive even if its holder is swapped out.
    const SwapablePtr<T> held = pointer;
    Check check;
    try {
      // Loading happens under these handlers, when the handle is dereferenced, so an object of the
      // wrong kind or a damaged one becomes a refusal and does not unwind the walk.
      Memory::AutoLockPtr pin(held);
      check = body(*held);
    } catch (const std::bad_cast&) {
      // Before the error records: a bad cast is also one, but says less.
      check = Refused<Check>(function, __LINE__, std::string("not a ") + T::GetTypeName());
    } catch (const Error& e) {
      check = Refused<Check>(e);
    } catch (const std::bad_alloc&) {
      check = Refused<Check>(Error(ERR_NOT_ENOUGH_MEMORY, function, __LINE__));
    }
    // Refusals are stored as well as successes, so a damaged function shared by several spaces is
    // checked once and gives the same reason each time.
    Seen<Check>& entry = seen[rep];
    entry.done = true;
    entry.check = check;
    return check;
  }

  // One memory per result type, kept for the life of the Walker. The keys are plain addresses and
  // own nothing, so a Walker must not be reused once the objects it has seen may be gone.
  SeenMap<FunctionCheck> functions_;
  SeenMap<ColorSpaceCheck> spaces_;
  SeenMap<ICCProfileCheck> profiles_;
};

FunctionCheck Walker::CheckFunctionBody(const Function& f, int depth) {
  auto refuse = [](int line, std::string why) {
    return Refused<FunctionCheck>(kValidateFunction, line, why);
  };
  FunctionCheck check;
  // Domain holds a pair per input and Range a pair per output: four and six values mean two inputs
  // and three outputs. Range may be empty here, since only some function types need one.
  if (f.Domain.empty() || f.Domain.size() % 2 != 0) return refuse(__LINE__, "Domain of odd or no length");
  if (f.Range.size() % 2 != 0) return refuse(__LINE__, "Range of odd length");
  const std::size_t m = f.Domain.size() / 2;
  const std::size_t n = f.Range.size() / 2;
  if (m > static_cast<std::size_t>(Limits::kMaxFunctionInputs))
    return refuse(__LINE__, std::to_string(m) + " inputs, more than Limits::kMaxFunctionInputs (" +
                                std::to_string(Limits::kMaxFunctionInputs) + ")");
  auto tooManyOutputs = [&](std::size_t outputs) {
    return refuse(__LINE__, std::to_string(outputs) + " outputs, more than Limits::kMaxFunctionOutputs (" +
                                std::to_string(Limits::kMaxFunctionOutputs) + ")");
  };
  check.inputs = static_cast<std::uint32_t>(m);
  switch (f.FunctionType) {
    case Function::kSampled: {
      if (n == 0) return refuse(__LINE__, "sampled function without Range");
      if (n > static_cast<std::size_t>(Limits::kMaxFunctionOutputs)) return tooManyOutputs(n);
      if (f.Size.size() != m) return refuse(__LINE__, "Size does not have one value per input");
      if (!Function::IsSampleWidth(f.BitsPerSample))
        return refuse(__LINE__, "BitsPerSample " + std::to_string(f.BitsPerSample));
      if (!f.SampledEncode.empty() && f.SampledEncode.size() != 2 * m)
        return refuse(__LINE__, "Encode length");
      if (!f.Decode.empty() && f.Decode.size() != 2 * n) return refuse(__LINE__, "Decode length");
      // Counts each output value as a sample: three outputs over a Size of 255 make 765. At 12
      // bits these take 9180 bits, which round up to 1148 bytes.
      std::uint64_t samples = n;
      for (const std::uint32_t size : f.Size) {
        if (size < 1) return refuse(__LINE__, "Size below 1");
        // Size values come from the file and their product can pass 2^64; a wrapped product would
        // look small and slip past the comparison with the data.
        if (__builtin_mul_overflow(samples, std::uint64_t{size}, &samples))
          return refuse(__LINE__, "sample table too large to count");
      }
      std::uint64_t bits = 0;
      if (__builtin_mul_overflow(samples, std::uint64_t{f.BitsPerSample}, &bits))
        return refuse(__LINE__, "sample table too large to count");
      const std::uint64_t bytes = bits / 8 + (bits % 8 != 0);
      if (bytes > f.Data.size())
        return refuse(__LINE__, "sample table of " + std::to_string(bytes) + " bytes over " +
                                    std::to_string(f.Data.size()) + " bytes of data");
      check.sampleCount = samples;
      check.sampleBytes = bytes;
      check.outputs = static_cast<std::uint32_t>(n);
      break;
    }
    case Function::kExponential: {
      if (m != 1) return refuse(__LINE__, "exponential function of more than one input");
      if (f.C0.size() != f.C1.size()) return refuse(__LINE__, "C0 and C1 differ in length");
      // Range is optional here, so it is compared only when given; the output count comes from C0.
      if (n != 0 && f.C0.size() != n) return refuse(__LINE__, "C0 and C1 differ in length from Range");
      if (f.C0.empty()) return refuse(__LINE__, "C0 and C1 empty");
      if (f.C0.size() > static_cast<std::size_t>(Limits::kMaxFunctionOutputs))
        return tooManyOutputs(f.C0.size());
      check.outputs = static_cast<std::uint32_t>(f.C0.size());
      break;
    }
    case Function::kStitching: {
      if (m != 1) return refuse(__LINE__, "stitching function of more than one input");
      const std::size_t k = f.Functions.size();
      // Three sub-functions need two Bounds and six Encode values. The zero test stands first
      // because k - 1 on an unsigned 0 would wrap.
      if (k == 0 || f.Bounds.size() != k - 1 || f.StitchingEncode.size() != 2 * k)
        return refuse(__LINE__, "Bounds or Encode do not fit the sub-functions");
      if (n > static_cast<std::size_t>(Limits::kMaxFunctionOutputs)) return tooManyOutputs(n);
      // Starts from Range when there is one. Otherwise it is 0 and the first sub-function sets the
      // count, which the later ones have to match.
      std::size_t outputs = n;
      for (const SwapablePtr<Function>& sub : f.Functions) {
        FunctionCheck inner = CheckFunction(sub, depth + 1);
        if (!inner.usable) return Refused<FunctionCheck>(inner.reason);
        if (inner.inputs != 1) return refuse(__LINE__, "sub-function of more than one input");
        if (outputs == 0) outputs = inner.outputs;
        if (inner.outputs != outputs) return refuse(__LINE__, "sub-functions differ in outputs");
      }
      check.outputs = static_cast<std::uint32_t>(outputs);
      break;
    }
    case Function::kPostScript:
      if (n == 0) return refuse(__LINE__, "PostScript function without Range");
      if (n > static_cast<std::size_t>(Limits::kMaxFunctionOutputs)) return tooManyOutputs(n);
      check.outputs = static_cast<std::uint32_t>(n);
      break;
    default:
      return refuse(__LINE__, "FunctionType " + std::to_string(f.FunctionType));
  }
  check.usable = true;
  return check;
}

// A base or alternate that cannot stand under another space.
bool IsSpecialBase(std::uint32_t family) {
  return family == ColorSpace::kIndexed || family == ColorSpace::kPattern;
}

ColorSpaceCheck Walker::CheckSpaceBody(const ColorSpace& space, int depth) {
  auto refuse = [](int line, std::string why) {
    return Refused<ColorSpaceCheck>(kValidateColorSpace, line, why);
  };
  ColorSpaceCheck check;
  check.family = space.FamilyCode;
  // A Separation or DeviceN space of `components` over its alternate through `tint`.
  auto checkTinted = [&](const SwapablePtr<ColorSpace>& alternate, const SwapablePtr<Function>& tint,
                         std::uint32_t components) -> Error {
    ColorSpaceCheck under = CheckSpace(alternate, depth + 1);
    if (!under.usable) return under.reason;
    if (IsSpecialBase(under.family))
      return Unusable(kValidateColorSpace, __LINE__, "Indexed or Pattern alternate");
    // Functions have a depth count of their own, so the tint transform starts at 0 however deep
    // the colour space lies.
    FunctionCheck function = CheckFunction(tint, 0);
    if (!function.usable) return function.reason;
    if (function.inputs != components)
      return Unusable(kValidateColorSpace, __LINE__, "tint transform inputs differ from the colorants");
    // Surplus outputs pass: four outputs over a three-component alternate are accepted, two are
    // not.
    if (function.outputs < under.components)
      return Unusable(kValidateColorSpace, __LINE__, "tint transform gives fewer outputs than the alternate");
    return {};
  };
  switch (space.FamilyCode) {
    case ColorSpace::kDeviceGray:
    case ColorSpace::kCalGray:
      check.components = 1;
      break;
    case ColorSpace::kDeviceRGB:
    case ColorSpace::kCalRGB:
    case ColorSpace::kLab:
      check.components = 3;
      break;
    case ColorSpace::kDeviceCMYK:
      check.components = 4;
      break;
    case ColorSpace::kICCBased:
      // The count comes from the check and not from N, because a profile with an unusable N may
      // stand on its Alternate or its Range.
      check.profile = CheckProfile(space.ICCProfile, depth + 1);
      if (!check.profile.usable) return Refused<ColorSpaceCheck>(check.profile.reason);
      check.components = check.profile.components;
      break;
    case ColorSpace::kIndexed: {
      ColorSpaceCheck base = CheckSpace(space.IndexedBase, depth + 1);
      if (!base.usable) return Refused<ColorSpaceCheck>(base.reason);
      if (IsSpecialBase(base.family)) return refuse(__LINE__, "Indexed or Pattern base of an Indexed space");
      check.components = 1;
      check.baseComponents = base.components;
      // Entries run from 0 to HiVal, hence the + 1: a HiVal of 255 over an RGB base needs 256 * 3
      // = 768 bytes. Widening to 64 bits first keeps the addition from wrapping.
      check.lookupSize = (std::uint64_t{space.HiVal} + 1) * base.components;
      std::uint64_t given = space.LookupBytes.size();
      // A lookup stream takes the place of LookupBytes when present. It is loaded here, and a
      // failure to load is caught in Visit or by the public overload.
      if (space.LookupStream.IsNotNull()) {
        const SwapablePtr<Stream> lookup = space.LookupStream;
        Memory::AutoLockPtr pin(lookup);
        given = lookup->Data.size();
      }
      // A short table does not make the space unusable; lookupBytes below lookupSize tells the
      // consumer that entries are missing.
      check.lookupBytes = std::min(given, check.lookupSize);
      break;
    }
    case ColorSpace::kPattern:
      // Without a base the space is still usable and the component count keeps its initial value;
      // with one, it is the base's count, for colouring uncoloured patterns.
      if (space.PatternBase.IsNotNull()) {
        ColorSpaceCheck under = CheckSpace(space.PatternBase, depth + 1);
        if (!under.usable) return Refused<ColorSpaceCheck>(under.reason);
        if (under.family == ColorSpace::kPattern) return refuse(__LINE__, "Pattern under a Pattern space");
        check.components = under.components;
      }
      break;
    case ColorSpace::kSeparation:
      if (Error e = checkTinted(space.SeparationAlternate, space.SeparationTintTransform, 1); !e.IsEmpty())
        return Refused<ColorSpaceCheck>(e);
      check.components = 1;
      break;
    case ColorSpace::kDeviceN: {
      const std::size_t count = space.ColorantNames.size();
      if (count == 0) return refuse(__LINE__, "DeviceN without colorants");
      if (count > static_cast<std::size_t>(Limits::kMaxColorComponents))
        return refuse(__LINE__, std::to_string(count) +
                                    " colorants, more than Limits::kMaxColorComponents (" +
                                    std::to_string(Limits::kMaxColorComponents) + ")");
      const auto components = static_cast<std::uint32_t>(count);
      if (Error e = checkTinted(space.DeviceNAlternate, space.DeviceNTintTransform, components); !e.IsEmpty())
        return Refused<ColorSpaceCheck>(e);
      check.components = components;
      break;
    }
    default:
      return refuse(__LINE__, "family " + std::to_string(space.FamilyCode));
  }
  check.usable = true;
  return check;
}

ICCProfileCheck Walker::CheckProfileBody(const Stream_ICC_Profile& profile, int depth) {
  ICCProfileCheck check;
  // The first choice: N alone decides, and the profile's bytes are not looked into. A Range that
  // does not fit leaves the profile usable: N = 3 with four values only makes rangeFits false.
  if (profile.N == 1 || profile.N == 3 || profile.N == 4) {
    check.usable = true;
    check.source = ICCProfileCheck::kProfile;
    check.components = static_cast<std::uint32_t>(profile.N);
    check.rangeFits = profile.Range.size() == 2 * check.components;
    return check;
  }
  if (profile.Alternate.IsNotNull()) {
    // A failed Alternate is not an error yet; its reason is dropped and the Range gets its turn.
    ColorSpaceCheck alternate = CheckSpace(profile.Alternate, depth + 1);
    if (alternate.usable && !IsSpecialBase(alternate.family)) {
      check.usable = true;
      check.source = ICCProfileCheck::kAlternate;
      check.components = alternate.components;
      return check;
    }
  }
  // The last resort takes the component count from Range: N = 2 with six values gives three pairs
  // and DeviceRGB. An N of 2 without a Range in the file got two default pairs from the loader and
  // is refused. An odd length counts as 0 pairs.
  const std::size_t pairs = profile.Range.size() % 2 == 0 ? profile.Range.size() / 2 : 0;
  if (pairs == 1 || pairs == 3 || pairs == 4) {
    check.usable = true;
    check.source = ICCProfileCheck::kDevice;
    check.components = static_cast<std::uint32_t>(pairs);
    check.deviceFamily = pairs == 1   ? ColorSpace::kDeviceGray
                         : pairs == 3 ? ColorSpace::kDeviceRGB
                                      : ColorSpace::kDeviceCMYK;
    check.rangeFits = true;
    return check;
  }
  return Refused<ICCProfileCheck>(kValidateICCProfile, __LINE__,
                                  "ICC profile with N " + std::to_string(profile.N) +
                                      ", no usable Alternate and no Range of 1, 3 or 4 pairs");
}

// The Decode of an image whose colour space is `space` (checked as `check`): 0 1 per
// component, 0 to 2^bits - 1 for Indexed, the L, a and b ranges for Lab, and the profile's
// Range for ICCBased when it has one pair per component.
List<double> DefaultDecode(const ColorSpace& space, const ColorSpaceCheck& check, std::uint32_t bits) {
  List<double> decode;
  switch (space.FamilyCode) {
    case ColorSpace::kIndexed:
      // Indexed samples are palette positions and stay unscaled: 8 bits give 0 255, so sample 7
      // means entry 7.
      decode = {0, static_cast<double>((std::uint32_t{1} << bits) - 1)};
      return decode;
    case ColorSpace::kLab:
      decode = {0,
                100,
                space.CIEParameters[0],
                space.CIEParameters[1],
                space.CIEParameters[2],
                space.CIEParameters[3]};
      return decode;
    case ColorSpace::kICCBased:
      if (check.profile.source == ICCProfileCheck::kProfile && check.profile.rangeFits &&
          space.ICCProfile.IsNotNull()) {
        const SwapablePtr<Stream_ICC_Profile> profile = space.ICCProfile;
        Memory::AutoLockPtr pin(profile);
        return profile->Range;
      }
      break;
    default:
      break;
  }
  decode.reserve(2 * check.components);
  for (std::uint32_t i = 0; i < check.components; ++i) {
    decode.push_back(0);
    decode.push_back(1);
  }
  return decode;
}

ImageCheck CheckImageBody(const Stream_XObject_Image& image, std::uint64_t maxPixels) {
  auto refuse = [](int line, std::string why) { return Refused<ImageCheck>(kValidateImage, line, why); };
  // Both sides are tested first, because a negative one cast to unsigned below would become a huge
  // number.
  if (image.Width < 1) return refuse(__LINE__, "Width " + std::to_string(image.Width) + " below 1");
  if (image.Height < 1) return refuse(__LINE__, "Height " + std::to_string(image.Height) + " below 1");
  std::uint64_t pixels = 0;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(image.Width),
                             static_cast<std::uint64_t>(image.Height), &pixels) ||
      pixels > maxPixels) {
    return refuse(__LINE__,
                  std::to_string(image.Width) + " x " + std::to_string(image.Height) + " pixels, more than " +
                      (maxPixels == Limits::kMaxPixels ? "Limits::kMaxPixels (" : "the bound asked for (") +
                      std::to_string(maxPixels) + ")");
  }
  // Only a bound above Limits::kMaxPixels lets a side this long through the product.
  constexpr std::int64_t kLargestSide = 0xFFFFFFFF;
  // The product alone does not bound each side: 2^33 x 1 passes a maxPixels of 2^34. The sides are
  // narrowed to 32 bits next, so such a one has to stop here.
  if (image.Width > kLargestSide || image.Height > kLargestSide) {
    return refuse(__LINE__, std::to_string(image.Width) + " x " + std::to_string(image.Height) +
                                " pixels, a side of 2^32 or more");
  }
  ImageCheck check;
  check.width = static_cast<std::uint32_t>(image.Width);
  check.height = static_cast<std::uint32_t>(image.Height);
  const std::int64_t bits = image.BitsPerComponent;
  // A stencil mask has one 1-bit component and its ColorSpace is not looked at.
  if (image.ImageMask) {
    if (bits != 1) return refuse(__LINE__, "image mask of BitsPerComponent " + std::to_string(bits));
    check.components = 1;
    check.decode = {0, 1};
  } else {
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)
      return refuse(__LINE__, "BitsPerComponent " + std::to_string(bits));
    if (image.ColorSpace.IsNull()) return refuse(__LINE__, "no colour space");
    const SwapablePtr<ColorSpace> space = image.ColorSpace;
    check.colorSpace = ValidateColorSpace(space);
    if (!check.colorSpace.usable) return Refused<ImageCheck>(check.colorSpace.reason);
    if (check.colorSpace.family == ColorSpace::kPattern) return refuse(__LINE__, "Pattern colour space");
    check.components = check.colorSpace.components;
    Memory::AutoLockPtr pin(space);
    check.decode = DefaultDecode(*space, check.colorSpace, static_cast<std::uint32_t>(bits));
  }
  check.bitsPerComponent = static_cast<std::uint32_t>(bits);
  if (!image.Decode.empty()) {
    // Three components need six values. A Decode of another length does not refuse the image: the
    // default stays and decodeIgnored reports it.
    if (image.Decode.size() == 2 * std::size_t{check.components}) {
      check.decode = image.Decode;
    } else {
      check.decodeIgnored = true;
    }
  }
  // Within Limits::kMaxPixels the width is at most 2^28, bits 16 and components
  // Limits::kMaxColorComponents: no overflow below 2^64. A caller asking for larger images may
  // meet one, so the products are checked.
  std::uint64_t rowBits = 0;
  // Rows are padded to whole bytes: a width of 10 at 1 bit and one component is 10 bits, so 2
  // bytes, and five rows expect 10 bytes.
  if (__builtin_mul_overflow(std::uint64_t{check.width},
                             std::uint64_t{check.bitsPerComponent} * check.components, &rowBits) ||
      __builtin_mul_overflow(rowBits / 8 + (rowBits % 8 != 0), std::uint64_t{check.height},
                             &check.expectedBytes)) {
    return refuse(__LINE__, "image too large to count");
  }
  check.rowBytes = rowBits / 8 + (rowBits % 8 != 0);
  // Missing data does not refuse the image: 7 bytes where 10 are expected give givenBytes 7 and
  // shortfall 3. Surplus data is left out of givenBytes.
  check.givenBytes = std::min<std::uint64_t>(image.Data.size(), check.expectedBytes);
  check.shortfall = check.expectedBytes - check.givenBytes;
  check.usable = true;
  return check;
}

}  // namespace

ImageCheck ValidateImage(const SwapablePtr<Stream_XObject_Image>& image, std::uint64_t maxPixels) {
  if (image.IsNull()) return Refused<ImageCheck>(kValidateImage, __LINE__, "missing image");
  try {
    const SwapablePtr<Stream_XObject_Image> held = image;
    Memory::AutoLockPtr pin(held);
    return CheckImageBody(*held, maxPixels);
  } catch (const Error& e) {
    return Refused<ImageCheck>(e);
  } catch (const std::bad_cast&) {
    return Refused<ImageCheck>(kValidateImage, __LINE__, "not an image");
  } catch (const std::bad_alloc&) {
    return Refused<ImageCheck>(Error(ERR_NOT_ENOUGH_MEMORY, kValidateImage, __LINE__));
  }
}

// For an image the caller already holds; nothing is pinned here, so it has to stay loaded during
// the call.
ImageCheck ValidateImage(const Stream_XObject_Image& image, std::uint64_t maxPixels) {
  try {
    return CheckImageBody(image, maxPixels);
  } catch (const Error& e) {
    return Refused<ImageCheck>(e);
  } catch (const std::bad_alloc&) {
    return Refused<ImageCheck>(Error(ERR_NOT_ENOUGH_MEMORY, kValidateImage, __LINE__));
  }
}

// A new Walker for each call: nothing is remembered between validations, so an edited object is
// checked afresh.
FunctionCheck ValidateFunction(const SwapablePtr<Function>& function) {
  return Walker().CheckFunction(function, 0);
}

// Enters at the body, so this function itself is not in the Walker's memory. A sub-function list
// leading back to it is refused when the object is met a second time through a handle.
FunctionCheck ValidateFunction(const Function& function) {
  try {
    return Walker().CheckFunctionBody(function, 0);
  } catch (const Error& e) {
    return Refused<FunctionCheck>(e);
  }
}

ICCProfileCheck ValidateICCProfile(const SwapablePtr<Stream_ICC_Profile>& profile) {
  return Walker().CheckProfile(profile, 0);
}

ColorSpaceCheck ValidateColorSpace(const SwapablePtr<ColorSpace>& space) {
  return Walker().CheckSpace(space, 0);
}

ColorSpaceCheck ValidateColorSpace(const ColorSpace& space) {
  try {
    return Walker().CheckSpaceBody(space, 0);
  } catch (const Error& e) {
    return Refused<ColorSpaceCheck>(e);
  }
}

namespace {

TilingPatternCheck CheckTilingBody(const Stream_Pattern_Type1& pattern) {
  auto refuse = [](int line, std::string why) {
    return Refused<TilingPatternCheck>(kValidateTilingPattern, line, std::move(why));
  };
  TilingPatternCheck check;
  // Zero steps are refused because CountCells divides by them; negative ones are kept with their
  // sign.
  if (!std::isfinite(pattern.XStep) || pattern.XStep == 0)
    return refuse(__LINE__, "XStep " + std::to_string(pattern.XStep));
  if (!std::isfinite(pattern.YStep) || pattern.YStep == 0)
    return refuse(__LINE__, "YStep " + std::to_string(pattern.YStep));
  for (double v : pattern.BBox) {
    if (!std::isfinite(v)) return refuse(__LINE__, "BBox not finite");
  }
  if (!pattern.Matrix.IsFinite()) return refuse(__LINE__, "Matrix not finite");
  // Puts the corners in order, so a BBox of 10 20 0 5 becomes 0 5 10 20 and CountCells can rely on
  // low <= high.
  check.bbox[0] = std::min(pattern.BBox[0], pattern.BBox[2]);
  check.bbox[1] = std::min(pattern.BBox[1], pattern.BBox[3]);
  check.bbox[2] = std::max(pattern.BBox[0], pattern.BBox[2]);
  check.bbox[3] = std::max(pattern.BBox[1], pattern.BBox[3]);
  check.xStep = pattern.XStep;
  check.yStep = pattern.YStep;
  check.usable = true;
  return check;
}

// Cells i (origin at i x step) whose extent [low, high] + i x step meets [from, to].
// Negative steps give the same count as their magnitude. Saturates above 2^63.
std::uint64_t CountCells(double step, double low, double high, double from, double to) {
  if (to < from) std::swap(from, to);
  step = std::fabs(step);
  // With step 10, a cell of 0 to 10 and the span 0 to 25, first is ceil(-1) = -1 and last is
  // floor(2.5) = 2, so four cells count. Cell -1 merely touches the edge at 0 and is included.
  const double first = std::ceil((from - high) / step);
  const double last = std::floor((to - low) / step);
  // A tiny step can push the quotient to infinity, which counts as too many to number.
  if (!std::isfinite(first) || !std::isfinite(last)) return UINT64_MAX;
  const double count = last - first + 1;
  if (count <= 0) return 0;
  // Converting a double beyond the range of uint64_t is undefined, so the cut comes well below
  // 2^64.
  if (count >= 9.2e18) return UINT64_MAX;
  return static_cast<std::uint64_t>(count);
}

bool AllowedWidth(std::uint32_t value, std::initializer_list<std::uint32_t> allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

ShadingCheck CheckShadingBody(const Shading& shading) {
  auto refuse = [](int line, std::string why) {
    return Refused<ShadingCheck>(kValidateShading, line, std::move(why));
  };
  ShadingCheck check;
  const std::int32_t type = shading.ShadingType;
  if (type < Shading::kFunctionBased || type > Shading::kTensorPatchMesh)
    return refuse(__LINE__, "ShadingType " + std::to_string(type));
  check.type = type;
  if (shading.ColorSpace.IsNull()) return refuse(__LINE__, "no colour space");
  // One Walker serves the colour space and the functions, so a function used both as tint
  // transform and here is checked once.
  Walker walker;
  check.colorSpace = walker.CheckSpace(shading.ColorSpace, 0);
  if (!check.colorSpace.usable) return Refused<ShadingCheck>(check.colorSpace.reason);
  if (check.colorSpace.family == ColorSpace::kPattern) return refuse(__LINE__, "Pattern colour space");
  check.components = check.colorSpace.components;

  // The function: one of `components` outputs, or an array of that many one-output functions.
  const std::uint32_t inputs = type == Shading::kFunctionBased ? 2 : 1;
  auto checkOne = [&](const SwapablePtr<Function>& function, std::uint32_t outputs) -> std::optional<ShadingCheck> {
    const FunctionCheck f = walker.CheckFunction(function, 0);
    if (!f.usable) return Refused<ShadingCheck>(f.reason);
    if (f.inputs != inputs || f.outputs != outputs)
      return refuse(__LINE__, "a function of " + std::to_string(f.inputs) + " inputs and " +
                                  std::to_string(f.outputs) + " outputs for " + std::to_string(inputs) + " and " +
                                  std::to_string(outputs));
    return std::nullopt;
  };
  // A reference sets both members; it is whichever of the two it loads as.
  bool single = shading.Function.IsNotNull();
  bool several = shading.Functions.IsNotNull();
  if (single && several) {
    // Dereferencing loads the object as a single function. If that works the array reading is
    // dropped; if it fails, the array branch below takes over and its own failure goes to the
    // handlers of ValidateShading.
    try {
      Memory::AutoLockPtr pin(shading.Function);
      (void)shading.Function.operator->();  // the pin does not load; an array fails to load here
      several = false;
    } catch (const std::bad_cast&) {
      single = false;
    } catch (const Error&) {
      single = false;
    }
  }
  if (single) {
    if (std::optional<ShadingCheck> failed = checkOne(shading.Function, check.components)) return *failed;
  } else if (several) {
    const SwapablePtr<Array<SwapablePtr<Function>>> functions = shading.Functions;
    Memory::AutoLockPtr pin(functions);
    if (functions->size() != check.components)
      return refuse(__LINE__, std::to_string(functions->size()) + " functions for " +
                                  std::to_string(check.components) + " components");
    for (const SwapablePtr<Function>& function : *functions) {
      if (std::optional<ShadingCheck> failed = checkOne(function, 1)) return *failed;
    }
  } else if (type <= Shading::kRadial) {
    // Types up to radial have no other source of colour. A mesh can go without, since its vertices
    // carry the colour components.
    return refuse(__LINE__, "no function");
  }
  check.hasFunction = single || several;

  if (type == Shading::kAxial || type == Shading::kRadial) {
    const std::size_t want = type == Shading::kAxial ? 4 : 6;
    if (shading.Coords.size() != want) return refuse(__LINE__, "Coords of " + std::to_string(shading.Coords.size()));
  }
  if (type < Shading::kFreeFormMesh) {
    check.usable = true;
    return check;
  }

  const std::uint32_t coordBits = shading.BitsPerCoordinate;
  const std::uint32_t compBits = shading.BitsPerComponent;
  // Lattice vertices carry no edge flag; 0 keeps it out of the size sums below.
  const std::uint32_t flagBits = type == Shading::kLatticeFormMesh ? 0 : shading.BitsPerFlag;
  if (!AllowedWidth(coordBits, {1, 2, 4, 8, 12, 16, 24, 32}))
    return refuse(__LINE__, "BitsPerCoordinate " + std::to_string(coordBits));
  if (!AllowedWidth(compBits, {1, 2, 4, 8, 12, 16}))
    return refuse(__LINE__, "BitsPerComponent " + std::to_string(compBits));
  if (type != Shading::kLatticeFormMesh && !AllowedWidth(flagBits, {2, 4, 8}))
    return refuse(__LINE__, "BitsPerFlag " + std::to_string(flagBits));
  if (type == Shading::kLatticeFormMesh && shading.VerticesPerRow < 2)
    return refuse(__LINE__, "VerticesPerRow " + std::to_string(shading.VerticesPerRow));
  // With a function each vertex holds one parameter in place of a colour. Decode needs a pair for
  // x, for y and for each value: 10 numbers for RGB without a function, 6 with one.
  check.colorValues = check.hasFunction ? 1 : check.components;
  if (shading.Decode.size() != 2 * (2 + std::size_t{check.colorValues}))
    return refuse(__LINE__, "Decode of " + std::to_string(shading.Decode.size()) + " values for " +
                                std::to_string(2 * (2 + check.colorValues)));

  const std::uint64_t size = shading.MeshData.size();
  const std::uint64_t colorBits = std::uint64_t{check.colorValues} * compBits;
  if (type == Shading::kFreeFormMesh || type == Shading::kLatticeFormMesh) {
    // Each vertex is rounded up to whole bytes. A lattice with 16-bit coordinates and three 8-bit
    // components takes 56 bits, so 7 bytes; 100 bytes of data hold 14 vertices and use 98. With 5
    // vertices per row that is 2 full rows. The widths tested above keep the divisor from being 0.
    check.vertexBytes = (flagBits + 2 * coordBits + colorBits + 7) / 8;
    check.vertices = size / check.vertexBytes;
    check.usedBytes = check.vertices * check.vertexBytes;
    if (type == Shading::kLatticeFormMesh) check.rows = check.vertices / shading.VerticesPerRow;
  } else {
    // Points and colours of a patch that starts a mesh (flag 0) and of one that continues it.
    const std::uint64_t points[2] = {type == Shading::kCoonsPatchMesh ? 12u : 16u,
                                     type == Shading::kCoonsPatchMesh ? 8u : 12u};
    const std::uint64_t colours[2] = {4, 2};
    std::uint64_t bytes[2];
    // A Coons patch with 8-bit flags, 16-bit coordinates and three 8-bit components takes 8 + 384
    // + 96 = 488 bits, 61 bytes, when it starts a mesh and 8 + 256 + 48 = 312 bits, 39 bytes, when
    // it continues one.
    for (int k = 0; k < 2; ++k) bytes[k] = (flagBits + points[k] * 2 * coordBits + colours[k] * colorBits + 7) / 8;
    const auto* data = reinterpret_cast<const unsigned char*>(shading.MeshData.data());
    std::uint64_t at = 0;
    while (at < size) {
      // The flag is the top bits of the patch's first byte: with flagBits 2, a byte of 0x40 gives
      // 1. Patches start on byte boundaries, so no bit offset is carried.
      const unsigned flag = data[at] >> (8 - flagBits);
      // The first patch has nothing to continue; a flag above 3 means nothing.
      if (flag > 3 || (flag != 0 && check.patches == 0)) break;
      const std::uint64_t need = bytes[flag == 0 ? 0 : 1];
      // A cut-off last patch ends the count, and usedBytes stops before it. The shading is usable
      // all the same, even with no patch.
      if (size - at < need) break;
      at += need;
      ++check.patches;
    }
    check.usedBytes = at;
  }
  check.usable = true;
  return check;
}

}  // namespace

TilingPatternCheck ValidateTilingPattern(const SwapablePtr<Stream_Pattern_Type1>& pattern) {
  if (pattern.IsNull()) return Refused<TilingPatternCheck>(kValidateTilingPattern, __LINE__, "missing pattern");
  try {
    const SwapablePtr<Stream_Pattern_Type1> held = pattern;
    Memory::AutoLockPtr pin(held);
    return CheckTilingBody(*held);
  } catch (const Error& e) {
    return Refused<TilingPatternCheck>(e);
  } catch (const std::bad_cast&) {
    return Refused<TilingPatternCheck>(kValidateTilingPattern, __LINE__, "not a tiling pattern");
  }
}

TilingPatternCheck ValidateTilingPattern(const Stream_Pattern_Type1& pattern) { return CheckTilingBody(pattern); }

// Takes the corners in the space of BBox and the steps; the pattern's Matrix is not applied here.
// Corners may come in either order, since CountCells swaps them.
std::uint64_t CountPatternTiles(const TilingPatternCheck& check, double x0, double y0, double x1, double y1) {
  // The result 0 also stands for an unusable pattern or a corner that is not finite, so a caller
  // who must tell these from an empty span tests usable itself.
  if (!check.usable || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
    return 0;
  const std::uint64_t columns = CountCells(check.xStep, check.bbox[0], check.bbox[2], x0, x1);
  const std::uint64_t rows = CountCells(check.yStep, check.bbox[1], check.bbox[3], y0, y1);
  std::uint64_t tiles = 0;
  if (__builtin_mul_overflow(columns, rows, &tiles)) return UINT64_MAX;
  return tiles;
}

ShadingCheck ValidateShading(const SwapablePtr<Shading>& shading) {
  if (shading.IsNull()) return Refused<ShadingCheck>(kValidateShading, __LINE__, "missing shading");
  try {
    const SwapablePtr<Shading> held = shading;
    Memory::AutoLockPtr pin(held);
    return CheckShadingBody(*held);
  } catch (const Error& e) {
    return Refused<ShadingCheck>(e);
  } catch (const std::bad_cast&) {
    return Refused<ShadingCheck>(kValidateShading, __LINE__, "not a shading");
  } catch (const std::bad_alloc&) {
    return Refused<ShadingCheck>(Error(ERR_NOT_ENOUGH_MEMORY, kValidateShading, __LINE__));
  }
}

// The shading itself is already loaded here, but its functions and colour space are loaded during
// the check and can still fail, hence the handlers.
ShadingCheck ValidateShading(const Shading& shading) {
  try {
    return CheckShadingBody(shading);
  } catch (const Error& e) {
    return Refused<ShadingCheck>(e);
  } catch (const std::bad_cast&) {
    return Refused<ShadingCheck>(kValidateShading, __LINE__, "a function that is not one");
  } catch (const std::bad_alloc&) {
    return Refused<ShadingCheck>(Error(ERR_NOT_ENOUGH_MEMORY, kValidateShading, __LINE__));
  }
}

}  // namespace Velmora::Mosk::Sarn
