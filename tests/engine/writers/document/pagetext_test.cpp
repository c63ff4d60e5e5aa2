// The document writer between drawing and writing a page, and the page text walk: the graphics
// routing decided over set page statistics, background pictures cut from a test picture and
// placed, the walk over fixture chains read on the RTF text, and the boxes of set-apart tokens.
#include <gtest/gtest.h>

#include <cstring>
#include <array>
#include <filesystem>
#include <functional>
#include <string_view>

#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/document/pdf2document.h"
#include "engine/writers/imageconverter.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/writers/document/officereplay.h"
#include "tests/common/rtfscan.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

namespace {

using PageTextStep = std::function<void(PDF2Document&)>;

// Converts `pages` letter pages (each drawn with the tokens `tokens` gives it) to RTF with the
// stand-ins given for the page steps; answers the file with line feeds only.
std::string PageTextConvert(const std::filesystem::path& out, const Options& options, std::uint32_t pages,
                            std::map<std::string, RecordingSteps::StandIn> standIns,
                            std::map<std::uint32_t, std::vector<WriterTokenDef>> tokens = {}) {
  // The tests below that read RTF go through this helper, so a page is a default letter page
  // unless tokens are given, and a step is replaced just where `standIns` names it.
  FixtureDocument document(std::vector<PageSpec>(pages), options);
  document.SetDrawer(std::make_shared<TokenDrawer>(&document, std::move(tokens)));
  document.SelectAllPages();
  AddFixtureFont(document, {u"Liberation Serif", 12});
  {
    RecordingSteps steps(std::move(standIns));
    PDF2Document(&document, 0, U8ToU16(out.string()), nullptr);
  }
  std::string text = Velmora::Testing::ReadFile(out);
  // A control word check on the whole file comes with each conversion made here; as an EXPECT it
  // reports the fault and still lets the caller's own checks run.
  EXPECT_EQ(Velmora::Testing::RtfControlWordReport(text), "");
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops a carriage return just where a line feed follows, so "a\r\nb" becomes "a\nb" and a
    // lone carriage return stays. The expected strings below can then be written with plain line
    // feeds.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    plain += text[i];
  }
  return plain;
}

// A chain of text entries, selected, linked in order; the page's analyser owns it once installed.
Token* PageTextChain(const std::vector<WriterTokenDef>& defs) {
  // An empty `defs` gives a null chain. Otherwise the tokens keep the order of `defs`, linked both
  // ways, with the head's `previous` null.
  Token* head = nullptr;
  Token* last = nullptr;
  for (const WriterTokenDef& def : defs) {
    Token* t = MakeFixtureToken(def);
    t->isSelected = true;
    t->previous = last;
    if (last)
      last->next = t;
    else
      head = t;
    last = t;
  }
  return head;
}

// Counts matches that do not overlap, since the search goes on behind the last match: "aa" is
// found once in "aaa". `part` must not be empty, or the search would never move on.
std::size_t PageTextCount(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The width and height of a JPEG from its frame header; 0, 0 without one.
std::pair<int, int> PageTextJpegSize(const BufferPtr& jpeg) {
  // The walk starts behind the two-byte start marker. The bound `i + 8 < jpeg.size` keeps the
  // furthest read, the low byte of the width, inside the buffer; a null buffer skips the loop and
  // gives 0, 0.
  const std::uint8_t* b = jpeg.bytes.get();
  for (std::uint64_t i = 2; b && i + 8 < jpeg.size;) {
    if (b[i] != 0xFF) return {0, 0};
    const std::uint8_t marker = b[i + 1];
    // A frame header stores the height before the width, both high byte first, so the pair is put
    // together in reverse order: width from offsets 7 and 8, height from 5 and 6.
    if (marker >= 0xC0 && marker <= 0xC2) return {b[i + 7] << 8 | b[i + 8], b[i + 5] << 8 | b[i + 6]};
    // A segment's length counts its own two bytes but not the two marker bytes, hence the added 2:
    // length bytes 00 10 move the position on by 18.
    i += 2 + (b[i + 2] << 8 | b[i + 3]);
  }
  return {0, 0};
}

// A letter page as a picture of one pixel per point.
ImageConverter PageTextPicture() {
  std::vector<std::uint8_t> pixels(612 * 792 * 3);
  // A repeating pattern below 251, so the cast to a byte loses nothing. A row is 1836 bytes, no
  // multiple of 251, so neighbouring rows differ.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 % 251);
  ImageConverter picture;
  picture.Load(pixels.data(), 612, 792, 24, 612 * 3, false, 0);
  return picture;
}

// The rows of the page walk over fixture chains: the options, the pages, the chain and state
// installed on each page, and what the RTF holds; whether the row is also replayed through
// Publisher and PowerPoint (not a row of 201 words, whose boxes would fill the transcript, nor
// one that differs from the row before it in the word processors' groups alone).
struct PageTextWalkCase {
  // Serves as the trace label, and for replayed rows also as the key under which the transcript is
  // looked up.
  const char* name;
  std::function<void(Options&)> setup;
  std::uint32_t pages;
  // Installs the page's chain and state.
  PageTextStep page;
  // Strings that must occur somewhere in the RTF, in no set order; `absent` lists those that must
  // not occur at all. The replay test ignores both and compares calls instead.
  std::vector<std::string> present;
  std::vector<std::string> absent;
  // Pairs of a string and the exact number of times it must occur, for rows where finding it once
  // would not prove enough, such as one header group for each of two pages.
  std::vector<std::pair<std::string, std::size_t>> counts;
  bool replayed = true;
};

// Answers the same static vector at each call. The walk test relies on that when it subtracts the
// vector's data pointer from a row's address to number its output file.
const std::vector<PageTextWalkCase>& PageTextWalkCases() {
  // Builds `count` equal tokens at the same default place, so neighbours overlap in count - 1
  // pairs: 202 tokens make 201 pairs, 201 tokens make 200. The two rows stand on either side of
  // the guard's limit: at 200 pairs the text is written, at 201 the page loses its text, bookmark,
  // section and header group.
  const auto stacked = [](int count) {
    return [count](PDF2Document& w) {
      std::vector<WriterTokenDef> defs(static_cast<std::size_t>(count), WriterTokenDef{u"over"});
      w.ReplaceParagraphChain(PageTextChain(defs));
      // A picture without data goes onto the page before the guard runs. Both rows look for its
      // "NO PIC IN BASIC RUN (1)" text, which shows that dropping the text leaves earlier output
      // in place.
      w.WriteRtfPicture(w.zCounter, {}, 0, 0, 200, 200, false);
    };
  };
  // Two words on one line, with the graphics flag set by hand. The flag alone decides whether the
  // walk opens the page with the \sb0\sl-240 paragraph before the bookmark.
  const auto oneLine = [](bool graphics) {
    return [graphics](PDF2Document& w) {
      w.ReplaceParagraphChain(PageTextChain({{u"alpha"}, {u"beta", 2, 120}}));
      w.graphicsStepRan = graphics;
    };
  };
  static const std::vector<PageTextWalkCase> cases = {
      {"201 overlapping pairs", [](Options& o) { o.SetDrawHeadFootOn1stPage(true); }, 1, stacked(202),
       {"NO PIC IN BASIC RUN (1)"}, {"bkmkstart Pg1", "\\sect", "{\\header", "over"}, {}},
      {"200 overlapping pairs", [](Options& o) { o.SetDrawHeadFootOn1stPage(true); }, 1, stacked(201),
       {"NO PIC IN BASIC RUN (1)", "bkmkstart Pg1", "\\sect", "{\\header }", "over"}, {}, {}, false},
      {"empty header and footer groups", [](Options& o) { o.SetDrawHeadFootOn1stPage(true); }, 2, oneLine(false),
       {}, {}, {{"\n{\\header }\n{\\footer }", 2}}},
      {"no groups without the option", [](Options&) {}, 2, oneLine(false), {}, {"{\\header"}, {}, false},
      {"empty page", [](Options&) {}, 1, [](PDF2Document&) {},
       {"\\pard\\sb0\\sl-240{\\bkmkstart Pg1}{\\bkmkend Pg1}\\par\\pard\\sect"}, {}, {}},
      {"first-paragraph mark after a graphics step", [](Options&) {}, 1, oneLine(true),
       {"\\paperh15840\\pard\\sb0\\sl-240{\\bkmkstart Pg1}"}, {}, {}},
      {"no mark without a graphics step", [](Options&) {}, 1, oneLine(false), {"\\paperh15840{\\bkmkstart Pg1}"},
       {"\\sb0\\sl-240{\\bkmkstart"}, {}},
      {"graphics and no text", [](Options&) {}, 1,
       [](PDF2Document& w) {
         // The page has a chain, but its one token is not selected. The walk must then write an
         // empty paragraph after the graphics, with neither the word nor a page bookmark.
         Token* chain = PageTextChain({{u"hidden"}});
         chain->isSelected = false;
         w.ReplaceParagraphChain(chain);
         w.graphicsStepRan = true;
       },
       {"\\paperh15840\\pard\\par\\pard\\sect"}, {"hidden", "bkmkstart"}, {}},
  };
  return cases;
}

}  // namespace

class PageTextTest : public WriterEngineTest {};

// The routing decision needs a live writer, so all rows run inside the background step of a single
// conversion and call DecideGraphicsRoute directly with made-up statistics; no graphics are drawn
// for them.
TEST_F(PageTextTest, GraphicsRouting) {
  struct Case {
    const char* name;
    PageGraphicsStatistics statistics;
    std::function<void(PDF2Document&, Options&)> setup;
    // The rows are filled by position: after `setup` come these two inputs, then the four expected
    // results. In "50 images" the values false, false, true, false, true, false mean no OCR page,
    // no parts, the step ran, and its graphics went out as shapes.
    bool ocrPage = false;
    bool parts = false;
    bool ran, toBackground, asShapes, stopSplitting;
  };
  // Changes nothing, so a row with this setup tests its statistics and the two OCR inputs alone.
  const auto smart = [](PDF2Document&, Options&) {};
  const auto noRotated = [](PDF2Document&, Options& o) { o.SetRotatedCharsToBkgrnd(false); };
  const auto rotated = [](PDF2Document&, Options& o) { o.SetRotatedCharsToBkgrnd(true); };
  // The limits are tested on both sides and differ in kind: 50 images still go out as shapes and
  // 51 do not, while for segments 9999 is the last count kept as shapes and 10000 already goes to
  // the background. The DOCX image limit allows 32000 and stops the splitting from 32001 on.
  const std::vector<Case> cases = {
      {"50 images", {.images = 50}, smart, false, false, true, false, true, false},
      {"51 images", {.images = 51}, smart, false, false, true, true, false, false},
      {"9999 segments", {.vectorSegments = 9999}, smart, false, false, true, false, true, false},
      {"10000 segments", {.vectorSegments = 10000}, smart, false, false, true, true, false, false},
      {"rotated, option off", {.rotatedGlyphs = 3}, noRotated, false, false, true, false, true, false},
      {"rotated, option on", {.rotatedGlyphs = 3}, rotated, false, false, true, true, false, false},
      {"unconvertible", {.unconvertibleGraphics = true}, smart, false, false, true, true, false, false},
      {"unplaceable images", {.unplaceableImages = true}, smart, false, false, true, true, false, false},
      {"not smart", {.images = 60},
       [](PDF2Document& w, Options& o) {
         // The one row that expects background and shapes together. It needs the smart option off,
         // lines sent to RTF and the document's own imagesToBkgrnd flag, which is not part of the
         // options and so has to be reset separately after the row.
         o.SetSmartVectGr(false);
         o.SetLinesToRTF(true);
         w.document->imagesToBkgrnd = true;
       },
       false, false, true, true, true, false},
      {"ODT", {}, [](PDF2Document& w, Options&) { w.odt = true; }, false, false, true, true, false, false},
      {"Publisher", {}, [](PDF2Document& w, Options&) { w.publisherLayout = 2; }, false, false, true, true, false,
       false},
      {"PowerPoint", {}, [](PDF2Document& w, Options&) { w.presentationKind = 2; }, false, false, true, true, false,
       false},
      {"PPTX", {}, [](PDF2Document& w, Options&) { w.presentationKind = 1; }, false, false, true, true, false, false},
      {"OCR without zoning", {}, smart, true, true, false, false, false, false},
      {"OCR zoning, no parts", {}, [](PDF2Document&, Options& o) { o.SetOCRZoning(true); }, true, false, false,
       false, false, false},
      {"OCR zoning with parts", {}, [](PDF2Document&, Options& o) { o.SetOCRZoning(true); }, true, true, true, true,
       false, false},
      {"OCR retried", {.images = 2}, [](PDF2Document& w, Options&) { w.ocrRetried = true; }, true, false, true,
       false, true, false},
      {"32000 DOCX images", {}, [](PDF2Document& w, Options&) { w.docxImageCount = 32000; }, false, false, true,
       false, true, false},
      {"32001 DOCX images", {}, [](PDF2Document& w, Options&) { w.docxImageCount = 32001; }, false, false, true,
       false, true, true},
      {"no graphics in RTF", {.images = 60}, [](PDF2Document&, Options& o) { o.SetNoGraphicsInRTF(true); }, false,
       false, false, false, false, false},
  };
  PageTextConvert(Path("route.rtf"), Options{}, 1, {{"placeBackground", [&](PDF2Document& w) {
                                                       for (const Case& c : cases) {
                                                         SCOPED_TRACE(c.name);
                                                         // The setup edits a copy that is then set on the
                                                         // document before the decision is made; the saved
                                                         // options go back afterwards, so a row starts from
                                                         // the same options as the first.
                                                         const Options saved = w.document->GetOptions();
                                                         Options changed = saved;
                                                         c.setup(w, changed);
                                                         w.document->SetOptions(changed);
                                                         const GraphicsRoute r =
                                                             w.DecideGraphicsRoute(c.statistics, c.ocrPage, c.parts);
                                                         EXPECT_EQ(r.ran, c.ran);
                                                         EXPECT_EQ(r.toBackground, c.toBackground);
                                                         EXPECT_EQ(r.asShapes, c.asShapes);
                                                         EXPECT_EQ(r.stopSplitting, c.stopSplitting);
                                                         // There is no column for this result because it
                                                         // follows `asShapes` in all rows: shading tiles are
                                                         // stopped exactly when the graphics become shapes.
                                                         EXPECT_EQ(r.stopShadingTiling, r.asShapes);
                                                         w.document->SetOptions(saved);
                                                         // Setups also write straight into the writer, which
                                                         // SetOptions does not undo. Without these resets the
                                                         // "ODT" row would carry over into the Publisher row,
                                                         // and the conversion that goes on after the loop
                                                         // would take itself for another output.
                                                         w.odt = false;
                                                         w.publisherLayout = w.presentationKind = 0;
                                                         w.ocrRetried = false;
                                                         w.docxImageCount = 0;
                                                         w.document->imagesToBkgrnd = false;
                                                       }
                                                     }}});
}

TEST_F(PageTextTest, PageStepsRouteTokensAndCountTheZOrder) {
  // Positioned tokens are counted for every output and left out of the flow where the output has
  // no positioned boxes; on a page of text the real background step switches the shading fills
  // off for shapes and moves the z counter and the shape ids on by one.
  struct Kind {
    const char* name;
    std::function<void(PDF2Document&)> set;
    std::int32_t angle;
    // Whether the set-apart token is expected to lose its selection, and with it its place in the
    // text flow.
    bool hidden;
  };
  // The angle matters for ODT, where an upright token stays selected and one turned by 90 degrees
  // does not. RTF is tried with a turned token and keeps it.
  const std::vector<Kind> kinds = {
      {"RTF", [](PDF2Document&) {}, 90, false},
      {"PPTX", [](PDF2Document& w) { w.presentationKind = 1; }, 0, true},
      {"PowerPoint", [](PDF2Document& w) { w.presentationKind = 2; }, 0, true},
      {"Publisher", [](PDF2Document& w) { w.publisherLayout = 3; }, 0, true},
      {"ODT upright", [](PDF2Document& w) { w.odt = true; }, 0, false},
      {"ODT turned", [](PDF2Document& w) { w.odt = true; }, 90, true},
  };
  Options options;
  // Switched on first, so that finding it off at the end proves that the background step changed
  // it.
  options.SetShadingTilingOn(true);
  std::int32_t z = 0, ids = -1;
  bool shading = true;
  PageTextConvert(Path("steps.rtf"), options, 1,
                  {{"preparePage",
                    [&](PDF2Document& w) {
                      Tokenizer& analyser = *w.page->tokenizer;
                      for (const Kind& kind : kinds) {
                        SCOPED_TRACE(kind.name);
                        // The kinds share one page, and an earlier kind may have deselected the
                        // first token, so the selection is renewed before each.
                        for (Token* t = analyser.firstToken; t; t = t->next) t->isSelected = true;
                        analyser.firstToken->isApart = true;
                        analyser.firstToken->rotation = kind.angle;
                        kind.set(w);
                        // Cleared for each kind, so the count of 1 below belongs to that kind
                        // alone; it must be 1 even where the token is hidden.
                        w.positionedTokenCount = 0;
                        w.RoutePositionedTokens();
                        EXPECT_EQ(w.positionedTokenCount, 1);
                        EXPECT_EQ(!analyser.firstToken->isSelected, kind.hidden);
                        // The second token is not set apart and must stay in the flow for each
                        // output.
                        EXPECT_TRUE(analyser.firstToken->next->isSelected);
                        w.presentationKind = w.publisherLayout = 0;
                        w.odt = false;
                      }
                      // Clears the marks again, so the steps that follow meet a token that is
                      // neither set apart nor turned.
                      analyser.firstToken->isApart = false;
                      analyser.firstToken->rotation = 0;
                    }},
                   {"placeBackground",
                    [&](PDF2Document& w) {
                      // Shape ids are compared as a difference, so the check does not depend on
                      // ids handed out before this step.
                      const std::int32_t before = w.shapeIdCounter;
                      w.PlaceBackground();
                      z = w.zCounter;
                      ids = w.shapeIdCounter - before;
                      shading = w.document->GetOptions().GetShadingTilingOn();
                    }}},
                  {{1, {{u"one"}, {u"two", 2, 120}}}});
  // The z counter starts at -10000, the depth at which the placement test below finds a whole
  // picture in the body, so one step leads to -9999.
  EXPECT_EQ(z, -9999);
  EXPECT_EQ(ids, 1);
  EXPECT_FALSE(shading);
}

TEST_F(PageTextTest, BackgroundPicturesFromATestPicture) {
  struct Case {
    const char* name;
    PageGraphicsStatistics statistics;
    bool split;
    std::vector<BackgroundRegion> regions;
    // Pixel size of the picture for the whole page, or 0, 0 where none may be made. `parts` holds
    // one size for each region, again 0, 0 for a region that gets no picture.
    std::pair<int, int> whole;
    std::vector<std::pair<int, int>> parts;
  };
  // The last argument sets `flag1`, which keeps a region from getting a picture even when it lies
  // fully on the page.
  const auto region = [](int l, int t, int r, int b, std::uint8_t noPicture = 0) {
    BackgroundRegion g;
    g.left = l, g.top = t, g.right = r, g.bottom = b, g.flag1 = noPicture;
    return g;
  };
  // Sizes follow from clipping to 612 by 792. The box from 100, 100 to 300, 200 gives 200 by 100.
  // Region -10, -10, 50, 60 starts at 0, 0 and gives 50 by 60; region 500, 700, 700, 900 ends at
  // the page edges and gives 612 - 500 = 112 by 792 - 700 = 92. A region starting at 700 lies
  // beside the page and stays empty. The whole-page flag outranks both the smaller box and the
  // split option.
  const std::vector<Case> cases = {
      {"whole-page background", {.images = 1, .wholePageBackground = true, .left = 10, .top = 10, .right = 50,
                                 .bottom = 50}, true, {region(0, 0, 10, 10)}, {612, 792}, {}},
      {"box covering the page", {.images = 1, .left = 0, .top = 0, .right = 612, .bottom = 792}, false, {},
       {612, 792}, {}},
      {"box beyond the page", {.images = 1, .left = 0, .top = 0, .right = 700, .bottom = 900}, false, {},
       {612, 792}, {}},
      {"cropped box", {.images = 1, .left = 100, .top = 100, .right = 300, .bottom = 200}, false, {}, {200, 100}, {}},
      {"split parts", {.images = 3}, true,
       {region(-10, -10, 50, 60), region(700, 10, 800, 20), region(100, 100, 200, 150, 1), region(500, 700, 700, 900)},
       {0, 0}, {{50, 60}, {0, 0}, {0, 0}, {112, 92}}},
  };
  // One pixel per point, used with a scale of 1.0 below, so the expected JPEG sizes can be read
  // directly as differences of page coordinates.
  const ImageConverter picture = PageTextPicture();
  PageTextConvert(Path("bg.rtf"), Options{}, 1, {{"placeBackground", [&](PDF2Document& w) {
                                                    for (const Case& c : cases) {
                                                      SCOPED_TRACE(c.name);
                                                      Options split = w.document->GetOptions();
                                                      split.SetSplitBkgrImage(c.split);
                                                      w.document->SetOptions(split);
                                                      w.page->backgroundRegions.clear();
                                                      // Regions are put in at the front, so the page holds
                                                      // them in reverse of the table, while the parts are
                                                      // expected in the table's order.
                                                      for (const BackgroundRegion& r : c.regions)
                                                        w.page->backgroundRegions.push_front(r);
                                                      w.EncodeBackground(picture, 1.0, c.statistics);
                                                      EXPECT_EQ(PageTextJpegSize(w.backgroundJpeg), c.whole);
                                                      // The loop below indexes the parts by the table's
                                                      // length, so a wrong count has to stop here. The
                                                      // ASSERT leaves the lambda, which also skips the
                                                      // remaining rows.
                                                      ASSERT_EQ(w.backgroundParts.size(), c.parts.size());
                                                      for (std::size_t i = 0; i < c.parts.size(); ++i)
                                                        EXPECT_EQ(PageTextJpegSize(w.backgroundParts[i].jpeg),
                                                                  c.parts[i]);
                                                    }
                                                    // The page is still to be written after this step
                                                    // and must not meet the regions of the last row.
                                                    w.page->backgroundRegions.clear();
                                                  }}});
}

TEST_F(PageTextTest, BackgroundPicturesPlaced) {
  // Page 1 or 2 of a document: where the whole picture and a header-zone part go.
  struct Case {
    const char* name;
    std::uint32_t page;
    std::function<void(Options&)> setup;
    bool headerText;
    // A null pointer in `body` or `header` means that no picture may stand there. Exactly one of
    // the two is set in a row, since the picture goes to one place.
    const char* body;     // in the page body before the walk
    const char* header;   // in the header group
  };
  const auto zones = [](Options& o) {
    o.SetAddHeader(true);
    o.SetHeaderSize(36);
    o.SetAddFooter(true);
    o.SetFooterSize(36);
  };
  // The picture moves to the header when the zones are on and three conditions hold: the page is
  // not the first, unless DrawHeadFootOn1stPage is set; there is header text, unless
  // DrawHeadFootIfNoTokInside is set; and ImagesToHeaderFooter has not been switched off. The rows
  // break or lift one condition at a time.
  const std::vector<Case> cases = {
      {"whole picture, no zones", 1, [](Options&) {}, false, "\\shpz-10000", nullptr},
      {"whole picture to the header on page 2", 2, zones, true, nullptr, "\\shpz-9999"},
      {"page 1 keeps it", 1, zones, true, "\\shpz-10000", nullptr},
      {"page 1 with the option", 1, [&](Options& o) { zones(o); o.SetDrawHeadFootOn1stPage(true); }, true, nullptr,
       "\\shpz-9999"},
      {"no header text", 2, zones, false, "\\shpz-10000", nullptr},
      {"no header text, option on", 2, [&](Options& o) { zones(o); o.SetDrawHeadFootIfNoTokInside(true); }, false,
       nullptr, "\\shpz-9999"},
      {"option ImagesToHeaderFooter off", 2, [&](Options& o) { zones(o); o.SetImagesToHeaderFooter(false); }, true,
       "\\shpz-10000", nullptr},
  };
  const ImageConverter picture = PageTextPicture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options options;
    c.setup(options);
    std::string body, header;
    PageTextConvert(Path(std::string("place") + std::to_string(&c - cases.data()) + ".rtf"), options, 2,
                    {{"placeBackground", [&](PDF2Document& w) {
                        // The step runs for both pages of the document, and just the page named by
                        // the row is tested.
                        if (w.pageNumber != static_cast<std::int32_t>(c.page)) return;
                        // Set by hand in place of the page analysis; no header token exists, so
                        // the flag alone stands for header text.
                        w.page->hasHeader = c.headerText;
                        const PageGraphicsStatistics statistics{.images = 1, .wholePageBackground = true};
                        w.document->imagesToBkgrnd = true;
                        w.EncodeBackground(picture, 1.0, statistics);
                        // The body is read as a slice from this offset, so what the page already
                        // holds cannot satisfy the checks.
                        const std::size_t start = w.rtfBody.MemoryText().size();
                        w.PlaceRtfBackground(statistics, false);
                        body = w.rtfBody.MemoryText().substr(start);
                        // Does by hand what the real background step does after placing a picture.
                        // This is why the same picture is expected at -10000 in the body and at
                        // -9999 in the header.
                        ++w.zCounter;
                        const std::size_t headerStart = w.rtfBody.MemoryText().size();
                        w.WriteRtfHeaderFooter(nullptr);
                        header = w.rtfBody.MemoryText().substr(headerStart);
                        // Takes both trial pieces off again from `start`, so the page is finished
                        // as if neither had been written.
                        w.rtfBody.RemoveTail(w.rtfBody.MemoryText().size() - start);
                      }}});
    if (c.body) {
      EXPECT_NE(body.find(c.body), std::string::npos) << body.substr(0, 300);
      // The whole letter page in twips: 612 * 20 = 12240 and 792 * 20 = 15840.
      EXPECT_NE(body.find("\\shpleft0\\shptop0\\shpright12240\\shpbottom15840"), std::string::npos);
    } else {
      EXPECT_EQ(body, "");
    }
    if (c.header) {
      // Searching backwards from position 0 makes this a prefix test: the header group must open
      // the output, and the picture must be the first thing in it after the line spacing.
      EXPECT_EQ(header.rfind("\n{\\header\\pard\\sl-240{\\shp", 0), 0u) << header.substr(0, 300);
      EXPECT_NE(header.find(c.header), std::string::npos);
    } else {
      EXPECT_EQ(header.find("\\shp"), std::string::npos);
    }
  }
}

// The header zone's exact line spacing is written in whole twips from the option's size: a
// fraction, a value below zero or a huge one would end the control word and show as text.
TEST_F(PageTextTest, HeaderLineSpacingInWholeTwips) {
  // Points times 20, rounded: 12.34 * 20 = 246.8 becomes 247. A spacing of -12 gives the same 240
  // as 12, and a huge value stops at 31680 twips, which is 22 inches.
  const std::pair<double, const char*> cases[] = {
      {12, "\n{\\header\\pard\\sl-240"},
      {12.34, "\n{\\header\\pard\\sl-247"},
      {-12, "\n{\\header\\pard\\sl-240"},
      {1e9, "\n{\\header\\pard\\sl-31680"},
  };
  for (const auto& [spacing, expected] : cases) {
    SCOPED_TRACE(spacing);
    Options options;
    options.SetAddHeader(true);
    options.SetHeaderSize(36);
    options.SetHeaderLineSpacing(spacing);
    std::string header;
    PageTextConvert(Path("spacing.rtf"), options, 1, {{"placeBackground", [&](PDF2Document& w) {
                                                         const std::size_t start = w.rtfBody.MemoryText().size();
                                                         w.WriteRtfHeaderFooter(nullptr);
                                                         header = w.rtfBody.MemoryText().substr(start);
                                                       }}});
    // The rows share one file name, so the file is removed to let the next row start without it.
    std::filesystem::remove(Path("spacing.rtf"));
    EXPECT_EQ(header.rfind(expected, 0), 0u) << header;
    // The number ends there: no further digit, point or exponent.
    const std::size_t end = std::string_view(expected).size();
    // Makes sure that a character follows the expected prefix before it is read.
    ASSERT_LT(end, header.size());
    // The prefix test alone would accept \sl-2400 for \sl-240, or a fraction such as \sl-240.5;
    // looking at the next character rules these out.
    EXPECT_EQ(std::string_view("0123456789.e+").find(header[end]), std::string_view::npos) << header;
    EXPECT_EQ(Velmora::Testing::RtfControlWordReport(header), "");
  }
}

// The pages are drawn without tokens, and a row's own step installs the chain in place of the
// paragraph building. The guard and the text walk are the writer's real ones, run after it in that
// order.
TEST_F(PageTextTest, WalkOverFixtureChains) {
  for (const PageTextWalkCase& c : PageTextWalkCases()) {
    SCOPED_TRACE(c.name);
    Options options;
    c.setup(options);
    const std::string rtf =
        PageTextConvert(Path(std::string("walk") + std::to_string(&c - PageTextWalkCases().data()) + ".rtf"), options,
                        c.pages,
                        {{"buildParagraphs", c.page},
                         {"guardPage", [](PDF2Document& w) { w.GuardPage(); }},
                         {"writePageText", [](PDF2Document& w) { w.WritePageText(); }}});
    // The whole RTF is added to a failure, since a missing string says little without the text
    // around it.
    for (const std::string& part : c.present) EXPECT_NE(rtf.find(part), std::string::npos) << part << "\n" << rtf;
    for (const std::string& part : c.absent) EXPECT_EQ(rtf.find(part), std::string::npos) << part << "\n" << rtf;
    for (const auto& [part, count] : c.counts) EXPECT_EQ(PageTextCount(rtf, part), count) << part << "\n" << rtf;
  }
}

TEST_F(PageTextTest, WalkReplayedInPublisherAndPowerPoint) {
  // The walk's rows converted by Publisher (layouts 2 and 3) and PowerPoint with the
  // applications' own page steps, each compared call by call with its transcript: a page or
  // slide per page, no header, footer or section of the word processors, no text on a page
  // whose guard dropped it, the story's opening paragraph of 12 points only after a graphics
  // step, the save.
  const struct {
    const char* transcripts;
    std::int32_t mode;
    const char* extension;
  } outputs[] = {{"walk-publisher2.txt", 13, ".pub"}, {"walk-publisher3.txt", 14, ".pub"}, {"walk-powerpoint.txt", 17, ".ppt"}};
  for (const auto& output : outputs) {
    OfficeTranscripts transcripts(output.transcripts, dir_);
    // Counts the replayed rows of one output, so its files are numbered from 1 without gaps for
    // the rows left out.
    int n = 0;
    for (const PageTextWalkCase& c : PageTextWalkCases()) {
      if (!c.replayed) continue;
      transcripts.Replay(c.name, [&] {
        Options options;
        c.setup(options);
        // Set up as in PageTextConvert, which cannot serve here because it writes RTF and reads
        // the file back as text.
        FixtureDocument document(std::vector<PageSpec>(c.pages), options);
        document.SetDrawer(std::make_shared<TokenDrawer>(&document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{}));
        document.SelectAllPages();
        AddFixtureFont(document, {u"Liberation Serif", 12});
        // Besides the steps of the RTF walk, the application's start, page start and finish run
        // for real, so their calls are part of what the transcript is compared with.
        RecordingSteps steps({{"startApplication", [](PDF2Document& w) { w.StartApplication(); }},
                              {"startApplicationPage", [](PDF2Document& w) { w.StartApplicationPage(); }},
                              {"buildParagraphs", c.page},
                              {"guardPage", [](PDF2Document& w) { w.GuardPage(); }},
                              {"writePageText", [](PDF2Document& w) { w.WritePageText(); }},
                              {"finishApplication", [](PDF2Document& w) { w.FinishApplication(); }}});
        // An engine error becomes a failure of this row and does not leave the lambda, so the
        // comparison with the transcript and the later rows still take place.
        try {
          PDF2Document(&document, output.mode, Wide("walk" + std::to_string(++n) + output.extension), nullptr);
        } catch (const Error& e) {
          ADD_FAILURE() << e.GetFunction() << " " << e.GetCode() << " " << e.GetDescription();
        }
      });
    }
  }
}

TEST_F(PageTextTest, PositionedHeadMovedForAnchoringAndRestored) {
  Options options;
  options.SetAnchorGraphicsToPar(true);
  std::vector<std::u16string> during, after;
  // Lists the texts in chain order from the first sequence token, which is the order that the
  // anchoring changes.
  const auto texts = [](PDF2Document& w, std::vector<std::u16string>& out) {
    for (Token* t = w.page->tokenizer->firstSequenceToken; t; t = t->next) out.push_back(t->text);
  };
  PageTextConvert(Path("anchor.rtf"), options, 1,
                  {{"buildParagraphs",
                    [](PDF2Document& w) {
                      // The head is the token to be set apart. Its top of 300 lies between "first"
                      // at 100 and "last" at 400.
                      Token* chain = PageTextChain({{u"apart", 2, 72, 300, 0, 310},
                                                    {u"first", 2, 72, 100, 0, 110, 2},
                                                    {u"last", 2, 72, 400, 0, 410, 3}});
                      chain->isApart = true;
                      w.ReplaceParagraphChain(chain);
                    }},
                   {"placeBackground",
                    [&](PDF2Document& w) {
                      w.PlaceBackground();
                      // Taken right after the background step, because the chain stays rearranged
                      // until the page text has been written.
                      texts(w, during);
                    }},
                   {"writePageText", [&](PDF2Document& w) {
                      w.WritePageText();
                      texts(w, after);
                    }}});
  // While graphics are placed, an ordinary token leads the chain and the set-apart one stands
  // second; the text step then has to bring back the order in which the chain was built.
  EXPECT_EQ(during, (std::vector<std::u16string>{u"first", u"apart", u"last"}));
  EXPECT_EQ(after, (std::vector<std::u16string>{u"apart", u"first", u"last"}));
}

TEST_F(PageTextTest, CopiesInDrawingOrder) {
  std::vector<std::u16string> order;
  PageTextConvert(Path("copies.rtf"), Options{}, 1,
                  {{"writePageText", [&](PDF2Document& w) {
                      // Gives a, b, c and d the orders 3, 1, 2 and 1. Sorting yields b, d, c, a:
                      // the two tokens with order 1 keep their order in the chain.
                      const std::int32_t orders[] = {3, 1, 2, 1};
                      std::size_t k = 0;
                      // The bound on `k` keeps the index inside the four orders even if the page
                      // held more tokens.
                      for (Token* t = w.page->tokenizer->firstToken; t && k < 4; t = t->next) t->drawOrder = orders[k++];
                      w.CopyPageTokens();
                      for (Token* t = w.copiedTokens; t; t = t->next) order.push_back(t->text);
                    }}},
                  {{1, {{u"a"}, {u"b", 2, 100}, {u"c", 2, 130}, {u"d", 2, 160}}}});
  EXPECT_EQ(order, (std::vector<std::u16string>{u"b", u"d", u"c", u"a"}));
}

TEST_F(PageTextTest, PositionedBoxes) {
  struct Case {
    const char* name;
    std::u16string text;
    // In points. For an upright box 100 becomes 2000 twips less 140, so 1860. In the capped row
    // 1500 becomes 30000 - 140 = 29860, while the right edge stops at 31680.
    float left;
    // Slanted angles are written as WordArt, whose rotation is 360 less the angle in units of
    // 1/65536 degree: 45 gives 315 * 65536 = 20643840. The table expects 400 to be reduced to 40
    // first, while 500 and 725 are used as they are and give negative values, such as (360 - 500)
    // * 65536 = -9175040.
    std::int32_t angle;
    std::vector<std::string> present;
    // Writing a box may change the token itself, so its rotation is checked afterwards: 400 comes
    // back as 40.
    std::int32_t angleAfter;
  };
  // Every token: top 90, baseline 100 (h 10), 40 points wide, font size 12; "." measures below 5
  // points, so the scale is 100.
  const std::vector<Case> cases = {
      {"angle 0", u".", 100, 0,
       {"\\shpleft1860\\shptop1820\\shpright4000\\shpbottom2200", "\\shpz10001\\shplid10001", "\\sl177 ",
        "{\\sp{\\sn fBehindDocument}{\\sv 0}}"},
       0},
      {"angle 90", u".", 100, 90,
       {"\\shpleft1800\\shptop0\\shpright2200\\shpbottom2000", "\\sl240 ", "{\\sp{\\sn txflTextFlow}{\\sv 2}}",
        "{\\sp{\\sn dxTextLeft}{\\sv 0}}"},
       90},
      {"edges capped", u".", 1500, 0, {"\\shpleft29860\\shptop1820\\shpright31680\\shpbottom2200"}, 0},
      {"angle 45 as WordArt", u".", 100, 45,
       {"{\\sp{\\sn shapeType}{\\sv 136}}", "{\\sp{\\sn rotation}{\\sv 20643840}}", "\\shplid10001"}, 45},
      {"angle 400 reduced", u".", 100, 400, {"{\\sp{\\sn rotation}{\\sv 20971520}}"}, 40},
      {"angle 500 kept, unturned box", u".", 100, 500,
       {"\\shpleft2000\\shptop1850\\shpright2800\\shpbottom2050", "{\\sp{\\sn rotation}{\\sv -9175040}}"}, 500},
      {"angle 725 kept", u".", 100, 725, {"{\\sp{\\sn rotation}{\\sv -23920640}}"}, 725},
      {"WordArt text escaped", u"a{b}\\c\x01\u00e9\u20ac\U0001D11E", 100, 30,
       {"{\\sp{\\sn gtextUNICODE}{\\sv a\\{b\\}\\\\c\\u233?\\u8364?\\u-10188?\\u-8930?}}"}, 30},
  };
  PageTextConvert(Path("boxes.rtf"), Options{}, 1, {{"writePageText", [&](PDF2Document& w) {
                                                       for (const Case& c : cases) {
                                                         SCOPED_TRACE(c.name);
                                                         Token* t = MakeFixtureToken({c.text, 2, c.left, 90,
                                                                                      c.left + 40, 100});
                                                         t->rotation = c.angle;
                                                         const std::size_t start = w.rtfBody.MemoryText().size();
                                                         w.WritePositionedBox(*t, false);
                                                         // Just this call's output, so a string left by an
                                                         // earlier row cannot pass for this one.
                                                         const std::string box = w.rtfBody.MemoryText().substr(start);
                                                         for (const std::string& part : c.present)
                                                           EXPECT_NE(box.find(part), std::string::npos) << part << "\n" << box;
                                                         EXPECT_EQ(t->rotation, c.angleAfter);
                                                         // The token never joined a chain or an analyser, so
                                                         // nothing else frees it.
                                                         delete t;
                                                       }
                                                     }}});
}

TEST_F(PageTextTest, RotatedTextAngles) {
  PageTextConvert(Path("wordart.rtf"), Options{}, 1, {{"writePageText", [&](PDF2Document& w) {
                                                         // The same rotation formula, 360 less the angle
                                                         // times 65536, but the sign is ignored: 90 and -90
                                                         // both give 270 * 65536 = 17694720. An angle of 0 is
                                                         // written as a full 360 rather than 0, and 270 gives
                                                         // 90 * 65536 = 5898240.
                                                         for (const auto& [angle, value] :
                                                              {std::pair{90, "17694720"}, {-90, "17694720"},
                                                               {0, "23592960"}, {270, "5898240"}}) {
                                                           Token* t = MakeFixtureToken({u"w"});
                                                           t->rotation = angle;
                                                           const std::size_t start = w.rtfBody.MemoryText().size();
                                                           // The four coordinates are arbitrary, since just the
                                                           // rotation property is looked at.
                                                           w.WriteRotatedText(1, 2, 3, 4, false, *t);
                                                           const std::string art = w.rtfBody.MemoryText().substr(start);
                                                           EXPECT_NE(art.find(std::string("{\\sp{\\sn rotation}{\\sv ") +
                                                                              value + "}}"),
                                                                     std::string::npos)
                                                               << angle;
                                                           delete t;
                                                         }
                                                       }}});
}

TEST_F(PageTextTest, ZoneTextOnceInItsZone) {
  // A header and a footer line of the chain, and a turned word set apart by the analysis in each
  // zone: the zone lines become zone boxes inside their groups, the turned words positioned boxes
  // after the page text.
  Options options;
  // Zones of 36 points on a page 792 high: the header reaches down to 36 and the footer starts at
  // 756.
  options.SetAddHeader(true);
  options.SetHeaderSize(36);
  options.SetAddFooter(true);
  options.SetFooterSize(36);
  options.SetDrawHeadFootOn1stPage(true);
  const std::string rtf = PageTextConvert(
      Path("zones.rtf"), options, 1,
      {{"buildParagraphs",
        [](PDF2Document& w) {
          // "Head" starts at x = 3, which is 60 twips; less the 140 that a box extends to the left
          // this gives the -80 checked at the end.
          Token* chain = PageTextChain({{u"Head", 2, 3, 10, 0, 20}, {u"Body", 2, 72, 300, 0, 310},
                                        {u"Foot", 2, 72, 770, 0, 780}, {u"Side", 2, 72, 740, 0, 750}});
          // Kind 1 marks header text and 2 footer text. "Side" lies at 740, above the footer's
          // start at 756, so here its mark and not its height makes it footer text.
          chain->headerFooterKind = 1;
          chain->next->next->headerFooterKind = 2;
          chain->next->next->next->headerFooterKind = 2;
          chain->next->next->next->rotation = 270;
          for (Token* t = chain; t; t = t->next) {
            // "Body" has kind 0 and stays selected, so it alone is written in the flow.
            if (t->headerFooterKind == 0) continue;
            t->isApart = true;
            t->isSelected = false;
          }
          w.ReplaceParagraphChain(chain);
          w.page->hasHeader = w.page->hasFooter = true;
          Tokenizer& analyser = *w.page->tokenizer;
          // These two go to the analyser's own tokens and not into the chain, and they carry no
          // zone mark; that is why they are expected behind the page text although they lie in the
          // zones.
          for (const auto& [text, top] : {std::pair{u"TurnedHead", 5.0f}, {u"TurnedFoot", 770.0f}}) {
            Token* turned = AppendToken(analyser, MakeFixtureToken({text, 2, 300, top, 0, top + 10}));
            turned->isApart = turned->isBlank = true;
            turned->rotation = 90;
          }
          // Counts the two turned words by hand. The three zone lines are set apart as well but
          // are not included.
          w.positionedTokenCount = 2;
        }},
       {"writePageText", [](PDF2Document& w) { w.WritePageText(); }}});
  const std::size_t header = rtf.find("{\\header\\pard\\sl-240");
  const std::size_t footer = rtf.find("{\\footer ");
  const std::size_t body = rtf.find("Body");
  // These stop the test before the order checks, where a position that was not found would compare
  // as the largest number and mislead.
  ASSERT_NE(header, std::string::npos) << rtf;
  ASSERT_NE(footer, std::string::npos) << rtf;
  ASSERT_NE(body, std::string::npos) << rtf;
  // The space in front and the paragraph end behind make the match exact; a plain search for
  // "Head" would also count "TurnedHead".
  for (const char* word : {"Head", "Foot", "Side", "TurnedHead", "TurnedFoot"})
    EXPECT_EQ(PageTextCount(rtf, std::string(" ") + word + "{\\par}"), 1u) << word << "\n" << rtf;
  const auto at = [&](const char* word) { return rtf.find(std::string(" ") + word + "{\\par}"); };
  EXPECT_GT(at("Head"), header);
  EXPECT_LT(at("Head"), footer);
  EXPECT_GT(at("Foot"), footer);
  EXPECT_LT(at("Foot"), body);
  EXPECT_GT(at("TurnedHead"), body);
  EXPECT_GT(at("TurnedFoot"), body);
  // The header box at x1 = 3 starts 80 twips left of the page; zone boxes carry id 10002.
  EXPECT_NE(rtf.find("\\shpleft-80\\shptop"), std::string::npos);
  // Three zone boxes, for "Head", "Foot" and "Side", against two positioned boxes for the turned
  // words, so no word has changed from one way of writing to the other.
  EXPECT_EQ(PageTextCount(rtf, "\\shplid10002"), 3u);
  EXPECT_EQ(PageTextCount(rtf, "\\shplid10001"), 2u);
  // Text flow 3 comes from "Side", turned by 270 degrees; an angle of 90 gives flow 2, as the
  // positioned boxes above show.
  EXPECT_NE(rtf.find("{\\sp{\\sn txflTextFlow}{\\sv 3}}"), std::string::npos);
}

}  // namespace Velmora::Tolk::Testing
