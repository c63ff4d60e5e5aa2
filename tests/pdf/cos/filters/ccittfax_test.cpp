#include "pdf/cos/filters/ccittfax.h"

#include <gtest/gtest.h>

#include "pdf/cos/filters/asciihex.h"
#include "pdf/cos/filters/faxdecoder.h"
#include "pdf/cos/filters/tiffstream.h"
#include "pdf/io/stringbuffer.h"
#include "tests/pdf/cos/filters/filtertestsupport.h"
#include "tests/pdf/cos/filters/imagetestsupport.h"

namespace Velmora::Mosk::COS::Filter {
namespace {

using Testing::Bytes;
using Testing::Std;

class CCITTFaxTest : public Testing::FilterTest {
 protected:
  void TearDown() override {
    SetFaxFallbackOnlyForTesting(false);
    FilterTest::TearDown();
  }
};

ObjectPtr FaxImage(std::int64_t width, std::int64_t height) {
  ObjectPtr image = Object::NewDictionary();
  image->GetDictionary().Set("W", Object::NewInteger(width));
  image->GetDictionary().Set("H", Object::NewInteger(height));
  image->GetDictionary().Set("IM", Object::NewBoolean(true));
  return image;
}

ObjectPtr Params(std::initializer_list<std::pair<const char*, ObjectPtr>> entries) {
  ObjectPtr p = Object::NewDictionary();
  for (const auto& [k, v] : entries) p->GetDictionary().Set(k, v);
  return p;
}

// Every fixture decodes to poppler's pixels, through libtiff and through the own decoder.
TEST_F(CCITTFaxTest, DecodesLikePdfimages) {
  if (!Velmora::Testing::HaveTool("qpdf") || !Velmora::Testing::HaveTool("pdfimages")) {
    GTEST_SKIP() << "qpdf or pdfimages missing";
  }
  for (const char* name :
       {"fax-g4.pdf", "fax-g31d.pdf", "fax-g32d.pdf", "fax-g31dfill.pdf", "fax-g32dfill.pdf"}) {
    SCOPED_TRACE(name);
    Velmora::Testing::ScratchFolder work;
    const auto pdf = Testing::ImageData(name);
    ASSERT_TRUE(Velmora::Testing::ExitsWith("pdfimages " + Velmora::Testing::ShellQuote(pdf.string()) + " " +
                                   Velmora::Testing::ShellQuote((work.Path() / "img").string())));
    Testing::Pnm expected;
    ASSERT_TRUE(Testing::ReadPnm(work.Path() / "img-000.pbm", expected));
    Testing::QpdfObjects objects(pdf, work.Path());
    const auto images = objects.Images("CCITTFaxDecode");
    ASSERT_EQ(images.size(), 1u);
    const ObjectPtr& stream = images[0].second;
    const ObjectPtr params = Testing::DecodeParms(stream);
    const bool blackIs1 = ReadBoolParameter(DocPtr(), params, "BlackIs1", false);

    for (bool fallback : {false, true}) {
      SCOPED_TRACE(fallback ? "own decoder" : "libtiff");
      SetFaxFallbackOnlyForTesting(fallback);
      String data = stream->GetStreamData();
      CCITTFaxDecode(data, stream, DocPtr(), params);
      ASSERT_EQ(data.size(), expected.pixels.size());
      // PBM has 1 bits black; so has the decoded image when BlackIs1, else it is inverted.
      const int rowBytes = (expected.width + 7) / 8;
      const std::uint8_t lastMask = static_cast<std::uint8_t>(0xFF << (rowBytes * 8 - expected.width));
      int wrongRows = 0;
      for (int y = 0; y < expected.height; ++y) {
        for (int i = 0; i < rowBytes; ++i) {
          std::uint8_t ours = static_cast<std::uint8_t>(data[y * rowBytes + i]);
          if (!blackIs1) ours = static_cast<std::uint8_t>(~ours);
          std::uint8_t theirs = static_cast<std::uint8_t>(expected.pixels[y * rowBytes + i]);
          if (i == rowBytes - 1) {
            ours &= lastMask;
            theirs &= lastMask;
          }
          if (ours != theirs) {
            ++wrongRows;
            break;
          }
        }
      }
      EXPECT_EQ(wrongRows, 0);
    }
  }
}

TEST_F(CCITTFaxTest, EncodeRoundTripsThroughBothDecoders) {
  const std::string rows = Testing::NoiseBytes(8 * 13, 7);  // 13 rows of 61 pixels
  String data = Bytes(rows);
  ObjectPtr params;
  CCITTFaxEncode(1, data, params, 61, 13);
  ASSERT_TRUE(params && params->IsDictionary());
  EXPECT_EQ(ReadIntParameter(DocPtr(), params, "K", 0), -1);
  EXPECT_EQ(ReadIntParameter(DocPtr(), params, "Columns", 0), 61);
  EXPECT_EQ(ReadIntParameter(DocPtr(), params, "Rows", 0), 13);
  EXPECT_TRUE(ReadBoolParameter(DocPtr(), params, "BlackIs1", false));
  for (bool fallback : {false, true}) {
    SetFaxFallbackOnlyForTesting(fallback);
    String decoded = data;
    CCITTFaxDecode(decoded, FaxImage(61, 13), DocPtr(), params);
    ASSERT_EQ(decoded.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::uint8_t mask = (i % 8 == 7) ? 0xF8 : 0xFF;  // 61 pixels: 3 padding bits
      ASSERT_EQ(decoded[i] & mask, rows[i] & mask) << "byte " << i << (fallback ? " (own decoder)" : "");
    }
  }
}

// The padding bits after the last pixel of each row are clear, whatever the reused decode
// buffer held before: decoded data never carries bytes of earlier streams.
TEST_F(CCITTFaxTest, RowPaddingIsClearAndDecodingRepeatable) {
  const std::string rows = Testing::NoiseBytes(8 * 13, 11);  // 13 rows of 61 pixels
  String data = Bytes(rows);
  ObjectPtr params;
  CCITTFaxEncode(1, data, params, 61, 13);
  String first;
  for (int round = 0; round < 2; ++round) {
    // Fill the shared buffer with set bits first.
    String ones = Bytes(std::string(4096, 'F'));
    ASCIIHexDecode(ones);
    String decoded = data;
    CCITTFaxDecode(decoded, FaxImage(61, 13), DocPtr(), params);
    ASSERT_EQ(decoded.size(), rows.size());
    for (std::size_t i = 7; i < decoded.size(); i += 8) {
      EXPECT_EQ(static_cast<std::uint8_t>(decoded[i]) & 0x07, 0) << "row " << i / 8;
    }
    if (round == 0) first = decoded;
    else EXPECT_EQ(Std(decoded), Std(first));
  }
}

// Decoding a row at a time hands over exactly the rows of the whole decoding: the fixtures
// (Group 3 one- and two-dimensional, with and without fill, Group 4), BlackIs1, and Rows
// that give fewer rows than the image (zero rows after them) or more (cut at Height).
TEST_F(CCITTFaxTest, RowByRowGivesTheRowsOfTheWholeDecoding) {
  if (!Velmora::Testing::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const auto rowsOf = [](const String& data, const ObjectPtr& image, const ObjectPtr& params, std::uint64_t rowBytes) {
    std::string rows;
    const bool decoded = CCITTFaxDecodeRows(data, image, DocPtr(), params, [&](const std::uint8_t* row) {
      rows.append(reinterpret_cast<const char*>(row), static_cast<std::size_t>(rowBytes));
    });
    EXPECT_TRUE(decoded);
    return rows;
  };
  for (const char* name : {"fax-g4.pdf", "fax-g31d.pdf", "fax-g32d.pdf", "fax-g31dfill.pdf", "fax-g32dfill.pdf"}) {
    SCOPED_TRACE(name);
    Velmora::Testing::ScratchFolder work;
    Testing::QpdfObjects objects(Testing::ImageData(name), work.Path());
    const auto images = objects.Images("CCITTFaxDecode");
    ASSERT_EQ(images.size(), 1u);
    const ObjectPtr& stream = images[0].second;
    const ObjectPtr params = Testing::DecodeParms(stream);
    const std::int64_t width = stream->GetDictionary().Get("Width")->ToInt();
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) + 7) / 8;
    String whole = stream->GetStreamData();
    CCITTFaxDecode(whole, stream, DocPtr(), params);
    EXPECT_EQ(rowsOf(stream->GetStreamData(), stream, params, rowBytes), Std(whole));
  }
  // Encoded rows, read with BlackIs1 (as written) and without (inverted), and with Rows
  // shorter and longer than the image.
  const std::string rows = Testing::NoiseBytes(8 * 13, 5);  // 13 rows of 61 pixels
  String data = Bytes(rows);
  ObjectPtr params;
  CCITTFaxEncode(1, data, params, 61, 13);
  for (const int height : {13, 9, 20}) {
    SCOPED_TRACE(height);
    for (const bool blackIs1 : {true, false}) {
      params->GetDictionary().Set("BlackIs1", Object::NewBoolean(blackIs1));
      String whole = data;
      CCITTFaxDecode(whole, FaxImage(61, height), DocPtr(), params);
      whole.resize(8 * static_cast<std::size_t>(height));
      EXPECT_EQ(rowsOf(data, FaxImage(61, height), params, 8), Std(whole));
    }
  }
  // Data libtiff refuses, or the own decoder asked for: false, and the caller decodes whole.
  const auto refused = [&](const String& coded) {
    return !CCITTFaxDecodeRows(coded, FaxImage(61, 13), DocPtr(), params, [](const std::uint8_t*) {});
  };
  EXPECT_TRUE(refused(String()));
  SetFaxFallbackOnlyForTesting(true);
  EXPECT_TRUE(refused(data));
  // The image's entries are checked as for the whole decoding.
  EXPECT_THROW(CCITTFaxDecodeRows(data, FaxImage(0, 13), DocPtr(), params, [](const std::uint8_t*) {}), Error);
}

TEST_F(CCITTFaxTest, EncoderNeedsAFullImageOfRows) {
  ObjectPtr params;
  Testing::ExpectFilterError([&](String& d) { CCITTFaxEncode(1, d, params, 16, 10); }, std::string(19, '\0'),
                             ERR_PDF_OBJECT_DAMAGED, "Velmora::Mosk::COS::Filter::CCITTFaxEncode");
  // 8 bits claimed for a 1-bit row layout still needs every row.
  Testing::ExpectFilterError([&](String& d) { CCITTFaxEncode(8, d, params, 9, 4); }, std::string(7, '\0'),
                             ERR_PDF_OBJECT_DAMAGED, "Velmora::Mosk::COS::Filter::CCITTFaxEncode");
  String data = Bytes(std::string(20, '\0'));
  CCITTFaxEncode(1, data, params, 16, 10);
  EXPECT_FALSE(data.empty());
}

TEST_F(CCITTFaxTest, ImageEntryErrors) {
  const char* fn = "Velmora::Mosk::COS::Filter::CCITTFaxDecode";
  struct Case {
    const char* what;
    std::function<void(Dictionary&)> edit;
    std::int32_t code;
  } cases[] = {
      {"8 bits",
       [](Dictionary& d) {
         d.Remove("IM");
         d.Set("BPC", Object::NewInteger(8));
       },
       ERR_IMG_UNRECOGNIZED_FORMAT},
      {"no height", [](Dictionary& d) { d.Remove("H"); }, ERR_PDF_OBJECT_DAMAGED},
      {"zero width", [](Dictionary& d) { d.Set("W", Object::NewInteger(0)); }, ERR_PDF_OBJECT_DAMAGED},
      {"name width", [](Dictionary& d) { d.Set("W", Object::NewName("x")); }, ERR_PDF_SYNTAX},
      {"no bits", [](Dictionary& d) { d.Remove("IM"); }, ERR_PDF_STREAM_CORRUPTED},
      {"huge",
       [](Dictionary& d) {
         d.Set("W", Object::NewInteger(1 << 20));
         d.Set("H", Object::NewInteger(1 << 20));
       },
       ERR_NOT_ENOUGH_RESOURCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectPtr image = FaxImage(16, 2);
    c.edit(image->GetDictionary());
    Testing::ExpectFilterError([&](String& d) { CCITTFaxDecode(d, image, DocPtr(), nullptr); }, "\x01\x02",
                               c.code, fn);
  }
}

// Two rows of 16 white pixels coded one-dimensionally without end-of-line codes: the white
// run of 16 is 101010, so the rows are 101010 101010 and four fill bits.
TEST_F(CCITTFaxTest, OwnDecoderReadsBareOneDimensionalRows) {
  for (bool blackIs1 : {false, true}) {
    for (bool fallback : {false, true}) {
      SetFaxFallbackOnlyForTesting(fallback);
      String data = Bytes("\xAA\xA0");
      CCITTFaxDecode(data, FaxImage(16, 2), DocPtr(),
                     Params({{"Columns", Object::NewInteger(16)},
                             {"Rows", Object::NewInteger(2)},
                             {"EndOfBlock", Object::NewBoolean(false)},
                             {"BlackIs1", Object::NewBoolean(blackIs1)}}));
      EXPECT_EQ(Std(data), blackIs1 ? std::string(4, '\0') : std::string(4, '\xFF'))
          << "blackIs1 " << blackIs1 << " fallback " << fallback;
    }
  }
}

TEST_F(CCITTFaxTest, DamagedDataKeepsDecodedRowsAndPadsWithZeros) {
  // Ten white rows of 16 pixels coded as Group 4, then cut in the middle.
  String coded = Bytes(std::string(20, '\0'));
  ObjectPtr params;
  CCITTFaxEncode(1, coded, params, 16, 10);
  String data = coded.substr(0, 1);  // V0 codes: one bit per row, so one byte is 8 rows
  params->GetDictionary().Set("BlackIs1", Object::NewBoolean(false));
  for (bool fallback : {false, true}) {
    SetFaxFallbackOnlyForTesting(fallback);
    String decoded = data;
    CCITTFaxDecode(decoded, FaxImage(16, 10), DocPtr(), params);
    ASSERT_EQ(decoded.size(), 20u);
    EXPECT_EQ(Std(decoded.substr(0, 2)), std::string(2, '\xFF')) << fallback;
    EXPECT_EQ(Std(decoded.substr(18)), std::string(2, '\0')) << fallback;
  }
}

TEST_F(CCITTFaxTest, OwnDecoderStopsAtEndOfBlockAndOnBadColumns) {
  // Group 4: three all-white rows (V0 each), then EOFB, then more V0 codes that must be ignored.
  // 111 000000000001 000000000001 1111111 -> bits packed below.
  const std::string bits =
      "111"
      "000000000001"
      "000000000001"
      "1111111";
  std::string bytes((bits.size() + 7) / 8, '\0');
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (bits[i] == '1') bytes[i / 8] = static_cast<char>(bytes[i / 8] | (0x80 >> (i % 8)));
  }
  SetFaxFallbackOnlyForTesting(true);
  String data = Bytes(bytes);
  CCITTFaxDecode(data, FaxImage(8, 6), DocPtr(),
                 Params({{"K", Object::NewInteger(-1)}, {"Columns", Object::NewInteger(8)}}));
  EXPECT_EQ(Std(data), std::string(3, '\xFF') + std::string(3, '\0'));

  for (std::int64_t columns : {0, 40000, -5}) {
    String d = Bytes(bytes);
    CCITTFaxDecode(d, FaxImage(8, 2), DocPtr(),
                   Params({{"K", Object::NewInteger(-1)}, {"Columns", Object::NewInteger(columns)}}));
    EXPECT_EQ(Std(d), std::string(2, '\0')) << columns;
  }
}

TEST_F(CCITTFaxTest, TiffStreamRefusesAnUnknownSeekOrigin) {
  String file = Bytes("II*\0");
  auto input = std::make_shared<IO::ConstStringBuffer>(&file);
  TiffStream stream(input, nullptr);
  EXPECT_EQ(stream.Seek(2, 0), 2u);
  EXPECT_EQ(stream.Seek(1, 1), 3u);
  try {
    stream.Seek(0, 3);
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(0), ERR_WRONG_PARAM);
  }
  String empty;
  EXPECT_THROW(TiffStream(std::make_shared<IO::ConstStringBuffer>(&empty), nullptr), Error);
}

}  // namespace
}  // namespace Velmora::Mosk::COS::Filter
