/*
 * Builds ICC profiles and runs double-precision colour values through Little CMS transforms
 * between them, with helpers that lay out Separation and DeviceN tints beside that. A single
 * colour goes from a public getter into Single, which picks the source format, obtains a Transform
 * and scales the result; arrays take the same route without the result vector. Profiles come
 * either from numbers, through tone curves and chromaticities, or from the data folder, through a
 * process-wide cache of files whose pages load on demand behind a Little CMS I/O handler. That
 * cache and the log handler are the state shared between calls, so the cache is guarded by locks.
 */
#include "pdf/colour/colorhelpers.h"

#include <fcntl.h>
#include <lcms2_plugin.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pdf/error.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "pdf/typed/autolockptr.h"

namespace Velmora::Mosk::DAL {

namespace {

// Function names handed to Error as its second argument. kGetIccColor also goes to Single, so that
// a failure there carries the name of the public function that was called.
constexpr const char* kClip = "Velmora::Mosk::DAL::Clip";
constexpr const char* kGetBPC = "Velmora::Mosk::DAL::GetBPC";
constexpr const char* kColorhelpersGetFormat = "Velmora::Mosk::DAL::GetFormat";
constexpr const char* kOpenProfile = "Velmora::Mosk::DAL::OpenProfileFromDataFolder";
constexpr const char* kCMYKProfile = "Velmora::Mosk::DAL::CreateProfile_CMYKISOcoated_v2_bas";
constexpr const char* kCalGray = "Velmora::Mosk::DAL::CreateProfile_CalGray";
constexpr const char* kCalRGB = "Velmora::Mosk::DAL::CreateProfile_CalRGB";
constexpr const char* kCalLab = "Velmora::Mosk::DAL::CreateProfile_CalLab";
constexpr const char* kGetColors = "Velmora::Mosk::DAL::GetColors";
constexpr const char* kGetColorArray = "Velmora::Mosk::DAL::GetColorArray";
constexpr const char* kGetIccColor = "Velmora::Mosk::DAL::GetIccColor";

// Little CMS reports through a process-wide handler; ours keeps quiet.
void SilenceLittleCMS() {
  // The handler belongs to the process, so it is installed once, however many threads arrive
  // together. The functions here that build or open a profile or a transform call this first.
  static std::once_flag once;
  std::call_once(once, [] { cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {}); });
}

// Frees a curve on every way out, the early returns and exceptions included. Little CMS copies the
// curves into the profile it makes, so freeing ours afterwards does not harm that profile.
struct CurveDeleter {
  void operator()(cmsToneCurve* curve) const { cmsFreeToneCurve(curve); }
};
using Curve = std::unique_ptr<cmsToneCurve, CurveDeleter>;

// A transform made for one call, or one lent by a TransformSource.
class Transform {
 public:
  // Asks the lender first and makes a transform only when it has none. Creation can fail too and
  // the constructor does not throw, so callers must test Get() for null before using it.
  Transform(Profile source, cmsUInt32Number sourceFormat, Profile target, cmsUInt32Number targetFormat,
            TransformSource* transforms) {
    SilenceLittleCMS();
    if (transforms) handle_ = transforms->Get(source, sourceFormat, target, targetFormat);
    if (handle_) return;
    handle_ = cmsCreateTransform(source, sourceFormat, target, targetFormat, INTENT_RELATIVE_COLORIMETRIC, 0);
    owned_ = true;
  }
  // A lent transform stays with its TransformSource; only one made here is deleted. The handle is
  // tested as well because owned_ is set even when creation returned null.
  ~Transform() {
    if (owned_ && handle_) cmsDeleteTransform(handle_);
  }
  // A copy would delete the same owned handle a second time.
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;
  cmsHTRANSFORM Get() const { return handle_; }

 private:
  cmsHTRANSFORM handle_ = nullptr;
  bool owned_ = false;
};

cmsCIExyY WhitePointD65() {
  cmsCIExyY white;
  // The temperature is in kelvin, and 6504 lies inside the range the function accepts, so its
  // result is not checked.
  cmsWhitePointFromTemp(&white, 6504);
  return white;
}

// Returns null rather than throwing when the curve or the profile cannot be made; the caller owns
// the profile it gets.
Profile GrayProfile(double gamma) {
  SilenceLittleCMS();
  const cmsCIExyY white = WhitePointD65();
  Curve curve(cmsBuildGamma(nullptr, gamma));
  if (!curve) return nullptr;
  return cmsCreateGrayProfile(&white, curve.get());
}

Profile RGBProfile(double gamma, const cmsCIExyYTRIPLE& primaries) {
  SilenceLittleCMS();
  const cmsCIExyY white = WhitePointD65();
  Curve curve(cmsBuildGamma(nullptr, gamma));
  if (!curve) return nullptr;
  // The three channels share one curve, which stays owned by `curve`; the array only lends it for
  // the call.
  cmsToneCurve* curves[3] = {curve.get(), curve.get(), curve.get()};
  return cmsCreateRGBProfile(&white, &primaries, curves);
}

// Turns XYZ into chromaticity plus luminance: x = X/(X+Y+Z), y = Y/(X+Y+Z), and Y is kept. For
// 0.9505, 1, 1.089 the sum is 3.0395, which gives x = 0.3127, y = 0.3290, Y = 1.
cmsCIExyY ToxyY(double x, double y, double z) {
  const cmsCIEXYZ xyz{x, y, z};
  cmsCIExyY out;
  cmsXYZ2xyY(&out, &xyz);
  return out;
}

// One pixel from `source` into `result` of `components` values with the target `format`.
void Single(const char* function, std::vector<double>& result, Profile target, cmsUInt32Number targetFormat,
            std::uint32_t components, Profile source, const double* values, TransformSource* transforms) {
  // `components` must equal the channels of `targetFormat`, since the transform writes that many
  // doubles into `result`. `values` needs one double for each source component.
  if (!target || !source || !values) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "null profile or values");
  // Sized before the transform writes into it through data(). This overwrites the old contents
  // before `values` is read, so `values` must not point into `result`.
  result.assign(components, 0.0);
  const cmsUInt32Number sourceFormat = GetFormat(source);
  const Transform transform(source, sourceFormat, target, targetFormat, transforms);
  if (!transform.Get()) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "Little CMS made no transform");
  cmsDoTransform(transform.Get(), values, result.data(), 1);
  const cmsUInt32Number space = T_COLORSPACE(targetFormat);
  // The transform can land slightly outside the range, so gray and RGB are clipped. CMYK is
  // brought from 0..100 to 0..1 first: 45 becomes 0.45, and 100.3 becomes 1.003 and then 1. Lab
  // matches neither branch and keeps its own units.
  if (space == PT_GRAY || space == PT_RGB) {
    for (double& v : result) v = Clip(v, 0.0, 1.0);
  } else if (space == PT_CMYK) {
    for (double& v : result) v = Clip(v / 100.0, 0.0, 1.0);
  }
}

}  // namespace

double Clip(double value, double low, double high) {
  if (high < low) throw Error(ERR_WRONG_PARAM, kClip, __LINE__, 0, "interval reversed");
  // Both steps compare in a form that is false for a NaN, which therefore falls through to the
  // last arm and comes out unchanged. With bounds 0 and 1, 1.2 stays 1.2 here and becomes 1 on the
  // next line.
  const double raised = low <= value ? value : (value < low ? low : value);
  return raised <= high ? raised : (raised > high ? high : raised);
}

std::uint8_t GetBPC(std::uint8_t bitsPerComponent) {
  if (bitsPerComponent == 8 || bitsPerComponent == 16) return bitsPerComponent;
  throw Error(ERR_WRONG_PARAM, kGetBPC, __LINE__, bitsPerComponent, "depth other than 8 or 16");
}

// The format chosen here fixes both the number of doubles per pixel and their scale, so buffers
// passed with a profile must be laid out to match.
cmsUInt32Number GetFormat(Profile profile) {
  if (!profile) throw Error(ERR_WRONG_PARAM, kColorhelpersGetFormat, __LINE__, 0, "null profile");
  switch (cmsGetColorSpace(profile)) {
    case cmsSigGrayData: return TYPE_GRAY_DBL;
    case cmsSigRgbData: return TYPE_RGB_DBL;
    case cmsSigCmykData: return TYPE_CMYK_DBL;
    case cmsSigLabData: return TYPE_Lab_DBL;
    default:
      throw Error(ERR_WRONG_PARAM, kColorhelpersGetFormat, __LINE__,
                  static_cast<std::int64_t>(cmsGetColorSpace(profile)),
                  "profile colour space other than gray, RGB, CMYK and Lab");
  }
}

// Reads the channel count out of the bits of the format word; no profile is needed.
std::uint32_t GetFormatComponents(cmsUInt32Number format) { return T_CHANNELS(format); }

Profile CreateProfile_GrayGamma18() { return GrayProfile(1.8); }
Profile CreateProfile_GrayGamma22() { return GrayProfile(2.2); }

Profile CreateProfile_AdobeRGB1998() {
  // Each triple is x, y and luminance Y. The three Y values add up to about 1, the luminance of
  // white.
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 0.297361}, {0.21, 0.71, 0.627355}, {0.15, 0.06, 0.075285}};
  // 563/256 is 2.19921875, exact in binary, and not quite the 2.2 of the gray profile above.
  return RGBProfile(563.0 / 256.0, primaries);
}

Profile CreateProfile_AppleRGB() {
  const cmsCIExyYTRIPLE primaries{{0.625, 0.34, 0.244634}, {0.28, 0.595, 0.672034}, {0.155, 0.07, 0.083332}};
  return RGBProfile(1.8, primaries);
}

namespace {

// A profile file of the data folder, kept open for the whole process and read a page at a
// time as Little CMS asks for its bytes: a transform reads the header, the tag table and
// the few tags it needs (a CMYK profile's conversion to RGB a quarter of the file), and
// the parts read once are kept for every later profile opened from the file. It lives
// outside the library's counted memory since it outlives it: it holds the system's file
// descriptor, not a file object of the library.
class ProfileFile {
 public:
  // Takes over the descriptor and closes it in the destructor. The buffer is left uninitialised,
  // so a byte means something only once its page is marked loaded. The page count rounds up: 5000
  // bytes need (5000 + 4095) / 4096 = 2 pages. An empty file gets a one-byte buffer and no pages.
  ProfileFile(int descriptor, std::uint64_t size)
      : descriptor_(descriptor), size_(size), bytes_(new char[size == 0 ? 1 : size]), loaded_((size + kPage - 1) / kPage) {}
  ~ProfileFile() { ::close(descriptor_); }
  ProfileFile(const ProfileFile&) = delete;
  ProfileFile& operator=(const ProfileFile&) = delete;

  std::uint64_t Size() const { return size_; }

  // Copies `length` bytes at `position` into `out`; false when they lie past the end or
  // the file cannot be read.
  bool Read(std::uint64_t position, std::uint64_t length, void* out) {
    // Written as a subtraction so that a huge length cannot wrap round the end of the 64-bit range
    // and pass; the first test keeps size_ - position from going below zero.
    if (position > size_ || length > size_ - position) return false;
    // Must come before the page arithmetic, where position + length - 1 would wrap for an empty
    // read at position 0.
    if (length == 0) return true;
    {
      const std::lock_guard<std::mutex> guard(lock_);
      // First and last page touched, both included. With 200 bytes at 4000, first is 0 and last is
      // 4199 / 4096 = 1, so both pages are loaded.
      const std::uint64_t first = position / kPage, last = (position + length - 1) / kPage;
      for (std::uint64_t page = first; page <= last; ++page) {
        if (loaded_[page]) continue;
        // The last page is cut at the end of the file: for 5000 bytes, page 1 starts at 4096 and
        // holds 904.
        std::uint64_t at = page * kPage, count = std::min(kPage, size_ - at);
        while (count > 0) {
          // pread takes its own offset and leaves the descriptor's position alone. It may return
          // fewer bytes than asked, hence the loop around it.
          const ssize_t got = ::pread(descriptor_, bytes_.get() + at, count, static_cast<off_t>(at));
          if (got < 0 && errno == EINTR) continue;
          // Zero means the file has become shorter than when it was measured. The page stays
          // unmarked, so a later read tries it again from its start.
          if (got <= 0) return false;
          at += static_cast<std::uint64_t>(got);
          count -= static_cast<std::uint64_t>(got);
        }
        // Set only once the whole page is in. The flags are packed bits in a vector<bool>, so
        // neighbouring flags share storage and must be read and written under the lock.
        loaded_[page] = true;
      }
    }
    // Loaded pages never change again, so they are read outside the lock.
    std::memcpy(out, bytes_.get() + position, static_cast<std::size_t>(length));
    return true;
  }

 private:
  static constexpr std::uint64_t kPage = 4096;
  const int descriptor_;
  const std::uint64_t size_;
  std::unique_ptr<char[]> bytes_;
  std::mutex lock_;
  std::vector<bool> loaded_;
};

// The profile files opened so far, by full path. Only files that held a profile are kept.
struct ProfileFiles {
  std::mutex lock;
  std::map<std::string, std::shared_ptr<ProfileFile>, std::less<>> files;
  std::atomic<std::uint64_t> reads{0};
};
// The local static is built on first use, and the language makes that safe when several threads
// arrive at once.
ProfileFiles& ProfileFileCache() {
  static ProfileFiles files;
  return files;
}

// Little CMS reads a profile's bytes when it needs them through an I/O handler; this one
// reads them from a kept profile file, which it holds on to until the profile is closed.
struct ProfileFileReader {
  // Little CMS receives a pointer to this embedded handler, so the whole reader has to stay at one
  // address on the heap until CloseKept deletes it. Each open profile has its own reader and
  // position, while `file` may be shared by many.
  cmsIOHANDLER io;
  std::shared_ptr<ProfileFile> file;
  std::uint64_t position = 0;
};

// Goes back from the handler to its reader through `stream`, which OpenKeptProfile sets to the
// reader itself.
ProfileFileReader& ReaderOf(cmsIOHANDLER* io) { return *reinterpret_cast<ProfileFileReader*>(io->stream); }

cmsUInt32Number ReadKept(cmsIOHANDLER* io, void* buffer, cmsUInt32Number size, cmsUInt32Number count) {
  ProfileFileReader& reader = ReaderOf(io);
  // Widened before multiplying, since the product of two 32-bit numbers can exceed 32 bits.
  const std::uint64_t length = std::uint64_t{size} * count;
  // All or nothing: a failed read returns 0 items and leaves the position where it was.
  if (!reader.file->Read(reader.position, length, buffer)) return 0;
  reader.position += length;
  return count;
}

cmsBool SeekKept(cmsIOHANDLER* io, cmsUInt32Number offset) {
  ProfileFileReader& reader = ReaderOf(io);
  // The end itself is a valid position; a read of one or more bytes from there then fails.
  if (offset > reader.file->Size()) return FALSE;
  reader.position = offset;
  return TRUE;
}

// The cast loses nothing: OpenProfileFromDataFolder turns away files past 32 bits, and the
// position never passes the file's size.
cmsUInt32Number TellKept(cmsIOHANDLER* io) { return static_cast<cmsUInt32Number>(ReaderOf(io).position); }

cmsBool WriteKept(cmsIOHANDLER*, cmsUInt32Number, const void*) { return FALSE; }

cmsBool CloseKept(cmsIOHANDLER* io) {
  // The handler lives inside the reader, so `io` is gone after this line. The file lives on as
  // long as the cache or another reader still holds it.
  delete &ReaderOf(io);
  return TRUE;
}

// A profile read from `file` (below 4 GiB), or null when it holds none.
Profile OpenKeptProfile(const std::shared_ptr<ProfileFile>& file) {
  // The braces zero the handler's fields that are not set below.
  auto* reader = new ProfileFileReader{};
  reader->file = file;
  cmsIOHANDLER& io = reader->io;
  io.stream = reader;
  io.ContextID = nullptr;
  io.ReportedSize = static_cast<cmsUInt32Number>(file->Size());
  io.Read = ReadKept;
  io.Seek = SeekKept;
  io.Close = CloseKept;
  io.Tell = TellKept;
  io.Write = WriteKept;
  // Little CMS closes the handler when the profile is closed, or at once when it fails.
  return cmsOpenProfileFromIOhandlerTHR(nullptr, &io);
}

}  // namespace

Profile OpenProfileFromDataFolder(std::string_view fileName) {
  SilenceLittleCMS();
  const String path = GetResourceFullPath("ICCs/" + std::string(fileName), false);
  const std::string key(path.data(), path.size());
  ProfileFiles& files = ProfileFileCache();
  std::shared_ptr<ProfileFile> kept;
  {
    // The lock covers only the lookup. The shared pointer copied out keeps the file alive, and
    // opening the profile, which may read from disk, happens without holding up other threads.
    const std::lock_guard<std::mutex> guard(files.lock);
    if (auto it = files.files.find(key); it != files.files.end()) kept = it->second;
  }
  if (kept) return OpenKeptProfile(kept);
  std::uint64_t size = 0;
  {
    // The library's file object reports a missing or unreadable file; the descriptor kept
    // is opened after it.
    const IO::File file(key, false, true);
    size = static_cast<std::uint64_t>(file.GetSize());
  }
  // Counted once the library's file object has opened the file, so a missing file adds nothing and
  // neither does a cache hit. A file that holds no profile is not kept, and counts again at each
  // call.
  ++files.reads;
  // The handler's size and offsets are 32 bits wide. The CMYK caller reports this null as
  // ERR_RESOURCE_DAMAGED.
  if (size > UINT32_MAX) return nullptr;
  const int descriptor = ::open(key.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) throw Error(ERR_FILE_OPEN, kOpenProfile, __LINE__, errno, key);
  auto opened = std::make_shared<ProfileFile>(descriptor, size);
  Profile profile = OpenKeptProfile(opened);
  if (profile) {
    const std::lock_guard<std::mutex> guard(files.lock);
    // Two threads may both miss the cache and open the same file. emplace keeps the entry already
    // there, and the other thread's profile goes on working through its reader's own reference.
    files.files.emplace(key, std::move(opened));
  }
  return profile;
}

std::uint64_t GetProfileFileReads() { return ProfileFileCache().reads.load(); }

Profile CreateProfile_CMYKISOcoated_v2_bas() {
  Profile profile = nullptr;
  try {
    profile = OpenProfileFromDataFolder("ISOcoated_v2_bas.ICC");
  } catch (Error& e) {
    // Missing or unreadable: the document cannot have its CMYK working space.
    if (e.GetCode() == ERR_FILE_OPEN || e.GetCode() == ERR_OBJECT_NOT_FOUND) {
      Error missing(ERR_MISSING_RESOURCE, kCMYKProfile, __LINE__, 0, "ISOcoated_v2_bas.ICC");
      // `e` is caught by reference, so the bare throw below passes on this changed object. Errors
      // with other codes leave unchanged.
      e.Prepend(missing);
    }
    throw;
  }
  if (!profile) throw Error(ERR_RESOURCE_DAMAGED, kCMYKProfile, __LINE__, 0, "ISOcoated_v2_bas.ICC is no ICC profile");
  return profile;
}

Profile CreateProfile_CalGray(Sarn::SwapablePtr<Sarn::ColorSpace> space) {
  SilenceLittleCMS();
  if (space.IsNull()) throw Error(ERR_WRONG_PARAM, kCalGray, __LINE__, 0, "empty colour space");
  // Taken after the null check and held to the end of the function, so it spans every read through
  // `space`.
  Sarn::Memory::AutoLockPtr pin(space);
  const cmsCIExyY white = ToxyY(space->WhitePoint[0], space->WhitePoint[1], space->WhitePoint[2]);
  Curve curve(cmsBuildGamma(nullptr, space->CIEParameters[0]));
  Profile profile = curve ? cmsCreateGrayProfile(&white, curve.get()) : nullptr;
  if (!profile) throw Error(ERR_WRONG_PARAM, kCalGray, __LINE__, 0, "Little CMS made no CalGray profile");
  return profile;
}

Profile CreateProfile_CalRGB(Sarn::SwapablePtr<Sarn::ColorSpace> space) {
  SilenceLittleCMS();
  if (space.IsNull()) throw Error(ERR_WRONG_PARAM, kCalRGB, __LINE__, 0, "empty colour space");
  Sarn::Memory::AutoLockPtr pin(space);
  const auto& p = space->CIEParameters;
  const cmsCIExyY white = ToxyY(space->WhitePoint[0], space->WhitePoint[1], space->WhitePoint[2]);
  Curve r(cmsBuildGamma(nullptr, p[0])), g(cmsBuildGamma(nullptr, p[1])), b(cmsBuildGamma(nullptr, p[2]));
  // CIEParameters holds the three gammas at 0 to 2, then X, Y, Z of red at 3 to 5, of green at 6
  // to 8 and of blue at 9 to 11.
  const cmsCIExyYTRIPLE primaries{ToxyY(p[3], p[4], p[5]), ToxyY(p[6], p[7], p[8]), ToxyY(p[9], p[10], p[11])};
  Profile profile = nullptr;
  if (r && g && b) {
    cmsToneCurve* curves[3] = {r.get(), g.get(), b.get()};
    profile = cmsCreateRGBProfile(&white, &primaries, curves);
  }
  if (!profile) throw Error(ERR_WRONG_PARAM, kCalRGB, __LINE__, 0, "Little CMS made no CalRGB profile");
  return profile;
}

Profile CreateProfile_CalLab(Sarn::SwapablePtr<Sarn::ColorSpace> space) {
  SilenceLittleCMS();
  if (space.IsNull()) throw Error(ERR_WRONG_PARAM, kCalLab, __LINE__, 0, "empty colour space");
  Sarn::Memory::AutoLockPtr pin(space);
  const cmsCIExyY white = ToxyY(space->WhitePoint[0], space->WhitePoint[1], space->WhitePoint[2]);
  Profile profile = cmsCreateLab4Profile(&white);
  if (!profile) throw Error(ERR_WRONG_PARAM, kCalLab, __LINE__, 0, "Little CMS made no Lab profile");
  return profile;
}

void GetGrayColor(std::vector<double>& result, Profile target, Profile source, const double* values,
                  TransformSource* transforms) {
  Single("Velmora::Mosk::DAL::GetGrayColor", result, target, TYPE_GRAY_DBL, 1, source, values, transforms);
}

void GetRGBColor(std::vector<double>& result, Profile target, Profile source, const double* values,
                 TransformSource* transforms) {
  Single("Velmora::Mosk::DAL::GetRGBColor", result, target, TYPE_RGB_DBL, 3, source, values, transforms);
}

void GetCMYKColor(std::vector<double>& result, Profile target, Profile source, const double* values,
                  TransformSource* transforms) {
  Single("Velmora::Mosk::DAL::GetCMYKColor", result, target, TYPE_CMYK_DBL, 4, source, values, transforms);
}

void GetLABColor(std::vector<double>& result, Profile target, Profile source, const double* values,
                 TransformSource* transforms) {
  Single("Velmora::Mosk::DAL::GetLABColor", result, target, TYPE_Lab_DBL, 3, source, values, transforms);
}

void GetIccColor(std::uint32_t components, std::vector<double>& result, Profile source, const double* values,
                 Profile target, TransformSource* transforms) {
  if (components == 0) throw Error(ERR_WRONG_PARAM, kGetIccColor, __LINE__, 0, "no components");
  // Checked here although GetFormat also refuses null, so that the error names this function.
  if (!target) throw Error(ERR_WRONG_PARAM, kGetIccColor, __LINE__, 0, "null profile");
  const cmsUInt32Number format = GetFormat(target);
  // Single sizes the result by `components` while the transform writes by `format`. A mismatch
  // would make it write past the vector or leave values unset.
  if (GetFormatComponents(format) != components)
    throw Error(ERR_WRONG_PARAM, kGetIccColor, __LINE__, components, "profile components differ from N");
  Single(kGetIccColor, result, target, format, components, source, values, transforms);
}

void GetColors(Profile source, Profile target, std::uint32_t pixels, const double* sourceValues,
               double* targetValues, TransformSource* transforms) {
  if (!source || !target || !sourceValues || !targetValues)
    throw Error(ERR_WRONG_PARAM, kGetColors, __LINE__, 0, "null profile or values");
  // `targetValues` needs room for `pixels` times the target's components, which may differ from
  // the source's.
  const Transform transform(source, GetFormat(source), target, GetFormat(target), transforms);
  if (!transform.Get()) throw Error(ERR_WRONG_PARAM, kGetColors, __LINE__, 0, "Little CMS made no transform");
  cmsDoTransform(transform.Get(), sourceValues, targetValues, pixels);
}

void GetColorArray(Profile source, std::uint32_t count, const double* sourceValues, Profile target,
                   double* targetValues, TransformSource* transforms) {
  if (!source || !target || !sourceValues || !targetValues)
    throw Error(ERR_WRONG_PARAM, kGetColorArray, __LINE__, 0, "null profile or values");
  const cmsUInt32Number sourceFormat = GetFormat(source);
  const cmsUInt32Number targetFormat = GetFormat(target);
  // An incomplete last pixel is dropped: 10 values from an RGB source are 3 pixels, and the tenth
  // is not read. With a CMYK target those 3 pixels write 12 values, so the target's size follows
  // from the pixels, not from `count`.
  const std::uint32_t pixels = count / GetFormatComponents(sourceFormat);
  const Transform transform(source, sourceFormat, target, targetFormat, transforms);
  if (!transform.Get()) throw Error(ERR_WRONG_PARAM, kGetColorArray, __LINE__, 0, "Little CMS made no transform");
  cmsDoTransform(transform.Get(), sourceValues, targetValues, pixels);
  const bool cmyk = T_COLORSPACE(targetFormat) == PT_CMYK;
  const std::uint64_t written = std::uint64_t{pixels} * GetFormatComponents(targetFormat);
  for (std::uint64_t i = 0; i < written; ++i)
    targetValues[i] = Clip(cmyk ? targetValues[i] / 100.0 : targetValues[i], 0.0, 1.0);
}

bool AreAllColorantsNone(const ColorantNames& names) {
  for (const Mosk::String& name : names)
    if (name != "None") return false;
  return true;
}

bool GetProcessColorantIndices(const ColorantNames& names, std::vector<std::uint32_t>& indices) {
  indices.clear();
  for (const Mosk::String& name : names) {
    if (name == "Cyan") indices.push_back(0);
    else if (name == "Magenta") indices.push_back(1);
    else if (name == "Yellow") indices.push_back(2);
    else if (name == "Black") indices.push_back(3);
    else {
      // Drops the indices gathered so far, so that a caller never sees a partial mapping.
      indices.clear();
      return false;
    }
  }
  return true;
}

void SpreadProcessColorants(const std::vector<std::uint32_t>& indices, const double* source,
                            std::vector<double>& result) {
  // Clears all four first, so inks that are not named stay 0; `source` must not point into
  // `result`. With names Black, Cyan the indices are 3, 0, and tints 0.2, 0.7 give 0.7, 0, 0, 0.2.
  // If an index occurs twice, the later tint wins.
  result.assign(4, 0.0);
  for (std::size_t i = 0; i < indices.size(); ++i)
    if (indices[i] < 4) result[indices[i]] = source[i];
}

void SpreadProcessColorantsArray(std::uint32_t count, double* target, const double* source,
                                 const std::vector<std::uint32_t>& indices) {
  // `count` counts target values, four per pixel; 10 gives 2 pixels and leaves the last two values
  // untouched.
  const std::uint32_t pixels = count / 4;
  for (std::uint32_t p = 0; p < pixels; ++p) {
    double* out = target + std::uint64_t{p} * 4;
    out[0] = out[1] = out[2] = out[3] = 0.0;
    // The source advances by the number of named colorants per pixel, not by four. Each output
    // pixel is zeroed before its input is read, so the two buffers must not overlap.
    const double* in = source + std::uint64_t{p} * indices.size();
    for (std::size_t i = 0; i < indices.size(); ++i)
      if (indices[i] < 4) out[indices[i]] = in[i];
  }
}

// Both values mean no ink: 0 in CMYK, full light in gray and RGB.
double GetNoneColorValue(std::int32_t format) { return format == kFormatCMYK ? 0.0 : 1.0; }

void FillAllSeparationArray(const double* tints, std::uint32_t pixels, std::int32_t format, double* target) {
  const std::uint32_t components = format == kFormatGray ? 1 : format == kFormatRGB ? 3 : 4;
  for (std::uint32_t p = 0; p < pixels; ++p) {
    // A tint is an amount of ink, so it is inverted where values stand for light: 0.3 becomes 0.7
    // in each gray or RGB component and stays 0.3 in all four CMYK ones.
    const double value = format == kFormatCMYK ? tints[p] : 1.0 - tints[p];
    for (std::uint32_t c = 0; c < components; ++c) target[std::uint64_t{p} * components + c] = value;
  }
}

// Here `count` is a number of values, not of pixels as in FillAllSeparationArray, so the caller
// multiplies by the components.
void FillNoneSeparationArray(std::int32_t format, double* target, std::uint32_t count) {
  const double value = GetNoneColorValue(format);
  for (std::uint32_t i = 0; i < count; ++i) target[i] = value;
}

}  // namespace Velmora::Mosk::DAL
