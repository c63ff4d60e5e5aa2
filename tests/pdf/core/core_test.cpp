/*
 * Drives the typed document from outside: small PDFs built in memory or copied from the test data
 * go to a scratch folder, are opened, changed and saved, and are then reopened or handed to qpdf
 * and pdfinfo. Page rotation serves as the visible state for undo and for incremental saving. The
 * form tests go through the core, which adds default fonts, registers fields and passes pending
 * values to a writer during a save. Where a test saves back to its file, it opens it with true as
 * the second argument. Tests that need an outside tool skip themselves when it is missing.
 */
#include "pdf/core/core.h"

#include <gtest/gtest.h>

#include <locale.h>

#include <clocale>
#include <iostream>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/content/content.h"
#include "pdf/dal/document.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionaryinteractiveform.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "tests/pdf/dal/dal_testsupport.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

namespace fs = std::filesystem;
using QuarlinTest::CodeOf;
using QuarlinTest::ErrorOf;
using Testing::MiniPdf;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

// The order of the Add calls fixes the object numbers: 1 is the catalog, 2 the page tree, 3 to 5
// the pages, as the references in the text expect. The pages have no MediaBox and inherit the one
// of object 2. catalogExtra is raw PDF text placed inside the catalog dictionary.
std::string ThreePages(const std::string& catalogExtra = {}) {
  MiniPdf pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R" + catalogExtra + " >>");
  pdf.Add("<< /Type /Pages /Count 3 /MediaBox [0 0 612 792] /Kids [3 0 R 4 0 R 5 0 R] >>");
  for (int i = 0; i < 3; ++i) pdf.Add("<< /Type /Page /Parent 2 0 R >>");
  return pdf.Bytes(1);
}

// Asks the shell and goes by its exit status; the output is thrown away. Anything but 0 counts as
// missing, including the -1 it starts with.
bool HaveTool(const char* tool) {
  int status = -1;
  RunCommand(std::string("command -v ") + tool + " >/dev/null", &status);
  return status == 0;
}

class CoreTest : public Testing::DalTest {};

// The snapshot rules of the typed document: the depth bound, undo with and without keeping
// the step, and a change after an undo dropping every redo step at once.
TEST_F(CoreTest, Snapshots) {
  const fs::path path = WriteScratch("three.pdf", ThreePages());
  {
    SCOPED_TRACE("undo off");
    DocumentOptions options;
    // With a depth of 0 no snapshot is held, so Undo and Redo both answer 0 and the rotation stays
    // at 90.
    options.UndoDepth = 0;
    const auto document = Open(path, true, {}, options);
    const auto page = document->GetPages()[0];
    EXPECT_EQ(document->TakeSnapshot(), 0);
    page->SetRotation(90);
    EXPECT_EQ(document->Undo(true), 0);
    EXPECT_EQ(document->Redo(), 0);
    EXPECT_EQ(page->GetRotation(), 90);
  }
  const auto document = Open(path, true);
  const auto page = document->GetPages()[1];
  // A cached content steps with the document.
  const auto content = document->GetCore()->GetContent(document->GetPages()[0]->GetDictionary());
  // One row of the script. The result of a snapshot is the number of undo steps now held, that of
  // Undo the undo steps left, that of Redo the redo steps left; the rotating rows return a plain
  // 0. The actions capture nothing, which lets them be function pointers.
  struct Step {
    const char* what;
    int (*action)(Document&, Page&);
    int result;
    int rotation;  // of page 2 afterwards
  };
  // The rows depend on their order, as each starts from the state the one before left. No snapshot
  // follows the turn to 180, yet the second redo brings 180 back: a kept undo stores the current
  // state before it steps back. After the turn to 270 one undo step is left, the one from rotation
  // 0, so the last undo lands on 0 and not on 90.
  const Step steps[] = {
      {"snapshot 1", [](Document& d, Page&) { return d.TakeSnapshot(); }, 1, 0},
      {"rotate 90", [](Document&, Page& p) { p.SetRotation(90); return 0; }, 0, 90},
      {"snapshot 2", [](Document& d, Page&) { return d.TakeSnapshot(); }, 2, 90},
      {"rotate 180", [](Document&, Page& p) { p.SetRotation(180); return 0; }, 0, 180},
      {"undo, kept", [](Document& d, Page&) { return d.Undo(true); }, 1, 90},
      {"undo, kept", [](Document& d, Page&) { return d.Undo(true); }, 0, 0},
      {"redo", [](Document& d, Page&) { return d.Redo(); }, 1, 90},
      {"redo", [](Document& d, Page&) { return d.Redo(); }, 0, 180},
      {"redo, nothing left", [](Document& d, Page&) { return d.Redo(); }, 0, 180},
      {"undo, kept", [](Document& d, Page&) { return d.Undo(true); }, 1, 90},
      // A change after an undo drops every redo step.
      {"rotate 270", [](Document&, Page& p) { p.SetRotation(270); return 0; }, 0, 270},
      {"redo after a change", [](Document& d, Page&) { return d.Redo(); }, 0, 270},
      {"undo, not kept", [](Document& d, Page&) { return d.Undo(false); }, 0, 0},
      {"redo of an unkept undo", [](Document& d, Page&) { return d.Redo(); }, 0, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(step.action(*document, *page), step.result);
    EXPECT_EQ(page->GetRotation(), step.rotation);
  }
  // The script has used up its undo steps, and the content fetched before it agrees. The next
  // document snapshot then adds a step to the content as well, although nothing in it was changed.
  EXPECT_EQ(content->GetUndoSteps(), 0);
  EXPECT_EQ(document->TakeSnapshot(), 1);
  EXPECT_EQ(content->GetUndoSteps(), 1);
  // The depth bounds the steps: the eleventh snapshot still answers 10.
  std::int32_t last = 0;
  // One step is held already, so the count goes from 2 to 10 over the first nine rounds and stays
  // at 10 for the last two.
  for (int i = 0; i < 11; ++i) {
    last = document->TakeSnapshot();
    page->SetRotation(static_cast<std::uint16_t>(90 * (i % 4)));
  }
  EXPECT_EQ(last, 10);
}

// Rotating page 2 and saving appends an update that qpdf and poppler read.
TEST_F(CoreTest, RotateAndSaveIncrementally) {
  if (!HaveTool("qpdf") || !HaveTool("pdfinfo")) GTEST_SKIP() << "qpdf or pdfinfo missing";
  const std::string original = ThreePages();
  const fs::path path = WriteScratch("rotate.pdf", original);
  {
    // The inner block lets go of the document before the file is read back.
    const auto document = Open(path, true);
    document->GetPages()[1]->SetRotation(90);
    EXPECT_TRUE(document->Save());
  }
  const std::string saved = Velmora::Testing::ReadFile(path);
  ASSERT_GT(saved.size(), original.size());
  // The old bytes must survive as an exact prefix; a full rewrite could also be longer and would
  // pass the size check alone.
  EXPECT_EQ(saved.substr(0, original.size()), original);  // an incremental update
  int status = -1;
  // The error output is folded in so that a failure shows what qpdf complained about.
  const std::string check = RunCommand("qpdf --check " + ShellQuote(path) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << check;
  const std::string info = RunCommand("pdfinfo -f 1 -l 3 " + ShellQuote(path), &status);
  std::vector<int> rotations;
  std::istringstream lines(info);
  for (std::string line; std::getline(lines, line);) {
    int number = 0;
    int rotation = 0;
    // A blank in the format matches any run of spaces, so padded columns still fit. A line such as
    // "Page 2 rot: 90" converts two numbers and is taken; a page size line converts only the page
    // number and is passed over.
    if (std::sscanf(line.c_str(), "Page %d rot: %d", &number, &rotation) == 2) rotations.push_back(rotation);
  }
  EXPECT_EQ(rotations, (std::vector<int>{0, 90, 0})) << info;
}

TEST_F(CoreTest, SaveToChecksItsTarget) {
  const auto document = Open(WriteScratch("three.pdf", ThreePages()));
  EXPECT_EQ(CodeOf([&] { document->SaveTo(nullptr); }), ERR_WRONG_PARAM);
  String full("x");
  EXPECT_EQ(CodeOf([&] { document->SaveTo(std::make_shared<IO::StringBuffer>(&full)); }), ERR_WRONG_PARAM);
  // The file is empty, so the refusal comes from how it is opened and not from what it holds.
  const fs::path readOnly = WriteScratch("ro.pdf", "");
  EXPECT_EQ(CodeOf([&] { document->SaveTo(std::make_shared<IO::File>(readOnly.string(), false, true)); }),
            ERR_WRONG_PARAM);
  String empty;
  document->SaveTo(std::make_shared<IO::StringBuffer>(&empty));
  EXPECT_EQ(empty.substr(0, 5), "%PDF-");
}

TEST_F(CoreTest, PagesAndLayout) {
  // A missing layout and an unknown name both answer 0, so a bad entry does not stop the document
  // from opening.
  for (const auto& [extra, layout] : std::vector<std::pair<std::string, int>>{
           {"", 0}, {" /PageLayout /OneColumn", 1}, {" /PageLayout /TwoPageRight", 5}, {" /PageLayout /Nonsense", 0}}) {
    const auto document = Open(WriteScratch("layout.pdf", ThreePages(extra)));
    EXPECT_EQ(document->GetPageLayout(), layout) << extra;
  }
  MiniPdf pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Count 0 /Kids [] >>");
  const auto empty = Open(WriteScratch("empty.pdf", pdf.Bytes(1)));
  // A tree with Count 0 and no kids is an error for GetPages, not an empty list.
  const Error error = ErrorOf([&] { empty->GetPages(); });
  EXPECT_EQ(error.GetCode(), ERR_PDF_SYNTAX);
  EXPECT_EQ(std::string(error.GetFunction()), "Velmora::Mosk::DAL::Document::GetPages");
  // A catalog that lost its page tree.
  const auto document = Open(WriteScratch("three.pdf", ThreePages()), true);
  // The page is fetched while the tree is still there, since GetPages fails afterwards. The two
  // calls then report the loss differently: listing finds no object, while a page asking for its
  // number finds an inconsistency.
  const auto page = document->GetPages()[0];
  auto catalog = document->GetCore()->GetCatalog();
  // The handle is a copy, but the change made through it reaches the document, as the failing
  // GetPages shows. MakeWritable comes before the change.
  catalog.MakeWritable();
  catalog->Pages = nullptr;
  EXPECT_EQ(CodeOf([&] { document->GetPages(); }), ERR_OBJECT_NOT_FOUND);
  EXPECT_EQ(CodeOf([&] { page->GetPageNo(); }), ERR_INCONSISTENCY);
}

// A field registered on a LibreOffice form whose DR holds /F1 as an embedded TrueType font:
// that font stays as it was and Helvetica goes in under a fresh name.
TEST_F(CoreTest, FormResourcesKeepAnExistingF1) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const fs::path source = fs::path(QUARLIN_TEST_DATA_DIR) / "typed" / "libreoffice-fields.pdf";
  const fs::path path = CopyToScratch(source, "form.pdf");
  // Reads the file on disk, not the open document, so a call before the save still shows the
  // original object.
  auto showObject = [&](const std::string& what) {
    return RunCommand("qpdf --show-object=" + what + " " + ShellQuote(path));
  };
  std::string f1Number;
  std::string before;
  {
    const auto document = Open(path, true);
    auto core = document->GetCore();
    const auto resources = core->GetCatalog()->AcroForm->DR;
    const auto font = resources->Font.find(std::string_view("F1"))->second;
    // Only an indirect font has an object number by which qpdf can show it before and after the
    // save.
    ASSERT_TRUE(font.IsIndirect());
    f1Number = std::to_string(font.GetObjNum());
    before = showObject(f1Number);
    ASSERT_FALSE(before.empty());

    const std::size_t fieldsBefore = core->GetCatalog()->AcroForm->Fields.size();
    auto field = FieldPtr(new Sarn::Dictionary_InteractiveForm_Field());
    field->T = Sarn::SwapablePtr<Sarn::TextString>(new Sarn::TextString(u"added"));
    field->FT = Sarn::Dictionary_InteractiveForm_Field::kText;
    // The field becomes an object of the document first and is then registered with the form.
    core->GetDocument().AddNewObject(field);
    core->RegisterFormField(field);
    core->EnsureFormDefaultResources();
    EXPECT_EQ(core->GetFormTextFontName(), "F1_1");
    EXPECT_EQ(core->GetFormSymbolFontName(), "ZaDb");
    EXPECT_EQ(core->GetCatalog()->AcroForm->Fields.size(), fieldsBefore + 1);
    // A second call finds the fonts it put in.
    core->EnsureFormDefaultResources();
    EXPECT_EQ(core->GetFormTextFontName(), "F1_1");
    // NeedAppearances is left as the form has it; the save writes every look and clears it.
    EXPECT_TRUE(core->GetCatalog()->AcroForm->NeedAppearances);
    EXPECT_TRUE(document->Save());
  }
  // Same number, same text: the embedded font was neither replaced nor rewritten with other
  // entries.
  EXPECT_EQ(showObject(f1Number), before);
  int status = -1;
  const std::string check = RunCommand("qpdf --check " + ShellQuote(path) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << check;
  const auto reopened = Open(path);
  const auto form = reopened->GetCore()->GetCatalog()->AcroForm;
  EXPECT_FALSE(form->NeedAppearances);
  const auto& fonts = form->DR->Font;
  ASSERT_TRUE(fonts.count(std::string_view("F1_1")));
  EXPECT_EQ(fonts.find(std::string_view("F1_1"))->second->BaseFont, "Helvetica");
  EXPECT_EQ(fonts.find(std::string_view("F1_1"))->second->FontType, Sarn::Dictionary_Font::kType1);
  EXPECT_EQ(fonts.find(std::string_view("ZaDb"))->second->BaseFont, "ZapfDingbats");
  EXPECT_EQ(fonts.find(std::string_view("F1"))->second->FontType, Sarn::Dictionary_Font::kTrueType);
  // A registered field goes to the end of Fields.
  EXPECT_EQ(form->Fields.back()->T->Value, u"added");
}

// Without an interactive form one is made: indirect, without NeedAppearances, the two fonts
// under their own names and no fields. A direct form is changed through the catalog.
TEST_F(CoreTest, FormResourcesOnDocumentsWithoutOrWithDirectForm) {
  const fs::path path = WriteScratch("noform.pdf", ThreePages());
  {
    const auto document = Open(path, true);
    document->GetCore()->EnsureFormDefaultResources();
    EXPECT_EQ(document->GetCore()->GetFormTextFontName(), "F1");
    EXPECT_EQ(document->GetCore()->GetFormSymbolFontName(), "ZaDb");
    document->Save();
  }
  {
    const auto document = Open(path);
    const auto form = document->GetCore()->GetCatalog()->AcroForm;
    ASSERT_TRUE(form.IsNotNull());
    EXPECT_TRUE(form.IsIndirect());
    // NeedAppearances is left alone: the library's fields carry their own looks.
    EXPECT_FALSE(form->NeedAppearances);
    EXPECT_TRUE(form->Fields.empty());
    EXPECT_EQ(form->DR->Font.find(std::string_view("F1"))->second->BaseFont, "Helvetica");
    EXPECT_EQ(form->DR->Font.find(std::string_view("ZaDb"))->second->BaseFont, "ZapfDingbats");
  }
  // This form sits inside the catalog and has no object number of its own, so the new field
  // reaches the file only when the catalog is written again.
  const fs::path direct = WriteScratch("direct.pdf", ThreePages(" /AcroForm << /Fields [] >>"));
  {
    const auto document = Open(direct, true);
    auto core = document->GetCore();
    auto field = FieldPtr(new Sarn::Dictionary_InteractiveForm_Field());
    field->T = Sarn::SwapablePtr<Sarn::TextString>(new Sarn::TextString(u"direct"));
    core->GetDocument().AddNewObject(field);
    core->RegisterFormField(field);
    document->Save();
  }
  const auto document = Open(direct);
  const auto form = document->GetCore()->GetCatalog()->AcroForm;
  ASSERT_EQ(form->Fields.size(), 1u);
  EXPECT_EQ(form->Fields[0]->T->Value, u"direct");
}

// The library's Helvetica is the one with WinAnsiEncoding: a Helvetica under F1 without it
// (the standard encoding would not show Latin-1 values) is someone else's.
TEST_F(CoreTest, FormHelveticaCarriesWinAnsiEncoding) {
  struct Row {
    const char* font;
    const char* found;  // FindFormTextFontName before
    const char* name;   // GetFormTextFontName after EnsureFormDefaultResources
  };
  // In the first row F1 lacks the encoding, so nothing is found and a second Helvetica goes in as
  // F1_1. In the second row F1 qualifies and is used as it is.
  const Row rows[] = {
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", "", "F1_1"},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", "F1", "F1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.font);
    const fs::path path = WriteScratch(
        "helvetica.pdf", ThreePages(std::string(" /AcroForm << /Fields [] /DR << /Font << /F1 ") + row.font + " >> >> >>"));
    const auto document = Open(path, true);
    auto core = document->GetCore();
    // Asked before anything is added, this shows what the file itself offers; after the fonts are
    // ensured, both look-ups must agree.
    EXPECT_EQ(core->FindFormTextFontName(), row.found);
    core->EnsureFormDefaultResources();
    EXPECT_EQ(core->GetFormTextFontName(), row.name);
    EXPECT_EQ(core->FindFormTextFontName(), row.name);
    const auto& fonts = core->GetCatalog()->AcroForm->DR->Font;
    EXPECT_EQ(fonts.find(std::string_view(row.name))->second->EncodingName, "WinAnsiEncoding");
    // ZapfDingbats has its own built-in encoding, so no encoding name is set for it.
    EXPECT_TRUE(fonts.find(std::string_view("ZaDb"))->second->EncodingName.empty());
  }
}

// Pending field values go to the registered writer once each, at the next save, and are
// dropped once written; without a writer they stay.
TEST_F(CoreTest, PendingFieldValuesReachTheWriter) {
  const fs::path path = CopyToScratch(fs::path(QUARLIN_TEST_DATA_DIR) / "typed" / "libreoffice-fields.pdf", "v.pdf");
  const auto document = Open(path, true);
  auto core = document->GetCore();
  // Nothing is pending yet, and the answer is false.
  EXPECT_FALSE(core->WriteFieldValues());
  const auto& fields = core->GetCatalog()->AcroForm->Fields;
  ASSERT_GE(fields.size(), 2u);
  // Asking for a field's record creates it the first time and finds it again later, so the third
  // call below overwrites "first" and the count stays at 2.
  core->GetPendingFieldValue(fields[0]).Values = {"first"};
  core->GetPendingFieldValue(fields[1]).Value = "On";
  core->GetPendingFieldValue(FieldPtr(fields[0])).Values = {"first, changed"};  // same field, same record
  ASSERT_EQ(core->GetPendingFieldValues().size(), 2u);

  // No writer (the document registers the form fields' one): the values stay pending.
  core->SetFieldValueWriter(nullptr);
  core->Save();
  EXPECT_EQ(core->GetPendingFieldValues().size(), 2u);

  // A changed page content: the writer runs before it is written back.
  const auto content = core->GetContent(document->GetPages()[0]->GetDictionary());
  ASSERT_FALSE(content->GetOperators().operators.empty());
  // The operator itself keeps its value; this call alone makes the content count as modified.
  content->BackupOperator(content->GetOperators().operators.begin(), Content::kChanged);
  ASSERT_TRUE(content->IsModified());
  bool contentUnsavedInWriter = false;
  std::vector<std::string> seen;
  core->SetFieldValueWriter([&](Core& writerCore, const Core::PendingFieldValue& record) {
    EXPECT_EQ(&writerCore, core.get());
    // Overwritten on each call, so after the save it tells whether the content was still unsaved
    // when the last value was written.
    contentUnsavedInWriter = content->IsModified();
    seen.push_back(record.Values.empty() ? record.Value : record.Values[0]);
    // The record is const, so its handle is copied before it is made writable. The TU text is only
    // a mark to look for in the reopened file.
    FieldPtr field = record.Field;
    field.MakeWritable();
    field->TU = Sarn::SwapablePtr<Sarn::TextString>(new Sarn::TextString(u"written"));
    return Core::FieldValueResult{};
  });
  core->Save();
  // The values arrive in the order in which their records were first asked for.
  EXPECT_EQ(seen, (std::vector<std::string>{"first, changed", "On"}));
  EXPECT_TRUE(contentUnsavedInWriter);
  EXPECT_FALSE(content->IsModified());
  EXPECT_TRUE(core->GetPendingFieldValues().empty());
  core->Save();
  EXPECT_EQ(seen.size(), 2u);

  const auto reopened = Open(path);
  EXPECT_EQ(reopened->GetCore()->GetCatalog()->AcroForm->Fields[1]->TU->Value, u"written");
}

// Letter under US and Canadian dollars, A4 otherwise; the process locale stays as it was.
TEST_F(CoreTest, DefaultPageSizeFollowsTheCurrency) {
  const fs::path path = WriteScratch("three.pdf", ThreePages());
  const char* saved = std::getenv("LC_ALL");
  // Copied because setenv may invalidate the pointer from getenv; later the pointer is only tested
  // for null.
  const std::string savedValue = saved ? saved : "";
  const std::string processLocale = std::setlocale(LC_ALL, nullptr);
  struct Case {
    const char* locale;
    double width;
    double height;
  };
  // The file's own pages are 612 by 792, so 595 by 842 cannot come from them. Letter is 8.5 by 11
  // inches at 72 points each: 612 by 792.
  for (const Case& c : {Case{"en_US.UTF-8", 612, 792}, Case{"en_CA.UTF-8", 612, 792}, Case{"de_DE.UTF-8", 595, 842},
                        Case{"C", 595, 842}}) {
    SCOPED_TRACE(c.locale);
    // A null result means the system lacks this locale, and the case is skipped with a message.
    // The probe leaves the process locale alone.
    const locale_t probe = newlocale(LC_MONETARY_MASK, c.locale, static_cast<locale_t>(0));
    if (probe == static_cast<locale_t>(0)) {
      std::cout << "locale " << c.locale << " is not installed; case skipped\n";
      continue;
    }
    freelocale(probe);
    setenv("LC_ALL", c.locale, 1);
    const auto document = Open(path);
    EXPECT_EQ(document->GetDefaultPageWidth(), c.width);
    EXPECT_EQ(document->GetDefaultPageHeight(), c.height);
  }
  // An unset variable is not the same as an empty one, so it is removed again instead of being set
  // to "".
  if (saved) {
    setenv("LC_ALL", savedValue.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), processLocale);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
