#include "pdf/dal/pushbutton.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/typed/dictionaryappearancecharacteristics.h"
#include "pdf/util.h"
#include "tests/pdf/dal/buttonfieldkit.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

namespace fs = std::filesystem;
using QuarlinTest::CodeOf;
using QuarlinTest::ErrorOf;
using Testing::ButtonFieldTest;
using Testing::MiniPdf;
using Testing::PushButtonProbe;
using Velmora::Testing::Raster;

WString PushWide(const std::u16string& text) { return WString(text.data(), text.size()); }
std::string PushData(const FormPtr& form) { return ToStdString(form->Data); }

// Root push buttons merged with their widgets on a 200 x 100 page, with Helvetica in DR as
// "Helv" and "F1".
class PushButtonPdf {
 public:
  PushButtonPdf() : catalog(pdf.Reserve()), pages(pdf.Reserve()), page(pdf.Reserve()) {
    helv = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  }
  void Button(const std::string& name, const std::string& entries) {
    widgets += MiniPdf::Ref(pdf.Add("<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (" + name +
                                    ") /Rect [10 10 110 30] /P " + MiniPdf::Ref(page) +
                                    " /DA (/Helv 0 Tf 0 g) " + entries + " >>")) +
               " ";
  }
  std::string Bytes() {
    pdf.Set(page, "<< /Type /Page /Parent " + MiniPdf::Ref(pages) + " /MediaBox [0 0 200 100] /Annots [" +
                      widgets + "] >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + MiniPdf::Ref(page) + "] /Count 1 >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + MiniPdf::Ref(pages) + " /AcroForm << /Fields [" + widgets +
                         "] /DR << /Font << /Helv " + MiniPdf::Ref(helv) + " /F1 " + MiniPdf::Ref(helv) +
                         " >> >> >> >>");
    return pdf.Bytes(catalog);
  }
  int Stream(const std::string& content) {
    return pdf.Add("<< /Type /XObject /Subtype /Form /BBox [0 0 100 20] /Length " +
                   std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }

  MiniPdf pdf;
  int catalog, pages, page, helv = 0;
  std::string widgets;
};

// The generated streams of a 100 x 20 button with the gray template: frame, face, raised
// (N) or pressed (D) bevels, then the caption.
TEST_F(ButtonFieldTest, PushButtonStreams) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const auto document = OpenForFields(PikeBlankPage("push-streams"), true);
  const auto push = NewButton<PushButtonProbe>(*document, u"push", 50, 50, 150, 70);
  push->SetNormalCaption(PushWide(u"OK"));
  push->SetDownCaption(PushWide(u"Down"));
  const FieldPtr widget = push->GetWidgetDictionary();
  auto golden = [](const char* upper, const char* lower) {
    return std::string(
               "0 0 100.000 20.000 re \nW n \n0.700 g \n0 0 100.000 20.000 re \nf \n0.700 G \n1 w \n"
               "0.500 0.500 99.000 19.000 re \nS \n") +
           upper + " g \n1 1 m \n1 19.000 l \n99.000 19.000 l \n98.000 18.000 l \n2 18.000 l \n2 2 l \nf \n" +
           lower +
           " g \n99.000 19.000 m \n99.000 1 l \n1 1 l \n2 2 l \n98.000 2 l \n98.000 18.000 l \nf \n/Tx BMC "
           "\n";
  };
  struct Case {
    const char* name;
    FormPtr stream;
    std::string begins;
    const char* caption;
  };
  const Case cases[] = {{"N", widget->AP->N_Form, golden("1", "0.467"), "(OK) Tj"},
                        {"D", widget->AP->D_Form, golden("0.467", "1"), "(Down) Tj"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = PushData(c.stream);
    EXPECT_EQ(data.rfind(c.begins, 0), 0u) << data;
    EXPECT_NE(data.find(c.caption), std::string::npos);
    EXPECT_EQ(data.substr(data.size() - 6), " EMC \n");
    EXPECT_EQ(c.stream->BBox->URx.ToDouble(), 100);
    EXPECT_EQ(c.stream->Resources.GetRep(), document->GetCore()->GetCatalog()->AcroForm->DR.GetRep());
  }
  // The caption stays on one line, centred; an empty caption leaves the text frame alone.
  push->SetNormalCaption(WString());
  const std::string empty = PushData(widget->AP->N_Form);
  EXPECT_EQ(empty.find("Tj"), std::string::npos);
  EXPECT_NE(empty.find("/Tx BMC \nBT \n"), std::string::npos);
  // MK points at the streams it describes.
  EXPECT_EQ(widget->MK->I.GetRep(), widget->AP->N_Form.GetRep());
  EXPECT_EQ(widget->MK->IX.GetRep(), widget->AP->D_Form.GetRep());
  // Flags: the field's Ff, the widget's F; others refused with the id.
  push->SetFlag(FormField::FLAG_READ_ONLY, true);
  EXPECT_EQ(widget->Ff->Value, 65537);
  push->SetFlag(FormField::FLAG_LOCKED, true);
  EXPECT_EQ(widget->F, 128u);
  const Error e = ErrorOf([&] { push->GetFlag(FormField::FLAG_MULTILINE); });
  EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
  EXPECT_EQ(e.GetSecondaryCode(), FormField::FLAG_MULTILINE);
}

// Captions set, saved and read back from the file; with WriteFieldValues off too, since
// captions are no values.
TEST_F(ButtonFieldTest, PushButtonCaptionsSaved) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const fs::path path = PikeBlankPage("captions");
  const fs::path full = scratch_ / "captions-full.pdf";
  {
    const auto document = OpenForFields(path, false);
    const auto push = NewButton<PushButton>(*document, u"go", 50, 50, 150, 70);
    EXPECT_EQ(push->GetNormalCaption(), WString());
    push->SetNormalCaption(PushWide(u"Go \u00e9"));
    push->SetDownCaption(PushWide(u"Going"));
    push->Reset();
    document->SaveTo(std::make_shared<IO::File>(full.string(), true, false));
  }
  const auto document = Open(full);
  const auto push = WrapButton<PushButton>(*document, Testing::FindFieldByName(*document, u"go"));
  EXPECT_EQ(push->GetNormalCaption(), PushWide(u"Go \u00e9"));
  EXPECT_EQ(push->GetDownCaption(), PushWide(u"Going"));
  EXPECT_NE(PushData(push->GetWidgetDictionary()->AP->N_Form).find("(Go \xe9) Tj"), std::string::npos);
}

// Foreign buttons: missing captions, the look drawn from MK, stored looks, and a template-less
// rebuild on white.
TEST_F(ButtonFieldTest, ForeignPushButtons) {
  PushButtonPdf file;
  const int normal = file.Stream("1 0 0 rg 0 0 100 20 re f");
  const int down = file.Stream("0 0 1 rg 0 0 100 20 re f");
  file.Button("noac", "/MK << /CA (Press) >>");
  file.Button("gray", "/MK << /BG [0.25] /BC [0 0 1] /CA (Up) /AC (Dn) >>");
  file.Button("stored", "/AP << /N " + MiniPdf::Ref(normal) + " /D " + MiniPdf::Ref(down) + " >>");
  file.Button("bare", "");
  file.Button("rebuilt", "/MK << /CA (A) /AC (B) >>");
  file.Button("clear", "/MK << /IF << >> >> /DA (/Helv 0 Tf 1 g)");
  const auto document = OpenForFields(WriteScratch("foreign-push.pdf", file.Bytes()), true);
  auto button = [&](const std::u16string& name) {
    return WrapButton<PushButtonProbe>(*document, Testing::FindFieldByName(*document, name));
  };

  const auto noac = button(u"noac");
  EXPECT_EQ(noac->GetNormalCaption(), PushWide(u"Press"));
  for (const Error& e : {ErrorOf([&] { noac->GetDownCaption(); }),
                         ErrorOf([&] { noac->SetDownCaption(PushWide(u"x")); }), ErrorOf([&] {
                           noac->AllocateAP();
                           noac->RegenerateAP();
                         }),
                         ErrorOf([&] { noac->SetNormalCaption(PushWide(u"x")); })})
    EXPECT_EQ(e.GetCode(), ERR_OBJECT_NOT_FOUND);
  EXPECT_EQ(noac->GetNormalCaption(), PushWide(u"x"));  // written before the rebuild failed

  // Without AP the look comes from MK: the face inverted when pressed.
  const auto gray = button(u"gray");
  constexpr const char* kRender = "Velmora::Mosk::DAL::PushButton::Render";
  const std::string up = ToStdString(gray->MKContent(0, kRender));
  // The border's line lies inside the box, half its width in from each edge.
  EXPECT_EQ(
      up.rfind("0.25 g \n0 0 100 20 re \n f \n0 0 1  RG \n1 w \n0.5 0.5 99 19 re \nS \n/Tx BMC \nBT \n", 0),
      0u)
      << up;
  EXPECT_NE(up.find("(Up) Tj"), std::string::npos);
  EXPECT_EQ(up.substr(up.size() - 4), "EMC\n");
  const std::string pressed = ToStdString(gray->MKContent(2, kRender));
  EXPECT_EQ(pressed.rfind("0.75 g 0 0 100 20 re  f 0 0 1 RG 1 w \n0.5 0.5 99 19 re \nS /Tx BMC \n", 0), 0u)
      << pressed;
  EXPECT_NE(pressed.find("(Dn) Tj"), std::string::npos);
  const Raster face = Draw(*gray, 1, 77, 2);
  EXPECT_NEAR(face.Pixel(50, 3)[0], 191, 1);
  EXPECT_NEAR(Draw(*gray, 1, 77, 0).Pixel(50, 3)[0], 64, 1);
  // The edge rows are the border's whole blue, in either state.
  for (const std::int32_t state : {0, 2}) {
    const Raster drawn = Draw(*gray, 1, 77, state);
    for (const int y : {0, 19}) {
      EXPECT_EQ(drawn.Pixel(50, y)[0], 0) << state << " " << y;
      EXPECT_EQ(drawn.Pixel(50, y)[2], 255) << state << " " << y;
    }
  }
  // MK without colours fills and strokes nothing in either state: the page shows through.
  for (const std::int32_t state : {0, 2}) {
    const std::string clear = ToStdString(button(u"clear")->MKContent(state, kRender));
    EXPECT_EQ(clear.rfind("/Tx BMC \n", 0), 0u) << state << " " << clear;
  }
  gray->GetWidgetDictionary()->MK->BG.assign({0.0, 1.0});
  EXPECT_EQ(CodeOf([&] { Draw(*gray, 1, 77, 2); }), ERR_UNKNOWN);

  // A stored look: N for states 0 and 1, D for 2; nothing at all without AP and MK.
  const auto stored = button(u"stored");
  EXPECT_EQ(Draw(*stored, 1, 77, 0).Pixel(50, 10)[0], 255);
  EXPECT_EQ(Draw(*stored, 1, 77, 2).Pixel(50, 10)[2], 255);
  EXPECT_EQ(Draw(*stored, 1, 77, 2).Pixel(50, 10)[0], 0);
  const Raster bare = Draw(*button(u"bare"), 1, 77, 0);
  EXPECT_EQ(bare.Pixels, std::vector<std::uint8_t>(bare.Pixels.size(), 255));

  // Without a template the rebuilt face is white, the dark bevel two thirds of it.
  const auto rebuilt = button(u"rebuilt");
  rebuilt->SetDownCaption(PushWide(u"C"));
  const std::string data = PushData(rebuilt->GetWidgetDictionary()->AP->N_Form);
  EXPECT_NE(data.find("W n \n1.000 g \n"), std::string::npos) << data;
  EXPECT_NE(data.find("\n0.667 g \n"), std::string::npos) << data;
  EXPECT_NE(data.find("(A) Tj"), std::string::npos);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
