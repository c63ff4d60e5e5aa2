// Picture tokens of a generated page (one picture whole, one cut by a clip of two outlines)
// written as RTF picture shapes and as VML pictures of DOCX runs, checked on the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/options.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/pdfpage.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/document/pagesteps.h"
#include "engine/writers/document/pdf2document.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/input/bigpicture.h"
#include "tests/engine/writers/document/writerkit.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Tolk::Testing {

namespace {

// Builds small PDFs in memory, converts them to RTF and DOCX and checks the pictures in the text
// that comes out. The first two tests replace the step that writes a page's text, so they can call
// the picture writer on single tokens. The last two run a whole conversion through Convert and
// read the finished file back. The PDF library must be started before a PDF is opened and stopped
// after its documents are gone: the first two tests do this themselves, the others through
// SetUpLibrary and TearDown. Streams carry their exact byte count as /Length, so binary samples
// may hold zeros or line ends.
std::string PicturesStream(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A page drawing a 16 x 16 RGB picture twice: whole at (50, 600)-(150, 650), and through a clip
// of two triangles at (50, 300)-(300, 400).
std::string PicturesPdf() {
  // Catalog and page tree are reserved first because the page names its parent before the parent's
  // own text can be set; the tree in turn needs the page's reference for /Kids.
  Mosk::DAL::Testing::MiniPdf file;
  const int catalog = file.Reserve();
  const int root = file.Reserve();
  // Three bytes per sample, 256 times, give the 768 bytes that a 16 x 16 RGB picture needs. Red
  // grows with the sample's index, so the picture is not one flat colour.
  std::string samples;
  for (int i = 0; i < 256; ++i) samples += std::string{static_cast<char>(i), static_cast<char>(200), '\x40'};
  const int image = file.Add(PicturesStream(
      "/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8", samples));
  // The matrix 100 0 0 50 50 600 stretches the unit square of a picture to 100 x 50 pt with its
  // lower left corner at (50, 600). In the second drawing W makes both triangles one clip and n
  // ends the path without painting it. The expected boxes and outline counts in the tests follow
  // from these numbers.
  const int content = file.Add(PicturesStream(
      "", "q 100 0 0 50 50 600 cm /Im0 Do Q\n"
          "q 50 300 m 150 300 l 50 400 l h 200 300 m 300 300 l 300 400 l h W n 250 0 0 100 50 300 cm /Im0 Do Q\n"));
  const int page = file.Add("<< /Type /Page /Parent " + file.Ref(root) +
                            " /MediaBox [0 0 612 792] /Resources << /XObject << /Im0 " + file.Ref(image) +
                            " >> >> /Contents " + file.Ref(content) + " >>");
  file.Set(catalog, "<< /Type /Catalog /Pages " + file.Ref(root) + " >>");
  file.Set(root, "<< /Type /Pages /Kids [" + file.Ref(page) + "] /Count 1 >>");
  return file.Bytes(catalog);
}

// Width and height from the frame header of a JPEG; 0 x 0 without one.
std::pair<int, int> PicturesJpegSize(const std::string& jpeg) {
  // The cast through unsigned char keeps bytes of 0x80 and above from turning negative, which
  // would break the comparison with 0xFF and the joined lengths.
  const auto byte = [&](std::size_t at) { return static_cast<int>(static_cast<unsigned char>(jpeg[at])); };
  // The walk starts behind the two bytes of the start marker. A segment is 0xFF, its marker and a
  // two-byte length that counts itself, so the next segment lies 2 + length bytes on. The bound of
  // 9 bytes keeps the frame header's fields inside the string.
  std::size_t at = 2;
  while (at + 9 < jpeg.size() && byte(at) == 0xFF) {
    const int marker = byte(at + 1);
    // The frame markers accepted are 0xC0 to 0xC2. Height comes before width in the header, so the
    // pair is put together in reverse: width bytes 0x20 0x08 give 8200.
    if (marker >= 0xC0 && marker <= 0xC2)
      return {byte(at + 7) << 8 | byte(at + 8), byte(at + 5) << 8 | byte(at + 6)};
    at += 2 + static_cast<std::size_t>(byte(at + 2) << 8 | byte(at + 3));
  }
  return {0, 0};
}

std::string PicturesFromHex(const std::string& hex) {
  // Expects lower-case digits, as the writer puts them out: 'f' gives 15, so "ff" becomes 15 << 4
  // | 15 = 255. Other characters are not checked for.
  const auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  // Half the length, rounded down, so an odd last digit is dropped and empty text gives an empty
  // string.
  std::string bytes(hex.size() / 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
  return bytes;
}

// A 400 x 500 pt page drawing each of `pictures` (stream texts) into the box given with it
// (a cm operand list).
std::string PicturesPagePdf(const std::vector<std::pair<std::string, std::string>>& pictures) {
  Mosk::DAL::Testing::MiniPdf file;
  const int catalog = file.Reserve();
  const int root = file.Reserve();
  std::string resources, content;
  // The picture's index ties its name in the resources to its use in the content: the first is
  // /Im0 in both. The q and Q around a drawing keep its matrix from adding to that of the next.
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const std::string name = "/Im" + std::to_string(i);
    resources += name + " " + file.Ref(file.Add(pictures[i].first)) + " ";
    content += "q " + pictures[i].second + " cm " + name + " Do Q\n";
  }
  const int contents = file.Add(PicturesStream("", content));
  const int page =
      file.Add("<< /Type /Page /Parent " + file.Ref(root) + " /MediaBox [0 0 400 500] /Resources << " +
               "/XObject << " + resources + ">> >> /Contents " + file.Ref(contents) + " >>");
  file.Set(catalog, "<< /Type /Catalog /Pages " + file.Ref(root) + " >>");
  file.Set(root, "<< /Type /Pages /Kids [" + file.Ref(page) + "] /Count 1 >>");
  return file.Bytes(catalog);
}

// The RTF picture shapes of a written file: box in twips, then the picture's bytes. Read by
// hand: the pictures' hexadecimal runs to megabytes, too long for a regular expression.
struct PicturesRtfShape {
  // Left, top, right and bottom, in the order the shape's header lists them.
  std::int64_t box[4];
  std::string jpeg;
};
std::vector<PicturesRtfShape> PicturesRtfShapes(const std::string& rtf) {
  std::vector<PicturesRtfShape> shapes;
  // The opening words of a shape. Searching on from at + 1 finds the next one, which also marks
  // where the current shape ends.
  const std::string open = "{\\shp{\\*\\shpinst";
  for (std::size_t at = rtf.find(open); at != std::string::npos; at = rtf.find(open, at + 1)) {
    const std::size_t next = rtf.find(open, at + 1);
    // Just the header line is copied for sscanf, so the megabytes of picture text behind it are
    // not copied or scanned. A header that does not yield all four numbers is passed over.
    const std::string head = rtf.substr(at, rtf.find('\n', at) - at);
    long long left = 0, top = 0, right = 0, bottom = 0;
    if (std::sscanf(head.c_str(), "{\\shp{\\*\\shpinst\\shpleft%lld\\shptop%lld\\shpright%lld\\shpbottom%lld",
                    &left, &top, &right, &bottom) != 4)
      continue;
    // Shape type 75 marks a whole picture. Both searches run on past the shape's end, so the order
    // is tested next: for a freeform followed by a whole picture, the type found belongs to the
    // later shape and lies behind the freeform's own blip, and the freeform is skipped.
    const std::size_t type = rtf.find("{\\sp{\\sn shapeType}{\\sv 75}}", at);
    const std::size_t blip = rtf.find("\\jpegblip", at);
    if (type == std::string::npos || blip == std::string::npos ||
        (next != std::string::npos && blip > next) || type > blip)
      continue;
    // Digits start after the control word and its line end and run to the closing brace of the
    // group. Line ends are skipped here because PicturesFromHex would take them for digits.
    std::size_t hex = blip + std::string("\\jpegblip").size();
    while (hex < rtf.size() && (rtf[hex] == '\r' || rtf[hex] == '\n')) ++hex;
    // The digits are taken as one unbroken run, since a line end inside them would be decoded as a
    // digit.
    shapes.push_back(
        {{left, top, right, bottom}, PicturesFromHex(rtf.substr(hex, rtf.find('}', hex) - hex))});
  }
  return shapes;
}

}  // namespace

// DOCX packages take their templates from the source tree's data folder.
class PicturesTest : public WriterTemplatesTest {
 protected:
  // The library, started for the test's own files (generated with its allocator) and stopped
  // at the end.
  void SetUpLibrary() {
    // The folder must exist before its path is handed to the library.
    std::filesystem::create_directories(Path("pdf"));
    const Mosk::Error started =
        Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, Path("pdf").string() + "/", nullptr, 1, 3, 6, false);
    // A failed assertion leaves this function but not the test, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE. The flag below is then still false and TearDown does not stop a
    // library that never started.
    ASSERT_TRUE(started.IsEmpty()) << started.ToString();
    libraryStarted_ = true;
  }
  void TearDown() override {
    // Tests that start and stop the library themselves leave the flag false, which avoids a second
    // stop here. The library is stopped before the base class tears down its part.
    if (libraryStarted_) {
      EXPECT_TRUE(Mosk::DAL::UnInitialize().IsEmpty());
    }
    WriterTemplatesTest::TearDown();
  }

  // `pdf` written to a file and converted (kind 0 RTF, 6 DOCX) with its pictures as picture
  // tokens; false, with a failure added, when the conversion fails.
  bool Convert(const std::string& pdf, const std::string& name, int kind) {
    // The PDF is written again on each call, so one name can serve for both kinds: "big" gives
    // big.pdf, then big.rtf or big.docx beside it.
    const std::filesystem::path source = Path(name + ".pdf");
    Velmora::Testing::WriteFile(source, pdf);
    Options options;
    options.SetSmartVectGr(false);
    options.SetImagesToBkgrnd(false);
    // Set to true after the conversion returns, so an exception from opening, selecting or writing
    // leaves it false.
    bool done = false;
    try {
      // File and document live inside the try block and are released when it ends, before TearDown
      // stops the library they depend on.
      auto file = std::make_shared<Mosk::DAL::Document>(
          std::make_shared<Mosk::IO::File>(source.string(), false, true), nullptr,
          Mosk::DAL::DocumentOptions{});
      PDF::Document document(options, file, 0, nullptr);
      document.SelectAllPages();
      PDF2Document(&document, kind, Wide(name + (kind == 0 ? ".rtf" : ".docx")), nullptr);
      // Reached when nothing was thrown. The handlers take the two error types apart because the
      // converter and the PDF library each have their own.
      done = true;
    } catch (const Error& e) {
      ADD_FAILURE() << e.ToString();
    } catch (const Mosk::Error& e) {
      ADD_FAILURE() << e.ToString();
    }
    return done;
  }

  bool libraryStarted_ = false;
};

TEST_F(PicturesTest, WholeAndClippedPictures) {
  std::filesystem::create_directories(Path("pdf"));
  // Started here and not through SetUpLibrary, so the matching stop is in the test body too and
  // libraryStarted_ stays false.
  const Mosk::Error started =
      Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, Path("pdf").string() + "/", nullptr, 1, 3, 6, false);
  ASSERT_TRUE(started.IsEmpty()) << started.ToString();
  const std::filesystem::path source = Path("pictures.pdf");
  Velmora::Testing::WriteFile(source, PicturesPdf());
  std::string rtf;
  std::vector<std::int32_t> orders;
  std::int32_t counter = -1;
  try {
    auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(source.string(), false, true),
                                                     nullptr, Mosk::DAL::DocumentOptions{});
    PDF::Document document(Options{}, pdf, 0, nullptr);
    document.SelectAllPages();
    // This step stands in for the writing of the page's text, which leaves the body buffer to the
    // two picture tokens alone.
    RecordingSteps steps({{"writePageText", [&](PDF2Document& w) {
                             w.rtfBody.Clear();
                             // Declared outside the loop, so both pictures are written with the
                             // same cursor; the DOCX cases start from 0 each time.
                             std::size_t clipCursor = 0;
                             for (Token* t = w.page->tokenizer->firstToken; t; t = t->next) {
                               if (t->kind != Token::kObject || t->isBlank) continue;
                               orders.push_back(t->drawOrder);
                               w.WriteImageToken(clipCursor, *t, false, false, nullptr, nullptr, nullptr);
                             }
                             // The text has to be taken before the buffer is emptied. It is
                             // emptied again so that the test's shapes do not go on into the rest
                             // of the conversion.
                             rtf = w.rtfBody.MemoryText();
                             counter = w.shapeIdCounter;
                             w.rtfBody.Clear();
                           }}});
    PDF2Document(&document, 0, Wide("pictures.rtf"), nullptr);
  } catch (const Error& e) {
    ADD_FAILURE() << e.ToString();
  } catch (const Mosk::Error& e) {
    ADD_FAILURE() << e.ToString();
  }
  // The document and its file went out of scope with the try block, so nothing of the library is
  // still held here.
  EXPECT_TRUE(Mosk::DAL::UnInitialize().IsEmpty());
  // Stops the test unless both pictures were found, because orders[0] and orders[1] are read
  // below.
  ASSERT_EQ(orders.size(), 2u);
  // The counter moves by one per picture and not per outline: three shapes are written, with ids
  // 0, 1 and 1.
  EXPECT_EQ(counter, 2);

  std::vector<std::string> shapes;
  // The seven groups are the box's four edges, the z order, the shape id and the shape type. The
  // pattern fixes the order of the control words as well, so a change in that order shows up as
  // missing shapes.
  const std::regex shape(R"(\{\\shp\{\\\*\\shpinst\\shpleft(\d+)\\shptop(\d+)\\shpright(\d+)\\shpbottom(\d+)\\shpbxpage\\shpbypage\\shpwr3\\shpfblwtxt1\\shpz(\d+)\\shplid(\d+)\n\{\\sp\{\\sn shapeType\}\{\\sv (\d+)\}\})");
  for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), shape); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    shapes.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str() + " z" + m[5].str() + " id" +
                     m[6].str() + " type" + m[7].str());
  }
  const std::string z1 = std::to_string(orders[0]), z2 = std::to_string(orders[1]);
  // In twips with y down from the page's top at 792 pt: the whole picture has its left at 50 * 20
  // = 1000 and its top at (792 - 650) * 20 = 2840. The clipped one has its top at (792 - 400) * 20
  // = 7840 and appears twice, once per triangle, with the full picture's box. The z order is the
  // token's draw order.
  EXPECT_EQ(shapes, (std::vector<std::string>{"1000 2840 3000 3840 z" + z1 + " id0 type75",
                                              "1000 7840 6000 9840 z" + z2 + " id1 type0",
                                              "1000 7840 6000 9840 z" + z2 + " id1 type0"}));
  // Both outlines of the clipped picture carry the same picture.
  std::vector<std::string> pictures;
  // The small picture's digits are short enough for a regular expression, unlike those read by
  // PicturesRtfShapes.
  const std::regex blip(R"(\\jpegblip\n([0-9a-f]+)\})");
  for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), blip); it != std::sregex_iterator(); ++it)
    pictures.push_back((*it)[1].str());
  // One picture for the whole token and one for each of the two outlines. The count must hold
  // before the entries are compared.
  ASSERT_EQ(pictures.size(), 3u);
  // A JPEG begins with the bytes FF D8.
  EXPECT_EQ(pictures[0].substr(0, 4), "ffd8");
  EXPECT_EQ(pictures[1], pictures[2]);
  // RTF groups must nest, so a brace too many or too few would damage everything after the shape.
  // The picture digits hold no braces and do not disturb the count.
  EXPECT_EQ(std::count(rtf.begin(), rtf.end(), '{'), std::count(rtf.begin(), rtf.end(), '}'));
  // Each outline lists its vertices and a segment list that closes back to the first.
  const std::regex outline(R"(pVerticies\}\{\\sv 8;(\d+);([^}]*)\}\}\n\{\\sp\{\\sn pSegmentInfo\}\{\\sv 2;(\d+);)");
  std::size_t outlines = 0;
  for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), outline); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    const std::string points = m[2].str();
    const auto n = static_cast<std::size_t>(std::stoul(m[1].str()));
    // Each vertex opens one parenthesis, so the parentheses must match the declared count. The
    // segment list has 2n + 2 entries: an outline of 3 vertices needs 8.
    EXPECT_EQ(static_cast<std::size_t>(std::count(points.begin(), points.end(), '(')), n);
    EXPECT_EQ(std::stoul(m[3].str()), 2 * n + 2);
    ++outlines;
  }
  // Guards the loop above, which would pass without checking anything if the pattern matched
  // nothing.
  EXPECT_EQ(outlines, 2u);
}

// The DOCX forms: whole pictures as picture shapes, clipped ones as one freeform per outline
// sharing one picture part and relationship; header and footer parts take their own
// relationships, and a part lying in both zones goes into the header only.
TEST_F(PicturesTest, DocxPictures) {
  std::filesystem::create_directories(Path("pdf"));
  const Mosk::Error started =
      Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, Path("pdf").string() + "/", nullptr, 1, 3, 6, false);
  ASSERT_TRUE(started.IsEmpty()) << started.ToString();
  const std::filesystem::path source = Path("pictures.pdf");
  Velmora::Testing::WriteFile(source, PicturesPdf());
  struct Outcome {
    std::string text;
    std::int32_t parts = 0;
    std::string relationships;
  };
  // Each case changes a copy of the whole (0) or the clipped (1) picture token.
  struct Case {
    const char* name;
    int token;
    std::function<void(Token&)> change;
    // Writes the token as part of a header or footer, where text and relationships go to strings
    // of the caller and not into the document's own.
    bool zone = false;
  };
  // The order matters: outcomes and the expected counts are matched to these cases by index, and
  // the checks at the end name cases 0, 1, 2 and 5 directly.
  const std::vector<Case> cases = {
      {"whole", 0, [](Token&) {}},
      {"clipped", 1, [](Token&) {}},
      {"front", 0, [](Token& t) { t.drawOrder = 100000; }},
      {"clipped without data", 1, [](Token& t) { t.object = nullptr; }},
      {"whole without data", 0, [](Token& t) { t.object = nullptr; }},
      {"clipped in a zone", 1, [](Token&) {}, true},
  };
  std::vector<Outcome> outcomes;
  std::string header, footer;
  // Header and footer are switched on with a size of 100 each, for the zone pictures written
  // further down.
  Options options;
  options.SetAddHeader(true);
  options.SetHeaderSize(100);
  options.SetAddFooter(true);
  options.SetFooterSize(100);
  try {
    auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(source.string(), false, true),
                                                     nullptr, Mosk::DAL::DocumentOptions{});
    PDF::Document document(options, pdf, 0, nullptr);
    document.SelectAllPages();
    RecordingSteps steps({{"writePageText", [&](PDF2Document& w) {
                             std::vector<Token*> tokens;
                             for (Token* t = w.page->tokenizer->firstToken; t; t = t->next)
                               if (t->kind == Token::kObject && !t->isBlank) tokens.push_back(t);
                             // A failure here leaves the step and not the test. The outcomes then
                             // stay empty, and the count checked after the conversion stops the
                             // test.
                             ASSERT_EQ(tokens.size(), 2u);
                             w.firstTokenWritten = nullptr;
                             for (const Case& c : cases) {
                               // The copy keeps a case's change away from the page: the token
                               // whose object is cleared in one case is rendered again below from
                               // the original.
                               Token token = *tokens[c.token];
                               c.change(token);
                               std::size_t clipCursor = 0;
                               // Count and relationships are noted before the call, since both
                               // grow over the cases. What a case added is the difference in count
                               // and the tail of the relationship text.
                               const std::int32_t parts = w.docxImageCount;
                               const std::string rels = w.docxDocumentRels;
                               Outcome o;
                               std::string zoneRels;
                               std::int32_t zoneCounter = 0;
                               w.pendingDrawing.clear();
                               w.WriteImageToken(clipCursor, token, true, c.zone, &zoneRels, &o.text, &zoneCounter);
                               // Outside a zone the shapes gather in pendingDrawing. Taking them
                               // out leaves it empty, so a case's shapes do not reach the next
                               // case or the page.
                               if (!c.zone) o.text = std::exchange(w.pendingDrawing, std::string());
                               o.parts = w.docxImageCount - parts;
                               o.relationships = c.zone ? zoneRels : w.docxDocumentRels.substr(rels.size());
                               outcomes.push_back(o);
                             }
                             // A part reaching into both zones.
                             BackgroundPart part;
                             // The part runs down to 792, the full height of the page, and so ends
                             // in the footer's zone.
                             part.right = 100;
                             part.bottom = 792;
                             part.jpeg = w.RenderPictureToken(*tokens[0]);
                             w.backgroundParts = {part};
                             w.docxHeader.clear();
                             w.docxFooter.clear();
                             w.WriteZonePictures(true);
                             w.WriteZonePictures(false);
                             // Both texts are copied and the writer's strings and parts emptied,
                             // so the package steps that follow do not write the test's zone
                             // pictures.
                             header = w.docxHeader;
                             footer = w.docxFooter;
                             w.docxHeader.clear();
                             w.docxFooter.clear();
                             w.backgroundParts.clear();
                           }},
                          {"openPackage", [](PDF2Document& w) { DefaultPageSteps().openPackage(w); }},
                          {"startPackagePage", [](PDF2Document& w) { DefaultPageSteps().startPackagePage(w); }},
                          {"closePackagePage", [](PDF2Document& w) { DefaultPageSteps().closePackagePage(w); }},
                          {"finishPackage", [](PDF2Document& w) { DefaultPageSteps().finishPackage(w); }}});
    // The four package steps above hand over to the default ones, so a real package is written
    // here and can be listed at the end.
    PDF2Document(&document, 6, Wide("pictures.docx"), nullptr);
  } catch (const Error& e) {
    ADD_FAILURE() << e.ToString();
  } catch (const Mosk::Error& e) {
    ADD_FAILURE() << e.ToString();
  }
  EXPECT_TRUE(Mosk::DAL::UnInitialize().IsEmpty());
  ASSERT_EQ(outcomes.size(), cases.size());

  // Collects the first group of each match, so a pattern needs a group even where just the number
  // of matches counts, as in "(<w:r>)".
  const auto all = [](const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
      found.push_back((*it)[1].str());
    return found;
  };
  struct Expected {
    std::size_t pictures, freeforms, fills, parts, relationships;
  };
  // One row per case, in the order of `cases`. Without data a clipped picture still leaves its two
  // freeforms, but with no fill, part or relationship, while a whole one leaves nothing. The zone
  // case counts the same as the clipped one.
  const std::vector<Expected> expected = {
      {1, 0, 0, 1, 1}, {0, 2, 2, 1, 1}, {1, 0, 0, 1, 1}, {0, 2, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 2, 2, 1, 1},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const Outcome& o = outcomes[i];
    const std::vector<std::string> fills = all(o.text, R"re(<v:fill r:id="(rId\d+)")re");
    const std::vector<std::string> ids = all(o.relationships, R"re(<Relationship Id="(rId\d+)")re");
    EXPECT_EQ(all(o.text, R"re((<v:shape type="#_x0000_t75"))re").size(), expected[i].pictures);
    EXPECT_EQ(all(o.text, R"re((<v:shape style=))re").size(), expected[i].freeforms);
    EXPECT_EQ(fills.size(), expected[i].fills);
    EXPECT_EQ(o.parts, static_cast<std::int32_t>(expected[i].parts));
    ASSERT_EQ(ids.size(), expected[i].relationships);
    // Every fill and picture names the one relationship written for the picture.
    for (const std::string& id : fills) EXPECT_EQ(id, ids[0]);
    for (const std::string& id : all(o.text, R"re(<v:imagedata r:id="(rId\d+)")re")) EXPECT_EQ(id, ids[0]);
    EXPECT_EQ(all(o.text, "(<w:r>)").size(), all(o.text, "(</w:r>)").size());
    // Each shape sits in a run of its own, so a clipped picture with two outlines makes two runs.
    EXPECT_EQ(all(o.text, "(<w:r>)").size(), expected[i].pictures + expected[i].freeforms);
  }
  // Box and stacking: the whole picture at (50, 142) 100 x 50 pt behind the text; at z order
  // 100000 and above the z-index stays -1.
  EXPECT_NE(outcomes[0].text.find("margin-left:50.0pt;margin-top:142.0pt;width:100.0pt;height:50.0pt;"),
            std::string::npos)
      << outcomes[0].text;
  EXPECT_NE(outcomes[2].text.find("z-index:-1;"), std::string::npos) << outcomes[2].text;
  // The outlines: the clip's triangles as closed paths in the picture's own coordinates.
  const std::vector<std::string> paths = all(outcomes[1].text, R"re(coordsize="\d+,\d+" path="(m[-0-9,l]+xe)")re");
  ASSERT_EQ(paths.size(), 2u);
  // At least three points are required: m0,0l10,0,0,10xe passes, a path with two points does not.
  for (const std::string& path : paths)
    EXPECT_TRUE(std::regex_match(path, std::regex(R"re(m\d+,\d+l\d+,\d+(,\d+,\d+)+xe)re"))) << path;
  // In a zone both freeforms are placed against the page.
  EXPECT_EQ(all(outcomes[5].text, R"re((anchory="page"))re").size(), 2u);
  EXPECT_EQ(all(header, "(<v:imagedata )").size(), 1u);
  EXPECT_EQ(all(footer, "(<v:imagedata )").size(), 0u);

  // The package holds the stored pictures, each a JPEG.
  if (!Velmora::Testing::HaveTool("unzip")) return;
  const std::string list =
      Velmora::Testing::RunCommand("unzip -l " + Velmora::Testing::ShellQuote(Path("pictures.docx")));
  // Whole, clipped, front and zone case store one picture each and the header's part one more,
  // which makes 5. The clipped picture counts once although two outlines use it.
  EXPECT_EQ(all(list, R"re((word/media/image\d+\.jpeg))re").size(), 5u) << list;
}

// A picture above the pixel cap (16,400 x 16,400 samples) at its place on the page, in RTF and
// DOCX, as a JPEG of half its samples each way; its quarters keep their places in it.
TEST_F(PicturesTest, PictureAboveTheCapAtHalfResolution) {
  ASSERT_NO_FATAL_FAILURE(SetUpLibrary());
  const std::string pdf = PicturesPagePdf({{BigPictureStream(), "300 0 0 300 50 100"}});
  // In twips, y down: (50, 100) to (350, 400) pt.
  const std::int64_t box[4] = {1000, 2000, 7000, 8000};
  // Shared by both formats. An assertion that fails in here ends this check and lets the rest of
  // the test go on.
  const auto checkJpeg = [&](const std::string& jpeg, const std::string& name) {
    // Half of 16,400 each way.
    EXPECT_EQ(PicturesJpegSize(jpeg), std::make_pair(8200, 8200));
    if (!Velmora::Testing::HaveTool("djpeg")) return;
    // At an eighth of its size: the top quarter black, below it the left half black and the
    // right half white.
    Velmora::Testing::WriteFile(Path(name), jpeg);
    const std::string ppm =
        Velmora::Testing::RunCommand("djpeg -scale 1/8 -pnm " + Velmora::Testing::ShellQuote(Path(name)));
    // 8200 / 8 = 1025 pixels each way. The header is compared byte for byte because the offsets
    // below count from its end.
    ASSERT_EQ(ppm.rfind("P6\n1025 1025\n255\n", 0), 0u) << ppm.substr(0, 20);
    const std::size_t start = std::string("P6\n1025 1025\n255\n").size();
    // Reads the red byte of the pixel at a fraction of width and height, each below 1. For (0.9,
    // 0.1) that is column 922 of row 102, at start + (102 * 1025 + 922) * 3.
    const auto level = [&](double x, double y) {
      const std::size_t at =
          start + (static_cast<std::size_t>(y * 1025) * 1025 + static_cast<std::size_t>(x * 1025)) * 3;
      return static_cast<int>(static_cast<unsigned char>(ppm[at]));
    };
    // The limits leave room for the losses of JPEG. The points at 0.45 and 0.55 lie close to
    // either side of the edge between black and white, so a picture shifted sideways by more than
    // about a twentieth would fail.
    EXPECT_LT(level(0.9, 0.1), 30);
    EXPECT_LT(level(0.1, 0.9), 30);
    EXPECT_GT(level(0.9, 0.9), 225);
    EXPECT_LT(level(0.45, 0.9), 30);
    EXPECT_GT(level(0.55, 0.9), 225);
  };

  ASSERT_TRUE(Convert(pdf, "big", 0));
  const std::vector<PicturesRtfShape> shapes = PicturesRtfShapes(Velmora::Testing::ReadFile(Path("big.rtf")));
  ASSERT_EQ(shapes.size(), 1u);
  // Up to 20 twips, one point, may be lost in rounding.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(shapes[0].box[i], box[i], 20) << i;
  checkJpeg(shapes[0].jpeg, "rtf.jpg");

  ASSERT_TRUE(Convert(pdf, "big", 6));
  if (!Velmora::Testing::HaveTool("unzip")) return;
  // Prints one member of the package to the command's output, so nothing has to be unpacked.
  const auto part = [&](const std::string& name) {
    return Velmora::Testing::RunCommand("unzip -p " + Velmora::Testing::ShellQuote(Path("big.docx")) + " " +
                                        name);
  };
  // Kept in a named string because the matches in `m` point into it and are still read below.
  const std::string xml = part("word/document.xml");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      xml, m,
      std::regex(
          R"re(<v:shape type="#_x0000_t75" style="position:absolute;margin-left:([-0-9.]+)pt;margin-top:([-0-9.]+)pt;width:([-0-9.]+)pt;height:([-0-9.]+)pt;[^>]*>\s*<v:imagedata r:id="(rId\d+)")re")))
      << xml;
  const double left = std::stod(m[1]), top = std::stod(m[2]);
  // The style gives a corner and a size, so width and height are added to get the edges that `box`
  // holds; dividing by 20 turns its twips into points.
  const double found[4] = {left, top, left + std::stod(m[3]), top + std::stod(m[4])};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(found[i], box[i] / 20.0, 1.0) << i;
  std::smatch target;
  // The id on the picture's shape leads through the relationships to its file. Targets are
  // relative to the word folder, which is put in front again to read the part.
  const std::string rels = part("word/_rels/document.xml.rels");
  ASSERT_TRUE(std::regex_search(
      rels, target,
      std::regex("<Relationship Id=\"" + m[5].str() + "\"[^>]*Target=\"(media/image\\d+\\.jpeg)\"")))
      << rels;
  checkJpeg(part("word/" + target[1].str()), "docx.jpg");
}

// Hostile and awkward pictures convert, each within the pixel cap and a JPEG's side of 65,500:
// 10 bytes declaring 10^10 samples (white, a seventh each way), 10 bytes declaring one row of
// 2^31 (an eighth for the cap, then a whole factor for the side), and 70,000 x 2 real samples,
// within the cap but too wide for a JPEG (halved).
TEST_F(PicturesTest, HostileAndWidePicturesConvert) {
  ASSERT_NO_FATAL_FAILURE(SetUpLibrary());
  std::string flat(70000 * 2 * 3, '\x40');
  // The library has to be running by now, since its strings use its allocator.
  Mosk::String wide(flat.data(), flat.size());
  // Compresses in place, so that the bytes match the /FlateDecode filter declared for the third
  // picture. The result may hold zeros and is passed on with its length.
  Mosk::COS::Filter::FlateEncode(wide);
  const std::string pdf = PicturesPagePdf({
      {PicturesStream("/Type /XObject /Subtype /Image /Width 100000 /Height 100000 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8",
                      "0123456789"),
       "100 0 0 100 50 350"},
      {PicturesStream("/Type /XObject /Subtype /Image /Width 2147483648 /Height 1 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8",
                      "0123456789"),
       "300 0 0 20 50 250"},
      {PicturesStream("/Type /XObject /Subtype /Image /Width 70000 /Height 2 /ColorSpace /DeviceRGB "
                      "/BitsPerComponent 8 /Filter /FlateDecode",
                      std::string(wide.data(), wide.size())),
       "300 0 0 20 50 150"},
  });
  ASSERT_TRUE(Convert(pdf, "hostile", 0));
  std::vector<std::pair<int, int>> sizes;
  for (const PicturesRtfShape& shape : PicturesRtfShapes(Velmora::Testing::ReadFile(Path("hostile.rtf"))))
    sizes.push_back(PicturesJpegSize(shape.jpeg));
  std::sort(sizes.begin(), sizes.end());
  // Sorted by width, so the order of the shapes in the file does not matter. Sides are rounded up:
  // 100,000 / 7 gives 14,286, as a sixth would still have more samples than the 16,400 x 16,400
  // above the cap. 2^31 / 8 = 268,435,456, and dividing by 4098 leaves 65,504, over the side
  // limit, so 4099 gives 65,489. 70,000 x 2 halves to 35,000 x 1.
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{14286, 14286}, {35000, 1}, {65489, 1}}));
}

}  // namespace Velmora::Tolk::Testing
