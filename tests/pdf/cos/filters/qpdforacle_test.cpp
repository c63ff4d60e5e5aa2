// Decodes every stream of real PDFs whose filters are ASCIIHex, ASCII85, RunLength, LZW or
// Flate (with predictors) and compares the result with qpdf's decoding of the same stream.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "pdf/cos/filters/ascii85.h"
#include "pdf/cos/filters/asciihex.h"
#include "pdf/cos/filters/flate.h"
#include "pdf/cos/filters/lzw.h"
#include "pdf/cos/filters/predictor.h"
#include "pdf/cos/filters/runlength.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/cos/filters/filtertestsupport.h"
#include "tests/pdf/cos/filters/imagetestsupport.h"
#include "tests/pdf/cos/filters/minijson.h"
#include "tests/pdf/cos/filters/qpdfjson.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/corpus/oraclecache.h"

namespace Velmora::Mosk::COS::Filter {
namespace {

namespace fs = std::filesystem;
using Testing::Bytes;
using Testing::Json;
using Testing::JsonToObject;
using Testing::Std;

using Velmora::Testing::HaveTool;
using Velmora::Testing::ReadFile;
using Velmora::Testing::ShellQuote;

// qpdf's exit codes: 0 success, 3 success with warnings.
bool RunQpdf(const std::string& arguments) {
  return Velmora::Testing::ExitsWith("qpdf " + arguments, {0, 3});
}

// Resolves references among filter parameters from qpdf's object list.
struct JsonDocument {
  const Json* objects;
  ObjectPtr ReadIndirectObject(const Object& reference) const {
    const std::string key = "obj:" + std::to_string(reference.GetObjectNumber()) + " " +
                            std::to_string(reference.GetGeneration()) + " R";
    const Json* entry = objects->Find(key);
    const Json* value = entry ? entry->Find("value") : nullptr;
    return value ? JsonToObject(*value) : Object::NewNull();
  }
};

std::vector<ObjectPtr> AsList(const ObjectPtr& value, std::size_t count) {
  std::vector<ObjectPtr> list;
  if (value && value->IsArray()) {
    for (std::uint32_t i = 0; i < value->GetArray().GetCount(); ++i) list.push_back(value->GetArray().Get(i));
  } else if (value) {
    list.push_back(value);
  }
  if (!value) list.resize(count);
  return list;
}

struct Tally {
  std::map<std::string, int> filters;  // decoded streams per filter name
  std::set<std::int64_t> predictors;
  int streams = 0;
  std::vector<std::string> failures;
};

// Runs our filters over one stream as qpdf saw it. Returns false when a filter is not ours.
bool Decode(String& data, const ObjectPtr& filter, const ObjectPtr& parms, const DocPtr& document,
            Tally& tally) {
  const std::vector<ObjectPtr> filters = AsList(filter, 0);
  std::vector<ObjectPtr> params = AsList(parms, filters.size());
  if (params.size() != filters.size()) return false;
  for (const ObjectPtr& f : filters) {
    if (!f->IsName()) return false;
    const std::string_view n(f->GetName().data(), f->GetName().size());
    if (n != "ASCIIHexDecode" && n != "ASCII85Decode" && n != "RunLengthDecode" && n != "LZWDecode" &&
        n != "FlateDecode") {
      return false;
    }
  }
  for (std::size_t i = 0; i < filters.size(); ++i) {
    const std::string name = ToStdString(filters[i]->GetName());
    ObjectPtr p = document.Resolve(params[i]);
    if (p && !p->IsDictionary()) p = nullptr;
    if (name == "ASCIIHexDecode") ASCIIHexDecode(data);
    if (name == "ASCII85Decode") ASCII85Decode(data);
    if (name == "RunLengthDecode") RunLengthDecode(data);
    if (name == "LZWDecode") LZWDecode(data, document, p);
    if (name == "FlateDecode") FlateDecode(data);
    if (name == "LZWDecode" || name == "FlateDecode") {
      PredictorDecode(data, document, p);
      tally.predictors.insert(ReadIntParameter(document, p, "Predictor", 1));
    }
    ++tally.filters[name];
  }
  return true;
}

// qpdf's JSON of a committed fixture at `level`, stream data inline.
Testing::QpdfJson FixtureJson(const fs::path& pdf, const std::string& level) {
  Testing::QpdfJson json;
  int status = -1;
  const std::string out = Velmora::Testing::CachedOracle(
      {"qpdf --json=2 --json-key=qpdf --decode-level=" + level + " --json-stream-data=inline " +
           ShellQuote(pdf.string()),
       {pdf},
       {"qpdf"}},
      &status);
  if (status != 0 && status != 3) return json;
  try {
    json.root = Testing::JsonReader::Parse(out);
    json.ok = true;
  } catch (const std::exception& e) {
    json.problem = e.what();
  }
  return json;
}

// Compares every stream of `name` that qpdf decodes and whose filters are all ours: `raw` is
// qpdf's JSON with no decoding, `dec` with its specialized decoding.
void CompareWithQpdf(const std::string& name, const Testing::QpdfJson& raw, const Testing::QpdfJson& dec,
                     Tally& tally) {
  for (const Testing::QpdfJson* json : {&raw, &dec}) {
    if (!json->problem.empty()) tally.failures.push_back(name + ": " + json->problem);
  }
  if (!raw.ok || !dec.ok) return;  // qpdf cannot read it either
  const Json* rawObjects = raw.Objects();
  const Json* decObjects = dec.Objects();
  if (!rawObjects || !decObjects) return;
  JsonDocument lookup{rawObjects};
  const DocPtr document(&lookup);
  for (const auto& [key, entry] : rawObjects->members) {
    const Json* stream = entry.Find("stream");
    const Json* decEntry = decObjects->Find(key);
    const Json* decStream = decEntry ? decEntry->Find("stream") : nullptr;
    if (!stream || !decStream || !Testing::StreamDataOf(*stream) || !Testing::StreamDataOf(*decStream)) continue;
    const Json* dict = stream->Find("dict");
    const Json* filter = dict ? dict->Find("/Filter") : nullptr;
    if (!filter || decStream->Find("dict")->Find("/Filter")) continue;  // not filtered, or qpdf could not
    const Json* parms = dict->Find("/DecodeParms");
    String data = Bytes(Testing::StreamBytes(*stream));
    try {
      if (!Decode(data, document.Resolve(JsonToObject(*filter)), parms ? JsonToObject(*parms) : nullptr, document,
                  tally)) {
        continue;
      }
    } catch (const Error& e) {
      tally.failures.push_back(name + " " + key + ": " + e.ToString());
      continue;
    }
    ++tally.streams;
    if (Std(data) != Testing::StreamBytes(*decStream)) {
      tally.failures.push_back(name + " " + key + ": decoded bytes differ from qpdf's");
    }
  }
}

class QpdfOracleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    // The default buffer size: these are real streams, not capacity tests.
    const Error started = Initialize();
    ASSERT_EQ(started.GetCode(0), 0) << started.ToString();
    work_ = fs::temp_directory_path() / ("quarlin-filters-" + std::to_string(::getpid()));
  }
  void TearDown() override {
    fs::remove_all(work_);
    UnInitialize();
  }
  fs::path work_;
};

TEST_F(QpdfOracleTest, FixtureStreamsDecodeAsQpdfDecodesThem) {
  Tally tally;
  for (const char* name : {"handmade.pdf", "objectstreams.pdf", "img2pdf.pdf", "ghostscript.pdf"}) {
    const fs::path pdf = fs::path(QUARLIN_TEST_DATA_DIR) / "filters" / name;
    CompareWithQpdf(pdf.string(), FixtureJson(pdf, "none"), FixtureJson(pdf, "specialized"), tally);
  }
  for (const std::string& failure : tally.failures) ADD_FAILURE() << failure;
  // The fixtures hold every filter and every predictor family.
  for (const char* filter :
       {"ASCIIHexDecode", "ASCII85Decode", "RunLengthDecode", "LZWDecode", "FlateDecode"}) {
    EXPECT_GT(tally.filters[filter], 0) << filter;
  }
  for (std::int64_t predictor : {1, 2, 11, 12, 15})
    EXPECT_TRUE(tally.predictors.count(predictor)) << predictor;
  EXPECT_GE(tally.streams, 40);
}

// The shared corpus of real-world PDFs takes minutes; run it with QUARLIN_FILTER_CORPUS=1.
QUARLIN_CORPUS_CHECK_F(QpdfOracleTest, CorpusStreamsDecodeAsQpdfDecodesThem, "samples", "pdfium", "text", "pdfminer",
                       "qpdf", "jbig2", "encrypted") {
  if (!std::getenv("QUARLIN_FILTER_CORPUS")) GTEST_SKIP() << "set QUARLIN_FILTER_CORPUS=1 to run";
  Tally tally;
  CompareWithQpdf(file.Path().string(), Testing::QpdfJsonOf(file, "none"), Testing::QpdfJsonOf(file, "specialized"),
                  tally);
  // Known, deliberate differences: qpdf passes a PNG row tagged above 4 through under
  // predictor 15, where it is an error here; and it ignores predictor parameters whose rows
  // it finds unreasonably long, where they apply here.
  const std::set<std::string> expected = {"png-filters-1-column.pdf", "issue-1688b.pdf"};
  if (!expected.count(file.Name())) {
    for (const std::string& failure : tally.failures) ADD_FAILURE() << failure;
  }
  Velmora::Testing::CorpusTally("streams", tally.streams);
}

// Our encoders' output, put into a PDF, decodes in qpdf to the original bytes.
TEST_F(QpdfOracleTest, OurEncodingsDecodeInQpdf) {
  std::string content;
  while (content.size() < 40000)
    content += "q 1 0 0 1 72 " + std::to_string(content.size() % 700) + " cm Q\n";
  content += Testing::NoiseBytes(30000, 9);  // enough new codes to restart the LZW table
  const std::pair<const char*, void (*)(String&)> encoders[] = {
      {"ASCIIHexDecode", &ASCIIHexEncode},   {"ASCII85Decode", &ASCII85Encode},
      {"RunLengthDecode", &RunLengthEncode}, {"LZWDecode", &LZWEncode},
      {"FlateDecode", &FlateEncode},
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  offsets.push_back(pdf.size());
  pdf += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /FilterTests [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] >>\nendobj\n";
  offsets.push_back(pdf.size());
  pdf += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
  for (std::size_t i = 0; i < std::size(encoders); ++i) {
    String data = Bytes(content);
    encoders[i].second(data);
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 3) + " 0 obj\n<< /Length " + std::to_string(data.size()) + " /Filter /" +
           encoders[i].first + " >>\nstream\n" + Std(data) + "\nendstream\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t off : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  fs::create_directories(work_);
  const fs::path file = work_ / "encoded.pdf";
  std::ofstream(file, std::ios::binary) << pdf;

  for (std::size_t i = 0; i < std::size(encoders); ++i) {
    const fs::path decoded = work_ / "decoded";
    ASSERT_TRUE(RunQpdf("--decode-level=specialized --show-object=" + std::to_string(i + 3) +
                        " --filtered-stream-data " + ShellQuote(file.string()) + " > " +
                        ShellQuote(decoded.string())));
    EXPECT_TRUE(ReadFile(decoded) == content) << encoders[i].first;
  }
}

}  // namespace
}  // namespace Velmora::Mosk::COS::Filter
