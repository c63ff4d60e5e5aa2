#include "pdf/cos/filters/lzw.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "pdf/cos/filters/filter.h"
#include "pdf/error.h"
#include "pdf/memory.h"

namespace Velmora::Mosk::COS::Filter {

namespace {

constexpr const char* kLzwDecodeName = "Velmora::Mosk::COS::Filter::LZWDecode";
constexpr const char* kLzwEncodeName = "Velmora::Mosk::COS::Filter::LZWEncode";

constexpr int kClear = 256;
constexpr int kLzwEndOfData = 257;
constexpr int kFirstFree = 258;
// Codes 0 to 4096: a table that reaches 4097 entries is cleared silently.
constexpr int kLzwTableSize = 4097;
constexpr int kMaxWidth = 12;

// Decoder state for one call: the code table and the bit reader.
class LZWDecoder : public Memory::MemCountable {
 public:
  LZWDecoder(const std::uint8_t* input, std::uint64_t length, std::int64_t earlyChange)
      : input_(input), inputLength_(length) {
    // Any value is accepted; one far outside the code range simply never widens the codes.
    earlyChange_ = (earlyChange < -kLzwTableSize || earlyChange > kLzwTableSize)
                       ? kLzwTableSize + 1
                       : static_cast<int>(earlyChange);
    for (int c = 0; c < 256; ++c) {
      seqLength_[c] = 1;
      head_[c] = 0;
      tail_[c] = static_cast<std::uint8_t>(c);
    }
    ClearTable();
  }
  virtual ~LZWDecoder() = default;

  void Decode(OutputBuffer& out) {
    for (;;) {
      int code = GetCode();
      if (code < 0 || code == kLzwEndOfData) return;
      if (code == kClear) {
        ClearTable();
        continue;
      }
      if (nextCode_ >= kLzwTableSize) ClearTable();

      const std::uint64_t start = out.Size();
      std::uint32_t length;
      if (code < 256) {
        length = 1;
        out.Put(static_cast<std::uint8_t>(code));
      } else if (previous_ < 0) {
        // The first code after a clear must be a literal: there is nothing to extend.
        return;
      } else if (code < nextCode_) {
        // Walk from the code back through its heads, filling the sequence from its end.
        length = seqLength_[code];
        out.Reserve(length);
        std::uint8_t* p = out.Tail() + length;
        int c = code;
        for (; c >= 256; c = head_[c]) *--p = tail_[c];
        *--p = static_cast<std::uint8_t>(c);
        out.Commit(length);
      } else if (code == nextCode_) {
        // The code being defined: the previous sequence followed by its own first byte.
        // That sequence is the last thing written.
        length = previousLength_ + 1;
        out.Reserve(length);
        std::uint8_t* base = out.Data();
        std::memmove(out.Tail(), base + start - previousLength_, previousLength_);
        out.Commit(previousLength_);
        out.Put(base[start - previousLength_]);
      } else {
        return;  // beyond the table: damaged data ends decoding quietly
      }

      if (previous_ >= 0) {
        seqLength_[nextCode_] = static_cast<std::uint16_t>(previousLength_ + 1);
        head_[nextCode_] = static_cast<std::uint16_t>(previous_);
        tail_[nextCode_] = out.Data()[start];
        ++nextCode_;
        const int widen = nextCode_ + earlyChange_;
        if (widen == 512 || widen == 1024 || widen == 2048) width_ = std::min(width_ + 1, kMaxWidth);
      }
      previous_ = code;
      previousLength_ = length;
    }
  }

 private:
  void ClearTable() {
    nextCode_ = kFirstFree;
    width_ = 9;
    previous_ = -1;
    previousLength_ = 0;
  }

  // The next code, or -1 at the end of the input.
  int GetCode() {
    while (bitCount_ < width_) {
      if (position_ == inputLength_) return -1;
      bits_ = bits_ << 8 | input_[position_++];
      bitCount_ += 8;
    }
    bitCount_ -= width_;
    return static_cast<int>(bits_ >> bitCount_) & ((1 << width_) - 1);
  }

  const std::uint8_t* input_;
  std::uint64_t inputLength_;
  std::uint64_t position_ = 0;
  int earlyChange_;
  std::uint32_t bits_ = 0;
  int bitCount_ = 0;
  int nextCode_ = kFirstFree;
  int width_ = 9;
  int previous_ = -1;
  std::uint32_t previousLength_ = 0;
  std::array<std::uint16_t, kLzwTableSize> seqLength_{};
  std::array<std::uint16_t, kLzwTableSize> head_{};
  std::array<std::uint8_t, kLzwTableSize> tail_{};
};

// Writes codes most significant bit first.
class BitWriter {
 public:
  explicit BitWriter(OutputBuffer& out) : out_(out) {}
  void Write(int code, int width) {
    bits_ = bits_ << width | static_cast<std::uint32_t>(code);
    count_ += width;
    while (count_ >= 8) {
      count_ -= 8;
      out_.Put(static_cast<std::uint8_t>(bits_ >> count_));
    }
  }
  void Flush() {
    if (count_ > 0) out_.Put(static_cast<std::uint8_t>(bits_ << (8 - count_)));
    count_ = 0;
  }

 private:
  OutputBuffer& out_;
  std::uint32_t bits_ = 0;
  int count_ = 0;
};

// Code width the decoder uses for the code written while the encoder's next free code is
// `next`: the decoder's table is one entry behind, and early change widens one code early.
int EncoderWidth(int next) { return next < 512 ? 9 : next < 1024 ? 10 : next < 2048 ? 11 : 12; }

// The table is restarted before it can need codes the decoder would read as 13 bits.
constexpr int kEncoderTableLimit = 4094;

}  // namespace

namespace Codec {

void LZWDecode(const std::uint8_t* input, std::uint64_t length, std::int64_t earlyChange, OutputBuffer& out) {
  auto decoder = std::make_unique<LZWDecoder>(input, length, earlyChange);
  decoder->Decode(out);
}

void LZWEncode(const std::uint8_t* input, std::uint64_t length, OutputBuffer& out) {
  // Open-addressed table of (prefix code, byte) -> code; twice the code space keeps probes short.
  constexpr std::uint32_t kSlots = 8192;
  auto keys = std::make_unique<std::uint32_t[]>(kSlots);
  auto codes = std::make_unique<std::uint16_t[]>(kSlots);
  constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  auto reset = [&] { std::fill(keys.get(), keys.get() + kSlots, kEmpty); };
  reset();

  BitWriter writer(out);
  int next = kFirstFree;
  writer.Write(kClear, 9);
  if (length != 0) {
    int prefix = input[0];
    for (std::uint64_t i = 1; i < length; ++i) {
      const std::uint8_t c = input[i];
      const std::uint32_t key = static_cast<std::uint32_t>(prefix) << 8 | c;
      std::uint32_t slot = (key * 2654435761u) >> 19;  // top 13 bits
      while (keys[slot] != kEmpty && keys[slot] != key) slot = (slot + 1) & (kSlots - 1);
      if (keys[slot] == key) {
        prefix = codes[slot];
        continue;
      }
      writer.Write(prefix, EncoderWidth(next));
      keys[slot] = key;
      codes[slot] = static_cast<std::uint16_t>(next);
      ++next;
      if (next == kEncoderTableLimit) {
        writer.Write(kClear, EncoderWidth(next));
        reset();
        next = kFirstFree;
      }
      prefix = c;
    }
    writer.Write(prefix, EncoderWidth(next));
    // The decoder adds an entry for that last code before it reads the end code.
    ++next;
  }
  writer.Write(kLzwEndOfData, EncoderWidth(next));
  writer.Flush();
}

}  // namespace Codec

void LZWDecode(String& data, const DocPtr& document, const ObjectPtr& params) {
  const std::int64_t earlyChange = ReadIntParameterIfNumber(document, params, "EarlyChange", 1);
  RunFilter(kLzwDecodeName, data, 0,
            [earlyChange](const std::uint8_t* in, std::uint64_t n, OutputBuffer& out) {
              Codec::LZWDecode(in, n, earlyChange, out);
            });
}

void LZWEncode(String& data) { RunFilter(kLzwEncodeName, data, 0, &Codec::LZWEncode); }

}  // namespace Velmora::Mosk::COS::Filter
