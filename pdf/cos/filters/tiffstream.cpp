/*
 * Lets libtiff read from or write to the program's own streams. The callbacks receive the
 * TiffStream as their handle and forward to its Read, Write, Seek and Size, which share one
 * position. makeFileStream opens the TIFF on first use, for reading when there is an input stream
 * and otherwise for writing, and the destructor closes it.
 */
#include "pdf/cos/filters/tiffstream.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <new>

#include "pdf/cos/filters/filter.h"
#include "pdf/error.h"

namespace Velmora::Mosk::COS::Filter {

namespace {

TiffStream* Self(thandle_t handle) { return static_cast<TiffStream*>(handle); }

// Exceptions must not unwind through libtiff's C code, so they become its failure value, -1.
tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t count) {
  try {
    return static_cast<tmsize_t>(Self(handle)->Read(buffer, count));
  } catch (...) {
    return -1;
  }
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t count) {
  try {
    return static_cast<tmsize_t>(Self(handle)->Write(buffer, count));
  } catch (...) {
    return -1;
  }
}

toff_t SeekProc(thandle_t handle, toff_t offset, int origin) {
  try {
    return Self(handle)->Seek(static_cast<std::int64_t>(offset), origin);
  } catch (...) {
    return static_cast<toff_t>(-1);
  }
}

toff_t SizeProc(thandle_t handle) { return Self(handle)->Size(); }
// Closes nothing: the streams belong to the TiffStream, not to the TIFF handle.
int CloseProc(thandle_t) { return 0; }
// Returning 0 tells libtiff that no mapping is available, so it uses ReadProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int ComplaintProc(TIFF*, void* user, const char*, const char*, va_list) {
  static_cast<TiffStream*>(user)->Complain();
  return 1;  // handled: libtiff's process-wide handlers are not called
}

// The largest single block libtiff may allocate for one of our files.
constexpr tmsize_t kMaxLibtiffAllocation = tmsize_t{1} << 28;

// Frees the options on each way out of makeFileStream, including a throw; libtiff no longer needs
// them after opening.
struct OpenOptions {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  ~OpenOptions() { TIFFOpenOptionsFree(options); }
};

}  // namespace

TiffStream::TiffStream(IO::InputStreamPtr input, IO::InputStreamPtr output)
    : input_(std::move(input)), output_(std::move(output)) {
  // An input takes precedence and must not be empty; without one, an output is required.
  if (input_ ? input_->GetSize() <= 0 : !output_) {
    throw Error(ERR_NOT_ENOUGH_MEMORY, "Velmora::Mosk::COS::Filter::TiffStream::TiffStream", __LINE__);
  }
}

TiffStream::~TiffStream() {
  // Closing can still flush data through the callbacks, so it has to happen here, before the
  // stream members are destroyed.
  if (file_ != nullptr) TIFFClose(file_);
}

tiff* TiffStream::makeFileStream() {
  if (file_ != nullptr) return file_;
  OpenOptions open;
  if (open.options == nullptr) throw std::bad_alloc();
  TIFFOpenOptionsSetMaxSingleMemAlloc(open.options, kMaxLibtiffAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(open.options, ComplaintProc, this);
  TIFFOpenOptionsSetWarningHandlerExtR(open.options, ComplaintProc, this);
  // libtiff keeps `this` as its handle, so the object must stay at its address while the file is
  // open. The "m" turns memory mapping off.
  file_ = TIFFClientOpenExt("TiffStream", input_ ? "rm" : "wm", static_cast<thandle_t>(this), ReadProc,
                            WriteProc, SeekProc, CloseProc, SizeProc, MapProc, UnmapProc, open.options);
  if (file_ == nullptr) {
    throw Error(ERR_NOT_INITIALIZED, "Velmora::Mosk::COS::Filter::TiffStream::makeFileStream", __LINE__);
  }
  return file_;
}

std::int64_t TiffStream::Read(void* buffer, std::int64_t count) {
  if (!input_ || buffer == nullptr || count < 0) return -1;
  const std::uint64_t size = static_cast<std::uint64_t>(input_->GetSize());
  // At or past the end this is 0, not an error. Near it the read is short: size 100, position 90
  // and count 20 give 10 bytes.
  if (position_ >= size || count == 0) return 0;
  const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), size - position_);
  input_->GetChars(static_cast<std::int64_t>(position_), n, buffer);
  position_ += n;
  return static_cast<std::int64_t>(n);
}

std::int64_t TiffStream::Write(const void* buffer, std::int64_t count) {
  if (!output_ || buffer == nullptr || count < 0) return -1;
  const std::uint64_t limit = MaxOutputSize();
  // The limit applies to the end position of the write, so going back to overwrite earlier bytes
  // uses up none of it. bytesWritten_ does count such bytes again.
  if (position_ > limit || static_cast<std::uint64_t>(count) > limit - position_) return -1;
  output_->PutChars(static_cast<std::int64_t>(position_), buffer, static_cast<std::uint64_t>(count));
  position_ += static_cast<std::uint64_t>(count);
  bytesWritten_ += static_cast<std::uint64_t>(count);
  return count;
}

std::uint64_t TiffStream::Seek(std::int64_t offset, int origin) {
  std::int64_t base;
  switch (origin) {
    case 0:
      base = 0;
      break;
    case 1:
      base = static_cast<std::int64_t>(position_);
      break;
    case 2:
      base = static_cast<std::int64_t>(Size());
      break;
    default:
      throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::COS::Filter::TiffStream::seek", __LINE__);
  }
  // The base is not negative, so only a positive offset can overflow, and it is tested before
  // adding. Positions past the end are accepted.
  if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset)) {
    throw Error(ERR_OUT_OF_RANGE, "Velmora::Mosk::COS::Filter::TiffStream::seek", __LINE__);
  }
  position_ = static_cast<std::uint64_t>(base + offset);
  return position_;
}

std::uint64_t TiffStream::Size() const {
  const IO::InputStreamPtr& stream = input_ ? input_ : output_;
  return static_cast<std::uint64_t>(stream->GetSize());
}

}  // namespace Velmora::Mosk::COS::Filter
