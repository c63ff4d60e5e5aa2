// Filter chains: which filters run, in what order, with which parameters, and which
// filter a stream without one is given.
#include <gtest/gtest.h>

#include <string>

#include "pdf/cos/document.h"
#include "pdf/cos/filters/ascii85.h"
#include "pdf/cos/filters/flate.h"
#include "pdf/cos/readerwriter.h"
#include "pdf/io/stringbuffer.h"
#include "tests/pdf/cos/documenttestutil.h"
#include "tests/pdf/cos/filters/imagetestsupport.h"

namespace cos_document_filters_test {
using namespace Velmora::Mosk;
using namespace Velmora::Mosk::COS;
using namespace Velmora::Mosk::COS::Testing;

namespace {

// Builds small streams from dictionary text, runs them through a Document's decoding and encoding,
// and checks what is left in the stream. Both operations work in place: decoding replaces the data
// and drops the filter entries, encoding replaces the data and sets them. A stream therefore
// carries state from one call to the next, and the round-trip checks rely on this by decoding the
// object they have just encoded. The document supplies the rest of the input: its PDF version,
// strictness and encoding settings decide which filter is chosen and whether a fault is an error.
class FilterChainTest : public DocumentTest {
 protected:
  // `version` is the minor number, so 7 stands for PDF 1.7.
  std::unique_ptr<Document> MakeDocument(std::int32_t version, bool strict = false) {
    PDFFormat format;
    format.version = version;
    return std::make_unique<Document>(strict, String(), format, 0, 0, 0, 0, String(), 0, DocumentOptions{},
                                      Bytes(""), nullptr);
  }
  // A stream with the dictionary `dict` ("<< ... >>") and `data`.
  static ObjectPtr Stream(const std::string& dict, const String& data) {
    String text(dict.data(), dict.size());
    IO::StringBuffer buffer(&text);
    // The buffer is a local object, so the shared pointer gets a deleter that does nothing; the
    // default one would delete stack memory. The reader must not be used after this function
    // returns.
    ReaderWriter reader(std::shared_ptr<IO::InputStream>(&buffer, [](IO::InputStream*) {}), nullptr, 7,
                        false);
    ObjectPtr object = reader.ReadObject(false, false);
    // Only the dictionary goes through the parser. The data is attached directly, so binary bytes
    // need no escaping and no /Length has to match them.
    ObjectPtr stream = Object::NewStream(data);
    for (const DictionaryEntry& e : object->GetDictionary())
      stream->GetDictionary().Set(e.GetKey(), e.GetValue());
    return stream;
  }
  // Gives the filters in the order of the array, which is the order decoding runs them: "-"
  // without /Filter, one name as it is, and [/ASCII85Decode /DCTDecode] as "ASCII85Decode
  // DCTDecode". Array elements must be names.
  static std::string FilterText(const Object& stream) {
    const ObjectPtr f = stream.GetDictionary().Get("Filter");
    if (!f) return "-";
    if (f->IsName()) return ToStdString(f->GetName());
    std::string out;
    for (const ObjectPtr& e : f->GetArray()) out += (out.empty() ? "" : " ") + ToStdString(e->GetName());
    return out;
  }
};

TEST_F(FilterChainTest, DecodingRunsTheChainInOrder) {
  auto d = MakeDocument(7);
  const String plain = "plain data plain data plain data";
  String flated = plain;
  Filter::FlateEncode(flated);
  String armoured = flated;
  // ASCII85 is applied last, so it has to be undone first and stands first in the /Filter array
  // below.
  Filter::ASCII85Encode(armoured);

  const ObjectPtr single = Stream("<< /Filter /FlateDecode >>", flated);
  EXPECT_TRUE(d->DecodeIndirectObject(*single));
  EXPECT_EQ(single->GetStreamData(), plain);
  EXPECT_FALSE(single->GetDictionary().Contains("Filter"));

  // Parameters pair with filters by position: null for ASCII85Decode, /Predictor 1 (no prediction)
  // for FlateDecode. The key is spelled DecodeParams here and DecodeParms in DecodingErrors; this
  // spelling must be gone after decoding too.
  const ObjectPtr chain =
      Stream("<< /Filter [/ASCII85Decode /FlateDecode] /DecodeParams [null << /Predictor 1 >>] >>", armoured);
  EXPECT_TRUE(d->DecodeIndirectObject(*chain));
  EXPECT_EQ(chain->GetStreamData(), plain);
  EXPECT_FALSE(chain->GetDictionary().Contains("DecodeParams"));

  // A /Filter that is neither name nor array counts as no filter in lenient mode: the data stays
  // as it is, but the entry is removed and the call returns true.
  const ObjectPtr odd = Stream("<< /Filter 5 >>", plain);
  EXPECT_TRUE(d->DecodeIndirectObject(*odd));
  EXPECT_EQ(odd->GetStreamData(), plain);
  EXPECT_FALSE(odd->GetDictionary().Contains("Filter"));

  // Without a /Filter there is nothing to decode, which is reported as false and not as an error.
  // An object that is no stream is an error.
  EXPECT_FALSE(d->DecodeIndirectObject(*Stream("<< >>", plain)));
  EXPECT_EQ(ErrorOf([&] { d->DecodeIndirectObject(*Object::NewDictionary()); }).GetCode(),
            ERR_OBJ_NOT_SUPPORTED_OPERATION);
}

TEST_F(FilterChainTest, DecodingErrors) {
  String flated = "x";
  // The data is valid Flate, so the failures below come from the dictionary, the version or
  // strictness, not from damaged bytes.
  Filter::FlateEncode(flated);
  struct Case {
    const char* dict;
    bool strict;
    std::int32_t version;
    // Expected error, 0 for none. Strictness alone decides for the short name /Fl and for
    // FlateDecode in a 1.1 file, while an unknown filter, a non-name in the array, or two
    // parameters for one filter fail even in lenient mode.
    std::int32_t code;
  } cases[] = {
      {"<< /Filter /Fl >>", false, 7, 0},
      {"<< /Filter /Fl >>", true, 7, ERR_PDF_SYNTAX},
      {"<< /Filter /FlateDecode >>", true, 1, ERR_PDF_OBJECT_DAMAGED},
      {"<< /Filter /FlateDecode >>", false, 1, 0},
      {"<< /Filter /Crypt >>", false, 7, ERR_INCONSISTENCY},
      {"<< /Filter /NoSuchDecode >>", false, 7, ERR_PDF_SYNTAX},
      {"<< /Filter [/FlateDecode] /DecodeParms [null null] >>", false, 7, ERR_PDF_SYNTAX},
      {"<< /Filter [3] >>", false, 7, ERR_PDF_SYNTAX},
  };
  for (const Case& c : cases) {
    auto d = MakeDocument(c.version, c.strict);
    const ObjectPtr s = Stream(c.dict, flated);
    EXPECT_EQ(ErrorOf([&] { d->DecodeIndirectObject(*s); }).GetCode(), c.code) << c.dict << " " << c.strict;
    // After a failure the data is still encoded, so /Filter has to stay; without it the bytes
    // would pass for plain data.
    if (c.code != 0) {
      EXPECT_TRUE(s->GetDictionary().Contains("Filter")) << c.dict;
    }
  }
}

TEST_F(FilterChainTest, EncodingChoosesAFilter) {
  // 4 x 4 pixels of three 8-bit components: 48 bytes.
  const String rgb(4 * 4 * 3, '\x80');
  // 32 one-bit pixels take 4 bytes a row, so 4 rows take 16 bytes.
  const String gray1(4 * 4, '\x0F');
  struct Case {
    const char* dict;
    // Null stands for the page-content text below.
    const String* data;
    std::int32_t version;
    // Turning this on changes more than the outer filter: the 1.6 image that otherwise becomes
    // JPXDecode is written as DCTDecode under ASCII85Decode.
    bool ascii85;
    const char* filters;
  } cases[] = {
      {"<< >>", nullptr, 4, false, "FlateDecode"},
      {"<< >>", nullptr, 1, false, "LZWDecode"},
      {"<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /BitsPerComponent 8 /ColorSpace /DeviceRGB >>",
       &rgb, 6, false, "JPXDecode"},
      {"<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /BitsPerComponent 8 /ColorSpace /DeviceRGB >>",
       &rgb, 4, false, "DCTDecode"},
      {"<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /BitsPerComponent 8 /ColorSpace /DeviceRGB >>",
       &rgb, 6, true, "ASCII85Decode DCTDecode"},
      {"<< /Type /XObject /Subtype /Image /Width 32 /Height 4 /BitsPerComponent 1 /ColorSpace /DeviceGray >>",
       &gray1, 4, false, "CCITTFaxDecode"},
      {"<< /Filter /FlateDecode >>", nullptr, 4, false, "FlateDecode"},
  };
  const String text = "BT /F1 12 Tf (Hello) Tj ET";
  for (const Case& c : cases) {
    auto d = MakeDocument(c.version);
    d->GetEncodingSettings().ascii85 = c.ascii85;
    const ObjectPtr s = Stream(c.dict, c.data ? *c.data : text);
    // The last case already has a /Filter and must come out with that single name, not with a
    // second FlateDecode in front of it.
    d->EncodeIndirectObject(*s);
    EXPECT_EQ(FilterText(*s), c.filters) << c.dict << " 1." << c.version;
    // A stream given its filter here also gets a /DecodeParms entry holding null. Get must return
    // an object, since the result is dereferenced.
    if (std::string(c.dict) == "<< >>") {
      EXPECT_TRUE(s->GetDictionary().Get("DecodeParms")->IsNull());
    }
  }

  // Images the image encoders cannot take: errors in strict mode, the general filter in
  // lenient mode, so that a save of a damaged file does not fail on them.
  const char* const badImage =
      "<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /BitsPerComponent 3 /ColorSpace /DeviceRGB >>";
  // 16 bits is a depth PDF allows, so strict mode calls it unsupported, whereas the 3 bits of the
  // image above are not allowed and count as damage.
  const char* const deepImage =
      "<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /BitsPerComponent 16 /ColorSpace /DeviceRGB >>";
  auto strict = MakeDocument(4, true);
  const ObjectPtr bad = Stream(badImage, rgb);
  EXPECT_EQ(ErrorOf([&] { strict->EncodeIndirectObject(*bad); }).GetCode(), ERR_PDF_OBJECT_DAMAGED);
  const ObjectPtr deep = Stream(deepImage, rgb);
  EXPECT_EQ(ErrorOf([&] { strict->EncodeIndirectObject(*deep); }).GetCode(), ERR_PDF_UNSUPPORTED_FEATURE);
  auto d = MakeDocument(4);
  for (const char* dict : {badImage, deepImage}) {
    const ObjectPtr image = Stream(dict, rgb);
    EXPECT_TRUE(d->EncodeIndirectObject(*image)) << dict;
    EXPECT_EQ(FilterText(*image), "FlateDecode") << dict;
    // Decoding must return the same 48 bytes, so the fallback may not alter the samples even
    // though they do not fit the declared depth.
    d->DecodeIndirectObject(*image);
    EXPECT_EQ(image->GetStreamData(), rgb) << dict;
  }

  // Encoding and decoding again gives the data back, through a filter put in front.
  const ObjectPtr round = Stream("<< >>", text);
  // The fourth argument selects the filter: 0 gives ASCIIHexDecode and 4 RunLengthDecode. The
  // second call encodes the output of the first, so its filter comes first in the list.
  d->EncodeIndirectObjectInternal(0, 0, *round, 0, false, 0, {});
  d->EncodeIndirectObjectInternal(0, 0, *round, 4, false, 0, {});
  EXPECT_EQ(FilterText(*round), "RunLengthDecode ASCIIHexDecode");
  d->DecodeIndirectObject(*round);
  EXPECT_EQ(round->GetStreamData(), text);
}

// A JPEG 2000 image with its opacity inside (SMaskInData) decodes to colour and opacity
// samples. Written as JPEG 2000 it keeps the opacity there; written any other way the
// opacity becomes a grey image of the same size, the image's /SMask, which takes the /Matte
// (for premultiplied opacity: black), and SMaskInData goes.
TEST_F(FilterChainTest, JpegTwoThousandOpacityStaysInsideOrBecomesTheSoftMask) {
  namespace T = Filter::Testing;
  const std::string jp2 = T::ReadFile(T::ImageData("rgba.jp2"));
  const std::string rgba = T::RgbaJp2Samples(true), rgb = T::RgbaJp2Samples(false);
  std::string opacity;
  // Samples are interleaved as R, G, B, opacity, so every fourth byte from index 3 is opacity: 35
  // bytes for the 7 x 5 image.
  for (std::size_t i = 3; i < rgba.size(); i += 4) opacity += rgba[i];
  struct Case {
    const char* extra;  // more image entries
    std::int32_t mode;  // image compression mode: 0 Flate, 1 automatic (JPEG 2000 here)
    const char* filter;
    const char* matte;  // the soft mask's /Matte, "-" for none
  } cases[] = {
      {"/SMaskInData 1 /Matte [0.5 1 0]", 0, "FlateDecode", "[num:0.5 num:1 num:0]"},
      {"/SMaskInData 2", 0, "FlateDecode", "[num:0 num:0 num:0]"},
      {"/SMaskInData 1", 1, "JPXDecode", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.extra) + " mode " + std::to_string(c.mode));
    auto d = MakeDocument(7);
    d->GetEncodingSettings().imageCompressionMode = c.mode;
    // No /ColorSpace or /BitsPerComponent is given, as JPEG 2000 data carries its own.
    const ObjectPtr image = Stream(std::string("<< /Type /XObject /Subtype /Image /Width 7 /Height 5 ") +
                                       c.extra + " /Filter /JPXDecode >>",
                                   String(jp2.data(), jp2.size()));
    ASSERT_TRUE(d->DecodeIndirectObject(*image));
    EXPECT_EQ(ToStdString(image->GetStreamData()), rgba);
    // The result counts the colour components only: 140 bytes over 35 pixels are 4 samples each, 3
    // of colour and 1 of opacity.
    EXPECT_EQ(d->ColourComponentsWithOpacity(*image), 3u);

    EXPECT_TRUE(d->EncodeIndirectObject(*image));
    EXPECT_EQ(FilterText(*image), c.filter);
    const Dictionary& entries = image->GetDictionary();
    if (std::string(c.filter) == "JPXDecode") {
      EXPECT_FALSE(entries.Contains("SMask"));
      EXPECT_TRUE(entries.Contains("SMaskInData"));
      ASSERT_TRUE(d->DecodeIndirectObject(*image));
      EXPECT_EQ(ToStdString(image->GetStreamData()), rgba);
      // The opacity is still in the image data, so there is no soft mask to check.
      continue;
    }
    EXPECT_FALSE(entries.Contains("SMaskInData"));
    EXPECT_FALSE(entries.Contains("Matte"));
    ASSERT_TRUE(d->DecodeIndirectObject(*image));
    // The opacity must have left the image data as well: 3 samples a pixel remain.
    EXPECT_EQ(ToStdString(image->GetStreamData()), rgb);
    // The mask is an object of its own, added to the document while the image was encoded, so it
    // is reached through a reference and read back from the document.
    const ObjectPtr ref = entries.Get("SMask");
    ASSERT_TRUE(ref && ref->IsReference());
    const ObjectPtr mask = d->ReadIndirectObject(*ref);
    ASSERT_TRUE(mask->IsStream());
    const Dictionary& maskEntries = mask->GetDictionary();
    EXPECT_TRUE(maskEntries.Get("Subtype")->IsName("Image"));
    EXPECT_TRUE(maskEntries.Get("ColorSpace")->IsName("DeviceGray"));
    EXPECT_EQ(maskEntries.Get("Width")->ToInt(), 7);
    EXPECT_EQ(maskEntries.Get("Height")->ToInt(), 5);
    EXPECT_EQ(maskEntries.Get("BitsPerComponent")->ToInt(), 8);
    const ObjectPtr matte = maskEntries.Get("Matte");
    EXPECT_EQ(matte ? Describe(*matte) : std::string("-"), c.matte);
    // The mask is stored with a filter too, so it has to be decoded before its samples can be
    // compared.
    ASSERT_TRUE(d->DecodeIndirectObject(*mask));
    EXPECT_EQ(ToStdString(mask->GetStreamData()), opacity);
  }

  // Without SMaskInData, or with data of another size, nothing is taken for opacity.
  auto d = MakeDocument(7);
  // 140 bytes would fit four samples a pixel, but the size alone is not enough without
  // /SMaskInData.
  EXPECT_EQ(d->ColourComponentsWithOpacity(*Stream("<< /Subtype /Image /Width 7 /Height 5 /ColorSpace "
                                                   "/DeviceRGB /BitsPerComponent 8 >>",
                                                   String(rgba.data(), rgba.size()))),
            0u);
  // Here the entry is present, but 105 bytes are just 3 samples for each of the 35 pixels, which
  // leaves no room for opacity.
  EXPECT_EQ(d->ColourComponentsWithOpacity(*Stream("<< /Subtype /Image /Width 7 /Height 5 /ColorSpace "
                                                   "/DeviceRGB /BitsPerComponent 8 /SMaskInData 1 >>",
                                                   String(rgb.data(), rgb.size()))),
            0u);
}

}  // namespace
}  // namespace cos_document_filters_test
