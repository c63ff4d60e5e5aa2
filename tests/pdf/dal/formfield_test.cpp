/*
 * Checks the common form-field wrapper: kind, full name, flags, DA string, rectangle, appearance
 * states and choice options. Documents come from LibreOffice fixtures, generated variants or PDFs
 * assembled object by object; a probe subclass wraps a field and its widget and counts how often
 * an appearance is allocated or regenerated. Results are compared with what qpdf or pikepdf reads
 * from the same file, so tests that need those tools skip without them. Tests that write work on
 * scratch copies, save or undo, and then read the dictionaries or the file again. Errors are
 * compared by code, which makes the refusals part of the contract.
 */
#include "pdf/dal/formfield.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pdf/content/content.h"
#include "pdf/dal/document.h"
#include "pdf/edit/contenteditor.h"
#include "pdf/edit/texttoken.h"
#include "pdf/io/file.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/util.h"
#include "tests/pdf/dal/formfieldkit.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

namespace fs = std::filesystem;
using QuarlinTest::CodeOf;
using QuarlinTest::ErrorOf;
using Testing::FormFieldBaseTest;
using Testing::MiniPdf;
using Testing::ProbeField;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

// Brings a field's UTF-16 text into the form qpdf's output has, so the two can be compared and
// printed. The length is passed along, so text with a null character inside is not cut short.
std::string FieldUtf8(const WString& text) {
  return ToStdString(Util::U16ToU8(std::u16string_view(text.data(), text.size())));
}

// The library's field-flag ids and their Ff bits.
const std::pair<std::int32_t, std::uint32_t> kFlagBits[] = {
    {FormField::FLAG_READ_ONLY, 0x1},
    {FormField::FLAG_REQUIRED, 0x2},
    {FormField::FLAG_SORT, 0x80000},
    {FormField::FLAG_COMMIT_ON_SEL_CHANGE, 0x4000000},
    {FormField::FLAG_DO_NOT_SPELL_CHECK, 0x400000},
    {FormField::FLAG_EDIT, 0x40000},
    {FormField::FLAG_MULTI_SELECT, 0x200000},
    {FormField::FLAG_NO_TOGGLE_TO_OFF, 0x4000},
    {FormField::FLAG_RADIOS_IN_UNISON, 0x2000000},
    {FormField::FLAG_MULTILINE, 0x1000},
    {FormField::FLAG_PASSWORD, 0x2000},
    {FormField::FLAG_FILE_SELECT, 0x100000},
    {FormField::FLAG_DO_NOT_SCROLL, 0x800000},
};

// The kind qpdf's field type and inherited flags give; -1 for a signature field, -2 for none.
int KindFromQpdf(const Testing::QpdfField& field) {
  // Order matters: the push-button bit is tested before the radio bit. Flags 0x18000 therefore
  // give 0, 0x8000 gives 1, and a button with neither bit gives 2, a check box. The numbers are
  // cast to FormField::FieldType by the caller, so they must stay in step with that enum.
  if (field.fieldType == "/Btn") return (field.flags & 0x10000) ? 0 : (field.flags & 0x8000) ? 1 : 2;
  if (field.fieldType == "/Tx") return 3;
  // Bit 0x20000 separates a combo box from a list box; the hand-made hierarchy further down writes
  // the same bit in decimal, as 131072.
  if (field.fieldType == "/Ch") return (field.flags & 0x20000) ? 4 : 5;
  if (field.fieldType == "/Sig") return -1;
  // Also reached when qpdf reports an empty type, which is how a field with no FT on itself or an
  // ancestor ends up here.
  return -2;
}

// Every terminal field of each file: the kind and the full name agree with qpdf's; signature
// fields are ERR_PDF_UNSUPPORTED_FEATURE; every one wraps (check boxes without any DA too).
TEST_F(FormFieldBaseTest, KindsAndNamesAgreeWithQpdf) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  struct Input {
    fs::path path;
    std::string password;
  };
  const fs::path variants = MakeVariants("fields");
  // The same two forms are read plain, from object streams and encrypted, since the field
  // dictionaries take a different path through the reader in each. The password goes both to qpdf
  // and to Open, so both sides decrypt the same file.
  std::vector<Input> inputs = {
      {LibreOfficeFields(), ""},
      {WriterForm(), ""},
      {ObjectStreamCopy(LibreOfficeFields(), "fields-objstm.pdf"), ""},
      {ObjectStreamCopy(WriterForm(), "writer-objstm.pdf"), ""},
      {AesCopy(LibreOfficeFields(), "fields-aes.pdf"), "u"},
      {AesCopy(WriterForm(), "writer-aes.pdf"), "u"},
      {variants / "form-variants.pdf", ""},
  };
  const fs::path corpus(QUARLIN_CORPUS_DIR);
  // The corpus is optional, and the counts that depend on it are checked under this same flag.
  // Once the folder exists, though, a listed file that is absent fails the test at the existence
  // check below.
  const bool haveCorpus = fs::exists(corpus / "pdfium");
  if (haveCorpus) {
    for (const char* name : {"libreoffice-form.pdf", "pdflatex-forms.pdf"})
      inputs.push_back({corpus / "samples" / name, ""});
    for (const char* name :
         {"click_form.pdf", "combobox_form.pdf", "listbox_form.pdf", "text_form.pdf", "text_form_color.pdf",
          "text_form_multiline.pdf", "text_form_multiple.pdf", "text_form_negative_fontsize.pdf",
          "multiple_form_types.pdf", "calculate.pdf", "docmdp.pdf", "signature_reason.pdf",
          "two_signatures.pdf", "signature_no_sub_filter.pdf", "static_password_field_rotate.pdf",
          "dynamic_list_box_allow_multiple_selection.pdf", "dynamic_password_field_background_fill.pdf",
          "static_list_box_caption.pdf"})
      inputs.push_back({corpus / "pdfium" / name, ""});
  }
  // Keyed by the values of KindFromQpdf, negative ones included. A kind that no input had reads as
  // 0 through operator[], so the closing loop reports it as a failure.
  std::map<int, int> kindsSeen;
  int checkBoxesWithoutDA = 0;
  std::uint32_t flagsSeen = 0;
  for (const Input& input : inputs) {
    SCOPED_TRACE(input.path.filename().string());
    ASSERT_TRUE(fs::exists(input.path));
    const std::vector<Testing::QpdfField> expected = Testing::QpdfFields(input.path, input.password);
    const auto document = Open(input.path, false, input.password);
    TerminalFieldList terminals;
    // Errors are caught here so that the failure shows the library's message under the file's
    // name; the ASSERT after it ends the test, and later inputs are then not tried.
    const Error listing = ErrorOf([&] { document->GetCore()->EnumTerminalFormFields(terminals); });
    ASSERT_TRUE(listing.IsEmpty()) << listing.ToString();
    if (expected.empty()) continue;  // an XFA form, or fields on no page
    ASSERT_FALSE(terminals.empty());
    // The try block is the loop's body. An Error from one field becomes a failure that names the
    // field, and the loop goes on to the next one.
    for (const auto& [field, merged] : terminals) try {
        const std::string ref = Testing::RefText(field);
        SCOPED_TRACE(ref);
        // A field with widget kids is listed by qpdf once per widget, each naming it as parent
        // (also one that carries widget keys itself).
        const Testing::QpdfField* oracle = nullptr;
        // There is no break, so with several widgets the last match stays. That is enough, because
        // the type, full name and flags read from it below belong to the field and not to one
        // widget.
        for (const Testing::QpdfField& each : expected)
          if (each.object == ref || each.parent == ref) oracle = &each;
        ASSERT_NE(oracle, nullptr);
        const int kind = KindFromQpdf(*oracle);
        // Counted before the early continues, so that signature fields and fields without a type
        // enter the tally too; the corpus check on kind -1 at the end relies on this.
        ++kindsSeen[kind];
        if (kind == -1) {
          // The loop goes on after this check because -1 has no FieldType to wrap the field with.
          EXPECT_EQ(CodeOf([&] { FormField::GetFieldType(field); }), ERR_PDF_UNSUPPORTED_FEATURE);
          continue;
        }
        if (kind == -2) {
          EXPECT_EQ(CodeOf([&] { FormField::GetFieldType(field); }), ERR_PDF_STRUCTURE);
          continue;
        }
        EXPECT_EQ(FormField::GetFieldType(field), kind);
        // When field and widget share one dictionary the field is passed twice; otherwise its
        // first kid stands for the widgets, which needs Kids to be non-empty.
        const FieldPtr widget = merged ? field : FieldPtr(field->Kids[0]);
        const auto wrapped =
            Testing::WrapProbe(*document, field, widget, static_cast<FormField::FieldType>(kind));
        EXPECT_EQ(FieldUtf8(wrapped->GetName()), oracle->fullName);
        // Every field flag the kind takes reads as qpdf's inherited Ff has it.
        for (const auto& [id, bit] : kFlagBits) {
          // The filter is needed because GetFlag throws ERR_WRONG_PARAM for a flag the kind does
          // not take, as the next test shows for multi-select on a check box. Without it the first
          // such flag would end the field's checks.
          if (FormField::AcceptsFlag(static_cast<FormField::FieldType>(kind), id)) {
            EXPECT_EQ(wrapped->GetFlag(id), (oracle->flags & bit) != 0) << "flag " << id;
          }
        }
        // Such a check box has been wrapped and has had its name and flags read by now, so the
        // count shows that a missing DA does not stop any of that.
        if (kind == FormField::FIELD_CHECK_BOX &&
            CodeOf([&] { wrapped->GetDAStringValue(); }) == ERR_OBJECT_NOT_FOUND) {
          ++checkBoxesWithoutDA;
        }
        flagsSeen |= oracle->flags;
      } catch (const Error& e) {
        ADD_FAILURE() << Testing::RefText(field) << ": " << e.ToString();
      }
  }
  // Guards against a hollow pass: without it, inputs that lost their list boxes, say, would leave
  // that kind unchecked and the test still green.
  for (int kind = 0; kind <= 5; ++kind) EXPECT_GT(kindsSeen[kind], 0) << "kind " << kind;
  // 0x3001 is 0x1 for read-only, 0x1000 for multi-line and 0x2000 for password. The flags were
  // ORed over the fields, so the three bits may come from different ones.
  EXPECT_EQ(flagsSeen & 0x3001u, 0x3001u);  // the variants' read-only, multi-line and password fields
  if (haveCorpus) {
    EXPECT_GT(kindsSeen[-1], 0);
    EXPECT_GT(checkBoxesWithoutDA, 0);  // click_form.pdf
  }
}

// The kind, name and validation rules on hand-made hierarchies.
TEST_F(FormFieldBaseTest, HierarchiesGiveKindsNamesAndPairings) {
  MiniPdf pdf;
  // Reserve hands out an object number before the body exists, because these objects refer to each
  // other in both directions. Each reserved number gets its body through Set before Bytes is
  // called.
  const int catalog = pdf.Reserve();
  const int pages = pdf.Reserve();
  const int page = pdf.Reserve();
  // Spliced into a field's dictionary, this makes field and widget one object; a dictionary
  // without it is a pure field node.
  const std::string widget = " /Type /Annot /Subtype /Widget /Rect [0 0 100 20] /P " + MiniPdf::Ref(page);
  const int a = pdf.Reserve();
  const int b = pdf.Reserve();
  const int c = pdf.Add("<< /T (c) /Parent " + MiniPdf::Ref(b) + widget + " >>");
  // This node names a as its Parent but a's Kids does not list it, so what d inherits can be found
  // only by going up through Parent.
  const int blank = pdf.Reserve();
  const int d = pdf.Add("<< /T (d) /Parent " + MiniPdf::Ref(blank) + widget + " >>");
  const int noType = pdf.Add("<< /T (none)" + widget + " >>");
  const int sig = pdf.Add("<< /FT /Sig /T (sig)" + widget + " >>");
  const int parentWithKid = pdf.Reserve();
  const int kid = pdf.Add("<< /Parent " + MiniPdf::Ref(parentWithKid) + widget + " >>");
  pdf.Set(parentWithKid, "<< /FT /Tx /T (p) /Kids [" + MiniPdf::Ref(kid) + "] >>");
  // The kid listed here names parentWithKid as its Parent, not this field. Validate still accepts
  // the two as a pair below.
  const int markedBoth = pdf.Add("<< /FT /Tx /T (m) /Kids [" + MiniPdf::Ref(kid) + "]" + widget + " >>");
  const int fieldNoWidget = pdf.Add("<< /FT /Tx /T (w) >>");
  // Fields lists a alone. The other hand-made fields are fetched by object number, so the checks
  // do not depend on how the form tree is enumerated.
  pdf.Set(catalog, "<< /Type /Catalog /Pages " + MiniPdf::Ref(pages) + " /AcroForm << /Fields [" +
                       MiniPdf::Ref(a) + "] >> >>");
  pdf.Set(pages, "<< /Type /Pages /Count 1 /Kids [" + MiniPdf::Ref(page) + "] >>");
  pdf.Set(page, "<< /Type /Page /Parent " + MiniPdf::Ref(pages) + " /MediaBox [0 0 200 200] >>");
  pdf.Set(a, "<< /FT /Btn /Ff 1 /T (a) /Kids [" + MiniPdf::Ref(b) + "] >>");
  pdf.Set(b, "<< /Parent " + MiniPdf::Ref(a) + " /T (b) /Kids [" + MiniPdf::Ref(c) + "] >>");
  // FT and Ff here differ from those of a, one level higher, which lets d show that the nearest
  // ancestor wins. The empty T is there for the full-name check.
  pdf.Set(blank, "<< /Parent " + MiniPdf::Ref(a) + " /T () /FT /Ch /Ff 131072 >>");
  const auto document = Open(WriteScratch("fields.pdf", pdf.Bytes(catalog)));
  Sarn::Document& store = document->GetCore()->GetDocument();
  auto field = [&](int number) { return FieldPtr(store.GetObjectPtr(number, 0)); };

  // FT and Ff only on ancestors; a Btn without Pushbutton or Radio is a check box.
  EXPECT_EQ(FormField::GetFieldType(field(c)), FormField::FIELD_CHECK_BOX);
  // Going up from d, blank is met first: /Ch with 131072, that is 0x20000, makes a combo box.
  // Reading on to a would have given /Btn and a check box.
  EXPECT_EQ(FormField::GetFieldType(field(d)), FormField::FIELD_COMBO_BOX);
  EXPECT_EQ(CodeOf([&] { FormField::GetFieldType(field(noType)); }), ERR_PDF_STRUCTURE);
  EXPECT_EQ(CodeOf([&] { FormField::GetFieldType(field(sig)); }), ERR_PDF_UNSUPPORTED_FEATURE);
  EXPECT_EQ(CodeOf([&] { FormField::GetFieldType(FieldPtr()); }), ERR_WRONG_PARAM);
  // Neither the field nor an ancestor holds Ff here, and the answer is a null pointer, not an
  // error.
  EXPECT_TRUE(FormField::GetContainerForFlags(field(noType)).IsNull());

  // c is its own widget, so none is passed. Its flag comes from two levels up: a has Ff 1, while b
  // and c have none.
  const auto probeC = Testing::WrapProbe(*document, field(c), {}, FormField::FIELD_CHECK_BOX);
  EXPECT_EQ(ToU16String(probeC->GetName()), u"a.b.c");
  EXPECT_TRUE(probeC->GetFlag(FormField::FLAG_READ_ONLY));
  // The level with the empty T adds neither text nor a separator: the result is "a.d", not "a..d".
  EXPECT_EQ(ToU16String(Testing::WrapProbe(*document, field(d))->GetName()), u"a.d");
  // Asking a check box for a list-box flag is an error and does not read as false. Both the
  // primary and the secondary code are pinned.
  EXPECT_EQ(ErrorOf([&] { probeC->GetFlag(FormField::FLAG_MULTI_SELECT); }).GetSecondaryCode(), 40);
  EXPECT_EQ(CodeOf([&] { probeC->GetFlag(FormField::FLAG_MULTI_SELECT); }), ERR_WRONG_PARAM);

  // A field given as its own widget while it has kids becomes the field over its first kid.
  // Kids make a field with widget entries of its own a node over them, as some writers make
  // radio groups; a widget paired with a separate widget, or a field with none, is inconsistent.
  const auto overKids = Testing::WrapProbe(*document, field(parentWithKid));
  // The name comes from the parent while the widget is its kid, although the parent alone was
  // passed in; parentWithKid has no widget entries of its own.
  EXPECT_EQ(ToU16String(overKids->GetPartialName()), u"p");
  EXPECT_EQ(overKids->GetWidgetDictionary().GetObjNum(), kid);
  EXPECT_EQ(ErrorOf([&] { Testing::WrapProbe(*document, field(markedBoth), field(kid))->Validate(); }).GetCode(), 0);
  EXPECT_EQ(CodeOf([&] { Testing::WrapProbe(*document, field(noType), field(kid))->Validate(); }),
            ERR_INCONSISTENCY);
  EXPECT_EQ(CodeOf([&] { Testing::WrapProbe(*document, field(fieldNoWidget))->Validate(); }),
            ERR_INCONSISTENCY);
  // The refusal comes from the constructor itself, with a null page, so no half-made wrapper
  // exists on which Validate could be called.
  EXPECT_EQ(
      CodeOf([&] { ProbeField(FormField::FIELD_TEXT, document->GetCore(), PagePtr(), field(c), field(c)); }),
      ERR_WRONG_PARAM);

  // Bad partial names change nothing; reading is not writing.
  for (const std::u16string bad : {u"", u"x.y"}) {
    // A period joins the levels of a full name, so a partial name "x.y" could not be told from two
    // levels; an empty one would vanish from the full name, as blank's did.
    EXPECT_EQ(CodeOf([&] { probeC->SetPartialName(WString(bad.data(), bad.size())); }), ERR_WRONG_PARAM);
    EXPECT_EQ(ToU16String(probeC->GetPartialName()), u"c");
  }
  EXPECT_EQ(CodeOf([&] { probeC->SetWidgetFlagInternal(2, true); }), ERR_WRONG_PARAM);
  // Covers the whole run of reads and refused setters on c: none of them may mark the object as
  // changed.
  EXPECT_FALSE(field(c).GetRep()->modified);
}

// On a field that inherits Ff from its parent: flag, name, tool tip and rectangle written,
// kept by an incremental and a full save (qpdf reads them), and each undone on its own.
TEST_F(FormFieldBaseTest, WritesSurviveSavingAndUndo) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const fs::path variants = MakeVariants("fields");
  const fs::path path = CopyToScratch(variants / "form-variants.pdf", "writes.pdf");
  const fs::path full = scratch_ / "writes-full.pdf";
  {
    // The inner scope closes the document before qpdf opens the two files.
    const auto document = Open(path, true);
    const FieldPtr name = Testing::FindFieldByName(*document, u"Name");
    ASSERT_TRUE(name.IsNotNull());
    const auto field = Testing::WrapProbe(*document, name);
    EXPECT_TRUE(field->GetFlag(FormField::FLAG_READ_ONLY));
    field->SetFlag(FormField::FLAG_READ_ONLY, true);  // in force already: nothing written
    // Read-only is inherited from the parent here. Copying it into the field's own Ff would mean
    // the same, but would mark the object as modified for no reason.
    EXPECT_FALSE(name.GetRep()->modified);
    // The inherited bits must be carried over when the field gets an Ff of its own, since that
    // entry hides the parent's. Inherited 1 with the required bit 2 gives the 3 that qpdf reads
    // below; writing 2 alone would drop read-only.
    field->SetFlag(FormField::FLAG_REQUIRED, true);
    field->SetPartialName(WString(u"Surname"));
    field->SetToolTip(WString(u"Family name"));
    field->SetCoordinates(100.5, 600.25, 300.75, 620.5);
    // Save updates the file the document was opened from, then SaveTo writes the same state to a
    // second file, so both ways of saving are held to one expected result.
    EXPECT_TRUE(document->Save());
    document->SaveTo(std::make_shared<IO::File>(full.string(), true, false));
  }
  for (const fs::path& saved : {path, full}) {
    SCOPED_TRACE(saved.filename().string());
    int status = -1;
    const std::string check = RunCommand("qpdf --check " + ShellQuote(saved) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
    // The object is found by its new name, which in qpdf's JSON carries the prefix "u:" for text.
    // If the rename were lost, the output would be empty and the comparison would fail.
    const std::string object =
        RunCommand("qpdf --json=2 " + ShellQuote(saved) + " | /usr/bin/python3 -c " +
                   ShellQuote("import json,sys\nfor v in json.load(sys.stdin)['qpdf'][1].values():\n"
                              "  d=v.get('value')\n"
                              "  if isinstance(d,dict) and d.get('/T')=='u:Surname': "
                              "print(d['/Ff'],d['/T'],d['/TU'],d['/Rect'])\n"));
    EXPECT_EQ(object, "3 u:Surname u:Family name [100.5, 600.25, 300.75, 620.5]\n");
  }

  // A new copy of the variants file, as the other one already holds the saved changes.
  const auto document = Open(CopyToScratch(variants / "form-variants.pdf", "undo.pdf"), true);
  const auto field = Testing::WrapProbe(*document, Testing::FindFieldByName(*document, u"Name"));
  double before[4];
  field->GetCoordinates(before[0], before[1], before[2], before[3]);
  // A snapshot is taken before each of the four changes, so each Undo takes back one of them,
  // newest first: rectangle, tool tip, name, flag. The same wrapper is read after each step, so
  // its getters must follow the dictionary and not a value kept from before.
  document->TakeSnapshot();
  field->SetFlag(FormField::FLAG_REQUIRED, true);
  document->TakeSnapshot();
  field->SetPartialName(WString(u"Surname"));
  document->TakeSnapshot();
  field->SetToolTip(WString(u"Family name"));
  document->TakeSnapshot();
  field->SetCoordinates(1, 2, 30, 40);
  double now[4];
  document->Undo(true);
  field->GetCoordinates(now[0], now[1], now[2], now[3]);
  EXPECT_EQ(std::vector<double>(now, now + 4), std::vector<double>(before, before + 4));
  EXPECT_EQ(ToU16String(field->GetToolTip()), u"Family name");
  document->Undo(true);
  EXPECT_EQ(ToU16String(field->GetToolTip()), u"");
  EXPECT_EQ(ToU16String(field->GetName()), u"Person.Surname");
  document->Undo(true);
  EXPECT_EQ(ToU16String(field->GetName()), u"Person.Name");
  EXPECT_TRUE(field->GetFlag(FormField::FLAG_REQUIRED));
  document->Undo(true);
  EXPECT_FALSE(field->GetFlag(FormField::FLAG_REQUIRED));
  EXPECT_TRUE(field->GetFlag(FormField::FLAG_READ_ONLY));
  // Undo has to remove the field's own Ff, not set it back to 1. Read-only still holds one line up
  // because it comes from the parent again.
  EXPECT_TRUE(field->GetFieldDictionary()->Ff.IsNull());
}

// The DA parser over the strings the rules name and every DA of the fixtures.
TEST_F(FormFieldBaseTest, DefaultAppearanceStringsParse) {
  // Font, size and colour count only where `parses` is true; for the other rows the loop goes on
  // before comparing them.
  struct Row {
    const char* text;
    bool parses;
    const char* font;
    float size;
    float r, g, b;
  };
  // A negative size and operands in the wrong order fail the parse, while a negative colour part
  // is kept as it is. CMYK is turned into RGB: 0 0 0 1 k becomes 0, 0, 0. Other operators such as
  // Tm are passed over, and an empty string parses to an empty name, size 0 and black. The
  // fractions chosen, such as 9.5 and 7.25, are exact in a float, which is why EXPECT_EQ works on
  // them.
  const Row rows[] = {
      {"/Helv 12 Tf 0 g", true, "Helv", 12, 0, 0, 0},
      {"0 0 1 rg /Helv 9.5 Tf", true, "Helv", 9.5f, 0, 0, 1},
      {"/Helv -3 Tf", false, "", 0, 0, 0, 0},
      {"/Helv 12 Tf 0 0 0 1 k", true, "Helv", 12, 0, 0, 0},
      {"12 /Helv Tf", false, "", 0, 0, 0, 0},
      {"/F2 10 Tf 1 0 0 rg", true, "F2", 10, 1, 0, 0},
      {"/Helv 1. Tf .5 g", true, "Helv", 1, 0.5f, 0.5f, 0.5f},
      {"/ 12 Tf 0 -.25 +1 rg", true, "", 12, 0, -0.25f, 1},
      {"0 g /Helv 12 Tf 1 0 0 1 -2 6 Tm", true, "Helv", 12, 0, 0, 0},
      {"1. g\n/Cour\t7.25 Tf", true, "Cour", 7.25f, 1, 1, 1},
      {"", true, "", 0, 0, 0, 0},
      {"0 0 0 rg /He 8 Tf", true, "He", 8, 0, 0, 0},
      {"0 0 0 rg /F3 0 Tf", true, "F3", 0, 0, 0, 0},
      {"0 0 0 rg /F4 8 Tf", true, "F4", 8, 0, 0, 0},
      {"0 0 0 rg /F1 0 Tf", true, "F1", 0, 0, 0, 0},
  };
  // Collects the strings of the table, so that a DA found in the fixtures without a row here fails
  // the look-up below. A changed fixture therefore needs a new row with its expected values.
  std::set<std::string> known;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    known.insert(row.text);
    FormField::DAParser parser{String(row.text)};
    ASSERT_EQ(parser.Parse(), row.parses);
    if (!row.parses) continue;
    EXPECT_EQ(parser.GetFontName(), row.font);
    EXPECT_EQ(parser.GetFontSize(), row.size);
    EXPECT_EQ(parser.GetRed(), row.r);
    EXPECT_EQ(parser.GetGreen(), row.g);
    EXPECT_EQ(parser.GetBlue(), row.b);
  }
  // Placed after the table on purpose: the parser rows need no outside tool and run even where the
  // rest is skipped.
  if (!HaveOracles()) GTEST_SKIP() << "pikepdf missing for the fixtures' DA list";
  const std::string script =
      "import pikepdf,sys\n"
      "for fn in sys.argv[1:]:\n"
      "  pdf=pikepdf.open(fn)\n"
      "  for o in pdf.objects:\n"
      "    if isinstance(o,pikepdf.Dictionary) and '/DA' in o: print(bytes(o.DA).decode('latin-1'))\n";
  std::istringstream listed(RunCommand("/usr/bin/python3 -c " + ShellQuote(script) + " " +
                                       ShellQuote(LibreOfficeFields()) + " " + ShellQuote(WriterForm())));
  int count = 0;
  for (std::string line; std::getline(listed, line); ++count) EXPECT_TRUE(known.count(line)) << line;
  // An empty listing, for instance from a script that failed, would pass the loop above without
  // checking anything.
  EXPECT_GT(count, 0);

  // A field takes its attributes from the DA in force; without one, the getters that need it
  // report it and the wrapper keeps the defaults.
  const auto document = Open(LibreOfficeFields());
  const auto text = Testing::WrapProbe(*document, Testing::FindFieldByName(*document, u"FullName"));
  // These match the table's row "0 0 0 rg /He 8 Tf", now read through the wrapper and not by
  // calling the parser.
  EXPECT_EQ(text->GetFontName(), "He");
  EXPECT_EQ(text->GetFontSize(), 8);
  EXPECT_EQ(text->GetTextColor().GetBlue(), 0);
  TerminalFieldList terminals;
  document->GetCore()->EnumTerminalFormFields(terminals);
  for (const auto& [field, merged] : terminals) {
    // Merged fields are passed over because Kids[0] is used as the widget below.
    if (merged || FormField::GetFieldType(field) != FormField::FIELD_RADIO_BUTTON) continue;
    const auto radio = Testing::WrapProbe(*document, field, field->Kids[0], FormField::FIELD_RADIO_BUTTON);
    EXPECT_EQ(CodeOf([&] { radio->GetDAStringValue(); }), ERR_OBJECT_NOT_FOUND);
    EXPECT_EQ(CodeOf([&] { radio->GetFontName(); }), ERR_OBJECT_NOT_FOUND);
    ++count;
  }
  EXPECT_GT(count, 0);
}

// RebuildDA's exact text and number format, the setters' bounds, and font names that could
// not stand in DA refused with DA unchanged.
TEST_F(FormFieldBaseTest, RebuildDAWritesPlainNumbers) {
  const fs::path path = CopyToScratch(LibreOfficeFields(), "da.pdf");
  const auto document = Open(path, true);
  const auto field = Testing::WrapProbe(*document, Testing::FindFieldByName(*document, u"FullName"));
  auto da = [&] { return ToStdString(field->GetDAStringValue()); };
  // Each of the three setters rewrites DA as a whole. The result has one fixed order, font and
  // size before colour, whatever the fixture's own DA looked like.
  field->SetFontName(String("Helv"));
  field->SetFontSize(12);
  field->SetTextColor(ColorRGB(0, 0, 0));
  EXPECT_EQ(da(), "/Helv 12 Tf 0 0 0 rg");
  struct Row {
    float size;
    const char* text;
  };
  // PDF has no exponent notation, so 1e7 must come out as 10000000 and 0.00001 must not become
  // 1e-05. Negative, NaN and infinite sizes are written as 0, the size that tells a reader to fit
  // the text itself.
  const Row rows[] = {{0.00001f, "/Helv 0.00001 Tf 0 0 0 rg"},
                      {1e7f, "/Helv 10000000 Tf 0 0 0 rg"},
                      {9.5f, "/Helv 9.5 Tf 0 0 0 rg"},
                      {-5, "/Helv 0 Tf 0 0 0 rg"},
                      {std::numeric_limits<float>::quiet_NaN(), "/Helv 0 Tf 0 0 0 rg"},
                      {std::numeric_limits<float>::infinity(), "/Helv 0 Tf 0 0 0 rg"}};
  for (const Row& row : rows) {
    field->SetFontSize(row.size);
    EXPECT_EQ(da(), row.text);
  }
  // One third is cut to six decimals and 2 is brought down to 1, the top of the colour range. The
  // size is still the 0 left by the last row.
  field->SetTextColor(ColorRGB(1.0f / 3, 0.5f, 2));
  EXPECT_EQ(da(), "/Helv 0 Tf 0.333333 0.5 1 rg");
  const std::string before = da();
  // The name is written into DA as it stands. A space, bracket, slash, percent sign or newline
  // would end it early, "#20" would read as an escaped space, and the byte 0x80 is outside ASCII.
  for (const char* bad : {"F 1", "F(1", "F#20", "F/1", "F%", "\x80", "F\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(CodeOf([&] { field->SetFontName(String(bad)); }), ERR_WRONG_PARAM);
    EXPECT_EQ(da(), before);
  }
  // Taken as a difference, because the setters above may have regenerated the appearance already.
  const int regenerations = field->regenerations;
  field->SetFontName(String());  // the empty name stays allowed: the library's Helvetica
  EXPECT_EQ(field->regenerations, regenerations + 1);
  EXPECT_EQ(da(), "/F1_1 0 Tf 0.333333 0.5 1 rg");
}

// A new field on a form whose DR holds /F1 as an embedded TrueType font names the library's
// Helvetica "F1_1" (WinAnsiEncoding); the old /F1 stays byte-equal, and a field whose DA names
// /F1 still gets the embedded font.
TEST_F(FormFieldBaseTest, LibraryFontNamesInForce) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const fs::path path = CopyToScratch(LibreOfficeFields(), "names.pdf");
  std::string f1;
  std::string f1Before;
  {
    const auto document = Open(path, true);
    auto core = document->GetCore();
    const auto dr = core->GetCatalog()->AcroForm->DR;
    // The font's object number is noted so that the same object can be dumped by qpdf before and
    // after the save and compared as text.
    f1 = std::to_string(dr->Font.find(std::string_view("F1"))->second.GetObjNum());
    f1Before = RunCommand("qpdf --show-object=" + f1 + " " + ShellQuote(path));
    // Before the first field is made, DR does not hold the library's font. MakeProbe adds it,
    // under F1_1 because F1 is taken, and the same query then finds it.
    EXPECT_EQ(core->FindFormTextFontName(), "");
    const auto page = document->GetPages()[0]->GetDictionary();
    const auto field = Testing::MakeProbe(FormField::FIELD_TEXT, core, page, 100, 200, 250, 220);
    EXPECT_EQ(ToStdString(field->GetDAStringValue()), "/F1_1 0 Tf 0 0 0 rg");
    EXPECT_EQ(core->FindFormTextFontName(), "F1_1");
    // SetDA's own text, on a second field whose DA is removed first.
    const auto second = Testing::MakeProbe(FormField::FIELD_TEXT, core, page, 100, 300, 250, 320);
    FieldPtr dict = second->GetFieldDictionary();
    // With DA removed, SetDA writes its default, which ends in "0 g". RebuildDA, behind the first
    // field's text, writes the same black as "0 0 0 rg", so the two forms are checked apart.
    dict->DA = nullptr;
    second->SetDA();
    EXPECT_EQ(ToStdString(second->GetDAStringValue()), "/F1_1 0 Tf 0 g");
    // Generated frame: BBox [0 0 w h] of the widget's Rect.
    const auto bbox = field->GetWidgetDictionary()->AP->N_Form->BBox;
    // The box starts at the origin, so only the size remains of the rectangle: 250 - 100 = 150
    // wide and 220 - 200 = 20 high.
    EXPECT_EQ(bbox->URx.ToDouble(), 150);
    EXPECT_EQ(bbox->URy.ToDouble(), 20);
    // Without a DA font name the library's Helvetica is the font, added to nothing.
    EXPECT_TRUE(field->GetBasicFont() != nullptr);
    EXPECT_TRUE(document->Save());
  }
  EXPECT_EQ(RunCommand("qpdf --show-object=" + f1 + " " + ShellQuote(path)), f1Before);
  // The script's get() looks a string up as an object reference and returns anything else as it
  // is, so the walk from the trailer to the font works whether an entry is direct or indirect.
  const std::string fonts = RunCommand(
      "qpdf --json=2 " + ShellQuote(path) + " | /usr/bin/python3 -c " +
      ShellQuote(
          "import json,sys\nd=json.load(sys.stdin)['qpdf'][1]\n"
          "def get(v):\n  return d[('obj:'+v) if isinstance(v,str) else ''].get('value') if "
          "isinstance(v,str) else v\n"
          "root=get(d['trailer']['value']['/Root'])\nform=get(root['/AcroForm'])\ndr=get(form['/DR'])\n"
          "f=get(get(dr['/Font'])['/F1_1'])\nprint(f['/BaseFont'],f['/Encoding'],f['/Subtype'])\n"));
  EXPECT_EQ(fonts, "/Helvetica /WinAnsiEncoding /Type1\n");

  const fs::path variants = MakeVariants("fields");
  const auto document = Open(variants / "fields-f1.pdf");
  const auto field = Testing::WrapProbe(*document, Testing::FindFieldByName(*document, u"FullName"));
  EXPECT_EQ(field->GetFontName(), "F1");
  const auto embedded =
      document->GetCore()->GetCatalog()->AcroForm->DR->Font.find(std::string_view("F1"))->second;
  EXPECT_EQ(embedded->FontType, Sarn::Dictionary_Font::kTrueType);
  // Pointer equality is meant: the font must come from the core's cache and not be loaded a second
  // time for this field.
  EXPECT_EQ(field->GetBasicFont(), document->GetCore()->GetFonts().CacheFont(embedded));
  // No DA font name and no library Helvetica in DR: nothing is found and nothing added.
  FieldPtr dict = field->GetFieldDictionary();
  // In this document no field was made by the library, so DR has no F1_1 to fall back on.
  // GetBasicFont must then fail without adding one, since a getter should leave the form
  // unchanged.
  dict->DA = Sarn::SwapablePtr<Sarn::String>(new Sarn::String("0 g"));
  EXPECT_EQ(CodeOf([&] { field->GetBasicFont(); }), ERR_OBJECT_NOT_FOUND);
  EXPECT_EQ(document->GetCore()->GetCatalog()->AcroForm->DR->Font.count(std::string_view("F1_1")), 0u);
}

// The template: its public form, the grays, and rebuilding refused before anything changes
// when the box is too small or the DA font is not in DR.
TEST_F(FormFieldBaseTest, TemplatesRebuildOrKeepTheOldLook) {
  const auto document = Open(CopyToScratch(LibreOfficeFields(), "templates.pdf"), true);
  auto core = document->GetCore();
  const auto field = Testing::MakeProbe(FormField::FIELD_TEXT, core, document->GetPages()[0]->GetDictionary(),
                                        100, 200, 250, 220);
  // Reads the stream through the widget on each call. A rebuild may replace AP, and a pointer held
  // from before would show the old content.
  auto look = [&] { return ToStdString(field->GetWidgetDictionary()->AP->N_Form->Data); };
  EXPECT_TRUE(field->IsMadeWithMosk());
  EXPECT_EQ(field->GetAppearanceTemplate(), FormField::AP_TEMPLATE_GRAY);
  EXPECT_EQ(look(), "q 0.700 g 0 0 1 1 re f Q\n");
  field->SetAppearanceTemplate(FormField::AP_TEMPLATE_DARK_GRAY);
  EXPECT_EQ(look(), "q 0.600 g 0 0 1 1 re f Q\n");
  field->SetAppearanceTemplate(0);  // the public form cannot remove a template
  EXPECT_EQ(field->GetAPTemplate(), FormField::AP_TEMPLATE_DARK_GRAY);
  // 7 is no known template: it counts as none and the fill turns white. Unlike the public setter,
  // this one can take a template away.
  field->SetAPTemplate(7);
  EXPECT_EQ(field->GetAppearanceTemplate(), 0);
  EXPECT_EQ(look(), "q 1.000 g 0 0 1 1 re f Q\n");
  // Sets something other than gray, so that reading gray after the missing-font case below proves
  // that call took effect.
  field->SetAPTemplate(FormField::AP_TEMPLATE_LIGHT_GRAY);

  // SetCoordinates of a library-made widget rebuilds for the new box...
  const int allocations = field->allocations;
  field->SetCoordinates(10, 10, 110, 60);
  // One move allocates the appearance exactly once; the new BBox height is 60 - 10 = 50.
  EXPECT_EQ(field->allocations, allocations + 1);
  EXPECT_EQ(field->GetWidgetDictionary()->AP->N_Form->BBox->URy.ToDouble(), 50);
  // ...and refuses one the text layout cannot take.
  const auto ap = field->GetWidgetDictionary()->AP;
  // Both heights are positive, so the rectangle itself is valid; the refusal is about room for
  // text. The zero-width box after the loop is refused as well.
  for (const double height : {4.0, 0.5}) {
    EXPECT_EQ(CodeOf([&] { field->SetCoordinates(10, 10, 110, 10 + height); }), ERR_WRONG_PARAM);
  }
  EXPECT_EQ(CodeOf([&] { field->SetCoordinates(10, 10, 10, 60); }), ERR_WRONG_PARAM);
  double x1, y1, x2, y2;
  field->GetCoordinates(x1, y1, x2, y2);
  // Still the top edge from the accepted move, so the refused calls stopped before writing Rect.
  EXPECT_EQ(y2, 60);
  // A DA font DR lacks refuses nothing: the look is written in the standard Helvetica.
  FieldPtr dict = field->GetFieldDictionary();
  dict->DA = Sarn::SwapablePtr<Sarn::String>(new Sarn::String("/Missing 9 Tf 0 g"));
  EXPECT_EQ(CodeOf([&] { field->SetAPTemplate(FormField::AP_TEMPLATE_GRAY); }), 0);
  EXPECT_EQ(field->GetAPTemplate(), FormField::AP_TEMPLATE_GRAY);
  EXPECT_NE(field->GetWidgetDictionary()->AP.GetRep(), ap.GetRep());

  // A failing rebuild puts the old appearance and box back.
  struct Failing : ProbeField {
    using ProbeField::ProbeField;
    // Stands for a content generator that fails once the rebuild is under way. The 300 by 300 box
    // below passes the size check, so the error must come from here, and SetCoordinates has to
    // roll back.
    void RegenerateAP() override { throw Error(ERR_NOT_IMPLEMENTED, "test", __LINE__); }
  };
  const auto fixture = Testing::FindFieldByName(*document, u"FullName");
  // The next checks need a widget the library did not make, so the new field must not share its
  // dictionary with the fixture's.
  EXPECT_FALSE(field->GetWidgetDictionary().GetRep() == fixture.GetRep());
  // A widget the library did not make keeps its appearance when moved.
  const auto foreign = Testing::WrapProbe(*document, fixture);
  const auto foreignAP = fixture->AP;
  // A box 2 points high would be refused for a library-made widget, as above. It is accepted here
  // because nothing is rebuilt.
  foreign->SetCoordinates(1, 1, 3, 3);
  EXPECT_EQ(fixture->AP.GetRep(), foreignAP.GetRep());
  EXPECT_EQ(foreign->allocations, 0);
  // Wraps the same two dictionaries as `field`, so what the failed move leaves behind can be read
  // through `field`.
  const auto failing = std::allocate_shared<Failing>(
      Memory::Allocator<Failing>(), FormField::FIELD_TEXT, core, field->GetPageDictionary(),
      field->GetFieldDictionary(), field->GetWidgetDictionary());
  dict->DA = Sarn::SwapablePtr<Sarn::String>(new Sarn::String("/F1_1 9 Tf 0 g"));
  const auto before = field->GetWidgetDictionary()->AP;
  EXPECT_EQ(CodeOf([&] { failing->SetCoordinates(0, 0, 300, 300); }), ERR_NOT_IMPLEMENTED);
  // The very same AP object must be back, not an equal copy, and the top edge must still be 60.
  EXPECT_EQ(field->GetWidgetDictionary()->AP.GetRep(), before.GetRep());
  field->GetCoordinates(x1, y1, x2, y2);
  EXPECT_EQ(y2, 60);
}

// The check box's states agree with qpdf's, an edit through an appearance editor is saved,
// and the edge cases of adding and deleting states.
TEST_F(FormFieldBaseTest, AppearanceStates) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const fs::path path = CopyToScratch(LibreOfficeFields(), "states.pdf");
  double movedX = 0;
  {
    const auto document = Open(path, true);
    const FieldPtr box = Testing::FindFieldByName(*document, u"Subscribe");
    // qpdf lists the state names of the stored file, sorted and without their slash. The
    // enumeration has to give the same order to match; the added newline is the one Python's print
    // writes.
    const std::string keys = RunCommand(
        "qpdf --json=2 --json-object=" + std::to_string(box.GetObjNum()) + " " + ShellQuote(path) +
        " | /usr/bin/python3 -c " +
        ShellQuote(
            "import "
            "json,sys\nd=json.load(sys.stdin)['qpdf'][1]\nv=list(d.values())[0]['value']['/AP']['/N']\n"
            "print(' '.join(k[1:] for k in sorted(v)))\n"));
    const auto field = Testing::WrapProbe(*document, box, {}, FormField::FIELD_CHECK_BOX);
    std::string listed;
    for (const String& name : field->EnumerateAppearanceObjects(FormField::AP_NORMAL))
      listed += (listed.empty() ? "" : " ") + ToStdString(name);
    EXPECT_EQ(listed + "\n", keys);
    EXPECT_TRUE(field->EnumerateAppearanceObjects(FormField::AP_ROLLOVER).empty());
    // Kind 3 is outside normal, rollover and down, and is an error where AP exists. An unknown
    // state name gives a null editor instead. Without AP even kind 3 gives null, as the first step
    // of the table below shows.
    EXPECT_EQ(CodeOf([&] { field->GetAppearanceManipulationObject(String("Yes"), 3); }), ERR_WRONG_PARAM);
    EXPECT_EQ(field->GetAppearanceManipulationObject(String("Maybe"), 0), nullptr);
    const auto editor = field->GetAppearanceManipulationObject(String("Yes"), FormField::AP_NORMAL);
    ASSERT_NE(editor, nullptr);
    ASSERT_GT(editor->GetNumTextTokens(), 0);
    const auto token = editor->GetTextToken(0);
    // The target is noted before the move and compared after saving and reopening, with a small
    // tolerance because the number passes through decimal text.
    movedX = token->GetTranslateX() + 2;
    token->TranslateX(2);
    EXPECT_TRUE(document->Save());

    // A text field whose N is one stream lists nothing, hands out nothing, and keeps its
    // stream when a state is asked to be added.
    const auto text = Testing::WrapProbe(*document, Testing::FindFieldByName(*document, u"FullName"));
    EXPECT_TRUE(text->EnumerateAppearanceObjects(FormField::AP_NORMAL).empty());
    EXPECT_EQ(text->AddAppearanceManipulationObject(String("On"), FormField::AP_NORMAL), nullptr);
    EXPECT_TRUE(text->GetFieldDictionary()->AP->N_States.IsNull());
    EXPECT_TRUE(text->GetFieldDictionary()->AP->N_Form.IsNotNull());
  }
  int status = -1;
  // The comma operator runs the command, which fills `status`, and then compares the status; the
  // output is dropped.
  EXPECT_EQ((RunCommand("qpdf --check " + ShellQuote(path) + " 2>&1", &status), status), 0);
  {
    const auto document = Open(path);
    const auto field = Testing::WrapProbe(*document, Testing::FindFieldByName(*document, u"Subscribe"), {},
                                          FormField::FIELD_CHECK_BOX);
    const auto editor = field->GetAppearanceManipulationObject(String("Yes"), FormField::AP_NORMAL);
    ASSERT_NE(editor, nullptr);
    EXPECT_NEAR(editor->GetTextToken(0)->GetTranslateX(), movedX, 1e-6);
  }

  // Hand-made widgets: one with states in N, D and R, one whose D is a single stream, one
  // without AP.
  MiniPdf pdf;
  const int catalog = pdf.Reserve();
  const int pages = pdf.Reserve();
  const int page = pdf.Reserve();
  // Adds a new empty form stream on each call. One per state lets the end of the test tell by
  // object number which streams were deleted.
  auto form = [&] {
    return pdf.Add("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 0 >>\nstream\n\nendstream");
  };
  const std::string widget =
      " /FT /Btn /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /P " + MiniPdf::Ref(page);
  const int on1 = form(), on2 = form(), on3 = form(), on4 = form(), single = form();
  // This stream has real operators, because the last step marks the first one as changed.
  const int drawn = pdf.Add(
      "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 15 >>\nstream\n0 0 m 9 9 l S\n\nendstream");
  const int all =
      pdf.Add("<< /T (all)" + widget + " /AP << /N << /On " + MiniPdf::Ref(on1) + " >> /D << /On " +
              MiniPdf::Ref(on2) + " >> /R << /On " + MiniPdf::Ref(on3) + " >> >> >>");
  const int mixed = pdf.Add("<< /T (mixed)" + widget + " /AP << /N << /On " + MiniPdf::Ref(on4) + " >> /D " +
                            MiniPdf::Ref(single) + " >> >>");
  const int bare = pdf.Add("<< /T (bare)" + widget + " >>");
  const int edited =
      pdf.Add("<< /T (edited)" + widget + " /AP << /N << /On " + MiniPdf::Ref(drawn) + " >> >> >>");
  // Has no P entry and is left out of the page's Annots, so the library cannot tell its page from
  // the dictionary; adding a state is then refused.
  const int noPage = pdf.Add("<< /T (nopage) /FT /Btn /Type /Annot /Subtype /Widget /Rect [0 0 10 10] >>");
  pdf.Set(catalog, "<< /Type /Catalog /Pages " + MiniPdf::Ref(pages) + " /AcroForm << /Fields [" +
                       MiniPdf::Ref(all) + " " + MiniPdf::Ref(mixed) + " " + MiniPdf::Ref(bare) + " " +
                       MiniPdf::Ref(noPage) + " " + MiniPdf::Ref(edited) + "] >> >>");
  pdf.Set(pages, "<< /Type /Pages /Count 1 /Kids [" + MiniPdf::Ref(page) + "] >>");
  pdf.Set(page, "<< /Type /Page /Parent " + MiniPdf::Ref(pages) + " /MediaBox [0 0 200 200] /Annots [" +
                    MiniPdf::Ref(all) + " " + MiniPdf::Ref(mixed) + " " + MiniPdf::Ref(bare) + " " +
                    MiniPdf::Ref(edited) + "] >>");
  const fs::path handMade = WriteScratch("states-hand.pdf", pdf.Bytes(catalog));
  const auto document = Open(handMade, true);
  Sarn::Document& store = document->GetCore()->GetDocument();
  // Makes a new wrapper on each call over the same dictionary. In the last step one wrapper edits
  // the state, another deletes it and a third looks at the result, so the state they share must
  // live in the document.
  auto wrap = [&](int number) {
    return Testing::WrapProbe(*document, FieldPtr(store.GetObjectPtr(number, 0)), {},
                              FormField::FIELD_CHECK_BOX);
  };
  const auto allField = wrap(all);
  const auto mixedField = wrap(mixed);
  const auto bareField = wrap(bare);
  const String on("On");
  struct Step {
    const char* what;
    std::function<void()> action;
    std::function<bool()> holds;
  };
  // The steps run in order on one document and build on each other: `bare` gains its AP in the
  // second, and `all` loses D before N and R. Moving a step changes what later ones find.
  const Step steps[] = {
      {"kind 3 without AP is no error",
       [&] { EXPECT_EQ(bareField->GetAppearanceManipulationObject(on, 3), nullptr); },
       [&] { return bareField->GetFieldDictionary()->AP.IsNull(); }},
      {"add a missing state: an empty N dictionary, no editor",
       [&] { EXPECT_EQ(bareField->AddAppearanceManipulationObject(on, 0), nullptr); },
       [&] { return bareField->GetFieldDictionary()->AP->N_States->empty(); }},
      {"add without P",
       [&] {
         EXPECT_EQ(CodeOf([&] { wrap(noPage)->AddAppearanceManipulationObject(on, 0); }), ERR_INCONSISTENCY);
       },
       [] { return true; }},
      {"add an existing state: its editor",
       [&] { EXPECT_NE(allField->AddAppearanceManipulationObject(on, FormField::AP_DOWN), nullptr); },
       [] { return true; }},
      {"delete the last D state",
       [&] { allField->DeleteAppearanceManipulationObject(on, FormField::AP_DOWN); },
       [&] {
         // Taking the last D state must clear D alone; N and R still hold their state.
         const auto ap = allField->GetFieldDictionary()->AP;
         return ap->D_States.IsNull() && ap->N_States.IsNotNull() && ap->R_States.IsNotNull();
       }},
      {"delete a state that is not there",
       [&] { allField->DeleteAppearanceManipulationObject(String("Off"), 0); },
       [&] { return allField->EnumerateAppearanceObjects(0).size() == 1; }},
      {"delete the last N and R states: AP goes",
       [&] {
         allField->DeleteAppearanceManipulationObject(on, FormField::AP_NORMAL);
         // With D and N gone, R alone keeps AP alive. AP goes with the removal that leaves nothing
         // in it.
         EXPECT_TRUE(allField->GetFieldDictionary()->AP.IsNotNull());
         allField->DeleteAppearanceManipulationObject(on, FormField::AP_ROLLOVER);
       },
       [&] { return allField->GetFieldDictionary()->AP.IsNull(); }},
      {"delete the last N state beside a single D stream: AP stays",
       [&] { mixedField->DeleteAppearanceManipulationObject(on, FormField::AP_NORMAL); },
       [&] {
         // A single D stream counts as content just as a state dictionary does, so AP may not be
         // dropped with N.
         const auto ap = mixedField->GetFieldDictionary()->AP;
         return ap.IsNotNull() && ap->N_States.IsNull() && ap->D_Form.IsNotNull();
       }},
      {"delete a state whose stream has unsaved edits",
       [&] {
         const auto editor = wrap(edited)->GetAppearanceManipulationObject(on, FormField::AP_NORMAL);
         // ASSERT returns from this lambda and not from the test, so `holds` still runs and the
         // remaining steps follow.
         ASSERT_NE(editor, nullptr);
         const auto content = editor->GetContent();
         // Leaves an edit pending on the stream that is then deleted. The save below must succeed
         // even though the edit has no stream to go to.
         content->BackupOperator(content->GetOperators().operators.begin(), Content::kChanged);
         wrap(edited)->DeleteAppearanceManipulationObject(on, FormField::AP_NORMAL);
       },
       [&] { return wrap(edited)->GetFieldDictionary()->AP.IsNull(); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.action();
    EXPECT_TRUE(step.holds());
  }
  const Error saving = ErrorOf([&] { document->Save(); });
  EXPECT_TRUE(saving.IsEmpty()) << saving.ToString();
  EXPECT_EQ((RunCommand("qpdf --check " + ShellQuote(handMade) + " 2>&1", &status), status), 0);
  // The deleted states' streams are gone from the file.
  for (const int number : {on1, on2, on3, on4, drawn})
    EXPECT_EQ(RunCommand("qpdf --show-object=" + std::to_string(number) + " " + ShellQuote(handMade)),
              "null\n")
        << number;
  // The counterpart to the loop above: this stream is still the D of `mixed`, so the deletions
  // must have spared it. qpdf prints null for an object that no longer exists.
  EXPECT_NE(RunCommand("qpdf --show-object=" + std::to_string(single) + " " + ShellQuote(handMade)),
            "null\n");
}

// The choice-option operations, one table.
TEST_F(FormFieldBaseTest, OptionLists) {
  using List = FormField::WStringList;
  auto list = [](std::initializer_list<const char16_t*> items) {
    List out;
    for (const char16_t* item : items) out.emplace_back(item);
    return out;
  };
  // ReadOptions on [(a) [(b) (c)] [(d)]].
  using TextPtr = Sarn::SwapablePtr<Sarn::TextString>;
  using TextArray = Sarn::Dictionary_InteractiveForm_Field::TextArray;
  // An entry holds either a plain string or an array, and the other half stays null, which is how
  // the reader tells the two forms apart.
  FormField::OptionArrayPtr opt(new FormField::OptionArray());
  opt->emplace_back(TextPtr(new Sarn::TextString(u"a")), Sarn::SwapablePtr<TextArray>());
  Sarn::SwapablePtr<TextArray> pair(new TextArray());
  pair->push_back(TextPtr(new Sarn::TextString(u"b")));
  pair->push_back(TextPtr(new Sarn::TextString(u"c")));
  opt->emplace_back(TextPtr(), pair);
  Sarn::SwapablePtr<TextArray> one(new TextArray());
  one->push_back(TextPtr(new Sarn::TextString(u"d")));
  opt->emplace_back(TextPtr(), one);
  List exportValues = list({u"stale"});
  List displayTexts;
  FormField::ReadOptions(opt, exportValues, displayTexts);
  // "stale" is gone, so the output lists are cleared first. A plain string serves as both export
  // value and display text, the pair (b)(c) gives one to each list, and the one-element array is
  // left out of both, so the lists keep equal length.
  EXPECT_EQ(exportValues, list({u"a", u"b"}));
  EXPECT_EQ(displayTexts, list({u"a", u"c"}));
  FormField::ReadOptions({}, exportValues, displayTexts);
  EXPECT_TRUE(exportValues.empty() && displayTexts.empty());

  // Two codes are kept because the functions differ in strictness: repeated export values pass
  // NormalizeOptions but are refused by ConvertToOptVector.
  struct Row {
    const char* what;
    List exportValues;
    List displayTexts;
    int normalizeCode;
    List normalized;  // display texts after NormalizeOptions
    int convertCode;
    const char* converted;  // "x y|Y" : plain strings and pairs, "" for no array
  };
  // In the last row x has the display text X and becomes a pair, while y shows itself and becomes
  // a plain string: "x|X y". Missing or empty display texts are filled from the export values, so
  // those rows also end as plain strings.
  const Row rows[] = {
      {"empty", {}, {}, 0, {}, 0, ""},
      {"display without export", {}, list({u"x"}), ERR_WRONG_PARAM, {}, ERR_WRONG_PARAM, ""},
      {"lengths differ", list({u"x", u"y"}), list({u"x"}), ERR_WRONG_PARAM, {}, ERR_WRONG_PARAM, ""},
      {"empty export value", list({u"x", u""}), {}, ERR_WRONG_PARAM, {}, ERR_WRONG_PARAM, ""},
      {"repeated export value", list({u"x", u"x"}), {}, 0, list({u"x", u"x"}), ERR_WRONG_PARAM, ""},
      {"no display texts", list({u"x", u"y"}), {}, 0, list({u"x", u"y"}), 0, "x y"},
      {"empty and equal display texts", list({u"x", u"y"}), list({u"x", u""}), 0, list({u"x", u"y"}), 0,
       "x y"},
      {"a pair", list({u"x", u"y"}), list({u"X", u"y"}), 0, list({u"X", u"y"}), 0, "x|X y"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // NormalizeOptions changes its arguments, so it gets copies. ConvertToOptVector below is given
    // the untouched lists and has to fill in the display texts itself.
    List values = row.exportValues;
    List texts = row.displayTexts;
    EXPECT_EQ(CodeOf([&] { FormField::NormalizeOptions(values, texts); }), row.normalizeCode);
    if (row.normalizeCode == 0) {
      EXPECT_EQ(texts, row.normalized);
    }
    FormField::OptionArrayPtr built;
    EXPECT_EQ(CodeOf([&] { built = FormField::ConvertToOptVector(row.exportValues, row.displayTexts); }),
              row.convertCode);
    std::string shown;
    // After a refused conversion `built` is still null, and `shown` stays empty as those rows
    // expect.
    if (built.IsNotNull()) {
      for (const auto& [text, both] : *built) {
        if (!shown.empty()) shown += ' ';
        shown += text.IsNotNull() ? FieldUtf8(text->Value)
                                  : FieldUtf8((*both)[0]->Value) + "|" + FieldUtf8((*both)[1]->Value);
      }
    }
    EXPECT_EQ(shown, row.converted);
  }
}

// Parent loops and a Parent chain far deeper than the tree-depth limit end every inherited
// look-up in ERR_PDF_STRUCTURE.
TEST_F(FormFieldBaseTest, HostileParentChains) {
  if (!HaveOracles()) GTEST_SKIP() << "pikepdf missing";
  const fs::path folder = MakeVariants("hostile");
  for (const char* name : {"parent-cycle.pdf", "parent-chain.pdf"}) {
    SCOPED_TRACE(name);
    const auto document = Open(folder / name);
    // Taken by position, since finding it by full name would need the very Parent chain that is
    // broken.
    const FieldPtr widget = document->GetCore()->GetCatalog()->AcroForm->Fields[0];
    // Wrapping must still succeed on such a field; the error belongs to the look-ups that follow.
    const auto field = Testing::WrapProbe(*document, widget);
    // Name, type, DA and flags are each inherited through Parent, so each climb needs its own
    // stop: the loop has no end, and the long chain must hit the depth limit. SetDA is held to the
    // same error.
    EXPECT_EQ(CodeOf([&] { field->GetName(); }), ERR_PDF_STRUCTURE);
    EXPECT_EQ(CodeOf([&] { FormField::GetFieldType(widget); }), ERR_PDF_STRUCTURE);
    EXPECT_EQ(CodeOf([&] { field->GetDAStringValue(); }), ERR_PDF_STRUCTURE);
    EXPECT_EQ(CodeOf([&] { field->GetFlag(FormField::FLAG_READ_ONLY); }), ERR_PDF_STRUCTURE);
    EXPECT_EQ(CodeOf([&] { field->SetDA(); }), ERR_PDF_STRUCTURE);
  }
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
