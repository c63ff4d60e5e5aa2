#include "pdf/cos/filters/jbig2.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "pdf/cos/filters/ccittfax.h"
#include "pdf/cos/filters/flate.h"
#include "tests/pdf/cos/filters/filtertestsupport.h"
#include "tests/pdf/cos/filters/imagetestsupport.h"
#include "tests/pdf/cos/filters/qpdfjson.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/corpus/oraclecache.h"

namespace Velmora::Mosk::COS::Filter {
namespace {

using Testing::Bytes;
using Testing::Std;

constexpr const char* kJbig2DecodeName = "Velmora::Mosk::COS::Filter::JBIG2Decode";

using JBIG2Test = Testing::FilterTest;

std::string Be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// A segment header with no referred-to segments and a one-byte page association.
std::string Segment(std::uint32_t number, int type, int page, const std::string& body) {
  return Be32(number) + static_cast<char>(type) + '\0' + static_cast<char>(page) + Be32(body.size()) + body;
}

// An embedded page stream: page information, one MMR-coded generic region covering the page
// (the rows coded as Group 4 by the fax encoder) and the end of the page.
std::string PageStream(std::uint32_t width, std::uint32_t height, const std::string& rows) {
  String g4 = Bytes(rows);
  ObjectPtr params;
  CCITTFaxEncode(1, g4, params, width, height);
  const std::string page = Be32(width) + Be32(height) + Be32(0) + Be32(0) + '\0' + std::string(2, '\0');
  const std::string region = Be32(width) + Be32(height) + Be32(0) + Be32(0) + '\0' + '\x01' + Std(g4);
  return Segment(0, 48, 1, page) + Segment(1, 38, 1, region) + Segment(2, 49, 1, "");
}

// Resolves one reference to a globals stream kept by the test.
struct OneObject {
  ObjectPtr object;
  ObjectPtr ReadIndirectObject(const Object&) const { return object; }
};

ObjectPtr GlobalsParams() {
  ObjectPtr params = Object::NewDictionary();
  params->GetDictionary().Set("JBIG2Globals", Object::NewReference(9, 0));
  return params;
}

TEST_F(JBIG2Test, DecodesAnMmrPageWithZeroBitsBlack) {
  const std::string rows = Testing::NoiseBytes(5 * 12, 11);  // 12 rows of 40 pixels, 1 bits black
  String data = Bytes(PageStream(40, 12, rows));
  JBIG2Decode(data, DocPtr(), nullptr);
  ASSERT_EQ(data.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(static_cast<char>(~data[i]), rows[i]) << i;
}

// Rows taken straight from the codec's page are those of the whole decoding; an image
// taller than the page gets zero rows after it, one shorter only its rows; a page of another
// width is refused without a row, and damaged data fails as the whole decoding does.
TEST_F(JBIG2Test, RowsFromThePageAreThoseOfTheWholeDecoding) {
  const std::string rows = Testing::NoiseBytes(5 * 12, 3);  // 12 rows of 40 pixels
  const String page = Bytes(PageStream(40, 12, rows));
  String whole = page;
  JBIG2Decode(whole, DocPtr(), nullptr);
  for (const std::uint32_t height : {12u, 15u, 7u}) {
    SCOPED_TRACE(height);
    std::string got;
    EXPECT_TRUE(JBIG2DecodeRows(page, DocPtr(), nullptr, 40, height, [&](const std::uint8_t* row) {
      got.append(reinterpret_cast<const char*>(row), 5);
    }));
    std::string expected = Std(whole).substr(0, std::size_t{5} * std::min(height, 12u));
    expected.resize(std::size_t{5} * height, '\0');
    EXPECT_EQ(got, expected);
  }
  int handed = 0;
  EXPECT_FALSE(JBIG2DecodeRows(page, DocPtr(), nullptr, 41, 12, [&](const std::uint8_t*) { ++handed; }));
  EXPECT_EQ(handed, 0);
  EXPECT_THROW(JBIG2DecodeRows(Bytes("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"), DocPtr(), nullptr, 40, 12,
                               [](const std::uint8_t*) {}),
               Error);
}

TEST_F(JBIG2Test, APageWithASegmentTheCodecCannotDecodeFails) {
  // The generic region's segment retyped as an intermediate region (36), which the codec
  // does not decode: the page it leaves is no decoding of the data, and the data stays.
  std::string bytes = PageStream(40, 12, Testing::NoiseBytes(5 * 12, 11));
  const std::size_t type = bytes.find(std::string(1, '\x26') + '\0' + '\x01');  // segment 1: type 38
  ASSERT_NE(type, std::string::npos);
  bytes[type] = '\x24';
  String data = Bytes(bytes);
  try {
    JBIG2Decode(data, DocPtr(), nullptr);
    ADD_FAILURE() << "a partial page was decoded";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(0), ERR_PDF_STREAM_CORRUPTED) << e.ToString();
  }
  EXPECT_TRUE(data == Bytes(bytes));
}

TEST_F(JBIG2Test, LongFormReferralsReachTheirPage) {
  // The region refers to five comment segments, which takes the long form of the referred-to
  // count: four bytes, one byte of retention flags, five segment numbers, then the page. Read
  // without the retention byte, the region would land on page 5 and page 1 would stay blank.
  const std::string rows = Testing::NoiseBytes(5 * 12, 7);
  const std::string plain = PageStream(40, 12, rows);
  const std::string pageInfo = plain.substr(0, 11 + 19);
  std::string comments;
  for (std::uint32_t n = 1; n <= 5; ++n) {
    comments += Segment(n, 62, 0, Be32(0x20000000) + std::string("k\0v\0\0", 5));
  }
  const std::string regionSegment = plain.substr(pageInfo.size(), plain.size() - pageInfo.size() - 11);
  const std::string regionBody = regionSegment.substr(11);
  const std::string region = Be32(6) + '\x26' + Be32(0xE0000005) + '\0' + "\x01\x02\x03\x04\x05" + '\x01' +
                             Be32(regionBody.size()) + regionBody;
  String data = Bytes(pageInfo + comments + region + Segment(7, 49, 1, ""));
  JBIG2Decode(data, DocPtr(), nullptr);
  ASSERT_EQ(data.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(static_cast<char>(~data[i]), rows[i]) << i;
}

TEST_F(JBIG2Test, GlobalsAreDecodedThroughTheirFiltersAndReadFirst) {
  // An ignorable comment segment, Flate-coded, as the globals.
  String comment = Bytes(Segment(10, 62, 0, Be32(0x20000000) + std::string("k\0v\0\0", 5)));
  FlateEncode(comment);
  ObjectPtr globals = Object::NewStream(comment);
  globals->GetDictionary().Set("Filter", Object::NewName("FlateDecode"));
  OneObject doc{globals};
  const std::string rows(4 * 3, '\x0F');
  String data = Bytes(PageStream(32, 3, rows));
  JBIG2Decode(data, DocPtr(&doc), GlobalsParams());
  EXPECT_EQ(Std(data), std::string(12, '\xF0'));
  EXPECT_FALSE(globals->GetDictionary().Contains("Filter"));  // left decoded

  // Globals that are not JBIG2 segments make the page fail, and the data stays.
  OneObject bad{Object::NewStream(Bytes("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"))};
  const std::string page = PageStream(32, 3, rows);
  Testing::ExpectFilterError([&](String& d) { JBIG2Decode(d, DocPtr(&bad), GlobalsParams()); }, page,
                             ERR_PDF_STREAM_CORRUPTED, kJbig2DecodeName);
}

TEST_F(JBIG2Test, GlobalsMustBeAReferenceToAStream) {
  const std::string page = PageStream(8, 1, "\x01");
  ObjectPtr direct = Object::NewDictionary();
  direct->GetDictionary().Set("JBIG2Globals", Object::NewDictionary());
  Testing::ExpectFilterError([&](String& d) { JBIG2Decode(d, DocPtr(), direct); }, page, ERR_PDF_STRUCTURE,
                             kJbig2DecodeName);
  OneObject notStream{Object::NewInteger(3)};
  Testing::ExpectFilterError([&](String& d) { JBIG2Decode(d, DocPtr(&notStream), GlobalsParams()); }, page,
                             ERR_PDF_STRUCTURE, kJbig2DecodeName);
  Testing::ExpectFilterError([&](String& d) { JBIG2Decode(d, DocPtr(), GlobalsParams()); }, page,
                             ERR_PDF_SYNTAX, "Velmora::Mosk::COS::Filter::DocPtr::operator ->");
}

// A globals stream whose own chain asks for JBIG2 with itself as globals is refused, not
// followed.
TEST_F(JBIG2Test, SelfReferencingGlobalsAreAnError) {
  ObjectPtr globals = Object::NewStream(Bytes(PageStream(8, 1, "\x01")));
  OneObject doc{globals};
  const DocPtr document(&doc);
  const StreamDecoder chain = [&](const ObjectPtr& stream) {
    String d = stream->GetStreamData();
    JBIG2Decode(d, document, GlobalsParams(), chain);
    stream->SetStreamData(d);
  };
  Testing::ExpectFilterError([&](String& d) { JBIG2Decode(d, document, GlobalsParams(), chain); },
                             PageStream(8, 1, "\x01"), ERR_PDF_STRUCTURE, kJbig2DecodeName);
}

TEST_F(JBIG2Test, EmptyAndDamagedStreamsFail) {
  Testing::ExpectFilterError([](String& d) { JBIG2Decode(d, DocPtr(), nullptr); }, "",
                             ERR_PDF_STREAM_CORRUPTED, kJbig2DecodeName);
  Testing::ExpectFilterError([](String& d) { JBIG2Decode(d, DocPtr(), nullptr); },
                             "\x00\x00\x00\x00\x30garbage", ERR_PDF_STREAM_CORRUPTED, kJbig2DecodeName);
  // A page of 2^31 x 2^31 pixels is refused before its bitmap is allocated.
  const std::string huge =
      Segment(0, 48, 1, Be32(1u << 31) + Be32(1u << 31) + Be32(0) + Be32(0) + '\0' + std::string(2, '\0'));
  String data = Bytes(huge);
  EXPECT_THROW(JBIG2Decode(data, DocPtr(), nullptr), Error);
}

TEST_F(JBIG2Test, LargePagesDecodeWithinTheWorkBudget) {
  // 8400 x 8400 pixels: the page bitmap alone needs more than the fixed allowance, so
  // the budget must grow with the page, also with a page of unknown height, sized by its stripes.
  constexpr std::uint32_t kSide = 8400;
  const std::string rows(kSide / 8 * kSide, '\0');
  const std::string known = PageStream(kSide, kSide, rows);
  std::string striped = known;
  const std::size_t pageInfo = 11;  // after the first segment header
  striped.replace(pageInfo + 4, 4, Be32(0xFFFFFFFF));
  striped.replace(pageInfo + 17, 2, Be32(0x8000 | kSide).substr(2));  // striped, one stripe
  const std::size_t endOfPage = striped.size() - 11;
  striped.insert(endOfPage, Segment(3, 50, 1, Be32(kSide - 1)));
  for (const auto& [name, stream] : {std::pair{"known height", known}, std::pair{"striped", striped}}) {
    SCOPED_TRACE(name);
    String data = Bytes(stream);
    JBIG2Decode(data, DocPtr(), nullptr);
    ASSERT_EQ(data.size(), rows.size());
    EXPECT_EQ(std::count(data.begin(), data.end(), '\xFF'), static_cast<std::ptrdiff_t>(rows.size()));
  }
}

TEST_F(JBIG2Test, EncoderIsNotAvailable) {
  const char* fn = "Velmora::Mosk::COS::Filter::JBIG2Encode";
  Testing::ExpectFilterError([](String& d) { JBIG2Encode(1, 100, 10, d); }, std::string(130, '\0'),
                             ERR_NOT_IMPLEMENTED, fn);
  Testing::ExpectFilterError([](String& d) { JBIG2Encode(1, 100, 10, d); }, std::string(124, '\0'),
                             ERR_PDF_OBJECT_DAMAGED, fn);
}

// jbig2dec run in the folder $QUARLIN_JBIG2_WORK on page.jb2 (and globals.jb2): its messages,
// "@status <exit code>" and the PBM it wrote. The command's text is the same for every image,
// the files' contents make the cache key.
std::string Jbig2dec(const Testing::fs::path& work, bool globals) {
  ::setenv("QUARLIN_JBIG2_WORK", work.c_str(), 1);
  const std::string command = std::string("cd \"$QUARLIN_JBIG2_WORK\" && rm -f out.pbm && { jbig2dec -q -e -t pbm -o out.pbm ") +
                              (globals ? "globals.jb2 " : "") +
                              "page.jb2 2>&1; echo \"@status $?\"; cat out.pbm 2>/dev/null; }";
  std::vector<Testing::fs::path> inputs = {work / "page.jb2"};
  if (globals) inputs.push_back(work / "globals.jb2");
  return Velmora::Testing::CachedOracle({command, inputs, {"jbig2dec"}, Velmora::Testing::StdErr::Merge});
}

// Every JBIG2 image of the corpus decodes to the bitmap the jbig2dec tool gives for it.
QUARLIN_CORPUS_CHECK_F(JBIG2Test, CorpusImagesDecodeLikeTheJbig2decTool, "jbig2") {
  if (!Velmora::Testing::HaveTool("qpdf") || !Velmora::Testing::HaveTool("jbig2dec")) {
    GTEST_SKIP() << "qpdf or jbig2dec missing";
  }
  int compared = 0, withGlobals = 0;
  std::vector<std::string> failures;
  Velmora::Testing::ScratchFolder work;
  Testing::QpdfRawObjects objects(Testing::QpdfJsonOf(file, "none"));
  for (const auto& [number, stream] : objects.Images("JBIG2Decode")) {
    const std::string where = file.Name() + " object " + std::to_string(number);
    const ObjectPtr params = Testing::DecodeParms(stream);
    const std::string page = Std(stream->GetStreamData());
    std::string globals;
    if (params && params->GetDictionary().Contains("JBIG2Globals")) {
      ObjectPtr g = objects.ReadIndirectObject(*params->GetDictionary().Get("JBIG2Globals"));
      if (!g->IsStream()) continue;
      int status = -1;
      globals = Velmora::Testing::CachedOracle(
          file,
          "qpdf --show-object=" + std::to_string(params->GetDictionary().Get("JBIG2Globals")->GetObjectNumber()) +
              " --filtered-stream-data " + Velmora::Testing::ShellQuote(file.Path().string()),
          {"qpdf"}, &status);
      if (status != 0 && status != 3) continue;
    }
    std::ofstream(work.Path() / "page.jb2", std::ios::binary) << page;
    std::ofstream(work.Path() / "globals.jb2", std::ios::binary) << globals;
    const std::string out = Jbig2dec(work.Path(), !globals.empty());
    const std::size_t mark = out.find("@status ");
    ASSERT_NE(mark, std::string::npos) << where;
    const std::size_t pbmAt = out.find('\n', mark) + 1;
    const std::string messages = out.substr(0, mark);
    const int status = std::atoi(out.c_str() + mark + 8);
    std::ofstream(work.Path() / "out.pbm", std::ios::binary) << out.substr(pbmAt);
    // The tool writes what it decoded of a page even after a fatal error, which is no
    // decoding to compare with (the filter refuses a page its codec cannot complete).
    const bool complete = messages.find("FATAL") == std::string::npos;
    Testing::Pnm expected;
    const bool oracle = status == 0 && complete && pbmAt < out.size() && Testing::ReadPnm(work.Path() / "out.pbm", expected);

    String data = stream->GetStreamData();
    const DocPtr document(&objects);
    try {
      JBIG2Decode(data, document, params);
    } catch (const Error& e) {
      // The tool shares the codec's misreading of Huffman-coded text regions refined with
      // template 0, so its bitmap of such a page is no oracle.
      const bool misread = e.ToString().find("refines with template 0") != std::string::npos;
      if (oracle && !misread) failures.push_back(where + ": " + e.ToString());
      continue;
    }
    if (!oracle) continue;  // the tool refuses what we decode: nothing to compare with
    const std::size_t rowBytes = (expected.width + 7) / 8;
    if (data.size() != rowBytes * expected.height) {
      failures.push_back(where + ": size differs");
      continue;
    }
    const std::uint8_t lastMask = static_cast<std::uint8_t>(0xFF << (rowBytes * 8 - expected.width));
    for (std::size_t i = 0; i < data.size(); ++i) {
      std::uint8_t ours = static_cast<std::uint8_t>(~data[i]),
                   theirs = static_cast<std::uint8_t>(expected.pixels[i]);
      if (i % rowBytes == rowBytes - 1) {
        ours &= lastMask;
        theirs &= lastMask;
      }
      if (ours != theirs) {
        failures.push_back(where + ": pixels differ at byte " + std::to_string(i));
        break;
      }
    }
    ++compared;
    if (!globals.empty()) ++withGlobals;
  }
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
  Velmora::Testing::CorpusTally("compared", compared);
  Velmora::Testing::CorpusTally("with_globals", withGlobals);
}

QUARLIN_CORPUS_TOTALS(JBIG2Corpus) {
  if (!Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "no corpus";
  if (!Velmora::Testing::HaveTool("qpdf") || !Velmora::Testing::HaveTool("jbig2dec")) GTEST_SKIP() << "qpdf or jbig2dec missing";
  const std::string check = "JBIG2Test.CorpusImagesDecodeLikeTheJbig2decTool";
  EXPECT_GT(totals.Get(check, "compared"), 0);
  EXPECT_GT(totals.Get(check, "with_globals"), 0);
}

}  // namespace
}  // namespace Velmora::Mosk::COS::Filter
