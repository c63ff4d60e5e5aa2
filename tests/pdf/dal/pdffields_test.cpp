// The pdffields tool (tests/tools) over the forms fixture and the form files of the corpus:
// its listing agrees with qpdf's, and filling, saving and drawing never crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/pdf/dal/choicefieldkit.h"

namespace Velmora::Mosk::DAL {
namespace {

namespace fs = std::filesystem;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

// These tests run the pdffields executable through the shell and check the listing it prints,
// against a Python comparison script or against expected lines. A run has to come first, because
// it writes the listing file that the comparison then reads beside the PDF. One test sends many
// files through the tool; the other fills a form, saves it and reads the saved copy in a new
// process. Listings are reused between runs, so each check belongs to the latest run.
class PdfFieldsTest : public Testing::ButtonFieldTest {
 protected:
  // pdffields `arguments`, its listing in `listing`; its exit status, -1 for a crash or a
  // sanitizer report (the report then in `failure`).
  int PdfFieldsRun(const std::string& arguments, const fs::path& listing, std::string& failure) {
    const fs::path errors = scratch_ / "pdffields.err";
    // Starts as a failure, so a command that leaves no status behind falls into the -1 branch
    // below.
    int status = -1;
    // `arguments` goes to the shell as it stands, so callers must quote paths and values
    // themselves. Both redirections truncate their files, so nothing from an earlier run can be
    // matched.
    RunCommand(ShellQuote(QUARLIN_PDFFIELDS) + " " + arguments + " > " + ShellQuote(listing) + " 2> " +
                   ShellQuote(errors),
               &status, Velmora::Testing::StdErr::Keep);
    const std::string stderrText = Velmora::Testing::ReadFile(errors);
    // The text is searched as well as the status because an undefined behaviour report can be
    // printed while the process goes on and exits 0. Statuses 0 and 1 are the tool's ordinary
    // outcomes; any other counts as a crash.
    if (stderrText.find("Sanitizer") != std::string::npos ||
        stderrText.find("runtime error") != std::string::npos || (status != 0 && status != 1)) {
      // Written only on this path: after status 1 `failure` keeps its old content, and the reason
      // has to be looked for in the listing.
      failure = stderrText;
      return -1;
    }
    return status;
  }
  // pdffieldscompare.py's differences between `file` and its listing; empty when they agree.
  static std::string PdfFieldsCompare(const fs::path& file, const fs::path& listing) {
    // The verdict is what the script prints, so callers compare the returned text with an empty
    // string.
    return RunCommand("/usr/bin/python3 " +
                      ShellQuote(fs::path(QUARLIN_SOURCE_DIR) / "tests/tools/pdffieldscompare.py") + " " +
                      ShellQuote(file) + " " + ShellQuote(listing));
  }
};

TEST_F(PdfFieldsTest, ListingAgreesWithQpdf) {
  if (!Velmora::Testing::HaveTool("qpdf") || std::string(QUARLIN_PDFFIELDS).empty())
    GTEST_SKIP() << "qpdf missing";
  std::vector<fs::path> files = {LibreOfficeFields(), WriterForm()};
  const fs::path corpus(QUARLIN_CORPUS_DIR);
  if (fs::exists(corpus / "samples/libreoffice-form.pdf"))
    files.push_back(corpus / "samples/libreoffice-form.pdf");
  // The pdfium files with form fields; the last two list otherwise than qpdf, which reads
  // their parent (in annotiter.pdf one with widget entries of its own) as the field where its
  // kids carry their own names and types.
  const char* const pdfium[] = {"344775293.pdf",
                                "annot_javascript.pdf",
                                "annots.pdf",
                                "bug_1302455.pdf",
                                "bug_487928.pdf",
                                "bug_507316.pdf",
                                "bug_572871.pdf",
                                "bug_707673.pdf",
                                "bug_765384.pdf",
                                "bug_861842.pdf",
                                "bug_889099.pdf",
                                "bug_890322.pdf",
                                "bug_896366.pdf",
                                "calculate.pdf",
                                "click_form.pdf",
                                "combobox_form.pdf",
                                "docmdp.pdf",
                                "listbox_form.pdf",
                                "signature_no_sub_filter.pdf",
                                "signature_reason.pdf",
                                "standard_symbols.pdf",
                                "static_list_box_caption.pdf",
                                "static_password_field_rotate.pdf",
                                "text_form.pdf",
                                "text_form_color.pdf",
                                "text_form_multiline.pdf",
                                "text_form_multiple.pdf",
                                "text_form_negative_fontsize.pdf",
                                "multiple_form_types.pdf",
                                "two_signatures.pdf",
                                "annotiter.pdf",
                                "links_highlights_annots.pdf"};
  // Taken before the loop below appends to `files`. With three files so far and all 32 names
  // present it is 3 + 32 - 2 = 33: indices 0 to 32 are compared, while 33 and 34 are only run. The
  // two exceptions must therefore stay last in the array.
  const std::size_t compared = files.size() + std::size(pdfium) - 2;
  for (const char* name : pdfium)
    if (fs::exists(corpus / "pdfium" / name)) files.push_back(corpus / "pdfium" / name);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const fs::path& file = files[i];
    SCOPED_TRACE(file.string());
    const fs::path listing = scratch_ / "listing.txt";
    std::string failure;
    const int status = PdfFieldsRun("--render 72 " + ShellQuote(scratch_ / "widget") + " " + ShellQuote(file),
                                    listing, failure);
    // Status 1 passes here; only a crash or sanitizer report ends the test, leaving the remaining
    // files unvisited.
    ASSERT_NE(status, -1) << failure;
    if (i < compared) {
      EXPECT_EQ(PdfFieldsCompare(file, listing), "");
    }
  }
}

// Filled through the tool as the application fills, saved and listed again.
TEST_F(PdfFieldsTest, FillSaveAndListAgain) {
  if (!HaveOracles() || std::string(QUARLIN_PDFFIELDS).empty()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const fs::path source = scratch_ / "fill-fields.pdf";
  // Works on a copy, so the fixture stays unchanged. 0x200000 is the multiple selection flag of a
  // choice field; it replaces the field's other flags and lets Size take two values below.
  ASSERT_TRUE(Velmora::Testing::ExitsWith("/usr/bin/python3 -c " +
                                          ShellQuote("import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
                                                     "for f in p.Root.AcroForm.Fields:\n"
                                                     "  if str(f.get('/T',''))=='Size': f.Ff=0x200000\n"
                                                     "p.save(sys.argv[2])\n") +
                                          " " + ShellQuote(LibreOfficeFields()) + " " + ShellQuote(source)));
  const fs::path saved = scratch_ / "filled.pdf";
  const fs::path listing = scratch_ / "filled.txt";
  std::string failure;
  // The single quotes keep the shell from reading | as a pipe and from splitting the name at its
  // space.
  EXPECT_EQ(PdfFieldsRun("--fill 'FullName=Grüße 42' --fill 'Size=Small|Large' --fill City=Bergen "
                         "--fill Subscribe=Off --fill Colour=Blue --save " +
                             ShellQuote(saved) + " " + ShellQuote(source),
                         listing, failure),
            0)
      << failure << Velmora::Testing::ReadFile(listing);
  // Lists the saved file in a fresh process, so the values checked next come from the file and not
  // from the filling run's memory.
  EXPECT_EQ(PdfFieldsRun(ShellQuote(saved), listing, failure), 0) << failure;
  const std::string text = Velmora::Testing::ReadFile(listing);
  // The flags are decimal: 2097152 is the 0x200000 set above, 393216 is 131072 + 262144 (combo,
  // editable), and 49152 is 16384 + 32768 (no toggle to off, radio). Button values are given to
  // --fill without a slash but listed as PDF names with one.
  for (const char* expected : {"name=\"FullName\" type=Tx flags=0 kind=text value=\"Grüße 42\"",
                               "name=\"Size\" type=Ch flags=2097152 kind=list value=\"Small|Large\"",
                               "name=\"City\" type=Ch flags=393216 kind=combo value=\"Bergen\"",
                               "name=\"Subscribe\" type=Btn flags=0 kind=check value=\"/Off\"",
                               "name=\"Colour\" type=Btn flags=49152 kind=radio value=\"/Blue\""})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // Must precede the next run, which overwrites this listing.
  EXPECT_EQ(PdfFieldsCompare(saved, listing), "");
  // A value the field cannot take is an ERROR line and exit status 1.
  EXPECT_EQ(PdfFieldsRun("--fill Colour=Purple " + ShellQuote(source), listing, failure), 1) << failure;
  // The message is expected on standard output, which is what the listing captures.
  EXPECT_NE(Velmora::Testing::ReadFile(listing).find("ERROR"), std::string::npos);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
