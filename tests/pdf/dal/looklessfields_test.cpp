// Text, combo and list boxes of other producers that carry no look of their own (no AP, or an
// N without a stream) in a form that does not ask readers to build looks: they are drawn from
// their values, as other readers draw them and as a save would write them, and drawing them
// changes nothing in the document.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pdf/cos/document.h"
#include "pdf/dal/combobox.h"
#include "pdf/dal/document.h"
#include "pdf/dal/listbox.h"
#include "pdf/typed/dictionaryappearance.h"
#include "tests/pdf/dal/textfieldkit.h"

namespace Velmora::Mosk::DAL {
namespace {

namespace fs = std::filesystem;
using Testing::MiniPdf;
using Velmora::Testing::Raster;

// A text string of `text` as UTF-16BE hex, as producers write non-Latin values.
std::string LooklessHex(const std::u16string& text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out = "<FEFF";
  for (const char16_t unit : text)
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(unit >> shift) & 0xF];
  return out + ">";
}

// One page of widgets merged with their fields, each 160 x 40 points, one under the other;
// the form has DR (Helv) and DA only when `resources`.
class LooklessPdf {
 public:
  explicit LooklessPdf(bool resources) : resources_(resources) {
    catalog_ = pdf_.Reserve();
    pages_ = pdf_.Reserve();
    page_ = pdf_.Reserve();
    helv_ = pdf_.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  }
  void Widget(const std::string& name, const std::string& entries) {
    const int top = 790 - 50 * static_cast<int>(widgets_.size());
    widgets_.push_back(pdf_.Add("<< /Type /Annot /Subtype /Widget /F 4 /T (" + name + ") /Rect [20 " +
                                std::to_string(top - 40) + " 180 " + std::to_string(top) + "] /P " +
                                MiniPdf::Ref(page_) + " " + entries + " >>"));
  }
  std::string Bytes() {
    std::string annots;
    for (const int w : widgets_) annots += MiniPdf::Ref(w) + " ";
    pdf_.Set(page_, "<< /Type /Page /Parent " + MiniPdf::Ref(pages_) + " /MediaBox [0 0 200 800] /Annots [" +
                        annots + "] >>");
    pdf_.Set(pages_, "<< /Type /Pages /Kids [" + MiniPdf::Ref(page_) + "] /Count 1 >>");
    const std::string form = resources_ ? " /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv " + MiniPdf::Ref(helv_) +
                                              " >> >>"
                                        : "";
    pdf_.Set(catalog_, "<< /Type /Catalog /Pages " + MiniPdf::Ref(pages_) + " /AcroForm << /Fields [" + annots +
                           "]" + form + " >> >>");
    return pdf_.Bytes(catalog_);
  }

 private:
  bool resources_;
  MiniPdf pdf_;
  int catalog_ = 0, pages_ = 0, page_ = 0, helv_ = 0;
  std::vector<int> widgets_;
};

class LooklessFieldTest : public Testing::TextFieldTest {
 protected:
  // The field of `name` wrapped as its kind.
  static std::shared_ptr<FormField> Wrap(const Document& document, const std::u16string& name) {
    const FieldPtr field = Testing::FindFieldByName(document, name);
    const CorePtr core = document.GetCore();
    const PagePtr page = field->P;
    switch (FormField::GetFieldType(field)) {
      case FormField::FIELD_COMBO_BOX:
        return std::allocate_shared<ComboBox>(Memory::Allocator<ComboBox>(), core, page, field, field);
      case FormField::FIELD_LIST_BOX:
        return std::allocate_shared<ListBox>(Memory::Allocator<ListBox>(), core, page, field, field);
      default:
        return std::allocate_shared<Text>(Memory::Allocator<Text>(), core, page, field, field);
    }
  }
  static int DarkSamples(const Raster& raster) {
    int dark = 0;
    for (const std::uint8_t sample : raster.Pixels) dark += sample < 128 ? 1 : 0;
    return dark;
  }
};

// Every kind, with and without the form's DA and DR, in Latin, Cyrillic and Arabic: the value
// is drawn where nothing was, the widget keeps no look and the document stays unmodified; the
// look a save writes for it draws the same picture, and names the value's text.
TEST_F(LooklessFieldTest, DrawnFromTheirValuesAsTheSavedLook) {
  struct Case {
    const char* name;
    std::string entries;
    const char* written;  // what the written look shows, "" when not plain text
  };
  const std::string five = "/Opt [(Alpha) (Beta) (Gamma) (Delta) (Epsilon)]";
  const Case cases[] = {
      {"text", "/FT /Tx /V (Hello world) /DA (/Helv 12 Tf 0 g)", "(Hello world) Tj"},
      {"nofont", "/FT /Tx /V (No DA here)", "(No DA here) Tj"},
      {"cyrillic", "/FT /Tx /V " + LooklessHex(u"Привет мир") + " /DA (/Helv 12 Tf 0 0 1 rg)", ""},
      {"arabic", "/FT /Tx /V " + LooklessHex(u"مرحبا بالعالم") + " /DA (/Helv 12 Tf 0 g)", ""},
      {"emptyN", "/FT /Tx /V (No stream) /DA (/Helv 12 Tf 0 g) /AP << /N << >> >>", "(No stream) Tj"},
      {"combo", "/FT /Ch /Ff 131072 /Opt [[(s) (Small)] [(l) (Large)]] /V (l) /DA (/Helv 12 Tf 0 g)",
       "(Large) Tj"},
      {"list", "/FT /Ch /Ff 2097152 " + five + " /V [(Epsilon) (Gamma)] /DA (0 0 0 rg /Helv 12 Tf)", "(Alpha) Tj"},
      {"listtop", "/FT /Ch " + five + " /V (Delta) /I [3] /TI 2 /DA (/Helv 12 Tf 0 g)", "(Gamma) Tj"},
      {"cyrlist", "/FT /Ch /Opt [" + LooklessHex(u"Один") + " " + LooklessHex(u"Два") + "] /V " +
                      LooklessHex(u"Два") + " /DA (/Helv 12 Tf 0 g)",
       ""},
  };
  for (const bool resources : {true, false}) {
    SCOPED_TRACE(resources ? "DA and DR" : "neither DA nor DR");
    LooklessPdf file(resources);
    for (const Case& c : cases) file.Widget(c.name, c.entries);
    const fs::path path = WriteScratch(resources ? "lookless.pdf" : "lookless-bare.pdf", file.Bytes());
    const auto document = OpenForFields(path, false);
    auto wrap = [&](const Case& c) {
      const std::string ascii = c.name;
      return Wrap(*document, std::u16string(ascii.begin(), ascii.end()));
    };
    std::vector<Raster> shown;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const auto field = wrap(c);
      const void* ap = field->GetWidgetDictionary()->AP.GetRep();
      shown.push_back(Draw(*field));
      EXPECT_GT(DarkSamples(shown.back()), 20);
      EXPECT_EQ(field->GetWidgetDictionary()->AP.GetRep(), ap);
      EXPECT_FALSE(field->GetWidgetDictionary().GetRep()->modified);
    }
    EXPECT_FALSE(document->GetCore()->GetCatalog()->AcroForm.GetRep()->modified);
    EXPECT_TRUE(document->GetCore()->GetPendingFieldValues().empty());

    // One after the other, as the save pass writes them: the fonts of the Cyrillic look grow
    // for the Cyrillic list's.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(c.name);
      const auto field = wrap(c);
      ASSERT_TRUE(field->RebuildStoredAppearance());
      const FormPtr written = field->GetWidgetDictionary()->AP->N_Form;
      ASSERT_TRUE(written.IsNotNull());
      const std::string data = ToStdString(written->Data);
      if (*c.written) EXPECT_NE(data.find(c.written), std::string::npos) << data;
      EXPECT_EQ(Draw(*field).Pixels, shown[i].Pixels);
    }
  }
}

// The list shows its rows from the top index down, the selected ones marked as the generated
// looks mark them; a value filled in shows at once and a save writes its look, drawn as it was
// shown.
TEST_F(LooklessFieldTest, ListRowsAndFilledValues) {
  LooklessPdf file(true);
  const std::string five = "/Opt [(Alpha) (Beta) (Gamma) (Delta) (Epsilon)]";
  file.Widget("marked", "/FT /Ch " + five + " /V (Beta) /I [1] /DA (/Helv 12 Tf 0 g)");
  file.Widget("unmarked", "/FT /Ch " + five + " /DA (/Helv 12 Tf 0 g)");
  file.Widget("scrolled", "/FT /Ch " + five + " /TI 3 /DA (/Helv 12 Tf 0 g)");
  file.Widget("name", "/FT /Tx /V (Before) /DA (/Helv 12 Tf 0 g)");
  const fs::path path = WriteScratch("rows.pdf", file.Bytes());
  {
    const auto document = OpenForFields(path, false);
    const Raster marked = Draw(*Wrap(*document, u"marked"));
    const Raster unmarked = Draw(*Wrap(*document, u"unmarked"));
    const Raster scrolled = Draw(*Wrap(*document, u"scrolled"));
    // The second row (Beta, 12 to 26 points from the top at two pixels a point) differs where
    // it is selected; the first row is the same.
    auto rowsDiffer = [&](const Raster& a, const Raster& b, int fromPt, int toPt) {
      const std::size_t row = static_cast<std::size_t>(a.Width) * 3;
      return !std::equal(a.Pixels.begin() + fromPt * 2 * row, a.Pixels.begin() + toPt * 2 * row,
                         b.Pixels.begin() + fromPt * 2 * row);
    };
    EXPECT_FALSE(rowsDiffer(marked, unmarked, 2, 12));
    EXPECT_TRUE(rowsDiffer(marked, unmarked, 16, 24));
    EXPECT_NE(scrolled.Pixels, unmarked.Pixels);

    const auto text = std::dynamic_pointer_cast<Text>(Wrap(*document, u"name"));
    const Raster before = Draw(*text);
    text->SetValue(WString(u"After", 5));
    const Raster filled = Draw(*text);
    EXPECT_NE(filled.Pixels, before.Pixels);
    EXPECT_TRUE(text->GetWidgetDictionary()->AP.IsNull());
    ASSERT_TRUE(document->Save());
  }
  const auto saved = OpenForFields(path, false);
  const auto text = Wrap(*saved, u"name");
  ASSERT_TRUE(text->GetWidgetDictionary()->AP.IsNotNull());
  ASSERT_TRUE(text->GetWidgetDictionary()->AP->N_Form.IsNotNull());
  const std::string data = ToStdString(text->GetWidgetDictionary()->AP->N_Form->Data);
  EXPECT_NE(data.find("(After) Tj"), std::string::npos) << data;
  // The lists without a change keep no look in the file; the peers build theirs.
  EXPECT_TRUE(Wrap(*saved, u"unmarked")->GetWidgetDictionary()->AP.IsNull());
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
