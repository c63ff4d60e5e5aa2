// Every encoder's output decodes back to its input, for inputs that stress each codec.
#include <utility>

#include "pdf/cos/filters/ascii85.h"
#include "pdf/cos/filters/asciihex.h"
#include "pdf/cos/filters/flate.h"
#include "pdf/cos/filters/lzw.h"
#include "pdf/cos/filters/runlength.h"
#include "tests/pdf/cos/filters/filtertestsupport.h"

namespace Velmora::Mosk::COS::Filter {
namespace {

using Testing::Bytes;
using Testing::Std;

class RoundTripTest : public Testing::FilterTest {};

// The filters rewrite their String in place, so each round starts from a fresh copy of the input,
// encodes it, decodes it and compares the result with the untouched original.
TEST_F(RoundTripTest, DecodeOfEncodeGivesTheInput) {
  std::string allBytes;
  for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<char>(i));
  std::string text;
  while (text.size() < 30000) text += "BT /F1 12 Tf 72 712 Td (A line of page text) Tj ET\n";
  // Sizes sit just past codec boundaries: 129 zero bytes are one more than a run-length run can
  // hold (128), and 300 equal bytes need three runs (128 + 128 + 44).
  const std::string inputs[] = {
      "",
      "x",
      "ABCCD",
      std::string(129, '\0'),
      std::string(300, 'r') + "abc" + std::string(2, 'r'),
      allBytes + allBytes,
      text,
      Testing::NoiseBytes(20000, 1),
  };
  const std::pair<const char*, void (*)(String&)> encoders[] = {
      {"ASCIIHex", &ASCIIHexEncode}, {"ASCII85", &ASCII85Encode}, {"RunLength", &RunLengthEncode},
      {"LZW", &LZWEncode},           {"Flate", &FlateEncode},
  };
  // Decoders are matched to encoders by index, so both tables must list the codecs in the same
  // order. The lambda supplies LZWDecode's two extra arguments and, having no captures, still
  // converts to the plain function pointer.
  const std::pair<const char*, void (*)(String&)> decoders[] = {
      {"ASCIIHex", &ASCIIHexDecode},   {"ASCII85", &ASCII85Decode},
      {"RunLength", &RunLengthDecode}, {"LZW", [](String& d) { LZWDecode(d, DocPtr(), nullptr); }},
      {"Flate", &FlateDecode},
  };
  for (std::size_t f = 0; f < std::size(encoders); ++f) {
    for (const std::string& input : inputs) {
      String data = Bytes(input);
      encoders[f].second(data);
      decoders[f].second(data);
      EXPECT_TRUE(Std(data) == input) << encoders[f].first << ", input of " << input.size() << " bytes";
    }
  }
}

}  // namespace
}  // namespace Velmora::Mosk::COS::Filter
