// Opening a large file (20,000 objects in object streams behind a cross-reference stream)
// and reading every object, beside "qpdf --check" on the same file when qpdf is there.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "benchmarks/common/benchpdf.h"
#include "pdf/cos/document.h"
#include "pdf/cos/startup.h"
#include "pdf/io/file.h"

using namespace Velmora::Mosk;
namespace fs = std::filesystem;

namespace {

constexpr int kObjects = 20000;

// The folder of the generated files, removed when the program ends.
struct WorkFolder {
  fs::path path = fs::temp_directory_path() / ("quarlin-document-bench-" + std::to_string(::getpid()));
  ~WorkFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// A plain file of kObjects small dictionaries, turned into object streams by qpdf; the
// plain file itself when qpdf is missing.
const fs::path& LargeFile() {
  static const fs::path path = [] {
    static const WorkFolder folder;
    const fs::path& dir = folder.path;
    fs::create_directories(dir);
    Velmora::Benchmarks::PdfWriter pdf("1.5");
    pdf.Add("<< /Type /Catalog /Pages 2 0 R /Items 3 0 R >>");
    pdf.Add("<< /Type /Pages /Kids [] /Count 0 >>");
    std::string items = "[";
    for (int i = 0; i < kObjects; ++i) items += std::to_string(i + 4) + " 0 R ";
    pdf.Add(items + "]");
    for (int i = 0; i < kObjects; ++i)
      pdf.Add("<< /Index " + std::to_string(i) + " /Name /Item /Text (text of the item) >>");
    const std::string out = pdf.Finish();
    const fs::path plain = dir / "plain.pdf";
    std::ofstream(plain, std::ios::binary) << out;
    const fs::path packed = dir / "objstm.pdf";
    const std::string command =
        "qpdf --object-streams=generate '" + plain.string() + "' '" + packed.string() + "' > /dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? packed : plain;
  }();
  return path;
}

void BM_OpenAndReadEveryObject(benchmark::State& state) {
  if (!COS::Initialize().IsEmpty()) {
    state.SkipWithError("the file layer does not start");
    return;
  }
  const fs::path& file = LargeFile();
  std::int64_t objects = 0;
  try {
    for (auto _ : state) {
      auto stream = std::make_shared<IO::File>(file.string(), false, true);
      COS::Document document(COS::DocumentOptions{}, stream, false, nullptr, 0);
      COS::Document::ObjectIdList ids;
      document.GetIndirectObjectList(ids);
      for (const auto& [number, generation] : ids) {
        benchmark::DoNotOptimize(
            document.ReadIndirectObjectOrDefault(static_cast<std::int64_t>(number), generation));
      }
      objects = static_cast<std::int64_t>(ids.size());
    }
  } catch (const Error& error) {
    state.SkipWithError(error.ToString().c_str());
  }
  state.counters["objects"] = static_cast<double>(objects);
  COS::UnInitialize();
}
BENCHMARK(BM_OpenAndReadEveryObject)->Unit(benchmark::kMillisecond);

// The same file through "qpdf --check", for comparison (process start included).
void BM_QpdfCheck(benchmark::State& state) {
  if (std::system("qpdf --version > /dev/null 2>&1") != 0) {
    state.SkipWithError("qpdf is not installed");
    return;
  }
  const std::string command = "qpdf --check '" + LargeFile().string() + "' > /dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_QpdfCheck)->Unit(benchmark::kMillisecond);

}  // namespace
