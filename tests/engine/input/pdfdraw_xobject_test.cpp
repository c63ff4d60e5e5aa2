// Pictures, form XObjects, web links and form fields in the PDF page drawer, the picture record's
// converter, and the page content analyser: small generated files, hostile nesting and sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/basiccontentanalyzer.h"
#include "engine/input/controltoken.h"
#include "engine/input/pdfdraw.h"
#include "engine/input/pdfimage.h"
#include "engine/input/pdfpage.h"
#include "engine/input/pdfresource.h"
#include "engine/layout/tokenizer.h"
#include "engine/limits.h"
#include "engine/writers/imageconverter.h"
#include "pdf/dal/document.h"
#include "pdf/error.h"
#include "pdf/limits.h"
#include "pdf/memory.h"
#include "tests/common/testpaths.h"
#include "tests/engine/input/bigpicture.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Tolk::Testing {
namespace {

namespace fs = std::filesystem;
namespace DAL = Mosk::DAL;

// This is a bare resource entry without the enclosing << >>, so the tests can splice it beside an
// /XObject entry in page or form resources. Content streams that select a font through it must use
// the name /F1.
constexpr const char* kXObjectFont = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";

// /Length is taken from the bytes handed in, so the stream itself is well formed even when the
// dictionary's /Width and /Height promise far more data. The short and oversized picture tests
// depend on that difference. With an empty dictionary the same helper makes a page content stream.
std::string XObjectStream(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// An RGB image XObject of w x h samples, every byte given.
std::string XObjectRgbImage(int w, int h, const std::string& samples) {
  // The sample count is not compared with w * h * 3, so a caller has to pass the right number of
  // bytes, such as 20 * 20 * 3 = 1200 for a 20 x 20 picture.
  return XObjectStream("/Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
                           std::to_string(h) + " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                       samples);
}

// How far the library allocator's peak rose above where it stood while `run` ran.
template <class Run>
std::uint64_t XObjectPeakGrowth(Run&& run) {
  // The reset has to come before the first reading. Otherwise a higher peak left by earlier work
  // would hide what `run` allocates, and the growth would come out too small or zero.
  Mosk::Memory::ResetPeakAllocatedSize();
  const std::uint64_t before = Mosk::Memory::GetPeakAllocatedSize();
  run();
  return Mosk::Memory::GetPeakAllocatedSize() - before;
}

// The fixture takes a test from PDF source text to layout tokens. MakeFile writes a one-page file
// and opens it, Analysed draws that page into a new PDF::Document, and TokensOf and TextOf read
// the resulting token list. The tokens are borrowed pointers, so a test has to keep the document
// in a variable while it looks at them.
class XObjectDrawTest : public Mosk::DAL::Testing::DalTest {
 protected:
  // A one-page file: `objects` are added first (numbers from 3 on), then the page with the
  // resources and content given, and `pageExtra` inside the page dictionary.
  std::shared_ptr<DAL::Document> MakeFile(const std::vector<std::string>& objects, const std::string& resources,
                                          const std::string& content, const std::string& pageExtra = "",
                                          const std::string& catalogExtra = "") {
    Mosk::DAL::Testing::MiniPdf file;
    // Reserving the catalog and the page tree root first gives them numbers 1 and 2. That fixes
    // the first entry of `objects` at number 3, and the tests write references such as "3 0 R" by
    // hand on that basis.
    const int catalog = file.Reserve();
    const int root = file.Reserve();
    for (const std::string& body : objects) file.Add(body);
    // The content stream and the page are added after the caller's objects so that they cannot
    // shift the numbers the caller has written into its own references.
    const int stream = file.Add(XObjectStream("", content));
    const int page = file.Add("<< /Type /Page /Parent " + file.Ref(root) + " /MediaBox [0 0 612 792] /Resources " +
                              resources + " /Contents " + file.Ref(stream) + " " + pageExtra + " >>");
    // The two reserved bodies are filled in last because the root must name the page, whose number
    // is known only now, while the page already names the root as its parent.
    file.Set(catalog, "<< /Type /Catalog /Pages " + file.Ref(root) + " " + catalogExtra + " >>");
    file.Set(root, "<< /Type /Pages /Kids [" + file.Ref(page) + "] /Count 1 >>");
    // The counter goes up before it is used, so a test that makes several files writes
    // xobject1.pdf, xobject2.pdf and so on instead of overwriting one that may still be open.
    const fs::path path = WriteScratch("xobject" + std::to_string(++files_) + ".pdf", file.Bytes(catalog));
    return std::shared_ptr<DAL::Document>(Open(path, false, "").release());
  }

  // Draws page 1 and nothing else. The form mode decides what becomes of form fields: the tests
  // below pass 2 to get control tokens and 3 to get pictures of the fields, and the others stay
  // with 1.
  std::unique_ptr<PDF::Document> Analysed(const std::shared_ptr<DAL::Document>& pdf, std::int32_t formMode = 1,
                                          const Options& options = {}) {
    auto document = std::make_unique<PDF::Document>(options, pdf, 0, nullptr);
    document->GetPDFDrawer()->DrawThePage(1, 1, false, false, false, formMode, nullptr);
    return document;
  }

  // Walks the page's linked token list in order and keeps the tokens of one kind that are not
  // blank. A page without a tokenizer gives an empty result, so callers can test the size without
  // a null check.
  static std::vector<const Token*> TokensOf(const PDF::Document& document, std::int32_t kind) {
    std::vector<const Token*> found;
    const auto page = document.GetPage(1);
    for (const Token* t = page->tokenizer ? page->tokenizer->firstToken : nullptr; t; t = t->next)
      if (!t->isBlank && t->kind == kind) found.push_back(t);
    return found;
  }

  // Each token's text is followed by a space, so two neighbouring words cannot run together and
  // produce a match that is not on the page.
  static std::u16string TextOf(const PDF::Document& document) {
    std::u16string text;
    for (const Token* t : TokensOf(document, Token::kText)) text += t->text + u' ';
    return text;
  }

  // GoogleTest builds a new fixture object for each test, so the count starts again at 0 there.
  // ClipOutlinesOfPictures also uses it to rebuild the name of the file written last.
  int files_ = 0;
};

// ---- forms ----

TEST_F(XObjectDrawTest, FormTextIsWalkedUnderItsMatrixAndResources) {
  // The form has its own font and moves its text by its Matrix; the page has no font at all.
  const auto pdf = MakeFile(
      {XObjectStream(std::string("/Type /XObject /Subtype /Form /BBox [0 0 500 500] /Matrix [1 0 0 1 100 0] "
                                 "/Resources << ") + kXObjectFont + " >>",
                     "q BT /F1 12 Tf 0 0 Td (Inside) Tj ET Q Q Q")},
      "<< /XObject << /Fm0 3 0 R >> >>", "q 1 0 0 1 0 700 cm /Fm0 Do Q");
  // The page moves the origin up by 700 and the form's Matrix moves it right by 100. The word can
  // therefore land in the right place only if both matrices are combined.
  const auto document = Analysed(pdf);
  const auto words = TokensOf(*document, Token::kText);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0]->text, u"Inside");
  // The text starts at 0 in the form, so its left edge is the Matrix's 100. Tokens measure
  // downwards from the top of the page, so the baseline at 700 becomes 792 - 700 = 92.
  EXPECT_NEAR(words[0]->left, 100, 0.5);
  EXPECT_NEAR(words[0]->baseline, 92, 0.5);
  // The form's unbalanced Q cannot pop the page's state; the page's own q/Q balance.
  EXPECT_EQ(document->GetPDFDrawer()->GetStateStackSize(), 0u);
}

// Three shapes of nesting are tried: a form that names itself, two forms that name each other, and
// a long chain without a loop. The chain matters because a check for repeated forms alone would
// not stop it. In each case the drawing and the analysis must both come to an end with bounded
// memory.
TEST_F(XObjectDrawTest, HostileFormNestingEndsCleanly) {
  const std::string text = "BT /F1 12 Tf 72 72 Td (deep) Tj ET ";
  const std::string fonts = kXObjectFont;
  struct Case {
    std::string name;
    std::vector<std::string> objects;
  };
  std::vector<Case> cases;
  // A form that draws itself: object 3 names itself.
  cases.push_back({"self", {XObjectStream("/Subtype /Form /BBox [0 0 9 9] /Resources << " + fonts +
                                              " /XObject << /Fm0 3 0 R >> >>",
                                          text + "/Fm0 Do")}});
  // A -> B -> A.
  cases.push_back({"cycle",
                   {XObjectStream("/Subtype /Form /BBox [0 0 9 9] /Resources << " + fonts +
                                      " /XObject << /Fm1 4 0 R >> >>",
                                  text + "/Fm1 Do"),
                    XObjectStream("/Subtype /Form /BBox [0 0 9 9] /Resources << /XObject << /Fm0 3 0 R >> >>",
                                  "/Fm0 Do")}});
  // A chain of 1,000 forms, each drawing the next.
  std::vector<std::string> chain;
  // Entry k becomes object k + 3, so the form it draws is object k + 4: the first form, object 3,
  // names object 4. The last one, k = 999, gets neither an /XObject entry nor a Do, which ends the
  // chain.
  for (int k = 0; k < 1000; ++k) {
    const std::string next = k + 1 < 1000 ? "/XObject << /Fm0 " + std::to_string(k + 4) + " 0 R >>" : "";
    chain.push_back(XObjectStream("/Subtype /Form /BBox [0 0 9 9] /Resources << " + fonts + " " + next + " >>",
                                  k + 1 < 1000 ? text + "/Fm0 Do" : text));
  }
  cases.push_back({"chain", chain});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pdf = MakeFile(c.objects, "<< /XObject << /Fm0 3 0 R >> >>", "/Fm0 Do");
    std::unique_ptr<PDF::Document> document;
    // The document is assigned inside the measured call but declared outside it, so the memory it
    // retains counts towards the peak and its tokens can still be read afterwards.
    EXPECT_LT(XObjectPeakGrowth([&] { document = Analysed(pdf); }), Mosk::Limits::kMaxPixels);
    // The form's text is there (once per form walked), and the walk stopped.
    EXPECT_NE(TextOf(*document).find(u"deep"), std::u16string::npos);
    // Resources pushed on entering a form have to be popped again even when the walk is cut short.
    // An entry left behind would make later names resolve in the wrong form.
    EXPECT_EQ(document->GetPDFDrawer()->GetFormResourceStackSize(), 0u);
    PDF::BasicContentAnalyzer analyzer(pdf);
    // The analyser walks the content again by itself, starting from the page dictionary, so its
    // memory is measured apart from the drawer's.
    EXPECT_LT(XObjectPeakGrowth([&] { analyzer.Analyze(document->GetPDFPage(1)->GetPageDictionary()); }),
              Mosk::Limits::kMaxPixels);
    // The text sits inside forms, so finding it shows that the analyser follows Do into them. A
    // form is drawn by the same operator as a picture but must not be counted as one.
    EXPECT_TRUE(analyzer.hasText);
    EXPECT_FALSE(analyzer.hasImages);
  }
}

// ---- pictures ----

TEST_F(XObjectDrawTest, PicturePlacements) {
  // The three sizes stand on both sides of a limit. In the cases below the 10 x 10 picture leaves
  // no token and marks the page irregular, while the 11 x 10 one, ten samples larger, gets an
  // ordinary token.
  const std::string twenty = XObjectRgbImage(20, 20, std::string(20 * 20 * 3, '\x80'));
  const std::string small = XObjectRgbImage(10, 10, std::string(10 * 10 * 3, '\x80'));
  const std::string wide = XObjectRgbImage(11, 10, std::string(11 * 10 * 3, '\x80'));
  // Edges are in points from the top left of the page, and `bottom` is compared with the token's
  // baseline. The crop values are fractions of the picture's width, so 0 and 1 mean that nothing
  // is cut off.
  struct Expect {
    float left, top, right, bottom;
    std::int32_t angle;
    bool flip;
    double cropLeft, cropWidth;
  };
  // When `irregular` is set together with one object, the case is the skewed picture. The zeros in
  // its Expect are placeholders that the loop does not read.
  struct Case {
    std::string content;
    std::vector<Expect> objects;
    bool irregular;
  };
  // User space with y down is the page's top-down space; 1 0 0 -1 0 792 cm undoes the page's flip.
  const std::string topDown = "1 0 0 -1 0 792 cm ";
  // The third case leaves out the flip. The picture spans y = 392 to 492 from the bottom, which is
  // 792 - 492 = 300 to 792 - 392 = 400 from the top, the same box as the first case. In the second
  // case the matrix swaps the axes: x runs from 100 to 300 and y from 400 back to 300, hence the
  // angle of 90.
  const std::vector<Case> cases = {
      {topDown + "200 0 0 100 50 300 cm /Im0 Do", {{50, 300, 250, 400, 0, true, 0, 1}}, false},
      {topDown + "0 -100 200 0 100 400 cm /Im0 Do", {{100, 300, 300, 400, 90, true, 0, 1}}, false},
      // The page's own upside-down space: a picture drawn upright is not flipped.
      {"200 0 0 100 50 392 cm /Im0 Do", {{50, 300, 250, 400, 0, false, 0, 1}}, false},
      {topDown + "141 141 -141 141 300 300 cm /Im0 Do", {{0, 0, 0, 0, 0, false, 0, 1}}, true},
      {topDown + "200 0 0 100 50 300 cm /Im1 Do", {}, true},
      {topDown + "200 0 0 100 50 300 cm /Im2 Do", {{50, 300, 250, 400, 0, true, 0, 1}}, false},
      {topDown + "200 0 0 100 50 300 cm /Im0 Do /Im0 Do",
       {{50, 300, 250, 400, 0, true, 0, 1}, {50, 300, 250, 400, 0, true, 0, 1}},
       false},
      // A quarter of the picture left of the page.
      {topDown + "200 0 0 100 -50 300 cm /Im0 Do", {{0, 300, 150, 400, 0, true, 0.25, 0.75}}, false},
      // A clipping text mode drops the picture.
      {topDown + "7 Tr 200 0 0 100 50 300 cm /Im0 Do", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const auto pdf = MakeFile({twenty, small, wide}, "<< /XObject << /Im0 3 0 R /Im1 4 0 R /Im2 5 0 R >> >>",
                              c.content);
    const auto document = Analysed(pdf);
    const auto objects = TokensOf(*document, Token::kObject);
    const auto page = document->GetPDFPage(1);
    EXPECT_EQ(page->hasIrregularImages, c.irregular);
    // The small picture is irregular too but expects no token, so it does not enter this branch
    // and goes on to the count check below.
    if (c.irregular && c.objects.size() == 1) {
      // Skewed: one token, and the whole page a background region.
      ASSERT_EQ(objects.size(), 1u);
      ASSERT_FALSE(page->backgroundRegions.empty());
      continue;
    }
    // This must be an assertion that stops the test, because the loop uses the token index to read
    // the expected values.
    ASSERT_EQ(objects.size(), c.objects.size());
    for (std::size_t k = 0; k < objects.size(); ++k) {
      const Expect& e = c.objects[k];
      EXPECT_NEAR(objects[k]->left, e.left, 0.01);
      EXPECT_NEAR(objects[k]->top, e.top, 0.01);
      EXPECT_NEAR(objects[k]->right, e.right, 0.01);
      EXPECT_NEAR(objects[k]->baseline, e.bottom, 0.01);
      const auto& placements = page->picturePlacements;
      // Angle and flip are held in the page's placement records and not on the token. The two are
      // matched by draw order, and a token without a placement ends the test before the iterator
      // is used.
      const auto placed = std::find_if(placements.begin(), placements.end(),
                                       [&](const auto& p) { return p.order == objects[k]->drawOrder; });
      ASSERT_NE(placed, placements.end());
      EXPECT_EQ(placed->angle, e.angle);
      EXPECT_EQ(placed->flip, e.flip);
      // The picture placed at x = -50 is 200 wide, so 50 / 200 = 0.25 of it lies off the page. The
      // token then covers 0 to 150 and shows the remaining 0.75.
      EXPECT_NEAR(objects[k]->cropLeft, e.cropLeft, 1e-6);
      EXPECT_NEAR(objects[k]->cropWidth, e.cropWidth, 1e-6);
      ASSERT_NE(objects[k]->object, nullptr);
    }
    if (objects.size() == 2) {
      // One image drawn twice shares its resource, so the draw order is what tells the two apart.
      // With equal orders the search above would find the same placement for both.
      EXPECT_NE(objects[0]->drawOrder, objects[1]->drawOrder);
    }
  }
}

TEST_F(XObjectDrawTest, ClipOutlinesOfPictures) {
  const std::string twenty = XObjectRgbImage(20, 20, std::string(20 * 20 * 3, '\x80'));
  const std::string topDown = "1 0 0 -1 0 792 cm ";
  struct Case {
    std::string name, clip;
    std::size_t outlines;
    // The picture's size in twips once cut to the clip's extent.
    std::int32_t width = 0, height = 0;
  };
  // Sizes are in twips, 20 to a point. The triangle reaches across the whole 200 x 100 picture,
  // giving 4000 x 2000. The square with a hole spans 180 x 80, giving 3600 x 1600. Rectangular
  // clips leave no outline, even the one that cuts into the picture.
  const std::vector<Case> cases = {
      {"the page", "", 0},
      {"a rectangle of its own", "60 310 100 50 re W n ", 0},
      {"larger than the picture", "0 0 600 700 re W n ", 0},
      {"a triangle", "50 300 m 250 300 l 50 400 l h W n ", 1, 4000, 2000},
      // A square with a square hole: one outline, the hole joined in.
      {"a hole", "60 310 m 240 310 l 240 390 l 60 390 l h 100 330 m 100 370 l 200 370 l 200 330 l h W* n ", 1, 3600, 1600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pdf =
        MakeFile({twenty}, "<< /XObject << /Im0 3 0 R >> >>", topDown + c.clip + "200 0 0 100 50 300 cm /Im0 Do");
    const auto document = Analysed(pdf);
    const auto& list = document->GetPDFPage(1)->clipOutlines;
    // The list holds one record for each point, so the number of outlines is the number of
    // distinct outline ids in it and not the length of the list.
    std::set<std::int32_t> outlines;
    for (const auto& point : list) outlines.insert(point.outline);
    EXPECT_EQ(outlines.size(), c.outlines);
    const auto objects = TokensOf(*document, Token::kObject);
    ASSERT_EQ(objects.size(), 1u);
    // The token refers to its outline by index: 0 is the first one on the page, and -1 means that
    // the picture has none.
    EXPECT_EQ(objects[0]->sourceIndex, c.outlines ? 0 : -1);
    if (!list.empty()) {
      // The first record is the picture's size in twips.
      EXPECT_EQ(list[0].x, c.width);
      EXPECT_EQ(list[0].y, c.height);
      // The size record in front also carries the number of vertices after it. It does not count
      // itself, so a list of five records would have a count of 4.
      EXPECT_EQ(static_cast<std::size_t>(list[0].count), list.size() - 1);
    }
    // pdflayout -objects prints each outline: the picture's size, then the vertices.
    const std::string out = Velmora::Testing::RunCommand(
        Velmora::Testing::ShellQuote(Velmora::Testing::Paths::PdfLayout()) + " -objects " +
        Velmora::Testing::ShellQuote(scratch_ / ("xobject" + std::to_string(files_) + ".pdf")));
    // The tool ran on the file just written, whose name comes from the current count. The printed
    // lines are compared with the list in memory, so the two ways of reading an outline have to
    // agree.
    std::vector<std::string> clips;
    // Searching for the newline together with the word finds CLIP at the start of a line and not
    // inside other output. The cut begins one character later to drop that newline and stops
    // before the next one. A CLIP on the very first line of the output would not be found.
    for (std::size_t at = out.find("\nCLIP "); at != std::string::npos; at = out.find("\nCLIP ", at + 1))
      clips.push_back(out.substr(at + 1, out.find('\n', at + 1) - at - 1));
    ASSERT_EQ(clips.size(), c.outlines) << out;
    if (!clips.empty()) {
      // Searching backwards from position 0 can match only at position 0, so this asks whether the
      // line starts with that text.
      EXPECT_EQ(clips[0].rfind("CLIP id=0 outline=0 ", 0), 0u) << clips[0];
      // The spaces on both sides keep a longer number from matching, such as 14000x2000 when
      // 4000x2000 is wanted.
      EXPECT_NE(clips[0].find(" " + std::to_string(c.width) + "x" + std::to_string(c.height) + " "),
                std::string::npos)
          << clips[0];
      // A vertex is printed with one comma between its two coordinates, so counting commas counts
      // vertices. The size is written with an x and adds none.
      EXPECT_EQ(static_cast<std::size_t>(std::count(clips[0].begin(), clips[0].end(), ',')), list.size() - 1);
    }
  }
}

TEST_F(XObjectDrawTest, ContentKindWithPictures) {
  const std::string twenty = XObjectRgbImage(20, 20, std::string(20 * 20 * 3, '\x80'));
  const std::string resources = "<< /XObject << /Im0 3 0 R >> " + std::string(kXObjectFont) + " >>";
  // Both files have a font in their resources. The first never shows text with it, so a type of 2
  // here means that a font which is merely available does not turn a picture page into a mixed
  // one.
  const auto imageOnly = Analysed(MakeFile({twenty}, resources, "q 200 0 0 100 50 300 cm /Im0 Do Q"));
  EXPECT_EQ(imageOnly->GetPage(1)->pageType, 2);
  const auto mixed =
      Analysed(MakeFile({twenty}, resources, "q 200 0 0 100 50 300 cm /Im0 Do Q BT /F1 12 Tf 72 72 Td (text) Tj ET"));
  EXPECT_EQ(mixed->GetPage(1)->pageType, 3);
}

// One pixel of a converter's rows (top row first, as loaded).
std::vector<std::uint8_t> XObjectPixel(const ImageConverter& converter, std::uint32_t x, std::uint32_t y) {
  // The row is widened to 64 bits before the multiplication so that the offset into a large
  // picture cannot wrap. Stepping by GetRowBytes and not by width * 3 allows for padding at the
  // end of a row. Nothing here checks x and y, so callers must stay inside the converter's width
  // and height.
  const std::uint8_t* p = converter.GetPixels() + static_cast<std::int64_t>(y) * converter.GetRowBytes() + x * 3;
  return {p[0], p[1], p[2]};
}

TEST_F(XObjectDrawTest, ConverterGivesTheSamples) {
  // 4 x 2 RGB: each pixel's red is its column times 50, green its row times 100, blue 7.
  std::string samples;
  // Rows are the outer loop because samples are stored row by row. The largest red value, 3 * 50 =
  // 150, does not fit a signed char, but its byte is kept and reads back as 150 through the
  // unsigned pixel type.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) samples += {static_cast<char>(x * 50), static_cast<char>(y * 100), 7};
  // The first byte, F0, sets columns 0 to 3 of the top row and clears columns 4 to 7, and the
  // second byte does the reverse. Columns 0 and 7 of one row are therefore enough to tell set bits
  // from clear ones.
  const std::string mask = XObjectStream(
      "/Type /XObject /Subtype /Image /Width 8 /Height 2 /ImageMask true", std::string("\xF0\x0F", 2));
  const std::string maskDecode = XObjectStream(
      "/Type /XObject /Subtype /Image /Width 8 /Height 2 /ImageMask true /Decode [1 0]",
      std::string("\xF0\x0F", 2));
  // 20 rows of 1 sample declared, 10 given.
  std::string ten;
  // The rows given hold 0, 20, and so on up to 180. Neighbouring rows differ, so a repeated last
  // row can be told from a repeat of the one before it.
  for (int r = 0; r < 10; ++r) ten += static_cast<char>(r * 20);
  const std::string shortRows = XObjectStream(
      "/Type /XObject /Subtype /Image /Width 1 /Height 20 /ColorSpace /DeviceGray /BitsPerComponent 8", ten);
  const std::string huge = XObjectStream(
      "/Type /XObject /Subtype /Image /Width 0 /Height 100000 /ColorSpace /DeviceGray /BitsPerComponent 8",
      "0123456789");
  // The width is 2^32, which becomes 0 when cut to 32 bits. The size has to be checked on the full
  // number, before it is narrowed.
  const std::string wide = XObjectStream(
      "/Type /XObject /Subtype /Image /Width 4294967296 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
      "0123456789");
  const auto pdf = MakeFile({XObjectRgbImage(4, 2, samples), mask, maskDecode, shortRows, huge, wide},
                            "<< /XObject << /A 3 0 R /M 4 0 R /D 5 0 R /S 6 0 R /H 7 0 R /W 8 0 R >> >>", "");
  // The page is not drawn in this test. The pictures are taken by name from its resource table,
  // which is why the content stream can be empty.
  PDF::Document document({}, pdf, 0, nullptr);
  const auto table = document.GetPDFPage(1)->GetResourceTable();

  const auto rgb = table->GetObjectNamedImage("A");
  ASSERT_NE(rgb, nullptr);
  // A null crop asks for the whole picture. The first argument is the colour for stencil masks and
  // makes no difference to an RGB picture like this one.
  const auto whole = rgb->CreateConverter(0, nullptr, false, 0);
  ASSERT_NE(whole, nullptr);
  ASSERT_EQ(whole->GetWidth(), 4);
  for (std::uint32_t y = 0; y < 2; ++y)
    for (std::uint32_t x = 0; x < 4; ++x)
      EXPECT_EQ(XObjectPixel(*whole, x, y), (std::vector<std::uint8_t>{std::uint8_t(x * 50), std::uint8_t(y * 100), 7}));
  // The right half: columns 2 and 3; a second converter is its own.
  const double half[4] = {0.5, 0, 0.5, 1};
  // The crop holds left, top, width and height as fractions of the picture. Of 4 columns, 0.5
  // skips two and keeps two, so the first pixel is old column 2 with a red of 2 * 50 = 100.
  const auto right = rgb->CreateConverter(0, half, false, 0);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->GetWidth(), 2);
  EXPECT_EQ(XObjectPixel(*right, 0, 0), (std::vector<std::uint8_t>{100, 0, 7}));
  // `right` is still held at this point, so its address cannot be reused. Differing pointers
  // therefore prove that the second call made a new converter.
  EXPECT_NE(right.get(), rgb->CreateConverter(0, half, false, 0).get());

  // Masks: without Decode the clear bits take the mask colour, with [1 0] the set bits.
  const auto plain = table->GetObjectNamedImage("M")->CreateConverter(0x00FF0000, nullptr, false, 0);
  // Bit 0 of the top row is set and stays white, while bit 7 is clear and takes the red passed as
  // 0x00FF0000. The /Decode [1 0] of the next mask swaps the two results.
  EXPECT_EQ(XObjectPixel(*plain, 0, 0), (std::vector<std::uint8_t>{255, 255, 255}));
  EXPECT_EQ(XObjectPixel(*plain, 7, 0), (std::vector<std::uint8_t>{255, 0, 0}));
  const auto inverted = table->GetObjectNamedImage("D")->CreateConverter(0x00FF0000, nullptr, false, 0);
  EXPECT_EQ(XObjectPixel(*inverted, 0, 0), (std::vector<std::uint8_t>{255, 0, 0}));
  EXPECT_EQ(XObjectPixel(*inverted, 7, 0), (std::vector<std::uint8_t>{255, 255, 255}));

  // Rows beyond the data repeat the tenth.
  const auto rows = table->GetObjectNamedImage("S")->CreateConverter(0, nullptr, false, 0);
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->GetHeight(), 20);
  const std::uint8_t tenth = XObjectPixel(*rows, 0, 9)[0];
  // The ninth and tenth rows have to differ first. Otherwise the loop below would also pass if the
  // wrong row were repeated.
  EXPECT_NE(tenth, XObjectPixel(*rows, 0, 8)[0]);
  for (std::uint32_t y = 10; y < 20; ++y) EXPECT_EQ(XObjectPixel(*rows, 0, y)[0], tenth) << y;

  // Sizes a check refuses give a picture without samples: nothing is allocated from them.
  for (const char* name : {"H", "W"}) {
    const auto refused = table->GetObjectNamedImage(name);
    // A refused size still gives an image object, with its width set to 0, and it is the converter
    // that is null. Code that goes from a resource to its pixels has to check both pointers.
    ASSERT_NE(refused, nullptr) << name;
    EXPECT_EQ(refused->width, 0u);
    EXPECT_EQ(refused->CreateConverter(0, nullptr, false, 0), nullptr);
  }
}

// A picture above the pixel cap is kept and drawn; its converters average blocks of the smallest
// whole factor that brings the visible part within the cap, from the first column and row of
// that part. A part within the cap keeps every sample.
TEST_F(XObjectDrawTest, PicturesAboveTheCapAreReduced) {
  // The data stops after 4001 rows, before the part that is split into black and white. The number
  // is odd, so when rows are averaged in pairs the last block has one row of data and one row past
  // its end.
  const std::string shortRows = BigPictureStream("/ColorSpace /DeviceGray /BitsPerComponent 1", 4001);
  // The mask's data ends 100 rows into the split half.
  const std::string shortMask = BigPictureStream("/ImageMask true", 4200);
  const std::string hostile = XObjectStream(
      "/Type /XObject /Subtype /Image /Width 100000 /Height 100000 /ColorSpace /DeviceGray /BitsPerComponent 8",
      "0123456789");
  // Two colours from a palette: the clear samples red, the set ones blue.
  const std::string palette =
      BigPictureStream("/ColorSpace [/Indexed /DeviceRGB 1 <FF00000000FF>] /BitsPerComponent 1");
  // The page draws just /G. The other four pictures are fetched by name from the resource table
  // further down.
  const auto pdf = MakeFile({BigPictureStream(), shortMask, shortRows, hostile, palette},
                            "<< /XObject << /G 3 0 R /M 4 0 R /S 5 0 R /H 6 0 R /P 7 0 R >> >>",
                            "q 300 0 0 300 100 200 cm /G Do Q");
  const auto document = Analysed(pdf);
  const auto objects = TokensOf(*document, Token::kObject);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_NE(objects[0]->object, nullptr);
  const auto table = document->GetPDFPage(1)->GetResourceTable();

  using Pixel = std::vector<std::uint8_t>;
  // Grey is the mean of black and white rounded down, 255 / 2 = 127. Purple is the same mean of
  // red and blue, taken for each channel.
  const Pixel black{0, 0, 0}, white{255, 255, 255}, grey{127, 127, 127}, red{255, 0, 0}, blue{0, 0, 255},
      purple{127, 0, 127};
  struct Probe {
    std::uint32_t x, y;
    Pixel colour;
  };
  struct Case {
    const char* name;
    const char* image;
    std::vector<double> crop;  // empty: the whole picture
    std::uint32_t maskColour;
    std::int32_t width, height;
    std::vector<Probe> probes;
  };
  // The big picture has 16,400 columns and rows. Halved, pixel (4100, 2050) covers columns 8200
  // and 8201 of rows 4100 and 4101, the first white block. For the 100,000 square, a factor of 6
  // gives 16,667 a side, still more samples than the pictures above that had to be halved. A
  // factor of 7 gives 100,000 / 7 rounded up, 14,286, whose last block is only partly filled.
  const std::vector<Case> cases = {
      {"whole, halved", "G", {}, 0, 8200, 8200,
       {{0, 0, black}, {8199, 2049, black}, {4099, 2050, black}, {4100, 2050, white}, {8199, 8199, white},
        {0, 8199, black}}},
      // Columns 7380 to 9019 and rows 3280 to 4919: 1,640 x 1,640 samples, all kept.
      {"cropped within the cap", "G", {0.45, 0.2, 0.1, 0.1}, 0, 1640, 1640,
       {{819, 819, black}, {820, 819, black}, {819, 820, black}, {820, 820, white}}},
      // From column 1: the block of columns 8199 and 8200 straddles the black and white halves.
      {"cropped above the cap", "G", {0.0001, 0, 0.9999, 1}, 0, 8199, 8200,
       {{4098, 8199, black}, {4099, 8199, grey}, {4100, 8199, white}}},
      // The clear samples take the mask colour; rows past the data repeat the split.
      {"stencil mask", "M", {}, 0x00FF0000, 8200, 8200,
       {{0, 0, red}, {4100, 2050, white}, {0, 8199, red}, {8199, 8199, white}}},
      // A block straddling the palette's two colours takes their mean.
      {"palette, cropped above the cap", "P", {0.0001, 0, 0.9999, 1}, 0, 8199, 8200,
       {{0, 0, red}, {4098, 8199, red}, {4099, 8199, purple}, {4100, 8199, blue}}},
      // Rows past the data repeat the last block made from it: all black.
      {"short data", "S", {}, 0, 8200, 8200, {{8199, 2000, black}, {8199, 8199, black}}},
      // 10 bytes for 10^10 samples: white, at the factor 7 that fits.
      {"hostile", "H", {}, 0, 14286, 14286, {{0, 0, white}, {14285, 14285, white}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto picture = table->GetObjectNamedImage(c.image);
    ASSERT_NE(picture, nullptr);
    // An empty crop has to become a null pointer, which stands for the whole picture. The data
    // pointer of an empty vector must not be read as four numbers.
    const double* crop = c.crop.empty() ? nullptr : c.crop.data();
    const auto converter = picture->CreateConverter(c.maskColour, crop, false, 0);
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(converter->GetWidth(), c.width);
    EXPECT_EQ(converter->GetHeight(), c.height);
    // Both sides are widened before multiplying so that the product cannot overflow and slip under
    // the cap by wrapping.
    EXPECT_LE(std::uint64_t(converter->GetWidth()) * std::uint64_t(converter->GetHeight()),
              Limits::kMaxPixels);
    // The probes were chosen for the expected size. With any other size they could lie outside the
    // rows, and XObjectPixel does not check that.
    if (converter->GetWidth() != c.width || converter->GetHeight() != c.height) continue;
    for (const Probe& p : c.probes)
      EXPECT_EQ(XObjectPixel(*converter, p.x, p.y), p.colour) << p.x << "," << p.y;
  }
}

TEST_F(XObjectDrawTest, HostileImagesStayUnderTheCap) {
  // Each page draws its picture, then a word: the drawing goes on past the picture, and
  // neither the drawing, the analyser nor a converter of the picture makes the library's
  // allocations peak at the pixel cap.
  const std::string word = " BT /F1 12 Tf 72 72 Td (after) Tj ET";
  struct Case {
    const char* name;
    std::vector<std::string> objects;
    std::string content;
  };
  // The second width, 2147483648, is one more than a signed 32-bit number can hold. The third case
  // puts a negative width in an inline image, which reaches the drawer from the content stream and
  // not through a resource.
  const std::vector<Case> cases = {
      {"100000 x 100000, 10 bytes",
       {XObjectStream("/Type /XObject /Subtype /Image /Width 100000 /Height 100000 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8",
                      "0123456789")},
       "q 200 0 0 200 50 300 cm /Im0 Do Q" + word},
      {"Width 2^31",
       {XObjectStream("/Type /XObject /Subtype /Image /Width 2147483648 /Height 1 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8",
                      "0123456789")},
       "q 200 0 0 200 50 300 cm /Im0 Do Q" + word},
      {"inline, negative width", {}, "q 50 0 0 50 0 0 cm BI /W -4 /H 2 /CS /G /BPC 8 ID xxxxxxxx EI Q" + word},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The inline case adds no objects, so number 3 falls to the content stream there. That does no
    // harm because its content never names /Im0.
    const auto pdf = MakeFile(c.objects, "<< /XObject << /Im0 3 0 R >> " + std::string(kXObjectFont) + " >>",
                              c.content);
    std::unique_ptr<PDF::Document> document;
    // Drawing, converting and analysing run inside one measured call, so memory that one step
    // keeps adds to the peak of the next.
    EXPECT_LT(XObjectPeakGrowth([&] {
                document = Analysed(pdf);
                // A picture may leave a token without an image object, so the pointer is tested
                // before the converter is asked for. The converter's result is dropped because
                // this test is about memory and not about pixels.
                for (const Token* t : TokensOf(*document, Token::kObject))
                  if (t->object) std::static_pointer_cast<PDF::Image>(t->object)->CreateConverter(0, nullptr, false, 0);
                PDF::BasicContentAnalyzer analyzer(pdf);
                analyzer.Analyze(document->GetPDFPage(1)->GetPageDictionary());
              }),
              Mosk::Limits::kMaxPixels);
    // A picture that is refused must not end the page: the word that follows it in the content
    // stream still has to become a token.
    EXPECT_NE(TextOf(*document).find(u"after"), std::u16string::npos);
  }
}

TEST_F(XObjectDrawTest, InlineImages) {
  // The first picture's data is 12 * 12 * 3 = 432 bytes. The second has a negative width, with 8
  // bytes of data so that the parser still meets its EI where it should.
  const auto pdf = MakeFile({}, "<< >>",
                            "q 1 0 0 -1 0 792 cm 200 0 0 100 50 300 cm BI /W 12 /H 12 /CS /RGB /BPC 8 ID " +
                                std::string(432, 'x') + " EI Q q 50 0 0 50 0 0 cm BI /W -4 /H 2 /CS /G /BPC 8 ID " +
                                std::string(8, 'x') + " EI Q");
  const auto document = Analysed(pdf);
  EXPECT_TRUE(document->hasInlineImages);
  const auto objects = TokensOf(*document, Token::kObject);
  // The picture with the negative width leaves no token, and the good one before it is kept.
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_NEAR(objects[0]->left, 50, 0.01);
  const auto converter = std::static_pointer_cast<PDF::Image>(objects[0]->object)->CreateConverter(0, nullptr, false, 0);
  ASSERT_NE(converter, nullptr);
  EXPECT_EQ(XObjectPixel(*converter, 5, 5)[0], std::uint8_t('x'));
}

// ---- the content analyser ----

TEST_F(XObjectDrawTest, ContentAnalyserCases) {
  // At 2 x 2 this picture is far smaller than the 10 x 10 one that gets no token when drawn, yet
  // the analyser is expected to report it.
  const std::string image = XObjectRgbImage(2, 2, std::string(12, '\0'));
  const std::string fonts = kXObjectFont;
  struct Case {
    std::string name, content, resources;
    bool text, images;
    std::int32_t code = 0;
  };
  // A form without resources does not borrow the page's, so the /Im0 it draws is not found and no
  // image is reported. An unknown name is passed over quietly, while two operands before Do are a
  // syntax error. In the last case the text counts although no font was set.
  const std::vector<Case> cases = {
      {"text", "BT /F1 12 Tf (a) Tj ET", "<< " + fonts + " >>", true, false},
      {"image", "/Im0 Do", "<< /XObject << /Im0 3 0 R >> >>", false, true},
      {"inline image", "BI /W 1 /H 1 /CS /G /BPC 8 ID x EI", "<< >>", false, true},
      {"text in a form", "/Fm0 Do", "<< /XObject << /Fm0 4 0 R >> >>", true, false},
      {"image by name in a form without resources", "/Fm1 Do", "<< /XObject << /Fm1 5 0 R /Im0 3 0 R >> >>", false,
       false},
      {"unknown name", "/Nothing Do", "<< /XObject << /Im0 3 0 R >> >>", false, false},
      {"two operands", "/Im1 /Im2 Do", "<< /XObject << /Im0 3 0 R >> >>", false, false, ERR_PDF_SYNTAX},
      {"both", "/Im0 Do BT (a) Tj ET", "<< /XObject << /Im0 3 0 R >> >>", true, true},
  };
  // In the file these become objects 3, 4 and 5: the picture, a form that shows text, and a form
  // without resources of its own. The references in the cases above rely on this order.
  const std::vector<std::string> objects = {
      image, XObjectStream("/Subtype /Form /BBox [0 0 9 9] /Resources << " + fonts + " >>", "BT (a) Tj ET"),
      XObjectStream("/Subtype /Form /BBox [0 0 9 9]", "/Im0 Do")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pdf = MakeFile(objects, c.resources, c.content);
    PDF::Document document({}, pdf, 0, nullptr);
    PDF::BasicContentAnalyzer analyzer(pdf);
    try {
      analyzer.Analyze(document.GetPDFPage(1)->GetPageDictionary());
      // This line is reached only when nothing was thrown, so a case that expects an error code
      // fails here.
      EXPECT_EQ(c.code, 0);
    } catch (const Error& error) {
      // A case that expects success has code 0, so an unexpected error fails this comparison. The
      // flags are not checked after an exception, because the walk did not finish.
      EXPECT_EQ(error.GetCode(), c.code);
      continue;
    } catch (const Mosk::Error& error) {
      // The PDF library's own error type must not come out of the analyser, whatever the case
      // expects, so it is reported as a failure of its own.
      ADD_FAILURE() << error.ToString();
      continue;
    }
    EXPECT_EQ(analyzer.hasText, c.text);
    EXPECT_EQ(analyzer.hasImages, c.images);
  }
}

TEST_F(XObjectDrawTest, ContentsArrayIsJoinedWithSpaces) {
  Mosk::DAL::Testing::MiniPdf file;
  const int catalog = file.Reserve();
  const int root = file.Reserve();
  // The cut falls between the string and its operator. Read one stream at a time, the second would
  // begin with a Tj that has no operand, so the two have to be joined before they are parsed.
  const int first = file.Add(XObjectStream("", "BT (a)"));
  const int second = file.Add(XObjectStream("", "Tj ET"));
  const int page = file.Add("<< /Type /Page /Parent " + file.Ref(root) + " /MediaBox [0 0 612 792] /Resources << >> "
                            "/Contents [" + file.Ref(first) + " " + file.Ref(second) + "] >>");
  file.Set(catalog, "<< /Type /Catalog /Pages " + file.Ref(root) + " >>");
  file.Set(root, "<< /Type /Pages /Kids [" + file.Ref(page) + "] /Count 1 >>");
  const fs::path path = WriteScratch("contents-array.pdf", file.Bytes(catalog));
  const std::shared_ptr<DAL::Document> pdf(Open(path, false, "").release());
  PDF::Document document({}, pdf, 0, nullptr);
  PDF::BasicContentAnalyzer analyzer(pdf);
  analyzer.Analyze(document.GetPDFPage(1)->GetPageDictionary());
  EXPECT_TRUE(analyzer.hasText);
  // The same through the library's cached operator list.
  document.GetPDFDrawer()->DrawThePage(1, 1, false, false, false, 1, nullptr);
  document.GetPDFPage(1)->CreateTokenizer();
  // A new analyser starts with its flags unset, so the result cannot be left over from the first
  // pass.
  PDF::BasicContentAnalyzer cached(pdf);
  cached.Analyze(document.GetPDFPage(1)->GetPageDictionary());
  EXPECT_TRUE(cached.hasText);
}

// ---- web links ----

TEST_F(XObjectDrawTest, WebLinksOfThePage) {
  // Five annotations give three link areas, because the last two lead to a place in the document
  // and have no web address. The second has both /A and /PA, and the address in /PA is the one
  // used. The third takes its area from /QuadPoints, 0 to 100, and not from its /Rect at 300.
  const std::vector<std::string> objects = {
      "<< /Type /Annot /Subtype /Link /Rect [72 700 172 720] /A << /S /URI /URI (http://a.example/) >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [72 600 172 620] /A << /S /URI /URI (http://a.example/) >> "
      "/PA << /S /URI /URI (https://pa.example/) >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [300 300 400 400] /QuadPoints [0 0 100 20 0 20 100 0] "
      "/A << /S /URI /URI (mailto:x@example.org) >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [72 500 172 520] /A << /S /GoTo /D [0 /Fit] >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [72 400 172 420] /Dest [0 /Fit] >>",
  };
  // Upright; turned by 90 degrees (the page's text then turns it back); turned and kept so.
  for (const auto& [rotation, autoRotation] : {std::pair{0u, true}, std::pair{90u, true}, std::pair{90u, false}}) {
    SCOPED_TRACE(rotation);
    SCOPED_TRACE(autoRotation);
    const auto pdf = MakeFile(objects, "<< " + std::string(kXObjectFont) + " >>",
                              "BT /F1 12 Tf 80 705 Td (linked) Tj ET", "/Annots [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Rotate " +
                                                                          std::to_string(rotation));
    Options options;
    // Links are collected here with this option switched on. It has to be set before the document
    // is built, since the options are handed to its constructor.
    options.SetProcessHyperLinks(true);
    options.SetUseAutoRotation(autoRotation);
    const auto document = Analysed(pdf, 1, options);
    const auto page = document->GetPDFPage(1);
    ASSERT_EQ(page->linkAreas.size(), 3u);
    EXPECT_EQ(page->linkAreas[0].address, "http://a.example/");
    EXPECT_EQ(page->linkAreas[1].address, "https://pa.example/");
    EXPECT_EQ(page->linkAreas[2].address, "mailto:x@example.org");
    if (autoRotation) {
      EXPECT_DOUBLE_EQ(page->linkAreas[0].left, 72);
      EXPECT_DOUBLE_EQ(page->linkAreas[0].right, 172);
      // The /Rect runs from 700 to 720 from the bottom, so from 792 - 720 = 72 to 792 - 700 = 92
      // from the top. The test takes the smaller and larger of the two values so as not to depend
      // on which one is stored first.
      EXPECT_DOUBLE_EQ(std::min(page->linkAreas[0].y1, page->linkAreas[0].y2), 72);
      EXPECT_DOUBLE_EQ(std::max(page->linkAreas[0].y1, page->linkAreas[0].y2), 92);
      EXPECT_DOUBLE_EQ(page->linkAreas[2].left, 0);
      EXPECT_DOUBLE_EQ(page->linkAreas[2].right, 100);
    } else {
      // Turned clockwise: the unrotated top-left corner goes to the top-right.
      EXPECT_DOUBLE_EQ(page->linkAreas[0].left, 792 - 92);
      EXPECT_DOUBLE_EQ(page->linkAreas[0].right, 792 - 72);
      EXPECT_DOUBLE_EQ(std::min(page->linkAreas[0].y1, page->linkAreas[0].y2), 72);
      // The check of the word and its link below is skipped for the page that stays turned.
      continue;
    }
    // The word drawn inside the first link carries its address.
    const auto words = TokensOf(*document, Token::kText);
    // The word starts at x = 80 on the baseline 705, inside the first link's box of 72 to 172 by
    // 700 to 720.
    ASSERT_EQ(words.size(), 1u);
    ASSERT_GE(words[0]->linkCount, 1);
    EXPECT_EQ(words[0]->links[0].address, u"http://a.example/");
  }
}

// ---- form fields ----

TEST_F(XObjectDrawTest, FormFieldsBecomeControlTokens) {
  // Objects from 3 on: the fields, then the radio group parents.
  const std::vector<std::string> objects = {
      "<< /FT /Tx /T (name) /Subtype /Widget /Rect [72 700 272 720] >>",                            // 3
      "<< /FT /Tx /T (notes) /Ff 4096 /Subtype /Widget /Rect [72 600 272 680] >>",                  // 4
      "<< /FT /Btn /T (box) /Subtype /Widget /Rect [72 560 92 580] /AS /Off >>",                    // 5
      "<< /FT /Btn /T (g1) /Ff 49152 /Kids [7 0 R 8 0 R] >>",                                       // 6
      "<< /Parent 6 0 R /Subtype /Widget /Rect [100 560 120 580] /AS /one >>",                      // 7
      "<< /Parent 6 0 R /Subtype /Widget /Rect [130 560 150 580] /AS /Off >>",                      // 8
      "<< /FT /Btn /T (g2) /Ff 49152 /Kids [10 0 R] >>",                                            // 9
      "<< /Parent 9 0 R /Subtype /Widget /Rect [160 560 180 580] /AS /Off >>",                      // 10
      "<< /FT /Ch /T (list) /Opt [(a) [(x) (b)]] /Subtype /Widget /Rect [72 400 172 500] >>",       // 11
      "<< /FT /Ch /T (combo) /Ff 393216 /Opt [(c)] /Subtype /Widget /Rect [200 400 300 420] >>",    // 12
      "<< /FT /Btn /T (push) /Ff 65536 /Subtype /Widget /Rect [72 300 172 320] "
      "/MK << /CA (Go) /AC (Going) >> >>",                                                           // 13
      "<< /FT /Sig /T (sign) /Subtype /Widget /Rect [72 200 172 220] >>",                           // 14
      "<< /FT /Tx /T (turned) /Subtype /Widget /Rect [72 100 172 120] /MK << /R 90 >> >>",         // 15
  };
  // The page lists the widgets, so the radio buttons 7, 8 and 10 appear here, while the form's
  // /Fields names their parents 6 and 9. Type, name and flags of a radio button have to be looked
  // up in its parent.
  const std::string annots = "/Annots [3 0 R 4 0 R 5 0 R 7 0 R 8 0 R 10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R]";
  // The same page, and one whose content begins with a flipping cm left in force.
  for (const std::string content : {"", "1 0 0 -1 0 792 cm"}) {
    SCOPED_TRACE(content);
    // The second content changes the matrix without a q and Q around it. Fields are placed by the
    // page and not by the content, so both runs must give the same positions.
    const auto pdf = MakeFile(objects, "<< >>", content, annots,
                              "/AcroForm << /Fields [3 0 R 4 0 R 5 0 R 6 0 R 9 0 R 11 0 R 12 0 R 13 0 R 14 0 R "
                              "15 0 R] >>");
    const auto document = Analysed(pdf, 2);
    std::vector<const ControlToken*> controls;
    // The cast gives null for a token that is not a ControlToken. The loop below checks for that
    // before it reads any field.
    for (const Token* t : TokensOf(*document, Token::kControl)) controls.push_back(dynamic_cast<const ControlToken*>(t));
    struct Expect {
      std::int32_t type, style, group;
      std::vector<std::u16string> texts;
      float left, top;
    };
    // Eleven annotations give nine controls: the signature field and the one turned by /MK /R 90
    // are left out. Tops are 792 minus the upper edge of /Rect, so 792 - 680 = 112 for the second.
    // Buttons 7 and 8 share a parent and form group 1, button 10 is alone in group 2, and 0 means
    // no group. For the option [(x) (b)] the text is the second string, b.
    const std::vector<Expect> expected = {
        {2, 0, 0, {}, 72, 72},
        {2, 2, 0, {}, 72, 112},
        {1, 2, 0, {u"Off"}, 72, 212},
        {1, 4, 1, {u"one"}, 100, 212},
        {1, 4, 1, {u"Off"}, 130, 212},
        {1, 4, 2, {u"Off"}, 160, 212},
        {3, 0, 0, {u"a", u"b"}, 72, 292},
        {3, 3, 0, {u"c"}, 200, 372},
        {1, 1, 0, {u"Go", u"Going"}, 72, 472},
    };
    ASSERT_EQ(controls.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      SCOPED_TRACE(k);
      ASSERT_NE(controls[k], nullptr);
      EXPECT_EQ(controls[k]->controlType, expected[k].type);
      EXPECT_EQ(controls[k]->style, expected[k].style);
      EXPECT_EQ(controls[k]->selection, expected[k].group);
      EXPECT_EQ(controls[k]->texts, expected[k].texts);
      EXPECT_NEAR(controls[k]->left, expected[k].left, 0.01);
      EXPECT_NEAR(controls[k]->top, expected[k].top, 0.01);
      EXPECT_FALSE(controls[k]->isBlank);
      EXPECT_EQ(controls[k]->right, controls[k]->textRight);
    }
    EXPECT_TRUE(document->GetPage(1)->tokenizer->hasFormFields);
    // Without text, a page of form fields is of mixed content.
    EXPECT_EQ(document->GetPage(1)->pageType, 3);
  }
}

TEST_F(XObjectDrawTest, FormModeThreeDrawsAppearances) {
  // A black appearance, and one turned by 45 degrees, which is drawn at the nearest right angle.
  const std::vector<std::string> objects = {
      "<< /FT /Tx /T (a) /Subtype /Widget /Rect [72 700 172 720] /AP << /N 5 0 R >> >>",
      "<< /FT /Tx /T (b) /Subtype /Widget /Rect [72 600 172 620] /AP << /N 6 0 R >> >>",
      XObjectStream("/Subtype /Form /BBox [0 0 100 20]", "0 g 0 0 100 20 re f"),
      XObjectStream("/Subtype /Form /BBox [0 0 100 20] /Matrix [0.7071 0.7071 -0.7071 0.7071 0 0]",
                    "0 g 0 0 100 20 re f"),
  };
  // The two widgets are objects 3 and 4, so the forms they name as their /AP /N are objects 5 and
  // 6.
  const auto pdf = MakeFile(objects, "<< >>", "", "/Annots [3 0 R 4 0 R]", "/AcroForm << /Fields [3 0 R 4 0 R] >>");
  const auto document = Analysed(pdf, 3);
  // In mode 3 a field becomes a picture of its appearance and leaves no control token, so it
  // cannot show up twice.
  EXPECT_TRUE(TokensOf(*document, Token::kControl).empty());
  const auto objects3 = TokensOf(*document, Token::kObject);
  ASSERT_EQ(objects3.size(), 2u);
  EXPECT_NEAR(objects3[0]->left, 72, 0.01);
  EXPECT_NEAR(objects3[0]->baseline, 92, 0.01);
  // The image is tested before it is used, so a token without one ends in the assertion below and
  // not in a crash.
  const auto converter = objects3[0]->object ? std::static_pointer_cast<PDF::Image>(objects3[0]->object)
                                                   ->CreateConverter(0, nullptr, false, 0)
                                             : nullptr;
  ASSERT_NE(converter, nullptr);
  EXPECT_EQ(XObjectPixel(*converter, 10, 5), (std::vector<std::uint8_t>{0, 0, 0}));
}

// A text field and a list box without a look of their own, in a form that does not ask for
// looks, are drawn as the looks readers build from their values; an empty field draws nothing
// and gives no picture.
TEST_F(XObjectDrawTest, FormModeThreeDrawsFieldsWithoutLooksFromTheirValues) {
  const std::vector<std::string> objects = {
      "<< /FT /Tx /T (a) /Subtype /Widget /Rect [72 700 172 720] /V (Hello) /DA (/Helv 12 Tf 0 g) >>",
      "<< /FT /Tx /T (b) /Subtype /Widget /Rect [72 600 172 620] /DA (/Helv 12 Tf 0 g) >>",
      "<< /FT /Ch /T (c) /Subtype /Widget /Rect [72 500 172 540] /Opt [(One) (Two)] /V (Two) "
      "/DA (/Helv 12 Tf 0 g) >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  };
  // The fields' /DA strings select a font called /Helv. That name is resolved through the form's
  // /DR, where it points to object 6, because the page's own resources are empty.
  const auto pdf = MakeFile(objects, "<< >>", "", "/Annots [3 0 R 4 0 R 5 0 R]",
                            "/AcroForm << /Fields [3 0 R 4 0 R 5 0 R] /DR << /Font << /Helv 6 0 R >> >> >>");
  const auto document = Analysed(pdf, 3);
  const auto pictures = TokensOf(*document, Token::kObject);
  // Of the three fields the second has no /V, so there is nothing to draw and it gets no token,
  // not even a blank picture.
  ASSERT_EQ(pictures.size(), 2u);
  for (const auto* picture : pictures) {
    SCOPED_TRACE(picture->baseline);
    EXPECT_NEAR(picture->left, 72, 0.01);
    ASSERT_TRUE(picture->object);
    const auto converter = std::static_pointer_cast<PDF::Image>(picture->object)->CreateConverter(0, nullptr, false, 0);
    ASSERT_NE(converter, nullptr);
    // Dark pixels are counted without comparing exact shapes, so the test does not depend on how
    // the glyphs are rendered. More than ten of them show that some text was painted and the
    // picture is not just background.
    int dark = 0;
    for (std::uint32_t y = 0; y < converter->GetHeight(); ++y)
      for (std::uint32_t x = 0; x < converter->GetWidth(); ++x) dark += XObjectPixel(*converter, x, y)[0] < 128;
    EXPECT_GT(dark, 10);
  }
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
