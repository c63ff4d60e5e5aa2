#include "pdf/dal/checkbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/typed/name.h"
#include "pdf/util.h"
#include "tests/pdf/dal/buttonfieldkit.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

namespace fs = std::filesystem;
using QuarlinTest::CodeOf;
using QuarlinTest::ErrorOf;
using Testing::ButtonFieldTest;
using Testing::CheckBoxProbe;
using Testing::MiniPdf;
using Velmora::Testing::Psnr;
using Velmora::Testing::Raster;
using Velmora::Testing::RasterKind;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

std::string CheckBoxData(const FormPtr& form) { return form.IsNull() ? "<none>" : ToStdString(form->Data); }
// The form of the widget's N state `name`; empty when there is none.
FormPtr CheckBoxState(const FieldPtr& widget, const char* name) {
  const auto& states = *widget->AP->N_States;
  const auto found = states.find(std::string_view(name));
  return found == states.end() ? FormPtr() : found->second;
}
std::string CheckBoxAS(const FieldPtr& widget) {
  return widget->AS.IsNull() ? "-" : ToStdString(widget->AS->Value);
}
std::string CheckBoxV(const FieldPtr& field) {
  return field->V_Name.IsNull() ? "-" : ToStdString(field->V_Name->Value);
}
bool CheckBoxPeers() {
  return Velmora::Testing::HaveTool("pdftoppm") && Velmora::Testing::HaveTool("mutool") &&
         Velmora::Testing::HaveTool("pdftotext");
}

// New fields of the three kinds on a pikepdf blank page, saved in full, as qpdf sees them.
TEST_F(ButtonFieldTest, NewButtonsAsQpdfSeesThem) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const fs::path path = PikeBlankPage("new-buttons");
  const fs::path full = scratch_ / "new-buttons-full.pdf";
  {
    const auto document = OpenForFields(path, true);
    const auto box = NewButton<CheckBox>(*document, u"cb", 20, 20, 40, 40);
    const auto radio = NewButton<RadioButton>(*document, u"rb", 60, 20, 80, 40);
    const auto push = NewButton<PushButton>(*document, u"pb", 100, 20, 200, 40);
    EXPECT_EQ(box->GetState(), 1);
    EXPECT_EQ(radio->GetState(), 1);
    const RadioButton::Painter ring(20, 20, 0, 0, 0);
    EXPECT_EQ(CheckBoxData(CheckBoxState(radio->GetWidgetDictionary(), "0")),
              ToStdString(ring.GetOnStream()));
    EXPECT_EQ(CheckBoxData(CheckBoxState(radio->GetWidgetDictionary(), "Off")),
              ToStdString(ring.GetOffStream()));
    const FieldPtr widget = box->GetWidgetDictionary();
    for (const char* state : {"Yes", "Off"}) {
      SCOPED_TRACE(state);
      const FormPtr form = CheckBoxState(widget, state);
      ASSERT_TRUE(form.IsNotNull());
      EXPECT_NE(CheckBoxData(form).find("\n0.700 g \n"), std::string::npos);
      EXPECT_EQ(form->Resources.GetRep(), document->GetCore()->GetCatalog()->AcroForm->DR.GetRep());
    }
    document->SaveTo(std::make_shared<IO::File>(full.string(), true, false));
  }
  const std::string symbol = "ZaDb";
  EXPECT_EQ(QpdfButton(full, "cb"),
            "/FT=\"/Btn\"\n/Ff=0\n/V=\"/Off\"\n/DV=\"/Off\"\n/DA=\"u:/" + symbol +
                " 0 Tf 0 0 0 rg\"\n/AS=\"/Off\"\n/H=\"/N\"\n/F=-\n/VelmAPTemplate=\"/Gray\"\n/MK=-\n"
                "N=[\"/Off\", \"/Yes\"]\n");
  EXPECT_EQ(QpdfButton(full, "rb"),
            "/FT=\"/Btn\"\n/Ff=32768\n/V=\"/Off\"\n/DV=\"/Off\"\n/DA=\"u:/" + symbol +
                " 0 Tf 0 0 0 rg\"\n/AS=\"/Off\"\n/H=-\n/F=4\n/VelmAPTemplate=\"/Gray\"\n/MK=-\n"
                "N=[\"/0\", \"/Off\"]\n");
  EXPECT_EQ(QpdfButton(full, "pb"),
            "/FT=\"/Btn\"\n/Ff=65536\n/V=-\n/DV=-\n/DA=\"u:/F1 0 Tf 0 0 0 rg\"\n/AS=-\n/H=\"/P\"\n/F=-\n"
            "/VelmAPTemplate=\"/Gray\"\n"
            "/MK={\"/AC\": \"u:\", \"/CA\": \"u:\", \"/I\": \"N\", \"/IX\": \"D\", \"/TP\": 1}\nN=stream\n");
  int status = -1;
  const std::string check = RunCommand("qpdf --check " + ShellQuote(full) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << check;
}

// The mark: centred, at 0.81 x the smaller side when DA has size 0; the frame of both states
// stroked inside the box, whole on the edge pixels.
TEST_F(ButtonFieldTest, CheckBoxStreams) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const auto document = OpenForFields(PikeBlankPage("cb-streams"), true);
  const auto box = NewButton<CheckBoxProbe>(*document, u"cb", 20, 20, 50, 40);
  const FieldPtr widget = box->GetWidgetDictionary();
  const std::string on = CheckBoxData(CheckBoxState(widget, "Yes"));
  const std::string frame = "0 0 30.000 20.000 re \n";
  const std::string inner = "1 w \n0.500 0.500 29.000 19.000 re \nS \n";
  EXPECT_EQ(on.rfind(frame + "W n \n0.700 g \n" + frame + "f 0 G \n" + inner + "/Tx BMC \n", 0), 0u) << on;
  const auto settings = box->MarkSettings(30, 20);
  EXPECT_FLOAT_EQ(static_cast<float>(settings.fontSize), 20 * 0.9f * 0.9f);
  Helpers::TypeSetter setter(settings);
  EXPECT_NE(on.find(ToStdString(setter.Generate_FormXObjectString())), std::string::npos);
  EXPECT_NE(on.find("/ZaDb 16.2 Tf"), std::string::npos) << on;
  EXPECT_NE(on.find("(3) Tj"), std::string::npos);
  const auto lines = setter.GetLineBoxes();
  ASSERT_EQ(lines.size(), 1u);
  // The glyph's advance box is centred across; the em box from the baseline is centred down.
  EXPECT_NEAR(lines[0].x1 + lines[0].x2, 30, 0.02);
  EXPECT_GT(lines[0].x2 - lines[0].x1, 5);
  EXPECT_EQ(CheckBoxData(CheckBoxState(widget, "Off")),
            "0 G \n" + frame + "W n \n0.700 g \n" + frame + "f \n0 G \n" + inner);
  // A line on the edge would leave the edge pixels half gray; inside, they are black.
  for (const int state : {1, 0}) {
    SCOPED_TRACE(state);
    box->SetState(state);
    const Raster drawn = Draw(*box, 1);
    for (const auto& [x, y] : {std::pair{0, 10}, {29, 10}, {15, 0}, {15, 19}}) EXPECT_EQ(drawn.Pixel(x, y)[0], 0);
    EXPECT_EQ(drawn.Pixel(1, 10)[0], 179);
  }
}

// Library-made buttons drawn by Render against the peers' crops of the saved file, and the
// flattened copy drawn by pdfrender against pdftoppm.
TEST_F(ButtonFieldTest, RenderedAgainstThePeers) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  if (!CheckBoxPeers()) GTEST_SKIP() << "poppler-utils or mutool missing";
  const fs::path path = PikeBlankPage("peers");
  struct Widget {
    const char* name;
    double x1, y1, x2, y2;
    std::int32_t state;  // what Render is asked for
    double margin;       // dB below mutool's PSNR against pdftoppm
  };
  const Widget widgets[] = {{"cbon", 20, 150, 40, 170, 0, 3},   {"cboff", 60, 150, 80, 170, 0, 3},
                            {"rbon", 100, 150, 120, 170, 0, 3}, {"rboff", 140, 150, 170, 165, 0, 3},
                            {"pb0", 20, 80, 140, 110, 0, 6},    {"pb2", 160, 80, 280, 110, 2, 6}};
  {
    const auto document = OpenForFields(path, true);
    NewButton<CheckBox>(*document, u"cbon", 20, 150, 40, 170)->SetState(0);
    NewButton<CheckBox>(*document, u"cboff", 60, 150, 80, 170);
    NewButton<RadioButton>(*document, u"rbon", 100, 150, 120, 170)->SetState(0);
    NewButton<RadioButton>(*document, u"rboff", 140, 150, 170, 165);
    for (const char16_t* name : {u"pb0", u"pb2"}) {
      const bool first = name[2] == u'0';
      const auto push = NewButton<PushButton>(*document, name, first ? 20 : 160, 80, first ? 140 : 280, 110);
      push->SetFontSize(12);
      push->SetNormalCaption(WString(u"Send 42"));
      push->SetDownCaption(WString(u"Sent!"));
    }
    EXPECT_TRUE(document->Save());
  }
  // pb2 shows its down stream as N, so that the peers draw it.
  const fs::path ours = StoredLookCopy(path, "peers-ours.pdf",
                                       "for a in p.pages[0].Annots:\n"
                                       "  if str(a.get('/T',''))=='pb2': a.AP.N=a.AP.D\n");
  const fs::path flat = scratch_ / "peers-flat.pdf";
  ASSERT_TRUE(Velmora::Testing::ExitsWith(
      "qpdf --flatten-annotations=all " + ShellQuote(ours) + " " + ShellQuote(flat), {0, 3}));
  const std::string text = RunCommand("pdftotext " + ShellQuote(flat) + " -");
  EXPECT_NE(text.find("Send 42"), std::string::npos) << text;
  EXPECT_NE(text.find("Sent!"), std::string::npos) << text;
  int status = -1;
  const std::string compared =
      RunCommand("PDFRENDER=" + ShellQuote(QUARLIN_PDFRENDER) + " " +
                     ShellQuote(fs::path(QUARLIN_SOURCE_DIR) / "tests/tools/rendercompare") + " -r 144 " +
                     ShellQuote(flat) + " 2>&1",
                 &status);
  EXPECT_EQ(status, 0) << compared;

  // The peers' rasters leave annotations out: the flattened copy holds our streams as page
  // content.
  const Raster poppler = Velmora::Testing::RenderWithPoppler(flat, 1, 144, RasterKind::Rgb);
  const Raster mupdf = Velmora::Testing::RenderWithMupdf(flat, 1, 144, RasterKind::Rgb);
  const auto document = OpenForFields(ours, true);
  for (const Widget& w : widgets) {
    SCOPED_TRACE(w.name);
    const std::string name = w.name;
    const FieldPtr field = Testing::FindFieldByName(*document, std::u16string(name.begin(), name.end()));
    ASSERT_TRUE(field.IsNotNull());
    std::shared_ptr<FormField> handle;
    if (name[0] == 'c')
      handle = WrapButton<CheckBox>(*document, field, field->Kids[0]);
    else if (name[0] == 'r')
      handle = WrapButton<RadioButton>(*document, field, field->Kids[0]);
    else
      handle = WrapButton<PushButton>(*document, field);
    const Raster drawn =
        DrawBox(*handle, static_cast<int>((w.x2 - w.x1) * 2), static_cast<int>((w.y2 - w.y1) * 2), 0,
                w.x2 - w.x1, 0, w.y2 - w.y1, 255, w.state, 0);
    const Raster popplerCrop = Crop(poppler, 200, w.x1, w.y1, w.x2, w.y2);
    // Where mutool draws the crop exactly as pdftoppm does, the bar stops at 48.13 dB, a
    // difference of one level in 255 on every pixel: renderers round gray levels their own
    // way (0.7 is 178 in pdftoppm and mutool, 179 here).
    const double bar = Psnr(Crop(mupdf, 200, w.x1, w.y1, w.x2, w.y2), popplerCrop);
    EXPECT_GE(Psnr(drawn, popplerCrop), std::min(bar, 48.13) - w.margin) << "mutool " << bar;
    if (name == "cbon") {
      // The mark's dark pixels lie around the box centre.
      double sumX = 0, sumY = 0;
      int count = 0;
      for (int y = 4; y < drawn.Height - 4; ++y)
        for (int x = 4; x < drawn.Width - 4; ++x)
          if (drawn.Pixel(x, y)[0] < 100) {
            sumX += x;
            sumY += y;
            ++count;
          }
      ASSERT_GT(count, 20);
      EXPECT_NEAR(sumX / count, drawn.Width / 2.0, 4);
      EXPECT_NEAR(sumY / count, drawn.Height / 2.0, 4);
    }
  }
  // State 3 of a library-made push button draws nothing at all.
  const auto push = WrapButton<PushButton>(*document, Testing::FindFieldByName(*document, u"pb0"));
  const Raster untouched = DrawBox(*push, 20, 20, 0, 120, 0, 30, 77, 3, 0);
  EXPECT_EQ(untouched.Pixels, std::vector<std::uint8_t>(untouched.Pixels.size(), 77));
}

// A small file of check boxes: each test case a field with its widgets.
class CheckBoxPdf {
 public:
  CheckBoxPdf() : catalog(pdf.Reserve()), pages(pdf.Reserve()), page(pdf.Reserve()) {
    zadb = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>");
    look = pdf.Add(
        "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 19 >>\nstream\n0 0 1 rg 0 0 20 20 re "
        "f\nendstream");
  }
  // A field with `count` kid widgets (0: merged), `fieldEntries` on the field and
  // `widgetEntries` on each widget ("%N" stands for the state dictionary reference).
  void Field(const std::string& name, int count, const std::string& fieldEntries,
             const std::string& widgetEntries) {
    const int field = pdf.Reserve();
    std::string kids;
    const std::string widgetBase =
        "/Type /Annot /Subtype /Widget /Rect [10 10 30 30] /P " + MiniPdf::Ref(page) + " ";
    for (int i = 0; i < count; ++i) {
      const int widget =
          pdf.Add("<< " + widgetBase + "/Parent " + MiniPdf::Ref(field) + " " + widgetEntries + " >>");
      kids += MiniPdf::Ref(widget) + " ";
      annots += MiniPdf::Ref(widget) + " ";
    }
    if (count == 0) {
      pdf.Set(field,
              "<< /FT /Btn /T (" + name + ") " + widgetBase + fieldEntries + " " + widgetEntries + " >>");
      annots += MiniPdf::Ref(field) + " ";
    } else {
      pdf.Set(field, "<< /FT /Btn /T (" + name + ") /Kids [" + kids + "] " + fieldEntries + " >>");
    }
    fields += MiniPdf::Ref(field) + " ";
  }
  std::string States(const std::string& names) {
    std::string out = "/AP << /N << ";
    std::istringstream words(names);
    std::string word;
    while (words >> word) out += "/" + word + " " + MiniPdf::Ref(look) + " ";
    return out + ">> >>";
  }
  std::string Bytes() {
    pdf.Set(page, "<< /Type /Page /Parent " + MiniPdf::Ref(pages) + " /MediaBox [0 0 200 100] /Annots [" +
                      annots + "] >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + MiniPdf::Ref(page) + "] /Count 1 >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + MiniPdf::Ref(pages) + " /AcroForm << /Fields [" + fields +
                         "] /DA (/ZaDb 0 Tf 0 g) /DR << /Font << /ZaDb " + MiniPdf::Ref(zadb) +
                         " >> >> >> >>");
    return pdf.Bytes(catalog);
  }

  MiniPdf pdf;
  int catalog, pages, page, zadb = 0, look = 0;
  std::string annots, fields;
};

TEST_F(ButtonFieldTest, CheckBoxTable) {
  CheckBoxPdf file;
  file.Field("names1", 0, "", file.States("Off 1 Yes"));
  file.Field("namesoff", 0, "", file.States("Off"));
  file.Field("noap", 0, "", "");
  // Without looks the on state is named by AS, or by V for a field's one widget.
  file.Field("asonly", 0, "/V /On", "/AS /On");
  file.Field("vonly", 0, "/V /Ja", "");
  file.Field("twokids", 2, "/V /B", "");
  file.Field("three", 3, "/Opt [(a) (b)] /V /Yes /DV /Yes", file.States("Off Yes") + " /AS /Yes");
  file.Field("plain", 2, "/V /On /DV /Off", file.States("Off On") + " /AS /On");
  file.Field("pair", 2, "/Opt [[(x) (X)] (y)]", file.States("Off Yes"));
  file.Field("mk", 0, "/DA (/ZaDb 0 Tf 0 g) /V /Yes", "/MK << /BG [0 0 1 0] /CA (4) >>");
  file.Field("mknoca", 0, "/DA (/ZaDb 0 Tf 0 g) /V /Yes", "/MK << /BG [0.5] >>");
  file.Field("mkframe", 0, "/DA (/ZaDb 0 Tf 0 g)", "/MK << /BC [0 0 1] >>");
  const fs::path path = WriteScratch("checkboxes.pdf", file.Bytes());
  const auto written = OpenForFields(path, true);
  const auto pending = OpenForFields(path, false);
  auto field = [&](const Document& document, const std::u16string& name, std::size_t kid = 0) {
    const FieldPtr dict = Testing::FindFieldByName(document, name);
    return WrapButton<CheckBoxProbe>(document, dict, dict->Kids.empty() ? dict : dict->Kids[kid]);
  };

  // On-state names.
  const std::pair<std::u16string, std::string> names[] = {
      {u"names1", "1"}, {u"namesoff", "Yes"}, {u"noap", "Yes"},
      {u"asonly", "On"},  {u"vonly", "Ja"},     {u"twokids", "Yes"}};
  for (const auto& [name, on] : names)
    EXPECT_EQ(ToStdString(CheckBox::GetOnStateName(field(*written, name)->GetWidgetDictionary())), on);
  EXPECT_EQ(CodeOf([] { CheckBox::GetOnStateName({}); }), ERR_WRONG_PARAM);

  // Export values and widget indices.
  EXPECT_EQ(ErrorOf([&] { field(*written, u"three", 1)->GetExportedValue(); }).GetCode(), ERR_PDF_STRUCTURE);
  EXPECT_EQ(field(*written, u"plain", 1)->GetExportedValue(), WString(u"On"));
  EXPECT_EQ(field(*written, u"pair", 0)->GetExportedValue(), WString(u"x"));
  EXPECT_EQ(field(*written, u"pair", 1)->GetExportedValue(), WString(u"y"));
  EXPECT_EQ(field(*written, u"plain", 1)->GetWidgetIndex(), 1u);
  EXPECT_EQ(CodeOf([&] { field(*written, u"names1")->GetWidgetIndex(); }), ERR_INCONSISTENCY);
  EXPECT_EQ(field(*written, u"names1")->GetExportedValue(), WString(u"1"));
  std::vector<std::shared_ptr<CheckBox>> siblings;
  field(*written, u"three", 1)->GetSiblings(siblings);
  ASSERT_EQ(siblings.size(), 2u);
  EXPECT_EQ(siblings[1]->GetWidgetIndex(), 2u);
  // Every sibling carries the calling handle's page, whatever its own P says.
  const FieldPtr threeDict = Testing::FindFieldByName(*written, u"three");
  const PagePtr elsewhere = pending->GetPages().at(0)->GetDictionary();
  const auto away = std::allocate_shared<CheckBox>(Memory::Allocator<CheckBox>(), written->GetCore(),
                                                   elsewhere, threeDict, threeDict->Kids[0]);
  away->GetSiblings(siblings);
  ASSERT_EQ(siblings.size(), 2u);
  for (const auto& sibling : siblings) EXPECT_EQ(sibling->GetPageDictionary().GetRep(), elsewhere.GetRep());

  // A foreign box with MK draws content built from it: CMYK as CMYK and, when on, its caption,
  // or the usual check mark of ZapfDingbats ("4") when MK has no CA.
  constexpr const char* kRender = "Velmora::Mosk::DAL::CheckBox::Render";
  const auto mkOf = [&](const auto& box) {
    return ToStdString(box->MKContent(kRender, box->GetState() == 0, ButtonState::FindSymbolFont({})));
  };
  const std::string mk = mkOf(field(*written, u"mk"));
  EXPECT_EQ(mk.rfind("0 G \n0 0 20 20 re \nW n \n0 0 1 0 k \n0 0 20 20 re \n f \n/Tx BMC \n", 0), 0u) << mk;
  EXPECT_NE(mk.find("(4) Tj"), std::string::npos);
  EXPECT_NE(mkOf(field(*written, u"mknoca")).find("/ZaDb"), std::string::npos);
  EXPECT_NE(mkOf(field(*written, u"mknoca")).find("(4) Tj"), std::string::npos);
  EXPECT_EQ(CodeOf([&] { Draw(*field(*written, u"mknoca"), 1); }), 0);
  field(*written, u"mknoca")->SetState(1);
  EXPECT_EQ(Draw(*field(*written, u"mknoca"), 1).Pixel(10, 10)[0], 128);
  // MK's border is stroked inside the box: the edge pixels take its whole colour, where a line
  // on the edge would be cut in half by the box.
  const auto framed = field(*written, u"mkframe");
  const std::string frame = mkOf(framed);
  EXPECT_EQ(frame.rfind("0 G \n0 0 20 20 re \nW n \n0 0 1  RG \n1 w \n0.5 0.5 19 19 re \nS \n", 0), 0u) << frame;
  const Raster edges = Draw(*framed, 1);
  for (const auto& [x, y] : {std::pair{0, 10}, {19, 10}, {10, 0}, {10, 19}}) {
    EXPECT_EQ(edges.Pixel(x, y)[0], 0) << x << "," << y;
    EXPECT_EQ(edges.Pixel(x, y)[2], 255) << x << "," << y;
  }
  EXPECT_EQ(edges.Pixel(1, 10)[0], 255);

  // Write mode: state 2 refused with the state as secondary code; states go into every AS
  // and V; Reset follows DV.
  const auto plain = field(*written, u"plain");
  const Error e = ErrorOf([&] { plain->SetState(2); });
  EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
  EXPECT_EQ(e.GetSecondaryCode(), 2);
  EXPECT_EQ(std::string(e.GetFunction()), "Velmora::Mosk::DAL::CheckBox::SetState");
  EXPECT_EQ(plain->GetState(), 0);
  plain->Reset();
  const FieldPtr plainField = plain->GetFieldDictionary();
  EXPECT_EQ(plain->GetState(), 1);
  EXPECT_EQ(CheckBoxV(plainField), "Off");
  for (const FieldPtr& kid : plainField->Kids) EXPECT_EQ(CheckBoxAS(kid), "Off");
  plain->SetState(0);
  EXPECT_EQ(CheckBoxV(plainField), "On");
  for (const FieldPtr& kid : plainField->Kids) EXPECT_EQ(CheckBoxAS(kid), "On");
  const auto three = field(*written, u"three");
  three->SetState(1);
  three->Reset();
  EXPECT_EQ(three->GetState(), 0);

  // Pending mode: state 2 turns the box off; V and AS stay; a second handle agrees.
  const auto held = field(*pending, u"plain");
  EXPECT_EQ(held->GetState(), 0);
  held->SetState(2);
  EXPECT_EQ(held->GetState(), 1);
  EXPECT_EQ(field(*pending, u"plain", 1)->GetState(), 1);
  EXPECT_EQ(CheckBoxV(held->GetFieldDictionary()), "On");
  EXPECT_EQ(CheckBoxAS(held->GetWidgetDictionary()), "On");
  EXPECT_EQ(held->GetDefaultState(), 1);
  held->SetState(0);
  EXPECT_EQ(held->GetState(), 0);

  // Flags: the widget flags on the widget, the field flags on the field; others refused.
  held->SetFlag(FormField::FLAG_INVISIBLE, true);
  EXPECT_EQ(held->GetWidgetDictionary()->F, 1u);
  held->SetFlag(FormField::FLAG_REQUIRED, true);
  EXPECT_EQ(held->GetFieldDictionary()->Ff->Value, 2);
  EXPECT_EQ(field(*pending, u"plain", 1)->GetFlag(FormField::FLAG_REQUIRED), true);
  for (const std::int32_t id :
       {4, static_cast<int>(FormField::FLAG_NO_TOGGLE_TO_OFF), static_cast<int>(FormField::FLAG_MULTILINE)}) {
    const Error flag = ErrorOf([&] { held->SetFlag(id, true); });
    EXPECT_EQ(flag.GetCode(), ERR_WRONG_PARAM);
    EXPECT_EQ(flag.GetSecondaryCode(), id);
  }

  // A foreign box drawn from its stored states: the state's form, nothing for a state it
  // lacks; a foreign box rebuilt after a font change gets white under its black mark.
  EXPECT_EQ(Draw(*field(*written, u"noap"), 1, 77).Pixels, std::vector<std::uint8_t>(20 * 20 * 3, 255));
  const auto names1 = field(*written, u"names1");
  const Raster blue = Draw(*names1, 1);
  EXPECT_EQ(blue.Pixel(10, 10)[2], 255);
  EXPECT_EQ(blue.Pixel(10, 10)[0], 0);
  // Given a template, the box keeps its on-state name and its state through the rebuild.
  names1->SetState(0);
  names1->SetAPTemplate(FormField::AP_TEMPLATE_DARK_GRAY);
  EXPECT_EQ(ToStdString(CheckBox::GetOnStateName(names1->GetWidgetDictionary())), "1");
  EXPECT_EQ(names1->GetState(), 0);
  EXPECT_NE(CheckBoxData(CheckBoxState(names1->GetWidgetDictionary(), "1")).find("\n0.600 g \n"),
            std::string::npos);
  names1->SetAPTemplate(FormField::AP_TEMPLATE_NONE);
  names1->SetFontSize(10);
  const std::string rebuilt = CheckBoxData(CheckBoxState(names1->GetWidgetDictionary(), "1"));
  EXPECT_NE(rebuilt.find("\n1.000 g \n"), std::string::npos) << rebuilt;
  EXPECT_NE(rebuilt.find("/ZaDb 10 Tf"), std::string::npos) << rebuilt;
}

// New check boxes: the name and the box are checked before anything is made.
TEST_F(ButtonFieldTest, NewCheckBoxRefusals) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const auto document = OpenForFields(PikeBlankPage("refusals"), true);
  const auto first = NewButton<CheckBox>(*document, u"first", 10, 10, 30, 30);
  // A library-made box whose N lacks the state it shows draws an empty form, without error.
  first->GetWidgetDictionary()->AP->N_States->erase(Mosk::String("Off"));
  const Raster empty = Draw(*first, 1, 77);
  EXPECT_EQ(empty.Pixels, std::vector<std::uint8_t>(empty.Pixels.size(), 255));
  first->GetWidgetDictionary()->AP->N_States->begin()->second->Data.clear();
  first->SetState(0);
  EXPECT_EQ(CodeOf([&] { Draw(*first, 1); }), ERR_UNKNOWN);
  const auto form = document->GetCore()->GetCatalog()->AcroForm;
  const std::size_t fields = form->Fields.size();
  const std::size_t annots = document->GetPages().at(0)->GetDictionary()->Annots->size();
  EXPECT_EQ(CodeOf([&] { NewButton<CheckBox>(*document, u"a.b", 10, 10, 30, 30); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { NewButton<CheckBox>(*document, u"tiny", 10, 10, 14, 14); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { NewButton<PushButton>(*document, u"tiny", 10, 10, 100, 14); }), ERR_WRONG_PARAM);
  EXPECT_EQ(form->Fields.size(), fields);
  EXPECT_EQ(document->GetPages().at(0)->GetDictionary()->Annots->size(), annots);
  // The ring holds no text: a radio button of any size will do.
  EXPECT_EQ(CodeOf([&] { NewButton<RadioButton>(*document, u"tiny", 10, 10, 14, 14); }), 0);
}

// The check boxes and radio groups of the corpus's click_form.pdf (no DA anywhere): the
// states read as pikepdf reads them from V and AS, and switched in write mode.
TEST_F(ButtonFieldTest, CorpusClickForm) {
  const fs::path source = fs::path(QUARLIN_CORPUS_DIR) / "pdfium/click_form.pdf";
  if (!fs::exists(source)) GTEST_SKIP() << "no corpus";
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  // pikepdf's reading: per widget, the field's (inherited) V when it names a state, else AS.
  const std::string script =
      "import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
      "def walk(f,d=0):\n"
      "  kids=f.get('/Kids',[])\n"
      "  for w in (kids if len(kids) else [f]):\n"
      "    n=w.get('/AP',{}).get('/N',None)\n"
      "    if not isinstance(n,pikepdf.Dictionary): continue\n"
      "    names=sorted(str(k)[1:] for k in n.keys() if str(k)!='/Off')\n"
      "    on=names[0] if names else 'Yes'\n"
      "    g=f\n"
      "    while g is not None and '/V' not in g: g=g.get('/Parent',None)\n"
      "    v=str(g.V)[1:] if g is not None and isinstance(g.V,pikepdf.Name) else ''\n"
      "    s=v if v else (str(w.AS)[1:] if '/AS' in w else '')\n"
      "    print(w.objgen[0], 0 if s==on else 1)\n"
      "for f in p.Root.AcroForm.Fields: walk(f)\n";
  std::map<int, int> expected;
  std::istringstream lines(
      RunCommand("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(source)));
  for (int object = 0, state = 0; lines >> object >> state;) expected[object] = state;
  ASSERT_FALSE(expected.empty());

  const auto document = OpenForFields(CopyToScratch(source, "click_form.pdf"), true);
  TerminalFieldList fields;
  document->GetCore()->EnumTerminalFormFields(fields);
  int boxes = 0, radios = 0;
  for (const auto& [dict, merged] : fields) {
    const FormField::FieldType type = FormField::GetFieldType(dict);
    if (type != FormField::FIELD_CHECK_BOX && type != FormField::FIELD_RADIO_BUTTON) continue;
    CheckBox::WidgetList widgets;
    CheckBox::GetAllWidgets(dict, widgets);
    for (const FieldPtr& widget : widgets) {
      SCOPED_TRACE(widget.GetObjNum());
      if (!expected.count(static_cast<int>(widget.GetObjNum()))) continue;
      const int want = expected[static_cast<int>(widget.GetObjNum())];
      if (type == FormField::FIELD_CHECK_BOX) {
        const auto box = WrapButton<CheckBox>(*document, dict, widget);
        EXPECT_EQ(box->GetState(), want);
        box->SetState(1 - want);
        EXPECT_EQ(box->GetState(), 1 - want);
        EXPECT_EQ(CheckBoxAS(widget), want == 0 ? "Off" : ToStdString(CheckBox::GetOnStateName(widget)));
        // Drawn in either state from the widget's stored appearance, although the file's DA
        // names no font its resources hold.
        EXPECT_EQ(CodeOf([&] { Draw(*box, 1); }), 0);
        ++boxes;
      } else {
        const auto radio = WrapButton<RadioButton>(*document, dict, widget);
        EXPECT_EQ(radio->GetState(), want);
        EXPECT_EQ(CodeOf([&] { Draw(*radio, 1); }), 0);
        ++radios;
      }
    }
    if (type == FormField::FIELD_RADIO_BUTTON && widgets.size() > 1) {
      const auto first = WrapButton<RadioButton>(*document, dict, widgets.front());
      first->SetState(0);
      EXPECT_EQ(first->GetState(), 0);
      EXPECT_EQ(WrapButton<RadioButton>(*document, dict, widgets.back())->GetState(), 1);
      EXPECT_EQ(CheckBoxAS(widgets.back()), "Off");
      EXPECT_EQ(CheckBoxV(dict), ToStdString(RadioButton::GetOnStateName(widgets.front())));
    }
  }
  EXPECT_GT(boxes, 0);
  EXPECT_GT(radios, 0);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
