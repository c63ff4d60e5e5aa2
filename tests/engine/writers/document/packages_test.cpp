// The DOCX, PPTX and ODT packages of the document writer: the archive and staged bodies, the
// DOCX and PPTX runs, the generated parts on golden texts, the templates, and whole packages
// checked with unzip, xmllint, python3-docx, python3-odf and LibreOffice.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/layout/rowcolumn.h"
#include "engine/writers/writertext.h"
#include "platform/errorchain.h"
#include "tests/common/officeconvert.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

namespace {

namespace fs = std::filesystem;

// Runs packages_check.py on the path and answers what it prints. Callers compare with the exact
// text "ok\n" or with an exact dump, so one additional line of output fails the expectation. The
// path is quoted for the shell but the mode is not, so the mode has to stay one plain word such as
// "templates", "package" or "docxfonts".
std::string PackagesCheck(const std::string& mode, const fs::path& path) {
  return Velmora::Testing::RunCommand(
      "/usr/bin/python3 " +
      Velmora::Testing::ShellQuote(fs::path(Velmora::Testing::Paths::Source()) / "tests" / "engine" / "writers" /
                                   "document" / "packages_check.py") +
      " " + mode + " " + Velmora::Testing::ShellQuote(path));
}

// Answers the bytes of one entry, since -p makes unzip write the content to standard output
// without a header or a file on disk. The entry name uses forward slashes, as stored in the
// archive.
std::string PackagesEntry(const fs::path& package, const std::string& entry) {
  return Velmora::Testing::RunCommand("unzip -p " + Velmora::Testing::ShellQuote(package) + " " +
                                      Velmora::Testing::ShellQuote(entry));
}

// Lists the entry names in archive order, one per line and each ended by a newline. Tests rely on
// both: they compare the order of the parts, and they search for a name together with its "\n" so
// that a longer name does not match.
std::string PackagesNames(const fs::path& package) {
  return Velmora::Testing::RunCommand("zipinfo -1 " + Velmora::Testing::ShellQuote(package));
}

// Counts matches of a substring and moves on by one character after each, so overlapping matches
// count too: "aa" in "aaa" gives 2. An empty search text would match at every position, so callers
// pass a non-empty one.
std::size_t PackagesCount(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Tests that read a package call this first and skip themselves when one of the three programs is
// absent, so a machine without them reports a skip and not a failure.
bool PackagesHaveTools() {
  return Velmora::Testing::HaveTool("unzip") && Velmora::Testing::HaveTool("zipinfo") &&
         Velmora::Testing::HaveTool("xmllint");
}

// One conversion through the real package steps; the page text and the page's close are the
// test's.
struct PackagesJob {
  // Chooses the output format. In this file 6 makes DOCX, 18 PPTX and 19 ODT, while 0 makes an RTF
  // file and serves tests that call writer methods directly and need no package around them.
  std::int32_t mode = 6;
  // One default page, which is 612 by 792 points as the golden sizes below show. The outer braces
  // make a list of one element, and a test with several pages replaces the whole list.
  std::vector<PageSpec> pages{PageSpec{}};
  // May stay empty; Convert tests it before calling. The same holds for pageText and beforeClose.
  std::function<void(Options&)> options;
  // Keyed by page number from 1. A definition gives the text and a font index, where 2 and 3 stand
  // for the two fonts that Convert adds to each document.
  std::map<std::uint32_t, std::vector<WriterTokenDef>> tokens;
  // Runs once per page, after StartPackagePage and before ClosePackagePage, so the page's streams
  // are open when it writes. An exception thrown here travels out through the conversion to
  // Convert.
  std::function<void(PDF2Document&)> pageText;
  // Runs in the closing step just ahead of ClosePackagePage. Header and footer parts are written
  // here, because the page's section has to refer to their relationship ids when it is closed.
  std::function<void(PDF2Document&)> beforeClose;
};

}  // namespace

// Runs a real conversion on a fixture document while the test supplies the page text.
// RecordingSteps binds the named package steps to the writer's own methods, in the order open,
// start page, text, close page, finish, with the test's two callbacks placed between them.
// Expectations then read the finished file or values the callbacks captured.
class PackagesTest : public WriterTemplatesTest {
 protected:
  // Answers the engine error code, 0 on success.
  std::int32_t Convert(const fs::path& out, const PackagesJob& job) {
    // The options are complete before FixtureDocument is built from them, so a test changes them
    // through job.options and not on the document afterwards.
    Options options;
    if (job.options) job.options(options);
    FixtureDocument document(job.pages, options);
    document.SetDrawer(std::make_shared<TokenDrawer>(&document, job.tokens));
    document.SelectAllPages();
    // The order of these two calls fixes the font indices the tests use: 2 is the regular 10 point
    // serif font, 3 the bold, coloured 11 point sans font. Another font added ahead of them would
    // shift the indices in the test tables.
    AddFixtureFont(document, {u"Liberation Serif", 10});
    AddFixtureFont(document, {u"Liberation Sans", 11, 0xA0B0C, true});
    // Declared outside the try block so that it outlives the conversion below. The lambdas hold
    // the job by reference, which is sound because the job belongs to the caller and the whole
    // conversion ends before Convert returns.
    RecordingSteps steps({
        {"openPackage", [](PDF2Document& w) { w.OpenPackage(); }},
        {"startPackagePage", [](PDF2Document& w) { w.StartPackagePage(); }},
        {"writePageText",
         [&](PDF2Document& w) {
           if (job.pageText) job.pageText(w);
         }},
        {"closePackagePage",
         [&](PDF2Document& w) {
           if (job.beforeClose) job.beforeClose(w);
           w.ClosePackagePage();
         }},
        {"finishPackage", [](PDF2Document& w) { w.FinishPackage(); }},
    });
    try {
      // The constructor does the whole conversion, so the temporary is dropped at once and a
      // failure shows as an exception from this line.
      PDF2Document(&document, job.mode, U8ToU16(out.string()), nullptr);
    } catch (const Platform::ErrorChain& e) {
      // An engine error becomes its code so that a test can compare it. Exceptions of other types
      // are not caught here and fail the running test in the test framework.
      return e.GetCode();
    }
    return 0;
  }
};

namespace {

// Each fixture token of the page as a paragraph of its own in the format's body.
void PackagesWriteTokens(PDF2Document& w) {
  // Walks the page's linked token list and writes with the calls of whichever format is active: a
  // DOCX body stream, a presentation of kind 1, or an ODT body. With none of them, as in an RTF
  // run, nothing is written.
  for (Token* t = w.page->tokenizer->firstToken; t; t = t->next) {
    if (t->isBlank) continue;
    if (w.docx) {
      w.GetDocxStream() << "   <w:p>\n    <w:pPr>\n    </w:pPr>\n";
      // The mark is the stream position right behind the paragraph properties and ahead of the
      // first run. Drawings flushed later are inserted there, so it has to be taken after </w:pPr>
      // is written and before the token is; taken earlier, a drawing would land inside the
      // properties.
      w.docxParagraphMark = static_cast<std::int32_t>(w.GetDocxStream().Size());
      w.WriteTokenDocxBody(*t, 0, 0, false, 100);
      w.GetDocxStream() << "   </w:p>\n";
    } else if (w.presentationKind == 1) {
      // Top comes before left in the arguments. The call leaves the shape and its text body open,
      // and the closing tags for both follow in the string after the paragraph, so the two have to
      // be changed together.
      w.BeginPptxTextBox(static_cast<std::int32_t>(t->top), static_cast<std::int32_t>(t->left), 200, 20);
      w.pptxSlide << "        <a:p>\n";
      w.WriteTokenPptx(*t, false, 100);
      w.pptxSlide << "        </a:p>\n      </p:txBody>\n    </p:sp>\n";
    } else if (w.odt) {
      // The style is written first because the paragraph that follows refers to the latest
      // paragraph style of the page.
      w.WriteOdtParagraphStyle("fo:margin-left=\"0pt\"");
      // WriteOdtParagraph takes ready markup, as the span passed to it in OdtGoldenParts shows, so
      // plain text has to be escaped before it is handed over.
      w.WriteOdtParagraph(Tolk::XmlText(t->text));
    }
  }
}

}  // namespace

// Checks the template folders as they lie in the source tree, without a conversion, so a broken
// template shows here rather than as a failure in each package test.
TEST_F(PackagesTest, TemplatesAreWellFormedAndResolve) {
  if (!PackagesHaveTools()) GTEST_SKIP() << "xmllint is not installed";
  const fs::path data = fs::path(Velmora::Testing::Paths::Source()) / "data";
  EXPECT_EQ(PackagesCheck("templates", data / "DOCX"), "ok\n");
  EXPECT_EQ(PackagesCheck("templates", data / "PPTX"), "ok\n");
  EXPECT_NE(Velmora::Testing::ReadFile(data / "DOCX" / "word" / "styles.xml").find("w:styleId=\"Normal\""),
            std::string::npos);
  // Pins the number of the blank layout. Renumbering the layout templates would leave the files
  // well formed, and this line is what would notice.
  EXPECT_NE(Velmora::Testing::ReadFile(data / "PPTX" / "ppt" / "slideLayouts" / "slideLayout7.xml").find("type=\"blank\""),
            std::string::npos);
}

// Drives the archive by hand inside an RTF run. Mode 0 matters: the first valid OpenArchive is
// expected to succeed, which needs a writer that has no archive open yet.
TEST_F(PackagesTest, ArchiveOpensOnceClosesOnceAndStoresSlashNames) {
  if (!PackagesHaveTools()) GTEST_SKIP() << "unzip is not installed";
  const fs::path zip = Path("parts.zip");
  std::vector<std::int32_t> codes;
  std::string names;
  PackagesJob job;
  job.mode = 0;
  job.pageText = [&](PDF2Document& w) {
    // Turns a call into its error code, or 0 when it returns. The cast gives both return
    // statements the same type, which the lambda's deduced return type requires.
    const auto code = [&](const std::function<void()>& f) {
      try {
        f();
      } catch (const Platform::ErrorChain& e) {
        return static_cast<std::int32_t>(e.GetCode());
      }
      return 0;
    };
    // Three opens in a row: an empty name is refused and leaves the archive unopened, the next
    // call opens it, and the same call again is refused because it is already open. The codes are
    // ERR_WRONG_PARAM, 0 and ERR_ALREADY_INITIALIZED.
    codes.push_back(code([&] { w.OpenArchive(u""); }));
    codes.push_back(code([&] { w.OpenArchive(U8ToU16(zip.string())); }));
    codes.push_back(code([&] { w.OpenArchive(U8ToU16(zip.string())); }));
    // The name goes in with backslashes and has to come out as word/_rels/a.xml, since zip entry
    // names use forward slashes.
    w.WritePackagePart(u"word\\_rels\\a.xml", "<a/>");
    w.CloseArchive();
    // The comparison is stored as 1 when closing has reset the archive pointer, which makes it the
    // fourth value of the expected list.
    codes.push_back(w.archive == nullptr);
    // A second close must do nothing. The call is not wrapped in code(), so an exception here
    // would surface as a non-zero result of Convert.
    w.CloseArchive();
    // Listed only after the close, because a zip file gets its directory of entries at the end;
    // before that the tool could not read it.
    names = PackagesNames(zip);
    w.WriteRtfEmptyParagraphMark();
  };
  ASSERT_EQ(Convert(Path("out.rtf"), job), 0);
  EXPECT_EQ(codes, (std::vector<std::int32_t>{ERR_WRONG_PARAM, 0, ERR_ALREADY_INITIALIZED, 1}));
  EXPECT_EQ(names, "word/_rels/a.xml\n");
}

// A table of single runs: each case calls the DOCX or PPTX run writer on one hand-made token and
// looks for fragments in the text it produced. The surrounding conversion is an RTF file that no
// expectation reads.
TEST_F(PackagesTest, DocxAndPptxRuns) {
  struct Case {
    const char* name;
    std::function<void(Options&)> set;
    // Runs the writer on a token made here and answers what the test looks at.
    std::function<std::string(PDF2Document&)> run;
    // Both lists hold plain substrings of the answer. All of the present ones must occur and none
    // of the absent ones; their order in the output is not checked.
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // Builds a token whose characters are 6 points wide from x = 72, so "ab" has charX 72 and 78 and
  // ends at 84. The fonts list has one index per character and must be as long as the text; the
  // size becomes the token's average height.
  const auto token = [](std::u16string text, std::vector<std::int32_t> fonts, double size = 12) {
    auto t = std::make_unique<Token>();
    t->text = std::move(text);
    t->charFonts = std::move(fonts);
    t->averageHeight = size;
    t->left = 72;
    t->right = 72 + 6.0f * static_cast<float>(t->text.size());
    // The token's own font is the one shared by all characters, or 0 when they differ or there are
    // none: {2, 2} gives 2 and {2, 3} gives 0, which tells the writer to look at the fonts per
    // character.
    t->fontIndex = t->charFonts.empty() ? 0 : t->charFonts[0];
    for (const std::int32_t f : t->charFonts)
      if (f != t->fontIndex) t->fontIndex = 0;
    for (std::size_t i = 0; i < t->text.size(); ++i) t->charX.push_back(t->left + 6.0f * static_cast<float>(i));
    return t;
  };
  // Resets the writer state that a previous run could leave behind, writes the token and answers
  // the body followed by the document relationships, so one search covers both. The separator is
  // in capitals and therefore cannot match the absent text "Relationship".
  const auto docx = [](PDF2Document& w, Token& t, std::int32_t shift, std::int32_t spaceMode, bool columnBreak,
                       const std::string& prefix) {
    w.docxBody.Clear();
    w.docxDocumentRels.clear();
    // With the counter at 8 the next relationship is rId9, the number a fresh DOCX package also
    // gives first, so the expected ids do not depend on earlier writes.
    w.relationshipCounter = 8;
    w.currentFont = 0;
    // The prefix goes in as a pending drawing, and the first case expects it directly ahead of the
    // first run.
    w.pendingDrawing = prefix;
    w.WriteTokenDocxBody(t, shift, spaceMode, columnBreak, 100);
    return w.docxBody.MemoryText() + "|RELS|" + w.docxDocumentRels;
  };
  const auto pptx = [](PDF2Document& w, Token& t, double scalePercent) {
    w.pptxSlide.Clear();
    w.WriteTokenPptx(t, false, scalePercent);
    return w.pptxSlide.MemoryText();
  };
  const std::vector<Case> cases = {
      {"one character: factor 0, prefix, column break and the blank on its one run", {},
       [&](PDF2Document& w) {
         auto t = token(u"x", {2});
         return docx(w, *t, 0, -1, true, "<PREFIX/>");
       },
       {"<PREFIX/>          <w:r>\n", "<w:br w:type=\"column\" />\n            <w:t xml:space=\"preserve\"> x</w:t>",
        "<w:spacing w:val=\"0\" />", "w:ascii=\"Liberation Serif\"", "<w:sz w:val=\"20\" />"},
       {}},
      {"two fonts under one link: two runs in one hyperlink, one relationship",
       [](Options& o) { o.SetProcessHyperLinks(true); },
       [&](PDF2Document& w) {
         auto t = token(u"http://example.com/ab", {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3});
         const std::string out = docx(w, *t, 0, 0, false, "");
         return out + "|RUNS=" + std::to_string(PackagesCount(out, "<w:r>")) +
                "|LINKS=" + std::to_string(PackagesCount(out, "<w:hyperlink ")) +
                "|ADDR=" + std::to_string(PackagesCount(out, "http://example.com/ab"));
       },
       {"<w:hyperlink r:id=\"rId9\" w:history=\"1\">", "|RUNS=2|LINKS=1|ADDR=1",
        " <Relationship Id=\"rId9\"  Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "hyperlink\"   Target=\"http://example.com/ab\" TargetMode=\"External\" />\n"},
       {}},
      {"a javascript link stays a plain run", [](Options& o) { o.SetProcessHyperLinks(true); },
       [&](PDF2Document& w) {
         auto t = token(u"javascript:alert(1)", std::vector<std::int32_t>(19, 2));
         return docx(w, *t, 0, 0, false, "");
       },
       {"javascript:alert(1)</w:t>"}, {"w:hyperlink", "Relationship"}},
      {"a superscript range ending inside a font run keeps its last character",
       [](Options& o) { o.SetProcessSubSupers(true); },
       [&](PDF2Document& w) {
         auto t = token(u"ab2c", {2, 2, 2, 2});
         t->scriptRuns.push_back({2, 2, 1});
         return docx(w, *t, 0, 0, false, "");
       },
       {">ab</w:t>",
        "<w:vertAlign w:val=\"superscript\" /> \n            </w:rPr>\n            <w:t xml:space=\"preserve\">2</w:t>",
        ">c</w:t>"},
       {}},
      {"spaceMode 2 as 1", {},
       [&](PDF2Document& w) {
         auto t = token(u"ab", {2, 3});
         return docx(w, *t, 0, 2, false, "");
       },
       {">a</w:t>", ">b </w:t>"}, {"> a"}},
      {"position at shift 0 with MinVertShift 0", [](Options& o) { o.SetMinVertShift(0); },
       [&](PDF2Document& w) {
         auto t = token(u"ab", {2, 2});
         return docx(w, *t, 0, 0, false, "");
       },
       {"<w:position w:val=\"0\" />"}, {}},
      {"no position at shift 5", [](Options& o) { o.SetMinVertShift(0); },
       [&](PDF2Document& w) {
         auto t = token(u"ab", {2, 2});
         return docx(w, *t, 5, 0, false, "");
       },
       {"<w:sz "}, {"<w:position"}},
      {"a missing font record as Times New Roman at the token's size", {},
       [&](PDF2Document& w) {
         auto t = token(u"ab", {77, 77}, 9);
         return docx(w, *t, 0, 0, false, "");
       },
       {"w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:cs=\"Times New Roman\"",
        "<w:sz w:val=\"18\" />", "<w:color w:val=\"000000\" />"},
       {}},
      {"PPTX bold 10 pt: 1010 and the bold tail", {},
       [&](PDF2Document& w) {
         const std::int32_t bold = AddFixtureFont(*w.document, {u"Liberation Sans", 10, 0, true});
         auto t = token(u"ab", {bold, bold});
         return pptx(w, *t, 100);
       },
       {"<a:rPr lang=\"en-CA\" sz=\"1010\" b=\"1\" smtClean=\"0\">\n", "<a:latin typeface=\"Liberation Sans\"/>"},
       {"spc="}},
      {"PPTX scale 0.95 with 85: spc -30", {},
       [&](PDF2Document& w) {
         auto t = token(u"ab", {2, 2});
         t->scale = 0.95;
         return pptx(w, *t, 85);
       },
       {"sz=\"950\" spc=\"-30\" smtClean=\"0\">\n", "<a:t>ab</a:t>"}, {}},
  };
  // Numbers the output files, so each case converts into a file of its own and a failing one can
  // be looked at afterwards.
  std::int32_t number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++number;
    std::string got;
    PackagesJob job;
    job.mode = 0;
    job.options = c.set;
    // The answer is carried out through got, because the writer exists only during the conversion
    // and the expectations run after it.
    job.pageText = [&](PDF2Document& w) {
      got = c.run(w);
      w.WriteRtfEmptyParagraphMark();
    };
    ASSERT_EQ(Convert(Path("runs" + std::to_string(number) + ".rtf"), job), 0);
    for (const std::string& p : c.present) EXPECT_NE(got.find(p), std::string::npos) << p << "\n" << got;
    for (const std::string& a : c.absent) EXPECT_EQ(got.find(a), std::string::npos) << a << "\n" << got;
  }
}

// Compares the generated DOCX parts with exact text, including blanks and line breaks. Any change
// of layout in the writer's markup has to be repeated here.
TEST_F(PackagesTest, DocxGoldenParts) {
  if (!PackagesHaveTools()) GTEST_SKIP() << "unzip is not installed";
  // One page with header and footer parts only: a bare final section with rId9 and rId10.
  {
    const fs::path out = Path("one.docx");
    PackagesJob job;
    job.options = [](Options& o) {
      // DOCX margins are in twentieths of a point: the header size of 30 appears as
      // w:header="600", and the footer, left at its default, as 720, which is 36 points.
      o.SetAddHeader(true);
      o.SetHeaderSize(30);
    };
    job.beforeClose = [](PDF2Document& w) {
      std::string header, footer, hr, fr;
      PDF2Document::StartDocxHeaderFooter("hdr", header);
      PDF2Document::StartDocxHeaderFooter("ftr", footer);
      // Both relationship strings are empty and both picture numbers are 0, so the parts are
      // written without relationship files of their own, as the list of names below confirms.
      w.WriteDocxHeaderFooterParts(header, 1, footer, 0, 0, hr, fr);
    };
    ASSERT_EQ(Convert(out, job), 0);
    const std::string body = PackagesEntry(out, "word/document.xml");
    // Nothing stands between the start of the body and the section, so a page without text adds no
    // paragraph. The page size is 612 by 792 points times 20.
    EXPECT_TRUE(body.ends_with("  <w:body>\n     <w:sectPr>\n"
                               "      <w:headerReference w:type=\"default\" r:id=\"rId9\" />\n"
                               "      <w:footerReference w:type=\"default\" r:id=\"rId10\" />\n"
                               "      <w:pgSz w:w=\"12240\" w:h=\"15840\" />\n"
                               "      <w:pgMar w:top=\"0\" w:right=\"0\" w:bottom=\"0\" w:left=\"0\" "
                               "      w:header=\"600\" w:footer=\"720\" w:gutter=\"0\" />\n"
                               "     </w:sectPr>\n  </w:body>\n</w:document>"))
        << body;
    // The order is part of the expectation: header and footer are stored while the page closes,
    // the document body comes after the pages, and the content types come last, when all parts are
    // known.
    EXPECT_EQ(PackagesNames(out),
              "word/header1.xml\nword/footer1.xml\nword/document.xml\nword/theme/theme1.xml\n"
              "word/_rels/document.xml.rels\nword/fontTable.xml\nword/settings.xml\nword/styles.xml\n"
              "word/webSettings.xml\ndocProps/app.xml\ndocProps/core.xml\n_rels/.rels\n[Content_Types].xml\n");
    EXPECT_EQ(PackagesCheck("package", out), "ok\n");
  }
  // Two pages: a link, a picture and header parts take ids in writing order; margins; header
  // relationships only with a picture; a section of three columns.
  {
    const fs::path out = Path("two.docx");
    PackagesJob job;
    job.pages = {PageSpec{}, PageSpec{}};
    job.options = [](Options& o) {
      o.SetProcessHyperLinks(true);
      o.SetPageMargins(2);
    };
    job.tokens = {{1, {{u"https://example.org/a", 2}}}, {2, {{u"Second", 3}}}};
    // The tokens are written first, so the link takes rId9 and the picture rId10. Header and
    // footer follow at the close of each page with rId11 and rId12, then rId13 and rId14.
    job.pageText = [](PDF2Document& w) {
      PackagesWriteTokens(w);
      if (w.pageOrdinal == 1) {
        // The length is given explicitly, so the four bytes are passed as they stand. They only
        // have to be stored as a part; no test decodes them as a picture.
        const std::int32_t id = w.AddDocxBodyImage(std::string_view("\xFF\xD8\xFF\xD9", 4));
        // A stand-alone run with the id in its text replaces real drawing markup. Flushing inserts
        // it at the paragraph mark, so it ends up before the hyperlink although it was written
        // after it.
        w.pendingDrawing = "<w:r><w:t>picture rId" + std::to_string(id) + "</w:t></w:r>\n";
        w.FlushPendingDrawings();
        w.marginTop = 0;
      } else {
        w.marginTop = 36;
        // Writes a section by hand with three columns given as width and gap. The golden text
        // expects each gap 10 larger, so 100, 200 and 300 become 110, 210 and 310.
        w.WriteDocxSectionProperties(0, true, {{1000, 100}, {2000, 200}, {3000, 300}});
      }
    };
    job.beforeClose = [](PDF2Document& w) {
      std::string header, footer, hr, fr;
      // A header part numbers its relationships by itself, so this counter starts at 0 for each
      // page and is separate from the document's own counter. That is why storing the header
      // picture does not use up a document id.
      std::int32_t counter = 0;
      PDF2Document::StartDocxHeaderFooter("hdr", header);
      PDF2Document::StartDocxHeaderFooter("ftr", footer);
      if (w.pageOrdinal == 1) {
        const std::int32_t image = w.StoreDocxImagePart(std::string_view("\xFF\xD8\xFF\xD9", 4));
        PDF2Document::AddDocxImageRelationship(counter, hr, image);
      }
      // The picture number passed for the header is 1 on the page that added a relationship to hr
      // and 0 on the other; the two have to agree.
      w.WriteDocxHeaderFooterParts(header, w.pageOrdinal, footer, w.pageOrdinal == 1 ? 1 : 0, 0, hr, fr);
    };
    ASSERT_EQ(Convert(out, job), 0);
    const std::string rels = PackagesEntry(out, "word/_rels/document.xml.rels");
    const auto at = [&](const std::string& s) { return rels.find(s); };
    EXPECT_LT(at("rId9\"  Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink"),
              at("rId10\"  Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"));
    EXPECT_NE(at("rId11\"  Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\"   "
                 "Target=\"header1.xml\""),
              std::string::npos)
        << rels;
    // Checking the last id also proves the ones between: had the header picture taken a document
    // relationship, the second footer would not be rId14.
    EXPECT_NE(at("rId14\"  Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\"   "
                 "Target=\"footer2.xml\""),
              std::string::npos);
    const std::string body = PackagesEntry(out, "word/document.xml");
    EXPECT_NE(body.find("    </w:pPr>\n<w:r><w:t>picture rId10</w:t></w:r>\n         <w:hyperlink r:id=\"rId9\""), std::string::npos)
        << body;
    // The top margin is written with its sign turned: 36 points become -720, at 20 to the point,
    // and the margin of 0 becomes -20 here.
    EXPECT_NE(body.find("<w:pgMar w:top=\"-20\" "), std::string::npos);
    EXPECT_NE(body.find("<w:pgMar w:top=\"-720\" "), std::string::npos);
    EXPECT_NE(body.find("<w:cols w:num=\"3\" w:space=\"720\" w:equalWidth=\"0\">\n"
                        "        <w:col w:w=\"1000\" w:space=\"110\" w:equalWidth=\"0\" />\n"
                        "        <w:col w:w=\"2000\" w:space=\"210\" w:equalWidth=\"0\" />\n"
                        "        <w:col w:w=\"3000\" w:space=\"310\" w:equalWidth=\"0\" />\n      </w:cols>\n"),
              std::string::npos);
    // The first page's section is a section-break paragraph, the last one closes the body.
    EXPECT_EQ(PackagesCount(body, "   <w:p>\n    <w:pPr>\n     <w:spacing w:after=\"0\" w:line=\"240\""), 2u);
    const std::string names = PackagesNames(out);
    // Only the first page's header holds a picture, so it alone gets a relationship file; the
    // footer of the same page and the header of the second page must not have one.
    EXPECT_NE(names.find("word/_rels/header1.xml.rels\n"), std::string::npos);
    EXPECT_EQ(names.find("word/_rels/footer1.xml.rels"), std::string::npos);
    EXPECT_EQ(names.find("word/_rels/header2.xml.rels"), std::string::npos);
    EXPECT_EQ(PackagesCheck("package", out), "ok\n");
  }
}

// Three slides, with a page picture on the second alone, show how shape ids, relationship ids and
// picture names are counted, and that one slide does not affect the next.
TEST_F(PackagesTest, PptxGoldenParts) {
  if (!PackagesHaveTools()) GTEST_SKIP() << "unzip is not installed";
  const fs::path out = Path("three.pptx");
  PackagesJob job;
  job.mode = 18;
  job.pages = {PageSpec{400, 300}, PageSpec{}, PageSpec{612, 792}};
  job.tokens = {{1, {{u"One", 2}}}, {2, {{u"Two", 2}}}, {3, {{u"Three", 3}}}};
  std::vector<std::int32_t> firstBoxIds;
  // The picture is written before the id is recorded. It takes shape id 2 on the second slide, so
  // the first text box there gets 3, while the other slides start at 2 because the count restarts
  // with each slide.
  job.pageText = [&](PDF2Document& w) {
    if (w.pageOrdinal == 2) w.WritePptxPagePicture(std::string_view("\xFF\xD8\xFF\xD9", 4));
    firstBoxIds.push_back(w.pptxShapeId);
    PackagesWriteTokens(w);
  };
  ASSERT_EQ(Convert(out, job), 0);
  EXPECT_EQ(firstBoxIds, (std::vector<std::int32_t>{2, 3, 2}));
  const std::string presentation = PackagesEntry(out, "ppt/presentation.xml");
  // Slide ids run from 256 and their relationships from rId2. The slide size is in units of 12700
  // to the point, so 612 by 792 gives 7772400 by 10058400; the smaller first page does not set it.
  EXPECT_NE(presentation.find("   <p:sldIdLst>\n     <p:sldId id=\"256\" r:id=\"rId2\" />\n"
                              "     <p:sldId id=\"257\" r:id=\"rId3\" />\n     <p:sldId id=\"258\" r:id=\"rId4\" />\n"
                              "   </p:sldIdLst>\n   <p:sldSz cx=\"7772400\" cy=\"10058400\" />\n"),
            std::string::npos)
      << presentation;
  const std::string rels = PackagesEntry(out, "ppt/_rels/presentation.xml.rels");
  // These four relationships come after the slides, so their numbers depend on the slide count:
  // three slides end at rId4 and the fixed ones take rId5 to rId8.
  for (const char* line : {"Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                           "presProps\" Target=\"presProps.xml\"",
                           "Id=\"rId6\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                           "viewProps\" Target=\"viewProps.xml\"",
                           "Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                           "theme\" Target=\"theme/theme1.xml\"",
                           "Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                           "tableStyles\" Target=\"tableStyles.xml\""})
    EXPECT_NE(rels.find(line), std::string::npos) << line;
  // A picture is named after its slide and not after a running count, so the only picture in this
  // file is image2.jpeg and numbers 1 and 3 stay unused.
  const std::string names = PackagesNames(out);
  EXPECT_EQ(names.find("ppt/media/image1.jpeg"), std::string::npos);
  EXPECT_NE(names.find("ppt/media/image2.jpeg"), std::string::npos);
  EXPECT_EQ(names.find("ppt/media/image3.jpeg"), std::string::npos);
  // One search string covers two entries, which also proves that a layout is followed directly by
  // its relationship file.
  EXPECT_NE(names.find("ppt/slideLayouts/slideLayout11.xml\nppt/slideLayouts/_rels/slideLayout11.xml.rels\n"),
            std::string::npos);
  EXPECT_EQ(PackagesEntry(out, "ppt/slides/_rels/slide1.xml.rels").find("image"), std::string::npos);
  EXPECT_NE(PackagesEntry(out, "ppt/slides/_rels/slide2.xml.rels").find("Target=\"../media/image2.jpeg\""),
            std::string::npos);
  EXPECT_NE(PackagesEntry(out, "ppt/slides/slide2.xml").find("<p:cNvPr id=\"3\" name=\"TextBox 3\"/>"),
            std::string::npos);
  EXPECT_EQ(PackagesCheck("package", out), "ok\n");
  // The app properties are the same for every conversion; the core properties carry UTC.
  const fs::path again = Path("one.pptx");
  PackagesJob one;
  one.mode = 18;
  ASSERT_EQ(Convert(again, one), 0);
  EXPECT_EQ(PackagesEntry(again, "docProps/app.xml"), PackagesEntry(out, "docProps/app.xml"));
  EXPECT_NE(PackagesEntry(again, "docProps/core.xml").find("Z</dcterms:created>"), std::string::npos);
}

// Each of the three pages goes through the same ODT calls, so the collected codes repeat in pairs
// and the style names differ only in the page number. The middle page is landscape and has no
// picture.
TEST_F(PackagesTest, OdtGoldenParts) {
  if (!PackagesHaveTools()) GTEST_SKIP() << "unzip is not installed";
  const fs::path out = Path("three.odt");
  PackagesJob job;
  job.mode = 19;
  job.pages = {PageSpec{}, PageSpec{792, 612}, PageSpec{}};
  std::vector<std::int32_t> codes;
  std::string styles;
  job.pageText = [&](PDF2Document& w) {
    // The picture is written before any paragraph exists. It has to wait for the first paragraph
    // of the page, where the golden text finds its frame inside P1_1.
    if (w.pageOrdinal != 2) {
      const fs::path png = Path("page" + std::to_string(w.pageNumber) + ".png");
      Velmora::Testing::WriteFile(png, std::string("\x89PNG\r\n\x1a\n", 8));
      w.WriteOdtPagePicture(U8ToU16(png.string()));
    }
    w.WriteOdtParagraphStyle("fo:margin-left=\"1pt\"");
    // The tab stops go into the paragraph style written just before, after its paragraph exists as
    // an open style. Both must share one tab-stops element, with positions printed to two
    // decimals: 72.00pt and 144.50pt.
    w.InsertOOStyleProperties_Tab(true, 72);
    w.InsertOOStyleProperties_Tab(true, 144.5);
    w.WriteOdtParagraph("<text:span text:style-name=\"T\">a</text:span>");
    // These calls add characters to the span that is already closed, in front of its end tag.
    // Three blanks become one plain blank and two text:s elements, the ampersand is escaped, and
    // the control character 3 disappears.
    w.InsertOOCharTextSpan(' ');
    w.InsertOOCharTextSpan(' ');
    w.InsertOOCharTextSpan(' ');
    w.InsertOOCharTextSpan('&');
    w.InsertOOCharTextSpan('\x03');
    // Without an argument the blank goes behind the span and in front of the end of the paragraph,
    // which gives "</text:span> </text:p>" in the golden text.
    w.InsertOOCharText();
    w.WriteOdtParagraphStyle("fo:margin-left=\"2pt\"");
    // The property has to reach the second style and leave the first unchanged. That second style
    // also has no master page name, since the first style of a page carries it.
    w.InsertOOStyleProperties("fo:text-align=\"end\"", true);
    w.WriteOdtParagraph("b");
    // The name ends in Bold and the family does not, so the style is expected to name the family
    // and state the weight separately. The quote, ampersand and angle brackets test escaping
    // inside an attribute.
    w.odtTextState.fontName = u"A&B\"<x> Bold";
    w.odtTextState.familyName = u"A&B\"<x>";
    // The size 10.26 is written as 10.0pt, and the letter spacing of 5 as 0.25pt, which makes its
    // unit a twentieth of a point.
    w.odtTextState.size = 10.26;
    w.odtTextState.colour = 0x0A0B0C;
    w.odtTextState.letterSpacing = 5;
    w.WriteOdtTextStyle();
    // A wrong tail throws and changes nothing.
    w.GetOdtStream() << "<x/>";
    const std::string before = w.odtBody.MemoryText();
    try {
      w.InsertOOCharText();
    } catch (const Platform::ErrorChain& e) {
      codes.push_back(e.GetCode());
    }
    codes.push_back(w.odtBody.MemoryText() == before);
    // Takes the four characters of the test's own tail away again, so the finished content.xml is
    // well formed and passes the package check.
    w.odtBody.RemoveTail(4);
    // Added once per page, nine fonts in all. The font list must fold them by family without the
    // Bold ending, so Garamond and Arial appear once each.
    AddFixtureFont(*w.document, {u"Arial Bold", 10});
    AddFixtureFont(*w.document, {u"Garamond Bold", 10});
    AddFixtureFont(*w.document, {u"Garamond", 12});
  };
  ASSERT_EQ(Convert(out, job), 0);
  EXPECT_EQ(codes, (std::vector<std::int32_t>{ERR_WRONG_FORMAT, 1, ERR_WRONG_FORMAT, 1, ERR_WRONG_FORMAT, 1}));
  const std::string content = PackagesEntry(out, "content.xml");
  EXPECT_NE(content.find("<style:style style:name=\"P3_1\" style:family=\"paragraph\" "
                         "style:parent-style-name=\"Standard\" style:master-page-name=\"master3\">\n"
                         "  <style:paragraph-properties fo:margin-left=\"1pt\" >\n"
                         "   <style:tab-stops>\n"
                         "      <style:tab-stop style:position=\"72.00pt\" style:leader-style=\"dotted\" "
                         "style:leader-text=\".\" />\n"
                         "      <style:tab-stop style:position=\"144.50pt\" />\n"
                         "   </style:tab-stops>\n"),
            std::string::npos)
      << content;
  EXPECT_NE(content.find("<style:style style:name=\"P3_2\" style:family=\"paragraph\" "
                         "style:parent-style-name=\"Standard\">\n"
                         "  <style:paragraph-properties fo:margin-left=\"2pt\" fo:text-align=\"end\" >\n"),
            std::string::npos);
  EXPECT_NE(content.find("a <text:s/><text:s/>&amp;</text:span> </text:p>\n"), std::string::npos);
  // Counts the definitions, not the uses: a frame refers to it as draw:style-name, which does not
  // contain this text. The two belong to the pictures of pages 1 and 3.
  EXPECT_EQ(PackagesCount(content, "style:name=\"gr1\""), 2u);
  EXPECT_EQ(PackagesCount(content, "<style:font-face style:name=\"Garamond\""), 1u);
  EXPECT_EQ(PackagesCount(content, "<style:font-face style:name=\"Arial\""), 1u);
  EXPECT_NE(content.find("<style:text-properties style:font-name=\"A&amp;B&quot;&lt;x&gt;\" fo:font-weight=\"bold\" "
                         "fo:font-size=\"10.0pt\" fo:color=\"#0a0b0c\" style:text-scale=\"100%\" "
                         "fo:letter-spacing=\"0.25pt\" />"),
            std::string::npos)
      << content;
  EXPECT_NE(content.find("<text:p text:style-name=\"P1_1\">   <draw:frame draw:style-name=\"gr1\" "
                         "draw:name=\"graphics1\" text:anchor-type=\"char\" svg:width=\"612pt\" "
                         "svg:height=\"792pt\" svg:x=\"0.0pt\" svg:y=\"0.0pt\">\n"
                         "    <draw:image xlink:href=\"Pictures/1.png\""),
            std::string::npos);
  const std::string styles2 = PackagesEntry(out, "styles.xml");
  // The second page keeps its own layout: 792 wide and 612 high is wider than high, so it is
  // marked landscape. The page number links pm2 and master2 to the page's first paragraph style.
  EXPECT_NE(styles2.find("<style:page-layout style:name=\"pm2\"> \n<style:page-layout-properties fo:margin-top=\"0pt\" "
                         "fo:margin-bottom=\"0pt\" fo:margin-left=\"0pt\" fo:margin-right=\"0pt\" "
                         "fo:page-width=\"792pt\" fo:page-height=\"612pt\" style:print-orientation=\"landscape\" /> \n"),
            std::string::npos)
      << styles2;
  EXPECT_NE(styles2.find("<style:master-page style:name=\"master3\"\nstyle:page-layout-name=\"pm3\" /> \n"),
            std::string::npos);
  // The ODF package format wants the mimetype entry first, so that the type can be read at a fixed
  // place in the file.
  EXPECT_TRUE(PackagesNames(out).starts_with("mimetype\n"));
  EXPECT_EQ(PackagesCheck("package", out), "ok\n");
}

// Writes the same three pages with the body held in memory and held in a temporary file, and
// expects equal parts. Checked for DOCX and for ODT.
TEST_F(PackagesTest, DiskBufferGivesTheSameParts) {
  if (!PackagesHaveTools()) GTEST_SKIP() << "unzip is not installed";
  for (const std::int32_t mode : {6, 19}) {
    SCOPED_TRACE(mode);
    const std::string ext = mode == 6 ? ".docx" : ".odt";
    // Keyed by the disk flag, this holds the temporary files seen in the middle of each
    // conversion; after the end there would be nothing left to see.
    std::map<bool, std::vector<std::string>> tempsDuring;
    const auto run = [&](bool disk) {
      PackagesJob job;
      job.mode = mode;
      job.pages = {PageSpec{}, PageSpec{}, PageSpec{}};
      job.tokens = {{1, {{u"Alpha", 2}}}, {2, {{u"Beta <&>", 3}}}, {3, {{u"Gamma", 2}}}};
      // The option is a page count from which the disk is used. With three pages, 1 is reached and
      // a file is used, while 4 is not and the body stays in memory.
      job.options = [disk](Options& o) { o.SetNumOfPagesToUseDiskBuf(disk ? 1 : 4); };
      job.pageText = [&, disk](PDF2Document& w) {
        PackagesWriteTokens(w);
        if (w.pageOrdinal == 2) tempsDuring[disk] = TempEntries();
      };
      const fs::path out = Path(std::string(disk ? "disk" : "memory") + ext);
      EXPECT_EQ(Convert(out, job), 0);
      return out;
    };
    const fs::path memory = run(false);
    const fs::path disk = run(true);
    EXPECT_TRUE(tempsDuring[false].empty());
    // Asserted before the element is read in the next line, so a run that left no temporary file
    // fails cleanly instead of reading past the end.
    ASSERT_EQ(tempsDuring[true].size(), 1u);
    EXPECT_TRUE(tempsDuring[true][0].find("buf") != std::string::npos) << tempsDuring[true][0];
    EXPECT_TRUE(TempEntries().empty());
    const std::string names = PackagesNames(memory);
    EXPECT_EQ(names, PackagesNames(disk));
    for (const std::string part : {"word/document.xml", "content.xml", "styles.xml", "[Content_Types].xml"}) {
      // The list mixes parts of both formats, and those the current format does not have are
      // passed over. Dated core properties are not in the list, since two runs may differ there.
      if (names.find(part + "\n") == std::string::npos) continue;
      EXPECT_EQ(PackagesEntry(memory, part), PackagesEntry(disk, part)) << part;
    }
  }
}

// Stops a conversion in the third of four pages, after two finished pages have been staged on
// disk, and expects neither an output file nor a temporary one. Each package mode is tried.
TEST_F(PackagesTest, CancelLeavesNothing) {
  for (const std::int32_t mode : {6, 7, 18, 19}) {
    SCOPED_TRACE(mode);
    const fs::path out = Path("cancelled" + std::to_string(mode));
    PackagesJob job;
    job.mode = mode;
    job.pages = {PageSpec{}, PageSpec{}, PageSpec{}, PageSpec{}};
    job.tokens = {{1, {{u"Alpha", 2}}}, {2, {{u"Beta", 2}}}, {3, {{u"Gamma", 2}}}};
    job.options = [](Options& o) { o.SetNumOfPagesToUseDiskBuf(1); };
    job.pageText = [](PDF2Document& w) {
      PackagesWriteTokens(w);
      // Thrown from inside the page text, so it unwinds through the writer in the middle of a
      // page. Convert answers its code, which is how the test knows that the abort was not
      // swallowed.
      if (w.pageOrdinal == 3) throw Error("PackagesTest", ERR_ABORTED, __LINE__);
    };
    EXPECT_EQ(Convert(out, job), ERR_ABORTED);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(TempEntries().empty());
  }
}

// Puts characters that XML forbids, and others that need escaping, into both the text and the font
// name, and expects a well-formed package in all three formats.
TEST_F(PackagesTest, HostileTextOpensEverywhere) {
  if (!PackagesHaveTools()) GTEST_SKIP() << "unzip is not installed";
  // A control character, a noncharacter and half of a surrogate pair, none of them allowed in XML
  // 1.0. The expected result keeps one U+FFFD for the three, followed by the markup characters
  // unchanged after parsing.
  const std::u16string text = std::u16string(u"ok") + char16_t(3) + char16_t(0xFFFE) + char16_t(0xD800) + u"<&>";
  for (const std::int32_t mode : {6, 18, 19}) {
    SCOPED_TRACE(mode);
    const fs::path out = Path("hostile" + std::to_string(mode) + (mode == 6 ? ".docx" : mode == 18 ? ".pptx" : ".odt"));
    PackagesJob job;
    job.mode = mode;
    job.pageText = [&](PDF2Document& w) {
      const std::int32_t font = AddFixtureFont(*w.document, {u"A&B\"<x>", 12});
      WriterTokenDef def{text, font};
      std::unique_ptr<Token> t(MakeFixtureToken(def));
      if (w.docx) {
        w.GetDocxStream() << "   <w:p>\n";
        w.WriteTokenDocxBody(*t, 0, 0, false, 100);
        w.GetDocxStream() << "   </w:p>\n";
      } else if (w.presentationKind == 1) {
        w.BeginPptxTextBox(10, 10, 100, 20);
        w.pptxSlide << "        <a:p>\n";
        w.WriteTokenPptx(*t, false, 100);
        w.pptxSlide << "        </a:p>\n      </p:txBody>\n    </p:sp>\n";
      } else {
        w.odtTextState.fontName = w.odtTextState.familyName = u"A&B\"<x>";
        // The text state has to be filled before this call, which writes the style from it. It is
        // the first text style of page 1 and so is named T1_1, the name the span below uses.
        w.WriteOdtTextStyle();
        w.WriteOdtParagraphStyle("");
        w.WriteOdtParagraph("<text:span text:style-name=\"T1_1\">" + Tolk::XmlText(t->text) + "</text:span>");
      }
    };
    ASSERT_EQ(Convert(out, job), 0);
    EXPECT_EQ(PackagesCheck("package", out), "ok\n");
    // The reading libraries are optional: without them the package check still runs and just this
    // comparison is left out. The dump has one line per run, the font name, a bar and the text.
    if (mode == 6 && Velmora::Testing::PythonImports("import docx")) {
      EXPECT_EQ(PackagesCheck("docxfonts", out), "A&B\"<x>|ok\xEF\xBF\xBD<&>\n");
    }
    if (mode == 19 && Velmora::Testing::PythonImports("import odf")) {
      EXPECT_EQ(PackagesCheck("odttext", out), "ok\xEF\xBF\xBD<&>\n");
    }
  }
}


// The flowing writer's DOCX, ODT and PPTX paths through whole packages: a line with a tab stop,
// a gap filled with empty lines, and a footer-zone line in a frame.
TEST_F(PackagesTest, FlowingParagraphsInEveryPackage) {
  if (!PackagesHaveTools()) GTEST_SKIP() << "unzip is not installed";
  struct Def {
    std::u16string text;
    float left;
    float baseline;
    std::int32_t line;
    std::int32_t column;
  };
  // Hello and World& share a baseline, so the second needs a tab stop. Second lies 60 points
  // lower, which leaves room for empty lines. Footer at 780 is below 756, the page height of 792
  // less the footer distance of 36, and so belongs to the footer zone.
  const std::vector<Def> defs = {{u"Hello", 72, 100, 1, 1},
                                 {u"World&", 300, 100, 1, 2},
                                 {u"Second", 72, 160, 2, 1},
                                 {u"Footer", 72, 780, 3, 1}};
  for (const std::int32_t mode : {6, 19, 18}) {
    SCOPED_TRACE(mode);
    const fs::path out = Path("flowing" + std::to_string(mode) + (mode == 6 ? ".docx" : mode == 19 ? ".odt" : ".pptx"));
    // Owns the tokens outside the callback, so they live until the conversion is over. The links
    // between them are plain pointers, which stay valid when the vector grows because it moves the
    // owners and not the tokens.
    std::vector<std::unique_ptr<Token>> tokens;
    PackagesJob job;
    job.mode = mode;
    job.options = [](Options& o) { o.SetFooterDistance(36); };
    job.pageText = [&](PDF2Document& w) {
      for (const Def& d : defs) {
        WriterTokenDef def;
        def.text = d.text;
        def.left = d.left;
        def.top = d.baseline - 10;
        def.baseline = d.baseline;
        def.line = d.line;
        tokens.emplace_back(MakeFixtureToken(def));
        Token& t = *tokens.back();
        t.isSelected = true;
        t.columnIndex = d.column;
        if (tokens.size() > 1) {
          t.previous = tokens[tokens.size() - 2].get();
          t.previous->next = &t;
        }
      }
      // Sets the position state that the flowing writer reads, so that distances are measured from
      // the top left corner of the page.
      w.marginLeft = w.marginRight = w.marginTop = w.pageTopOffset = 0;
      w.targetY = w.currentY = w.lastLineY = 0;
      w.currentParagraphGroup = 0;
      // The first token and the bounds are set before the call because the writer works from them.
      // The pointer is cleared afterwards, as it refers to a token of the test and not of the
      // document.
      w.firstTokenWritten = tokens.front().get();
      CalcParagraphBounds(w.paragraphBounds, tokens.front().get());
      // One call has to take the whole chain; the null answer means that no token is left for
      // another paragraph.
      EXPECT_EQ(w.WriteFlowingParagraph(tokens.front().get(), false, 0, w.presentationKind, w.docx), nullptr);
      w.firstTokenWritten = nullptr;
    };
    ASSERT_EQ(Convert(out, job), 0);
    EXPECT_EQ(PackagesCheck("package", out), "ok\n");
    if (mode == 6) {
      const std::string body = PackagesEntry(out, "word/document.xml");
      EXPECT_NE(body.find("<w:tabs>"), std::string::npos) << body;
      // The left edge of 72 points is written as 1440 twentieths, for the text paragraphs here and
      // for the empty lines that fill the gap below.
      EXPECT_NE(body.find("<w:ind w:left=\"1440\" w:firstLine=\"0\"/>"), std::string::npos) << body;
      EXPECT_NE(body.find("<w:framePr "), std::string::npos);
      EXPECT_GE(PackagesCount(body, "w:before=\"0\" w:after=\"0\" w:line=\"276\" w:lineRule=\"exact\" />\n"
                                    "      <w:ind w:left=\"1440\" />"),
                1u);
      if (Velmora::Testing::PythonImports("import docx")) {
        const std::string runs = PackagesCheck("docxfonts", out);
        for (const char* word : {"|Hello\n", "|World&\n", "|Second\n", "|Footer\n"})
          EXPECT_NE(runs.find(word), std::string::npos) << word << runs;
      }
    } else if (mode == 19) {
      const std::string content = PackagesEntry(out, "content.xml");
      EXPECT_NE(content.find("<style:tab-stop style:position=\""), std::string::npos) << content;
      EXPECT_NE(content.find("<draw:frame draw:style-name=\"fr1\" draw:name=\"Frame1\""), std::string::npos);
      const std::string text = PackagesCheck("odttext", out);
      // The tab character between the two words shows that they share one paragraph and were not
      // split in two.
      EXPECT_NE(text.find("Hello\tWorld&\n"), std::string::npos) << text;
      EXPECT_NE(text.find("Second"), std::string::npos) << text;
      EXPECT_NE(text.find("Footer"), std::string::npos) << text;
    } else {
      const std::string slide = PackagesEntry(out, "ppt/slides/slide1.xml");
      // On a slide each of the four tokens gets a shape of its own, since position comes from the
      // box and not from tabs or empty lines.
      EXPECT_EQ(PackagesCount(slide, "<p:sp>"), 4u);
      EXPECT_NE(slide.find("<a:t>World&amp;</a:t>"), std::string::npos) << slide;
      EXPECT_NE(slide.find("<a:spcPts val=\""), std::string::npos);
    }
  }
}


// LibreOffice opens each package: one page (or slide) per source page, every word there.
TEST_F(PackagesTest, LibreOfficeOpensEveryPackage) {
  if (!PackagesHaveTools() || !Velmora::Testing::HaveTool("soffice") || !Velmora::Testing::HaveTool("pdftotext") ||
      !Velmora::Testing::HaveTool("pdfinfo"))
    GTEST_SKIP() << "LibreOffice or poppler-utils missing";
  for (const std::int32_t mode : {6, 19, 18}) {
    const std::string name = mode == 6 ? "office.docx" : mode == 19 ? "office.odt" : "office.pptx";
    std::vector<std::unique_ptr<Token>> tokens;
    PackagesJob job;
    job.mode = mode;
    job.pages = {PageSpec{}, PageSpec{}, PageSpec{}};
    job.options = [](Options& o) { o.SetProcessHyperLinks(true); };
    job.pageText = [&](PDF2Document& w) {
      // Builds the page's label from one digit, which works up to page 9; the test has three
      // pages.
      const std::u16string page = u"Page" + std::u16string(1, static_cast<char16_t>(u'0' + w.pageOrdinal));
      const std::vector<std::pair<std::u16string, float>> words = {
          {page, 100}, {u"alpha", 130}, {u"https://example.org/x", 160}};
      // The vector collects the tokens of all pages, so this page's first token is at the old
      // size. Links are set from the second word on, which keeps the chains of different pages
      // apart.
      const std::size_t start = tokens.size();
      for (std::size_t i = 0; i < words.size(); ++i) {
        WriterTokenDef def;
        def.text = words[i].first;
        def.left = 72;
        def.top = words[i].second - 10;
        def.baseline = words[i].second;
        def.line = static_cast<std::int32_t>(i + 1);
        tokens.emplace_back(MakeFixtureToken(def));
        Token& t = *tokens.back();
        t.isSelected = true;
        t.columnIndex = 1;
        if (i > 0) {
          t.previous = tokens[tokens.size() - 2].get();
          t.previous->next = &t;
        }
      }
      Token* head = tokens[start].get();
      w.currentParagraphGroup = 0;
      w.firstTokenWritten = head;
      // Cleared first, so that the bounds of the previous page do not carry over into this one.
      w.paragraphBounds = {};
      CalcParagraphBounds(w.paragraphBounds, head);
      w.WriteFlowingParagraph(head, false, 0, w.presentationKind, w.docx);
      w.firstTokenWritten = nullptr;
    };
    ASSERT_EQ(Convert(Path(name), job), 0);
    EXPECT_EQ(PackagesCheck("package", Path(name)), "ok\n") << name;
  }
  // The outputs would share one name: each format converts into a folder of its own, all of them
  // in one LibreOffice start.
  std::vector<Velmora::Testing::OfficeConversion> conversions;
  for (const std::string ext : {"docx", "odt", "pptx"})
    conversions.push_back({"pdf", Path("pdf-" + ext), {Path("office." + ext)}});
  Velmora::Testing::OfficeConvert(conversions);
  for (const std::string ext : {"docx", "odt", "pptx"}) {
    SCOPED_TRACE(ext);
    const fs::path pdf = Path("pdf-" + ext + "/office.pdf");
    ASSERT_TRUE(fs::exists(pdf));
    const std::string info = Velmora::Testing::RunCommand("pdfinfo " + Velmora::Testing::ShellQuote(pdf));
    // The number follows the six characters of "Pages:", and stoi skips the blanks in between. A
    // missing label is asserted first, since the sum would otherwise point to a meaningless place.
    const std::size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(pages + 6)), 3) << info;
    const std::string text = Velmora::Testing::RunCommand("pdftotext " + Velmora::Testing::ShellQuote(pdf) + " -");
    for (const char* word : {"Page1", "Page2", "Page3", "alpha", "https://example.org/x"})
      EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
  }
}


// The VML shapes: z-index limits, WordArt rotations, text boxes whose links stay text in a
// header part; a package holding all of them passes the checks.
TEST_F(PackagesTest, DocxShapes) {
  if (!PackagesHaveTools()) GTEST_SKIP() << "unzip is not installed";
  // The result is the base less the drawing order, but at least 1: equal values and an order
  // beyond the base both give 1, and 10000 less 5 gives 9995.
  EXPECT_EQ(PDF2Document::DocxZIndex(100000, 100000), 1);
  EXPECT_EQ(PDF2Document::DocxZIndex(100000, 250000), 1);
  EXPECT_EQ(PDF2Document::DocxZIndex(10000, 5), 9995);
  const fs::path out = Path("shapes.docx");
  std::string rotated;
  std::string header;
  PackagesJob job;
  job.options = [](Options& o) { o.SetProcessHyperLinks(true); };
  job.pageText = [&](PDF2Document& w) {
    w.GetDocxStream() << "   <w:p>\n    <w:pPr>\n    </w:pPr>\n";
    w.docxParagraphMark = static_cast<std::int32_t>(w.GetDocxStream().Size());
    w.StoreDocxImagePart(std::string_view("\xFF\xD8\xFF\xD9", 4));
    // The edges are left, top, right and bottom in twentieths of a point. So 1440 and 2880 give
    // margins of 72 and 144 points, and the differences of 2880 give a width and height of 144.
    w.AddDocxPicture(1440, 2880, 4320, 5760, 100000, false);
    // The rotations 90, -90 and 0 are expected as 270 twice and 360 once. The quote and ampersand
    // in the text have to be escaped, since it goes into an attribute.
    for (const std::int32_t rotation : {90, -90, 0}) {
      WriterTokenDef def{u"Tilt\"&", 2};
      std::unique_ptr<Token> t(MakeFixtureToken(def));
      t->rotation = rotation;
      w.WriteDocxRotatedText(200, 400, 1200, 800, *t);
    }
    // Copied before the flush, while the shapes are still waiting as pending text.
    rotated = w.pendingDrawing;
    w.FlushPendingDrawings();
    w.GetDocxStream() << "   </w:p>\n";
  };
  job.beforeClose = [&](PDF2Document& w) {
    std::string footer, hr, fr;
    PDF2Document::StartDocxHeaderFooter("hdr", header);
    PDF2Document::StartDocxHeaderFooter("ftr", footer);
    WriterTokenDef def{u"https://example.org/h", 2};
    std::unique_ptr<Token> t(MakeFixtureToken(def));
    // The order 3 shows in the header part as z-index -9997, which is 10000 less 3 with the sign
    // turned, placing the box behind the text.
    t->drawOrder = 3;
    w.WriteDocxTextBox(header, 36, 20, 300, 40, 240, *t, 100, true);
    std::int32_t counter = 0;
    // The picture refers to relationship 1 of the header part, so the counter starts at 0 to give
    // the relationship added next that same number.
    PDF2Document::WriteDocxPicture(header, 0, 0, 2000, 1000, 1, 0, false);
    PDF2Document::AddDocxImageRelationship(counter, hr, w.StoreDocxImagePart(std::string_view("\xFF\xD8\xFF\xD9", 4)));
    w.WriteDocxHeaderFooterParts(header, 1, footer, 1, 0, hr, fr);
  };
  ASSERT_EQ(Convert(out, job), 0);
  EXPECT_EQ(PackagesCount(rotated, "rotation:270;"), 2u) << rotated;
  EXPECT_EQ(PackagesCount(rotated, "rotation:360;"), 1u);
  EXPECT_NE(rotated.find("string=\"Tilt&quot;&amp;\""), std::string::npos);
  const std::string body = PackagesEntry(out, "word/document.xml");
  EXPECT_NE(body.find("<v:shape type=\"#_x0000_t75\" style=\"position:absolute;margin-left:72.0pt;margin-top:144.0pt;"
                      "width:144.0pt;height:144.0pt; z-index:-1; mso-position-horizontal-relative:page;"
                      "mso-position-vertical-relative:page\" o:allowincell=\"f\">\n"
                      "         <v:imagedata r:id=\"rId9\" o:title=\"\" />\n"),
            std::string::npos)
      << body;
  const std::string part = PackagesEntry(out, "word/header1.xml");
  EXPECT_NE(part.find("z-index:-9997;"), std::string::npos);
  EXPECT_EQ(part.find("w:hyperlink"), std::string::npos) << part;
  EXPECT_NE(part.find("https://example.org/h</w:t>"), std::string::npos);
  EXPECT_EQ(PackagesCheck("package", out), "ok\n");
}


// Drawings left after the page's text: a paragraph of their own, or the body's last paragraph;
// empty header and footer parts; the empty ODT paragraphs of a page.
TEST_F(PackagesTest, LeftoverDrawingsAndEmptyParts) {
  if (!PackagesHaveTools()) GTEST_SKIP() << "unzip is not installed";
  std::vector<std::string> seen;
  PackagesJob job;
  job.pageText = [&](PDF2Document& w) {
    WriterBody& body = w.GetDocxStream();
    // Remembers where the body ends now, so that the test can read back just what the following
    // calls append.
    const std::int64_t start = body.Size();
    // Three ways to get rid of a pending drawing, in order. With no paragraph to hold it, A gets a
    // new one; B and C then have to join that same paragraph, behind A. The last close finds
    // nothing pending and must not add another paragraph.
    w.pendingDrawing = "<A/>\n";
    w.CloseDocxPendingParagraph();
    w.pendingDrawing = "<B/>\n";
    w.FlushPendingDrawings();
    w.pendingDrawing = "<C/>\n";
    w.MoveDocxPendingDrawings();
    w.CloseDocxPendingParagraph();
    seen.push_back(body.ReadAt(static_cast<std::size_t>(body.Size() - start), start));
    w.WriteDocxEmptyHeaderFooter();
  };
  const fs::path docx = Path("leftover.docx");
  ASSERT_EQ(Convert(docx, job), 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0],
            "   <w:p>\n    <w:pPr>\n      <w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"exact\" />\n"
            "    <w:rPr>\n      <w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" "
            "w:cs=\"Times New Roman\" />\n      <w:sz w:val=\"24\" />\n      <w:szCs w:val=\"24\" />\n"
            "    </w:rPr>\n    </w:pPr>\n<A/>\n<B/>\n<C/>\n   </w:p>\n");
  EXPECT_NE(PackagesEntry(docx, "word/document.xml").find("r:id=\"rId9\""), std::string::npos);
  EXPECT_NE(PackagesNames(docx).find("word/header1.xml\nword/footer1.xml\n"), std::string::npos);
  EXPECT_EQ(PackagesCheck("package", docx), "ok\n");

  PackagesJob odt;
  odt.mode = 19;
  odt.pages = {PageSpec{}, PageSpec{}};
  odt.pageText = [](PDF2Document& w) {
    // The first page writes a spacer and an empty paragraph, the second just the empty one. Both
    // paragraphs of page 1 share the style P1_1, while page 2 needs its own P2_1, because that
    // style carries the master page and so starts the new page.
    if (w.pageOrdinal == 1) w.WriteOdtSpacerParagraph();
    w.WriteOdtEmptyPageParagraph();
  };
  const fs::path out = Path("empty.odt");
  ASSERT_EQ(Convert(out, odt), 0);
  const std::string content = PackagesEntry(out, "content.xml");
  EXPECT_NE(content.find("  <text:p text:style-name=\"P1_1\"></text:p>\n  <text:p text:style-name=\"P1_1\"></text:p>\n"
                         "  <text:p text:style-name=\"P2_1\"></text:p>\n"),
            std::string::npos)
      << content;
  EXPECT_NE(content.find("style:name=\"P2_1\" style:family=\"paragraph\" style:parent-style-name=\"Standard\" "
                         "style:master-page-name=\"master2\""),
            std::string::npos);
  EXPECT_EQ(PackagesCheck("package", out), "ok\n");
}

}  // namespace Velmora::Tolk::Testing
