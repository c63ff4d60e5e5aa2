// Page::RenderPrintableAnnotations over a page image already drawn: where each appearance lands
// in the caller's array (either row order), what is kept under it, and what is left out.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pdf/dal/page.h"
#include "pdf/render/pixarray.h"
#include "pdf/render/renderoptions.h"
#include "tests/pdf/dal/dal_testsupport.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

using QuarlinTest::CodeOf;
using Testing::MiniPdf;

// A 100 × 100 page of annotations, each a form filling its BBox with one colour: red on
// Rect 10 10 30 20 from a BBox half its size, blue running off the page's top right corner,
// one wholly off the page, one without the Print flag, one Hidden, and one whose stream does
// not decode.
std::string PrintTestPdf() {
  struct Entry {
    const char* rect;
    const char* flags;
    const char* colour;
    const char* filter;
  };
  const Entry entries[] = {{"10 10 30 20", "4", "1 0 0", ""},     {"90 90 120 120", "4", "0 0 1", ""},
                           {"200 200 210 210", "4", "0 1 0", ""}, {"40 40 60 60", "0", "0 1 0", ""},
                           {"40 40 60 60", "6", "0 1 0", ""},     {"60 10 80 30", "4", "0 1 0", "/Filter /FlateDecode"}};
  MiniPdf pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  const int page = pdf.Reserve();
  std::string annots;
  for (const Entry& e : entries) {
    const std::string content = std::string(e.colour) + " rg 0 0 30 30 re f";
    const std::string data = *e.filter ? "not deflated" : content;
    const int form = pdf.Add("<< /Type /XObject /Subtype /Form /BBox [0 0 10 5] " + std::string(e.filter) +
                             " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    annots += MiniPdf::Ref(pdf.Add("<< /Type /Annot /Subtype /Square /Rect [" + std::string(e.rect) + "] /F " +
                                   e.flags + " /AP << /N " + MiniPdf::Ref(form) + " >> >>")) +
              " ";
  }
  pdf.Set(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Annots [" + annots + "] >>");
  return pdf.Bytes(1);
}

class PagePrintTest : public Testing::DalTest {};

TEST_F(PagePrintTest, AppearancesLandOnTheirRectsOverWhatIsThere) {
  const auto document = Open(WriteScratch("print.pdf", PrintTestPdf()));
  const auto page = document->GetPages().at(0);
  const double area[4] = {0, 100, 0, 100};
  for (const bool topFirst : {true, false}) {
    SCOPED_TRACE(topFirst);
    std::vector<std::uint8_t> pixels(100 * 100 * 3, 128);
    const Rendering::PixArray target(pixels.data(), 100, 100, Rendering::kFormatRgb, 3, {}, nullptr, nullptr,
                                     topFirst ? -300 : 300);
    std::vector<Error> skipped;
    const std::uint32_t drawn = page->RenderPrintableAnnotations(target, area, Rendering::RenderOptions(),
                                                                 [&](const Error& e) { skipped.push_back(e); });
    EXPECT_EQ(drawn, 2u);
    EXPECT_EQ(skipped.size(), 1u);
    // The pixel at x, y in page units (y up), as stored in either row order.
    const auto at = [&](int x, int y) {
      const int row = topFirst ? 99 - y : y;
      const std::uint8_t* p = &pixels[std::size_t(row) * 300 + std::size_t(x) * 3];
      return std::vector<int>{p[0], p[1], p[2]};
    };
    const std::vector<int> red{255, 0, 0}, blue{0, 0, 255}, kept{128, 128, 128};
    EXPECT_EQ(at(10, 10), red);
    EXPECT_EQ(at(29, 19), red);
    EXPECT_EQ(at(30, 15), kept);
    EXPECT_EQ(at(20, 20), kept);
    EXPECT_EQ(at(95, 95), blue);
    EXPECT_EQ(at(89, 95), kept);
    EXPECT_EQ(at(50, 50), kept);  // no Print flag, Hidden
    EXPECT_EQ(at(70, 20), kept);  // the stream that does not decode
  }
}

// A signature field (its FT inherited from a parent, as signing tools write it) has no class of
// the library: the page says what it is and where, and both the page's drawing of its stored
// look and the printout show that look; the text field beside it stays a text field.
TEST_F(PagePrintTest, SignatureFieldsAreDrawnFromTheirStoredLook) {
  MiniPdf pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 6 0 R] /SigFlags 3 >> >>");
  pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Annots [5 0 R 6 0 R] >>");
  pdf.Add("<< /FT /Sig /T (signer) /Kids [5 0 R] /V << /Type /Sig /Filter /Adobe.PPKLite >> >>");
  const int widget = pdf.Reserve();
  pdf.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (note) /Rect [10 10 40 20] /F 4 >>");
  const std::string look = "0 0 1 rg 0 0 40 20 re f";
  const int form = pdf.Add("<< /Type /XObject /Subtype /Form /BBox [0 0 40 20] /Length " +
                           std::to_string(look.size()) + " >>\nstream\n" + look + "\nendstream");
  pdf.Set(widget, "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /Rect [50 60 10 40] /F 4 /AP << /N " +
                      MiniPdf::Ref(form) + " >> >>");
  const auto document = Open(WriteScratch("signature.pdf", pdf.Bytes(1)));
  const auto page = document->GetPages().at(0);
  ASSERT_EQ(page->GetNumberOfFormFields(), 2u);
  EXPECT_TRUE(page->IsSignatureField(0));
  EXPECT_FALSE(page->IsSignatureField(1));
  Rect rect;
  ASSERT_TRUE(page->GetFormFieldRect(0, rect));
  EXPECT_EQ(rect.x1, 10);
  EXPECT_EQ(rect.y1, 40);
  EXPECT_EQ(rect.x2, 50);
  EXPECT_EQ(rect.y2, 60);

  const double area[4] = {0, 100, 0, 100};
  const std::vector<int> blue{0, 0, 255}, kept{128, 128, 128};
  for (const bool printout : {false, true}) {
    SCOPED_TRACE(printout);
    std::vector<std::uint8_t> pixels(100 * 100 * 3, 128);
    const Rendering::PixArray target(pixels.data(), 100, 100, Rendering::kFormatRgb, 3, {}, nullptr, nullptr, 300);
    std::vector<Error> skipped;
    if (printout) {
      page->RenderPrintableAnnotations(target, area, Rendering::RenderOptions(),
                                       [&](const Error& e) { skipped.push_back(e); });
    } else {
      EXPECT_TRUE(page->RenderStoredFieldAppearance(0, target, area, Rendering::RenderOptions()));
    }
    EXPECT_TRUE(skipped.empty());
    const auto at = [&](int x, int y) {
      const std::uint8_t* p = &pixels[std::size_t(y) * 300 + std::size_t(x) * 3];
      return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(11, 41), blue);
    EXPECT_EQ(at(49, 59), blue);
    EXPECT_EQ(at(51, 50), kept);
  }
  // The field kinds the library writes still refuse it.
  EXPECT_EQ(CodeOf([&] { page->GetFormField(0); }), ERR_PDF_UNSUPPORTED_FEATURE);
}

// Kinds the library makes no handle for (RichMedia, as an object of its own and written
// directly into Annots; a Watermark) are drawn from their stored appearances for the screen,
// a hidden one not, and nothing the library has a handle for; an underline without an
// appearance prints as a line along its quadrilateral's lower edge, not round its box.
TEST_F(PagePrintTest, ForeignKindsAndPlainUnderlines) {
  MiniPdf pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  const int page = pdf.Reserve();
  // A form filling its box, off the origin, with `colour`.
  const auto form = [&](const std::string& colour) {
    const std::string content = colour + " rg 100 100 20 10 re f";
    return MiniPdf::Ref(pdf.Add("<< /Type /XObject /Subtype /Form /BBox [100 100 120 110] /Length " +
                                std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"));
  };
  const auto annotation = [&](const std::string& entries) {
    return MiniPdf::Ref(pdf.Add("<< /Type /Annot " + entries + " >>"));
  };
  const std::string annots[] = {
      annotation("/Subtype /RichMedia /Rect [10 10 30 20] /F 4 /AP << /N " + form("1 0 0") +
                 " >> /RichMediaContent << >>"),
      annotation("/Subtype /RichMedia /Rect [40 10 60 20] /F 6 /AP << /N " + form("0 1 0") + " >>"),
      "<< /Type /Annot /Subtype /RichMedia /Rect [70 10 90 20] /F 4 /AP << /N " + form("0 0 1") + " >> >>",
      annotation("/Subtype /Watermark /Rect [10 70 30 80] /F 4 /AP << /N " + form("1 0 1") + " >>"),
      annotation("/Subtype /Square /Rect [40 70 60 80] /F 4 /AP << /N " + form("1 1 0") + " >>"),
      annotation("/Subtype /Underline /Rect [10 40 90 50] /F 4 /C [0 0 1] "
                 "/QuadPoints [10 50 90 50 10 40 90 40]"),
  };
  std::string list;
  for (const std::string& entry : annots) list += entry + " ";
  pdf.Set(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Annots [" + list + "] >>");
  const auto document = Open(WriteScratch("foreign.pdf", pdf.Bytes(1)));
  const auto pageHandle = document->GetPages().at(0);
  const double area[4] = {0, 100, 0, 100};
  const std::vector<int> red{255, 0, 0}, blue{0, 0, 255}, magenta{255, 0, 255}, yellow{255, 255, 0},
      kept{128, 128, 128};
  const struct {
    const char* name;
    std::function<std::uint32_t(const Rendering::PixArray&, std::vector<Error>&)> render;
    std::uint32_t drawn;
    std::vector<std::pair<std::pair<int, int>, std::vector<int>>> pixels;
  } cases[] = {
      {"screen",
       [&](const Rendering::PixArray& target, std::vector<Error>& skipped) {
         return pageHandle->RenderForeignAnnotations(target, area, Rendering::RenderOptions(),
                                                     [&](const Error& e) { skipped.push_back(e); });
       },
       3,
       {{{11, 11}, red},
        {{29, 19}, red},
        {{50, 15}, kept},
        {{80, 15}, blue},
        {{20, 75}, magenta},
        {{50, 75}, kept},
        {{50, 40}, kept}}},
      {"printout",
       [&](const Rendering::PixArray& target, std::vector<Error>& skipped) {
         return pageHandle->RenderPrintableAnnotations(target, area, Rendering::RenderOptions(),
                                                       [&](const Error& e) { skipped.push_back(e); });
       },
       3,
       {{{50, 75}, yellow},
        {{20, 40}, blue},
        {{80, 40}, blue},
        {{50, 49}, kept},
        {{50, 45}, kept},
        {{10, 45}, kept}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> pixels(100 * 100 * 3, 128);
    const Rendering::PixArray target(pixels.data(), 100, 100, Rendering::kFormatRgb, 3, {}, nullptr, nullptr,
                                     300);
    std::vector<Error> skipped;
    EXPECT_EQ(c.render(target, skipped), c.drawn);
    for (const auto& [at, colour] : c.pixels) {
      SCOPED_TRACE(testing::Message() << at.first << "," << at.second);
      const std::uint8_t* p = &pixels[std::size_t(at.second) * 300 + std::size_t(at.first) * 3];
      EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), colour);
    }
  }
}

// Widgets no field reaches (the document has no form, or its Fields miss them) are drawn from
// their stored looks with the page's foreign kinds, once: the screen's field overlay leaves
// them out, a printout draws them with the fields. A widget in Fields stays the field's.
TEST_F(PagePrintTest, WidgetsNoFieldReachesAreDrawnFromTheirLooks) {
  // A form filling its box with `colour`.
  const auto look = [](MiniPdf& pdf, const std::string& colour) {
    const std::string content = colour + " rg 0 0 20 10 re f";
    return MiniPdf::Ref(pdf.Add("<< /Type /XObject /Subtype /Form /BBox [0 0 20 10] /Length " +
                                std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"));
  };
  const auto file = [&](bool withForm) {
    MiniPdf pdf;
    const int catalog = pdf.Reserve();
    pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    const int page = pdf.Reserve();
    const int listed = pdf.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (listed) /Rect [10 10 30 20] /F 4 "
                               "/P 3 0 R /AP << /N " + look(pdf, "1 0 0") + " >> >>");
    // Another producer's watermark widget and a text field's widget that Fields does not
    // hold; the second's Rect written from its upper right corner.
    const int watermark = pdf.Add("<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (SANDBOX) "
                                  "/Rect [40 10 60 20] /F 4 /AP << /N " + look(pdf, "0 0 1") + " >> >>");
    const int text = pdf.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (loose) /V (test value) "
                             "/Rect [90 20 70 10] /F 4 /AP << /N " + look(pdf, "0 1 0") + " >> >>");
    const int hidden = pdf.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (hidden) /Rect [10 40 30 50] /F 6 "
                               "/AP << /N " + look(pdf, "1 0 1") + " >> >>");
    pdf.Set(catalog, std::string("<< /Type /Catalog /Pages 2 0 R") +
                         (withForm ? " /AcroForm << /Fields [" + MiniPdf::Ref(listed) + "] >>" : "") + " >>");
    pdf.Set(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Annots [" + MiniPdf::Ref(listed) + " " +
                      MiniPdf::Ref(watermark) + " " + MiniPdf::Ref(text) + " " + MiniPdf::Ref(hidden) + "] >>");
    return pdf.Bytes(1);
  };
  const double area[4] = {0, 100, 0, 100};
  const std::vector<int> red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0}, kept{128, 128, 128};
  const struct {
    const char* name;
    bool withForm;
    int kind;  // 0 screen's foreign kinds, 1 screen's fields, 2 printout
    std::uint32_t drawn;
    std::vector<int> listed, watermark, text;
  } cases[] = {
      {"form, foreign", true, 0, 2, kept, blue, green},  {"form, fields", true, 1, 1, red, kept, kept},
      {"form, printout", true, 2, 3, red, blue, green},  {"no form, foreign", false, 0, 3, red, blue, green},
      {"no form, fields", false, 1, 0, kept, kept, kept},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto document = Open(WriteScratch(std::string("widgets-") + (c.withForm ? "form" : "none") + ".pdf",
                                            file(c.withForm)));
    const auto page = document->GetPages().at(0);
    std::vector<std::uint8_t> pixels(100 * 100 * 3, 128);
    const Rendering::PixArray target(pixels.data(), 100, 100, Rendering::kFormatRgb, 3, {}, nullptr, nullptr, 300);
    std::vector<Error> skipped;
    const auto note = [&](const Error& e) { skipped.push_back(e); };
    const std::uint32_t drawn =
        c.kind == 0   ? page->RenderForeignAnnotations(target, area, Rendering::RenderOptions(), note)
        : c.kind == 1 ? page->RenderShownFormFields(target, area, Rendering::RenderOptions(), note)
                      : page->RenderPrintableAnnotations(target, area, Rendering::RenderOptions(), note);
    EXPECT_EQ(drawn, c.drawn);
    EXPECT_TRUE(skipped.empty());
    const auto at = [&](int x, int y) {
      const std::uint8_t* p = &pixels[std::size_t(y) * 300 + std::size_t(x) * 3];
      return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(20, 15), c.listed);
    EXPECT_EQ(at(50, 15), c.watermark);
    EXPECT_EQ(at(80, 15), c.text);
    EXPECT_EQ(at(20, 45), kept);
  }
}

// The annotations no handle is made for are listed with their Subtype, ordered Rect and flags, in
// Annots order, also a Hidden one and one written straight into Annots; kinds the library has a
// handle for, form widgets and an entry without a usable Rect are not.
TEST_F(PagePrintTest, ForeignAnnotationsAreListedWithSubtypeRectAndFlags) {
  MiniPdf pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] >> >>");
  pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add(
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R "
      "<< /Subtype /Projection /Rect [1 2 3 4] >>] >>");
  pdf.Add("<< /Type /Annot /Subtype /RichMedia /Rect [120 80 20 10] /F 4 /RichMediaContent << >> >>");
  pdf.Add("<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] >>");
  pdf.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [0 0 50 20] >>");
  pdf.Add("<< /Type /Annot /Subtype /3D /Rect [0 0 50 50] /F 2 >>");
  pdf.Add("<< /Type /Annot /Subtype /RichMedia /Rect [0 0 (wide) 50] >>");
  const auto document = Open(WriteScratch("foreign.pdf", pdf.Bytes(1)));
  const std::vector<ForeignAnnotation> found = document->GetPages().at(0)->GetForeignAnnotations();
  ASSERT_EQ(found.size(), 3u);
  const auto row = [](const ForeignAnnotation& a) {
    return a.subtype + " " + std::to_string(int(a.rect.x1)) + " " + std::to_string(int(a.rect.y1)) + " " +
           std::to_string(int(a.rect.x2)) + " " + std::to_string(int(a.rect.y2)) + " " +
           std::to_string(a.flags);
  };
  EXPECT_EQ(row(found[0]), "RichMedia 20 10 120 80 4");
  EXPECT_EQ(row(found[1]), "3D 0 0 50 50 2");
  EXPECT_EQ(row(found[2]), "Projection 1 2 3 4 0");
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
