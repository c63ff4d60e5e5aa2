#include "pdf/cos/filters/flate.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "pdf/cos/filters/filter.h"
#include "pdf/error.h"

namespace Velmora::Mosk::COS::Filter {

namespace {

constexpr const char* kFlateDecodeName = "Velmora::Mosk::COS::Filter::FlateDecode";
constexpr const char* kFlateEncodeName = "Velmora::Mosk::COS::Filter::FlateEncode";
constexpr std::uint64_t kMaxChunk = std::numeric_limits<uInt>::max();

// Ends an initialised z_stream on every way out.
template <int (*End)(z_streamp)>
class StreamGuard {
 public:
  explicit StreamGuard(z_stream& stream) : stream_(&stream) {}
  ~StreamGuard() {
    if (stream_ != nullptr) End(stream_);
  }
  // Ends the stream now and reports zlib's result.
  int Finish() {
    const int result = End(stream_);
    stream_ = nullptr;
    return result;
  }

 private:
  z_stream* stream_;
};

// Many PDF writers get the Adler-32 check at the end of the stream wrong. zlib reports it
// only once every byte has been inflated, so the output is complete and is kept.
bool BadChecksumOnly(const z_stream& zs, int result) {
  return result == Z_DATA_ERROR && zs.msg != nullptr && std::strcmp(zs.msg, "incorrect data check") == 0;
}

}  // namespace

namespace Codec {

void FlateDecode(const std::uint8_t* input, std::uint64_t length, OutputBuffer& out) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw Error(ERR_PDF_STREAM_CORRUPTED, kFlateDecodeName, __LINE__);
  StreamGuard<inflateEnd> guard(zs);

  std::uint64_t inputLeft = length;
  zs.next_in = const_cast<Bytef*>(input);
  for (;;) {
    if (zs.avail_in == 0 && inputLeft != 0) {
      zs.avail_in = static_cast<uInt>(std::min(inputLeft, kMaxChunk));
      inputLeft -= zs.avail_in;
    }
    // Inflate may hold output even when all input is used up, so a full output area is
    // always grown and inflate called again; only a call that makes no progress, or the
    // end of the stream, stops the loop.
    if (out.Size() == out.Limit()) {
      // At the limit, a stream may still end without producing another byte: probe with a
      // one-byte area that must stay empty.
      std::uint8_t probe;
      zs.next_out = &probe;
      zs.avail_out = 1;
      const uInt inBefore = zs.avail_in;
      const int result = inflate(&zs, Z_NO_FLUSH);
      // A byte past the limit fails with the limit's error; GrowOnce checks the limit even
      // when the block has spare capacity (a lowered limit below a reused buffer's size).
      if (zs.avail_out == 0) out.GrowOnce();
      if (result == Z_STREAM_END) break;
      if (result != Z_OK && result != Z_BUF_ERROR)
        throw Error(ERR_PDF_STREAM_CORRUPTED, kFlateDecodeName, __LINE__);
      if (zs.avail_in == inBefore) break;  // the data stopped early
      continue;
    }
    if (out.Room() == 0) out.Reserve(1);
    const std::uint64_t room = std::min({out.Room(), out.Limit() - out.Size(), kMaxChunk});
    zs.next_out = out.Tail();
    zs.avail_out = static_cast<uInt>(room);
    const uInt inBefore = zs.avail_in;
    const int result = inflate(&zs, Z_NO_FLUSH);
    const std::uint64_t produced = room - zs.avail_out;
    out.Commit(produced);
    if (result == Z_STREAM_END || BadChecksumOnly(zs, result)) break;
    if (result != Z_OK && result != Z_BUF_ERROR) {
      throw Error(ERR_PDF_STREAM_CORRUPTED, kFlateDecodeName, __LINE__);
    }
    // No progress with room to spare: the input is used up and the data stopped early.
    if (produced == 0 && zs.avail_in == inBefore) break;
  }
  if (guard.Finish() != Z_OK) throw Error(ERR_PDF_STREAM_CORRUPTED, kFlateDecodeName, __LINE__);
}

void FlateEncode(const std::uint8_t* input, std::uint64_t length, OutputBuffer& out) {
  z_stream zs{};
  const int init = deflateInit(&zs, Z_DEFAULT_COMPRESSION);
  if (init != Z_OK) {
    throw Error(init == Z_MEM_ERROR ? ERR_NOT_ENOUGH_MEMORY : ERR_UNKNOWN, kFlateEncodeName, __LINE__, init);
  }
  StreamGuard<deflateEnd> guard(zs);

  std::uint64_t inputLeft = length;
  zs.next_in = const_cast<Bytef*>(input);
  for (;;) {
    if (zs.avail_in == 0 && inputLeft != 0) {
      zs.avail_in = static_cast<uInt>(std::min(inputLeft, kMaxChunk));
      inputLeft -= zs.avail_in;
    }
    const int flush = (inputLeft == 0) ? Z_FINISH : Z_NO_FLUSH;
    out.Reserve(std::min<std::uint64_t>(deflateBound(&zs, zs.avail_in), kMaxChunk));
    const std::uint64_t room = std::min(out.Room(), kMaxChunk);
    zs.next_out = out.Tail();
    zs.avail_out = static_cast<uInt>(room);
    const int result = deflate(&zs, flush);
    out.Commit(room - zs.avail_out);
    if (result == Z_STREAM_END) break;
    if (result != Z_OK && result != Z_BUF_ERROR) {
      throw Error(result == Z_MEM_ERROR ? ERR_NOT_ENOUGH_MEMORY : ERR_UNKNOWN, kFlateEncodeName, __LINE__,
                  result);
    }
  }
  guard.Finish();
}

}  // namespace Codec

void FlateDecode(String& data) { RunFilter(kFlateDecodeName, data, 0, &Codec::FlateDecode); }

void FlateDecodeExpecting(String& data, std::uint64_t expected) {
  // Deflate makes at most 258 bytes of one bit's worth of code: 1032 a byte of input.
  const std::uint64_t most = std::uint64_t{data.size()} * 1032 + 1024;
  RunFilterExpecting(kFlateDecodeName, data, expected, most, &Codec::FlateDecode);
}

void FlateEncode(String& data) { RunFilter(kFlateEncodeName, data, 0, &Codec::FlateEncode); }

}  // namespace Velmora::Mosk::COS::Filter
