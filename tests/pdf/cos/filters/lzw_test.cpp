#include "pdf/cos/filters/lzw.h"

#include <initializer_list>

#include "tests/pdf/cos/filters/filtertestsupport.h"

namespace Velmora::Mosk::COS::Filter {
namespace {

using Testing::Bytes;
using Testing::Std;

// Packs codes most significant bit first, choosing each code's width as a reader with the
// given early change must read it: the table grows by one entry per code after the first
// since the last clear, and widens when next code + early change reaches 512, 1024, 2048.
class CodeWriter {
 public:
  explicit CodeWriter(int earlyChange) : earlyChange_(earlyChange) {}

  void Code(int code) {
    Pack(code, width_);
    if (code == 256) {
      next_ = 258;
      width_ = 9;
      first_ = true;
      return;
    }
    if (code == 257) return;
    if (first_) {
      first_ = false;
      return;
    }
    ++next_;
    const int widen = next_ + earlyChange_;
    if ((widen == 512 || widen == 1024 || widen == 2048) && width_ < 12) ++width_;
  }
  // A code written at an explicit width, leaving the model alone.
  void Raw(int code, int width) { Pack(code, width); }
  // The reader clears a table of 4097 entries without a clear code; the code that made
  // it do so is the first one of the new table.
  void SilentClearWithFirstCode() {
    next_ = 258;
    width_ = 9;
    first_ = false;
  }
  int Next() const { return next_; }

  String Finish() {
    if (count_ > 0) bytes_.push_back(static_cast<char>(bits_ << (8 - count_)));
    count_ = 0;
    return Bytes(bytes_);
  }

 private:
  void Pack(int code, int width) {
    bits_ = bits_ << width | static_cast<std::uint32_t>(code);
    count_ += width;
    while (count_ >= 8) {
      count_ -= 8;
      bytes_.push_back(static_cast<char>(bits_ >> count_));
    }
  }

  int earlyChange_;
  int next_ = 258;
  int width_ = 9;
  bool first_ = true;
  std::uint32_t bits_ = 0;
  int count_ = 0;
  std::string bytes_;
};

ObjectPtr EarlyChange(int value) {
  ObjectPtr params = Object::NewDictionary();
  params->GetDictionary().Set("EarlyChange", Object::NewInteger(value));
  return params;
}

class LZWTest : public Testing::FilterTest {};

TEST_F(LZWTest, DecodesRepeatsAndTheCodeBeingDefined) {
  // "ABABABA": A B 258(AB) 260(ABA, the code being defined when it is read).
  CodeWriter w(1);
  for (int code : std::initializer_list<int>{256, 'A', 'B', 258, 260, 257}) w.Code(code);
  String data = w.Finish();
  LZWDecode(data, DocPtr(), nullptr);
  EXPECT_EQ(Std(data), "ABABABA");
}

TEST_F(LZWTest, CodeWidthFollowsEarlyChange) {
  // 700 literal codes pass the first width change; each early-change value needs its own
  // packing, and a reader with the other value misreads the codes after the change.
  for (int earlyChange : {0, 1}) {
    CodeWriter w(earlyChange);
    std::string expected;
    w.Code(256);
    for (int i = 0; i < 700; ++i) {
      w.Code(i % 256);
      expected.push_back(static_cast<char>(i % 256));
    }
    w.Code(257);
    const String encoded = w.Finish();

    String data = encoded;
    LZWDecode(data, DocPtr(), earlyChange == 1 ? nullptr : EarlyChange(0));  // absent means 1
    EXPECT_EQ(Std(data), expected) << "EarlyChange " << earlyChange;

    data = encoded;
    LZWDecode(data, DocPtr(), EarlyChange(1 - earlyChange));
    EXPECT_NE(Std(data), expected) << "EarlyChange " << earlyChange;
  }
}

TEST_F(LZWTest, DamagedDataEndsQuietly) {
  // No end code: every complete code counts.
  CodeWriter noEnd(1);
  for (int code : std::initializer_list<int>{256, 'x', 'y', 'z'}) noEnd.Code(code);
  String data = noEnd.Finish();
  LZWDecode(data, DocPtr(), nullptr);
  EXPECT_EQ(Std(data), "xyz");

  // A code two above the next free one ends decoding; the bytes before it are the result.
  CodeWriter beyond(1);
  for (int code : std::initializer_list<int>{256, 'x', 'y'}) beyond.Code(code);
  beyond.Code(beyond.Next() + 1);
  beyond.Code('z');
  data = beyond.Finish();
  LZWDecode(data, DocPtr(), nullptr);
  EXPECT_EQ(Std(data), "xy");

  // A table code right after a clear has nothing to extend.
  CodeWriter afterClear(1);
  for (int code : std::initializer_list<int>{256, 'x', 256, 258, 'y'}) afterClear.Code(code);
  data = afterClear.Finish();
  LZWDecode(data, DocPtr(), nullptr);
  EXPECT_EQ(Std(data), "x");
}

TEST_F(LZWTest, FullTableIsClearedSilently) {
  // 3840 codes without a clear fill the table to 4097 entries; the reader clears it before
  // the next code, which it still reads at 12 bits, and goes on at 9 bits.
  CodeWriter w(1);
  std::string expected;
  w.Code(256);
  for (int i = 0; i < 3840; ++i) {
    w.Code(i % 251);
    expected.push_back(static_cast<char>(i % 251));
  }
  ASSERT_EQ(w.Next(), 4097);
  w.Raw('Q', 12);
  w.SilentClearWithFirstCode();
  w.Code('R');
  w.Code(258);  // "QR", defined by the code before
  w.Code(257);
  expected += "QRQR";
  String data = w.Finish();
  LZWDecode(data, DocPtr(), nullptr);
  EXPECT_EQ(Std(data), expected);
}

TEST_F(LZWTest, EncoderRestartsTheTableAndRoundTrips) {
  // Noise defines a new code for almost every byte, so the table fills several times.
  const std::string input = Testing::NoiseBytes(40000, 7) + std::string(5000, 'a');
  String data = Bytes(input);
  LZWEncode(data);
  EXPECT_EQ(static_cast<unsigned char>(data[0]), 0x80);  // a clear code first: 1 0000 0000
  LZWDecode(data, DocPtr(), nullptr);
  EXPECT_EQ(Std(data), input);
}

TEST_F(LZWTest, EncodesNothingAsClearAndEnd) {
  String data;
  LZWEncode(data);
  EXPECT_EQ(Std(data), std::string("\x80\x40\x40", 3));  // 256 and 257 at 9 bits
  LZWDecode(data, DocPtr(), nullptr);
  EXPECT_TRUE(data.empty());
}

}  // namespace
}  // namespace Velmora::Mosk::COS::Filter
