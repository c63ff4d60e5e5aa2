#include "pdf/cos/filters/runlength.h"

#include "tests/pdf/cos/filters/filtertestsupport.h"

namespace Velmora::Mosk::COS::Filter {
namespace {

using namespace std::string_view_literals;
using Testing::Bytes;
using Testing::Std;

class RunLengthTest : public Testing::FilterTest {};

TEST_F(RunLengthTest, Decodes) {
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
  for (std::string_view input : {"\x05"
                                 "ab"sv,
                                 "\xFF"sv,
                                 "\x01"
                                 "ab\xFE"sv}) {
    Testing::ExpectFilterError([](String& d) { RunLengthDecode(d); }, input, ERR_PDF_STREAM_CORRUPTED,
                               "Velmora::Mosk::COS::Filter::RunLengthDecode");
  }
}

TEST_F(RunLengthTest, EncodesRunsAndLiterals) {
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
