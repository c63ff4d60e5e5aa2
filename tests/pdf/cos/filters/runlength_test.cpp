/*
 * Checks the run-length codec in both directions against byte strings written by hand. A length
 * byte below 0x80 copies that many bytes plus one, one above 0x80 repeats the next byte 257 minus
 * its value times, and 0x80 ends the data. Failing input goes through ExpectFilterError with the
 * expected code and function name.
 */
#include "pdf/cos/filters/runlength.h"

#include "pdf/cos/filters/filter.h"
#include "tests/pdf/cos/filters/filtertestsupport.h"

namespace Velmora::Mosk::COS::Filter {
namespace {

using namespace std::string_view_literals;
using Testing::Bytes;
using Testing::Std;

class RunLengthTest : public Testing::FilterTest {};

TEST_F(RunLengthTest, Decodes) {
  // In the first case 0x02 copies three bytes and 0xFE (254) repeats x 257 - 254 = 3 times.
  // Literals are split after a hex escape because the escape would otherwise swallow the letters a
  // to f that follow, and sv keeps the length of a literal that starts with a zero byte.
  const struct {
    std::string_view input;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"\x02"
       "abc\xFEx\x80",
       "abcxxx"},
      {"\x02"
       "abc\x80garbage",
       "abc"},
      {"\x00"
       "a\x81z"sv,
       std::string(1, 'a') + std::string(128, 'z')},  // no end code
  };
  for (const auto& c : cases) {
    String data = Bytes(c.input);
    RunLengthDecode(data);
    EXPECT_EQ(Std(data), c.expected);
  }
}

TEST_F(RunLengthTest, CutShortFailsAndKeepsTheData) {
  // The first input promises six literal bytes and has two, the second lacks the byte to repeat,
  // and the third breaks off after a complete literal has been read.
  for (std::string_view input : {"\x05"
                                 "ab"sv,
                                 "\xFF"sv,
                                 "\x01"
                                 "ab\xFE"sv}) {
    Testing::ExpectFilterError([](String& d) { RunLengthDecode(d); }, input, ERR_PDF_STREAM_CORRUPTED,
                               "Velmora::Mosk::COS::Filter::RunLengthDecode");
  }
}

// Runs that decode past the output limit fail with the limit's error, also when the stream is
// cut short after them; a cut before the limit is reached stays a corrupted stream.
TEST_F(RunLengthTest, OutputLimitHoldsBeforeAndAfterACut) {
  struct LimitReset {
    // Runs on every way out of the test, so the small limit does not carry over into later tests.
    ~LimitReset() { SetMaxOutputSizeForTesting(0); }
  } reset;
  SetMaxOutputSizeForTesting(1000);
  std::string runs;
  for (int i = 0; i < 7; ++i) runs += "\x81z";  // 896 bytes
  const std::string toLimit = runs + "\x99z";    // and 104: 1000
  // 0xFF adds two bytes, which makes 1002 and passes the limit of 1000.
  const std::string pastLimit = toLimit + "\xFFz";
  // The last case asks for 65 literal bytes and has two; even complete it would reach 896 + 65 =
  // 961, below the limit, so the cut decides the error.
  const struct {
    std::string input;
    std::int32_t code;
  } cases[] = {
      {pastLimit, ERR_NOT_ENOUGH_RESOURCES},
      {pastLimit + "\x05" "ab", ERR_NOT_ENOUGH_RESOURCES},
      {runs + "\x81", ERR_PDF_STREAM_CORRUPTED},
      {runs + "\x40" "ab", ERR_PDF_STREAM_CORRUPTED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.size());
    Testing::ExpectFilterError([](String& d) { RunLengthDecode(d); }, c.input, c.code,
                               "Velmora::Mosk::COS::Filter::RunLengthDecode");
  }
  // The limit is inclusive: exactly 1000 bytes still decode.
  String data = Bytes(toLimit);
  RunLengthDecode(data);
  EXPECT_EQ(Std(data), std::string(1000, 'z'));
}

TEST_F(RunLengthTest, EncodesRunsAndLiterals) {
  // A literal ends at the first byte of a repeat: ABCCC gives the literal ABC and then a run of
  // the two remaining Cs. In ABCCD a single C remains, so it opens a new literal, CD.
  const struct {
    std::string input, expected;
  } cases[] = {
      {"", "\x80"},
      {"ABCCD",
       "\x02"
       "ABC\x01"
       "CD\x80"},
      {"ABCCC",
       "\x02"
       "ABC\xFF"
       "C\x80"},
      {std::string(200, 'q'), "\x81q\xB9q\x80"},  // runs of 128 and 72
      {"x", std::string("\x00x\x80", 3)},
  };
  for (const auto& c : cases) {
    String data = Bytes(c.input);
    RunLengthEncode(data);
    EXPECT_EQ(Std(data), c.expected) << "input: " << c.input;
  }
}

}  // namespace
}  // namespace Velmora::Mosk::COS::Filter
