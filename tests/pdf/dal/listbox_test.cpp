#include "pdf/dal/listbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/memory.h"
#include "pdf/util.h"
#include "tests/pdf/dal/choicefieldkit.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

namespace fs = std::filesystem;
using QuarlinTest::CodeOf;
using Testing::ChoiceList;
using Testing::ListBoxProbe;
using Velmora::Testing::Raster;
using Velmora::Testing::ShellQuote;

class ListBoxTest : public Testing::ButtonFieldTest {};

FormField::WStringList ListSelection(ListBox& list) {
  FormField::WStringList values;
  list.GetSelection(values);
  return values;
}

std::string ListIndices(const FieldPtr& field) {
  if (field->I.IsNull()) return "-";
  std::string out;
  for (const auto& index : *field->I) out += (out.empty() ? "" : " ") + std::to_string(index->Value);
  return "[" + out + "]";
}

// Options, sorting, selections, indices, pruning and MultiSelect in write mode.
TEST_F(ListBoxTest, WriteModeTable) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const fs::path path = PikeBlankPage("list");
  {
    const auto document = OpenForFields(path, true);
    const auto list = NewButton<ListBoxProbe>(*document, u"pick", 20, 20, 170, 80);
    const FieldPtr dict = list->GetFieldDictionary();
    EXPECT_EQ(dict->Ff->Value, 0x200000);
    EXPECT_EQ(dict->Q->Value, 0);
    EXPECT_TRUE(dict->Opt.IsNull() && dict->V_Array.IsNull() && dict->DV_Array.IsNull() && dict->I.IsNull());
    EXPECT_TRUE(ListSelection(*list).empty());

    list->SetOptions(ChoiceList({u"b", u"a", u"c"}), ChoiceList({u"B", u"A", u"C"}));
    list->SetFlag(FormField::FLAG_SORT, true);
    list->SetSelection(ChoiceList({u"b"}));
    EXPECT_EQ(ListIndices(dict), "[1]");
    list->SetFlag(FormField::FLAG_SORT, false);
    document->Save();
  }
  EXPECT_EQ(Testing::QpdfChoiceEntries(path, "pick", "/Opt /V /I"),
            "/Opt=[[\"u:a\", \"u:A\"], [\"u:b\", \"u:B\"], [\"u:c\", \"u:C\"]]\n/V=[\"u:b\"]\n/I=[1]\n");

  const auto document = OpenForFields(path, true);
  const auto list = std::allocate_shared<ListBoxProbe>(
      Memory::Allocator<ListBoxProbe>(), document->GetCore(), document->GetPages().at(0)->GetDictionary(),
      Testing::FindFieldByName(*document, u"pick"), Testing::FindFieldByName(*document, u"pick"));
  FieldPtr dict = list->GetFieldDictionary();
  // Another order is a change; the indices stay ascending and distinct.
  list->SetSelection(ChoiceList({u"c", u"a"}));
  EXPECT_EQ(ListIndices(dict), "[0 2]");
  EXPECT_EQ(ListSelection(*list), ChoiceList({u"c", u"a"}));
  EXPECT_EQ(CodeOf([&] { list->SetSelection(ChoiceList({u"x"})); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { list->SetSelection(ChoiceList({u""})); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { list->GetFlag(5); }), ERR_WRONG_PARAM);
  EXPECT_EQ(QuarlinTest::ErrorOf([&] { list->GetFlag(5); }).GetSecondaryCode(), 5);

  // Pruning: two of three selected values go with their options.
  list->SetSelection(ChoiceList({u"a", u"b", u"c"}));
  list->SetDefaultSelection(ChoiceList({u"c", u"a"}));
  list->SetOptions(ChoiceList({u"b", u"d"}), {});
  EXPECT_EQ(ListSelection(*list), ChoiceList({u"b"}));
  EXPECT_EQ(ListIndices(dict), "[0]");
  FormField::WStringList defaults;
  list->GetDefaultSelection(defaults);
  EXPECT_TRUE(defaults.empty());

  // MultiSelect off: one value stays, two are emptied.
  list->SetFlag(FormField::FLAG_MULTI_SELECT, false);
  EXPECT_EQ(ListSelection(*list), ChoiceList({u"b"}));
  list->SetFlag(FormField::FLAG_MULTI_SELECT, true);
  list->SetSelection(ChoiceList({u"b", u"d"}));
  list->SetFlag(FormField::FLAG_MULTI_SELECT, false);
  EXPECT_TRUE(ListSelection(*list).empty());
  EXPECT_EQ(ListIndices(dict), "-");
  // Two values without MultiSelect: error 10, nothing changed.
  list->SetSelection(ChoiceList({u"d"}));
  EXPECT_EQ(CodeOf([&] { list->SetSelection(ChoiceList({u"b", u"d"})); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);
  EXPECT_EQ(ListSelection(*list), ChoiceList({u"d"}));

  // A default of two values on a single-select field cannot be reset to.
  dict.MakeWritable();
  dict->DV_Array = ListBox::StdArrayToSarnArray(ChoiceList({u"b", u"d"}));
  EXPECT_EQ(CodeOf([&] { list->Reset(); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);

  // A V held as one text string is not pruned.
  dict.MakeWritable();
  dict->V_Array = nullptr;
  dict->V_TextString = Sarn::SwapablePtr<Sarn::TextString>(new Sarn::TextString(u"d"));
  list->SetOptions(ChoiceList({u"b"}), {});
  EXPECT_EQ(ListSelection(*list), ChoiceList({u"d"}));

  // Pending mode: a value of the options is kept without touching V, I or the appearance; one
  // that is none of them is refused there too.
  const auto pending = OpenForFields(path, false);
  const auto held = WrapButton<ListBoxProbe>(*pending, Testing::FindFieldByName(*pending, u"pick"));
  const auto normal = held->GetFieldDictionary()->AP->N_Form;
  held->SetSelection(ChoiceList({u"b"}));
  EXPECT_EQ(ListSelection(*held), ChoiceList({u"b"}));
  EXPECT_EQ(CodeOf([&] { held->SetSelection(ChoiceList({u"x"})); }), ERR_WRONG_PARAM);
  EXPECT_EQ(ListSelection(*held), ChoiceList({u"b"}));
  EXPECT_EQ(ListIndices(held->GetFieldDictionary()), "[1]");
  EXPECT_EQ(held->GetFieldDictionary()->AP->N_Form.GetRep(), normal.GetRep());
}

// A list that takes one value stores it as a text string, written at once or held until the
// save; a list that takes several keeps an array even for one value.
TEST_F(ListBoxTest, OneValueOfASingleChoiceListIsSavedAsText) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const fs::path path = PikeBlankPage("single");
  {
    const auto document = OpenForFields(path, true);
    const auto one = NewButton<ListBoxProbe>(*document, u"one", 20, 20, 170, 80);
    one->SetFlag(FormField::FLAG_MULTI_SELECT, false);
    one->SetOptions(ChoiceList({u"a", u"b"}), ChoiceList({u"A", u"B"}));
    const auto many = NewButton<ListBoxProbe>(*document, u"many", 20, 100, 170, 160);
    many->SetOptions(ChoiceList({u"a", u"b"}), ChoiceList({u"A", u"B"}));
    one->SetSelection(ChoiceList({u"a"}));
    many->SetSelection(ChoiceList({u"a"}));
    EXPECT_EQ(one->GetFieldDictionary()->V_TextString->Value, u"a");
    EXPECT_EQ(ListSelection(*one), ChoiceList({u"a"}));
    document->Save();
  }
  EXPECT_EQ(Testing::QpdfChoiceEntries(path, "one", "/V /I"), "/V=\"u:a\"\n/I=[0]\n");
  EXPECT_EQ(Testing::QpdfChoiceEntries(path, "many", "/V"), "/V=[\"u:a\"]\n");
  {
    const auto document = OpenForFields(path, false);
    const auto one = WrapButton<ListBoxProbe>(*document, Testing::FindFieldByName(*document, u"one"));
    EXPECT_EQ(CodeOf([&] { one->SetSelection(ChoiceList({u"B"})); }), ERR_WRONG_PARAM);
    one->SetSelection(ChoiceList({u"b"}));
    document->Save();
  }
  EXPECT_EQ(Testing::QpdfChoiceEntries(path, "one", "/V /I"), "/V=\"u:b\"\n/I=[1]\n");
}

// The stored appearance of a 100 x 50 Gray widget, and what Render draws over it.
TEST_F(ListBoxTest, AppearanceAndHighlight) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const auto document = OpenForFields(PikeBlankPage("look"), true);
  const auto list = NewButton<ListBoxProbe>(*document, u"look", 20, 20, 120, 70);
  list->SetOptions(ChoiceList({u"a", u"b", u"c"}), ChoiceList({u"Alpha", u"Beta", u"Gamma"}));
  list->SetSelection(ChoiceList({u"b"}));
  const FormPtr normal = list->GetWidgetDictionary()->AP->N_Form;
  const std::string data = ToStdString(normal->Data);
  EXPECT_EQ(data.rfind("0 G \n0 0 100.000 50.000 re \nW n \n0.700 g \n0 0 100.000 50.000 re \nf \n0 G \n"
                       "1 w \n0.500 0.500 99.000 49.000 re \nS \n",
                       0),
            0u)
      << data;
  EXPECT_EQ(data.substr(data.size() - 6), " EMC \n");
  // The rows show the display texts, and the selected one stays highlighted under its text.
  EXPECT_NE(data.find("(Alpha) Tj"), std::string::npos);
  EXPECT_EQ(data.find("(a) Tj"), std::string::npos);
  EXPECT_LT(data.find("0.6 0.85 0.91 rg"), data.find("/Tx BMC"));
  EXPECT_EQ(normal->BBox->URx.ToDouble(), 100);
  EXPECT_EQ(normal->BBox->URy.ToDouble(), 50);

  // Rows of 9.6 points from the top (margin 2): row i spans 48 - 9.6 (i + 1) .. 48 - 9.6 i.
  const Raster drawn = Draw(*list);
  auto rowPixel = [&](int row) { return drawn.Pixel(160, static_cast<int>((2 + 9.6 * row + 4.8) * 2)); };
  EXPECT_NEAR(rowPixel(1)[0], 153, 3);
  EXPECT_NEAR(rowPixel(1)[1], 217, 3);
  EXPECT_NEAR(rowPixel(1)[2], 232, 3);
  for (const int row : {0, 2}) {
    EXPECT_NEAR(rowPixel(row)[0], 179, 1) << row;
    EXPECT_NEAR(rowPixel(row)[2], 179, 1) << row;
  }
  EXPECT_EQ(ToStdString(normal->Data), data);
  EXPECT_EQ(list->GetWidgetDictionary()->AP->N_Form.GetRep(), normal.GetRep());

  // A selected value that is no option paints no highlight.
  FieldPtr dict = list->GetFieldDictionary();
  dict.MakeWritable();
  dict->V_Array = ListBox::StdArrayToSarnArray(ChoiceList({u"zz"}));
  EXPECT_EQ(ToStdString(list->DrawnContent(false, "test")).find("0.6 0.85 0.91"), std::string::npos);

  // A foreign list box with a CMYK MK background draws it.
  dict.MakeWritable();
  dict->VelmAPTemplate = 0;
  dict->V_Array = ListBox::StdArrayToSarnArray(ChoiceList({u"b"}));
  dict->MK = Sarn::SwapablePtr<Sarn::Dictionary_AppearanceCharacteristics>(
      new Sarn::Dictionary_AppearanceCharacteristics());
  for (const double v : {0.0, 0.0, 1.0, 0.0}) dict->MK->BG.push_back(v);
  const std::string mk = ToStdString(list->DrawnContent(true, "test"));
  EXPECT_EQ(mk.rfind("0 0 1 0 k \n0 0 100 50 re \n f \n", 0), 0u) << mk;
  EXPECT_EQ(mk.find(" G \n"), std::string::npos) << mk;
  EXPECT_NE(mk.find("0.6 0.85 0.91 rg \n"), std::string::npos);
  // Drawn, the stored look wins over MK, as other readers draw it: its 0.7 gray.
  const Raster stored = Draw(*list);
  EXPECT_NEAR(stored.Pixel(160, 90)[0], 179, 1);
  EXPECT_NEAR(stored.Pixel(160, 90)[2], 179, 1);

  // A top index shows the rows from its option on, a selected one highlighted on its row; one
  // past the options shows the last.
  dict.MakeWritable();
  dict->TI = Sarn::SwapablePtr<Sarn::Integer>(new Sarn::Integer(1));
  EXPECT_EQ(list->GetTopIndex(), 1u);
  const std::string scrolled = ToStdString(list->DrawnContent(false, "test"));
  EXPECT_EQ(scrolled.find("(Alpha) Tj"), std::string::npos) << scrolled;
  EXPECT_LT(scrolled.find("(Beta) Tj"), scrolled.find("(Gamma) Tj"));
  // Row 0's baseline 50 - 2 - 8, the highlight reaching a sixth of the size below it.
  EXPECT_NE(scrolled.find(" 38.667 "), std::string::npos) << scrolled;
  dict->TI = Sarn::SwapablePtr<Sarn::Integer>(new Sarn::Integer(9));
  EXPECT_EQ(list->GetTopIndex(), 2u);
  dict->TI = nullptr;

  // Rebuilt without a template, the look has MK's background and no frame MK does not ask for.
  list->RegenerateAP();
  const std::string rebuilt = ToStdString(list->GetWidgetDictionary()->AP->N_Form->Data);
  EXPECT_EQ(rebuilt.rfind("0 0 1 0 k \n0 0 100 50 re \n f \n", 0), 0u) << rebuilt;
  EXPECT_EQ(rebuilt.find(" S \n"), std::string::npos) << rebuilt;
}

// Where other programs' looks put their rows, however they move between them: absolute and
// relative line moves, a leading with T*, a scaling cm, a BBox or a Matrix off the origin, a
// stream cut short; the background and white fills are no highlight, a look without text has
// no rows.
TEST(ListBoxDrawnRows, ReadFromTheLooksOperators) {
  struct Case {
    const char* name;
    const char* content;
    double bbox[4];
    double matrix[6];
    bool rows;
    double first, pitch, size;
    bool highlight;
    double above, height, red;
  };
  const Case cases[] = {
      {"Tm rows, band", "0.6 0.8 1 rg 1 82.8 98 16.2 re f BT /F 12 Tf 1 0 0 1 2 85.9 Tm (a) Tj "
       "1 0 0 1 2 69.7 Tm (b) Tj 1 0 0 1 2 53.5 Tm (c) Tj ET",
       {0, 0, 100, 100}, {1, 0, 0, 1, 0, 0}, true, 14.1, 16.2, 12, true, 13.1, 16.2, 0.6},
      {"Td steps, white ground", "1 g 0 0 100 100 re f BT /F 10 Tf 2 88 Td (a) Tj 0 -12 Td (b) Tj ET",
       {0, 0, 100, 100}, {1, 0, 0, 1, 0, 0}, true, 12, 12, 10, false, 0, 0, 0},
      {"TL and T*", "BT /F 9 Tf 11 TL 2 90 Td (a) Tj T* (b) Tj (b2) ' ET", {0, 0, 100, 100},
       {1, 0, 0, 1, 0, 0}, true, 10, 11, 9, false, 0, 0, 0},
      {"scaled by cm", "q 2 0 0 2 0 0 cm 0 0 1 rg 0 40 50 9 re f BT /F 6 Tf 1 42 Td (a) Tj 0 -8 Td (b) Tj ET Q",
       {0, 0, 100, 100}, {1, 0, 0, 1, 0, 0}, true, 16, 16, 12, true, 14, 18, 0},
      {"BBox off the origin", "BT /F 12 Tf 12 105.9 Td (a) Tj 0 -16.2 Td (b) Tj ET", {10, 20, 110, 120},
       {1, 0, 0, 1, 0, 0}, true, 14.1, 16.2, 12, false, 0, 0, 0},
      {"Matrix moves it", "BT /F 12 Tf 2 85.9 Td (a) Tj 0 -16.2 Td (b) Tj ET", {0, 0, 100, 100},
       {1, 0, 0, 1, 5, 7}, true, 14.1, 16.2, 12, false, 0, 0, 0},
      {"cut short", "BT /F 12 Tf 2 85.9 Td (a) Tj 0 -16.2 Td (b) Tj 0 -16.2 Td (unended", {0, 0, 100, 100},
       {1, 0, 0, 1, 0, 0}, true, 14.1, 16.2, 12, false, 0, 0, 0},
      {"no text", "0 g 0 0 100 100 re S", {0, 0, 100, 100}, {1, 0, 0, 1, 0, 0}, false, 0, 0, 0, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ListBox::DrawnRows rows = ListBox::ReadDrawnRows(Mosk::String(c.content), c.bbox, c.matrix, 7);
    ASSERT_EQ(rows.hasRows, c.rows);
    if (!c.rows) continue;
    EXPECT_NEAR(rows.firstBaseline, c.first, 1e-6);
    EXPECT_NEAR(rows.pitch, c.pitch, 1e-6);
    EXPECT_NEAR(rows.fontSize, c.size, 1e-6);
    ASSERT_EQ(rows.hasHighlight, c.highlight);
    if (!c.highlight) continue;
    EXPECT_NEAR(rows.highlightAbove, c.above, 1e-6);
    EXPECT_NEAR(rows.highlightHeight, c.height, 1e-6);
    EXPECT_NEAR(rows.highlight.GetRed(), c.red, 1e-6);
  }
}

// A file with 1,000 equal export values, all selected 1,000 times: each index once, and
// little memory.
TEST_F(ListBoxTest, RepeatedExportValuesIndexedOnce) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const fs::path path = PikeBlankPage("repeats");
  ASSERT_TRUE(Velmora::Testing::ExitsWith(
      "/usr/bin/python3 -c " +
      ShellQuote("import pikepdf,sys\nfrom pikepdf import Array,Dictionary,Name,String\n"
                 "p=pikepdf.open(sys.argv[1],allow_overwriting_input=True)\n"
                 "f=p.make_indirect(Dictionary(FT=Name.Ch,Ff=0x200000,T=String('many'),Type=Name.Annot,"
                 "Subtype=Name.Widget,Rect=[10,10,110,60],P=p.pages[0].obj,DA=String('/Helv 0 Tf 0 g'),"
                 "Opt=Array([String('a')]*1000),V=Array([String('a')]*1000)))\n"
                 "p.pages[0].obj.Annots=Array([f])\n"
                 "p.Root.AcroForm=Dictionary(Fields=Array([f]),DR=Dictionary(Font=Dictionary(Helv=Dictionary("
                 "Type=Name.Font,Subtype=Name.Type1,BaseFont=Name.Helvetica))))\n"
                 "p.save(sys.argv[1])\n") +
      " " + ShellQuote(path)));
  const auto document = OpenForFields(path, true);
  const auto list = WrapButton<ListBoxProbe>(*document, Testing::FindFieldByName(*document, u"many"));
  // One look at the field first, so that loading it is not counted.
  EXPECT_EQ(ListSelection(*list).size(), 1000u);
  const std::uint64_t before = Memory::GetAllocatedSize();
  Memory::ResetPeakAllocatedSize();
  list->UpdateSelectedIndices();
  EXPECT_LT(Memory::GetPeakAllocatedSize() - before, 1u << 20);
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += (i ? " " : "") + std::to_string(i);
  EXPECT_EQ(ListIndices(list->GetFieldDictionary()), "[" + expected + "]");
  // The rows a, b, a of a file: "a" gives [0 2].
  EXPECT_EQ(ListBox::SelectedIndices(ChoiceList({u"a", u"b", u"a"}), ChoiceList({u"a"})),
            (std::vector<std::int64_t>{0, 2}));
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
