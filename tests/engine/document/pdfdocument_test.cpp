// The PDF conversion document: page geometry against pdfinfo, qpdf and the library's own page
// answers; hostile page trees; the caches, the default font, the form's default resources,
// the options that reset pages, and the classification of the first pages.
#include "engine/document/pdfdocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/input/pdfdraw.h"
#include "engine/input/pdffont.h"
#include "engine/input/pdfform.h"
#include "engine/input/pdfimage.h"
#include "engine/input/pdfpage.h"
#include "engine/input/pdfresource.h"
#include "engine/layout/tokenizer.h"
#include "pdf/cos/readerwriter.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/io/membuffer.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/document.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/streamxobjectimage.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/base/recordingmonitor.h"
#include "tests/engine/document/documentkit.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Tolk::Testing {
namespace {

namespace fs = std::filesystem;
namespace DAL = Mosk::DAL;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

std::string PdfDocFixture(const std::string& name) {
  return std::string(QUARLIN_TEST_DATA_DIR) + "/pdfdocument/" + name;
}

// An empty QUARLIN_TOLKDOC counts as a missing tool, so the geometry test is skipped instead of
// trying to run a command without a name.
bool HavePdfDocTools() {
  return Velmora::Testing::HaveTool("qpdf") && Velmora::Testing::HaveTool("pdfinfo") &&
         std::string(QUARLIN_TOLKDOC)[0] != '\0';
}

// One page as tolkdoc prints it, in whole units after the user unit has been applied. The origin
// is signed because a page box may start left of or below zero.
struct PdfDocPageLine {
  std::uint32_t width = 0, height = 0;
  std::int32_t originX = 0, originY = 0;
  std::uint32_t rotation = 0;
};

// What one tolkdoc run printed. The count comes from the PAGES line and not from the number of
// PAGE lines, so a test can hold the two against each other.
struct PdfDocListing {
  bool ok = false;
  std::string error;
  std::uint32_t count = 0;
  bool mayNeedOcr = false;
  std::vector<PdfDocPageLine> pages;
};

// Runs tolkdoc as a separate process and reads its output word by word. A word that is not one of
// the three keywords is skipped. The output is parsed even when the run fails, so that error can
// be shown, and status starts at -1 so that a status never filled in does not pass for success.
PdfDocListing RunTolkdoc(const std::string& file, const std::string& password = {}) {
  std::string command = ShellQuote(QUARLIN_TOLKDOC);
  if (!password.empty()) command += " --password " + ShellQuote(password);
  int status = -1;
  const std::string out = RunCommand(command + " " + ShellQuote(file), &status);
  PdfDocListing listing;
  std::istringstream lines(out);
  std::string word;
  while (lines >> word) {
    if (word == "PAGES") {
      int flag = 0;
      // The word between the count and the flag is a label. It is read into word and dropped, to
      // bring the stream to the flag.
      lines >> listing.count >> word >> flag;
      listing.mayNeedOcr = flag != 0;
    } else if (word == "PAGE") {
      std::uint32_t n = 0;
      PdfDocPageLine line;
      lines >> n >> line.width >> line.height >> line.originX >> line.originY >> line.rotation;
      listing.pages.push_back(line);
    } else if (word == "ERROR") {
      // Takes the rest of the line, since a message has spaces in it. The blank after ERROR stays
      // at its front.
      std::getline(lines, listing.error);
    }
  }
  listing.ok = status == 0;
  return listing;
}

class PdfDocumentTest : public Mosk::DAL::Testing::DalTest {
 protected:
  // Open hands over sole ownership, and release moves it into the shared pointer that
  // PDF::Document is built from. A test can then keep using the library document beside the
  // conversion document.
  std::shared_ptr<DAL::Document> OpenShared(const fs::path& path, const std::string& password = {}) {
    return std::shared_ptr<DAL::Document>(Open(path, false, password).release());
  }
  // Page tree errors and cancels come out of the constructor, so tests put this call itself in
  // their try blocks. The default kind 0 runs no classification, which leaves MayNeedOCR false.
  std::unique_ptr<PDF::Document> Build(const std::shared_ptr<DAL::Document>& pdf, std::int32_t kind = 0,
                                       ProgressMonitor* progress = nullptr, const Options& options = {}) {
    return std::make_unique<PDF::Document>(options, pdf, kind, progress);
  }
};

// The box a page is sized by, as decided: the crop box unless it has no width or height, then
// the media box.
DAL::Rect SizingBox(const DAL::Rect& crop, const DAL::Rect& media) {
  // One empty side is enough to reject the crop box: [0 0 0 792] has a height but no width, so the
  // media box is used.
  return crop.x1 != crop.x2 && crop.y1 != crop.y2 ? crop : media;
}

// Compares the listing of the tolkdoc program with three independent answers: the page count from
// qpdf, the boxes and rotation from pdfinfo, and the boxes, rotation and user unit from the
// library. Each file is paired with the password that opens it, empty where none is needed.
TEST_F(PdfDocumentTest, GeometryMatchesPdfinfoQpdfAndTheLibrary) {
  if (!HavePdfDocTools()) GTEST_SKIP() << "qpdf, pdfinfo or tolkdoc missing";
  const fs::path data = QUARLIN_TEST_DATA_DIR;
  std::vector<std::pair<std::string, std::string>> files = {
      {data / "pagetree" / "inherited.pdf", ""},
      {data / "pagetree" / "inherited-objstm.pdf", ""},
      {data / "pagetree" / "inherited-linearized.pdf", ""},
      {data / "pagetree" / "inherited-aes-128.pdf", "user"},
      {data / "pagetree" / "inherited-rc4-40.pdf", "user"},
      {data / "pagetree" / "userunit-15.pdf", ""},
      {data / "pagetree" / "userunit-16.pdf", ""},
      {data / "pagetree" / "flat.pdf", ""},
      {PdfDocFixture("geometry.pdf"), ""},
      {PdfDocFixture("userunit.pdf"), ""},
      {DocumentFixture("pagesizes.pdf"), ""},
  };
  // Copies qpdf makes now: in object streams, encrypted with AES, and with page 2 turned.
  for (const std::string name : {"geometry.pdf", "userunit.pdf"}) {
    const std::string source = ShellQuote(PdfDocFixture(name));
    const std::string stem = fs::path(name).stem().string();
    const fs::path objstm = scratch_ / (stem + "-objstm.pdf");
    const fs::path aes = scratch_ / (stem + "-aes.pdf");
    const fs::path turned = scratch_ / (stem + "-turned.pdf");
    ASSERT_TRUE(
        Velmora::Testing::ExitsWith("qpdf --object-streams=generate " + source + " " + ShellQuote(objstm)));
    // The user password is u and the owner password o. The file is listed below with u, so it is
    // opened as an ordinary reader would open it.
    ASSERT_TRUE(Velmora::Testing::ExitsWith("qpdf --encrypt u o 128 --use-aes=y -- " + source + " " +
                                            ShellQuote(aes)));
    // The plus sign makes the turn relative, so 90 is added to the rotation page 2 already has,
    // and the other pages stay as they are.
    ASSERT_TRUE(Velmora::Testing::ExitsWith("qpdf --rotate=+90:2 " + source + " " + ShellQuote(turned)));
    files.push_back({objstm, ""});
    files.push_back({aes, "u"});
    files.push_back({turned, ""});
  }
  for (const auto& [file, password] : files) {
    SCOPED_TRACE(file);
    const PdfDocListing listing = RunTolkdoc(file, password);
    ASSERT_TRUE(listing.ok) << listing.error;
    const std::string pw = password.empty() ? "" : " --password=" + ShellQuote(password);
    // qpdf prints the number with a line end, so one is added here to compare the output as it
    // stands.
    EXPECT_EQ(std::to_string(listing.count) + "\n",
              RunCommand("qpdf --show-npages" + pw + " " + ShellQuote(file)));
    // Must hold before the loop, which runs up to count and indexes pages and handles with it.
    ASSERT_EQ(listing.pages.size(), listing.count);
    const std::string upw = password.empty() ? "" : " -upw " + ShellQuote(password);
    // Without a page range pdfinfo would report on the first page alone. It cuts a last page that
    // is too high down to the real one, so 100000 stands for the end of the file.
    const std::map<int, DAL::Testing::PdfinfoPage> info = DAL::Testing::ReadPdfinfoPages(
        RunCommand("pdfinfo -box -f 1 -l 100000" + upw + " " + ShellQuote(file)));
    const std::shared_ptr<DAL::Document> pdf = OpenShared(file, password);
    const std::vector<DAL::PageHandle> handles = pdf->GetPages();
    ASSERT_EQ(handles.size(), listing.count);
    for (std::uint32_t n = 1; n <= listing.count; ++n) {
      SCOPED_TRACE("page " + std::to_string(n));
      const PdfDocPageLine& ours = listing.pages[n - 1];
      ASSERT_EQ(info.count(static_cast<int>(n)), 1u);
      const DAL::Testing::PdfinfoPage& theirs = info.at(static_cast<int>(n));
      const DAL::Rect box = SizingBox(theirs.crop, theirs.media);
      // The boxes from pdfinfo and the library are unscaled, so the test applies the user unit
      // itself. A box 612 wide with a unit of 1.5 has to be listed as 918.
      const double unit = handles[n - 1]->GetUserUnit();
      // The product is scaled first and cut afterwards, and the cast drops the fraction instead of
      // rounding: 595.9 becomes 595. For the origin below that means toward zero, so -10.5 becomes
      // -10.
      EXPECT_EQ(ours.width, static_cast<std::uint32_t>((box.x2 - box.x1) * unit));
      EXPECT_EQ(ours.height, static_cast<std::uint32_t>((box.y2 - box.y1) * unit));
      EXPECT_EQ(ours.originX, static_cast<std::int32_t>(box.x1 * unit));
      EXPECT_EQ(ours.originY, static_cast<std::int32_t>(box.y1 * unit));
      EXPECT_EQ(static_cast<int>(ours.rotation), theirs.rotation);
      // The library's page answers: its crop box (media box where the crop box has no area)
      // and its rotation, which refuses an angle off the right angles that this page reads as 0.
      const DAL::Rect libraryBox = SizingBox(handles[n - 1]->GetCropBox(), handles[n - 1]->GetMediaBox());
      EXPECT_EQ(ours.width, static_cast<std::uint32_t>((libraryBox.x2 - libraryBox.x1) * unit));
      EXPECT_EQ(ours.originY, static_cast<std::int32_t>(libraryBox.y1 * unit));
      try {
        EXPECT_EQ(ours.rotation, handles[n - 1]->GetRotation());
      } catch (const Mosk::Error&) {
        EXPECT_EQ(ours.rotation, 0u);
      }
    }
  }
}

TEST_F(PdfDocumentTest, PagesAreTheLibraryPagesAndKeepTheirDictionaries) {
  // Kids cycles give the pages before the repeat, page for page those of GetPages.
  for (const std::string name : {"kidscycle.pdf", "kidsroot.pdf", "geometry.pdf"}) {
    SCOPED_TRACE(name);
    const std::shared_ptr<DAL::Document> pdf = OpenShared(PdfDocFixture(name));
    const std::vector<DAL::PageHandle> handles = pdf->GetPages();
    const std::unique_ptr<PDF::Document> document = Build(pdf);
    // Asserted, because the loop asks for page n of the document and entry n - 1 of the handles.
    // The order has to agree as well as the number.
    ASSERT_EQ(document->GetNumberOfPages(), handles.size());
    for (std::uint32_t n = 1; n <= handles.size(); ++n) {
      EXPECT_EQ(document->GetPDFPage(n)->GetPageDictionary().GetRep(),
                handles[n - 1]->GetDictionary().GetRep());
    }
    EXPECT_FALSE(document->MayNeedOCR());
  }
  // The page without Resources has an empty dictionary of its own.
  const std::unique_ptr<PDF::Document> document = Build(OpenShared(PdfDocFixture("geometry.pdf")));
  const std::shared_ptr<PDF::Page> bare = document->GetPDFPage(9);
  ASSERT_TRUE(bare->GetResources().IsNotNull());
  EXPECT_TRUE(bare->GetResources()->Font.empty());
  EXPECT_NE(bare->GetResourceTable(), nullptr);
  // Asking twice has to return the same table, so it is built once and then kept by the page.
  EXPECT_EQ(bare->GetResourceTable(), bare->GetResourceTable());
  // The PDF accessor and the general one must lead to the same drawer object, not to two that
  // could drift apart.
  EXPECT_EQ(std::shared_ptr<Draw>(document->GetPDFDrawer()), document->GetDrawer());
}

// Builds a chain of 100000 Pages nodes with one kid each and a single page at the bottom. A walk
// that called itself once per level without a limit would nest that deep, so the test wants an
// error that names kMaxTreeDepth instead.
TEST_F(PdfDocumentTest, DeepTreeIsAStructureErrorNamingTheLimit) {
  Mosk::DAL::Testing::MiniPdf file;
  const int catalog = file.Reserve();
  const int root = file.Reserve();
  constexpr int kDepth = 100000;
  int parent = root;
  std::vector<int> nodes;
  // The numbers are reserved before any object is written, since each node refers forward to its
  // kid and the kid refers back to its parent.
  for (int i = 0; i < kDepth; ++i) nodes.push_back(file.Reserve());
  const int page = file.Reserve();
  file.Set(catalog, "<< /Type /Catalog /Pages " + file.Ref(root) + " >>");
  file.Set(root, "<< /Type /Pages /Kids [" + file.Ref(nodes[0]) + "] /Count 1 >>");
  for (int i = 0; i < kDepth; ++i) {
    // Node 0 points to node 1 and so on, and the last one, 99999, points to the page. Meanwhile
    // parent trails one step behind, starting at the root.
    const int kid = i + 1 < kDepth ? nodes[i + 1] : page;
    file.Set(nodes[i],
             "<< /Type /Pages /Parent " + file.Ref(parent) + " /Kids [" + file.Ref(kid) + "] /Count 1 >>");
    parent = nodes[i];
  }
  file.Set(page, "<< /Type /Page /Parent " + file.Ref(parent) + " /MediaBox [0 0 100 100] >>");
  const fs::path path = WriteScratch("deep.pdf", file.Bytes(catalog));
  std::shared_ptr<DAL::Document> pdf;
  try {
    pdf = OpenShared(path);
  } catch (const Mosk::Error& refused) {
    // Opening may already fail on such a tree. That is an accepted outcome, and the test ends here
    // because there is nothing left to build from.
    SUCCEED() << "the library's open refuses it: " << refused.ToString();
    return;
  }
  // The handler takes the engine's own Error. A Mosk::Error that got through the walk would not be
  // caught and would fail the test.
  try {
    Build(pdf);
  } catch (const Error& error) {
    EXPECT_EQ(error.GetCode(), ERR_PDF_STRUCTURE);
    EXPECT_NE(error.GetDescription().find("kMaxTreeDepth"), std::string::npos) << error.ToString();
    return;
  }
  ADD_FAILURE() << "a tree deeper than the limit was walked";
}

TEST_F(PdfDocumentTest, CancelDuringTheWalkAborts) {
  const std::shared_ptr<DAL::Document> pdf = OpenShared(PdfDocFixture("geometry.pdf"));
  RecordingMonitor monitor;
  // Set before the build starts, so the cancel is already there when the walk first looks for it.
  monitor.cancelled = true;
  try {
    Build(pdf, 0, &monitor);
    ADD_FAILURE() << "no cancel";
  } catch (const Error& error) {
    EXPECT_EQ(error.GetCode(), ERR_ABORTED);
  }
  ASSERT_FALSE(monitor.trace.empty());
  EXPECT_EQ(monitor.trace.front(), "Begin(0,9,0,5)");
  // End has to be reported although the walk was left by an exception, so that a monitor never
  // keeps an open step. The 9 in Begin is the page count of geometry.pdf.
  EXPECT_EQ(monitor.trace.back(), "End");
  // Without a cancel the walk reports every page.
  RecordingMonitor quiet;
  Build(pdf, 0, &quiet);
  EXPECT_EQ(quiet.trace, (std::vector<std::string>{"Begin(0,9,0,5)", "P1", "P2", "P3", "P4", "P5", "P6", "P7",
                                                   "P8", "P9", "End"}));
}

TEST_F(PdfDocumentTest, NoDocumentOrNoPageTreeIsACleanError) {
  try {
    Build(nullptr);
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.GetCode(), ERR_WRONG_PARAM);
  }
  // The library's catalog refuses to be without Pages; its error passes through.
  Mosk::DAL::Testing::MiniPdf file;
  const int catalog = file.Add("<< /Type /Catalog >>");
  try {
    // Opening stands inside the try as well, because the missing Pages entry may be noticed on
    // opening or on building. The two handlers accept the error of either layer, each with its own
    // code.
    Build(OpenShared(WriteScratch("nopages.pdf", file.Bytes(catalog))));
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.GetCode(), ERR_WRONG_PARAM);
  } catch (const Mosk::Error& error) {
    EXPECT_EQ(error.GetCode(), Mosk::ERR_PDF_STRUCTURE) << error.ToString();
  }
}

// Both pages of shared.pdf refer to the same font and the same picture. Looking them up through
// each page's own resources must give one Font and one Image, which is what keeps a long document
// from loading them again for each page.
TEST_F(PdfDocumentTest, CachesShareOneObjectPerPdfObject) {
  const std::unique_ptr<PDF::Document> document = Build(OpenShared(PdfDocFixture("shared.pdf")));
  ASSERT_EQ(document->GetNumberOfPages(), 2u);
  std::vector<std::shared_ptr<PDF::Font>> fonts;
  std::vector<std::shared_ptr<PDF::Image>> images;
  for (std::uint32_t n = 1; n <= 2; ++n) {
    const DAL::ResourcePtr& resources = document->GetPDFPage(n)->GetResources();
    ASSERT_EQ(resources->Font.size(), 1u);
    ASSERT_EQ(resources->XObject.First.size(), 1u);
    fonts.push_back(document->GetFont(resources->Font.begin()->second));
    images.push_back(document->GetImage(resources->XObject.First.begin()->second));
  }
  ASSERT_NE(fonts[0], nullptr);
  ASSERT_NE(images[0], nullptr);
  EXPECT_EQ(fonts[0], fonts[1]);
  EXPECT_EQ(images[0], images[1]);
  // The two lookups would also be equal if both had fallen back to the default font, so that case
  // is ruled out here.
  EXPECT_NE(fonts[0], document->GetDefaultFont());

  document->ClearCache();
  const DAL::ResourcePtr& resources = document->GetPDFPage(1)->GetResources();
  const std::shared_ptr<PDF::Font> font = document->GetFont(resources->Font.begin()->second);
  ASSERT_NE(font, nullptr);
  // A new object around the same dictionary, as the next check shows. The comparison is sound
  // because fonts[0] still holds the old font, so its address cannot have been reused.
  EXPECT_NE(font, fonts[0]);
  EXPECT_EQ(font->GetFontDictionary().GetRep(), fonts[0]->GetFontDictionary().GetRep());
  EXPECT_NE(document->GetImage(resources->XObject.First.begin()->second), images[0]);

  // Empty pointers are a valid question and get a null answer, not an error.
  EXPECT_EQ(document->GetFont({}), nullptr);
  EXPECT_EQ(document->GetImage({}), nullptr);
  EXPECT_EQ(document->GetForm({}), nullptr);
}

// A font the library cannot build gives a null pointer, and that failure must not be remembered.
// The test makes such a font, asks for it, repairs it in place and asks again with the same
// pointer.
TEST_F(PdfDocumentTest, UnusableFontIsAskedForAgain) {
  const std::unique_ptr<PDF::Document> document = Build(OpenShared(PdfDocFixture("shared.pdf")));
  const DAL::CorePtr& core = document->GetCore();
  static constexpr char kBogus[] = "<< /Type /Font /Subtype /Bogus /BaseFont /Times-Roman >>";
  // The length leaves out the terminating zero of the literal, so the reader sees just the
  // dictionary.
  Mosk::COS::ReaderWriter reader(std::make_shared<Mosk::IO::ConstMemBuffer>(kBogus, sizeof kBogus - 1),
                                 nullptr, Mosk::COS::ReaderWriter::kDefaultVersion, false);
  DAL::Helpers::FontDictionaryPtr font;
  try {
    font = DAL::Helpers::FontDictionaryPtr(
        new Mosk::Sarn::Dictionary_Font(&core->GetDocument(), reader.ReadObject(false, false)));
  } catch (const Mosk::Error&) {
    // The typed layer refuses the kind itself: make one in memory that carries it.
    font = DAL::Helpers::FontDictionaryPtr(new Mosk::Sarn::Dictionary_Font());
    font->FontType = 99;
    font->BaseFont = "Times-Roman";
  }
  // Confirms that the library itself refuses this font. Without that, the null pointer below could
  // have some other cause.
  EXPECT_THROW(core->GetFonts().CacheFont(font), Mosk::Error);
  const std::size_t helpers = core->GetFonts().GetHelpers().size();
  EXPECT_EQ(document->GetFont(font), nullptr);
  // A failed attempt must leave no half-made helper behind in the library's font cache, or
  // repeated queries would pile them up.
  EXPECT_EQ(core->GetFonts().GetHelpers().size(), helpers);
  // Nothing was cached for it: once the library can build it, the next query gets a font.
  font->FontType = Mosk::Sarn::Dictionary_Font::kTrueType;
  const std::shared_ptr<PDF::Font> made = document->GetFont(font);
  ASSERT_NE(made, nullptr);
  // Once the font has been built it is cached like any other, so the second query returns the same
  // object.
  EXPECT_EQ(document->GetFont(font), made);
}

// The object keys ("obj:12 0 R") qpdf lists for a file.
std::set<std::string> PdfDocObjectKeys(const fs::path& file, std::string& text) {
  // The whole JSON goes back through text, because the caller searches it for a font name too. It
  // also has to outlive the loop below, as the regex iterator points into it.
  text = RunCommand("qpdf --json=2 --json-key=qpdf " + ShellQuote(file));
  std::set<std::string> keys;
  static const std::regex key(R"re("obj:(\d+) (\d+) R")re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), key); it != std::sregex_iterator(); ++it) {
    keys.insert((*it)[0]);
  }
  return keys;
}

// Times-Roman, the default font, is made in memory as a helper for conversion. The test saves the
// same source twice, once with a conversion document in use and once without, and the two files
// must hold the same objects.
TEST_F(PdfDocumentTest, DefaultFontNeverReachesTheFile) {
  if (!Velmora::Testing::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const fs::path source = PdfDocFixture("geometry.pdf");
  // Opens the source afresh on each call, so the second save cannot see anything the first one did
  // to the library document. The conversion document stays alive until the save is over, when any
  // change it made would still be in place.
  const auto rewrite = [&](const fs::path& target, bool withDocument) {
    const std::shared_ptr<DAL::Document> pdf = OpenShared(source);
    std::unique_ptr<PDF::Document> document;
    if (withDocument) {
      document = Build(pdf);
      ASSERT_NE(document->GetDefaultFont(), nullptr);
      EXPECT_EQ(document->GetDefaultFont()->GetFontDictionary()->BaseFont, "Times-Roman");
      EXPECT_EQ(document->GetDefaultFont()->GetFontDictionary()->FontType,
                Mosk::Sarn::Dictionary_Font::kTrueType);
      // Building the resource tables goes through the fonts and resources of each page, where a
      // default font could slip into a dictionary.
      for (std::uint32_t n = 1; n <= document->GetNumberOfPages(); ++n)
        document->GetPDFPage(n)->GetResourceTable();
    }
    Velmora::Testing::WriteFile(target, "");
    pdf->SaveTo(std::make_shared<Mosk::IO::File>(target.string(), false, false));
  };
  const fs::path with = scratch_ / "with.pdf";
  const fs::path without = scratch_ / "without.pdf";
  rewrite(with, true);
  rewrite(without, false);
  for (const fs::path& file : {with, without}) {
    int status = -1;
    const std::string out = RunCommand("qpdf --check " + ShellQuote(file) + " 2>&1", &status);
    // qpdf ends with another status for warnings as well as for errors, so 0 asks for a file it
    // has no complaint about.
    EXPECT_EQ(status, 0) << out;
  }
  std::string withText, withoutText;
  const std::set<std::string> withKeys = PdfDocObjectKeys(with, withText);
  // If qpdf printed nothing usable, both sets would be empty and equal. This makes sure there is
  // something to compare.
  EXPECT_GT(withKeys.size(), 10u);
  EXPECT_EQ(withKeys, PdfDocObjectKeys(without, withoutText));
  // Equal keys show that no object was added. A font written straight into an existing object
  // would not change them, so the text is searched for its name as well.
  EXPECT_EQ(withText.find("Times-Roman"), std::string::npos);
}

TEST_F(PdfDocumentTest, AcroFormResourcesAreTheFormsDR) {
  if (!Velmora::Testing::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const std::string file = std::string(QUARLIN_TEST_DATA_DIR) + "/typed/libreoffice-fields.pdf";
  const std::unique_ptr<PDF::Document> document = Build(OpenShared(file));
  const DAL::ResourcePtr dr = document->GetAcroFormResources();
  ASSERT_TRUE(dr.IsNotNull());
  std::string ours;
  // The names are joined in the order of the map and compared as one text, so that order must
  // match the sorted list from Python, which also cuts the leading slash off each name.
  for (const auto& [name, font] : dr->Font) ours += std::string(name.c_str()) + "\n";
  // The font names of the form's DR as qpdf's JSON has them.
  const std::string theirs =
      RunCommand("qpdf --json=2 --json-key=qpdf " + ShellQuote(file) +
                 " | python3 -c 'import json,sys\n"
                 "o=json.load(sys.stdin)[\"qpdf\"][1]\n"
                 "v=lambda x: o[\"obj:\"+x][\"value\"] if isinstance(x,str) and x.endswith(\" R\") else x\n"
                 "af=v(v(v(o[\"trailer\"][\"value\"][\"/Root\"])[\"/AcroForm\"])[\"/DR\"])\n"
                 "print(\"\".join(k[1:]+\"\\n\" for k in sorted(v(af[\"/Font\"]))), end=\"\")'");
  // When the qpdf and Python pipeline fails it prints nothing, and an empty list could equal an
  // empty result. This check keeps the comparison meaningful.
  EXPECT_FALSE(theirs.empty());
  EXPECT_EQ(ours, theirs);

  // Without a form the call throws ERR_INCONSISTENCY and does not return an empty dictionary, so
  // callers have to know that there is a form before they ask.
  const std::unique_ptr<PDF::Document> formless = Build(OpenShared(PdfDocFixture("geometry.pdf")));
  try {
    formless->GetAcroFormResources();
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.GetCode(), ERR_INCONSISTENCY);
  }
}

// Changing KeepOrigFontNames must throw away what was worked out with the old setting: tokenizers,
// resource tables and cached fonts. The first half changes the OCR mode instead and expects all of
// them to survive.
TEST_F(PdfDocumentTest, KeepOrigFontNamesResetsPagesAndFonts) {
  const std::unique_ptr<PDF::Document> document = Build(OpenShared(PdfDocFixture("shared.pdf")));
  // Gives both pages a tokenizer and a resource table, so there is something that a reset can take
  // away.
  const auto prepare = [&] {
    for (std::uint32_t n = 1; n <= 2; ++n) {
      const std::shared_ptr<PDF::Page> page = document->GetPDFPage(n);
      page->CreateTokenizer();
      page->GetResourceTable();
    }
  };
  // A copy of the pointer, taken before any reset, so the same dictionary can be looked up before
  // and after the options change.
  const DAL::Helpers::FontDictionaryPtr fontDictionary =
      document->GetPDFPage(1)->GetResources()->Font.begin()->second;
  prepare();
  const std::shared_ptr<PDF::Font> font = document->GetFont(fontDictionary);

  Options other = document->GetOptions();
  // Picks a mode that differs from the current one whatever that is: 3 if it was 2, otherwise 2.
  // Setting the same value again would prove nothing.
  other.SetOCRMode(other.GetOCRMode() == 2 ? 3 : 2);
  document->SetOptions(other);
  EXPECT_EQ(document->GetOptions().GetOCRMode(), other.GetOCRMode());
  for (std::uint32_t n = 1; n <= 2; ++n) {
    EXPECT_NE(document->GetPDFPage(n)->tokenizer, nullptr);
    EXPECT_TRUE(document->GetPDFPage(n)->HasResourceTable());
  }
  EXPECT_EQ(document->GetFont(fontDictionary), font);

  Options flipped = document->GetOptions();
  flipped.SetKeepOrigFontNames(!flipped.GetKeepOrigFontNames());
  document->SetOptions(flipped);
  EXPECT_EQ(document->GetOptions().GetKeepOrigFontNames(), flipped.GetKeepOrigFontNames());
  for (std::uint32_t n = 1; n <= 2; ++n) {
    EXPECT_EQ(document->GetPDFPage(n)->tokenizer, nullptr);
    EXPECT_FALSE(document->GetPDFPage(n)->HasResourceTable());
  }
  // The old font is still held here, so a different pointer really means that a new font was made.
  EXPECT_NE(document->GetFont(fontDictionary), font);
}

TEST_F(PdfDocumentTest, AnalysisKindsChooseTheClassification) {
  const std::shared_ptr<DAL::Document> pdf = OpenShared(PdfDocFixture("shared.pdf"));
  // Kinds 0 and 3 run nothing; kind 1 runs the content analyser, and both pages draw a picture
  // beside their text, so neither counts as a page of text.
  EXPECT_FALSE(Build(pdf, 0)->MayNeedOCR());
  EXPECT_FALSE(Build(pdf, 3)->MayNeedOCR());
  EXPECT_TRUE(Build(pdf, 1)->MayNeedOCR());
}

// A document of blank fixture pages whose classification is driven by a scripted test.
class ScriptedClassification : public FixtureDocument {
 public:
  // The pages have default sizes, as just their number matters to the classification.
  explicit ScriptedClassification(std::uint32_t pages) : FixtureDocument(std::vector<PageSpec>(pages)) {}
  void Classify(const std::set<std::uint32_t>& textPages, ProgressMonitor* progress) {
    // Stands in for the content analyser: the set decides which pages count as text. Each number
    // is noted before the answer is given, so asked also shows how far a run got that was
    // cancelled.
    ClassifyPages(
        [&](std::uint32_t n) {
          asked.push_back(n);
          return textPages.count(n) != 0;
        },
        progress);
  }
  std::vector<std::uint32_t> asked;
};

// The run stops as soon as enough text pages are found, and the document then needs no OCR. With
// 10 or 25 pages it takes three, with 4 pages two, and with 2 pages one. Pages after the tenth are
// not looked at, so text on 11 and 12 of 12 comes too late. A document without pages ends up as
// one that may need OCR.
TEST(PdfDocumentClassifyTest, CountingRule) {
  struct Case {
    std::uint32_t pages;
    std::set<std::uint32_t> text;
    std::uint32_t lastAsked;
    bool mayNeedOcr;
  };
  const Case cases[] = {
      {10, {1, 5, 9}, 9, false}, {10, {1, 5}, 10, true}, {2, {1}, 1, false},    {0, {}, 0, true},
      {25, {2, 3, 4}, 4, false}, {3, {}, 3, true},       {4, {3, 4}, 4, false}, {12, {11, 12}, 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pages) + " pages");
    ScriptedClassification document(c.pages);
    document.Classify(c.text, nullptr);
    EXPECT_EQ(document.asked.empty() ? 0u : document.asked.back(), c.lastAsked);
    // As many questions as the last page number fits pages asked in turn from 1, with none left
    // out or repeated.
    EXPECT_EQ(document.asked.size(), c.lastAsked);
    EXPECT_EQ(document.MayNeedOCR(), c.mayNeedOcr);
  }
}

TEST(PdfDocumentClassifyTest, ProgressAndCancel) {
  ScriptedClassification document(10);
  RecordingMonitor monitor;
  // Two text pages out of ten are one short, so the run does not stop early and reports all ten
  // pages.
  document.Classify({1, 5}, &monitor);
  EXPECT_EQ(monitor.trace, (std::vector<std::string>{"Begin(0,10,0,8)", "P1", "P2", "P3", "P4", "P5", "P6",
                                                     "P7", "P8", "P9", "P10", "End"}));
  ScriptedClassification cancelled(10);
  RecordingMonitor cancelling;
  cancelling.cancelled = true;
  try {
    cancelled.Classify({}, &cancelling);
    ADD_FAILURE() << "no cancel";
  } catch (const Error& error) {
    EXPECT_EQ(error.GetCode(), ERR_ABORTED);
  }
  // No text page was found, yet the flag stays false: a run that was aborted must not leave a
  // verdict behind.
  EXPECT_FALSE(cancelled.MayNeedOCR());
  // The first page is still examined before the cancel takes effect, and no further page is asked
  // about.
  EXPECT_EQ(cancelled.asked, (std::vector<std::uint32_t>{1}));
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
