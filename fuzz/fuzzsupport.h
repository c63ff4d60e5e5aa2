#pragma once
// What the fuzz targets share: the file layer started once per process, a reader that takes
// parameters off the front of an input, and the rule that an error record is the one
// acceptable way for bad input to fail. Any other exception escapes to libFuzzer and is
// reported as a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "pdf/cos/filters/filter.h"
#include "pdf/cos/object.h"
#include "pdf/cos/startup.h"
#include "pdf/error.h"
#include "pdf/string.h"

namespace Velmora::Mosk::Fuzz {

// The decoded-size cap while fuzzing. The library's own cap (1 GiB) would let one input
// hold a gigabyte twice over (buffer and result) and trip the 2 GiB RSS limit of a run, and
// a cap reached at 16 MiB takes the same code paths.
inline constexpr std::uint64_t kOutputLimit = std::uint64_t{16} << 20;

// Starts the file layer with a small decode buffer, so that growth is exercised often. When
// the ordinary tests replay kept inputs (QUARLIN_FUZZ_REPLAY), their fixture does this.
inline void StartFileLayer() {
#ifndef QUARLIN_FUZZ_REPLAY
  static const bool started = [] {
    const Error error = COS::Initialize({}, 4096);
    if (!error.IsEmpty()) std::abort();
    COS::Filter::SetMaxOutputSizeForTesting(kOutputLimit);
    return true;
  }();
  (void)started;
#endif
}

// Parameters read off the front of an input; past its end every read gives 0.
class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
  std::uint16_t U16() {
    const std::uint16_t high = Byte();
    return static_cast<std::uint16_t>(high << 8 | Byte());
  }
  // Up to `count` bytes.
  std::string_view Take(std::size_t count) {
    const std::size_t n = count < size_ - position_ ? count : size_ - position_;
    std::string_view out(reinterpret_cast<const char*>(data_ + position_), n);
    position_ += n;
    return out;
  }
  std::string_view Rest() { return Take(size_ - position_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

inline String ToString(std::string_view bytes) { return String(bytes.data(), bytes.size()); }

// Runs `step`, swallowing the library's error records; with QUARLIN_FUZZ_VERBOSE set in the
// environment they are printed, to see why an input stops early.
template <class Step>
bool Tolerate(Step&& step) {
  try {
    step();
    return true;
  } catch (const Error& e) {
    static const bool verbose = std::getenv("QUARLIN_FUZZ_VERBOSE") != nullptr;
    if (verbose) std::fprintf(stderr, "error record: %s\n", e.ToString().c_str());
    return false;
  }
}

// A property that must hold whatever the input: a failure is a bug, so stop the run.
inline void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
  }
}

// Predictor parameters ("Predictor", "Colors", "BitsPerComponent", "Columns") taken from five
// bytes of the input, mostly among the accepted values; a byte with its top bit set passes
// its raw value through, so that refused values are tried as well. Predictor 1 gives no
// entries at all. The entries are added to `params`, which is made when it is empty.
inline void AddPredictorParameters(InputReader& in, COS::ObjectPtr& params) {
  static constexpr std::int64_t kPredictors[] = {1, 2, 10, 11, 12, 13, 14, 15};
  static constexpr std::int64_t kBits[] = {1, 2, 4, 8, 16, 8, 8, 8};
  const std::uint8_t p = in.Byte(), c = in.Byte(), b = in.Byte();
  const std::int64_t columns = in.U16();
  const std::int64_t predictor = (p & 0x80) ? (p & 0x7f) : kPredictors[p & 7];
  if (predictor == 1) return;
  if (!params) params = COS::Object::NewDictionary();
  COS::Dictionary& d = params->GetDictionary();
  d.Set("Predictor", COS::Object::NewInteger(predictor));
  d.Set("Colors", COS::Object::NewInteger((c & 0x80) ? (c & 0x7f) : 1 + (c & 3)));
  d.Set("BitsPerComponent", COS::Object::NewInteger((b & 0x80) ? (b & 0x7f) : kBits[b & 7]));
  d.Set("Columns", COS::Object::NewInteger(columns));
}

}  // namespace Velmora::Mosk::Fuzz
