#include "pdf/dal/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "pdf/colour/colors.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/util.h"
#include "tests/pdf/dal/textfieldkit.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

namespace fs = std::filesystem;
using QuarlinTest::CodeOf;
using QuarlinTest::ErrorOf;
using Testing::MiniPdf;
using Testing::TextFieldTest;
using Velmora::Testing::Psnr;
using Velmora::Testing::Raster;
using Velmora::Testing::RasterKind;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

WString Wide(const std::u16string& text) { return WString(text.data(), text.size()); }
std::string DataOf(const FormPtr& form) { return ToStdString(form->Data); }
bool HavePeers() {
  return Velmora::Testing::HaveTool("pdftoppm") && Velmora::Testing::HaveTool("mutool") &&
         Velmora::Testing::HaveTool("pdftotext");
}

// The field dictionary of `path`'s field named `name` as qpdf --json sees it: its keys and
// values (V, DV, F, Q, H), one "key=value" a line.
std::string QpdfFieldEntries(const fs::path& path, const std::string& name) {
  const std::string script =
      "import json,sys\nd=json.load(sys.stdin)['qpdf'][1]\n"
      "for k,v in d.items():\n"
      "  o=v.get('value') if isinstance(v,dict) else None\n"
      "  if isinstance(o,dict) and o.get('/T')=='u:" +
      name +
      "':\n"
      "    for key in ('/V','/DV','/F','/Q','/H'):\n"
      "      print(key+'='+(json.dumps(o[key]) if key in o else '-'))\n";
  return RunCommand("qpdf --json=2 " + ShellQuote(path) + " | /usr/bin/python3 -c " + ShellQuote(script));
}

// A one-page file of 200 x 100 points whose widgets are all root fields of the form, with
// a WinAnsi Helvetica in DR as "Helv" and as "F1" (the library's name for it).
class WidgetPdf {
 public:
  WidgetPdf() : catalog(pdf.Reserve()), pages(pdf.Reserve()), page(pdf.Reserve()) {
    helv = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  }
  void Widget(const std::string& name, const std::string& rect, const std::string& entries) {
    widgets.push_back(pdf.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + name + ") /Rect [" + rect +
                              "] /P " + MiniPdf::Ref(page) + " " + entries + " >>"));
  }
  std::string Bytes(const std::string& formDA) {
    std::string annots;
    for (const int w : widgets) annots += MiniPdf::Ref(w) + " ";
    pdf.Set(page, "<< /Type /Page /Parent " + MiniPdf::Ref(pages) + " /MediaBox [0 0 200 100] /Annots [" +
                      annots + "] >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + MiniPdf::Ref(page) + "] /Count 1 >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + MiniPdf::Ref(pages) + " /AcroForm << /Fields [" + annots +
                         "] /DA (" + formDA + ") /DR << /Font << /Helv " + MiniPdf::Ref(helv) + " /F1 " +
                         MiniPdf::Ref(helv) + " >> >> >> >>");
    return pdf.Bytes(catalog);
  }

  MiniPdf pdf;
  int catalog;
  int pages;
  int page;
  int helv = 0;
  std::vector<int> widgets;
};

// A new field on a blank page in write mode, "Hello 42" set and saved incrementally and in
// full: the structure qpdf sees, the stream and, once flattened, what the peers draw of it.
TEST_F(TextFieldTest, NewFieldSavedAndDrawnByThePeers) {
  if (!HaveOracles() || !HaveImg2Pdf()) GTEST_SKIP() << "qpdf, pikepdf or img2pdf missing";
  const fs::path path = BlankPage("hello");
  const fs::path full = scratch_ / "hello-full.pdf";
  {
    const auto document = OpenForFields(path, true);
    const auto field = NewText(*document, u"greeting", 50, 100, 200, 120);
    field->SetValue(Wide(u"Hello 42"));
    EXPECT_EQ(field->GetValue(), Wide(u"Hello 42"));
    const FormPtr normal = field->GetWidgetDictionary()->AP->N_Form;
    const std::string data = DataOf(normal);
    EXPECT_EQ(data.rfind("0 0 150.000 20.000 re \nW n \n0.700 g \n", 0), 0u) << data;
    ASSERT_GE(data.size(), 6u);
    EXPECT_EQ(data.substr(data.size() - 6), " EMC \n");
    EXPECT_NE(data.find("(Hello 42) Tj"), std::string::npos);
    EXPECT_EQ(normal->BBox->URx.ToDouble(), 150);
    EXPECT_EQ(normal->BBox->URy.ToDouble(), 20);
    EXPECT_EQ(normal->Resources.GetRep(), document->GetCore()->GetCatalog()->AcroForm->DR.GetRep());
    EXPECT_TRUE(document->Save());
    document->SaveTo(std::make_shared<IO::File>(full.string(), true, false));
  }
  for (const fs::path& saved : {path, full}) {
    SCOPED_TRACE(saved.filename().string());
    int status = -1;
    const std::string check = RunCommand("qpdf --check " + ShellQuote(saved) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_EQ(QpdfFieldEntries(saved, "greeting"), "/V=\"u:Hello 42\"\n/DV=\"u:\"\n/F=4\n/Q=0\n/H=-\n");
  }

  // The peers draw their own look while NeedAppearances is true: off, they draw ours.
  const fs::path ours = scratch_ / "hello-ours.pdf";
  const fs::path flat = scratch_ / "hello-flat.pdf";
  ASSERT_TRUE(
      Velmora::Testing::ExitsWith("/usr/bin/python3 -c " +
                                  ShellQuote("import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
                                             "p.Root.AcroForm.NeedAppearances=False\np.save(sys.argv[2])\n") +
                                  " " + ShellQuote(full) + " " + ShellQuote(ours)));
  ASSERT_TRUE(Velmora::Testing::ExitsWith(
      "qpdf --flatten-annotations=all " + ShellQuote(ours) + " " + ShellQuote(flat), {0, 3}));
  if (!HavePeers()) GTEST_SKIP() << "poppler-utils or mutool missing";
  EXPECT_NE(RunCommand("pdftotext " + ShellQuote(flat) + " -").find("Hello 42"), std::string::npos);
  int status = -1;
  const std::string compared =
      RunCommand("PDFRENDER=" + ShellQuote(QUARLIN_PDFRENDER) + " " +
                     ShellQuote(fs::path(QUARLIN_SOURCE_DIR) / "tests/tools/rendercompare") + " -r 144 " +
                     ShellQuote(flat) + " 2>&1",
                 &status);
  EXPECT_EQ(status, 0) << compared;

  // Render against the widget's crop of the flattened page.
  const auto document = OpenForFields(ours, true);
  const auto field = WrapText(*document, Testing::FindFieldByName(*document, u"greeting"));
  const Raster drawn = Draw(*field);
  const Raster poppler =
      Crop(Velmora::Testing::RenderWithPoppler(flat, 1, 144, RasterKind::Rgb), 200, 50, 100, 200, 120);
  const Raster mupdf =
      Crop(Velmora::Testing::RenderWithMupdf(flat, 1, 144, RasterKind::Rgb), 200, 50, 100, 200, 120);
  ASSERT_EQ(drawn.Width, 300);
  ASSERT_EQ(drawn.Height, 40);
  const double bar = Psnr(mupdf, poppler);
  EXPECT_GE(Psnr(drawn, poppler), std::min(bar, 99.0) - 6) << "mutool " << bar;
}

// With the library's Helvetica of DR, a line is as wide as the font size times the sum of the
// font's widths of its bytes.
TEST_F(TextFieldTest, LinesMeasuredWithTheFormFont) {
  if (!HaveImg2Pdf()) GTEST_SKIP() << "img2pdf missing";
  const auto document = OpenForFields(BlankPage("widths"), false);
  const auto field = NewText(*document, u"widths", 20, 20, 170, 40);
  field->SetFontSize(12);
  const std::string text = "Wij 42, (mmm)";
  Helpers::TypeSetter setter(field->LayoutSettings(150, 20, Wide(u"Wij 42, (mmm)"), "F1"));
  const auto& lines = setter.GetColumns()[0].lines;
  ASSERT_EQ(lines.size(), 1u);
  const Helpers::BasicFontPtr font = field->GetBasicFont();
  double sum = 0;
  for (const char c : text) sum += font->GetWidth(std::string_view(&c, 1));
  EXPECT_DOUBLE_EQ(lines[0].width, 12 * sum);
  EXPECT_NE(font->GetWidth("W"), font->GetWidth("i"));
}

// Pending mode: the value shows in GetValue and Render while V and N stay as they were, the
// picture that of the same value written, and drawing changes nothing.
TEST_F(TextFieldTest, PendingValuesShowWithoutBeingWritten) {
  if (!HaveImg2Pdf()) GTEST_SKIP() << "img2pdf missing";
  const auto written = OpenForFields(BlankPage("written"), true);
  const auto reference = NewText(*written, u"same", 20, 20, 170, 40);
  reference->SetValue(Wide(u"Pending (1)"));

  const auto document = OpenForFields(BlankPage("pending"), false);
  const auto field = NewText(*document, u"same", 20, 20, 170, 40);
  const FieldPtr dict = field->GetFieldDictionary();
  const FormPtr normal = dict->AP->N_Form;
  const std::string before = DataOf(normal);
  field->SetValue(Wide(u"Pending (1)"));
  EXPECT_EQ(field->GetValue(), Wide(u"Pending (1)"));
  EXPECT_TRUE(dict->V_TextString->Value.empty());
  EXPECT_EQ(DataOf(dict->AP->N_Form), before);
  EXPECT_EQ(dict->AP->N_Form.GetRep(), normal.GetRep());
  // The same value again changes nothing.
  const std::size_t records = document->GetCore()->GetPendingFieldValues().size();
  field->SetValue(Wide(u"Pending (1)"));
  EXPECT_EQ(document->GetCore()->GetPendingFieldValues().size(), records);

  EXPECT_TRUE(document->Save());
  const bool modified[] = {dict.GetRep()->modified, normal.GetRep()->modified,
                           document->GetCore()->GetCatalog()->AcroForm.GetRep()->modified};
  const Raster first = Draw(*field);
  const Raster second = Draw(*field);
  EXPECT_EQ(first.Pixels, second.Pixels);
  EXPECT_EQ(first.Pixels, Draw(*reference).Pixels);
  EXPECT_EQ(dict.GetRep()->modified, modified[0]);
  EXPECT_EQ(normal.GetRep()->modified, modified[1]);
  EXPECT_EQ(document->GetCore()->GetCatalog()->AcroForm.GetRep()->modified, modified[2]);
  EXPECT_EQ(field->GetValue(), Wide(u"Pending (1)"));
}

TEST_F(TextFieldTest, ValuesFlagsAndTemplates) {
  if (!HaveImg2Pdf()) GTEST_SKIP() << "img2pdf missing";
  const auto document = OpenForFields(BlankPage("table"), true);
  const auto field = NewText(*document, u"table", 20, 20, 170, 40);
  FieldPtr dict = field->GetFieldDictionary();
  // MaxLen cuts only when above 0.
  const std::pair<std::int64_t, std::u16string> limits[] = {
      {5, u"abcde"}, {0, u"abcdefgh"}, {-1, u"abcdefgh"}};
  for (const auto& [limit, stored] : limits) {
    SCOPED_TRACE(limit);
    dict->MaxLen = Sarn::SwapablePtr<Sarn::Integer>(new Sarn::Integer(limit));
    field->SetValue(Wide(u"x"));
    field->SetValue(Wide(u"abcdefgh"));
    EXPECT_EQ(field->GetValue(), Wide(stored));
    EXPECT_EQ(field->GetMaxLength(), limit);
  }
  // The same value twice: the second call builds nothing.
  const void* normal = dict->AP->N_Form.GetRep();
  field->SetValue(field->GetValue());
  EXPECT_EQ(dict->AP->N_Form.GetRep(), normal);
  // Multiline rebuilds the appearance; DoNotScroll does not.
  field->SetFlag(FormField::FLAG_DO_NOT_SCROLL, true);
  EXPECT_EQ(dict->AP->N_Form.GetRep(), normal);
  EXPECT_EQ(FormField::GetInheritedFlags(dict), 0x800000u);
  field->SetFlag(FormField::FLAG_MULTILINE, true);
  EXPECT_NE(dict->AP->N_Form.GetRep(), normal);
  EXPECT_TRUE(field->GetFlag(FormField::FLAG_MULTILINE));
  for (const Error& e : {ErrorOf([&] { field->GetFlag(FormField::FLAG_SORT); }),
                         ErrorOf([&] { field->SetFlag(FormField::FLAG_EDIT, true); })}) {
    EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
    EXPECT_EQ(std::string(e.GetFunction()), "Velmora::Mosk::DAL::Text::GetFlag");
  }
  // Templates.
  field->SetAPTemplate(FormField::AP_TEMPLATE_DARK_GRAY);
  EXPECT_NE(DataOf(dict->AP->N_Form).find("\n0.600 g \n"), std::string::npos);
  // No template: the field is drawn as a foreign one, from its MK (none here: neither fill nor
  // frame).
  field->SetAPTemplate(FormField::AP_TEMPLATE_NONE);
  EXPECT_EQ(DataOf(dict->AP->N_Form).rfind("/Tx BMC \n", 0), 0u) << DataOf(dict->AP->N_Form);
  // Reset goes back to DV.
  field->Reset();
  EXPECT_TRUE(field->GetValue().empty());
  // A new field's name and box are checked before anything is made.
  const std::size_t fields = document->GetCore()->GetCatalog()->AcroForm->Fields.size();
  EXPECT_EQ(CodeOf([&] { NewText(*document, u"a.b", 20, 20, 170, 40); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { NewText(*document, u"", 20, 20, 170, 40); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { NewText(*document, u"flat", 20, 20, 170, 22); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { NewText(*document, u"nan", std::nan(""), 20, 170, 40); }), ERR_WRONG_PARAM);
  EXPECT_EQ(document->GetCore()->GetCatalog()->AcroForm->Fields.size(), fields);
}

// A password value is masked on screen and never written, whatever the core's switch says.
TEST_F(TextFieldTest, PasswordsAreMaskedAndNeverStored) {
  if (!HaveOracles() || !HaveImg2Pdf()) GTEST_SKIP() << "qpdf, pikepdf or img2pdf missing";
  const fs::path path = BlankPage("password");
  const fs::path full = scratch_ / "password-full.pdf";
  {
    const auto document = OpenForFields(path, true);
    for (const bool multiline : {true, false}) {
      SCOPED_TRACE(multiline);
      const auto secret = NewText(*document, multiline ? u"pw1" : u"pw2", 20, 20, 120, 60);
      const auto plain = NewText(*document, multiline ? u"plain1" : u"plain2", 20, 80, 120, 120);
      secret->SetFlag(FormField::FLAG_MULTILINE, multiline);
      plain->SetFlag(FormField::FLAG_MULTILINE, multiline);
      secret->SetFlag(FormField::FLAG_PASSWORD, true);
      secret->SetValue(Wide(u"ab\ncd"));
      plain->SetValue(Wide(u"**\n**"));
      EXPECT_EQ(secret->GetValue(), Wide(u"ab\ncd"));
      EXPECT_TRUE(secret->GetFieldDictionary()->V_TextString->Value.empty());
      EXPECT_EQ(Draw(*secret).Pixels, Draw(*plain).Pixels);
    }
    const auto marked = NewText(*document, u"pw3", 150, 20, 250, 40);
    marked->SetFlag(FormField::FLAG_PASSWORD, true);
    marked->SetValue(Wide(u"QuarlinMarker7741"));
    marked->RegenerateAP();
    document->SaveTo(std::make_shared<IO::File>(full.string(), true, false));
  }
  // The new field's empty V from its creation is all there is.
  EXPECT_EQ(QpdfFieldEntries(full, "pw3").substr(0, 8), "/V=\"u:\"\n");
  const std::string qdf = RunCommand("qpdf --qdf --object-streams=disable " + ShellQuote(full) + " -");
  EXPECT_GT(qdf.size(), 1000u);
  EXPECT_EQ(qdf.find("QuarlinMarker7741"), std::string::npos);
}

// The render frame: box and rotation checks, the stored appearance chosen for each state, a
// field with nothing stored, and names looked up in DR only.
TEST_F(TextFieldTest, RenderFrame) {
  WidgetPdf file;
  MiniPdf& pdf = file.pdf;
  const int helv = file.helv;
  auto stream = [&](const std::string& content, const std::string& extra = "") {
    return pdf.Add("<< /Type /XObject /Subtype /Form /BBox [0 0 100 20] " + extra + " /Length " +
                   std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  };
  const int halves = stream("1 0 0 rg 0 0 50 20 re f 0 1 0 rg 50 0 50 20 re f");
  const int green = stream("0 1 0 rg 0 0 100 20 re f");
  const int blue = stream("0 0 1 rg 0 0 100 20 re f");
  const int red = stream("1 0 0 rg 0 0 100 20 re f");
  const int ownFont = stream("0 0 1 rg 0 0 100 20 re f BT /FX 14 Tf 0 g 2 4 Td (HHHH) Tj ET",
                             "/Resources << /Font << /FX " + MiniPdf::Ref(helv) + " >> >>");
  const int noFont = stream("0 0 1 rg 0 0 100 20 re f BT /NoSuch 14 Tf 0 g 2 4 Td (HHHH) Tj ET");
  const int drFont = stream("0 0 1 rg 0 0 100 20 re f BT /Helv 14 Tf 0 g 2 4 Td (HHHH) Tj ET");
  auto widget = [&](const std::string& name, const std::string& ap) { file.Widget(name, "0 0 100 20", ap); };
  widget("plain", "/AP << /N " + MiniPdf::Ref(halves) + " /D " + MiniPdf::Ref(green) + " >>");
  widget("states", "/AP << /N << /Yes " + MiniPdf::Ref(red) + " /Off " + MiniPdf::Ref(blue) + " >> >>");
  widget("empty", "/AP << /N << >> >>");
  widget("ownfont", "/AP << /N " + MiniPdf::Ref(ownFont) + " >>");
  widget("nofont", "/AP << /N " + MiniPdf::Ref(noFont) + " >>");
  widget("drfont", "/AP << /N " + MiniPdf::Ref(drFont) + " >>");
  const auto document = Open(WriteScratch("frame.pdf", file.Bytes("/Helv 0 Tf 0 g")));
  auto field = [&](const std::u16string& name) {
    return WrapText(*document, Testing::FindFieldByName(*document, name));
  };

  const auto plain = field(u"plain");
  const Raster normal = Draw(*plain, 1, 255, 0);
  auto rgbAt = [](const Raster& r, int x, int y) {
    const std::uint8_t* p = r.Pixel(x, y);
    return (p[0] << 16) | (p[1] << 8) | p[2];
  };
  EXPECT_EQ(rgbAt(normal, 10, 10), 0xFF0000);
  EXPECT_EQ(rgbAt(normal, 90, 10), 0x00FF00);
  EXPECT_EQ(Draw(*plain, 1, 255, 1).Pixels, normal.Pixels);     // no R: N
  EXPECT_EQ(rgbAt(Draw(*plain, 1, 255, 2), 10, 10), 0x00FF00);  // D
  EXPECT_EQ(Draw(*plain, 1, 255, 7).Pixels, normal.Pixels);

  struct FrameCase {
    const char* name;
    double x1, x2;
    std::int32_t rotation;
    std::int32_t code;
    std::int32_t sameAs;  // rotation whose picture it gives; -1 for none
  };
  const FrameCase cases[] = {{"x1 = x2", 50, 50, 0, ERR_WRONG_PARAM, -1},
                             {"rotation 450", 0, 100, 450, 0, 90},
                             {"rotation -90", 0, 100, -90, 0, 270},
                             {"rotation 45", 0, 100, 45, ERR_WRONG_PARAM, -1}};
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    Raster r;
    r.Width = r.Height = 40;
    r.Channels = 3;
    r.Pixels.assign(40 * 40 * 3, 77);
    const Error e = ErrorOf([&] {
      Rendering::PixArray target(r.Pixels.data(), 40, 40, 30, 3, {}, nullptr, nullptr, 0);
      plain->Render(0, target, c.x1, c.x2, 0, 20, c.rotation, Rendering::RenderOptions());
    });
    EXPECT_EQ(e.GetCode(), c.code);
    if (c.code != 0) {
      EXPECT_EQ(r.Pixels, std::vector<std::uint8_t>(40 * 40 * 3, 77));  // nothing drawn
    } else {
      EXPECT_EQ(r.Pixels, TextFieldTest::DrawBox(*plain, 40, 40, 0, 100, 0, 20, 77, 0, c.sameAs).Pixels);
      EXPECT_NE(r.Pixels, TextFieldTest::DrawBox(*plain, 40, 40, 0, 100, 0, 20, 77, 0, 0).Pixels);
    }
  }

  // A state dictionary {Off, Yes} draws Off, the first in byte order.
  EXPECT_EQ(rgbAt(Draw(*field(u"states"), 1), 50, 10), 0x0000FF);
  // Nothing in N, R or D: nothing painted on the renderer's white.
  const Raster untouched = Draw(*field(u"empty"), 1, 77);
  EXPECT_EQ(untouched.Pixels, std::vector<std::uint8_t>(untouched.Pixels.size(), 255));
  // /FX is in the stream's own Resources only: it is found there, as other readers find it,
  // so the text comes out as with the same font found in DR, not as with a name found nowhere.
  const Raster own = Draw(*field(u"ownfont"), 1);
  EXPECT_EQ(own.Pixels, Draw(*field(u"drfont"), 1).Pixels);
  EXPECT_NE(own.Pixels, Draw(*field(u"nofont"), 1).Pixels);
}

// Foreign fields with MK: the content built from MK (general numbers, two spaces before rg),
// CMYK colours drawn rather than refused, other counts refused.
TEST_F(TextFieldTest, ForeignFieldsWithMK) {
  WidgetPdf file;
  auto widget = [&](const std::string& name, const std::string& entries) {
    file.Widget(name, "10 10 110 30", entries);
  };
  widget("rgb", "/V (Hello) /DA (/Helv 10 Tf 0 g) /MK << /BG [1 1 0] /BC [0 0 1] >>");
  widget("gray", "/DA (0.25 0.5 0.75 rg) /MK << /BG [0.5] >>");
  widget("cmyk", "/MK << /BG [0 0 1 0] /BC [1 0 0 0] >>");
  widget("bad", "/MK << /BG [0 1] >>");
  widget("bare", "/V (Hi) /DA (/Helv 10 Tf 0 g) /MK << >>");
  widget("nomk", "/V (Hi) /DA (/Helv 10 Tf 0 g)");
  widget("lower", "/V (Hi) /DA (/helv 10 Tf 0 g)");
  const int look =
      file.pdf.Add("<< /Type /XObject /Subtype /Form /BBox [0 0 100 20] /Length 0 >>\nstream\n\nendstream");
  widget("nofont", "/DA (/Nope 9 Tf 0 g) /AP << /N " + MiniPdf::Ref(look) + " >>");
  const auto document = Open(WriteScratch("mk.pdf", file.Bytes("/Helv 12 Tf 0 g")));
  auto field = [&](const std::u16string& name) {
    return WrapText(*document, Testing::FindFieldByName(*document, name));
  };
  constexpr const char* kRender = "Velmora::Mosk::DAL::Text::Render";

  // A single line in the middle of the box: baseline 2 + 16 / 2 + 12 / 2 - 10 = 6.
  EXPECT_EQ(ToStdString(field(u"rgb")->MKContent(kRender)),
            "1 1 0  rg \n0 0 100 20 re \n f \n0 0 1  RG \n1 w \n0.5 0.5 99 19 re \nS \n/Tx BMC \nBT \n/Helv "
            "10 Tf \n0 "
            "0 0 rg \n"
            "12 TL \n1 0 0 1 2 6 Tm \n(Hello) Tj \nET \n EMC \n");
  // The field's own DA names no font and no size: the library's Helvetica of DR under its key
  // there, "F1", size 8; no border without BC.
  EXPECT_EQ(ToStdString(field(u"gray")->MKContent(kRender)),
            "0.5 g \n0 0 100 20 re \n f \n/Tx BMC \nBT \n/F1 8 Tf \n0.25 0.5 0.75 rg \n"
            "9.6 TL \nET \n EMC \n");
  // The look rebuilt for a save follows MK too: no fill and no border it does not name, none
  // without MK; the single line in the middle of the box, as MK's look has it. The font is set
  // under its DR key, which the look's resources hold, also where the DA spells it in another
  // case.
  for (const std::u16string name : {u"bare", u"nomk", u"lower"}) {
    ASSERT_TRUE(field(name)->RebuildStoredAppearance());
    const std::string look = ToStdString(field(name)->GetWidgetDictionary()->AP->N_Form->Data);
    EXPECT_EQ(look.rfind("/Tx BMC \nBT \n/Helv 10 Tf \n", 0), 0u) << look;
    EXPECT_NE(look.find("1 0 0 1 2 6 Tm \n(Hi) Tj"), std::string::npos) << look;
  }
  EXPECT_EQ(ToStdString(field(u"cmyk")->MKContent(kRender)).substr(0, 41),
            "0 0 1 0 k \n0 0 100 20 re \n f \n1 0 0 0 K \n");
  // A DA font DR lacks: the look is written in the standard Helvetica of WinAnsiEncoding,
  // set under a name of the look's own resources that DR does not use ("Helv" is DR's).
  const auto orphan = field(u"nofont");
  ASSERT_EQ(CodeOf([&] { orphan->SetFlag(FormField::FLAG_MULTILINE, true); }), 0);
  const FormPtr rebuilt = orphan->GetWidgetDictionary()->AP->N_Form;
  EXPECT_NE(ToStdString(rebuilt->Data).find("/Helv_1 9 Tf"), std::string::npos) << ToStdString(rebuilt->Data);
  ASSERT_TRUE(rebuilt->Resources.IsNotNull());
  const auto standard = rebuilt->Resources->Font.find(std::string_view("Helv_1"));
  ASSERT_NE(standard, rebuilt->Resources->Font.end());
  EXPECT_EQ(standard->second->BaseFont, "Helvetica");
  EXPECT_EQ(standard->second->EncodingName, "WinAnsiEncoding");
  EXPECT_TRUE(standard->second->FontDescriptor.IsNull());
  // A rebuild that cannot be made (a box the layout cannot take, wider than any number of its
  // own) leaves flag and appearance.
  orphan->GetWidgetDictionary()->Rect = Sarn::SwapablePtr<Sarn::Rectangle>(new Sarn::Rectangle(0, 0, 1e39, 3));
  const void* ap = orphan->GetWidgetDictionary()->AP.GetRep();
  EXPECT_EQ(CodeOf([&] { orphan->SetFlag(FormField::FLAG_MULTILINE, false); }), ERR_WRONG_PARAM);
  EXPECT_TRUE(orphan->GetFlag(FormField::FLAG_MULTILINE));
  EXPECT_EQ(orphan->GetWidgetDictionary()->AP.GetRep(), ap);
  // The typed MK reads a count of 2 as no colour; one set in memory is refused when drawn.
  const auto bad = field(u"bad");
  EXPECT_EQ(CodeOf([&] { Draw(*bad, 1); }), 0);
  bad->GetWidgetDictionary()->MK->BG.assign({0.0, 1.0});
  EXPECT_EQ(CodeOf([&] { Draw(*bad, 1); }), ERR_UNKNOWN);
  const double five[] = {0, 0, 0, 0, 0};
  EXPECT_EQ(CodeOf([&] { Testing::TextProbe::MKColorOperator(five, true, kRender); }), ERR_UNKNOWN);
  // The CMYK background drawn as the colour management converts it.
  Colors& colors = document->GetCore()->GetColors();
  std::vector<double> rgb;
  ASSERT_TRUE(colors.ConvertColor(Colors::SpacePtr(new Sarn::ColorSpace(Sarn::ColorSpace::kDeviceCMYK)),
                                  {0, 0, 1, 0}, 30, 3, rgb, Colors::FunctionPtr(), Colors::FunctionPtr()));
  const Raster drawn = Draw(*field(u"cmyk"), 2);
  const std::uint8_t* p = drawn.Pixel(100, 20);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], rgb[c] * 255, 1.5) << c;
}

// Where the dark samples of a raster lie, as fractions of its width and height: left, top,
// right, bottom; all 0 when there are none.
std::array<double, 4> TurnedFieldInk(const Raster& raster) {
  int left = raster.Width, top = raster.Height, right = -1, bottom = -1;
  for (int y = 0; y < raster.Height; ++y)
    for (int x = 0; x < raster.Width; ++x)
      if (raster.Pixel(x, y)[0] < 128) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return {0, 0, 0, 0};
  return {double(left) / raster.Width, double(top) / raster.Height, double(right + 1) / raster.Width,
          double(bottom + 1) / raster.Height};
}

// Text fields turned by MK's R, their looks drawn upright in a BBox of the turned box and
// turned by a Matrix without translation (as several producers write them): a value set, kept
// pending or written at once, is drawn and saved in the widget's turned frame, whole along the
// long side of the box, from the bottom for R 90, from the top for 270 and upside down from
// the right for 180; pdftoppm and mutool draw the saved look where the library draws it.
TEST_F(TextFieldTest, TurnedFieldsKeepTheirTurn) {
  if (!HavePeers()) GTEST_SKIP() << "pdftoppm, mutool or pdftotext missing";
  const struct {
    const char* name;
    std::array<double, 4> box;  // x1 y1 x2 y2
    int turn;
    const char* matrix;
  } rows[] = {{"r90", {10, 5, 32, 95}, 90, "0 1 -1 0 0 0"},
              {"r270", {50, 5, 72, 95}, 270, "0 -1 1 0 0 0"},
              {"r180", {100, 40, 190, 62}, 180, "-1 0 0 -1 0 0"}};
  WidgetPdf file;
  for (const auto& row : rows) {
    double w = row.box[2] - row.box[0], h = row.box[3] - row.box[1];
    if (row.turn != 180) std::swap(w, h);
    const std::string data = "/Tx BMC BT /Helv 10 Tf 0 g 2 6 Td (old) Tj ET EMC";
    const int look =
        file.pdf.Add("<< /Type /XObject /Subtype /Form /BBox [0 0 " + std::to_string(int(w)) + " " +
                     std::to_string(int(h)) + "] /Matrix [" + row.matrix + "] /Resources << /Font << /Helv " +
                     MiniPdf::Ref(file.helv) + " >> >> /Length " + std::to_string(data.size()) +
                     " >>\nstream\n" + data + "\nendstream");
    file.Widget(row.name,
                std::to_string(int(row.box[0])) + " " + std::to_string(int(row.box[1])) + " " +
                    std::to_string(int(row.box[2])) + " " + std::to_string(int(row.box[3])),
                "/V (old) /DA (/Helv 10 Tf 0 g) /MK << /R " + std::to_string(row.turn) + " >> /AP << /N " +
                    MiniPdf::Ref(look) + " >>");
  }
  const fs::path path = WriteScratch("turned.pdf", file.Bytes("/Helv 10 Tf 0 g"));
  for (const bool write : {true, false}) {
    SCOPED_TRACE(write ? "written at once" : "pending");
    const auto document = OpenForFields(path, write);
    std::vector<std::array<double, 4>> drawn;
    for (const auto& row : rows) {
      const std::u16string name(row.name, row.name + std::strlen(row.name));
      const auto field = WrapText(*document, Testing::FindFieldByName(*document, name));
      field->SetValue(Wide(u"Rot \u00FC 42"));
      drawn.push_back(TurnedFieldInk(Draw(*field)));
    }
    const fs::path saved = scratch_ / (write ? "turned-written.pdf" : "turned-pending.pdf");
    document->SaveTo(std::make_shared<IO::File>(saved.string(), true, false));
    EXPECT_TRUE(Velmora::Testing::ExitsWith("qpdf --check " + ShellQuote(saved) + " >/dev/null"));
    // The renderers' page with the looks drawn into it, as qpdf flattens them.
    const fs::path flat = scratch_ / (write ? "turned-written-flat.pdf" : "turned-pending-flat.pdf");
    EXPECT_TRUE(Velmora::Testing::ExitsWith(
        "qpdf --flatten-annotations=all " + ShellQuote(saved) + " " + ShellQuote(flat), {0, 3}));
    const Raster pages[] = {Velmora::Testing::RenderWithPoppler(flat, 1, 144, RasterKind::Rgb),
                            Velmora::Testing::RenderWithMupdf(flat, 1, 144, RasterKind::Rgb)};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      SCOPED_TRACE(rows[i].name);
      const std::array<double, 4>& ink = drawn[i];
      ASSERT_GT(ink[2], ink[0]) << "nothing drawn";
      if (rows[i].turn != 180) {
        // Eight letters of 10 points run over more than a third of the 90 points, never across.
        EXPECT_GT(ink[3] - ink[1], 0.3) << "the text is clipped";
        EXPECT_LT(ink[2] - ink[0], 0.8);
        EXPECT_EQ(rows[i].turn == 90, ink[1] + ink[3] > 1) << "starts at the wrong end";
      } else {
        EXPECT_GT(ink[0] + ink[2], 1) << "not upside down";
      }
      for (const Raster& page : pages) {
        const auto& b = rows[i].box;
        const std::array<double, 4> peer = TurnedFieldInk(Crop(page, 100, b[0], b[1], b[2], b[3]));
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(peer[k], ink[k], 0.1) << k;
      }
    }
  }
}

// Text drawn from MK follows Q (the field's own, else the form's) and breaks lines at CR, CR LF
// and LF as at LF: each line its own Tm, none with a stray character.
TEST_F(TextFieldTest, QuaddingAndLineEnds) {
  WidgetPdf file;
  auto widget = [&](const std::string& name, const std::string& entries) {
    file.Widget(name, "10 10 110 50", entries);
  };
  widget("left", "/V (Hi) /DA (/Helv 10 Tf 0 g) /MK << >>");
  widget("centre", "/V (Hi) /Q 1 /DA (/Helv 10 Tf 0 g) /MK << >>");
  widget("right", "/V (Hi) /Q 2 /DA (/Helv 10 Tf 0 g) /MK << >>");
  // Escaped in the PDF string, so that the value holds CR and CR LF as they are.
  widget("lines", "/V (a\\rb\\r\\nc\\nd) /Ff 4096 /DA (/Helv 10 Tf 0 g) /MK << >>");
  widget("comb", "/V (abc) /MaxLen 5 /Ff 16777216 /DA (/Helv 10 Tf 0 g) /MK << >>");
  const auto document = Open(WriteScratch("quadding.pdf", file.Bytes("/Helv 12 Tf 0 g")));
  auto content = [&](const std::u16string& name) {
    return ToStdString(WrapText(*document, Testing::FindFieldByName(*document, name))
                           ->MKContent("Velmora::Mosk::DAL::Text::Render"));
  };
  // The line's x: at the left margin, then as far from either side, then ending at the right
  // margin of a box of 100 points with margins of 2.
  auto lineX = [&](const std::u16string& name) {
    const std::string text = content(name);
    const std::size_t at = text.find("1 0 0 1 ");
    EXPECT_NE(at, std::string::npos) << text;
    return at == std::string::npos ? -1.0 : std::stod(text.substr(at + 8));
  };
  const double left = lineX(u"left"), centre = lineX(u"centre"), right = lineX(u"right");
  EXPECT_DOUBLE_EQ(left, 2);
  const double width = 96 - (right - 2);
  EXPECT_GT(width, 5);
  EXPECT_NEAR(centre, 2 + (96 - width) / 2, 0.1);
  const std::string lines = content(u"lines");
  for (const char* line : {"(a) Tj", "(b) Tj", "(c) Tj", "(d) Tj"})
    EXPECT_NE(lines.find(line), std::string::npos) << lines;
  EXPECT_EQ(lines.find('\r'), std::string::npos) << lines;
  // A comb of five cells of 20 points: each character alone, centred in its own cell.
  const std::string comb = content(u"comb");
  int cell = 0;
  for (const char* glyph : {"(a) Tj", "(b) Tj", "(c) Tj"}) {
    const std::size_t at = comb.find(glyph);
    ASSERT_NE(at, std::string::npos) << comb;
    const std::size_t tm = comb.rfind("1 0 0 1 ", at);
    const double x = std::stod(comb.substr(tm + 8));
    // Starting in the cell's left half: centred, a glyph narrower than the cell.
    EXPECT_GT(x, 20 * cell) << comb;
    EXPECT_LT(x, 20 * cell + 10) << comb;
    ++cell;
  }
}

// The forms fixture's FullName with MK added by pikepdf: the content built from MK, and the
// field's own look drawn over it.
TEST_F(TextFieldTest, FixtureFieldsWithMK) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const fs::path variants = MakeVariants("fields");
  // Rect [93.699 756.14 259.801 771.988], DA "0 0 0 rg /He 8 Tf", V "Ada Lovelace".
  const std::string layout =
      "/Tx BMC \nBT \n/He 8 Tf \n0 0 0 rg \n9.6 TL \n1 0 0 1 2 4.72 Tm \n(Ada Lovelace) Tj \n"
      "ET \n EMC \n";
  const std::pair<const char*, std::string> cases[] = {
      {"fields-mk-rgb.pdf",
       "1 1 0.5  rg \n0 0 166.102 15.848 re \n f \n0.25 G \n1 w \n0.5 0.5 165.102 14.848 re \nS \n" + layout},
      {"fields-mk-cmyk.pdf",
       "0 0 1 0 k \n0 0 166.102 15.848 re \n f \n0 0 0 1 K \n1 w \n0.5 0.5 165.102 14.848 re \nS \n" +
           layout},
  };
  for (const auto& [name, golden] : cases) {
    SCOPED_TRACE(name);
    const auto document = Open(variants / name);
    const auto field = WrapText(*document, Testing::FindFieldByName(*document, u"FullName"));
    EXPECT_EQ(ToStdString(field->MKContent("test")), golden);
  }
  // Drawn, the field's stored look (white behind the text) wins over MK, as other readers draw
  // it; the form asks readers to build its looks (NeedAppearances), and then they draw MK's
  // fill (yellow) behind the value, as this library does.
  const fs::path drawn = variants / "fields-mk-cmyk-drawn.pdf";
  ASSERT_TRUE(Velmora::Testing::ExitsWith("/usr/bin/python3 -c " +
                                 ShellQuote("import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
                                                     "p.Root.AcroForm.NeedAppearances=False\np.save(sys.argv[2])") +
                                 " " + ShellQuote(variants / "fields-mk-cmyk.pdf") + " " +
                                 ShellQuote(drawn)));
  for (const bool built : {false, true}) {
    SCOPED_TRACE(built);
    const auto document = Open(built ? variants / "fields-mk-cmyk.pdf" : drawn);
    const auto field = WrapText(*document, Testing::FindFieldByName(*document, u"FullName"));
    const Raster shown = Draw(*field, 2);
    const std::uint8_t* pixel = shown.Pixel(shown.Width - 10, shown.Height / 2);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1] > 200, true);
    EXPECT_EQ(pixel[2] < 128, built) << int(pixel[2]);
  }
}

// The text fields of the shared corpus draw without fault: those without AP show their value,
// as the peers draw it, and paint nothing on the renderer's white without one.
TEST_F(TextFieldTest, CorpusTextFieldsDraw) {
  const fs::path folder = fs::path(QUARLIN_SOURCE_DIR) / "../shared/corpus/pdfium";
  if (!fs::exists(folder)) GTEST_SKIP() << "no corpus";
  int drawn = 0;
  for (const char* name : {"text_form.pdf", "text_form_color.pdf", "text_form_multiline.pdf",
                           "text_form_multiple.pdf", "text_form_negative_fontsize.pdf"}) {
    SCOPED_TRACE(name);
    if (!fs::exists(folder / name)) continue;
    const auto document = Open(folder / name);
    TerminalFieldList fields;
    document->GetCore()->EnumTerminalFormFields(fields);
    for (const auto& [dict, merged] : fields) {
      if (FormField::GetFieldType(dict) != FormField::FIELD_TEXT) continue;
      const FieldPtr widget = merged ? dict : dict->Kids.front();
      const auto text = WrapText(*document, dict, widget);
      const bool stored = widget->AP.IsNotNull();
      const Raster r = Draw(*text, 1, 77);
      if (!stored) {
        const bool blank = r.Pixels == std::vector<std::uint8_t>(r.Pixels.size(), 255);
        EXPECT_EQ(blank, text->GetValue().empty());
      }
      ++drawn;
    }
  }
  EXPECT_GT(drawn, 0);
}

// Hostile values and sizes end cleanly: a megabyte in a small multi-line field, every byte
// value, and font sizes far too large or small.
TEST_F(TextFieldTest, HostileValuesAndSizes) {
  if (!HaveImg2Pdf()) GTEST_SKIP() << "img2pdf missing";
  const auto document = OpenForFields(BlankPage("hostile"), false);
  const auto field = NewText(*document, u"big", 20, 20, 120, 40);
  field->SetFlag(FormField::FLAG_MULTILINE, true);
  std::u16string big(1'000'000, u'w');
  for (std::size_t i = 9; i < big.size(); i += 10) big[i] = u' ';
  field->SetValue(Wide(big));
  EXPECT_EQ(field->GetValue().size(), big.size());
  const std::string content = ToStdString(field->GeneratedContent(field->GetValue(), true, "test"));
  EXPECT_LT(content.size(), 2'000u);
  Draw(*field);

  std::u16string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char16_t>(b);
  all += u"\u20AC\U0001F600";  // above U+00FF: shown as "?"
  field->SetFlag(FormField::FLAG_MULTILINE, false);
  field->SetValue(Wide(all));
  EXPECT_EQ(field->GetValue(), Wide(all));
  EXPECT_NE(ToStdString(field->GeneratedContent(field->GetValue(), true, "test")).find("??"),
            std::string::npos);
  Draw(*field);

  for (const float size : {1e30f, 0.0000001f}) {
    SCOPED_TRACE(size);
    field->SetFontSize(size);
    const Error e = ErrorOf([&] {
      const std::string text = ToStdString(field->GeneratedContent(Wide(u"Hello 42"), true, "test"));
      EXPECT_EQ(text.find("nan"), std::string::npos);
      Draw(*field);
    });
    EXPECT_TRUE(e.GetCode() == 0 || e.GetCode() == ERR_WRONG_PARAM) << e.GetCode();
  }
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
