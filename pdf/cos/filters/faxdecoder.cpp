/*
 * Decodes CCITT fax data into rows of one bit per pixel. Decode runs the row loop: a row decoder
 * turns code words into coding_, the columns where the colour changes in non-decreasing order, and
 * EmitRow paints them into bytes. Input is read by Peek, which shows the next bits, and Skip,
 * which takes them; the tables turn peeked bits into a value and a code length in one lookup. A
 * two-dimensional row is described by its differences from the row before, so coding_ must survive
 * until the next row starts.
 */
#include "pdf/cos/filters/faxdecoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace Velmora::Mosk::COS::Filter {

namespace {

struct CodeEntry {
  // The number of bits to Skip once the entry is used; it can be less than the number peeked.
  std::uint8_t length = 0;  // 0: no code starts with these bits
  std::int16_t value = 0;
};

struct CodeText {
  std::string_view bits;
  std::int16_t value;
};

// ITU-T T.4 run-length codes.
constexpr CodeText kWhiteCodes[] = {
    {"00110101", 0},     {"000111", 1},       {"0111", 2},         {"1000", 3},         {"1011", 4},
    {"1100", 5},         {"1110", 6},         {"1111", 7},         {"10011", 8},        {"10100", 9},
    {"00111", 10},       {"01000", 11},       {"001000", 12},      {"000011", 13},      {"110100", 14},
    {"110101", 15},      {"101010", 16},      {"101011", 17},      {"0100111", 18},     {"0001100", 19},
    {"0001000", 20},     {"0010111", 21},     {"0000011", 22},     {"0000100", 23},     {"0101000", 24},
    {"0101011", 25},     {"0010011", 26},     {"0100100", 27},     {"0011000", 28},     {"00000010", 29},
    {"00000011", 30},    {"00011010", 31},    {"00011011", 32},    {"00010010", 33},    {"00010011", 34},
    {"00010100", 35},    {"00010101", 36},    {"00010110", 37},    {"00010111", 38},    {"00101000", 39},
    {"00101001", 40},    {"00101010", 41},    {"00101011", 42},    {"00101100", 43},    {"00101101", 44},
    {"00000100", 45},    {"00000101", 46},    {"00001010", 47},    {"00001011", 48},    {"01010010", 49},
    {"01010011", 50},    {"01010100", 51},    {"01010101", 52},    {"00100100", 53},    {"00100101", 54},
    {"01011000", 55},    {"01011001", 56},    {"01011010", 57},    {"01011011", 58},    {"01001010", 59},
    {"01001011", 60},    {"00110010", 61},    {"00110011", 62},    {"00110100", 63},    {"11011", 64},
    {"10010", 128},      {"010111", 192},     {"0110111", 256},    {"00110110", 320},   {"00110111", 384},
    {"01100100", 448},   {"01100101", 512},   {"01101000", 576},   {"01100111", 640},   {"011001100", 704},
    {"011001101", 768},  {"011010010", 832},  {"011010011", 896},  {"011010100", 960},  {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280}, {"011011010", 1344},
    {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536}, {"010011010", 1600}, {"011000", 1664},
    {"010011011", 1728},
};

// The colour must be known before a run is read, since the same bits differ in meaning: 1100 is a
// white run of 5, but for black its first two bits are already a run of 2.
constexpr CodeText kBlackCodes[] = {
    {"0000110111", 0},
    {"010", 1},
    {"11", 2},
    {"10", 3},
    {"011", 4},
    {"0011", 5},
    {"0010", 6},
    {"00011", 7},
    {"000101", 8},
    {"000100", 9},
    {"0000100", 10},
    {"0000101", 11},
    {"0000111", 12},
    {"00000100", 13},
    {"00000111", 14},
    {"000011000", 15},
    {"0000010111", 16},
    {"0000011000", 17},
    {"0000001000", 18},
    {"00001100111", 19},
    {"00001101000", 20},
    {"00001101100", 21},
    {"00000110111", 22},
    {"00000101000", 23},
    {"00000010111", 24},
    {"00000011000", 25},
    {"000011001010", 26},
    {"000011001011", 27},
    {"000011001100", 28},
    {"000011001101", 29},
    {"000001101000", 30},
    {"000001101001", 31},
    {"000001101010", 32},
    {"000001101011", 33},
    {"000011010010", 34},
    {"000011010011", 35},
    {"000011010100", 36},
    {"000011010101", 37},
    {"000011010110", 38},
    {"000011010111", 39},
    {"000001101100", 40},
    {"000001101101", 41},
    {"000011011010", 42},
    {"000011011011", 43},
    {"000001010100", 44},
    {"000001010101", 45},
    {"000001010110", 46},
    {"000001010111", 47},
    {"000001100100", 48},
    {"000001100101", 49},
    {"000001010010", 50},
    {"000001010011", 51},
    {"000000100100", 52},
    {"000000110111", 53},
    {"000000111000", 54},
    {"000000100111", 55},
    {"000000101000", 56},
    {"000001011000", 57},
    {"000001011001", 58},
    {"000000101011", 59},
    {"000000101100", 60},
    {"000001011010", 61},
    {"000001100110", 62},
    {"000001100111", 63},
    {"0000001111", 64},
    {"000011001000", 128},
    {"000011001001", 192},
    {"000001011011", 256},
    {"000000110011", 320},
    {"000000110100", 384},
    {"000000110101", 448},
    {"0000001101100", 512},
    {"0000001101101", 576},
    {"0000001001010", 640},
    {"0000001001011", 704},
    {"0000001001100", 768},
    {"0000001001101", 832},
    {"0000001110010", 896},
    {"0000001110011", 960},
    {"0000001110100", 1024},
    {"0000001110101", 1088},
    {"0000001110110", 1152},
    {"0000001110111", 1216},
    {"0000001010010", 1280},
    {"0000001010011", 1344},
    {"0000001010100", 1408},
    {"0000001010101", 1472},
    {"0000001011010", 1536},
    {"0000001011011", 1600},
    {"0000001100100", 1664},
    {"0000001100101", 1728},
};

// Make-up codes of 1792 and more, shared by both colours.
constexpr CodeText kExtendedCodes[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

// The values index kOffset in DecodeTwoDimensionalRow, so the order here and the order there must
// change together.
enum Mode : std::int16_t { kPass, kHorizontal, kV0, kVR1, kVR2, kVR3, kVL1, kVL2, kVL3 };

constexpr CodeText kModeCodes[] = {
    {"0001", kPass},   {"001", kHorizontal}, {"1", kV0},       {"011", kVR1},     {"000011", kVR2},
    {"0000011", kVR3}, {"010", kVL1},        {"000010", kVL2}, {"0000010", kVL3},
};

// Each width is the length of the longest code its table receives. White needs 12 because of the
// shared make-up codes, although its own codes stop at 9 bits; a smaller width would make the
// shift in Add negative.
constexpr int kWhiteBits = 12;
constexpr int kBlackBits = 13;
constexpr int kModeBits = 7;

template <int Bits>
struct CodeTable {
  std::array<CodeEntry, (1u << Bits)> entries{};

  // Fills every index that begins with the code, so a lookup works whatever bits follow it. In the
  // 7-bit mode table, 011 has prefix 3 and 4 free bits, which gives entries 48 to 63. No code is
  // the start of another in the same table, so entries are not overwritten.
  void Add(const CodeText& code) {
    std::uint32_t prefix = 0;
    for (char c : code.bits) prefix = (prefix << 1) | (c == '1' ? 1u : 0u);
    const int free = Bits - static_cast<int>(code.bits.size());
    const std::uint32_t first = prefix << free;
    for (std::uint32_t i = 0; i < (1u << free); ++i) {
      entries[first + i] = CodeEntry{static_cast<std::uint8_t>(code.bits.size()), code.value};
    }
  }
};

struct Tables {
  CodeTable<kWhiteBits> white;
  CodeTable<kBlackBits> black;
  CodeTable<kModeBits> mode;

  Tables() {
    for (const auto& c : kWhiteCodes) white.Add(c);
    for (const auto& c : kBlackCodes) black.Add(c);
    for (const auto& c : kExtendedCodes) {
      white.Add(c);
      black.Add(c);
    }
    for (const auto& c : kModeCodes) mode.Add(c);
  }
};

const Tables& GetTables() {
  // Built on the first call and constant from then on; the language makes this initialisation
  // happen once even with several threads.
  static const Tables tables;
  return tables;
}

// Caps a run while make-up codes are added up, so a long chain of them cannot overflow 32 bits,
// nor can the sum of a run and a column.
constexpr std::int32_t kMaxRun = 1 << 20;

}  // namespace

// A null input counts as empty, so Peek never reads through the pointer.
FaxDecoder::FaxDecoder(const FaxParameters& parameters, const std::uint8_t* input, std::uint64_t size)
    : p_(parameters), input_(input), size_(input == nullptr ? 0 : size) {}

// Returns the next n bits without taking them, or -1 once none are left. Near the end the missing
// low bits are zeros: with 101 left, Peek(7) gives 1010000, so a short last code can still be
// found in a table sized for longer ones.
int FaxDecoder::Peek(int n) {
  while (bitCount_ < n && position_ < size_) {
    // The unread bits are the low bitCount_ bits of bits_. Input enters in whole bytes, so
    // bitCount_ modulo 8 is the distance to the next byte boundary, which Decode uses to align
    // rows.
    bits_ = (bits_ << 8) | input_[position_++];
    bitCount_ += 8;
  }
  if (bitCount_ == 0) return -1;
  const std::uint32_t mask = (1u << n) - 1;
  if (bitCount_ < n) return static_cast<int>((bits_ << (n - bitCount_)) & mask);
  return static_cast<int>((bits_ >> (bitCount_ - n)) & mask);
}

// Takes only bits that Peek has loaded, so a Peek of at least n has to come first. The limit keeps
// bitCount_ from going negative when a code was matched partly on padding zeros.
void FaxDecoder::Skip(int n) { bitCount_ -= std::min(n, bitCount_); }

// Adds make-up codes (64 and more) until a terminating code below 64 closes the run: white 200 is
// 010111 for 192, then 10011 for 8. A run of exactly 64 still needs the closing code for 0. False
// means the input ended before the run was closed.
bool FaxDecoder::ReadRun(int colour, std::int32_t& run) {
  const Tables& tables = GetTables();
  run = 0;
  for (;;) {
    const int bits = Peek(colour == 0 ? kWhiteBits : kBlackBits);
    if (bits < 0) return false;
    const CodeEntry entry = colour == 0 ? tables.white.entries[bits] : tables.black.entries[bits];
    if (entry.length == 0) {
      // Not a code: one bit is dropped and counts as a run of one pixel.
      Skip(1);
      run = std::min(run + 1, kMaxRun);
      return true;
    }
    Skip(entry.length);
    run = std::min(run + entry.value, kMaxRun);
    if (entry.value < 64) return true;
  }
}

// Gives -1 both at the end of input and for bits that are no mode. An end-of-line code starts with
// more than seven zeros and so also gives -1, which ends the row.
int FaxDecoder::ReadMode() {
  const int bits = Peek(kModeBits);
  if (bits < 0) return -1;
  const CodeEntry entry = GetTables().mode.entries[bits];
  if (entry.length == 0) return -1;
  Skip(entry.length);
  return entry.value;
}

bool FaxDecoder::DecodeTwoDimensionalRow() {
  const std::int32_t columns = static_cast<std::int32_t>(p_.columns);
  // The row above, closed so that b1 and b2 always exist.
  reference_.swap(coding_);
  // Three entries are enough for either parity of b with b + 1 still inside. On the first row the
  // list is otherwise empty, which makes the row above all white.
  for (int i = 0; i < 3; ++i) reference_.push_back(columns);
  coding_.clear();

  // Starting left of the row lets a change at column 0 count as b1.
  std::int32_t a0 = -1;
  int colour = 0;
  // Even entries of reference_ are changes to black and odd ones changes to white, hence the
  // parity test against colour. The index is kept between modes and stepped back first, because a1
  // may lie left of the b1 it was coded from.
  std::size_t b = 0;
  // Every mode either moves a0 on or is invalid, but a loop bound keeps damaged data from
  // spinning on zero-length runs.
  for (std::int64_t guard = 4 * std::int64_t{columns} + 16; a0 < columns; --guard) {
    if (guard == 0) return false;
    while (b > 0 && reference_[b - 1] > a0) --b;
    // b1: the first change on the row above right of a0 to the colour opposite a0's.
    while (b + 2 < reference_.size() && (reference_[b] <= a0 || static_cast<int>(b & 1) != colour)) ++b;
    const std::int32_t b1 = reference_[b];
    const std::int32_t b2 = reference_[b + 1];
    const int mode = ReadMode();
    if (mode < 0) return false;
    if (mode == kPass) {
      // The current run goes on beneath b2, so no change is recorded and the colour stays.
      a0 = b2;
    } else if (mode == kHorizontal) {
      std::int32_t run1, run2;
      if (!ReadRun(colour, run1) || !ReadRun(colour ^ 1, run2)) return false;
      // At the row's start a0 is -1 but the run counts from column 0. White 3 then black 2 there
      // gives a1 = 3 and a2 = 5; after two runs the colour is the same as before.
      const std::int32_t a1 = std::min(std::max(a0, 0) + run1, columns);
      const std::int32_t a2 = std::min(a1 + run2, columns);
      coding_.push_back(a1);
      coding_.push_back(a2);
      a0 = a2;
    } else {
      static constexpr std::int32_t kOffset[] = {0, 0, 0, 1, 2, 3, -1, -2, -3};
      // A vertical mode places the change relative to b1: with b1 = 10, kVR2 gives 12 and kVL1
      // gives 9. A result that does not move past a0 is rejected, which keeps the changes in
      // order.
      const std::int32_t a1 = std::min(b1 + kOffset[mode], columns);
      if (a1 <= a0 || a1 < 0) return false;
      coding_.push_back(a1);
      a0 = a1;
      colour ^= 1;
    }
  }
  return true;
}

// Runs alternate from white, so a row beginning with black has a first run of 0 and a change at
// column 0. Each run takes at least one bit, so zero-length runs end with the input at the latest.
// reference_ is left alone: a following two-dimensional row swaps coding_ into it.
bool FaxDecoder::DecodeOneDimensionalRow() {
  const std::int32_t columns = static_cast<std::int32_t>(p_.columns);
  coding_.clear();
  std::int32_t position = 0;
  int colour = 0;
  while (position < columns) {
    std::int32_t run;
    if (!ReadRun(colour, run)) return false;
    position = std::min(position + run, columns);
    coding_.push_back(position);
    colour ^= 1;
  }
  return true;
}

// Drops zero fill bit by bit until eleven zeros and a 1 remain, then takes that code. With 15
// zeros before the 1, four are dropped first. If the first twelve bits hold any other 1, nothing
// is taken, so it can be tried before ordinary row data.
bool FaxDecoder::SkipEndOfLine() {
  for (;;) {
    const int bits = Peek(12);
    if (bits != 0) {
      if (bits == 1) {
        Skip(12);
        return true;
      }
      return false;
    }
    Skip(1);
  }
}

void FaxDecoder::EmitRow(std::uint8_t* row) const {
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(p_.columns) + 7) / 8;
  std::memset(row, 0, rowBytes);
  // White runs give 1 bits: the runs between a black-to-white change and the next change.
  std::int32_t start = 0;
  // Running up to and including size() paints the white run after the last change, and the whole
  // row when there are no changes. For 8 columns, changes {3, 5} set columns 0 to 2 and 5 to 7,
  // giving 0xE7, or 0x18 when blackIs1 inverts it.
  for (std::size_t i = 0; i <= coding_.size(); i += 2) {
    const std::int32_t end = i < coding_.size() ? coding_[i] : static_cast<std::int32_t>(p_.columns);
    for (std::int32_t x = start; x < end; ++x) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    if (i + 1 >= coding_.size()) break;
    start = coding_[i + 1];
  }
  if (p_.blackIs1) {
    for (std::uint64_t i = 0; i < rowBytes; ++i) row[i] = static_cast<std::uint8_t>(~row[i]);
  }
}

// False means only that another row would exceed maxBytes; the rows already written stay in `out`.
// Damaged or exhausted input and an unsupported width return true.
bool FaxDecoder::Decode(OutputBuffer& out, std::uint64_t maxBytes) {
  if (p_.columns < 1 || p_.columns > kMaxColumns) return true;
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(p_.columns) + 7) / 8;
  reference_.clear();
  coding_.clear();
  reference_.reserve(static_cast<std::size_t>(p_.columns) + 3);
  coding_.reserve(2 * static_cast<std::size_t>(p_.columns) + 4);

  bool twoDimensional = p_.k < 0;
  // A T.4 stream usually starts with an end-of-line code (and its tag bit).
  if (Peek(12) == 0 || Peek(12) == 1) {
    // SkipEndOfLine must be called first in this condition, as the code has to be consumed for
    // every k. Only mixed data (k > 0) has a tag bit after it: 1 for a one-dimensional row, 0 for
    // a two-dimensional one.
    if (SkipEndOfLine() && p_.k > 0) {
      twoDimensional = Peek(1) == 0;
      Skip(1);
    }
  }

  std::int64_t row = 0;
  for (;;) {
    if (Exhausted()) return true;
    const bool decoded = twoDimensional ? DecodeTwoDimensionalRow() : DecodeOneDimensionalRow();
    if (!decoded) return true;  // damaged or cut-off row: keep what came before it
    if (out.Size() + rowBytes > maxBytes) return false;
    out.Reserve(rowBytes);
    EmitRow(out.Tail());
    out.Commit(rowBytes);
    ++row;

    // Aligned rows start on a byte; with end-of-line codes it is the code that ends on one,
    // and skipping the fill bits before it does the aligning.
    if (p_.encodedByteAlign && !(p_.endOfLine && p_.k >= 0)) bitCount_ -= bitCount_ % 8;
    // The row count ends decoding only when no end-of-block code is expected; otherwise `rows` is
    // not consulted.
    if (!p_.endOfBlock && p_.rows > 0 && row >= p_.rows) return true;
    const bool endOfLine = SkipEndOfLine();
    if (Exhausted()) return true;
    // The tag bit is taken before looking for a second end-of-line code, because in mixed data it
    // stands between the two.
    if (p_.k > 0) {
      twoDimensional = Peek(1) == 0;
      Skip(1);
    } else {
      twoDimensional = p_.k < 0;
    }
    // Two end-of-line codes in a row: the end-of-facsimile-block or return-to-control.
    if (p_.endOfBlock && endOfLine && Peek(12) == 1) return true;
  }
}

}  // namespace Velmora::Mosk::COS::Filter
