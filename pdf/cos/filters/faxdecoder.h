#pragma once
// The library's own decoder of CCITT fax data: ITU-T T.4 one- and two-dimensional coding
// and T.6 coding. The fax filter uses it when libtiff refuses the data. It never fails:
// damaged data ends decoding, and the rows decoded until then are kept.
#include <cstdint>
#include <vector>

#include "pdf/cos/filters/outputbuffer.h"
#include "pdf/memory.h"

namespace Velmora::Mosk::COS::Filter {

struct FaxParameters {
  std::int64_t k = 0;  // below 0: T.6; 0: T.4 one-dimensional; above 0: T.4 mixed
  bool endOfLine = false;
  bool encodedByteAlign = false;
  std::int64_t columns = 1728;
  std::int64_t rows = 0;
  bool endOfBlock = true;
  bool blackIs1 = false;
};

class FaxDecoder : public Memory::MemCountable {
 public:
  // The change positions are 16-bit quantities in the coding this decoder follows.
  static constexpr std::int64_t kMaxColumns = 32767;

  FaxDecoder(const FaxParameters& parameters, const std::uint8_t* input, std::uint64_t size);
  virtual ~FaxDecoder() = default;

  // Appends decoded rows of ceil(columns / 8) bytes to `out`, white as 1 bits unless
  // black is 1. Stops at the end of the data, at an end-of-facsimile-block, after "Rows"
  // rows when there is no end-of-block marker, or before a row that would take the output
  // past `maxBytes`; returns false only in that last case. Columns outside 1..kMaxColumns
  // decode nothing.
  bool Decode(OutputBuffer& out, std::uint64_t maxBytes);

 private:
  using Positions = std::vector<std::int32_t, Memory::Allocator<std::int32_t>>;

  int Peek(int n);  // the next n bits (n <= 24), zero-padded at the end; -1 when none is left
  void Skip(int n);
  bool Exhausted() const { return bitCount_ == 0 && position_ >= size_; }

  bool ReadRun(int colour, std::int32_t& run);
  int ReadMode();
  bool DecodeTwoDimensionalRow();
  bool DecodeOneDimensionalRow();
  // Skips fill bits and an end-of-line code; true when one was found.
  bool SkipEndOfLine();
  void EmitRow(std::uint8_t* row) const;

  FaxParameters p_;
  const std::uint8_t* input_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
  std::uint32_t bits_ = 0;
  int bitCount_ = 0;
  Positions reference_;
  Positions coding_;
};

}  // namespace Velmora::Mosk::COS::Filter
