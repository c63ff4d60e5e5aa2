// Image and form XObjects of real files, with poppler and qpdf as oracles: every image
// pdfimages lists has its size, depth, colour family, mask kind and soft mask; every
// appearance form has the BBox, Matrix and Resources qpdf shows; and images, halftones and
// OPI dictionaries marked modified come through a full save as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/cos/document.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/io/file.h"
#include "pdf/typed/document.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/resources/dictionaryopi13.h"
#include "pdf/typed/resources/halftone.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/typed/resources/streamxobjectimage.h"
#include "pdf/typed/resources/validators.h"
#include "pdf/typed/startup.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/io/scratchfolder.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/corpus/oraclecache.h"
#include "tests/pdf/corpus/pythonoracle.h"
#include "tests/pdf/typed/roundtripkit.h"
#include "tests/pdf/typed/storefiles.h"
#include "tests/pdf/typed/typedoracles.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::OpenStore;

namespace fs = std::filesystem;
using Velmora::Testing::HaveTool;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

const fs::path kImages = fs::path(QUARLIN_TEST_DATA_DIR) / "typed/images";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

template <class T>
SwapablePtr<T> Indirect(Document& doc, std::int64_t number, int generation) {
  return GetSwapablePtr<T>(&doc, COS::Object::NewReference(number, static_cast<std::uint16_t>(generation)),
                           false);
}

// The colour column of pdfimages for a colour-space family.
const char* PopplerColor(std::uint32_t family) {
  static constexpr const char* kNames[] = {"gray", "rgb",   "cmyk", "gray", "rgb", "lab",
                                           "icc",  "index", "-",    "sep",  "devn"};
  return family < std::size(kNames) ? kNames[family] : "?";
}

// "width height color bpc" of an image as the typed object holds it.
std::string Describe(const Stream_XObject_Image& image) {
  std::string color = "-";
  if (!image.ImageMask && image.ColorSpace.IsNotNull()) color = PopplerColor(image.ColorSpace->FamilyCode);
  return std::to_string(image.Width) + " " + std::to_string(image.Height) + " " + color + " " +
         std::to_string(image.BitsPerComponent);
}

// Images of the corpus whose data is damaged on purpose: the store cannot decode them, so
// they cannot be built; pdfimages lists them from their dictionaries alone.
const std::map<std::string, std::string> kUndecodable = {
    {"bug_603518.pdf", "DCTDecode"},
};

// What `pdfimages -list` shows of `pdf`, once per file and build; empty when it fails.
std::string ImageList(const fs::path& pdf) {
  int status = -1;
  const std::string list =
      Velmora::Testing::CachedOracle({"pdfimages -list " + ShellQuote(pdf), {pdf}, {"pdfimages"}}, &status);
  return status == 0 ? list : "";
}

std::string ImageList(const Velmora::Testing::CorpusFile& file) {
  int status = -1;
  const std::string list = Velmora::Testing::CachedOracle(file, "pdfimages -list " + ShellQuote(file.Path()),
                                                          {"pdfimages"}, &status);
  return status == 0 ? list : "";
}

// Compares every image of `list` (what pdfimages lists in `pdf`) with the typed image of
// `doc` (nullptr when the file does not open); returns how many.
int CompareImages(const fs::path& pdf, const std::string& list, Document* doc) {
  const std::vector<std::string> rows = Lines(list);
  if (rows.size() < 2 || !doc) return 0;
  int compared = 0;
  for (std::size_t i = 2; i < rows.size(); ++i) {
    std::istringstream row(rows[i]);
    std::string page, num, type, width, height, color, comp, bpc, enc, interp, object, generation;
    row >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >> object >>
        generation;
    // Inline images have no object.
    if (object.empty() || object.find_first_not_of("0123456789") != std::string::npos || object == "0")
      continue;
    SCOPED_TRACE(pdf.filename().string() + ": " + rows[i]);
    try {
      SwapablePtr<Stream_XObject_Image> image =
          Indirect<Stream_XObject_Image>(*doc, std::stoll(object), std::stoi(generation));
      // pdfimages names a soft mask or a stencil Mask by the image that holds it.
      if (type == "smask") image = image->SMask;
      if (type == "mask") image = image->Mask;
      if (image.IsNull()) {
        ADD_FAILURE() << "no such image";
        continue;
      }
      EXPECT_EQ(image->ImageMask, type == "stencil" || type == "mask");
      EXPECT_EQ(Describe(*image), width + " " + height + " " + color + " " + bpc);
      const ImageCheck check = ValidateImage(image);
      EXPECT_TRUE(check.usable) << check.reason.ToString();
      ++compared;
    } catch (const Error& e) {
      const auto known = kUndecodable.find(pdf.filename().string());
      if (known == kUndecodable.end() || Testing::DescribeError(e).find(known->second) == std::string::npos)
        ADD_FAILURE() << Testing::DescribeError(e);
    }
  }
  return compared;
}

std::vector<fs::path> PdfsIn(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".pdf") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

class XObjectFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Initialize(Testing::LayerFolder()).IsEmpty()); }
  void TearDown() override { EXPECT_TRUE(UnInitialize().IsEmpty()); }

  QuarlinTest::ScratchFolder files_;
};

TEST_F(XObjectFilesTest, ImagesOfTheFixturesReadAsPdfimagesListsThem) {
  if (!HaveTool("pdfimages")) GTEST_SKIP() << "pdfimages missing";
  int images = 0;
  for (const fs::path& pdf : PdfsIn(kImages)) {
    std::unique_ptr<Document> doc;
    try {
      doc = OpenStore(pdf, "");
    } catch (const Error&) {
    }
    const int compared = CompareImages(pdf, ImageList(pdf), doc.get());
    EXPECT_GT(compared, 0) << pdf;
    images += compared;
  }
  // Gray, RGB, CMYK, palette, 16-bit, Group 4, and an image with its soft mask.
  EXPECT_EQ(images, 8);
}

QUARLIN_CORPUS_CHECK_F(XObjectFilesTest, ImagesOfTheCorpusReadAsPdfimagesListsThem, "samples", "pdfium") {
  if (!HaveTool("pdfimages")) GTEST_SKIP() << "pdfimages missing";
  // Nothing is compared in a file the store does not open: pdfimages, which spends seconds on
  // some of the damaged ones, is not asked then.
  Document* doc = Testing::SharedStore(file, "");
  if (!doc) return;
  const std::string list = ImageList(file);
  if (list.empty()) return;
  Velmora::Testing::CorpusTally("images", CompareImages(file.Path(), list, doc));
}

QUARLIN_CORPUS_CHECK_F(XObjectFilesTest, ImagesAndFormsRoundTripThroughTheKit, "samples", "pdfium", "data:typed") {
  Testing::CorpusOptions options;
  // Written only when set.
  options.defaults = {"ImageMask", "Interpolate", "Decode"};
  Velmora::Testing::CorpusTally("images", Testing::RunCorpusFile<Stream_XObject_Image>(file, options).objects);
  options.defaults = {"Matrix"};  // written only when it is not the identity
  Velmora::Testing::CorpusTally("forms", Testing::RunCorpusFile<Stream_XObject_Form>(file, options).objects);
}

QUARLIN_CORPUS_TOTALS(XObjectFilesRoundTrip) {
  EXPECT_GT(totals.Get("XObjectFilesTest.ImagesAndFormsRoundTripThroughTheKit", "images"), 0);
  EXPECT_GT(totals.Get("XObjectFilesTest.ImagesAndFormsRoundTripThroughTheKit", "forms"), 0);
}

// ---- Appearance forms ----

// For every appearance stream of `pdf` (the streams under /N, /D and /R of every /AP,
// directly or in a dictionary of states), qpdf's view: "number generation | bbox |
// matrix | resources", numbers with four decimals, "-" for an absent BBox or Matrix.
constexpr const char* kAppearanceScript = R"PY(
import json, sys
objects = json.load(sys.stdin)["qpdf"][1]
def value(key):
    entry = objects.get(key)
    if entry is None: return None
    return entry["stream"]["dict"] if "stream" in entry else entry.get("value")
def numbers(v):
    if not isinstance(v, list): return "-"
    return " ".join("%.4f" % float(x) for x in v)
seen = set()
for key in list(objects):
    if not key.startswith("obj:"): continue
    d = value(key)
    if not isinstance(d, dict) or not isinstance(d.get("/AP"), (dict, str)): continue
    ap = d["/AP"] if isinstance(d["/AP"], dict) else value("obj:" + d["/AP"])
    if not isinstance(ap, dict): continue
    for state in ("/N", "/D", "/R"):
        v = ap.get(state)
        refs = [v] if isinstance(v, str) and v.endswith(" R") else []
        if isinstance(v, str) and v.endswith(" R") and "stream" not in objects.get("obj:" + v, {}):
            sub = value("obj:" + v)
            refs = [x for x in sub.values() if isinstance(x, str) and x.endswith(" R")] if isinstance(sub, dict) else []
        elif isinstance(v, dict):
            refs = [x for x in v.values() if isinstance(x, str) and x.endswith(" R")]
        for r in refs:
            entry = objects.get("obj:" + r, {})
            if "stream" not in entry or r in seen: continue
            seen.add(r)
            s = entry["stream"]["dict"]
            num, gen, _ = r.split()
            print(num, gen, "|", numbers(s.get("/BBox")), "|", numbers(s.get("/Matrix")), "|",
                  int("/Resources" in s))
)PY";

std::string Numbers(const double* values, std::size_t count) {
  std::string out;
  char buffer[40];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(buffer, sizeof buffer, "%s%.4f", i ? " " : "", values[i]);
    out += buffer;
  }
  return out;
}

// Form exports and annotated files of the corpus and of the fixtures.
bool HasAppearanceForms(const Velmora::Testing::CorpusFile& file) {
  static const std::set<std::string> kSamples = {"libreoffice-form.pdf", "annotated_pdf.pdf", "pdflatex-forms.pdf"};
  static const std::set<std::string> kFixtures = {"libreoffice-fields.pdf", "annotations.pdf",
                                                  "annotations-objstm.pdf"};
  return (file.Folder() == "samples" ? kSamples : kFixtures).count(file.Name()) != 0;
}

QUARLIN_CORPUS_CHECK_F(XObjectFilesTest, AppearanceFormsReadAsQpdfShowsThem, "samples", "data:typed") {
  if (!HasAppearanceForms(file)) return;
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  int forms = 0;
  {
    const fs::path& pdf = file.Path();
    SCOPED_TRACE(pdf.filename().string());
    const std::vector<std::string> rows = Lines(Velmora::Testing::RunPython(kAppearanceScript, Testing::QpdfJsonView(file, "", false)));
    Document* doc = Testing::SharedStore(file, "");
    ASSERT_NE(doc, nullptr) << "does not open";
    for (const std::string& row : rows) {
      std::istringstream in(row);
      std::int64_t number = 0;
      int generation = 0;
      in >> number >> generation;
      try {
        SwapablePtr<Stream_XObject_Form> form = Indirect<Stream_XObject_Form>(*doc, number, generation);
        std::string bbox = "-";
        if (form->BBox.IsNotNull()) {
          const Rectangle& r = *form->BBox;
          const double box[] = {r.LLx.ToDouble(), r.LLy.ToDouble(), r.URx.ToDouble(), r.URy.ToDouble()};
          bbox = Numbers(box, 4);
        }
        // qpdf shows a Matrix only when the file has one; an identity one is not told apart.
        const std::size_t bar = row.find('|', row.find('|') + 1);
        const bool fileHasMatrix = row.compare(bar, 4, "| - ") != 0;
        std::string matrix = Numbers(form->Matrix.data(), 6);
        if (!fileHasMatrix && form->Matrix == Stream_XObject_Form::kIdentity) matrix = "-";
        EXPECT_EQ(std::to_string(number) + " " + std::to_string(generation) + " | " + bbox + " | " + matrix +
                      " | " + std::to_string(int(form->Resources.IsNotNull())),
                  row);
        ++forms;
      } catch (const Error& e) {
        ADD_FAILURE() << row << ": " << Testing::DescribeError(e);
      }
    }
  }
  Velmora::Testing::CorpusTally("forms", forms);
}

QUARLIN_CORPUS_TOTALS(XObjectFilesAppearanceForms) {
  const std::int64_t forms = totals.Get("XObjectFilesTest.AppearanceFormsReadAsQpdfShowsThem", "forms");
  if (forms == 0) GTEST_SKIP() << "corpus missing";
  EXPECT_GT(forms, 10);
}

// ---- A full save ----

// The objects of `pdf` that are images, halftones or OPI dictionaries, as qpdf shows them:
// "number generation kind" then one line per key, "/Key value" in qpdf's JSON (stream data
// decoded; the keys of the stream's encoding left out).
constexpr const char* kObjectScript = R"PY(
import json, sys, base64
objects = json.load(sys.stdin)["qpdf"][1]
for key in sorted(objects):
    if not key.startswith("obj:"): continue
    entry = objects[key]
    d = entry["stream"]["dict"] if "stream" in entry else entry.get("value")
    if not isinstance(d, dict): continue
    kind = "image" if d.get("/Subtype") == "/Image" else "halftone" if d.get("/Type") == "/Halftone" else \
           "opi" if d.get("/Type") == "/OPI" else None
    if kind is None: continue
    print(key[4:].replace(" R", ""), kind)
    # Numbers by value: a real written back as 1 for 1.0 is the same number.
    def same(v):
        if isinstance(v, bool): return v
        if isinstance(v, (int, float)): return "%.6g" % v
        if isinstance(v, list): return [same(x) for x in v]
        if isinstance(v, dict): return {k: same(x) for k, x in v.items()}
        return v
    for k in sorted(d):
        if k in ("/Length", "/Filter", "/DecodeParms"): continue
        print("  ", k, json.dumps(same(d[k]), sort_keys=True))
    if "stream" in entry:
        print("   data", base64.b64decode(entry["stream"].get("data", "")).hex())
)PY";

// `cached`: the file is a committed fixture, whose qpdf view the oracle cache keeps.
std::string ObjectsOf(const fs::path& pdf, const std::string& password, bool cached) {
  const std::string option = password.empty() ? "" : " --password=" + ShellQuote(password);
  const std::string command = "qpdf --json=2 --json-key=qpdf --json-stream-data=inline --decode-level=generalized" +
                              option + " " + ShellQuote(pdf);
  return Velmora::Testing::RunPython(
      kObjectScript, cached ? Velmora::Testing::CachedOracle({command, {pdf}, {"qpdf"}}) : RunCommand(command));
}

TEST_F(XObjectFilesTest, ImagesHalftonesAndOpiDictionariesSurviveAFullSave) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  for (const char* name : {"xobjects.pdf", "xobjects-objstm.pdf", "xobjects-aes.pdf"}) {
    SCOPED_TRACE(name);
    const std::string password = std::string(name).find("-aes") != std::string::npos ? "u" : "";
    const fs::path source = fs::path(QUARLIN_TEST_DATA_DIR) / "typed" / name;
    const fs::path target = files_.Path() / name;
    const std::string before = ObjectsOf(source, password, true);
    ASSERT_NE(before.find("image"), std::string::npos);
    ASSERT_NE(before.find("halftone"), std::string::npos);
    ASSERT_NE(before.find("opi"), std::string::npos);
    ASSERT_NE(before.find("/Mask [\"0\", \"10\", \"20\", \"30\", \"40\", \"50\"]"), std::string::npos);
    ASSERT_NE(before.find("/Width \"0\""), std::string::npos);
    {
      std::unique_ptr<Document> doc = OpenStore(source, password);
      int modified = 0;
      for (const std::string& line : Lines(before)) {
        if (line.empty() || line[0] == ' ') continue;
        std::istringstream in(line);
        std::int64_t number = 0;
        int generation = 0;
        std::string kind;
        in >> number >> generation >> kind;
        if (kind == "image") {
          SwapablePtr<Stream_XObject_Image> image = Indirect<Stream_XObject_Image>(*doc, number, generation);
          image.MakeWritable();
          if (image->Width != 0) {
            EXPECT_TRUE(image->Mask.IsNull());
          }
        } else if (kind == "halftone") {
          Indirect<Halftone>(*doc, number, generation).MakeWritable();
        } else {
          Indirect<Dictionary_OPI_1_3>(*doc, number, generation).MakeWritable();
        }
        ++modified;
      }
      EXPECT_EQ(modified, 6);
      // Images are written with lossless Flate, so that qpdf can decode what is compared.
      doc->GetFileStructure()->GetEncodingSettings().imageCompressionMode = 0;
      doc->SaveTo(std::make_shared<IO::File>(target.string(), true, false));
    }
    int status = -1;
    RunCommand(
        "qpdf --check" + (password.empty() ? std::string() : " --password=u") + " " + ShellQuote(target),
        &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ObjectsOf(target, password, false), before);
  }
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
