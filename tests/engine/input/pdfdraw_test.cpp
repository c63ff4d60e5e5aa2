// The PDF page drawer: the operator dispatch and drawing state of an analysis walk, picture
// drawings through the renderer with the drawer as monitor, the conversion page's Render and
// content kind, the named-resource table, failures and hostile pages.
#include "engine/input/pdfdraw.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/error.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/graphicsstate.h"
#include "engine/input/pdffont.h"
#include "engine/input/pdfform.h"
#include "engine/input/pdfimage.h"
#include "engine/input/pdfpage.h"
#include "engine/input/pdfresource.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/imageconverter.h"
#include "pdf/content/content.h"
#include "pdf/content/operator.h"
#include "pdf/dal/document.h"
#include "pdf/error.h"
#include "pdf/io/membuffer.h"
#include "pdf/typed/resources/colorspace.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/base/recordingmonitor.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Tolk::Testing {
namespace {

namespace fs = std::filesystem;
namespace DAL = Mosk::DAL;

// One page of `content`, its resources and page-dictionary extras given as PDF text.
struct DrawPageSpec {
  std::string content;
  // BuildPages reads an empty string here as "write no /Resources entry at all", which is a
  // different page from one with the empty dictionary.
  std::string resources = "<< >>";
  // A spec that sets this replaces the default whole, so it has to bring its own /MediaBox; the
  // UserUnit and Rotate pages further down repeat it for that reason.
  std::string extra = "/MediaBox [0 0 612 792]";
  // One version serves a whole file: BuildPages takes it from the first spec and ignores it in the
  // later ones.
  std::string version = "1.7";
  // Objects added before the page's own, numbered from 3 for the first page.
  std::vector<std::string> objects = {};
};

// Builds small PDF files in the scratch directory and opens them as engine documents. Tests with
// one page go through BuildPage, which hands a one-element list to BuildPages, which in turn ends
// in BuildFile.
class PdfDrawTest : public Mosk::DAL::Testing::DalTest {
 protected:
  std::unique_ptr<PDF::Document> BuildFile(const fs::path& path, const Options& options = {}) {
    const std::shared_ptr<DAL::Document> pdf(Open(path, false, "").release());
    return std::make_unique<PDF::Document>(options, pdf, 0, nullptr);
  }

  // The catalog and the Pages node are reserved first and take numbers 1 and 2, so a spec can name
  // its extra objects in advance. With two extra objects the first page gets 3 and 4 for them, 5
  // for its content stream and 6 for itself; a second page's objects then start at 7. The list
  // must not be empty, since the version comes from its first element.
  std::unique_ptr<PDF::Document> BuildPages(const std::vector<DrawPageSpec>& specs, const Options& options = {}) {
    Mosk::DAL::Testing::MiniPdf file;
    const int catalog = file.Reserve();
    const int root = file.Reserve();
    std::string kids;
    for (const DrawPageSpec& spec : specs) {
      for (const std::string& object : spec.objects) file.Add(object);
      // /Length counts the content alone; the line break before endstream is not part of the
      // stream.
      const int stream = file.Add("<< /Length " + std::to_string(spec.content.size()) + " >>\nstream\n" +
                                  spec.content + "\nendstream");
      const std::string resources = spec.resources.empty() ? "" : " /Resources " + spec.resources;
      const int page = file.Add("<< /Type /Page /Parent " + file.Ref(root) + " " + spec.extra + resources +
                                " /Contents " + file.Ref(stream) + " >>");
      kids += file.Ref(page) + " ";
    }
    // The reserved objects are filled in last, because the Kids list is complete only after the
    // loop.
    file.Set(catalog, "<< /Type /Catalog /Pages " + file.Ref(root) + " >>");
    file.Set(root, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(specs.size()) + " >>");
    // The counter gives each build in a test its own name (draw1.pdf, draw2.pdf), so a second
    // document does not overwrite the file of one that is still open.
    return BuildFile(WriteScratch("draw" + std::to_string(++files_) + ".pdf", file.Bytes(catalog, specs[0].version)),
                     options);
  }

  std::unique_ptr<PDF::Document> BuildPage(const DrawPageSpec& spec, const Options& options = {}) {
    return BuildPages({spec}, options);
  }

  int files_ = 0;
};

// Options with text kept out of page pictures entirely.
Options DrawNoTextPictureOptions() {
  Options options;
  options.SetRotatedCharsToBkgrnd(false);
  options.SetUnrecgnCharsAsImage(false);
  return options;
}

// A drawer whose handler fails on the operator with the given 1-based number.
class DrawFailingAt : public PDF::Draw {
 public:
  // The number is compared with the drawer's own operator count inside the handler. The flag picks
  // the failure: an ordinary exception, after which the drawing is expected to go on, or
  // std::bad_alloc, which is expected to end it.
  DrawFailingAt(PDF::Document* document, std::int32_t at, bool outOfMemory)
      : PDF::Draw(document), at_(at), outOfMemory_(outOfMemory) {}

 protected:
  bool HandleOperator(const Operator& op, bool listed) override {
    // The throw comes before the base handler, so the chosen operator has no effect on the drawing
    // state.
    if (GetOperatorCount() == at_) {
      if (outOfMemory_) throw std::bad_alloc();
      throw std::runtime_error("handler failed");
    }
    return PDF::Draw::HandleOperator(op, listed);
  }

 private:
  std::int32_t at_;
  bool outOfMemory_;
};

// A drawer that keeps a copy of the current path after every operator: the drawing empties it
// at its end.
class DrawKeepingPath : public PDF::Draw {
 public:
  using PDF::Draw::Draw;
  agg::path_storage lastPath;

 protected:
  bool HandleOperator(const Operator& op, bool listed) override {
    // The copy has to follow the base call, so that it includes what this operator added; the
    // base's answer is handed on unchanged.
    const bool paint = PDF::Draw::HandleOperator(op, listed);
    lastPath = GetPath();
    return paint;
  }
};

// An exception_ptr can only be looked into by throwing it again. Exceptions other than Error give
// -1. The pointer must not be null, which rethrow_exception does not allow.
std::int32_t DrawErrorCode(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Error& e) {
    return e.GetCode();
  } catch (...) {
    return -1;
  }
}

std::string DrawRepeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The content is unbalanced both ways: the third Q has nothing to restore, and two q are still
// open at the end. The surplus Q must not count as a failure, and the open ones must be gone from
// the stack afterwards. The count is 5 for the first q and Q run, 3 for m, l and S, 2 for q q and
// 1 for cm, which makes 11.
TEST_F(PdfDrawTest, AnalysisWalkCountsEveryOperatorAndEndsWithAnEmptyStack) {
  const auto document = BuildPage({"q q Q Q Q 0 0 m 10 10 l S q q 1 0 0 1 5 5 cm"});
  PDF::Draw& draw = *document->GetPDFDrawer();
  draw.DrawThePage(1, 1, false, true, false, 1, nullptr);
  const auto content = document->GetCore()->GetContent(document->GetPDFPage(1)->GetPageDictionary());
  EXPECT_EQ(draw.GetOperatorCount(), static_cast<std::int32_t>(content->GetOperators().operators.size()));
  EXPECT_EQ(draw.GetOperatorCount(), 11);
  EXPECT_EQ(draw.GetStateStackSize(), 0u);
  EXPECT_EQ(draw.GetSkippedOperators(), 0u);
  EXPECT_TRUE(document->GetPage(1)->tokenizer->tokensDone);
}

// One document and one drawer serve the whole table, with the page's operators exchanged before
// each drawing. The cases therefore also show that state left by one drawing, such as a matrix or
// an alpha, does not reach the next.
TEST_F(PdfDrawTest, DrawingStateCases) {
  const auto document = BuildPage({"", "<< /ExtGState << /Half << /ca 0.5 /CA 0.25 >> >> >>"});
  DrawKeepingPath draw(document.get());
  const std::shared_ptr<PDF::Page> page = document->GetPDFPage(1);
  // Matrices are compared with this one rather than with the identity, because a drawing starts
  // from the transformation that puts the page box in place.
  const agg::trans_affine initial = PDF::InitialPageTransform(*page);
  struct Case {
    const char* content;
    std::function<void(const DrawKeepingPath&)> check;
  };
  const std::vector<Case> cases = {
      {"q 2 0 0 2 0 0 cm Q Q",
       [&](const DrawKeepingPath& d) { EXPECT_TRUE(d.GetState()->ctm.is_equal(initial)); }},
      {"1 0 0 1 0 0 cm", [&](const DrawKeepingPath& d) { EXPECT_TRUE(d.GetState()->ctm.is_equal(initial)); }},
      // The later cm acts first: (1, 0) moves by 10 and then doubles.
      {"2 0 0 2 0 0 cm 1 0 0 1 10 0 cm",
       [&](const DrawKeepingPath& d) {
         // In user space (1, 0) becomes 11 after the move and 22 after the doubling. The full
         // matrix must therefore take it to where the initial transformation alone takes (22, 0).
         double x = 1, y = 0, ex = 22, ey = 0;
         d.GetState()->ctm.transform(&x, &y);
         initial.transform(&ex, &ey);
         EXPECT_DOUBLE_EQ(x, ex);
         EXPECT_DOUBLE_EQ(y, ey);
       }},
      {"10 10 -5 -5 re",
       [&](const DrawKeepingPath& d) {
         const agg::path_storage& path = d.lastPath;
         // A negative width and height are kept as given: the corners run (10, 10), (5, 10), (5,
         // 5), (10, 5), and the fifth vertex closes the figure. Vertex 2 is the corner opposite
         // the start.
         ASSERT_EQ(path.total_vertices(), 5u);
         double x, y;
         EXPECT_EQ(path.vertex(0, &x, &y), unsigned(agg::path_cmd_move_to));
         EXPECT_EQ(path.vertex(2, &x, &y), unsigned(agg::path_cmd_line_to));
         EXPECT_DOUBLE_EQ(x, 5);
         EXPECT_DOUBLE_EQ(y, 5);
         EXPECT_TRUE(agg::is_close(path.vertex(4, &x, &y)));
       }},
      {"1 1 2 2 v",
       [&](const DrawKeepingPath& d) {
         // The curve comes without a current point. It is still added, already flattened to line
         // segments and with no move_to in front, and ends at its last operand pair.
         const agg::path_storage& path = d.lastPath;
         ASSERT_GT(path.total_vertices(), 0u);
         for (unsigned i = 0; i < path.total_vertices(); ++i) {
           double x, y;
           EXPECT_EQ(path.vertex(i, &x, &y), unsigned(agg::path_cmd_line_to));
         }
         EXPECT_DOUBLE_EQ(path.last_x(), 2);
         EXPECT_DOUBLE_EQ(path.last_y(), 2);
       }},
      {"1 1 3 3 y", [&](const DrawKeepingPath& d) { EXPECT_DOUBLE_EQ(d.lastPath.last_x(), 3); }},
      {"/Half gs",
       [&](const DrawKeepingPath& d) {
         // Alpha sits in the top byte and is cut, not rounded: 0.5 * 255 = 127.5 gives 0x7f and
         // 0.25 * 255 = 63.75 gives 0x3f. The lower bytes stay 0 for black. Here ca goes to
         // filling and CA to stroking.
         EXPECT_EQ(d.GetState()->fillColour, 0x7f000000u);
         EXPECT_EQ(d.GetState()->strokeColour, 0x3f000000u);
       }},
      {"50 Tz", [&](const DrawKeepingPath& d) { EXPECT_DOUBLE_EQ(d.GetState()->horizontalScale, 0.5); }},
      {"2 Tc 3 Tw 4 TL 5 Ts 6 Tr 7 w",
       [&](const DrawKeepingPath& d) {
         const PDF::GraphicsState& s = *d.GetState();
         // The operands are all different, so a value stored in the wrong field shows up. The 6 of
         // Tr is checked on its own below because the render mode is not in this list.
         EXPECT_EQ(std::vector<double>({s.charSpacing, s.wordSpacing, s.leading, s.rise, s.lineWidth}),
                   std::vector<double>({2, 3, 4, 5, 7}));
         EXPECT_EQ(s.renderMode, 6);
       }},
      {"/Half gs q 1 0 0 rg Q", [&](const DrawKeepingPath& d) { EXPECT_EQ(d.GetState()->fillColour, 0x7f000000u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    // The page's content is replaced in the cache: the drawer takes whatever the page holds.
    page->ResetAnalysis(true, true);
    // The reference matters: loading into a copy would leave the cached content, and so the
    // drawing, as it was.
    auto& operators = document->GetCore()->GetContent(page->GetPageDictionary())->GetOperators();
    const std::string text = c.content;
    operators.Load(std::make_shared<Mosk::IO::ConstMemBuffer>(text.data(), text.size()));
    draw.DrawThePage(1, 1, false, true, false, 1, nullptr);
    // Some cases expect an unchanged state, which an operator dropped by an error would also leave
    // behind. This check rules that out.
    EXPECT_EQ(draw.GetSkippedOperators(), 0u);
    c.check(draw);
  }
}

// The sizes follow from points * resolution / 72: at 150 dpi 612 points give 1275 pixels and 792
// give 1650. A stride is the width times 1 for gray or 3 for colour, with no padding, so 1275
// gives 3825. Rotations of 90 and 270 swap the sides, and 720 counts as no turn.
TEST_F(PdfDrawTest, RenderSizesRowsAndRotation) {
  const auto document = BuildPage({"0 0 0 rg 0 0 10 10 re f"});
  const std::shared_ptr<PDF::Page> page = document->GetPDFPage(1);
  struct Case {
    std::uint16_t rotation, resolution;
    bool colour;
    std::uint32_t width, height, stride;
  };
  for (const Case& c : std::vector<Case>{{0, 72, false, 612, 792, 612},
                                         {90, 72, false, 792, 612, 792},
                                         {720, 72, true, 612, 792, 1836},
                                         {0, 150, true, 1275, 1650, 3825},
                                         {270, 150, false, 1650, 1275, 1650}}) {
    SCOPED_TRACE(std::to_string(c.rotation) + " " + std::to_string(c.resolution));
    std::uint32_t width = 0, height = 0, stride = 0;
    const auto pixels = page->Render(0, 0, 612, 792, c.rotation, c.resolution, c.colour, width, height, stride);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(stride, c.stride);
    if (c.rotation % 360 == 0) {
      // The filled square sits at the bottom left of the page: the last row starts black.
      const std::uint8_t* last = pixels.get() + std::size_t(height - 1) * stride;
      EXPECT_EQ(last[0], 0);
      EXPECT_EQ(pixels[0], 255);
    }
  }
  std::uint32_t width = 0, height = 0, stride = 0;
  // Three calls that must be refused: a rotation that is no quarter turn, a horizontal range
  // running from 10 back to 5, and a resolution that would ask for about 557,000 by 721,000
  // pixels.
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { page->Render(0, 0, 612, 792, 100, 72, false, width, height, stride); },
           [&] { page->Render(10, 0, 5, 792, 0, 72, false, width, height, stride); },
           [&] { page->Render(0, 0, 612, 792, 0, 65535, true, width, height, stride); }}) {
    try {
      call();
      ADD_FAILURE() << "accepted";
    } catch (const Error& error) {
      // The code is checked as well as the throw, so a size that fails later for lack of memory
      // would not pass as a refused parameter.
      EXPECT_EQ(error.GetCode(), ERR_WRONG_PARAM);
    }
  }
}

TEST_F(PdfDrawTest, PageWithoutResourcesDrawsAsNoText) {
  // The empty second field leaves /Resources out of the page, and the Pages node that BuildPages
  // writes has none to inherit either.
  const auto document = BuildPage({"0 0 m 10 10 l S", ""});
  // Although the page has a line to draw, it is classed as type 2 and gets no tokenizer.
  EXPECT_EQ(document->GetPDFPage(1)->GetPageType(), 2);
  EXPECT_EQ(document->GetPage(1)->tokenizer, nullptr);
}

// Looks names up in the page's table directly, then lets a drawing use the same table. The kinds
// differ in how they treat a missing name: colour spaces fall back to gray, fonts to the
// document's default font, images and forms to null, and a graphics state throws.
TEST_F(PdfDrawTest, NamedResourceCases) {
  DrawPageSpec spec{"/F1 12 Tf /F1 10 Tf /Missing gs 0 0 m",
                    "<< /ColorSpace << /CalCMYK /DeviceRGB /Mine [/CalRGB << /WhitePoint [1 1 1] >>] >>"
                    " /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"
                    " /XObject << /Im 3 0 R /Fm 4 0 R >> >>"};
  // The order is fixed by the references in the resources: the image becomes object 3 and the form
  // object 4.
  spec.objects = {"<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray"
                  " /BitsPerComponent 8 /Length 1 >>\nstream\nA\nendstream",
                  "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length 3 >>\nstream\n0 g\nendstream"};
  const auto document = BuildPage(spec);
  const std::shared_ptr<PDF::Resource> table = document->GetPDFPage(1)->GetResourceTable();
  using Space = Mosk::Sarn::ColorSpace;
  EXPECT_EQ(table->GetObjectNamedColorSpace("DeviceRGB")->FamilyCode, Space::kDeviceRGB);
  // The one-letter abbreviation is accepted as a name too.
  EXPECT_EQ(table->GetObjectNamedColorSpace("G")->FamilyCode, Space::kDeviceGray);
  // The dictionary maps this name to DeviceRGB, yet the answer is CMYK: the built-in meaning goes
  // before the page's own entry.
  EXPECT_EQ(table->GetObjectNamedColorSpace("CalCMYK")->FamilyCode, Space::kDeviceCMYK);
  EXPECT_EQ(table->GetObjectNamedColorSpace("Pattern")->FamilyCode, Space::kPattern);
  EXPECT_EQ(table->GetObjectNamedColorSpace("Mine")->FamilyCode, Space::kCalRGB);
  EXPECT_EQ(table->GetObjectNamedColorSpace("Unknown")->FamilyCode, Space::kDeviceGray);
  // Asking twice must give the same object, since the font is kept in the table after the first
  // request.
  EXPECT_EQ(table->GetObjectNamedFont("F1"), table->GetObjectNamedFont("F1"));
  EXPECT_NE(table->GetObjectNamedFont("F1"), document->GetDefaultFont());
  EXPECT_EQ(table->GetObjectNamedFont("Nope"), document->GetDefaultFont());
  // The repeated request checks that a miss gives the same answer the second time.
  EXPECT_EQ(table->GetObjectNamedFont("Nope"), document->GetDefaultFont());
  EXPECT_NE(table->GetObjectNamedImage("Im"), nullptr);
  // Images and forms share the /XObject dictionary, so a name can exist and still be of the other
  // kind; that is answered with null, like a name that does not exist.
  EXPECT_EQ(table->GetObjectNamedForm("Im"), nullptr);
  EXPECT_NE(table->GetObjectNamedForm("Fm"), nullptr);
  EXPECT_EQ(table->GetObjectNamedImage("Fm"), nullptr);
  EXPECT_EQ(table->GetObjectNamedImage("Nope"), nullptr);
  try {
    table->GetObjectNamedExtGState("Missing");
    ADD_FAILURE() << "a missing graphics state was found";
  } catch (const Error& error) {
    EXPECT_EQ(error.GetCode(), ERR_UNKNOWN);
  }
  // Without a dictionary nothing is answered, device names included.
  PDF::Resource bare(document.get(), {});
  EXPECT_TRUE(bare.GetObjectNamedColorSpace("DeviceRGB").IsNull());
  // A missing name in a real table gave the default font above; here there is not even that.
  EXPECT_EQ(bare.GetObjectNamedFont("F1"), nullptr);
  EXPECT_TRUE(bare.GetObjectNamedExtGState("A").IsNull());

  // In a drawing: two Tf share the font; the missing gs is left out, counted and kept as code 1,
  // and the operator after it still counts.
  PDF::Draw& draw = *document->GetPDFDrawer();
  draw.DrawThePage(1, 1, false, true, false, 1, nullptr);
  // The table answers with the very font the drawing selected, so both go through the same stored
  // object. The size comes from the second Tf, 10 rather than 12.
  EXPECT_EQ(draw.GetState()->font, table->GetObjectNamedFont("F1"));
  EXPECT_DOUBLE_EQ(draw.GetState()->fontSize, 10);
  // Tf, Tf, gs and m make 4; the gs that failed is included.
  EXPECT_EQ(draw.GetOperatorCount(), 4);
  EXPECT_EQ(draw.GetSkippedOperators(), 1u);
  EXPECT_EQ(DrawErrorCode(draw.GetFirstSkippedError()), ERR_UNKNOWN);
}

// The same text page is drawn twice. Under options that keep text out of pictures the cropped
// picture must be blank, while the page drawing in mode 2 must contain the text and match Render
// byte for byte.
TEST_F(PdfDrawTest, PictureDrawingsLeaveTextOutOrEqualRender) {
  const std::string text = "BT /F1 24 Tf 72 700 Td (Hello picture) Tj ET";
  const std::string resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  const auto document = BuildPage({text, resources}, DrawNoTextPictureOptions());
  PDF::Draw& draw = *document->GetPDFDrawer();
  // With zeros for the area the picture is expected to cover the page: more than 1000 pixels
  // across 612 points means a resolution above 117 dpi.
  const auto white = draw.CropPageImage(false, true, 0, 0, 0, 0, nullptr, document->GetPage(1));
  ASSERT_NE(white, nullptr);
  EXPECT_GT(white->GetWidth(), 1000);
  EXPECT_GT(white->GetHeight(), 1000);
  const std::uint8_t* pixels = white->GetPixels();
  std::size_t dark = 0;
  for (std::int32_t y = 0; y < white->GetHeight(); ++y) {
    // Counts channel bytes, three to a pixel, that are not full white. Rows are addressed through
    // GetRowBytes because they may be longer than the pixels in them.
    for (std::int32_t x = 0; x < white->GetWidth() * 3; ++x) dark += pixels[std::size_t(y) * white->GetRowBytes() + x] != 255;
  }
  EXPECT_EQ(dark, 0u);

  const auto full = draw.DrawThePage(1, 2, false, false, false, 1, nullptr);
  std::uint32_t width = 0, height = 0, stride = 0;
  // 150 dpi in colour is what mode 2 draws at, so the sizes agree without scaling.
  const auto rendered = document->GetPDFPage(1)->Render(0, 0, 612, 792, 0, 150, true, width, height, stride);
  ASSERT_EQ(full->GetWidth(), static_cast<std::int32_t>(width));
  ASSERT_EQ(full->GetHeight(), static_cast<std::int32_t>(height));
  std::size_t differing = 0, inked = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < stride; ++x) {
      const std::uint8_t a = full->GetPixels()[std::size_t(y) * full->GetRowBytes() + x];
      // The two pictures may differ in row length, so each is indexed with its own; x runs over
      // the tightly packed row of Render.
      differing += a != rendered[std::size_t(y) * stride + x];
      inked += a != 255;
    }
  }
  // Without this, two blank pictures would count as equal.
  EXPECT_GT(inked, 0u);
  EXPECT_EQ(differing, 0u);
  // The analysis is done now: a picture drawing makes no glyph collection.
  ASSERT_TRUE(document->GetPage(1)->tokenizer->tokensDone);
  draw.DrawThePage(1, 2, false, false, false, 1, nullptr);
  EXPECT_EQ(draw.glyphs, nullptr);
}

// Type 3 glyphs and forms are entered and left again while a page is drawn. After each page the
// depth and the form stack must be back at zero and the page's own resource table current again,
// or the next page would look names up in the wrong table.
TEST_F(PdfDrawTest, NestingStaysBalancedInPictureDrawings) {
  const fs::path data = fs::path(QUARLIN_TEST_DATA_DIR) / "render";
  for (const fs::path& file : {data / "text" / "ps-type3.pdf", data / "images" / "forms.pdf"}) {
    SCOPED_TRACE(file.string());
    const auto document = BuildFile(file);
    PDF::Draw& draw = *document->GetPDFDrawer();
    for (std::uint32_t n = 1; n <= document->GetNumberOfPages(); ++n) {
      EXPECT_NE(draw.DrawThePage(n, 2, false, false, false, 1, nullptr), nullptr);
      EXPECT_EQ(draw.GetType3Depth(), 0);
      EXPECT_EQ(draw.GetFormResourceStackSize(), 0u);
      EXPECT_EQ(draw.GetResourceTable(), document->GetPDFPage(n)->GetResourceTable());
    }
  }
  const auto document = BuildPage({""});
  PDF::Draw draw(document.get());
  // A fresh drawer has nothing entered, so both exits must report an inconsistency instead of
  // taking something from an empty stack.
  for (const auto& exit : std::vector<std::function<void()>>{[&] { draw.ExitingType3Glyph(); },
                                                              [&] { draw.ExitingXObjectForm("Fm0"); }}) {
    try {
      exit();
      ADD_FAILURE() << "an exit without an entry passed";
    } catch (const Error& error) {
      EXPECT_EQ(error.GetCode(), ERR_INCONSISTENCY);
    }
  }
}

TEST_F(PdfDrawTest, CancelOutOfMemoryAndFailingHandlers) {
  // 500 pairs make 1000 operators, the count expected further down.
  const auto document = BuildPage({DrawRepeat("q Q ", 500)});
  PDF::Draw& draw = *document->GetPDFDrawer();
  EXPECT_FALSE(draw.IsAborted());
  RecordingMonitor monitor;
  // The monitor is cancelled before the drawing begins, so both modes have to notice it during the
  // run.
  monitor.cancelled = true;
  for (const std::int32_t mode : {1, 2}) {
    // Without the reset an analysis finished in an earlier round could change what the next
    // drawing does.
    document->GetPage(1)->ResetAnalysis(true, true);
    try {
      draw.DrawThePage(1, mode, false, false, false, 1, &monitor);
      ADD_FAILURE() << "mode " << mode << " was not cancelled";
    } catch (const Error& error) {
      EXPECT_EQ(error.GetCode(), ERR_ABORTED) << mode;
    }
  }
  for (const std::int32_t mode : {1, 2}) {
    document->GetPage(1)->ResetAnalysis(true, true);
    // Operator 3 is a q. With it skipped, the Q after it has nothing to restore, and the drawing
    // must still get through all 1000 operators, report one skipped and end with an empty stack.
    DrawFailingAt failing(document.get(), 3, false);
    failing.DrawThePage(1, mode, false, false, false, 1, nullptr);
    EXPECT_EQ(failing.GetOperatorCount(), 1000) << mode;
    EXPECT_EQ(failing.GetSkippedOperators(), 1u) << mode;
    EXPECT_EQ(failing.GetStateStackSize(), 0u);
    document->GetPage(1)->ResetAnalysis(true, true);
    // Running out of memory is not treated like a failed operator: it ends the drawing and comes
    // out as the engine's own error code instead of std::bad_alloc.
    DrawFailingAt starving(document.get(), 3, true);
    try {
      starving.DrawThePage(1, mode, false, false, false, 1, nullptr);
      ADD_FAILURE() << "mode " << mode << " went on without memory";
    } catch (const Error& error) {
      EXPECT_EQ(error.GetCode(), ERR_NOT_ENOUGH_MEMORY) << mode;
    }
  }
  // The next drawing starts clean.
  document->GetPage(1)->ResetAnalysis(true, true);
  // This is the drawer that was cancelled twice above, so nothing of those broken-off runs may
  // remain in its counters.
  draw.DrawThePage(1, 1, false, false, false, 1, nullptr);
  EXPECT_EQ(draw.GetSkippedOperators(), 0u);
  EXPECT_EQ(draw.GetOperatorCount(), 1000);
}

TEST_F(PdfDrawTest, HostilePagesEndInAResultOrAnError) {
  // 10 to the power 300 still fits a double, whose limit is near 1.8e308. Two such scalings
  // multiplied together do not fit, which is what the last page's two cm operators ask for.
  const std::string huge = "1" + std::string(300, '0');
  // The pages cover a giant box, three extreme UserUnits, a /Rotate of 2 to the 62nd that is no
  // quarter turn and exceeds 32 bits, a million unmatched q, and a matrix that overflows.
  const std::vector<DrawPageSpec> pages = {
      {"0 0 m 1 1 l S", "<< >>", "/MediaBox [0 0 1000000000000000000000000000000 1000000000000000000000000000000]"},
      {"0 0 m 1 1 l S", "<< >>", "/MediaBox [0 0 612 792] /UserUnit 0"},
      {"0 0 m 1 1 l S", "<< >>", "/MediaBox [0 0 612 792] /UserUnit -1"},
      {"0 0 m 1 1 l S", "<< >>", "/MediaBox [0 0 612 792] /UserUnit 1000000000"},
      {"0 0 m 1 1 l S", "<< >>", "/MediaBox [0 0 612 792] /Rotate 4611686018427387904"},
      {DrawRepeat("q ", 1000000), "<< >>"},
      {huge + " 0 0 " + huge + " 0 0 cm " + huge + " 0 0 " + huge + " 0 0 cm 0 0 m 1 1 " + huge + " 1 2 2 c S",
       "<< >>"},
  };
  const auto document = BuildPages(pages);
  PDF::Draw& draw = *document->GetPDFDrawer();
  // A picture of the huge page would pass the pixel limit: refused before any pixel is taken.
  try {
    draw.DrawThePage(1, 2, false, false, false, 1, nullptr);
    ADD_FAILURE() << "a picture above the pixel limit was drawn";
  } catch (const Error& error) {
    EXPECT_EQ(error.GetCode(), ERR_NOT_ENOUGH_MEMORY);
  }
  // For these pages either outcome is accepted, a finished drawing or a typed error. What fails
  // the test is an exception of another type, ERR_UNKNOWN from a drawing, a stack left filled or a
  // matrix that is no longer finite.
  for (std::uint32_t n = 1; n <= document->GetNumberOfPages(); ++n) {
    SCOPED_TRACE(n);
    for (const std::int32_t mode : {1, 2}) {
      try {
        draw.DrawThePage(n, mode, false, false, false, 1, nullptr);
        EXPECT_EQ(draw.GetStateStackSize(), 0u);
        // An overflowed matrix would show here as infinity or NaN.
        const double tx = draw.GetState()->ctm.tx;
        EXPECT_TRUE(std::isfinite(tx));
      } catch (const Error& error) {
        EXPECT_NE(error.GetCode(), ERR_UNKNOWN) << error.ToString();
      } catch (const Mosk::Error&) {
      }
    }
    std::uint32_t width = 0, height = 0, stride = 0;
    try {
      // The picture is thrown away; the call has to return or raise one of the two known error
      // types.
      document->GetPDFPage(n)->Render(0, 0, document->GetPage(n)->width, document->GetPage(n)->height, 0, 72,
                                      false, width, height, stride);
    } catch (const Error&) {
    } catch (const Mosk::Error&) {
    }
  }
}

// DetectRotation has to walk the page with a selection of its own. Afterwards the user's selection
// for page 1 must be back, and page 2, which had none, must not have gained one.
TEST_F(PdfDrawTest, DetectRotationDrawsUnderItsOwnSelectionAndPutsTheUsersBack) {
  const auto document = BuildPages({{"0 0 m 1 1 l S"}, {"q Q q Q"}});
  const std::vector<SelectionRect> mine{{10, 20, 30, 40}};
  document->SetSelection(1, mine);
  const auto page = document->GetPDFPage(2);
  EXPECT_EQ(page->DetectRotation(nullptr), 0u);
  // Page 2 has four operators, which shows that the walk ran on the document's own drawer.
  EXPECT_EQ(document->GetPDFDrawer()->GetOperatorCount(), 4);
  // The analysis made for the detection is not kept as the page's result.
  EXPECT_EQ(page->tokenizer, nullptr);
  EXPECT_EQ(document->GetSelection().at(1), mine);
  EXPECT_EQ(document->GetSelection().count(2), 0u);
  // A settled rotation draws nothing.
  page->RotatePageClockwise(90);
  // Drawing page 1 first sets the counter to 3. Had the second DetectRotation drawn page 2, the
  // counter would read 4 below.
  document->GetPDFDrawer()->DrawThePage(1, 1, false, true, false, 1, nullptr);
  EXPECT_EQ(page->DetectRotation(nullptr), 0u);
  EXPECT_EQ(document->GetPDFDrawer()->GetOperatorCount(), 3);
}

// A drawer that counts every operator as a glyph of the given directions, standing in for
// the text stage.
class DrawCountingGlyphs : public PDF::Draw {
 public:
  // The three numbers are what each operator adds to the page's counts of glyphs at 90, 180 and
  // 270 degrees.
  DrawCountingGlyphs(PDF::Document* document, std::int32_t r90, std::int32_t r180, std::int32_t r270)
      : PDF::Draw(document), r90_(r90), r180_(r180), r270_(r270) {}

 protected:
  bool HandleOperator(const Operator& op, bool listed) override {
    // The counts go up before the base handler runs, on the page being drawn, so the content "q Q"
    // adds each number twice in one walk.
    PDF::Page& page = *GetPDFPage();
    page.glyphs90 += r90_;
    page.glyphs180 += r180_;
    page.glyphs270 += r270_;
    return PDF::Draw::HandleOperator(op, listed);
  }

 private:
  std::int32_t r90_, r180_, r270_;
};

// The fake glyphs never turn upright, so the drawer asks for the same turn again until it reaches
// its limit. Three turns of 90 give 270, three of 270 give 810, which is 90, and three of 180 give
// 540, which is 180. Equal counts for 90 and 270 leave the page as it is.
TEST_F(PdfDrawTest, AutomaticRotationTurnsSidewaysPagesAndStops) {
  struct Case {
    std::int32_t r90, r180, r270;
    std::uint32_t rotation;
  };
  // A page that keeps asking for a turn is turned three times and no more; a tie turns nothing.
  for (const Case& c : std::vector<Case>{{1, 0, 0, 270}, {0, 0, 1, 90}, {0, 1, 0, 180}, {1, 0, 1, 0}}) {
    SCOPED_TRACE(std::to_string(c.r90) + std::to_string(c.r180) + std::to_string(c.r270));
    const auto document = BuildPage({"q Q"});
    DrawCountingGlyphs draw(document.get(), c.r90, c.r180, c.r270);
    draw.DrawThePage(1, 1, false, true, false, 1, nullptr);
    const std::shared_ptr<PDF::Page> page = document->GetPDFPage(1);
    EXPECT_EQ(page->GetPageRotation(), c.rotation);
    // The flag is set by a turn; a tie leaves the rotation undecided.
    EXPECT_EQ(page->rotationDetermined, c.rotation != 0);
    // An odd number of quarter turns swaps the sides, so the shown width becomes the page's 792.
    EXPECT_EQ(page->GetWidth(true), c.rotation % 180 == 0 ? 612u : 792u);
    EXPECT_TRUE(page->tokenizer->tokensDone);
  }
  // Leaving text out turns nothing.
  const auto document = BuildPage({"q Q"});
  DrawCountingGlyphs draw(document.get(), 1, 0, 0);
  // The drawer still counts glyphs at 90 degrees here, the case that turned the page above, but
  // the drawing is told to leave text out.
  draw.DrawThePage(1, 2, true, false, false, 1, nullptr);
  EXPECT_EQ(document->GetPage(1)->GetPageRotation(), 0u);
}

// A PNG file as gray or RGB bytes, rows top first; empty when it cannot be read.
std::vector<std::uint8_t> DrawReadPng(const fs::path& path, bool colour, std::uint32_t& width, std::uint32_t& height) {
  // Uses libpng's simplified reading. The version must be set before the first call, and the
  // format between the two calls, since it decides both the conversion and the size that
  // PNG_IMAGE_SIZE computes. On failure the caller's width and height stay untouched.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks for tightly packed rows, the layout that Render's pictures are compared
  // in.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  width = image.width;
  height = image.height;
  return pixels;
}

// Pages framed by a 1-point black line just inside their box, with the geometry cases the
// conversion page settles: a crop box inherited from the Pages node, UserUnits, rotations and
// a box stored upside down.
struct DrawFramePage {
  // Also the name of the scratch file; the test recognises the "reversed" case by it.
  std::string label;
  std::string box;       // four numbers
  // May bring its own /MediaBox, in which case DrawFrameFile does not write one from the box.
  std::string extra;     // more page entries
  // Puts the crop box on the Pages node, so that the page has to inherit it.
  bool boxOnParent = false;
  // Must repeat the /UserUnit given in extra: the test scales pdfrender's resolution and its own
  // white margin by it.
  double userUnit = 1;
};

std::vector<DrawFramePage> DrawFramePages() {
  // A /Rotate of -90 means 270 and 450 means 90, so both have to be brought into range. The two
  // boxes there also start away from the origin, which shows a missing offset.
  return {{"plain", "0 0 612 792", ""},
          {"parent-crop", "50 60 450 660", "/MediaBox [0 0 612 792]", true},
          {"userunit-2", "0 0 200 300", "/UserUnit 2", false, 2},
          {"userunit-1.5", "0 0 300 400", "/UserUnit 1.5", false, 1.5},
          {"userunit-0.5", "0 0 600 800", "/UserUnit 0.5", false, 0.5},
          {"rotate-minus-90", "10 20 410 320", "/Rotate -90"},
          {"rotate-450", "10 20 410 320", "/Rotate 450"},
          {"reversed", "612 792 0 0", ""}};
}

// One file per page: qpdf turns whole files.
std::string DrawFrameFile(const DrawFramePage& spec) {
  Mosk::DAL::Testing::MiniPdf file;
  const int catalog = file.Reserve();
  const int root = file.Reserve();
  std::istringstream numbers(spec.box);
  double x0, y0, x1, y1;
  numbers >> x0 >> y0 >> x1 >> y1;
  // The corners may come in either order: "612 792 0 0" gives left 0, bottom 0, width 612 and
  // height 792.
  const double left = std::min(x0, x1), bottom = std::min(y0, y1);
  const double width = std::fabs(x1 - x0), height = std::fabs(y1 - y0);
  std::ostringstream content;
  // The line is 1 point wide and centred on its path, so the path lies half a point inside the
  // box. For "10 20 410 320" it is 10.5 20.5 399 299, and the ink reaches exactly from 10 to 410.
  content << "0 G 1 w " << left + 0.5 << " " << bottom + 0.5 << " " << width - 1 << " " << height - 1 << " re S";
  const std::string text = content.str();
  const int stream = file.Add("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
  const std::string box = spec.boxOnParent ? "" : " /CropBox [" + spec.box + "]";
  // Written only if extra has none, as a key may not appear twice in a dictionary.
  const std::string media = spec.extra.find("/MediaBox") == std::string::npos ? " /MediaBox [" + spec.box + "]" : "";
  const int page = file.Add("<< /Type /Page /Parent " + file.Ref(root) + media + box + " " + spec.extra +
                            " /Resources << >> /Contents " + file.Ref(stream) + " >>");
  file.Set(catalog, "<< /Type /Catalog /Pages " + file.Ref(root) + " >>");
  file.Set(root, "<< /Type /Pages /Kids [" + file.Ref(page) + "] /Count 1" +
                     (spec.boxOnParent ? " /CropBox [" + spec.box + "]" : std::string()) + " >>");
  return file.Bytes(catalog);
}

// Checks each frame page, and its versions turned by qpdf, in three ways: the initial
// transformation maps the box onto the shown page, Render puts the frame on the outermost pixels,
// and pdfrender gives identical bytes. The two tools are optional; without them the other checks
// still run.
TEST_F(PdfDrawTest, GeometryFramesTheRenderedPageAndMapsTheBoxCorners) {
  const bool haveQpdf = Velmora::Testing::HaveTool("qpdf");
  const bool havePdfrender = std::string(QUARLIN_PDFRENDER)[0] != '\0';
  for (const DrawFramePage& spec : DrawFramePages()) {
    const fs::path source = WriteScratch(spec.label + ".pdf", DrawFrameFile(spec));
    std::vector<std::pair<std::string, fs::path>> files{{"", source}};
    if (haveQpdf) {
      // A signed angle is added to the page's present rotation, while the plain 180 replaces it.
      for (const std::string turn : {"+90", "180", "-90"}) {
        const fs::path turned = source.parent_path() / (spec.label + "-turned" + turn + ".pdf");
        // The outcome is not looked at here; a turned file that was not written is caught by the
        // exists check in the loop below.
        Velmora::Testing::RunCommand("qpdf --rotate=" + turn + " " + Velmora::Testing::ShellQuote(source.string()) +
                                     " " + Velmora::Testing::ShellQuote(turned.string()));
        files.emplace_back(turn, turned);
      }
    }
    // pdfrender draws the same pictures: it knows no UserUnit, so its resolution carries it. One
    // run per resolution and colour draws all of a case's files (each start of the tool costs
    // more than its pages).
    std::map<std::pair<bool, std::uint16_t>, std::string> peerRuns;
    // Used both for the command and for reading the result, so the two names agree. The stem
    // contains the turn, which keeps the pictures of one case apart.
    const auto peerRoot = [](const fs::path& path) {
      return (path.parent_path() / (path.stem().string() + "-pr")).string();
    };
    if (havePdfrender && spec.label != "reversed") {
      for (const bool colour : {false, true}) {
        for (const std::uint16_t dpi : {72, 150}) {
          // A 200-point page with UserUnit 2 is drawn at 144 instead of 72, which gives the same
          // 400 pixels that Render makes of it.
          std::string command = Velmora::Testing::ShellQuote(QUARLIN_PDFRENDER) + " -cropbox -r " +
                                std::to_string(dpi * spec.userUnit) + (colour ? "" : " -gray");
          for (const auto& [turn, path] : files) {
            command += " " + Velmora::Testing::ShellQuote(path.string()) + " " +
                       Velmora::Testing::ShellQuote(peerRoot(path) + (colour ? "-rgb" : "-gray") + std::to_string(dpi));
          }
          // The tool's output is kept to be shown if its picture turns out to be missing.
          peerRuns[{colour, dpi}] = Velmora::Testing::RunCommand(command);
        }
      }
    }
    for (const auto& [turn, path] : files) {
      SCOPED_TRACE(spec.label + " " + turn);
      ASSERT_TRUE(fs::exists(path));
      const auto document = BuildFile(path);
      const std::shared_ptr<PDF::Page> page = document->GetPDFPage(1);
      // The drawer's transformation puts the box on the page as shown.
      const agg::trans_affine ctm = PDF::InitialPageTransform(*page);
      const std::array<double, 4>& box = page->GetBox();
      // All four corners are mapped because a rotation changes which of them are the outermost.
      double lowX = 1e300, lowY = 1e300, highX = -1e300, highY = -1e300;
      for (const auto& [cx, cy] : std::vector<std::pair<double, double>>{
               {box[0], box[1]}, {box[2], box[3]}, {box[0], box[3]}, {box[2], box[1]}}) {
        double x = cx, y = cy;
        ctm.transform(&x, &y);
        lowX = std::min(lowX, x), lowY = std::min(lowY, y), highX = std::max(highX, x), highY = std::max(highY, y);
      }
      EXPECT_NEAR(lowX, 0, 1e-9);
      EXPECT_NEAR(lowY, 0, 1e-9);
      // The limits are the sides of the page as shown, with its rotation taken into account.
      EXPECT_NEAR(highX, page->GetWidth(true), 1e-9);
      EXPECT_NEAR(highY, page->GetHeight(true), 1e-9);

      for (const bool colour : {false, true}) {
        for (const std::uint16_t dpi : {72, 150}) {
          SCOPED_TRACE(std::to_string(dpi) + (colour ? " rgb" : " gray"));
          std::uint32_t width = 0, height = 0, stride = 0;
          // The size is passed unrotated and the rotation separately; Render swaps the sides
          // itself.
          const auto pixels = page->Render(0, 0, page->width, page->height, page->GetPageRotation(), dpi, colour,
                                           width, height, stride);
          ASSERT_NE(pixels, nullptr);
          const std::uint32_t bytes = colour ? 3 : 1;
          ASSERT_EQ(stride, width * bytes);
          // Part of a pixel takes a whole one: 300 points with UserUnit 1.5 are 450, at 150 dpi
          // 937.5, so the picture is 938 wide.
          EXPECT_EQ(width, static_cast<std::uint32_t>(std::ceil(page->GetWidth(true) * dpi / 72.0)));
          EXPECT_EQ(height, static_cast<std::uint32_t>(std::ceil(page->GetHeight(true) * dpi / 72.0)));
          // The frame is on the picture's edge pixels, and inside it the page is white.
          const auto at = [&](std::uint32_t x, std::uint32_t y) { return pixels[std::size_t(y) * stride + x * bytes]; };
          for (const auto& [x, y] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                   {width / 2, 0}, {width / 2, height - 1}, {0, height / 2}, {width - 1, height / 2}}) {
            EXPECT_LT(at(x, y), 200) << x << "," << y;
          }
          // Four points inwards plus two pixels is well clear of the line. With UserUnit 2 at 150
          // dpi that is 16.7, rounded up to 17, plus 2, while the line is about 4.2 pixels wide.
          const std::uint32_t in = static_cast<std::uint32_t>(std::ceil(4 * dpi * spec.userUnit / 72.0)) + 2;
          EXPECT_EQ(at(in, in), 255);
          EXPECT_EQ(at(width - 1 - in, height - 1 - in), 255);

          // pdfrender's picture of the same page.
          if (!havePdfrender || spec.label == "reversed") continue;
          const std::string& rendered = peerRuns[{colour, dpi}];
          std::uint32_t peerWidth = 0, peerHeight = 0;
          // The tool adds the page number and the extension to the name it was given.
          const std::vector<std::uint8_t> peer = DrawReadPng(
              peerRoot(path) + (colour ? "-rgb" : "-gray") + std::to_string(dpi) + "-1.png", colour, peerWidth, peerHeight);
          ASSERT_FALSE(peer.empty()) << rendered;
          ASSERT_EQ(peerWidth, width);
          ASSERT_EQ(peerHeight, height);
          std::size_t differing = 0;
          // Sizes are asserted equal first and both pictures are packed without padding, so one
          // index serves both.
          for (std::size_t i = 0; i < peer.size(); ++i) differing += peer[i] != pixels[i];
          EXPECT_EQ(differing, 0u);
        }
      }
    }
  }
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
