// Pictures, form fields, web links and the content analyser on real files: pages made at test
// time by img2pdf from netpbm pictures, the Writer form and link fixtures, and the committed PDFs,
// each checked against what mutool, qpdf, pdftotext and pdfimages report on the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/document/pdfdocument.h"
#include "engine/input/controltoken.h"
#include "engine/input/pdfdraw.h"
#include "engine/input/pdfimage.h"
#include "engine/input/pdfpage.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/imageconverter.h"
#include "pdf/dal/document.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Tolk::Testing {
namespace {

namespace fs = std::filesystem;
namespace DAL = Mosk::DAL;
using Velmora::Testing::HaveTool;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

fs::path PicturesData(const std::string& name) { return fs::path(Velmora::Testing::Paths::TestData()) / name; }

// A plain netpbm picture (P1 or P3, as pnmtoplainpnm writes it) as RGB samples, top row first.
struct PicturesPnm {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

PicturesPnm PicturesReadPlain(const std::string& text) {
  std::istringstream in(text);
  std::string magic;
  PicturesPnm pnm;
  in >> magic >> pnm.width >> pnm.height;
  const bool bitmap = magic == "P1";
  int maxValue = 1;
  if (!bitmap) in >> maxValue;
  const std::size_t samples = static_cast<std::size_t>(pnm.width) * pnm.height * (bitmap ? 1 : 3);
  std::vector<int> values;
  if (bitmap) {
    // Bits may stand without spaces between them.
    char c;
    while (values.size() < samples && in.get(c))
      if (c == '0' || c == '1') values.push_back(c - '0');
  } else {
    int v;
    while (values.size() < samples && in >> v) values.push_back(v);
  }
  if (values.size() != samples || maxValue != (bitmap ? 1 : 255)) return {};
  for (int v : values) {
    if (bitmap) {
      // 1 is black.
      const std::uint8_t g = v ? 0 : 255;
      pnm.rgb.insert(pnm.rgb.end(), {g, g, g});
    } else {
      pnm.rgb.push_back(static_cast<std::uint8_t>(v));
    }
  }
  return pnm;
}

class PicturesFilesTest : public Mosk::DAL::Testing::DalTest {
 protected:
  std::shared_ptr<DAL::Document> OpenPdf(const fs::path& path) {
    return std::shared_ptr<DAL::Document>(Open(path, false, "").release());
  }

  static std::unique_ptr<PDF::Document> Drawn(const std::shared_ptr<DAL::Document>& pdf, std::int32_t formMode,
                                              const Options& options = {}) {
    auto document = std::make_unique<PDF::Document>(options, pdf, 0, nullptr);
    document->GetPDFDrawer()->DrawThePage(1, 1, false, false, false, formMode, nullptr);
    return document;
  }

  static std::vector<const Token*> PageTokens(const PDF::Document& document, std::int32_t kind) {
    std::vector<const Token*> found;
    const auto page = document.GetPage(1);
    for (const Token* t = page->tokenizer ? page->tokenizer->firstToken : nullptr; t; t = t->next)
      if (!t->isBlank && t->kind == kind) found.push_back(t);
    return found;
  }

  // Runs a Python script written to the scratch folder with `arguments`; its output.
  std::string Python(const std::string& name, const std::string& script, const std::string& arguments) {
    const fs::path path = WriteScratch(name, script);
    return RunCommand("/usr/bin/python3 " + ShellQuote(path) + " " + arguments);
  }
};

// ---- pictures made by img2pdf ----

// Each picture's fill_image of the first page of `mutool draw -F trace`: the page height and the
// placement matrix.
struct PicturesTrace {
  double pageHeight = 0;
  std::vector<std::vector<double>> transforms;
};

PicturesTrace PicturesReadTrace(const fs::path& pdf) {
  const std::string xml = RunCommand("mutool draw -F trace -o - " + ShellQuote(pdf) + " 1 2>/dev/null");
  PicturesTrace trace;
  std::smatch m;
  if (std::regex_search(xml, m, std::regex("mediabox=\"([^\"]+)\""))) {
    std::istringstream box(m[1].str());
    double x0, y0, x1, y1;
    box >> x0 >> y0 >> x1 >> y1;
    trace.pageHeight = y1 - y0;
  }
  const std::regex image("<fill_image [^>]*transform=\"([^\"]+)\"");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), image); it != std::sregex_iterator(); ++it) {
    std::istringstream numbers((*it)[1].str());
    std::vector<double> t(6);
    for (double& v : t) numbers >> v;
    trace.transforms.push_back(t);
  }
  return trace;
}

TEST_F(PicturesFilesTest, Img2pdfPagesMatchTraceAndSource) {
  for (const char* tool : {"img2pdf", "pnmtopng", "pnmtoplainpnm", "pngtopam", "mutool"})
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " missing";
  // A 64 x 48 RGB picture whose samples all differ from their neighbours, and a 40 x 32 bitmap
  // of diagonal stripes.
  std::string ppm = "P6\n64 48\n255\n";
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) ppm += {char(x * 4), char(y * 5), char((x * y) % 256)};
  std::string pbm = "P4\n40 32\n";
  for (int y = 0; y < 32; ++y) {
    for (int byte = 0; byte < 5; ++byte) {
      int bits = 0;
      for (int k = 0; k < 8; ++k) bits = bits << 1 | ((byte * 8 + k + y) % 3 == 0 ? 1 : 0);
      pbm += char(bits);
    }
  }
  const fs::path ppmPath = WriteScratch("rgb.ppm", ppm), pbmPath = WriteScratch("stripes.pbm", pbm);
  const fs::path png = scratch_ / "rgb.png";
  RunCommand("pnmtopng " + ShellQuote(ppmPath) + " > " + ShellQuote(png));
  struct Case {
    fs::path source;
    std::string reader;  // netpbm's reading of the source, as a plain picture
  };
  const Case cases[] = {
      {png, "pngtopam " + ShellQuote(png) + " | pnmtoplainpnm"},
      {pbmPath, "pnmtoplainpnm " + ShellQuote(pbmPath)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.filename().string());
    const fs::path pdfPath = scratch_ / (c.source.stem().string() + ".pdf");
    RunCommand("img2pdf " + ShellQuote(c.source) + " -o " + ShellQuote(pdfPath) + " 2>/dev/null");
    const PicturesPnm truth = PicturesReadPlain(RunCommand(c.reader));
    ASSERT_GT(truth.width, 0);
    const PicturesTrace trace = PicturesReadTrace(pdfPath);
    ASSERT_EQ(trace.transforms.size(), 1u);
    const std::vector<double>& t = trace.transforms[0];

    const auto document = Drawn(OpenPdf(pdfPath), 1);
    const auto objects = PageTokens(*document, Token::kObject);
    ASSERT_EQ(objects.size(), 1u);
    // The placement mutool reports, in the page's top-down space.
    const double height = document->GetPage(1)->GetHeight(true);
    EXPECT_NEAR(objects[0]->left, t[4], 0.01);
    EXPECT_NEAR(objects[0]->right, t[4] + t[0], 0.01);
    EXPECT_NEAR(objects[0]->top, height - (t[5] + t[3]), 0.01);
    EXPECT_NEAR(objects[0]->baseline, height - t[5], 0.01);
    EXPECT_NEAR(trace.pageHeight, height, 0.01);
    EXPECT_EQ(objects[0]->cropLeft, 0);
    EXPECT_EQ(objects[0]->cropWidth, 1);

    ASSERT_NE(objects[0]->object, nullptr);
    const auto image = std::static_pointer_cast<PDF::Image>(objects[0]->object);
    const auto converter = image->CreateConverter(0, nullptr, false, 0);
    ASSERT_NE(converter, nullptr);
    ASSERT_EQ(converter->GetWidth(), truth.width);
    ASSERT_EQ(converter->GetHeight(), truth.height);
    int wrong = 0;
    for (int y = 0; y < truth.height; ++y) {
      const std::uint8_t* row = converter->GetPixels() + static_cast<std::int64_t>(y) * converter->GetRowBytes();
      for (int x = 0; x < truth.width * 3; ++x)
        if (row[x] != truth.rgb[(static_cast<std::size_t>(y) * truth.width) * 3 + x]) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
}

// ---- form fields ----

// The fields of page 1 as `qpdf --json` shows them, one line each: name, type, widget Rect,
// choices.
constexpr const char* kPicturesFieldsScript = R"(import json, subprocess, sys
d = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=acroform", "--json-key=qpdf", sys.argv[1]],
                              capture_output=True, check=True).stdout)
objects = d["qpdf"][1]
for f in d["acroform"]["fields"]:
    if f["pageposfrom1"] != 1:
        continue
    rect = objects["obj:" + f["annotation"]["object"]]["value"]["/Rect"]
    print((f["fullname"] or "-").replace(" ", "_"), f["fieldtype"], " ".join("%.3f" % r for r in rect), *["|" + c for c in f["choices"]])
)";

// Copies of a form file changed by hand: with a flipping cm before its content, and with a
// signature field and a push button turned by MK /R 90 added to its first page.
constexpr const char* kPicturesFormCopiesScript = R"(import sys, pikepdf
source, flipped, extra = sys.argv[1:4]
pdf = pikepdf.open(source)
page = pdf.pages[0]
height = float(page.mediabox[3])
page.contents_add(pdf.make_stream(b"1 0 0 -1 0 %f cm" % height), prepend=True)
pdf.save(flipped)
pdf = pikepdf.open(source)
page = pdf.pages[0]
for kind, extra_keys in (("/Sig", {}), ("/Btn", {"/Ff": 65536, "/MK": pikepdf.Dictionary({"/R": 90})})):
    field = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Widget,
        FT=pikepdf.Name(kind), T=pikepdf.String("added" + kind[1:]), Rect=[300, 100, 400, 130], **{k[1:]: v for k, v in extra_keys.items()}))
    page.obj.Annots.append(field)
    pdf.Root.AcroForm.Fields.append(field)
pdf.save(extra)
)";

TEST_F(PicturesFilesTest, FormFieldsMatchQpdf) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  if (RunCommand("/usr/bin/python3 -c 'import pikepdf; print(1)'") != "1\n") GTEST_SKIP() << "pikepdf missing";
  const fs::path writer = PicturesData("layout/forms.pdf");
  std::vector<fs::path> files = {writer, PicturesData("typed/libreoffice-fields.pdf")};
  for (std::size_t k = 0, n = files.size(); k < n; ++k) {
    const fs::path flipped = scratch_ / ("flipped" + std::to_string(k) + ".pdf");
    const fs::path extra = scratch_ / ("extra" + std::to_string(k) + ".pdf");
    Python("copies.py", kPicturesFormCopiesScript,
           ShellQuote(files[k]) + " " + ShellQuote(flipped) + " " + ShellQuote(extra));
    ASSERT_TRUE(fs::exists(flipped) && fs::exists(extra));
    files.push_back(flipped);
    files.push_back(extra);
  }
  const std::map<std::string, std::int32_t> types = {{"/Tx", 2}, {"/Btn", 1}, {"/Ch", 3}};
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::istringstream lines(Python("fields.py", kPicturesFieldsScript, ShellQuote(file)));
    std::vector<std::string> theirs, ours;
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string name, type, choice;
      double r[4];
      fields >> name >> type >> r[0] >> r[1] >> r[2] >> r[3];
      // No control token for a signature or a turned widget.
      if (type == "/Sig" || name.rfind("added", 0) == 0) continue;
      char text[160];
      std::snprintf(text, sizeof text, "%d %.2f %.2f", types.count(type) ? types.at(type) : -1,
                    std::min(r[0], r[2]), std::max(r[1], r[3]));
      std::string entry = text;
      while (fields >> choice) entry += " " + choice;
      theirs.push_back(entry);
    }
    const auto document = Drawn(OpenPdf(file), 2);
    const double height = document->GetPage(1)->GetHeight(true);
    for (const Token* t : PageTokens(*document, Token::kControl)) {
      const auto* control = dynamic_cast<const ControlToken*>(t);
      ASSERT_NE(control, nullptr);
      char text[160];
      std::snprintf(text, sizeof text, "%d %.2f %.2f", control->controlType, static_cast<double>(control->left),
                    height - control->top);
      std::string entry = text;
      if (control->controlType == ControlToken::kChoice) {
        for (const std::u16string& option : control->texts) entry += " |" + std::string(option.begin(), option.end());
      }
      ours.push_back(entry);
    }
    std::sort(theirs.begin(), theirs.end());
    std::sort(ours.begin(), ours.end());
    EXPECT_FALSE(ours.empty());
    EXPECT_EQ(ours, theirs);
  }
}

TEST_F(PicturesFilesTest, WriterFormControls) {
  const auto pdf = OpenPdf(PicturesData("layout/forms.pdf"));
  const auto document = Drawn(pdf, 2);
  struct Expect {
    std::int32_t type, style, group;
    std::vector<std::u16string> texts;
  };
  // Text field, multi-line field, the lone check box, two radio groups of two, list box, combo
  // box, push button (Writer writes its caption empty).
  const std::vector<Expect> expected = {
      {2, 0, 0, {}},
      {2, ControlToken::kMultiLine, 0, {}},
      {1, ControlToken::kCheckBox, 0, {u"Yes"}},
      {1, ControlToken::kRadioButton, 1, {u"small"}},
      {1, ControlToken::kRadioButton, 1, {u"Off"}},
      {1, ControlToken::kRadioButton, 2, {u"Off"}},
      {1, ControlToken::kRadioButton, 2, {u"blue"}},
      {3, 0, 0, {u"Apple", u"Banana", u"Cherry"}},
      {3, ControlToken::kCombo | ControlToken::kEditable, 0, {u"Oslo", u"Lima", u"Perth"}},
      {1, ControlToken::kPushButton, 0, {u"", u""}},
  };
  const auto controls = PageTokens(*document, Token::kControl);
  ASSERT_EQ(controls.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(k);
    const auto* control = dynamic_cast<const ControlToken*>(controls[k]);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->controlType, expected[k].type);
    EXPECT_EQ(control->style, expected[k].style);
    EXPECT_EQ(control->selection, expected[k].group);
    EXPECT_EQ(control->texts, expected[k].texts);
  }
  EXPECT_TRUE(PageTokens(*document, Token::kObject).empty());

  // Asked for in form mode 3, the page is drawn again and the fields are pictures of their
  // appearances; and back.
  document->SelectAllPages();
  document->GetPDFDrawer()->DrawSelectedPage(1, false, false, nullptr, 3);
  EXPECT_TRUE(PageTokens(*document, Token::kControl).empty());
  EXPECT_EQ(PageTokens(*document, Token::kObject).size(), expected.size());
  document->GetPDFDrawer()->DrawSelectedPage(1, false, false, nullptr, 2);
  EXPECT_EQ(PageTokens(*document, Token::kControl).size(), expected.size());
  EXPECT_TRUE(PageTokens(*document, Token::kObject).empty());
}

// ---- web links ----

// The URI of every Link annotation of a file as `qpdf --json` shows it, one a line.
constexpr const char* kPicturesUrisScript = R"(import json, subprocess, sys
d = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", sys.argv[1]],
                              capture_output=True, check=True).stdout)
objects = d["qpdf"][1]
value = lambda v: objects["obj:" + v]["value"] if isinstance(v, str) and v.endswith(" R") else v
for key, entry in objects.items():
    o = entry.get("value")
    if isinstance(o, dict) and o.get("/Subtype") == "/Link":
        action = value(o.get("/A", {}))
        if action.get("/S") == "/URI":
            print(value(action["/URI"])[2:])
)";

// pdflayout -bbox: each word that lies in a link, with its address.
std::map<std::string, std::string> PicturesLinkedWords(const fs::path& pdf) {
  const std::string out =
      RunCommand(ShellQuote(Velmora::Testing::Paths::PdfLayout()) + " -bbox " + ShellQuote(pdf));
  std::map<std::string, std::string> linked;
  const std::regex word("^WORD \\S+ \\S+ \\S+ \\S+ \"([^\"]*)\" link=\"([^\"]*)\"$");
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, word)) linked[m[1].str()] = m[2].str();
  }
  return linked;
}

TEST_F(PicturesFilesTest, WriterLinks) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const fs::path file = PicturesData("layout/links.pdf");
  std::istringstream uris(Python("uris.py", kPicturesUrisScript, ShellQuote(file)));
  std::multiset<std::string> theirs;
  for (std::string line; std::getline(uris, line);) theirs.insert(line);
  // The source's addresses; the internal link is no web link.
  EXPECT_EQ(theirs, (std::multiset<std::string>{"http://example.com/plain", "https://example.org/secure?x=1",
                                                "mailto:someone@example.net", "http://www.example.info/"}));
  Options options;
  options.SetProcessHyperLinks(true);
  const auto document = Drawn(OpenPdf(file), 1, options);
  std::multiset<std::string> ours;
  for (const auto& area : document->GetPDFPage(1)->linkAreas) ours.insert(area.address);
  EXPECT_EQ(ours, theirs);

  // The link texts carry their addresses, on the page as made and turned by a quarter.
  const fs::path turned = scratch_ / "turned.pdf";
  RunCommand("qpdf --rotate=+90 " + ShellQuote(file) + " " + ShellQuote(turned));
  const std::map<std::string, std::string> expected = {{"plain", "http://example.com/plain"},
                                                       {"secure", "https://example.org/secure?x=1"},
                                                       {"write", "mailto:someone@example.net"},
                                                       {"www.example.info", "http://www.example.info/"}};
  for (const fs::path& pdf : {file, turned}) {
    SCOPED_TRACE(pdf.filename().string());
    EXPECT_EQ(PicturesLinkedWords(pdf), expected);
  }
}

// ---- the content analyser ----

// Per page of a file: whether pdftotext finds text other than white space, and whether
// pdfimages lists an image.
std::vector<std::string> PicturesPeerContent(const fs::path& pdf) {
  const std::string text = RunCommand("pdftotext -q " + ShellQuote(pdf) + " -");
  std::vector<std::string> pages;
  std::vector<bool> hasText;
  bool any = false;
  for (char c : text) {
    if (c == '\f') {
      hasText.push_back(any);
      any = false;
    } else if (!std::isspace(static_cast<unsigned char>(c))) {
      any = true;
    }
  }
  std::set<int> imagePages;
  std::istringstream list(RunCommand("pdfimages -q -list " + ShellQuote(pdf)));
  std::string line;
  std::getline(list, line);
  std::getline(list, line);
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    int page = 0;
    if (fields >> page) imagePages.insert(page);
  }
  for (std::size_t p = 0; p < hasText.size(); ++p)
    pages.push_back("CONTENT text=" + std::string(hasText[p] ? "1" : "0") +
                    " images=" + (imagePages.count(static_cast<int>(p) + 1) ? "1" : "0"));
  return pages;
}

TEST(PicturesAnalyserFilesTest, AnswersAgreeWithPdftotextAndPdfimages) {
  if (!HaveTool("pdftotext") || !HaveTool("pdfimages")) GTEST_SKIP() << "poppler-utils missing";
  std::vector<fs::path> files;
  for (const char* folder : {"layout", "document", "typed", "typed/images"}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(PicturesData(folder)))
      if (entry.is_regular_file() && entry.path().extension() == ".pdf") files.push_back(entry.path());
  }
  // Encrypted fixtures need a password the tools are not given.
  std::erase_if(files, [](const fs::path& file) { return file.stem().string().find("aes") != std::string::npos; });
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 1u);
  // One pdflayout run for all the files (its start costs more than most of them); each file's
  // lines follow its FILE line.
  std::string command = ShellQuote(Velmora::Testing::Paths::PdfLayout()) + " -objects";
  for (const fs::path& file : files) command += " " + ShellQuote(file);
  std::map<std::string, std::vector<std::string>> answers;
  std::istringstream lines(RunCommand(command));
  std::string current;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("FILE ", 0) == 0) current = line.substr(5);
    if (line.rfind("CONTENT ", 0) == 0) answers[current].push_back(line);
  }
  bool sawImages = false;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const std::vector<std::string> theirs = PicturesPeerContent(file);
    const std::vector<std::string>& ours = answers[file.string()];
    EXPECT_EQ(ours, theirs);
    for (const std::string& page : theirs) sawImages = sawImages || page.find("images=1") != std::string::npos;
  }
  EXPECT_TRUE(sawImages);
}

TEST_F(PicturesFilesTest, ScanMayNeedOcrTextDoesNot) {
  if (!HaveTool("pdftoppm") || !HaveTool("img2pdf")) GTEST_SKIP() << "pdftoppm or img2pdf missing";
  const fs::path words = PicturesData("document/words.pdf");
  // Four pages of the five-page text, rendered at 150 dpi and made into a PDF of pictures.
  RunCommand("pdftoppm -q -r 150 -gray -f 1 -l 4 " + ShellQuote(words) + " " + ShellQuote(scratch_ / "scan"));
  std::vector<fs::path> pages;
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch_ / ""))
    if (entry.path().extension() == ".pgm") pages.push_back(entry.path());
  std::sort(pages.begin(), pages.end());
  ASSERT_EQ(pages.size(), 4u);
  std::string list;
  for (const fs::path& page : pages) list += " " + ShellQuote(page);
  const fs::path scan = scratch_ / "scan.pdf";
  RunCommand("img2pdf" + list + " -o " + ShellQuote(scan) + " 2>/dev/null");
  const auto scanned = std::make_unique<PDF::Document>(Options{}, OpenPdf(scan), 1, nullptr);
  EXPECT_TRUE(scanned->MayNeedOCR());

  const auto text = std::make_unique<PDF::Document>(Options{}, OpenPdf(words), 1, nullptr);
  EXPECT_FALSE(text->MayNeedOCR());
  text->AnalyzePages(nullptr);
  EXPECT_FALSE(text->MayNeedOCR());
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
