/*
 * Checks the hex filter, which rewrites a String in place. Decoding is tried on complete,
 * odd-length and invalid input, then once more after the failures to show an error leaves it
 * usable; encoding is checked for digit case and empty input.
 */
#include "pdf/cos/filters/asciihex.h"

#include "tests/pdf/cos/filters/filtertestsupport.h"

namespace Velmora::Mosk::COS::Filter {
namespace {

using namespace std::string_view_literals;
using Testing::Bytes;
using Testing::Std;

class ASCIIHexTest : public Testing::FilterTest {};

TEST_F(ASCIIHexTest, DecodesDigitPairsUpToTheEndMarker) {
  // The literal with the NUL is split because "\x003" would be read as one escape; its whitespace
  // falls inside the pairs as well.
  const struct {
    std::string_view input, expected;
  } cases[] = {
      {"", ""},
      {"41 42>", "AB"},
      {"414>", "A\x40"},  // a lone digit before ">" is its high half
      {"414", "A"},       // without ">" a lone digit is dropped
      {"4\n1\t4\r2\f 4\x00"
       "3>"sv,
       "ABC"},
      {"6a6B>zz!", "jk"},  // nothing after ">" is read
      {">41", ""},
  };
  for (const auto& c : cases) {
    String data = Bytes(c.input);
    ASCIIHexDecode(data);
    EXPECT_EQ(Std(data), c.expected) << "input: " << c.input;
  }
}

TEST_F(ASCIIHexTest, InvalidByteFailsAndKeepsTheData) {
  // Valid pairs before the bad byte don't help: "41 42 x>" fails as a whole.
  for (std::string_view input : {"4G", "41 42 x>", "41-42"}) {
    Testing::ExpectFilterError([](String& d) { ASCIIHexDecode(d); }, input, ERR_PDF_STREAM_CORRUPTED,
                               "Velmora::Mosk::COS::Filter::ASCIIHexDecode");
  }
  String data = Bytes("41>");  // the buffer was given back
  ASCIIHexDecode(data);
  EXPECT_EQ(Std(data), "A");
}

TEST_F(ASCIIHexTest, EncodesLowerCaseWithoutMarker) {
  // The explicit length keeps the leading NUL, which would otherwise end the view at once.
  String data = Bytes(std::string_view("\x00\xAB", 2));
  ASCIIHexEncode(data);
  EXPECT_EQ(Std(data), "00ab");
  String empty;
  ASCIIHexEncode(empty);
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace Velmora::Mosk::COS::Filter
