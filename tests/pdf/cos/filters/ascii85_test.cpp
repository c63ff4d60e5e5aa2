/*
 * Checks the ASCII85 filter in both directions. Each case copies its text into a String, runs the
 * codec on it in place and compares what that same String then holds; malformed input goes through
 * a shared helper with the expected error code and function name.
 */
#include "pdf/cos/filters/ascii85.h"

#include "tests/pdf/cos/filters/filtertestsupport.h"

namespace Velmora::Mosk::COS::Filter {
namespace {

using namespace std::string_view_literals;
using Testing::Bytes;
using Testing::Std;

class ASCII85Test : public Testing::FilterTest {};

TEST_F(ASCII85Test, Decodes) {
  // A final group of n digits yields n-1 bytes, its missing digits counting as "u": "DZ" becomes
  // 1862641124, top byte 111 or "o", where zero padding would give 110.
  const struct {
    std::string_view input, expected;
  } cases[] = {
      {"", ""},
      {"z~>", "\0\0\0\0"sv},
      {"FCfN8", "test"},  // the end marker is optional
      {"87cURDZ~>", "Hello"},
      {"!!~>", "\0"sv},
      {"F C\r\nfN\n8~>", "test"},  // CR, LF and space are skipped, also inside a group
      {"zFCfN8z~>junk", "\0\0\0\0test\0\0\0\0"sv},
      {"FCfN8~", "test"},  // decoding stops at "~"; the ">" is not checked
      {"~>", ""},          // the encoding of nothing
  };
  for (const auto& c : cases) {
    String data = Bytes(c.input);
    ASCII85Decode(data);
    EXPECT_EQ(Std(data), c.expected) << "input: " << c.input;
  }
}

TEST_F(ASCII85Test, DamagedDataFailsAndKeepsTheData) {
  // In order: "z" inside a group, a tab, a group above 2^32-1 (85^5-1 is 4437053124), a lone
  // digit, two partial groups without "~", a digit past "u", and a NUL.
  const std::string_view inputs[] = {"!z~>",
                                     "FC\tfN8~>",
                                     "uuuuu~>",
                                     "!~>",
                                     "ab",
                                     "a",
                                     "FCfNv~>",
                                     "FC\x00"
                                     "fN8"sv};
  for (std::string_view input : inputs) {
    Testing::ExpectFilterError([](String& d) { ASCII85Decode(d); }, input, ERR_PDF_STREAM_CORRUPTED,
                               "Velmora::Mosk::COS::Filter::ASCII85Decode");
  }
}

TEST_F(ASCII85Test, Encodes) {
  // A final group of n bytes becomes n+1 digits, so the three zeros left after "z" give "!!!!".
  const struct {
    std::string_view input, expected;
  } cases[] = {
      {"", ""},
      {"\0\0\0\0"sv, "z~>"},
      {"\0"sv, "!!~>"},
      {"test", "FCfN8~>"},
      {"Hello", "87cURDZ~>"},
      {"\0\0\0\0\0\0\0"sv, "z!!!!~>"},  // no "z" for a final partial group
  };
  for (const auto& c : cases) {
    String data = Bytes(c.input);
    ASCII85Encode(data);
    EXPECT_EQ(Std(data), c.expected);
  }
}

}  // namespace
}  // namespace Velmora::Mosk::COS::Filter
