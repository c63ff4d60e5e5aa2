#include "pdf/dal/combobox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/util.h"
#include "tests/pdf/dal/choicefieldkit.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

namespace fs = std::filesystem;
using QuarlinTest::CodeOf;
using Testing::ChoiceList;
using Testing::ComboBoxProbe;
using Velmora::Testing::ShellQuote;

class ComboBoxTest : public Testing::ButtonFieldTest {};

WString ComboWide(const std::u16string& text) { return WString(text.data(), text.size()); }

// The y of the first "1 0 0 1 x y Tm" of `content`; NaN when there is none.
double ComboFirstBaseline(const std::string& content) {
  const std::size_t tm = content.find(" Tm \n");
  if (tm == std::string::npos) return std::nan("");
  const std::size_t space = content.rfind(' ', tm - 1);
  return std::strtod(content.c_str() + space + 1, nullptr);
}

// Options, sorting, selections and defaults in write mode, and what qpdf reads of them.
TEST_F(ComboBoxTest, WriteModeTable) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const fs::path path = PikeBlankPage("combo");
  {
    const auto document = OpenForFields(path, true);
    const auto combo = NewButton<ComboBoxProbe>(*document, u"pick", 20, 20, 170, 40);
    FieldPtr dict = combo->GetFieldDictionary();
    EXPECT_EQ(dict->Ff->Value, 0x20000);
    EXPECT_TRUE(dict->Opt.IsNull());
    EXPECT_TRUE(dict->V_TextString.IsNull());

    combo->SetOptions(ChoiceList({u"b", u"a", u"c"}), ChoiceList({u"B", u"A", u"C"}));
    const auto normal = dict->AP->N_Form;
    combo->SetFlag(FormField::FLAG_SORT, true);
    FormField::WStringList values, texts;
    combo->GetOptions(values, texts);
    EXPECT_EQ(values, ChoiceList({u"a", u"b", u"c"}));
    EXPECT_EQ(texts, ChoiceList({u"A", u"B", u"C"}));
    EXPECT_NE(dict->AP->N_Form.GetRep(), normal.GetRep());
    // The same lists again: nothing written, the appearance kept.
    const auto sorted = dict->AP->N_Form;
    combo->SetOptions(ChoiceList({u"a", u"b", u"c"}), ChoiceList({u"A", u"B", u"C"}));
    combo->SetFlag(FormField::FLAG_SORT, true);
    EXPECT_EQ(dict->AP->N_Form.GetRep(), sorted.GetRep());

    combo->SetSelection(ComboWide(u"b"));
    EXPECT_EQ(combo->GetValue(), ComboWide(u"b"));
    // I names the chosen option, as other readers keep it in step with V.
    ASSERT_TRUE(dict->I.IsNotNull());
    ASSERT_EQ(dict->I->size(), 1u);
    EXPECT_EQ((*dict->I)[0]->Value, 1);
    // The look shows the value's display text.
    EXPECT_NE(ToStdString(dict->AP->N_Form->Data).find("(B) Tj"), std::string::npos);
    // Without Edit only export values are taken; nothing changes on refusal. With Edit a typed
    // text is the value; the default stays an export value.
    EXPECT_EQ(CodeOf([&] { combo->SetSelection(ComboWide(u"typed")); }), ERR_WRONG_PARAM);
    EXPECT_EQ(combo->GetValue(), ComboWide(u"b"));
    combo->SetFlag(FormField::FLAG_EDIT, true);
    combo->SetSelection(ComboWide(u"typed"));
    EXPECT_EQ(combo->GetValue(), ComboWide(u"typed"));
    EXPECT_TRUE(dict->I.IsNull());  // a typed text is no option
    combo->SetSelection(ComboWide(u"b"));
    EXPECT_EQ(CodeOf([&] { combo->SetDefaultSelection(ComboWide(u"B")); }), ERR_WRONG_PARAM);
    EXPECT_EQ(combo->GetValue(), ComboWide(u"b"));
    EXPECT_EQ(CodeOf([&] { combo->SetOptions(ChoiceList({u"a", u""}), {}); }), ERR_WRONG_PARAM);
    EXPECT_EQ(CodeOf([&] { combo->SetOptions(ChoiceList({u"a", u"a"}), {}); }), ERR_WRONG_PARAM);
    EXPECT_EQ(CodeOf([&] { combo->GetFlag(FormField::FLAG_MULTI_SELECT); }), ERR_WRONG_PARAM);
    combo->SetDefaultSelection(ComboWide(u"c"));
    EXPECT_EQ(combo->GetDefaultValue(), ComboWide(u"c"));
    combo->Reset();
    EXPECT_EQ(combo->GetValue(), ComboWide(u"c"));
    document->Save();
  }
  EXPECT_EQ(Testing::QpdfChoiceEntries(path, "pick", "/Opt /V /DV /Ff /I"),
            "/Opt=[[\"u:a\", \"u:A\"], [\"u:b\", \"u:B\"], [\"u:c\", "
            "\"u:C\"]]\n/V=\"u:c\"\n/DV=\"u:c\"\n/Ff=917504\n/I=[2]\n");

  // The value and the default vanish with their option; an editable drop-down holds a typed text.
  const auto document = OpenForFields(path, true);
  auto combo = WrapButton<ComboBoxProbe>(*document, Testing::FindFieldByName(*document, u"pick"));
  combo->SetOptions(ChoiceList({u"a", u"b"}), {});
  EXPECT_EQ(combo->GetValue(), WString());
  EXPECT_EQ(combo->GetDefaultValue(), WString());
  EXPECT_EQ(combo->GetFieldDictionary()->Opt->size(), 2u);

  const auto pending = OpenForFields(path, false);
  combo = WrapButton<ComboBoxProbe>(*pending, Testing::FindFieldByName(*pending, u"pick"));
  const auto normal = combo->GetFieldDictionary()->AP->N_Form;
  combo->SetSelection(ComboWide(u"typed"));
  EXPECT_EQ(combo->GetValue(), ComboWide(u"typed"));
  EXPECT_EQ(combo->GetFieldDictionary()->V_TextString->Value, ComboWide(u"c"));
  EXPECT_EQ(combo->GetFieldDictionary()->AP->N_Form.GetRep(), normal.GetRep());
  ASSERT_EQ(pending->GetCore()->GetPendingFieldValues().size(), 1u);
  EXPECT_EQ(pending->GetCore()->GetPendingFieldValues()[0].Values.at(0), "typed");
}

// The generated look: the template's gray (white without one), a black border, and the value
// centred vertically: baseline 2 + (h - 4) / 2 + s / 2 - s.
TEST_F(ComboBoxTest, GeneratedAppearance) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const auto document = OpenForFields(PikeBlankPage("look"), true);
  const auto combo = NewButton<ComboBoxProbe>(*document, u"look", 20, 20, 120, 50);
  combo->SetOptions(ChoiceList({u"one"}), {});
  combo->SetSelection(ComboWide(u"one"));
  const FieldPtr dict = combo->GetFieldDictionary();
  const std::string gray = ToStdString(dict->AP->N_Form->Data);
  // The frame's line lies inside the box, half its width in from each edge.
  EXPECT_EQ(gray.rfind("0 0 100.000 30.000 re \nW n \n0.700 g \n0 0 100.000 30.000 re \nf \n0 G \n"
                       "1 w \n0.500 0.500 99.000 29.000 re \nS \n/Tx BMC \nBT \n",
                       0),
            0u)
      << gray;
  EXPECT_EQ(gray.substr(gray.size() - 6), " EMC \n");
  EXPECT_DOUBLE_EQ(ComboFirstBaseline(gray), 2 + (30.0 - 4) / 2 + 8.0 / 2 - 8);
  combo->SetFontSize(12);
  EXPECT_DOUBLE_EQ(ComboFirstBaseline(ToStdString(dict->AP->N_Form->Data)), 2 + (30.0 - 4) / 2 + 6 - 12);

  // A field another program made (no template) and without MK gets no background or frame.
  FieldPtr writable = dict;
  writable.MakeWritable();
  writable->VelmAPTemplate = 0;
  combo->RegenerateAP();
  const std::string bare = ToStdString(dict->AP->N_Form->Data);
  EXPECT_EQ(bare.rfind("/Tx BMC \nBT \n", 0), 0u) << bare;

  // A foreign field with MK: BG and BC as given, nothing drawn for a missing one.
  writable->MK = Sarn::SwapablePtr<Sarn::Dictionary_AppearanceCharacteristics>(
      new Sarn::Dictionary_AppearanceCharacteristics());
  writable->MK->BG.push_back(0.5);
  const std::string mk = ToStdString(combo->MKContent("test"));
  EXPECT_EQ(mk.rfind("0.5 g \n0 0 100 30 re \n f \nBT \n", 0), 0u) << mk;
  EXPECT_EQ(mk.find("BMC"), std::string::npos);
  // Drawn, the stored look (white) wins over MK, as other readers draw it.
  const Velmora::Testing::Raster drawn = Draw(*combo);
  EXPECT_EQ(drawn.Pixel(20, 2)[0], 255);
}

// Pending mode draws the pending value; the stored look stays.
TEST_F(ComboBoxTest, PendingValueDrawn) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const auto written = OpenForFields(PikeBlankPage("written"), true);
  const auto reference = NewButton<ComboBoxProbe>(*written, u"same", 20, 20, 170, 40);
  reference->SetOptions(ChoiceList({u"Paris", u"Oslo"}), {});
  reference->SetSelection(ComboWide(u"Oslo"));

  const auto document = OpenForFields(PikeBlankPage("pending"), false);
  const auto combo = NewButton<ComboBoxProbe>(*document, u"same", 20, 20, 170, 40);
  combo->SetOptions(ChoiceList({u"Paris", u"Oslo"}), {});
  const std::string before = ToStdString(combo->GetFieldDictionary()->AP->N_Form->Data);
  combo->SetSelection(ComboWide(u"Oslo"));
  EXPECT_EQ(ToStdString(combo->GetFieldDictionary()->AP->N_Form->Data), before);
  EXPECT_EQ(Draw(*combo).Pixels, Draw(*reference).Pixels);
  EXPECT_EQ(CodeOf([&] { NewButton<ComboBoxProbe>(*document, u"a.b", 20, 20, 170, 40); }), ERR_WRONG_PARAM);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
