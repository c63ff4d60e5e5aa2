#pragma once
// The colour manager of one open document: its working profiles (in which DeviceGray,
// DeviceRGB and DeviceCMYK values are understood) and the target profile of every profile
// choice, and the conversions between PDF colour spaces and the output formats 20 (gray),
// 30 (RGB) and 40 (CMYK): forward for one colour or an array of colours, and in reverse
// from a colour of an output format into a colour space.
//
// Every conversion asks ValidateColorSpace first: an unusable space is ERR_PDF_STRUCTURE,
// and the component counts, ICC fallbacks and real lookup lengths it gives are the ones
// used. Nested spaces are followed at most Limits::kMaxColorSpaceDepth deep. Transforms
// between the manager's own profiles are made once and kept (without Little CMS's
// one-pixel cache, so that threads may share them); the results are those of a transform
// made for the call. Embedded ICC profiles are kept open the same way, one per profile
// stream (at most Limits::kMaxCachedIccProfiles), with the transforms made from them.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "pdf/colour/colorhelpers.h"
#include "pdf/colour/sampleconversions.h"
#include "pdf/error.h"
#include "pdf/functions/functions.h"
#include "pdf/memory.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {
class ObjectStore;
struct ColorSpaceCheck;
}

namespace Velmora::Mosk::DAL {

class Colors : public Memory::MemCountable, private TransformSource {
 public:
  using SpacePtr = Sarn::SwapablePtr<Sarn::ColorSpace>;
  using FunctionPtr = Functions::FunctionPtr;

  // Takes the start-up's profile choices. The six target profiles (the working profiles are
  // those of the choices among them) are made on first use each and kept: a document that
  // never converts CMYK never opens the CMYK profile. A profile Little CMS cannot make is
  // ERR_UNKNOWN, and errors of the CMYK profile file pass through, from the conversion that
  // first needs the profile.
  Colors(Sarn::ObjectStore* document, const Functions* functions);
  virtual ~Colors();
  Colors(const Colors&) = delete;
  Colors& operator=(const Colors&) = delete;

  // Components of a colour in `space`: ERR_WRONG_PARAM for an empty handle, a Pattern
  // space and a space of no components; ERR_INCONSISTENCY for a family above 10.
  std::uint32_t GetNumberOfComponents(const SpacePtr& space) const;
  // 1, 3 or 4 for the formats 20, 30 and 40; another format is ERR_WRONG_PARAM (the format
  // as secondary code).
  static std::uint32_t GetNumberOfComponents(std::int32_t format);
  // The initial colour of `space`.
  void GetDefaultColor(const SpacePtr& space, std::vector<double>& result) const;

  // Forward, one colour of `space` into `format` under `choice`.
  bool ConvertColor(const SpacePtr& space, const std::vector<double>& input, std::int32_t format,
                    std::int32_t choice, std::vector<double>& result, const FunctionPtr& blackGeneration,
                    const FunctionPtr& undercolorRemoval) const;
  // Forward, `count` values (whole colours of `space`) into `output`, which has room for
  // `capacity` values.
  bool ConvertColor(const double* input, std::uint32_t count, std::int32_t format, std::int32_t choice,
                    double* output, std::uint32_t capacity, const SpacePtr& space,
                    const FunctionPtr& blackGeneration, const FunctionPtr& undercolorRemoval) const;
  // Reverse, a colour of `format` under `choice` into `space` (not Indexed, Pattern,
  // Separation or DeviceN).
  bool ConvertColor(std::int32_t format, std::int32_t choice, const std::vector<double>& input,
                    const SpacePtr& space, std::vector<double>& result, const FunctionPtr& blackGeneration,
                    const FunctionPtr& undercolorRemoval) const;

  // Images. Converts the rectangle (firstColumn, columns, firstRow, rows) of a width x height
  // image of packed samples of `space` (row 0 at `input`, rows `inputStride` bytes apart,
  // `inputSize` bytes in all) into samples of `format` under `choice` at `outputDepth` (8 or
  // 16) bits, output row r at output + r x outputStride, `outputSize` bytes in all. Decode
  // is applied for every family. Every size is checked before any row is read or written:
  // ERR_WRONG_PARAM for bad arguments, ERR_SMALL_BUFFER for a stride below its row or a
  // buffer that does not hold the rows. Rows run in parallel; their failures come back as
  // one record of at most five entries, the other rows written. `paletteCache` (may be
  // null) keeps the table of a small-sample image across calls for one space, Decode,
  // format, choice and depth; a caller that changes any of them passes a fresh one.
  bool ConvertImage(std::uint32_t width, std::uint32_t height, std::uint32_t firstColumn, std::uint32_t columns,
                    std::uint32_t firstRow, std::uint32_t rows, SpacePtr space, const std::vector<double>& decode,
                    std::uint8_t bitsPerComponent, std::uint32_t inputStride, const unsigned char* input,
                    std::uint64_t inputSize, std::int32_t format, std::int32_t choice, std::int32_t outputDepth,
                    std::uint32_t outputStride, unsigned char* output, std::uint64_t outputSize,
                    FunctionPtr blackGeneration, FunctionPtr undercolorRemoval, SampleTable* paletteCache) const;
  // The whole image.
  bool ConvertImage(std::uint32_t width, std::uint32_t height, SpacePtr space, const std::vector<double>& decode,
                    std::uint8_t bitsPerComponent, std::uint32_t inputStride, const unsigned char* input,
                    std::uint64_t inputSize, std::int32_t format, std::int32_t choice, std::int32_t outputDepth,
                    std::uint32_t outputStride, unsigned char* output, std::uint64_t outputSize,
                    FunctionPtr blackGeneration, FunctionPtr undercolorRemoval, SampleTable* paletteCache) const;

  // Threads of the image row loop: 0 (the default) one per processor (OMP_THREAD_LIMIT
  // caps it); another count for comparisons and benchmarks. Images of fewer than 65,536
  // pixels are converted on the calling thread whatever the count.
  static void SetImageThreads(int threads);
  static int GetImageThreads();
  // Called at the start of every row of an image row loop (not of the loops of nested
  // conversions), on the row's thread; what it throws counts as that row's failure. Null
  // (the default) calls nothing. For tests.
  using RowHook = void (*)(std::uint32_t row);
  static void SetRowHook(RowHook hook);
  // 8-bit gray, RGB and CMYK images of the default Decode into 8-bit output are converted by
  // Little CMS on the bytes (on by default); off, through doubles like every other image
  // (for comparisons and benchmarks).
  static void SetEightBitTransforms(bool on);

  // Keeping transforms between the manager's own profiles is on by default; off, every
  // conversion makes its transforms (for comparisons and benchmarks).
  void SetTransformCache(bool on) { cacheOn_ = on; }

  std::int32_t GetGrayChoice() const { return grayChoice_; }
  std::int32_t GetRGBChoice() const { return rgbChoice_; }
  std::int32_t GetCMYKChoice() const { return cmykChoice_; }

 private:
  cmsHTRANSFORM Get(Profile source, cmsUInt32Number sourceFormat, Profile target,
                    cmsUInt32Number targetFormat) override;
  TransformSource* Cache() const { return cacheOn_ ? const_cast<Colors*>(this) : nullptr; }
  // The profile of `choice` (1 to 6), made on first use; ERR_WRONG_PARAM for another choice.
  Profile TargetProfile(std::int32_t choice) const;
  Profile WorkingGray() const { return TargetProfile(grayChoice_); }
  Profile WorkingRgb() const { return TargetProfile(rgbChoice_); }
  Profile WorkingCmyk() const { return TargetProfile(cmykChoice_); }
  // Whether `p` is one of the profiles made so far.
  bool OwnProfile(Profile p) const;
  // The embedded profile of an ICCBased space of `components` components when it opens as
  // one: the kept one (its handle closes nothing), else a fresh one the handle closes
  // (caching off or the cache full); null when the stream holds no usable profile.
  std::shared_ptr<void> Embedded(const Sarn::ColorSpace& space, std::uint32_t components) const;

  void Forward(const SpacePtr& space, const double* input, std::int32_t format, std::int32_t choice,
               std::vector<double>& result, int depth) const;
  void ForwardArray(const SpacePtr& space, const double* input, std::uint32_t pixels, std::int32_t format,
                    std::int32_t choice, double* output, int depth) const;
  void Reverse(std::int32_t format, std::int32_t choice, const double* input, const SpacePtr& space,
               std::vector<double>& result, int depth) const;
  struct ImageCall;
  void Image(const ImageCall& call, int depth) const;
  void ImageDirect(const ImageCall& call, const Sarn::ColorSpaceCheck& check, const Sarn::ColorSpace& s,
                   int depth) const;
  void ImageIndexed(const ImageCall& call, const Sarn::ColorSpaceCheck& check, const Sarn::ColorSpace& s,
                    int depth) const;
  void ImageSeparation(const ImageCall& call, const Sarn::ColorSpaceCheck& check, const Sarn::ColorSpace& s,
                       int depth) const;

  void ReadColor(std::int32_t format, std::vector<double>& result, Profile target, Profile source,
                 const double* values) const;

  Sarn::ObjectStore* document_;
  const Functions* functions_;
  std::int32_t grayChoice_ = 1;
  std::int32_t rgbChoice_ = 3;
  std::int32_t cmykChoice_ = 6;
  // The target profiles by choice (entry 0 unused), each made once under the lock.
  mutable std::mutex profileLock_;
  mutable std::atomic<Profile> profiles_[7] = {};

  bool cacheOn_ = true;
  std::mutex cacheLock_;
  std::map<std::tuple<Profile, cmsUInt32Number, Profile, cmsUInt32Number>, cmsHTRANSFORM> transforms_;
  // Embedded profiles by stream: indirect streams by object and generation number, direct
  // ones by address (their handle kept so that the address stays theirs); the data's size
  // and hash guard against a stream changed since. A null profile records a stream that
  // holds none.
  struct EmbeddedProfile {
    Sarn::SwapablePtr<Sarn::Stream_ICC_Profile> stream;
    std::size_t size = 0;
    std::size_t hash = 0;
    std::uint32_t components = 0;
    Profile profile = nullptr;
  };
  mutable std::mutex embeddedLock_;
  mutable std::map<std::tuple<std::int64_t, std::uint16_t, const void*>, EmbeddedProfile> embedded_;
};

// One row of `pixels` pixels at the start of `input` (inputSize bytes) into `output`
// (outputSize bytes) through the rectangle form, from column `firstColumn` of a row of
// `pixels` pixels.
bool ConvertImageRow(const Colors& colors, std::uint32_t firstColumn, Colors::SpacePtr space,
                     const std::vector<double>& decode, std::uint8_t bitsPerComponent, const unsigned char* input,
                     std::uint64_t inputSize, std::int32_t choice, unsigned char* output, std::uint64_t outputSize,
                     Colors::FunctionPtr blackGeneration, Colors::FunctionPtr undercolorRemoval,
                     SampleTable* paletteCache, std::int32_t outputDepth, std::int32_t format, std::uint32_t pixels);

// The collectors of the image row loop: each puts its entry in front of `record` under
// `lock` and never lets an exception out.
void CollectRowError(std::mutex& lock, Error& record, const Error& error);
void CollectRowMemoryError(std::mutex& lock, Error& record, int line);
void CollectRowUnknownError(std::mutex& lock, Error& record, int line);

}  // namespace Velmora::Mosk::DAL
