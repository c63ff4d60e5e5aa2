#include "engine/writers/jpegencoder.h"

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/writers/imagelimits.h"

namespace Velmora::Tolk {

namespace {

// The memory destination grows by a block of this size whenever libjpeg has filled the last.
// Blocks are never moved: the data is gathered into one array at the end.
constexpr std::size_t kJPEGOutputStep = 16384;

using JPEGOutput = std::vector<std::unique_ptr<std::uint8_t[]>>;

// Everything the compression needs, in plain data: libjpeg leaves a failing call by longjmp
// back into CompressJPEG, which keeps no C++ object of its own across it. The output blocks
// belong to ToJPEG's frame, which the jump never crosses.
struct JPEGJob {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errorManager;
  jpeg_destination_mgr destination;
  std::jmp_buf jump;
  JPEGOutput* output;
  const std::uint8_t* samples;
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t rowBytes;
  int quality;
  bool grey;
  bool outOfMemory;
  char message[JMSG_LENGTH_MAX];
};

JPEGJob& JobOf(j_common_ptr cinfo) { return *static_cast<JPEGJob*>(cinfo->client_data); }

// Replaces libjpeg's default, which ends the process.
[[noreturn]] void JPEGErrorExit(j_common_ptr cinfo) {
  JPEGJob& job = JobOf(cinfo);
  (*cinfo->err->format_message)(cinfo, job.message);
  std::longjmp(job.jump, 1);
}

// Warnings and trace messages are not printed.
void JPEGOutputMessage(j_common_ptr /*cinfo*/) {}

// Appends one block to the output and offers it; false when memory ran out.
bool OfferMoreOutput(JPEGJob& job) noexcept {
  try {
    job.output->push_back(std::make_unique_for_overwrite<std::uint8_t[]>(kJPEGOutputStep));
  } catch (...) {
    return false;
  }
  job.destination.next_output_byte = job.output->back().get();
  job.destination.free_in_buffer = kJPEGOutputStep;
  return true;
}

void JPEGMemoryDestinationStart(j_compress_ptr cinfo) {
  JPEGJob& job = JobOf(reinterpret_cast<j_common_ptr>(cinfo));
  job.output->clear();
  if (!OfferMoreOutput(job)) {
    job.outOfMemory = true;
    ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  }
}

// libjpeg has filled everything offered so far.
boolean JPEGMemoryDestinationFull(j_compress_ptr cinfo) {
  JPEGJob& job = JobOf(reinterpret_cast<j_common_ptr>(cinfo));
  if (!OfferMoreOutput(job)) {
    job.outOfMemory = true;
    ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  }
  return TRUE;
}

// The bytes written are those of every block but the unused end of the last.
void JPEGMemoryDestinationEnd(j_compress_ptr /*cinfo*/) {}

// Runs the whole compression; false when libjpeg failed (job.message tells why).
bool CompressJPEG(JPEGJob* job) {
  job->cinfo.err = jpeg_std_error(&job->errorManager);
  job->errorManager.error_exit = &JPEGErrorExit;
  job->errorManager.output_message = &JPEGOutputMessage;
  job->cinfo.client_data = job;
  if (setjmp(job->jump)) {
    jpeg_destroy_compress(&job->cinfo);
    return false;
  }
  jpeg_create_compress(&job->cinfo);
  job->destination.init_destination = &JPEGMemoryDestinationStart;
  job->destination.empty_output_buffer = &JPEGMemoryDestinationFull;
  job->destination.term_destination = &JPEGMemoryDestinationEnd;
  job->cinfo.dest = &job->destination;

  job->cinfo.image_width = job->width;
  job->cinfo.image_height = job->height;
  job->cinfo.input_components = job->grey ? 1 : 3;
  job->cinfo.in_color_space = job->grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&job->cinfo);
  jpeg_set_quality(&job->cinfo, job->quality, TRUE);
  jpeg_start_compress(&job->cinfo, TRUE);
  while (job->cinfo.next_scanline < job->cinfo.image_height) {
    // libjpeg only reads the rows it is given.
    JSAMPROW row = const_cast<JSAMPROW>(job->samples + std::size_t{job->cinfo.next_scanline} * job->rowBytes);
    jpeg_write_scanlines(&job->cinfo, &row, 1);
  }
  jpeg_finish_compress(&job->cinfo);
  jpeg_destroy_compress(&job->cinfo);
  return true;
}

}  // namespace

void ToJPEG(bool grey, std::uint32_t width, const std::uint8_t* samples, std::uint32_t rowBytes,
            std::uint32_t height, int quality, std::unique_ptr<std::uint8_t[]>& bytes, std::uint64_t& size) {
  static const char* const kFunction = "Velmora::Tolk::ToJPEG";
  if (!samples || width == 0 || height == 0 || quality <= 0)
    throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  CheckRowBytes(rowBytes, width, grey ? 1 : 3, kFunction, __LINE__);
  if (quality > 100) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, quality);
  CheckPixelCount(width, height, kFunction, __LINE__);
  bytes.reset();
  size = 0;

  JPEGOutput output;
  auto job = std::make_unique<JPEGJob>();
  job->output = &output;
  job->samples = samples;
  job->width = width;
  job->height = height;
  job->rowBytes = rowBytes;
  job->quality = quality;
  job->grey = grey;
  if (!CompressJPEG(job.get())) {
    if (job->outOfMemory) throw Error(kFunction, ERR_NOT_ENOUGH_MEMORY, __LINE__, kJPEGOutputStep);
    throw Error(kFunction, ERR_CORRUPTED_RESOURCE, __LINE__, 0, job->message);
  }
  const std::uint64_t length = output.size() * kJPEGOutputStep - job->destination.free_in_buffer;
  std::unique_ptr<std::uint8_t[]> data = NewBytes(length, kFunction, __LINE__);
  for (std::size_t i = 0; i < output.size(); ++i) {
    const std::uint64_t at = i * kJPEGOutputStep;
    std::memcpy(data.get() + at, output[i].get(), std::min<std::uint64_t>(kJPEGOutputStep, length - at));
  }
  bytes = std::move(data);
  size = length;
}

namespace {

void ToJPEGBuffer(bool grey, int quality, const std::uint8_t* samples, std::uint32_t width,
                  std::uint32_t rowBytes, std::uint32_t height, BufferPtr& buffer) {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::uint64_t size = 0;
  ToJPEG(grey, width, samples, rowBytes, height, quality, bytes, size);
  buffer.Reset(size, std::move(bytes));
}

}  // namespace

void RGBToJPEG(int quality, const std::uint8_t* samples, std::uint32_t width, std::uint32_t rowBytes,
               std::uint32_t height, BufferPtr& buffer) {
  ToJPEGBuffer(false, quality, samples, width, rowBytes, height, buffer);
}

void GrayToJPEG(int quality, const std::uint8_t* samples, std::uint32_t width, std::uint32_t rowBytes,
                std::uint32_t height, BufferPtr& buffer) {
  ToJPEGBuffer(true, quality, samples, width, rowBytes, height, buffer);
}

void ToJPEGFile(const std::u16string& path, const std::uint8_t* samples, std::uint32_t width, bool grey,
                std::uint32_t rowBytes, std::uint32_t height, int quality) {
  if (path.empty()) throw Error("Velmora::Tolk::ToJPEGFile", ERR_WRONG_PARAM, __LINE__);
  std::unique_ptr<std::uint8_t[]> bytes;
  std::uint64_t size = 0;
  ToJPEG(grey, width, samples, rowBytes, height, quality, bytes, size);
  // Until Close the file object removes what it created.
  File file(path, true, false, true, true);
  file.Write(bytes.get(), size);
  file.Close();
}

}  // namespace Velmora::Tolk
