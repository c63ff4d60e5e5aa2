#include "pdf/dal/fieldvaluewriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/util.h"
#include "tests/pdf/dal/choicefieldkit.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

namespace fs = std::filesystem;
using Testing::ChoiceList;
using Testing::FindFieldByName;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

class FieldValueWriterTest : public Testing::ButtonFieldTest {
 protected:
  // value_forms.py `mode` into the scratch folder.
  void MakeForms(const std::string& mode) {
    std::string command = "/usr/bin/python3 " +
                          ShellQuote(fs::path(QUARLIN_SOURCE_DIR) / "tests/fixtures/value_forms.py") + " " +
                          mode + " ";
    if (mode == "fill") command += ShellQuote(LibreOfficeFields()) + " " + ShellQuote(WriterForm()) + " ";
    command += ShellQuote(scratch_.Slash());
    ASSERT_TRUE(Velmora::Testing::ExitsWith(command, {0}, Velmora::Testing::StdErr::Keep)) << command;
  }
  static bool HavePopplerText() { return Velmora::Testing::HaveTool("pdftotext"); }
};

WString WriterWide(const std::u16string& text) { return WString(text.data(), text.size()); }

constexpr const char* kMarker = "MARKER-7f3a";

// Opens `path` writable as the application does, with field values kept pending.
std::unique_ptr<Document> WriterOpenPending(const fs::path& path, bool) {
  return std::make_unique<Document>(std::make_shared<IO::File>(path.string(), false, false), nullptr,
                                    DocumentOptions());
}

// Fills the three forms as the application does (values pending) and saves each: into itself
// when `fullTargets` is empty, else in full into the paths it gives.
void WriterFillAndSave(const fs::path& fields, const fs::path& writer, const fs::path& pages,
                       const std::vector<fs::path>& fullTargets = {}) {
  int next = 0;
  auto save = [&](Document& document) {
    if (fullTargets.empty()) {
      EXPECT_TRUE(document.Save());
    } else {
      document.SaveTo(std::make_shared<IO::File>(fullTargets.at(next++).string(), true, false));
    }
  };
  {
    const auto document = WriterOpenPending(fields, false);
    const auto& d = *document;
    auto text = std::allocate_shared<Text>(Memory::Allocator<Text>(), d.GetCore(),
                                           d.GetPages().at(0)->GetDictionary(),
                                           FindFieldByName(d, u"FullName"), FindFieldByName(d, u"FullName"));
    text->SetValue(WriterWide(u"Grüße 42"));
    const FieldPtr subscribe = FindFieldByName(d, u"Subscribe");
    const FieldPtr subscribeWidget = subscribe->Kids.empty() ? subscribe : FieldPtr(subscribe->Kids[0]);
    std::allocate_shared<CheckBox>(Memory::Allocator<CheckBox>(), d.GetCore(),
                                   d.GetPages().at(0)->GetDictionary(), subscribe, subscribeWidget)
        ->SetState(1);
    const FieldPtr colour = FindFieldByName(d, u"Colour");
    std::allocate_shared<RadioButton>(Memory::Allocator<RadioButton>(), d.GetCore(),
                                      d.GetPages().at(0)->GetDictionary(), colour, FieldPtr(colour->Kids[2]))
        ->SetState(0);
    const FieldPtr city = FindFieldByName(d, u"City");
    std::allocate_shared<ComboBox>(Memory::Allocator<ComboBox>(), d.GetCore(),
                                   d.GetPages().at(0)->GetDictionary(), city, city)
        ->SetSelection(WriterWide(u"Bergen"));
    const FieldPtr size = FindFieldByName(d, u"Size");
    std::allocate_shared<ListBox>(Memory::Allocator<ListBox>(), d.GetCore(),
                                  d.GetPages().at(0)->GetDictionary(), size, size)
        ->SetSelection(ChoiceList({u"Large", u"Small"}));
    save(*document);
    EXPECT_TRUE(document->GetCore()->GetPendingFieldValues().empty());
    EXPECT_EQ(document->GetCore()->GetLastFieldValueCounts().Written, 5u);
    EXPECT_EQ(document->GetCore()->GetLastFieldValueCounts().AppearancesNotRebuilt, 0u);
  }
  {
    const auto document = WriterOpenPending(writer, false);
    const auto& d = *document;
    const PagePtr page = d.GetPages().at(0)->GetDictionary();
    auto wrapText = [&](const std::u16string& name) {
      const FieldPtr field = FindFieldByName(d, name);
      return std::allocate_shared<Text>(Memory::Allocator<Text>(), d.GetCore(), page, field, field);
    };
    wrapText(u"Amount")->SetValue(WriterWide(u"first line\nsecond line"));
    wrapText(u"When")->SetValue(Util::StrToWStr(kMarker));
    const FieldPtr agree = FindFieldByName(d, u"Agree");
    std::allocate_shared<CheckBox>(Memory::Allocator<CheckBox>(), d.GetCore(), page, agree,
                                   agree->Kids.empty() ? agree : FieldPtr(agree->Kids[0]))
        ->SetState(1);
    const FieldPtr choice = FindFieldByName(d, u"Choice");
    std::allocate_shared<RadioButton>(Memory::Allocator<RadioButton>(), d.GetCore(), page, choice,
                                      FieldPtr(choice->Kids[0]))
        ->SetState(0);
    save(*document);
    const Core::FieldValueCounts counts = document->GetCore()->GetLastFieldValueCounts();
    EXPECT_EQ(counts.Written, 3u);
    EXPECT_EQ(counts.Kept, 1u);
    ASSERT_EQ(document->GetCore()->GetPendingFieldValues().size(), 1u);
  }
  {
    const auto document = WriterOpenPending(pages, false);
    const auto& d = *document;
    const FieldPtr both = FindFieldByName(d, u"Both");
    std::allocate_shared<Text>(Memory::Allocator<Text>(), d.GetCore(), d.GetPages().at(0)->GetDictionary(),
                               both, FieldPtr(both->Kids[0]))
        ->SetValue(WriterWide(u"Zwei Seiten"));
    const FieldPtr fruit = FindFieldByName(d, u"Fruit");
    std::allocate_shared<ComboBox>(Memory::Allocator<ComboBox>(), d.GetCore(),
                                   d.GetPages().at(0)->GetDictionary(), fruit, fruit)
        ->SetSelection(WriterWide(u"Pear"));
    save(*document);
    EXPECT_EQ(document->GetCore()->GetLastFieldValueCounts().Written, 2u);
    EXPECT_EQ(document->GetCore()->GetLastFieldValueCounts().AppearancesNotRebuilt, 0u);
  }
}

// What pikepdf reads of the filled fields of each file, one "name key=value" a line; one
// Python for all the files.
std::vector<std::string> WriterPikeValues(const std::vector<fs::path>& paths) {
  const std::string script =
      "import pikepdf,sys\n"
      "def walk(f,pre=''):\n"
      "  name=pre+str(f.get('/T',''))\n"
      "  out=[]\n"
      "  for key in ('/V','/I','/AS'):\n"
      "    if key in f:\n"
      "      v=f[key]\n"
      "      out.append(key+'='+(str([str(x) if not isinstance(x,int) else x for x in v]) if "
      "isinstance(v,pikepdf.Array) else str(v)))\n"
      "  if out: print(name,' '.join(out))\n"
      "  for k in f.get('/Kids',[]): walk(k,name+'.')\n"
      "for path in sys.argv[1:]:\n"
      "  p=pikepdf.open(path)\n"
      "  for f in p.Root.AcroForm.Fields: walk(f)\n"
      "  p.close()\n"
      "  print('\\f',flush=True)\n";
  std::string command = "/usr/bin/python3 -c " + ShellQuote(script);
  for (const fs::path& path : paths) command += " " + ShellQuote(path);
  const std::string all = RunCommand(command);
  // Each file's lines end with a line holding a form feed alone.
  std::vector<std::string> values;
  std::size_t from = 0;
  for (std::size_t end = all.find("\f\n", from); end != std::string::npos; end = all.find("\f\n", from)) {
    values.push_back(all.substr(from, end - from));
    from = end + 2;
  }
  values.resize(paths.size());
  return values;
}

TEST_F(FieldValueWriterTest, FilledValuesReachTheSavedFile) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  MakeForms("fill");
  const fs::path fields = scratch_ / "fill-fields.pdf";
  const fs::path writer = scratch_ / "fill-writer.pdf";
  const fs::path pages = scratch_ / "fill-pages.pdf";
  // Full saves go through copies of the untouched forms.
  const fs::path fullSources[] = {CopyToScratch(fields, "full-fields-source.pdf"),
                                  CopyToScratch(writer, "full-writer-source.pdf"),
                                  CopyToScratch(pages, "full-pages-source.pdf")};
  WriterFillAndSave(fields, writer, pages);
  // The copies: filled the same way, saved in full with SaveTo.
  const std::vector<fs::path> full = {scratch_ / "full-0.pdf", scratch_ / "full-1.pdf",
                                      scratch_ / "full-2.pdf"};
  WriterFillAndSave(fullSources[0], fullSources[1], fullSources[2], full);

  const std::string expected[] = {
      "FullName /V=Grüße 42\nSubscribe /V=/Off /AS=/Off\nColour /V=/Blue\nColour. /AS=/Off\nColour. "
      "/AS=/Off\n"
      "Colour. /AS=/Blue\nSize /V=['Large', 'Small'] /I=[0, 2]\nCity /V=Bergen\n",
      "", "Both /V=Zwei Seiten\nFruit /V=Pear /I=[1]\n"};
  const std::vector<fs::path> saves = {fields, full[0], writer, full[1], pages, full[2]};
  const std::vector<std::string> read = WriterPikeValues(saves);
  for (int i = 0; i < 3; ++i) {
    for (int k = 2 * i; k < 2 * i + 2; ++k) {
      const fs::path& saved = saves[k];
      SCOPED_TRACE(saved.filename().string());
      int status = -1;
      const std::string check = RunCommand("qpdf --check " + ShellQuote(saved) + " 2>&1", &status);
      EXPECT_EQ(status, 0) << check;
      const std::string& values = read[k];
      if (i != 1) {
        EXPECT_EQ(values, expected[i]);
      } else {
        EXPECT_NE(values.find("Amount /V=first line\nsecond line"), std::string::npos) << values;
        EXPECT_NE(values.find("Agree /V=/Off"), std::string::npos) << values;
        EXPECT_NE(values.find("Choice /V=/Yes"), std::string::npos) << values;
        EXPECT_NE(values.find("Choice. /AS=/Yes"), std::string::npos) << values;
        const std::string qdf = RunCommand("qpdf --qdf --object-streams=disable " + ShellQuote(saved) + " -");
        EXPECT_EQ(qdf.find(kMarker), std::string::npos);
      }
    }
  }

  // Our appearances, drawn by the peers with NeedAppearances off: every value shows, both
  // widgets of Both included.
  if (HavePopplerText()) {
    const std::pair<fs::path, std::vector<std::string>> shown[] = {{full[0], {"Grüße 42", "Bergen"}},
                                                                   {full[1], {"first line", "second line"}},
                                                                   {full[2], {"Zwei Seiten", "Pear"}}};
    for (const auto& [source, texts] : shown) {
      const fs::path ours = StoredLookCopy(source, "ours-" + source.filename().string());
      const fs::path flat = scratch_ / ("flat-" + source.filename().string());
      ASSERT_TRUE(Velmora::Testing::ExitsWith(
          "qpdf --flatten-annotations=all " + ShellQuote(ours) + " " + ShellQuote(flat), {0, 3}));
      const std::string text = RunCommand("pdftotext -enc UTF-8 " + ShellQuote(flat) + " -");
      for (const std::string& value : texts)
        EXPECT_NE(text.find(value), std::string::npos) << value << "\n" << text;
      EXPECT_EQ(text.find(kMarker), std::string::npos);
    }
    const fs::path flat = scratch_ / ("flat-" + full[2].filename().string());
    for (const char* page : {"1", "2"})
      EXPECT_NE(
          RunCommand("pdftotext -f " + std::string(page) + " -l " + page + " " + ShellQuote(flat) + " -")
              .find("Zwei Seiten"),
          std::string::npos)
          << page;
  }

  // The new button states as the peers draw them: Subscribe off, Colour from its second
  // button to its third. Each form is flattened and drawn once, its buttons cropped from that.
  if (Velmora::Testing::HaveTool("pdftoppm")) {
    std::map<std::string, Velmora::Testing::Raster> drawn;
    auto darkness = [&](const fs::path& source, double x1, double y1, double x2, double y2) {
      auto at = drawn.find(source.string());
      if (at == drawn.end()) {
        const fs::path stored = StoredLookCopy(source, "buttons-" + source.filename().string());
        const fs::path flat = scratch_ / ("buttons-flat-" + source.filename().string());
        EXPECT_TRUE(Velmora::Testing::ExitsWith(
            "qpdf --flatten-annotations=all " + ShellQuote(stored) + " " + ShellQuote(flat), {0, 3}));
        at = drawn
                 .emplace(source.string(),
                          Velmora::Testing::RenderWithPoppler(flat, 1, 288, Velmora::Testing::RasterKind::Rgb))
                 .first;
      }
      const Velmora::Testing::Raster crop = Crop(at->second, 841.89, x1, y1, x2, y2, 4);
      double sum = 0;
      for (const std::uint8_t v : crop.Pixels) sum += 255 - v;
      return sum / static_cast<double>(crop.Pixels.size());
    };
    const fs::path original = LibreOfficeFields();
    EXPECT_LT(darkness(full[0], 57.5, 740.2, 65.5, 748.2) + 5, darkness(original, 57.5, 740.2, 65.5, 748.2));
    EXPECT_LT(darkness(full[0], 142.6, 720.4, 150.6, 728.4) + 5,
              darkness(original, 142.6, 720.4, 150.6, 728.4));
    EXPECT_GT(darkness(full[0], 227.6, 720.4, 235.6, 728.4),
              darkness(original, 227.6, 720.4, 235.6, 728.4) + 5);
  }

  // Reopened: the values read back with nothing pending, and another save writes nothing new.
  for (const fs::path& saved : {fields, full[0]}) {
    const auto document = OpenForFields(saved, false);
    const FieldPtr name = FindFieldByName(*document, u"FullName");
    const auto text = std::allocate_shared<Text>(Memory::Allocator<Text>(), document->GetCore(),
                                                 document->GetPages().at(0)->GetDictionary(), name, name);
    EXPECT_EQ(text->GetValue(), WriterWide(u"Grüße 42"));
    const FieldPtr size = FindFieldByName(*document, u"Size");
    const auto list = std::allocate_shared<ListBox>(Memory::Allocator<ListBox>(), document->GetCore(),
                                                    document->GetPages().at(0)->GetDictionary(), size, size);
    FormField::WStringList selection;
    list->GetSelection(selection);
    EXPECT_EQ(selection, ChoiceList({u"Large", u"Small"}));
    EXPECT_TRUE(document->GetCore()->GetPendingFieldValues().empty());
  }
  const std::string before = RunCommand("qpdf --json=2 " + ShellQuote(full[0]));
  {
    const auto document = OpenForFields(full[0], false);
    document->Save();
    EXPECT_EQ(document->GetCore()->GetLastFieldValueCounts().Written, 0u);
  }
  EXPECT_EQ(RunCommand("qpdf --json=2 " + ShellQuote(full[0])), before);
}

// A deleted field's record is dropped, a field whose DA font DR lacks gets its V and a look in
// the standard Helvetica, one whose box is too wide for any look gets its V and keeps its
// appearance (named among the fields with old looks), and a password stays pending.
TEST_F(FieldValueWriterTest, DroppedKeptAndNotRebuilt) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  MakeForms("cases");
  const fs::path path = scratch_ / "writer-cases.pdf";
  std::string storedRef;
  {
    const auto document = OpenForFields(path, false);
    const auto& d = *document;
    const PagePtr page = d.GetPages().at(0)->GetDictionary();
    auto wrap = [&](const std::u16string& name) {
      const FieldPtr field = FindFieldByName(d, name);
      return std::allocate_shared<Text>(Memory::Allocator<Text>(), d.GetCore(), page, field, field);
    };
    const FieldPtr gone = FindFieldByName(d, u"Gone");
    const FieldPtr noFont = FindFieldByName(d, u"NoFont");
    const FieldPtr tiny = FindFieldByName(d, u"Endless");
    const auto secret = wrap(u"Secret");
    const FormPtr stored = tiny->AP->N_Form;
    storedRef = Testing::RefText(stored);
    wrap(u"Gone")->SetValue(WriterWide(u"lost"));
    wrap(u"NoFont")->SetValue(WriterWide(u"new look"));
    wrap(u"Endless")->SetValue(WriterWide(u"kept look"));
    secret->SetValue(WriterWide(u"hush"));
    // The field removed as the application removes one: out of the form, the page and the file.
    auto catalog = d.GetCore()->GetCatalog();
    catalog.MakeWritable();
    auto form = catalog->AcroForm;
    form.MakeWritable();
    form->Fields.erase(form->Fields.begin());
    PagePtr writablePage = page;
    writablePage.MakeWritable();
    writablePage->Annots->erase(writablePage->Annots->begin());
    d.GetCore()->GetDocument().DeleteObject(gone);
    EXPECT_TRUE(document->Save());
    const Core::FieldValueCounts counts = d.GetCore()->GetLastFieldValueCounts();
    EXPECT_EQ(counts.Written, 2u);
    EXPECT_EQ(counts.Kept, 1u);
    EXPECT_EQ(counts.Dropped, 1u);
    EXPECT_EQ(counts.AppearancesNotRebuilt, 1u);
    EXPECT_EQ(counts.FieldsWithOldLooks, std::vector<std::string>{"Endless"});
    ASSERT_EQ(d.GetCore()->GetPendingFieldValues().size(), 1u);
    EXPECT_EQ(d.GetCore()->GetPendingFieldValues()[0].Field.GetRep(), secret->GetFieldDictionary().GetRep());
    EXPECT_EQ(secret->GetValue(), WriterWide(u"hush"));
    EXPECT_EQ(tiny->AP->N_Form.GetRep(), stored.GetRep());
  }
  const std::string values = WriterPikeValues({path})[0];
  EXPECT_NE(values.find("NoFont /V=new look"), std::string::npos) << values;
  EXPECT_NE(values.find("Endless /V=kept look"), std::string::npos) << values;
  EXPECT_EQ(values.find("hush"), std::string::npos) << values;
  EXPECT_EQ(Testing::QpdfChoiceEntries(path, "Endless", "/AP"), "/AP={\"/N\": \"" + storedRef + "\"}\n");
  if (HavePopplerText())
    EXPECT_NE(RunCommand("pdftotext " + ShellQuote(path) + " -").find("new look"), std::string::npos);
  int status = -1;
  const std::string check = RunCommand("qpdf --check " + ShellQuote(path) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << check;
}

// A form that asks readers to build its looks, its stored ones empty: saved, every text and
// choice field has a look of its value, filled or not, the check box's AS follows its V, and
// the form no longer asks; so with a box of 3 points (its border, the text clipped), a check
// box without V or AP and a push button with only MK IF, each given a look, and a hidden field
// that has none; so too when the page holds widgets that Fields leaves out, each shown one
// given a look. With a field whose look cannot be written (a box 10^39 points wide), listed or
// not, it still asks, and that field is named. A signed form that may only be appended to keeps its
// looks and still asks.
TEST_F(FieldValueWriterTest, AFormThatAsksForLooksIsSavedWithThem) {
  if (!HaveOracles() || !HavePopplerText()) GTEST_SKIP() << "qpdf, pikepdf or pdftotext missing";
  MakeForms("need");
  constexpr const char* kFormScript = R"(import pikepdf,sys
p=pikepdf.open(sys.argv[1])
f=p.Root.AcroForm
print(bool(f.get('/NeedAppearances',False)),[str(a.get('/AS')) for a in f.Fields if a.FT=='/Btn'][0],end='')
)";
  // Each field of the tiny form with its N: the state names, or the stream's content.
  constexpr const char* kLooksScript = R"(import pikepdf,sys
p=pikepdf.open(sys.argv[1])
for f in p.Root.AcroForm.Fields:
  if str(f.T) not in ('Tiny','Bare','Go','Hidden'): continue
  n=f.AP.N if '/AP' in f else None
  print(str(f.T),'-' if n is None else ' '.join(sorted(str(k) for k in n.keys())) if isinstance(n,pikepdf.Dictionary) else ' '.join(n.read_bytes().decode('latin-1').split()))
)";
  const struct {
    const char* file;
    std::vector<std::string> named;
  } cases[] = {{"writer-need.pdf", {}},
               {"writer-need-tiny.pdf", {}},
               {"writer-need-broken.pdf", {"Broken"}},
               {"writer-need-stray.pdf", {}},
               {"writer-need-straybroken.pdf", {"Far"}}};
  for (const auto& [name, named] : cases) {
    SCOPED_TRACE(name);
    const bool asks = !named.empty();
    const fs::path path = scratch_ / name;
    {
      const auto document = OpenForFields(path, false);
      const FieldPtr qty = FindFieldByName(*document, u"Qty");
      std::allocate_shared<Text>(Memory::Allocator<Text>(), document->GetCore(),
                                 document->GetPages().at(0)->GetDictionary(), qty, qty)
          ->SetValue(WriterWide(u"\u0416\u0451\u043b\u0442\u044b\u0439 \u0434\u043e\u043c"));
      EXPECT_TRUE(document->Save());
      EXPECT_EQ(document->GetCore()->GetLastFieldValueCounts().FieldsWithOldLooks, named);
    }
    EXPECT_EQ(RunCommand("/usr/bin/python3 -c " + ShellQuote(kFormScript) + " " + ShellQuote(path)),
              asks ? "True /Yes" : "False /Yes");
    // A form that still asks is drawn by poppler from DA and DR, whose Helvetica has no
    // Cyrillic: the typed value shows only where the looks were written.
    const std::string text = RunCommand("pdftotext " + ShellQuote(path) + " -");
    for (const char* value : {"\u0416\u0451\u043b\u0442\u044b\u0439 \u0434\u043e\u043c", "Man", "Red"})
      if (!asks || value[0] != '\xD0') EXPECT_NE(text.find(value), std::string::npos) << value << "\n" << text;
    int status = -1;
    const std::string check = RunCommand("qpdf --check " + ShellQuote(path) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
  }
  const std::string looks =
      RunCommand("/usr/bin/python3 -c " + ShellQuote(kLooksScript) + " " + ShellQuote(scratch_ / "writer-need-tiny.pdf"));
  // The small box: its black border inside its edge, then the text, clipped by the box.
  EXPECT_NE(looks.find("Tiny 0 G 1 w 0.5 0.5 2 2 re S /Tx BMC"), std::string::npos) << looks;
  EXPECT_NE(looks.find("(x) Tj"), std::string::npos) << looks;
  EXPECT_NE(looks.find("Bare /Off /Yes\n"), std::string::npos) << looks;
  EXPECT_NE(looks.find("Go /Tx BMC"), std::string::npos) << looks;
  EXPECT_NE(looks.find("Hidden -\n"), std::string::npos) << looks;
  // The page's widgets that Fields leaves out: each one shown got a look, the hidden one none.
  constexpr const char* kStrayScript = R"(import pikepdf,sys
p=pikepdf.open(sys.argv[1])
for a in p.pages[0].Annots:
  if str(a.get('/T','')).startswith('Loose'): print(str(a.T),'/AP' in a)
)";
  EXPECT_EQ(RunCommand("/usr/bin/python3 -c " + ShellQuote(kStrayScript) + " " + ShellQuote(scratch_ / "writer-need-stray.pdf")),
            "Loose True\nLooseText True\nLooseHidden False\n");
  const fs::path signedForm = scratch_ / "writer-need-signed.pdf";
  {
    const auto document = OpenForFields(signedForm, false);
    EXPECT_TRUE(document->Save());
    EXPECT_TRUE(document->GetCore()->GetLastFieldValueCounts().FieldsWithOldLooks.empty());
  }
  EXPECT_EQ(RunCommand("/usr/bin/python3 -c " + ShellQuote(kFormScript) + " " + ShellQuote(signedForm)),
            "True /Off");
}

// A writer that throws leaves the records not yet handled pending.
TEST_F(FieldValueWriterTest, ThrowingWriterLeavesTheRestPending) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  MakeForms("cases");
  const auto document = OpenForFields(scratch_ / "writer-cases.pdf", false);
  const CorePtr core = document->GetCore();
  core->GetPendingFieldValue(FindFieldByName(*document, u"Gone")).Values = {"a"};
  core->GetPendingFieldValue(FindFieldByName(*document, u"NoFont")).Values = {"b"};
  core->GetPendingFieldValue(FindFieldByName(*document, u"Secret")).Values = {"c"};
  int calls = 0;
  core->SetFieldValueWriter([&](Core& writerCore, const Core::PendingFieldValue& record) {
    if (++calls == 3) throw Error(ERR_UNKNOWN, "test", __LINE__);
    Core::FieldValueResult result;
    if (calls == 1) result.Outcome = Core::FieldValueOutcome::kKept;
    (void)writerCore;
    (void)record;
    return result;
  });
  EXPECT_EQ(QuarlinTest::CodeOf([&] { document->Save(); }), ERR_UNKNOWN);
  const auto& pending = core->GetPendingFieldValues();
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].Values.at(0), "a");
  EXPECT_EQ(pending[1].Values.at(0), "c");
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
