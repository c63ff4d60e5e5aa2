/*
 * Turns rows of 8-bit samples into a PNG stream through libpng, weaving in a separate alpha plane
 * when there is one. ToPNGFile checks its arguments, creates the file and passes it to ToPNG,
 * which checks again, makes the row buffer and fills a PNGJob. WritePNG and the libpng callbacks
 * share that job: input goes in through it, and the reason for a failure comes back. No exception
 * is thrown while libpng is on the stack; ToPNG turns the recorded reason into an Error after
 * WritePNG has returned.
 */
#include "engine/writers/pngencoder.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/writers/imagelimits.h"

namespace Velmora::Tolk {

namespace {

// Everything the encoding needs, in plain data: libpng leaves a failing call by longjmp back
// into WritePNG, which keeps no C++ object of its own across it.
struct PNGJob {
  const std::uint8_t* pixels;
  const std::uint8_t* alpha;
  std::uint8_t* row;  // one row with its alpha bytes woven in, when there is an alpha plane
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t rowBytes;
  int colourType;
  std::FILE* stream;
  // Set inside WritePNG or its callbacks and read by ToPNG after a false return. With neither flag
  // set, the message is what remains to explain the failure.
  bool outOfMemory;
  bool writeFailed;
  int writeErrno;
  char message[256];
};

// libpng requires that an error handler never returns, so this one jumps to the setjmp in
// WritePNG. The text is copied into the job first, cut to 255 characters and a terminator, because
// the job outlives the png structure.
[[noreturn]] void MyErrorHandler(png_structp png, png_const_charp message) {
  auto* job = static_cast<PNGJob*>(png_get_error_ptr(png));
  std::snprintf(job->message, sizeof job->message, "%s", message ? message : "");
  png_longjmp(png, 1);
}

void IgnorePNGWarning(png_structp /*png*/, png_const_charp /*message*/) {}

void WritePNGBytes(png_structp png, png_bytep data, std::size_t length) {
  auto* job = static_cast<PNGJob*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, job->stream) != length) {
    job->writeFailed = true;
    // errno is saved before png_error, since later library calls may overwrite it.
    job->writeErrno = errno;
    png_error(png, "Write Error");
  }
}

// The engine's file object flushes when it closes, and reports what it could not store then.
void FlushPNGBytes(png_structp /*png*/) {}

// Writes the whole image; false when libpng failed (the job tells why).
bool WritePNG(PNGJob* job) {
  // The job is passed as the error pointer, which is how MyErrorHandler finds it again.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job, &MyErrorHandler, &IgnorePNGWarning);
  if (!png) {
    job->outOfMemory = true;
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    job->outOfMemory = true;
    return false;
  }
  // The jump target for failures from here on; it must be set before the first call that can fail.
  // png and info are not assigned between here and a possible jump, so their values are still
  // defined when both are destroyed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, job, &WritePNGBytes, &FlushPNGBytes);
  const bool grey = job->colourType == PNG_COLOR_TYPE_GRAY;
  // The alpha mask is 4, so grey 0 becomes 4 and RGB 2 becomes 6.
  const int colourType = job->alpha ? (job->colourType | PNG_COLOR_MASK_ALPHA) : job->colourType;
  png_set_IHDR(png, info, job->width, job->height, 8, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color_8 significant{8, 8, 8, 8, 8};
  png_set_sBIT(png, info, &significant);
  png_write_info(png, info);
  const std::size_t channels = grey ? 1 : 3;
  for (std::uint32_t y = 0; y < job->height; ++y) {
    // Widened before the multiplication, so that the offset of a late row in a large image does
    // not wrap at 32 bits.
    const std::uint8_t* source = job->pixels + std::size_t{y} * job->rowBytes;
    // Without alpha the caller's row already has the layout libpng wants. It reads width ×
    // channels bytes, so padding up to rowBytes is ignored.
    if (!job->alpha) {
      png_write_row(png, source);
      continue;
    }
    const std::uint8_t* opacity = job->alpha + std::size_t{y} * job->width;
    std::uint8_t* out = job->row;
    // Each pixel grows by one byte: two RGB pixels become R G B a0 R G B a1, 8 bytes from 6
    // samples and 2 alpha values. The row buffer is reused for each line.
    for (std::uint32_t x = 0; x < job->width; ++x) {
      std::memcpy(out, source, channels);
      out[channels] = opacity[x];
      out += channels + 1;
      source += channels;
    }
    png_write_row(png, job->row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

void CheckPNGArguments(int colourType, const std::uint8_t* pixels, std::uint32_t height, std::uint32_t width,
                       std::uint32_t rowBytes, const char* function) {
  if (!pixels || height == 0 || width == 0) throw Error(function, ERR_WRONG_PARAM, __LINE__);
  if (colourType != kPNGColourGrey && colourType != kPNGColourRGB) {
    throw Error(function, ERR_WRONG_PARAM, __LINE__, colourType);
  }
  CheckRowBytes(rowBytes, width, colourType == kPNGColourGrey ? 1 : 3, function, __LINE__);
  CheckPixelCount(width, height, function, __LINE__);
}

}  // namespace

// The file is left open on return, so closing it is up to the caller. Height comes before width,
// and rowBytes is first here but last in ToPNGFile; as all three have the same type, the compiler
// does not notice a swap.
void ToPNG(std::uint32_t rowBytes, int colourType, const std::uint8_t* pixels, const std::uint8_t* alpha,
           std::uint32_t height, std::uint32_t width, const std::shared_ptr<File>& file) {
  static const char* const kFunction = "Velmora::Tolk::ToPNG";
  CheckPNGArguments(colourType, pixels, height, width, rowBytes, kFunction);
  if (!file) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  std::unique_ptr<std::uint8_t[]> row;
  // Room for one woven row: a width of 100 takes 200 bytes for grey and 400 for RGB. The buffer is
  // owned here and not in WritePNG, where a longjmp could pass over its destructor.
  if (alpha)
    row = NewBytes(std::uint64_t{width} * (colourType == kPNGColourGrey ? 2 : 4), kFunction, __LINE__);

  PNGJob job{};
  job.pixels = pixels;
  job.alpha = alpha;
  job.row = row.get();
  job.width = width;
  job.height = height;
  job.rowBytes = rowBytes;
  job.colourType = colourType;
  job.stream = file->GetHandle();
  if (WritePNG(&job)) return;
  // The specific causes go first: a failed write also leaves "Write Error" in the message, but its
  // errno says more.
  if (job.outOfMemory) throw Error(kFunction, ERR_NOT_ENOUGH_MEMORY, __LINE__);
  if (job.writeFailed) throw Error(kFunction, ERR_FILE_IO, __LINE__, job.writeErrno);
  throw Error(kFunction, ERR_CORRUPTED_RESOURCE, __LINE__, 0, job.message);
}

void ToPNGFile(const std::u16string& path, int colourType, const std::uint8_t* pixels,
               const std::uint8_t* alpha, std::uint32_t height, std::uint32_t width, std::uint32_t rowBytes) {
  static const char* const kFunction = "Velmora::Tolk::ToPNGFile";
  if (path.empty()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  // Checked before the file is made, so that bad arguments leave nothing behind.
  CheckPNGArguments(colourType, pixels, height, width, rowBytes, kFunction);
  // Until Close the file object removes what it created.
  auto file = std::make_shared<File>(path, true, true, true, true);
  ToPNG(rowBytes, colourType, pixels, alpha, height, width, file);
  // Reached only when ToPNG did not throw, so a partly written image is never closed as a finished
  // one.
  file->Close();
}

}  // namespace Velmora::Tolk
