// Text showing and colours of the PDF page drawer: glyphs of hand-written content streams
// (positions, widths, spacing, ligatures, render modes, replacement text, clipping,
// orientation), the colour operators, hostile text, and the words of whole files measured with
// layoutcompare against pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/graphicsstate.h"
#include "engine/input/pdfdraw.h"
#include "engine/input/pdfpage.h"
#include "engine/layout/glyph.h"
#include "engine/layout/tokenizer.h"
#include "engine/limits.h"
#include "pdf/content/operator.h"
#include "pdf/dal/document.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Tolk::Testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTextHelvetica =
    "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
    "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding "
    "/Differences [65 /fi] >> >> >> "
    "/ColorSpace << /P0 [/Pattern] >> /ExtGState << /GS1 << /ca 0.5 /CA 0.25 >> >> >>";

struct TextGlyph {
  char16_t code;
  double x, y, width, height;
  std::int32_t rotation;
  std::uint32_t colour;
};

class PdfDrawTextTest : public Mosk::DAL::Testing::DalTest {
 protected:
  // `objects` are numbered from 3.
  std::unique_ptr<PDF::Document> BuildText(const std::string& content, const Options& options = {},
                                           const std::string& resources = kTextHelvetica,
                                           const std::vector<std::string>& objects = {}) {
    Mosk::DAL::Testing::MiniPdf file;
    const int catalog = file.Reserve();
    const int root = file.Reserve();
    for (const std::string& object : objects) file.Add(object);
    const int stream =
        file.Add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    const int page = file.Add("<< /Type /Page /Parent " + file.Ref(root) +
                              " /MediaBox [0 0 612 792] /Resources " + resources + " /Contents " +
                              file.Ref(stream) + " >>");
    file.Set(catalog, "<< /Type /Catalog /Pages " + file.Ref(root) + " >>");
    file.Set(root, "<< /Type /Pages /Kids [" + file.Ref(page) + "] /Count 1 >>");
    const fs::path path = WriteScratch("text" + std::to_string(++files_) + ".pdf", file.Bytes(catalog, "1.7"));
    const std::shared_ptr<Mosk::DAL::Document> pdf(Open(path, false, "").release());
    return std::make_unique<PDF::Document>(options, pdf, 0, nullptr);
  }

  // Draws page 1 for analysis and answers its glyphs in reading order.
  std::vector<TextGlyph> Glyphs(PDF::Document& document, bool leaveOutText = false) {
    PDF::Draw& drawer = *document.GetPDFDrawer();
    std::vector<TextGlyph> out;
    drawer.glyphsSorted = [&out](const GlyphList& list) {
      for (const Glyph& g : list) {
        out.push_back({static_cast<char16_t>(g.code), g.x, g.y, g.width, g.height, g.rotation, g.colour});
      }
    };
    drawer.DrawThePage(1, 1, leaveOutText, false, false, 1, nullptr);
    drawer.glyphsSorted = nullptr;
    return out;
  }

  int files_ = 0;
};

Options TextNoTurnOptions() {
  Options options;
  options.SetUseAutoRotation(false);
  return options;
}

std::string TextCodes(const std::vector<TextGlyph>& glyphs) {
  std::string out;
  for (const TextGlyph& g : glyphs) out += static_cast<char>(g.code);
  return out;
}

struct TextCase {
  const char* name;
  const char* content;
  const char* codes;
  // The x of each glyph, its width, and the baseline of all.
  std::vector<double> x;
  std::vector<double> width;
  double y;
  double height = 10;
};

// Helvetica: X and Y 667, Z 611, A 667, B 667, space 278, the ligature fi 500 thousandths.
TEST_F(PdfDrawTextTest, ShownCodesGiveTheirGlyphs) {
  const std::vector<TextCase> cases = {
      {"adjustment merged into the code before it", "BT /F1 10 Tf 1 Tc 100 700 Td [(XY) -250 (Z)] TJ ET", "XYZ",
       {100, 107.67, 117.84}, {6.67, 6.67, 6.11}, 92},
      {"leading adjustment moves once", "BT /F1 10 Tf 100 700 Td [-500 (X)] TJ ET", "X", {105}, {6.67}, 92},
      {"an empty string consumes nothing", "BT /F1 10 Tf 100 700 Td [() 100 (X)] TJ ET", "X", {99}, {6.67}, 92},
      {"word spacing on the one-byte space", "BT /F1 10 Tf 5 Tw 100 700 Td (X Y) Tj ET", "X Y",
       {100, 106.67, 114.45}, {6.67, 2.78, 6.67}, 92},
      {"a ligature is two letters at half width", "BT /F2 10 Tf 100 700 Td (A) Tj ET", "fi", {100, 102.5},
       {2.5, 2.5}, 92},
      {"horizontal scaling counted once", "BT /F1 10 Tf 50 Tz 100 700 Td (XY) Tj ET", "XY", {100, 103.335},
       {3.335, 3.335}, 92, 5},
      {"invisible text moves without glyphs", "BT /F1 10 Tf 100 700 Td 3 Tr (X) Tj 0 Tr (Y) Tj ET", "Y",
       {106.67}, {6.67}, 92},
      {"single quote starts the next line", "BT /F1 10 Tf 12 TL 100 700 Td (X) ' ET", "X", {100}, {6.67}, 104},
      {"double quote sets both spacings", "BT /F1 10 Tf 12 TL 100 700 Td 5 1 (X Y) \" ET", "X Y",
       {100, 107.67, 116.45}, {6.67, 2.78, 6.67}, 104},
      {"TD sets the leading for T*", "BT /F1 10 Tf 100 700 Td 0 -20 TD T* (X) Tj ET", "X", {100}, {6.67}, 132},
      {"actual text, big-endian", "BT /F1 10 Tf 100 700 Td /Span << /ActualText <FEFF00660069> >> BDC (XY) Tj "
       "EMC (Z) Tj ET", "fiZ", {100, 106.67, 113.34}, {6.67, 6.67, 6.11}, 92},
      {"actual text, little-endian", "BT /F1 10 Tf 100 700 Td /Span << /ActualText <FFFE66006900> >> BDC (XY) Tj "
       "EMC ET", "fi", {100, 106.67}, {6.67, 6.67}, 92},
      {"actual text with a control character is ignored",
       "BT /F1 10 Tf 100 700 Td /Span << /ActualText <FEFF0066000A> >> BDC (XY) Tj EMC ET", "XY", {100, 106.67},
       {6.67, 6.67}, 92},
      {"EMC discards what is left", "BT /F1 10 Tf 100 700 Td /Span << /ActualText <FEFF006600690067> >> BDC (X) Tj "
       "EMC (Y) Tj ET", "fY", {100, 106.67}, {6.67, 6.67}, 92},
      {"a show before any Tf is left out, the text after it kept",
       "BT [(X)] TJ /F1 10 Tf 100 700 Td (Y) Tj ET", "Y", {100}, {6.67}, 92},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<PDF::Document> document = BuildText(c.content, TextNoTurnOptions());
    const std::vector<TextGlyph> glyphs = Glyphs(*document);
    ASSERT_EQ(TextCodes(glyphs), c.codes);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      EXPECT_NEAR(glyphs[i].x, c.x[i], 0.01) << i;
      EXPECT_NEAR(glyphs[i].width, c.width[i], 0.01) << i;
      EXPECT_NEAR(glyphs[i].y, c.y, 0.01) << i;
      EXPECT_NEAR(glyphs[i].height, c.height, 0.01) << i;
      EXPECT_EQ(glyphs[i].rotation, 0);
    }
  }
}

// Clipping comes with the painting operators: this drawer makes the path that n ends the
// clipping path, in page space, so that the glyph clip test can be seen.
class TextClippingDraw : public PDF::Draw {
 public:
  using PDF::Draw::Draw;

 protected:
  bool HandleOperator(const Operator& op, bool listed) override {
    if (op.GetId() == Mosk::Sarn::Content::kOperator_n) {
      agg::path_storage clip = GetPath();
      clip.transform(GetState()->ctm);
      GetState()->clipPath = clip;
    }
    return PDF::Draw::HandleOperator(op, listed);
  }
};

TEST_F(PdfDrawTextTest, GlyphsMostlyOutsideTheClipAreDropped) {
  const std::vector<TextCase> cases = {
      {"a clip covering 29 percent drops the glyph", "104.74 0 200 792 re W n BT /F1 10 Tf 100 700 Td (X) Tj ET",
       "", {}, {}, 92},
      {"a clip covering 31 percent keeps it", "104.6 0 200 792 re W n BT /F1 10 Tf 100 700 Td (X) Tj ET", "X",
       {100}, {6.67}, 92},
      {"the same through the polygon intersection",
       "104.74 0 200 792 re 400 0 10 10 re W n BT /F1 10 Tf 100 700 Td (X) Tj ET", "", {}, {}, 92},
      {"the same through the polygon intersection, kept",
       "104.6 0 200 792 re 400 0 10 10 re W n BT /F1 10 Tf 100 700 Td (X) Tj ET", "X", {100}, {6.67}, 92},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<PDF::Document> document = BuildText(c.content, TextNoTurnOptions());
    TextClippingDraw drawer(document.get());
    std::string codes;
    drawer.glyphsSorted = [&codes](const GlyphList& list) {
      for (const Glyph& g : list) codes += static_cast<char>(g.code);
    };
    drawer.DrawThePage(1, 1, false, false, false, 1, nullptr);
    EXPECT_EQ(codes, c.codes);
  }
  // The option off keeps every glyph.
  Options options = TextNoTurnOptions();
  options.SetUseClippingPath(false);
  const std::unique_ptr<PDF::Document> document =
      BuildText("104.74 0 200 792 re W n BT /F1 10 Tf 100 700 Td (X) Tj ET", options);
  TextClippingDraw drawer(document.get());
  std::string codes;
  drawer.glyphsSorted = [&codes](const GlyphList& list) {
    for (const Glyph& g : list) codes += static_cast<char>(g.code);
  };
  drawer.DrawThePage(1, 1, false, false, false, 1, nullptr);
  EXPECT_EQ(codes, "X");
}

// Word spacing belongs to the one-byte code 32 only: the two-byte code 0x0020 of an Identity-H
// font moves by its width alone.
TEST_F(PdfDrawTextTest, TwoByteSpaceGetsNoWordSpacing) {
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def 1 begincodespacerange "
      "<0000> <FFFF> endcodespacerange 2 beginbfchar <0020> <0020> <0041> <0041> endbfchar endcmap CMapName "
      "currentdict /CMap defineresource pop end end";
  const std::string resources =
      "<< /Font << /F4 << /Type /Font /Subtype /Type0 /BaseFont /Helvetica /Encoding /Identity-H "
      "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Helvetica /CIDSystemInfo << /Registry "
      "(Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 >>] /ToUnicode 3 0 R >> >> >>";
  const std::unique_ptr<PDF::Document> document =
      BuildText("BT /F4 10 Tf 5 Tw 100 700 Td <004100200041> Tj ET", TextNoTurnOptions(), resources,
                {"<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream"});
  const std::vector<TextGlyph> glyphs = Glyphs(*document);
  ASSERT_EQ(TextCodes(glyphs), "A A");
  EXPECT_NEAR(glyphs[0].x, 100, 0.01);
  EXPECT_NEAR(glyphs[1].x, 105, 0.01);
  EXPECT_NEAR(glyphs[2].x, 110, 0.01);
}

// A ToUnicode entry of several characters that no single character stands for ("Th", the
// Devanagari cluster "नि" of one glyph) gives each of them a glyph, sharing the code's advance
// in order, in a Type 0 font and in a simple font alike.
TEST_F(PdfDrawTextTest, ToUnicodeEntriesOfSeveralCharactersKeepThemAll) {
  const auto cmapOf = [](const std::string& space, const std::string& entries, int count) {
    const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def "
                             "1 begincodespacerange " + space + " endcodespacerange " + std::to_string(count) +
                             " beginbfchar " + entries + " endbfchar endcmap CMapName currentdict /CMap "
                             "defineresource pop end end";
    return "<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream";
  };
  struct Case {
    const char* name;
    std::string resources;
    std::string cmap;
    const char* content;
    std::u16string codes;
    double advance;
  };
  const std::vector<Case> cases = {
      {"type0",
       "<< /Font << /F4 << /Type /Font /Subtype /Type0 /BaseFont /Helvetica /Encoding /Identity-H "
       "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Helvetica /CIDSystemInfo << /Registry "
       "(Adobe) /Ordering (Identity) /Supplement 0 >> /DW 1000 >>] /ToUnicode 3 0 R >> >> >>",
       cmapOf("<0000> <FFFF>", "<0041> <00540068> <0042> <0928093F>", 2), "BT /F4 10 Tf 100 700 Td <00410042> Tj ET",
       u"Th\u0928\u093F", 10},
      {"simple",
       "<< /Font << /F5 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
       "/ToUnicode 3 0 R >> >> >>",
       cmapOf("<00> <FF>", "<41> <00540068>", 1), "BT /F5 10 Tf 100 700 Td (A) Tj ET", u"Th", 6.67},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<PDF::Document> document = BuildText(c.content, TextNoTurnOptions(), c.resources, {c.cmap});
    const std::vector<TextGlyph> glyphs = Glyphs(*document);
    std::u16string codes;
    for (const TextGlyph& g : glyphs) codes += g.code;
    ASSERT_EQ(codes, c.codes);
    // Each code's characters share its advance, left to right.
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      const double width = c.advance / 2;
      EXPECT_NEAR(glyphs[i].width, width, 0.01) << i;
      EXPECT_NEAR(glyphs[i].x, 100 + width * static_cast<double>(i), 0.01) << i;
    }
  }
}

// A Type 3 font's size means nothing on its own: its glyphs are as high as they are wide
// (Th × A).
TEST_F(PdfDrawTextTest, TypeThreeGlyphsAreAsHighAsTheirAdvance) {
  const std::string procedure = "500 0 d0";
  const std::string resources =
      "<< /Font << /F3 << /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /a 3 0 R >> /Encoding << /Type /Encoding /Differences [65 /a] >> /FirstChar 65 /LastChar 65 "
      "/Widths [500] /Resources << >> >> >> >>";
  const std::unique_ptr<PDF::Document> document =
      BuildText("BT /F3 20 Tf 50 Tz 100 700 Td (A) Tj ET", TextNoTurnOptions(), resources,
                {"<< /Length " + std::to_string(procedure.size()) + " >>\nstream\n" + procedure + "\nendstream"});
  const std::vector<TextGlyph> glyphs = Glyphs(*document);
  ASSERT_EQ(glyphs.size(), 1u);
  // A = 0.5 × 20 × 0.5 = 5; the height is Th × A.
  EXPECT_NEAR(glyphs[0].width, 5, 0.01);
  EXPECT_NEAR(glyphs[0].height, 2.5, 0.01);
}

// Text shown inside a Type 3 glyph procedure draws the glyph's picture; it makes no glyph of
// its own, in an analysis or a picture drawing.
TEST_F(PdfDrawTextTest, TextInsideATypeThreeGlyphAddsNoGlyph) {
  const std::string procedure = "500 0 d0 BT /F1 10 Tf 0 0 Td (Z) Tj ET";
  const std::string resources =
      "<< /Font << /F3 << /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /a 3 0 R >> /Encoding << /Type /Encoding /Differences [65 /a] >> /FirstChar 65 /LastChar 65 "
      "/Widths [500] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >> "
      ">> >>";
  const std::string content = "BT /F3 20 Tf 100 700 Td (AA) Tj ET";
  const std::vector<std::string> objects = {"<< /Length " + std::to_string(procedure.size()) + " >>\nstream\n" +
                                            procedure + "\nendstream"};
  const std::unique_ptr<PDF::Document> analysed = BuildText(content, TextNoTurnOptions(), resources, objects);
  EXPECT_EQ(TextCodes(Glyphs(*analysed)), "aa");

  // A picture drawing runs the procedures; the analysis after it still sees the two glyphs of
  // the Type 3 font only (its glyph name a gives the character a).
  const std::unique_ptr<PDF::Document> pictured = BuildText(content, TextNoTurnOptions(), resources, objects);
  PDF::Draw& drawer = *pictured->GetPDFDrawer();
  std::string codes;
  drawer.glyphsSorted = [&codes](const GlyphList& list) {
    for (const Glyph& g : list) codes += static_cast<char>(g.code);
  };
  EXPECT_NE(drawer.DrawThePage(1, 2, false, false, false, 1, nullptr), nullptr);
  EXPECT_EQ(drawer.GetSkippedOperators(), 0u);
  drawer.DrawThePage(1, 1, false, false, false, 1, nullptr);
  drawer.glyphsSorted = nullptr;
  EXPECT_EQ(codes, "aa");
}

TEST_F(PdfDrawTextTest, AShowBeforeAnyFontIsLeftOutWithAnInconsistency) {
  const std::unique_ptr<PDF::Document> document =
      BuildText("BT [(X)] TJ /F1 10 Tf 100 700 Td (Y) Tj ET", TextNoTurnOptions());
  Glyphs(*document);
  const PDF::Draw& drawer = *document->GetPDFDrawer();
  EXPECT_EQ(drawer.GetSkippedOperators(), 1u);
  try {
    std::rethrow_exception(drawer.GetFirstSkippedError());
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_INCONSISTENCY);
  }
}

TEST_F(PdfDrawTextTest, RenderModesColourGlyphsWithTheFillColour) {
  for (const char* mode : {"1", "2", "7"}) {
    SCOPED_TRACE(mode);
    const std::unique_ptr<PDF::Document> document = BuildText(
        std::string("0 0 1 RG 1 0 0 rg BT /F1 10 Tf 100 700 Td ") + mode + " Tr (X) Tj ET", TextNoTurnOptions());
    const std::vector<TextGlyph> glyphs = Glyphs(*document);
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].colour, 0xffff0000u);
  }
  const std::unique_ptr<PDF::Document> document = BuildText(
      "BT /F1 10 Tf 100 700 Td 0 0 1 rg (X) Tj /GS1 gs 1 0 0 rg (Y) Tj 1 g (Z) Tj ET", TextNoTurnOptions());
  const std::vector<TextGlyph> glyphs = Glyphs(*document);
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_EQ(glyphs[0].colour, 0xff0000ffu);
  EXPECT_EQ(glyphs[1].colour, 0x7fff0000u);
  // White text is text like any other.
  EXPECT_EQ(glyphs[2].colour, 0x7fffffffu);
}

struct TextTurnCase {
  const char* name;
  const char* matrix;
  bool toBackground;
  // -1: no glyph.
  std::int32_t rotation;
  std::int32_t upright, r90, rotated;
};

TEST_F(PdfDrawTextTest, OrientationDecidesRotationAndCounts) {
  const std::vector<TextTurnCase> cases = {
      {"upright", "1 0 0 1 100 100", false, 0, 2, 0, 0},
      {"plus one degree", "0.99985 0.017452 -0.017452 0.99985 100 100", false, 0, 2, 0, 0},
      {"minus one degree", "0.99985 -0.017452 0.017452 0.99985 100 100", false, 0, 2, 0, 0},
      {"a mild shear", "1 0 0.5 1 100 100", false, 0, 2, 0, 0},
      {"minus ten degrees", "0.98481 -0.17365 0.17365 0.98481 100 100", false, 350, 0, 0, 2},
      {"minus ten degrees to the background", "0.98481 -0.17365 0.17365 0.98481 100 100", true, -1, 0, 0, 0},
      {"a quarter turn", "0 1 -1 0 100 100", false, 90, 0, 2, 2},
      {"a quarter turn to the background", "0 1 -1 0 100 100", true, -1, 0, 0, 0},
  };
  for (const TextTurnCase& c : cases) {
    SCOPED_TRACE(c.name);
    Options options = TextNoTurnOptions();
    options.SetRotatedCharsToBkgrnd(c.toBackground);
    const std::unique_ptr<PDF::Document> document =
        BuildText(std::string("BT /F1 10 Tf ") + c.matrix + " Tm (X Y) Tj ET", options);
    const std::vector<TextGlyph> glyphs = Glyphs(*document);
    if (c.rotation < 0) {
      EXPECT_TRUE(glyphs.empty());
    } else {
      ASSERT_EQ(glyphs.size(), 3u);
      EXPECT_EQ(glyphs[0].rotation, c.rotation);
    }
    const PDF::Page& page = *document->GetPDFDrawer()->GetPDFPage();
    EXPECT_EQ(page.glyphsUpright, c.upright);
    EXPECT_EQ(page.glyphs90, c.r90);
    EXPECT_EQ(page.glyphsRotated, c.rotated);
  }
}

TEST_F(PdfDrawTextTest, PictureDrawingsPaintOnlyRotatedTextWhenItGoesToTheBackground) {
  Options options = TextNoTurnOptions();
  options.SetRotatedCharsToBkgrnd(true);
  const std::unique_ptr<PDF::Document> document = BuildText(
      "BT /F1 10 Tf 0 1 -1 0 100 100 Tm (X) Tj ET BT /F1 10 Tf 100 700 Td (Y) Tj ET", options);
  // The analysis keeps the upright text only; with text left out, the rotated text is the
  // background's, and the document learns that its pictures carry content.
  EXPECT_EQ(TextCodes(Glyphs(*document)), "Y");
  EXPECT_FALSE(document->backgroundContentPresent);
  Glyphs(*document, true);
  EXPECT_TRUE(document->backgroundContentPresent);
}

struct TextColourCase {
  const char* name;
  const char* content;
  bool shadingTiling;
  std::uint32_t fill;
  bool pattern;
  bool pageFlags;
  std::uint32_t skipped;
};

TEST_F(PdfDrawTextTest, ColourOperatorCases) {
  const std::vector<TextColourCase> cases = {
      {"pattern fill", "/P0 cs", true, 0xff808080, true, true, 0},
      {"pattern fill without shading tiling", "/P0 cs", false, 0xff808080, true, false, 0},
      {"scn keeps the pattern grey", "/P0 cs /P1 scn", true, 0xff808080, true, true, 0},
      {"a stroking space leaves the flag", "/P0 cs /DeviceGray CS", true, 0xff808080, true, true, 0},
      {"cs clears it", "/P0 cs /DeviceGray CS /DeviceGray cs", true, 0xff000000, false, true, 0},
      {"g leaves it", "/P0 cs 0 g", true, 0xff000000, true, true, 0},
      {"a count that does not fit is left out", "1 0 0 rg 1 0 scn", true, 0xffff0000, false, false, 1},
      {"gray through the colour management", "0.5 g", true, 0xff919191, false, false, 0},
      {"alpha applies at the next colour", "/GS1 gs 0 0 1 rg", true, 0x7f0000ff, false, false, 0},
      {"a copy applies both alphas again", "0 0 1 rg /GS1 gs q", true, 0x7f0000ff, false, false, 0},
      {"an unknown space is gray", "/Nope cs 0.5 sc", true, 0xff919191, false, false, 0},
  };
  for (const TextColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    Options options = TextNoTurnOptions();
    options.SetShadingTilingOn(c.shadingTiling);
    const std::unique_ptr<PDF::Document> document = BuildText(c.content, options);
    Glyphs(*document);
    const PDF::Draw& drawer = *document->GetPDFDrawer();
    EXPECT_EQ(drawer.GetState()->fillColour, c.fill);
    EXPECT_EQ(drawer.IsPatternColourInUse(), c.pattern);
    EXPECT_EQ(drawer.GetPDFPage()->hasBackgroundGraphics, c.pageFlags);
    EXPECT_EQ(drawer.GetPDFPage()->hasShading, c.pageFlags);
    EXPECT_EQ(drawer.GetSkippedOperators(), c.skipped);
  }
  // The default of DeviceCMYK is its black, not the grey 0.
  std::uint32_t black[2] = {0, 0};
  const char* contents[2] = {"/DeviceCMYK cs", "0 0 0 1 k"};
  for (int i = 0; i < 2; ++i) {
    const std::unique_ptr<PDF::Document> document = BuildText(contents[i], TextNoTurnOptions());
    Glyphs(*document);
    black[i] = document->GetPDFDrawer()->GetState()->fillColour;
  }
  EXPECT_EQ(black[0], black[1]);
  // A form without resources still sets its device colours.
  const std::unique_ptr<PDF::Document> bare = BuildText("1 0 0 rg", TextNoTurnOptions(), "<< >>");
  Glyphs(*bare);
  EXPECT_EQ(bare->GetPDFDrawer()->GetState()->fillColour, 0xffff0000u);
}

TEST_F(PdfDrawTextTest, HostileTextEndsInGlyphsOrNothing) {
  std::string numbers = "BT /F1 10 Tf 100 700 Td [";
  for (int i = 0; i < 1000000; ++i) numbers += "1 ";
  numbers += "(X)] TJ ET";
  std::string codes = "BT /F1 10 Tf 100 700 Td (";
  codes += std::string(1000000, 'x');
  codes += ") Tj ET";
  // PDF numbers have no exponents.
  const std::string huge = "1" + std::string(300, '0');
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"BT /F1 " + huge + " Tf 100 700 Td (XYZ) Tj ET", 0},
      {"BT /F1 10 Tf 0 0 0 0 0 0 Tm (XYZ) Tj ET", 3},
      {huge + " 0 0 " + huge + " 0 0 cm BT /F1 " + huge + " Tf " + huge + " 0 0 " + huge + " 0 0 Tm (XYZ) Tj ET",
       0},
      {numbers, 1},
      {codes, 1000000},
  };
  for (const auto& [content, count] : cases) {
    SCOPED_TRACE(content.substr(0, 60));
    const std::unique_ptr<PDF::Document> document = BuildText(content, TextNoTurnOptions());
    // Off-page glyphs of a huge string are kept too: the count says only that nothing broke.
    const std::vector<TextGlyph> glyphs = Glyphs(*document);
    if (count != 1000000) {
      EXPECT_LE(glyphs.size(), count);
    }
    EXPECT_EQ(document->GetPDFDrawer()->GetSkippedOperators(), 0u);
  }
}

struct TextWord {
  double x0, top, x1, baseline;
  std::string text;
};

// pdflayout -bbox: the PAGE line and the words.
std::vector<TextWord> TextLayoutWords(const std::string& file, std::string& pageLine) {
  const std::string out = Velmora::Testing::RunCommand(Velmora::Testing::ShellQuote(Velmora::Testing::Paths::PdfLayout()) +
                                                       " -bbox " + Velmora::Testing::ShellQuote(file));
  std::istringstream lines(out);
  std::string line;
  std::vector<TextWord> words;
  while (std::getline(lines, line)) {
    if (line.rfind("PAGE ", 0) == 0) pageLine = line;
    if (line.rfind("WORD ", 0) != 0) continue;
    std::istringstream fields(line.substr(5));
    TextWord word;
    fields >> word.x0 >> word.top >> word.x1 >> word.baseline;
    std::getline(fields, word.text);
    // The address of a word inside a link follows its text.
    if (const std::size_t link = word.text.find("\" link=\""); link != std::string::npos) word.text.resize(link + 1);
    words.push_back(word);
  }
  return words;
}

struct TextDetectCase {
  const char* name;
  const char* content;
  std::uint32_t turn;
};

// The turn DetectRotation settles on: the largest of the sideways counters wins, a tie of the
// 90 and 270 counters only gives way to a larger 180 counter, and mostly upright text stays.
TEST_F(PdfDrawTextTest, DetectRotationTurnsByTheLargestSidewaysCount) {
  const std::vector<TextDetectCase> cases = {
      {"upright", "BT /F1 10 Tf 100 700 Td (XXXX) Tj ET", 0},
      {"upright with a little sideways text",
       "BT /F1 10 Tf 100 700 Td (XXXXXXXXXXXXXXXXXXXXXXXXX) Tj 0 1 -1 0 300 300 Tm (X) Tj ET", 0},
      {"equal quarter turns",
       "BT /F1 10 Tf 0 1 -1 0 100 100 Tm (XX) Tj 0 -1 1 0 300 500 Tm (XX) Tj ET", 0},
      {"equal quarter turns and fewer upside down",
       "BT /F1 10 Tf 0 1 -1 0 100 100 Tm (XX) Tj 0 -1 1 0 300 500 Tm (XX) Tj -1 0 0 -1 400 400 Tm (X) Tj ET", 0},
      {"equal quarter turns and more upside down",
       "BT /F1 10 Tf 0 1 -1 0 100 100 Tm (XX) Tj 0 -1 1 0 300 500 Tm (XX) Tj -1 0 0 -1 400 400 Tm (XXX) Tj ET",
       180},
      {"upside down", "BT /F1 10 Tf -1 0 0 -1 400 400 Tm (XXXX) Tj ET", 180},
      {"a quarter turn", "BT /F1 10 Tf 0 1 -1 0 100 100 Tm (XXXX) Tj ET", 90},
      {"three quarters", "BT /F1 10 Tf 0 -1 1 0 100 500 Tm (XXXX) Tj ET", 270},
  };
  for (const TextDetectCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<PDF::Document> document = BuildText(c.content);
    const std::shared_ptr<PDF::Page> page = document->GetPDFPage(1);
    EXPECT_EQ(page->DetectRotation(nullptr), c.turn);
    EXPECT_EQ(page->GetPageRotation(), c.turn);
    EXPECT_EQ(page->GetWidth(true), c.turn % 180 == 0 ? 612u : 792u);
  }
}

// Once a turn settled the page's rotation, DetectRotation answers 0 without drawing again.
TEST_F(PdfDrawTextTest, DetectRotationOfASettledPageDrawsNothing) {
  const std::unique_ptr<PDF::Document> document = BuildText("BT /F1 10 Tf -1 0 0 -1 400 400 Tm (XXXX) Tj ET");
  const std::shared_ptr<PDF::Page> page = document->GetPDFPage(1);
  PDF::Draw& drawer = *document->GetPDFDrawer();
  int drawings = 0;
  drawer.glyphsSorted = [&drawings](const GlyphList&) { ++drawings; };
  EXPECT_EQ(page->DetectRotation(nullptr), 180u);
  const int first = drawings;
  EXPECT_GT(first, 0);
  EXPECT_EQ(page->DetectRotation(nullptr), 0u);
  EXPECT_EQ(drawings, first);
  EXPECT_EQ(page->GetPageRotation(), 180u);
  drawer.glyphsSorted = nullptr;
}

// A drawer that asks for a quarter turn after every drawing: the page is drawn again after
// each turn, up to the restart limit, and then kept as it stands.
class TextAlwaysTurningDraw : public PDF::Draw {
 public:
  using PDF::Draw::Draw;
  int turnsAsked = 0;
  int operatorsHandled = 0;

 protected:
  bool HandleOperator(const Operator& op, bool listed) override {
    ++operatorsHandled;
    return PDF::Draw::HandleOperator(op, listed);
  }
  std::uint32_t AutomaticTurn() override {
    ++turnsAsked;
    return 90;
  }
};

TEST_F(PdfDrawTextTest, TurnsAtEveryDrawingStopAtTheRestartLimit) {
  const std::unique_ptr<PDF::Document> document = BuildText("BT /F1 10 Tf 100 700 Td (XY) Tj ET");
  TextAlwaysTurningDraw drawer(document.get());
  drawer.DrawThePage(1, 1, false, false, false, 1, nullptr);
  EXPECT_EQ(drawer.turnsAsked, Limits::kMaxAutoRotations);
  // Five operators, drawn once and again after every turn.
  EXPECT_EQ(drawer.operatorsHandled, 5 * (Limits::kMaxAutoRotations + 1));
  EXPECT_EQ(document->GetPDFPage(1)->GetPageRotation(), (90u * Limits::kMaxAutoRotations) % 360);
}

// A Writer page: its kind, failing operators put in front of its content, and the page turned
// on its side, which the automatic rotation turns back.
TEST_F(PdfDrawTextTest, WriterPageKindFailingOperatorsAndAutomaticRotation) {
  using Velmora::Testing::ShellQuote;
  if (!Velmora::Testing::HaveTool("qpdf") || !Velmora::Testing::HaveTool("fix-qdf") ||
      std::string(Velmora::Testing::Paths::PdfLayout()).empty()) {
    GTEST_SKIP() << "qpdf, fix-qdf or pdflayout missing";
  }
  const std::string original = (fs::path(QUARLIN_TEST_DATA_DIR) / "layout/single-column-1.pdf").string();
  std::string page;
  const std::vector<TextWord> upright = TextLayoutWords(original, page);
  ASSERT_GT(upright.size(), 100u);
  // Kind 3: the page strokes its underline and strike-out besides its text.
  EXPECT_EQ(page, "PAGE 1 419 595 rot=0 kind=3 skipped=0");

  // A gs of a missing ExtGState and a TJ before any Tf in front of the content.
  const fs::path qdf = WriteScratch("writer-qdf.pdf", "");
  ASSERT_TRUE(Velmora::Testing::ExitsWith("qpdf --qdf --object-streams=disable " + ShellQuote(original) + " " +
                                          ShellQuote(qdf)));
  std::string bytes = Velmora::Testing::ReadFile(qdf);
  const std::size_t contents = bytes.find("%% Contents for page 1");
  ASSERT_NE(contents, std::string::npos);
  const std::size_t stream = bytes.find("stream\n", contents) + 7;
  bytes.insert(stream, "/GSMissing gs BT [(x)] TJ ET\n");
  const fs::path edited = WriteScratch("writer-edited.pdf", bytes);
  const fs::path fixed = WriteScratch("writer-fixed.pdf", "");
  ASSERT_TRUE(Velmora::Testing::ExitsWith("fix-qdf " + ShellQuote(edited) + " > " + ShellQuote(fixed)));
  const std::vector<TextWord> failing = TextLayoutWords(fixed.string(), page);
  EXPECT_EQ(page, "PAGE 1 419 595 rot=0 kind=3 skipped=2");
  ASSERT_EQ(failing.size(), upright.size());
  for (std::size_t i = 0; i < failing.size(); ++i) EXPECT_EQ(failing[i].text, upright[i].text);

  // Turned by 90 degrees and flattened: the content itself runs sideways.
  const fs::path turned = WriteScratch("writer-turned.pdf", "");
  const fs::path flat = WriteScratch("writer-flat.pdf", "");
  ASSERT_TRUE(Velmora::Testing::ExitsWith("qpdf --rotate=+90 " + ShellQuote(original) + " " + ShellQuote(turned)));
  ASSERT_TRUE(Velmora::Testing::ExitsWith("qpdf --flatten-rotation " + ShellQuote(turned) + " " + ShellQuote(flat)));
  const std::vector<TextWord> back = TextLayoutWords(flat.string(), page);
  EXPECT_EQ(page, "PAGE 1 419 595 rot=270 kind=3 skipped=0");
  ASSERT_EQ(back.size(), upright.size());
  for (std::size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].text, upright[i].text);
    EXPECT_NEAR(back[i].x0, upright[i].x0, 1);
    EXPECT_NEAR(back[i].x1, upright[i].x1, 1);
    EXPECT_NEAR(back[i].baseline, upright[i].baseline, 1);
  }
}

// layoutcompare over several files in one run, each with its truth (none when empty): per
// file its FILE row's recall_ours, recall_poppler, precision_ours, precision_poppler and
// boxes_1pt, and whether it printed an ERROR line; `out` gets the whole output and `status`
// the exit status.
struct TextCompared {
  std::vector<double> values;
  bool failed = false;
};

std::map<std::string, TextCompared> TextCompare(const std::vector<std::pair<std::string, std::string>>& files,
                                                std::string& out, int& status) {
  const std::string compare = (fs::path(QUARLIN_SOURCE_DIR) / "tests/tools/layoutcompare.py").string();
  std::string command = "/usr/bin/python3 " + Velmora::Testing::ShellQuote(compare) + " --pdflayout " +
                        Velmora::Testing::ShellQuote(Velmora::Testing::Paths::PdfLayout());
  for (const auto& [file, truth] : files)
    command += " --truth " + Velmora::Testing::ShellQuote(truth) + " " + Velmora::Testing::ShellQuote(file);
  out = Velmora::Testing::RunCommand(command, &status);
  std::map<std::string, TextCompared> compared;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    for (const auto& [file, truth] : files) {
      if (line.rfind("ERROR " + file + " ", 0) == 0) compared[file].failed = true;
      if (line.rfind("FILE " + file + " ", 0) != 0) continue;
      std::istringstream fields(line.substr(6 + file.size()));
      std::vector<double>& values = compared[file].values;
      std::string field;
      while (values.size() < 5 && fields >> field) values.push_back(std::stod(field.substr(field.find('=') + 1)));
    }
  }
  return compared;
}

// layoutcompare over the committed fixtures: our words against the truth and pdftotext's.
TEST_F(PdfDrawTextTest, WordsMatchPopplerOnTheFixtures) {
  if (!Velmora::Testing::HaveTool("pdftotext") || std::string(Velmora::Testing::Paths::PdfLayout()).empty()) {
    GTEST_SKIP() << "pdftotext or pdflayout missing";
  }
  const fs::path data = QUARLIN_TEST_DATA_DIR;
  // The least share of our words whose box matches pdftotext's. In textstate.pdf pdftotext
  // joins the invisible (Tr 3) text to "shown" after it, one word of 47.
  struct Fixture {
    std::string file, truth;
    double boxes = 0.98;
  };
  const std::vector<Fixture> files = {
      {"layout/single-column-1.pdf", "layout/single-column-1.json"},
      {"layout/single-column-2.pdf", "layout/single-column-2.json"},
      {"layout/single-column-3.pdf", "layout/single-column-3.json"},
      {"layout/two-columns.pdf", "layout/two-columns.json"},
      {"layout/superscripts.pdf", "layout/superscripts.json"},
      {"render/text/textstate.pdf", "render/text/textstate.json", 0.97},
      {"render/text/standard.pdf", ""},
      {"render/text/writer-dense.pdf", ""},
      {"render/text/writer-cjk.pdf", ""},
      {"render/text/writer-cjk-noto.pdf", ""},
      // Type 1 and CFF programs, each with a line at 30 degrees that makes no words of ours and
      // that layoutcompare leaves out of pdftotext's words.
      {"render/text/ps-type1.pdf", ""},
      {"render/text/ps-cff.pdf", ""},
      {"render/text/ps-type3.pdf", ""},
      // cjk-identity-h.pdf is not compared: its Identity-H font has neither ToUnicode nor a
      // character collection, so its codes read as their CIDs, by pdftotext as by us, and
      // those below 32 are control characters that pdftotext keeps inside its words and we drop.
  };
  // One layoutcompare run for all of them: pdflayout starts once.
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& [file, truth, boxes] : files)
    pairs.emplace_back((data / file).string(), truth.empty() ? "" : (data / truth).string());
  std::string out;
  int status = 0;
  const std::map<std::string, TextCompared> compared = TextCompare(pairs, out, status);
  ASSERT_EQ(status, 0) << out;
  for (const auto& [file, truth, boxes] : files) {
    SCOPED_TRACE(file);
    const auto found = compared.find((data / file).string());
    ASSERT_NE(found, compared.end()) << out;
    EXPECT_FALSE(found->second.failed) << out;
    const std::vector<double>& values = found->second.values;
    ASSERT_EQ(values.size(), 5u) << out;
    EXPECT_GE(values[0], 0.99) << out;
    EXPECT_GE(values[0], values[1] - 0.005) << out;
    EXPECT_GE(values[2], 0.99) << out;
    EXPECT_GE(values[2], values[3] - 0.005) << out;
    EXPECT_GE(values[4], boxes) << out;
  }
}

// The real files of the corpus's text folder, each against its reference text: our word
// recall is not more than 0.02 below pdftotext's, but for the files whose shortfall has a
// known cause, which must still be analysed without errors.
TEST_F(PdfDrawTextTest, CorpusTextWordsAgainstPdftotext) {
  const fs::path folder = fs::path(Velmora::Testing::Paths::Corpus()) / "text";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "the shared corpus is absent";
  if (!Velmora::Testing::HaveTool("pdftotext") || std::string(Velmora::Testing::Paths::PdfLayout()).empty()) {
    GTEST_SKIP() << "pdftotext or pdflayout missing";
  }
  const std::map<std::string, std::string> known = {
      {"PDFBOX-4531-bidi-ligature-2.pdf",
       "ToUnicode gives two characters for one code (alef with dagesh, lam-alef), and a code keeps the "
       "first"},
      {"PDFBOX-3123-ADSFWTRB3HBZBZKEVESVTBRZC2MNKZF5_reduced.pdf", "token creation takes an en dash as '-'"},
      {"sample_fonts_solidconvertor.pdf", "token creation takes an en dash as '-'"},
      {"PDFBOX-3042-003177-p2.pdf", "justified words 0.16 em apart, below the space limit of token creation"},
      {"PDFBOX-3062-005717-p1.pdf",
       "a closing quote in a larger size on a lower baseline is a token of its own"},
  };
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const fs::path path = entry.path();
    if (path.extension() == ".pdf" && fs::exists(path.string() + ".txt")) files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  // One layoutcompare run for the folder: pdflayout starts once.
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const fs::path& path : files) pairs.emplace_back(path.string(), path.string() + ".txt");
  std::string out;
  int status = 0;
  const std::map<std::string, TextCompared> compared = TextCompare(pairs, out, status);
  EXPECT_EQ(status, 0) << out;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    const auto found = compared.find(path.string());
    ASSERT_NE(found, compared.end()) << out;
    EXPECT_FALSE(found->second.failed) << out;
    const std::vector<double>& values = found->second.values;
    ASSERT_EQ(values.size(), 5u) << out;
    if (known.count(path.filename().string()) == 0) {
      EXPECT_GE(values[0], values[1] - 0.02) << out;
    }
  }
}

// A bare CFF subset with its built-in encoding and no ToUnicode map, whose ligatures are named by
// their components (f_f_i, s_t, c_t), made at test time with both font descriptor flags: the
// words the page input makes of it are pdftotext's.
TEST_F(PdfDrawTextTest, LigaturesNamedByTheirComponentsReadAsPdftotextReadsThem) {
  const fs::path maker = fs::path(Velmora::Testing::Paths::Source()) / "tests/fixtures/make_ligaturecff.py";
  if (!Velmora::Testing::HaveTool("pdftotext") || std::string(Velmora::Testing::Paths::PdfLayout()).empty() ||
      !fs::exists("/usr/share/fonts/truetype/adf/GilliusADF-Regular.otf") ||
      !Velmora::Testing::PythonImports("import fontTools, pikepdf"))
    GTEST_SKIP() << "pdftotext, pdflayout, GilliusADF, fontTools or pikepdf missing";
  Velmora::Testing::ScratchFolder folder;
  for (const char* flags : {"symbolic", "nonsymbolic"}) {
    SCOPED_TRACE(flags);
    const std::string pdf = (folder.Path() / (std::string(flags) + ".pdf")).string();
    ASSERT_TRUE(Velmora::Testing::ExitsWith("/usr/bin/python3 " + Velmora::Testing::ShellQuote(maker) + " " +
                                            Velmora::Testing::ShellQuote(pdf) + " " + flags));
    std::istringstream poppler(
        Velmora::Testing::RunCommand("pdftotext -q " + Velmora::Testing::ShellQuote(pdf) + " -"));
    std::string expected, word;
    while (poppler >> word) expected += (expected.empty() ? "" : " ") + word;
    EXPECT_EQ(expected, "ffi fi ffl ff fl st ct office The efficacy actor");
    std::string pageLine, ours;
    for (const TextWord& w : TextLayoutWords(pdf, pageLine)) {
      std::string text = w.text.substr(w.text.find('"') + 1);
      text.resize(text.rfind('"'));
      ours += (ours.empty() ? "" : " ") + text;
    }
    EXPECT_EQ(ours, expected);
  }
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
