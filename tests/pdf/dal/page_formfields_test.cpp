// The page's form fields: the field list against pikepdf's reading of the field tree, the six
// creators checked by qpdf, pikepdf, pdffields and pdftoppm, the name rule of new fields,
// removals read back with qpdf and undone, the kinds, and hostile trees.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/dal/checkbox.h"
#include "pdf/dal/combobox.h"
#include "pdf/dal/listbox.h"
#include "pdf/dal/page.h"
#include "pdf/dal/pushbutton.h"
#include "pdf/dal/radiobutton.h"
#include "pdf/dal/text.h"
#include "pdf/io/file.h"
#include "pdf/util.h"
#include "tests/common/pikefieldtree.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/dal/buttonfieldkit.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

namespace fs = std::filesystem;
using QuarlinTest::CodeOf;
using QuarlinTest::ErrorOf;
using Velmora::Testing::ExitsWith;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

std::string PageFieldsUtf8(const WString& text) {
  const String utf8 = Util::U16ToU8(std::u16string_view(text.data(), text.size()));
  return std::string(utf8.data(), utf8.size());
}

WString PageFieldsName(const char16_t* text) { return WString(text, std::char_traits<char16_t>::length(text)); }

// The kind a field of type `ft` ("/Btn", "/Tx", "/Ch") with flags `ff` has.
int PageFieldsKind(const std::string& ft, std::uint32_t ff) {
  if (ft == "/Btn") return (ff & 0x10000) ? 0 : (ff & 0x8000) ? 1 : 2;
  if (ft == "/Tx") return 3;
  if (ft == "/Ch") return (ff & 0x20000) ? 4 : 5;
  return -1;
}

// pikepdf's reading: every widget of the form's tree in depth-first order that lies on a page,
// one line each: page index, the field's object number (the widget itself when it has a T,
// else its parent), the widget's, FT and Ff inherited through Parent, and the full name.
const std::string kPikeFieldList =
    std::string("import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n") + Velmora::Testing::kPikeFieldTreeHelpers +
    "order=widgets(p)\n"
    "for i,pg in enumerate(p.pages):\n"
    "  on={a.objgen for a in pg.get('/Annots',[])}\n"
    "  for w in order:\n"
    "    if w.objgen in on:\n"
    "      f=w if '/T' in w else w.Parent\n"
    "      print(i,f.objgen[0],w.objgen[0],str(inh(w,'/FT')),int(inh(w,'/Ff') or 0),name(w),sep='\\t')\n";

// qpdf's view of a saved form: "acroform=no", or the top-level fields (T, with the kids in
// brackets: their T, "w" for a widget without one) and the page's Annots (each widget's own
// T, else its parent's with "/w").
const char* const kQpdfFormSummary =
    "import json,sys\nd=json.load(sys.stdin)['qpdf'][1]\n"
    "def get(r):\n"
    "  o=d.get('obj:'+r) if isinstance(r,str) else None\n"
    "  return o['value'] if o and 'value' in o else r\n"
    "def t(n):\n"
    "  return n['/T'][2:] if '/T' in n else 'w'\n"
    "root=get(d['trailer']['value']['/Root'])\n"
    "page=get(get(get(root['/Pages'])['/Kids'][0]))\n"
    "out=[]\n"
    "form=get(root['/AcroForm']) if '/AcroForm' in root else None\n"
    "if form is None: out.append('acroform=no')\n"
    "else:\n"
    "  fs=[]\n"
    "  for f in form['/Fields']:\n"
    "    f=get(f)\n"
    "    kids=[t(get(k)) for k in f.get('/Kids',[])]\n"
    "    fs.append(t(f)+('['+','.join(kids)+']' if kids else ''))\n"
    "  out.append('fields='+','.join(fs))\n"
    "ann=[]\n"
    "for a in get(page.get('/Annots',[])):\n"
    "  a=get(a)\n"
    "  ann.append(t(a) if '/T' in a else t(get(a['/Parent']))+'/w')\n"
    "out.append('annots='+','.join(ann))\n"
    "print(' '.join(out))\n";

// A page with four widgets: a merged text field Merged (5), a check box Two (6) with the
// widgets 7 and 8, and a named parent Group (9) whose only kid is the merged text field Only
// (10). The form (4) is indirect unless `directForm`; `variant` edits the objects' text.
std::string PageFieldsFixture(bool directForm, const std::string& groupKids = "[10 0 R]",
                              const std::string& fields = "[5 0 R 6 0 R 9 0 R]",
                              const std::string& annots = "[5 0 R 7 0 R 8 0 R 10 0 R]") {
  Testing::MiniPdf pdf;
  const std::string form = "<< /Fields " + fields + " /DA (/Helv 0 Tf 0 g) >>";
  pdf.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm " + (directForm ? form : std::string("4 0 R")) + " >>");
  pdf.Add("<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots " + annots + " >>");
  pdf.Add(directForm ? "null" : form);
  pdf.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (Merged) /Rect [10 10 90 30] /P 3 0 R >>");
  pdf.Add("<< /FT /Btn /T (Two) /Kids [7 0 R 8 0 R] >>");
  pdf.Add("<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [10 40 30 60] /P 3 0 R /AS /Off >>");
  pdf.Add("<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [40 40 60 60] /P 3 0 R /AS /Off >>");
  pdf.Add("<< /T (Group) /Kids " + groupKids + " >>");
  pdf.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (Only) /Parent 9 0 R /Rect [10 70 90 90] /P 3 0 R >>");
  return pdf.Bytes(1);
}

class PageFormFieldsTest : public Testing::ButtonFieldTest {
 protected:
  static PageHandle FirstPage(const Document& document) { return document.GetPages().at(0); }

  // The page's field list as "field/widget" object numbers.
  static std::string ListText(Page& page) {
    std::string out;
    for (const auto& [field, widget] : page.GetPageFormFields())
      out += (out.empty() ? "" : " ") + std::to_string(field.GetObjNum()) + "/" + std::to_string(widget.GetObjNum());
    return out;
  }

  // The whole document written into a new file of the scratch folder, which the document
  // reads from then on; the file's bytes.
  std::string Written(const Document& document) {
    const fs::path target = scratch_ / ("written-" + std::to_string(++written_) + ".pdf");
    document.GetCore()->SaveTo(std::make_shared<IO::File>(target.string(), true, false));
    return Velmora::Testing::ReadFile(target);
  }

  // What the page and the form hold: the field list, the Annots count and the Fields count.
  static std::string FormState(const Document& document, Page& page) {
    const auto form = document.GetCore()->GetCatalog()->AcroForm;
    const auto annots = page.GetDictionary()->Annots;
    return ListText(page) + " annots=" + (annots.IsNull() ? std::string("-") : std::to_string(annots->size())) +
           " fields=" + (form.IsNull() ? std::string("-") : std::to_string(form->Fields.size()));
  }

  static std::string QpdfSummary(const fs::path& path) {
    return RunCommand("qpdf --json=2 " + ShellQuote(path) + " | /usr/bin/python3 -c " + ShellQuote(kQpdfFormSummary));
  }

  int written_ = 0;
};

// The field list, its count and every field's name and kind, page by page, as pikepdf reads
// the tree; on the forms fixture, the corpus's LibreOffice form (whose radio buttons repeat
// the group's FT) and a copy of the fixture with a widget no field reaches.
TEST_F(PageFormFieldsTest, ListingFollowsTheFieldTree) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  std::vector<fs::path> files = {LibreOfficeFields()};
  const fs::path corpusForm = fs::path(QUARLIN_CORPUS_DIR) / "samples/libreoffice-form.pdf";
  if (fs::exists(corpusForm)) files.push_back(corpusForm);
  const fs::path orphan = scratch_ / "orphan.pdf";
  ASSERT_TRUE(ExitsWith("/usr/bin/python3 -c " +
                        ShellQuote("import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
                                   "w=p.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Annot,"
                                   "Subtype=pikepdf.Name.Widget,FT=pikepdf.Name.Tx,T=pikepdf.String('Orphan'),"
                                   "Rect=[10,10,60,30]))\n"
                                   "p.pages[0].Annots.append(w)\np.save(sys.argv[2])\n") +
                        " " + ShellQuote(LibreOfficeFields()) + " " + ShellQuote(orphan)));
  files.push_back(orphan);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    std::istringstream oracle(RunCommand("/usr/bin/python3 -c " + ShellQuote(kPikeFieldList) + " " + ShellQuote(file)));
    std::vector<std::string> expected;
    std::string line;
    std::vector<std::vector<std::string>> rows;
    while (std::getline(oracle, line)) {
      std::vector<std::string> cells;
      std::istringstream parts(line);
      std::string cell;
      while (std::getline(parts, cell, '\t')) cells.push_back(cell);
      ASSERT_EQ(cells.size(), 6u) << line;
      rows.push_back(cells);
    }
    ASSERT_FALSE(rows.empty());
    const auto document = Open(file);
    std::string ours;
    std::string theirs;
    const auto pages = document->GetPages();
    for (std::size_t i = 0; i < pages.size(); ++i) {
      Page& page = *pages[i];
      const auto list = page.GetPageFormFields();
      EXPECT_EQ(page.GetNumberOfFormFields(), list.size());
      for (std::uint32_t k = 0; k < list.size(); ++k) {
        const auto field = page.GetFormField(k);
        ours += std::to_string(i) + " " + std::to_string(list[k].first.GetObjNum()) + " " +
                std::to_string(list[k].second.GetObjNum()) + " " + std::to_string(field->GetType()) + " " +
                PageFieldsUtf8(field->GetName()) + "\n";
      }
      // Past the list: the orphan's own index is one of them.
      const Error past = ErrorOf([&] { page.GetFormField(static_cast<std::uint32_t>(list.size())); });
      EXPECT_EQ(past.GetCode(), ERR_OUT_OF_RANGE);
      EXPECT_EQ(past.GetSecondaryCode(), static_cast<std::int64_t>(list.size()));
    }
    for (const auto& cells : rows)
      theirs += cells[0] + " " + cells[1] + " " + cells[2] + " " +
                std::to_string(PageFieldsKind(cells[3], static_cast<std::uint32_t>(std::stoul(cells[4])))) + " " +
                cells[5] + "\n";
    EXPECT_EQ(ours, theirs);
  }
}

// Each creator on a blank img2pdf page, saved: qpdf finds nothing wrong, pikepdf finds the
// fields in Fields and their widgets in Annots, pdffields lists them with their kinds, and
// pdftoppm draws each widget's stored look.
TEST_F(PageFormFieldsTest, CreatorsMakeFieldsThePeersRead) {
  if (!HaveOracles() || !HaveImg2Pdf() || !Velmora::Testing::HaveTool("pdftoppm") ||
      std::string(QUARLIN_PDFFIELDS).empty())
    GTEST_SKIP() << "qpdf, pikepdf, img2pdf or pdftoppm missing";
  const fs::path path = BlankPage("creators", 400, 300);
  struct Row {
    const char16_t* name;
    Rect rect;
    const char* kind;
  };
  const Row rows[] = {{u"Push", {20, 20, 120, 50}, "push"},   {u"Radio", {200, 20, 230, 50}, "radio"},
                      {u"Check", {140, 20, 170, 50}, "check"}, {u"Text", {20, 100, 180, 130}, "text"},
                      {u"Combo", {200, 100, 360, 130}, "combo"}, {u"List", {20, 160, 180, 260}, "list"}};
  {
    const auto document = OpenForFields(path, true);
    const PageHandle held = FirstPage(*document);
    Page& page = *held;
    EXPECT_EQ(page.GetNumberOfFormFields(), 0u);
    std::vector<FormFieldPtr> made;
    made.push_back(page.AddPushButton(PageFieldsName(rows[0].name), rows[0].rect));
    made.push_back(page.AddRadioButton(PageFieldsName(rows[1].name), rows[1].rect));
    made.push_back(page.AddCheckBox(PageFieldsName(rows[2].name), rows[2].rect));
    made.push_back(page.AddText(PageFieldsName(rows[3].name), rows[3].rect));
    made.push_back(page.AddComboBox(PageFieldsName(rows[4].name), rows[4].rect));
    made.push_back(page.AddListBox(PageFieldsName(rows[5].name), rows[5].rect));
    ASSERT_EQ(page.GetNumberOfFormFields(), 6u);
    for (std::uint32_t i = 0; i < 6; ++i) {
      EXPECT_EQ(made[i]->GetType(), static_cast<FormField::FieldType>(i));
      EXPECT_EQ(page.GetFormField(i)->GetType(), made[i]->GetType());
    }
    ASSERT_TRUE(document->Save());
  }
  EXPECT_TRUE(ExitsWith("qpdf --check " + ShellQuote(path) + " >/dev/null")) << RunCommand("qpdf --check " + ShellQuote(path));
  EXPECT_EQ(RunCommand("/usr/bin/python3 -c " +
                       ShellQuote("import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
                                  "on={a.objgen for a in p.pages[0].Annots}\n"
                                  "for f in p.Root.AcroForm.Fields:\n"
                                  "  ws=f.get('/Kids',[f])\n"
                                  "  print(str(f.T),str(f.FT),all(w.objgen in on for w in ws))\n") +
                       " " + ShellQuote(path)),
            "Push /Btn True\nRadio /Btn True\nCheck /Btn True\nText /Tx True\nCombo /Ch True\nList /Ch True\n");
  const std::string listing = RunCommand(ShellQuote(QUARLIN_PDFFIELDS) + " " + ShellQuote(path));
  for (const Row& row : rows) {
    const std::string expected =
        "name=\"" + PageFieldsUtf8(PageFieldsName(row.name)) + "\" type=";
    const std::size_t at = listing.find(expected);
    ASSERT_NE(at, std::string::npos) << listing;
    EXPECT_NE(listing.substr(at, listing.find('\n', at) - at).find(std::string("kind=") + row.kind), std::string::npos)
        << listing;
  }
  // The stored looks: every widget box holds more than paper.
  const fs::path stored = StoredLookCopy(path, "creators-stored.pdf");
  ASSERT_TRUE(ExitsWith("pdftoppm -r 72 -gray -singlefile " + ShellQuote(stored) + " " +
                        ShellQuote(scratch_ / "creators")));
  const Velmora::Testing::Raster raster = Velmora::Testing::ReadNetpbm(scratch_ / "creators.pgm");
  ASSERT_FALSE(raster.Empty());
  for (const Row& row : rows) {
    int inked = 0;
    for (int y = static_cast<int>(300 - row.rect.y2) + 1; y < static_cast<int>(300 - row.rect.y1) - 1; ++y)
      for (int x = static_cast<int>(row.rect.x1) + 1; x < static_cast<int>(row.rect.x2) - 1; ++x)
        inked += raster.Pixel(x, y)[0] < 240 ? 1 : 0;
    EXPECT_GT(inked, 20) << PageFieldsUtf8(PageFieldsName(row.name));
  }
}

// A new field on the forms fixture leaves the fixture's own F1 of DR as it was.
TEST_F(PageFormFieldsTest, NewFieldKeepsTheFormsFonts) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const fs::path path = CopyToScratch(LibreOfficeFields(), "keep-f1.pdf");
  const std::string number = RunCommand(
      "/usr/bin/python3 -c " +
      ShellQuote("import pikepdf,sys\np=pikepdf.open(sys.argv[1])\nprint(p.Root.AcroForm.DR.Font.F1.objgen[0],end='')\n") +
      " " + ShellQuote(path));
  ASSERT_FALSE(number.empty());
  const std::string before = RunCommand("qpdf --show-object=" + number + " " + ShellQuote(path));
  {
    const auto document = OpenForFields(path, true);
    FirstPage(*document)->AddText(PageFieldsName(u"Added"), Rect{300, 20, 400, 40});
    ASSERT_TRUE(document->Save());
  }
  EXPECT_EQ(RunCommand("qpdf --show-object=" + number + " " + ShellQuote(path)), before);
  EXPECT_NE(QpdfSummary(path).find(",Added "), std::string::npos) << QpdfSummary(path);
}

// The name rule of new fields; a refused name leaves the document as it was.
TEST_F(PageFormFieldsTest, NewFieldNames) {
  // Fields: Top (merged), a nameless field holding Loose (merged), and Named holding Inner.
  Testing::MiniPdf pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 7 0 R] >> >>");
  pdf.Add("<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 6 0 R 8 0 R] >>");
  pdf.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (Top) /Rect [10 10 90 30] /P 3 0 R >>");
  pdf.Add("<< /FT /Tx /Kids [6 0 R] >>");
  pdf.Add("<< /Type /Annot /Subtype /Widget /T (Loose) /Parent 5 0 R /Rect [10 40 90 60] /P 3 0 R >>");
  pdf.Add("<< /FT /Tx /T (Named) /Kids [8 0 R] >>");
  pdf.Add("<< /Type /Annot /Subtype /Widget /T (Inner) /Parent 7 0 R /Rect [10 70 90 90] /P 3 0 R >>");
  const fs::path path = WriteScratch("names.pdf", pdf.Bytes(1));
  const std::string untouched = Written(*Open(path));
  struct Row {
    const char16_t* name;
    std::int32_t code;  // 0: accepted
  };
  const Row rows[] = {{u"a.b", ERR_WRONG_PARAM},
                      {u"Top", ERR_WRONG_PARAM},
                      {u"Loose", ERR_WRONG_PARAM},
                      {u"Inner", 0},
                      {u"top", 0}};
  for (const Row& row : rows) {
    const WString name = PageFieldsName(row.name);
    SCOPED_TRACE(PageFieldsUtf8(name));
    const auto document = Open(path);
    const PageHandle held = FirstPage(*document);
    Page& page = *held;
    EXPECT_EQ(page.FormFieldNameExists(name), row.code != 0 && name != PageFieldsName(u"a.b"));
    EXPECT_EQ(CodeOf([&] { page.AddText(name, Rect{100, 100, 200, 120}); }), row.code);
    if (row.code != 0) {
      EXPECT_EQ(Written(*document), untouched);
    } else {
      EXPECT_EQ(page.GetNumberOfFormFields(), 4u);
      EXPECT_EQ(PageFieldsUtf8(page.GetFormField(3)->GetName()), PageFieldsUtf8(name));
    }
  }
}

// Removals, each saved and read back by qpdf, and undone in memory first.
TEST_F(PageFormFieldsTest, RemovalsSaveAndUndo) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  struct Row {
    const char* title;
    bool directForm;
    std::string fields;
    std::string annots;
    bool addCheckBox;
    std::uint32_t index;
    const char* after;
  };
  const std::string all = "[5 0 R 6 0 R 9 0 R]";
  const std::string allAnnots = "[5 0 R 7 0 R 8 0 R 10 0 R]";
  const Row rows[] = {
      {"merged field", false, all, allAnnots, false, 0,
       "fields=Two[w,w],Group[Only] annots=Two/w,Two/w,Only"},
      {"merged field of a direct form", true, all, allAnnots, false, 0,
       "fields=Two[w,w],Group[Only] annots=Two/w,Two/w,Only"},
      {"one of two widgets", false, all, allAnnots, false, 2,
       "fields=Merged,Two[w],Group[Only] annots=Merged,Two/w,Only"},
      {"the last kid of a named parent", false, all, allAnnots, false, 3,
       "fields=Merged,Two[w,w] annots=Merged,Two/w,Two/w"},
      {"a new check box", false, all, allAnnots, true, 4,
       "fields=Merged,Two[w,w],Group[Only] annots=Merged,Two/w,Two/w,Only"},
      {"the last field", false, "[5 0 R]", "[5 0 R]", false, 0, "acroform=no annots="},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    const fs::path path = WriteScratch("removal.pdf", PageFieldsFixture(row.directForm, "[10 0 R]", row.fields, row.annots));
    const auto document = OpenForFields(path, true);
    PageHandle page = FirstPage(*document);
    if (row.addCheckBox) page->AddCheckBox(PageFieldsName(u"Box"), Rect{150, 150, 170, 170});
    const std::string before = FormState(*document, *page);
    document->TakeSnapshot();
    page->RemoveFormField(row.index);
    EXPECT_NE(FormState(*document, *page), before);
    document->Undo(true);
    EXPECT_EQ(FormState(*document, *page), before);
    page->RemoveFormField(row.index);
    ASSERT_TRUE(document->Save());
    EXPECT_EQ(QpdfSummary(path), std::string(row.after) + "\n");
    EXPECT_TRUE(ExitsWith("qpdf --check " + ShellQuote(path) + " >/dev/null"));
  }
}

// A kid missing from its parent's Kids (Group holds Merged instead of Only): ERR_INCONSISTENCY,
// and the document saves as it would have without the call.
TEST_F(PageFormFieldsTest, InconsistentTreeChangesNothing) {
  const fs::path path = WriteScratch("inconsistent.pdf", PageFieldsFixture(false, "[5 0 R]"));
  const auto reference = Open(path);
  const auto document = Open(path);
  const PageHandle held = FirstPage(*document);
  Page& page = *held;
  const FieldPtr only(document->GetCore()->GetDocument().GetObjectPtr(10, 0));
  const Error e = ErrorOf([&] { page.RemoveFormField(only, only); });
  EXPECT_EQ(e.GetCode(), ERR_INCONSISTENCY) << e.ToString();
  // A widget in no slot of Annots, and a widget paired with a field that is not its parent.
  const FieldPtr two(document->GetCore()->GetDocument().GetObjectPtr(6, 0));
  const FieldPtr merged(document->GetCore()->GetDocument().GetObjectPtr(5, 0));
  EXPECT_EQ(CodeOf([&] { page.RemoveFormField(two, two); }), ERR_INCONSISTENCY);
  EXPECT_EQ(CodeOf([&] { page.RemoveFormField(two, merged); }), ERR_INCONSISTENCY);
  EXPECT_EQ(CodeOf([&] { page.RemoveFormField(FieldPtr(), merged); }), ERR_WRONG_PARAM);
  EXPECT_EQ(Written(*document), Written(*reference));
}

// The rows without a form, and the kinds the list's fields become.
TEST_F(PageFormFieldsTest, KindsAndFormlessPages) {
  {
    Testing::MiniPdf pdf;
    pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Add("<< /Type /Pages /Count 2 /Kids [3 0 R 4 0 R] >>");
    pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R] >>");
    pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>");
    pdf.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (Lost) /Rect [10 10 90 30] /P 3 0 R >>");
    const auto document = Open(WriteScratch("formless.pdf", pdf.Bytes(1)));
    const auto pages = document->GetPages();
    EXPECT_EQ(pages[0]->GetNumberOfFormFields(), 0u);
    EXPECT_EQ(CodeOf([&] { pages[0]->GetFormField(0); }), ERR_OBJECT_NOT_FOUND);
    EXPECT_EQ(CodeOf([&] { pages[0]->RemoveFormField(0); }), ERR_OUT_OF_RANGE);
    EXPECT_EQ(CodeOf([&] { pages[1]->RemoveFormField(0); }), ERR_MM_GENERAL_FAILURE);
    EXPECT_FALSE(pages[0]->FormFieldNameExists(PageFieldsName(u"Lost")));
  }
  Testing::MiniPdf pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R] >> >>");
  pdf.Add("<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 10 0 R] >>");
  const std::string widget = " /Type /Annot /Subtype /Widget /P 3 0 R /Rect [10 10 90 30]";
  pdf.Add("<<" + widget + " /FT /Btn /Ff 98304 /T (Both) >>");     // Radio and Pushbutton
  pdf.Add("<<" + widget + " /FT /Ch /Ff 131072 /T (Combo) >>");
  pdf.Add("<<" + widget + " /FT /Ch /T (List) >>");
  pdf.Add("<<" + widget + " /FT /Sig /T (Signed) >>");
  pdf.Add("<<" + widget + " /FT /Btn /Ff 32768 /T (Radio) >>");
  pdf.Add("<< /T (Untyped) /Kids [10 0 R] >>");
  pdf.Add("<<" + widget + " /T (Kid) /Parent 9 0 R >>");
  const auto document = Open(WriteScratch("kinds.pdf", pdf.Bytes(1)));
  const PageHandle held = FirstPage(*document);
  Page& page = *held;
  ASSERT_EQ(page.GetNumberOfFormFields(), 6u);
  EXPECT_EQ(page.GetFormField(0)->GetType(), FormField::FIELD_PUSH_BUTTON);
  EXPECT_NE(std::dynamic_pointer_cast<PushButton>(page.GetFormField(0)), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<ComboBox>(page.GetFormField(1)), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<ListBox>(page.GetFormField(2)), nullptr);
  EXPECT_EQ(CodeOf([&] { page.GetFormField(3); }), ERR_PDF_UNSUPPORTED_FEATURE);
  EXPECT_NE(std::dynamic_pointer_cast<RadioButton>(page.GetFormField(4)), nullptr);
  EXPECT_EQ(CodeOf([&] { page.GetFormField(5); }), ERR_PDF_STRUCTURE);
  EXPECT_EQ(CodeOf([&] { page.CreateConcreteFormField(FieldPtr(), FieldPtr()); }), ERR_WRONG_PARAM);
}

// Widgets that stand in Fields under a Parent whose Kids leave them out, as some producers
// write a radio group: each is listed as its Parent's (once, whether the Parent stands in Fields
// too or not), the group's buttons turn each other off, and a Parent chain that loops ends the
// climb where it closes.
TEST_F(PageFormFieldsTest, WidgetsListedInFieldsJoinTheirParent) {
  for (const std::string parentListed : {"", "4 0 R "}) {
    SCOPED_TRACE(parentListed.empty() ? "widgets only" : "parent listed too");
    Testing::MiniPdf pdf;
    pdf.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + parentListed +
            "5 0 R 6 0 R 8 0 R 9 0 R] /DA (/Helv 0 Tf 0 g) >> >>");
    pdf.Add("<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
    pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R 6 0 R 8 0 R 9 0 R] >>");
    pdf.Add("<< /FT /Btn /Ff 49152 /T (grp) /V /b >>");
    const std::string widget = " /Type /Annot /Subtype /Widget /P 3 0 R /F 4";
    pdf.Add("<<" + widget + " /Parent 4 0 R /Rect [10 10 24 24] /AS /Off /AP << /N << /a 7 0 R /Off 7 0 R >> >> >>");
    pdf.Add("<<" + widget + " /Parent 4 0 R /Rect [40 10 54 24] /AS /b /AP << /N << /b 7 0 R /Off 7 0 R >> >> >>");
    pdf.Add("<< /Type /XObject /Subtype /Form /BBox [0 0 14 14] /Length 0 >>stream\n\nendstream");
    pdf.Add("<<" + widget + " /Parent 10 0 R /Rect [10 40 90 60] >>");
    pdf.Add("<<" + widget + " /FT /Tx /T (t) /Rect [10 70 90 90] >>");
    pdf.Add("<< /FT /Tx /T (loop) /Parent 10 0 R >>");
    const auto document = OpenForFields(WriteScratch("listed.pdf", pdf.Bytes(1)), true);
    const PageHandle held = FirstPage(*document);
    Page& page = *held;
    EXPECT_EQ(ListText(page), "4/5 4/6 10/8 9/9");
    EXPECT_EQ(PageFieldsUtf8(page.GetFormFieldName(1)), "grp");
    EXPECT_EQ(PageFieldsUtf8(page.GetFormFieldName(2)), "loop");
    EXPECT_TRUE(document->GetCore()->GetSkippedFormFieldNames().empty());
    const auto a = std::dynamic_pointer_cast<RadioButton>(page.GetFormField(0));
    const auto b = std::dynamic_pointer_cast<RadioButton>(page.GetFormField(1));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetState(), 1);
    EXPECT_EQ(b->GetState(), 0);
    a->SetState(0);
    EXPECT_EQ(a->GetState(), 0);
    EXPECT_EQ(b->GetState(), 1);
    std::vector<std::shared_ptr<RadioButton>> siblings;
    a->GetSiblings(siblings);
    ASSERT_EQ(siblings.size(), 1u);
    EXPECT_EQ(siblings[0]->GetState(), 1);
  }
}

// Hostile trees end in ERR_PDF_STRUCTURE in the walks that follow the damaged link; the
// page's list leaves the field whose Kids loop out and names it.
TEST_F(PageFormFieldsTest, HostileTrees) {
  // Kids: A -> B -> A, both nameless; the widget W sits under B. Parent: W -> P -> Q -> P,
  // where P and Q each hold the other as their only kid.
  Testing::MiniPdf kids;
  kids.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>");
  kids.Add("<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
  kids.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [6 0 R] >>");
  kids.Add("<< /FT /Tx /Kids [5 0 R] >>");
  kids.Add("<< /Kids [4 0 R 6 0 R] /Parent 4 0 R >>");
  kids.Add("<< /Type /Annot /Subtype /Widget /T (W) /Parent 5 0 R /Rect [0 0 9 9] >>");
  Testing::MiniPdf parents;
  parents.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>");
  parents.Add("<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
  parents.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R] >>");
  parents.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (W) /Parent 5 0 R /Rect [0 0 9 9] >>");
  parents.Add("<< /T (P) /Kids [4 0 R] /Parent 6 0 R >>");
  parents.Add("<< /T (Q) /Kids [5 0 R] /Parent 5 0 R >>");
  {
    const auto document = Open(WriteScratch("kids-cycle.pdf", kids.Bytes(1)));
    const PageHandle held = FirstPage(*document);
    Page& page = *held;
    EXPECT_EQ(page.GetNumberOfFormFields(), 0u);
    EXPECT_EQ(document->GetCore()->GetSkippedFormFieldNames().size(), 1u);
    EXPECT_EQ(CodeOf([&] { page.FormFieldNameExists(PageFieldsName(u"X")); }), ERR_PDF_STRUCTURE);
    EXPECT_EQ(CodeOf([&] { page.RemoveFormField(0); }), ERR_OUT_OF_RANGE);
  }
  const auto document = Open(WriteScratch("parent-cycle.pdf", parents.Bytes(1)));
  const std::string untouched = Written(*document);
  const PageHandle held = FirstPage(*document);
  Page& page = *held;
  // The list and the names walk Kids only, where this tree ends; the removal climbs Parent.
  ASSERT_EQ(ListText(page), "4/4");
  EXPECT_FALSE(page.FormFieldNameExists(PageFieldsName(u"W")));
  const Error loop = ErrorOf([&] { page.RemoveFormField(0); });
  EXPECT_EQ(loop.GetCode(), ERR_PDF_STRUCTURE);
  EXPECT_EQ(Written(*document), untouched);
}

class PageFormFieldsCorpusTest : public Testing::DalTest {};

// Every form file of the corpus lists the fields of each page, wrapping each, or reports an
// error; nothing crashes.
QUARLIN_CORPUS_CHECK_F(PageFormFieldsCorpusTest, PagesListTheirFields, "samples", "pdfium", "pdfminer", "qpdf",
                       "encrypted") {
  if (file.Bytes().find("/AcroForm") == std::string::npos) return;
  std::unique_ptr<Document> document;
  std::vector<PageHandle> pages;
  try {
    document = Open(file.Path());
    pages = document->GetPages();
  } catch (const Error&) {
    return;
  }
  Velmora::Testing::CorpusTally("opened");
  for (const PageHandle& page : pages) {
    try {
      const std::uint32_t count = page->GetNumberOfFormFields();
      Velmora::Testing::CorpusTally("fields", count);
      for (std::uint32_t i = 0; i < count; ++i) {
        try {
          page->GetFormField(i)->GetName();
        } catch (const Error&) {
          Velmora::Testing::CorpusTally("field-errors");
        }
      }
    } catch (const Error&) {
      Velmora::Testing::CorpusTally("page-errors");
    }
  }
}

QUARLIN_CORPUS_TOTALS(PageFormFieldsCorpusTotals) {
  if (!Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "the shared corpus is absent";
  EXPECT_GT(totals.Get("PageFormFieldsCorpusTest.PagesListTheirFields", "fields"), 50);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
