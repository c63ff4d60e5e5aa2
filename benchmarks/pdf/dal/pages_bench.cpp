// Opening a document of thousands of pages and reading every page's number, media and crop
// boxes and rotation through page handles, beside pdfinfo printing the same boxes and
// rotations for the same file. The file is written here as a two-level page tree (nodes of
// 50 pages holding the inherited MediaBox and Rotate) and rewritten by qpdf into object
// streams, so that both readers meet the layout of a real producer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include "benchmarks/common/benchpdf.h"
#include "pdf/dal/document.h"
#include "pdf/dal/page.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

using namespace Velmora::Mosk;

namespace {

constexpr int kPagesPerNode = 50;

std::string MakeFile(int pages) {
  Velmora::Benchmarks::PdfWriter pdf;
  const int nodes = (pages + kPagesPerNode - 1) / kPagesPerNode;
  // 1 catalog, 2 root, 3 .. 2+nodes the nodes, then the pages, then one shared content.
  const int firstNode = 3, firstPage = firstNode + nodes, content = firstPage + pages;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int n = 0; n < nodes; ++n) kids += std::to_string(firstNode + n) + " 0 R ";
  pdf.Add("<< /Type /Pages /Count " + std::to_string(pages) + " /MediaBox [0 0 595 842] /Kids [" + kids +
          "] >>");
  for (int n = 0; n < nodes; ++n) {
    std::string pageKids;
    const int first = n * kPagesPerNode, last = std::min(pages, first + kPagesPerNode);
    for (int p = first; p < last; ++p) pageKids += std::to_string(firstPage + p) + " 0 R ";
    pdf.Add("<< /Type /Pages /Parent 2 0 R /Count " + std::to_string(last - first) + " /Rotate " +
            std::to_string((n % 4) * 90) + (n % 2 ? " /MediaBox [0 0 612 792]" : "") + " /Kids [" + pageKids +
            "] >>");
  }
  for (int p = 0; p < pages; ++p) {
    const int node = firstNode + p / kPagesPerNode;
    pdf.Add("<< /Type /Page /Parent " + std::to_string(node) + " 0 R /Contents " + std::to_string(content) +
            " 0 R" + (p % 7 == 0 ? " /CropBox [10 10 500 700]" : "") + (p % 11 == 0 ? " /Rotate 180" : "") +
            " >>");
  }
  pdf.Add("<< /Length 8 >>\nstream\n0 0 m S\n\nendstream");
  return pdf.Finish();
}

// The file of `pages` pages, made once per size in the temporary folder through qpdf.
// The files made so far, removed when the program ends.
struct MadeFiles {
  std::map<int, std::filesystem::path> paths;
  ~MadeFiles() {
    std::error_code ec;
    for (const auto& [pages, path] : paths) std::filesystem::remove(path, ec);
  }
};

std::filesystem::path FileOf(int pages) {
  static MadeFiles files;
  auto& made = files.paths;
  const auto found = made.find(pages);
  if (found != made.end()) return found->second;
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const std::filesystem::path path = folder / ("quarlin-pages-" + std::to_string(pages) + ".pdf");
  {
    const Velmora::Benchmarks::TempFile raw("quarlin-pages-" + std::to_string(pages) + "-raw.pdf",
                                            MakeFile(pages));
    const std::string command = "qpdf --object-streams=generate '" + raw.Path().string() + "' '" +
                                path.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
  }
  made.emplace(pages, path);
  return path;
}

void BM_OpenAndReadEveryPage(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const std::filesystem::path path = FileOf(pages);
  if (path.empty()) {
    state.SkipWithError("qpdf could not make the input file");
    return;
  }
  const std::string temp = std::filesystem::temp_directory_path().string() + "/";
  if (!DAL::Initialize({QUARLIN_DATA_DIR}, temp, nullptr, 1, 3, 6, false).IsEmpty()) {
    state.SkipWithError("start-up failed");
    return;
  }
  for (auto _ : state) try {
      DAL::Document document(std::make_shared<IO::File>(path.string(), false, true), nullptr, DAL::DocumentOptions{});
      double sum = 0;
      const auto handles = document.GetPages();
      for (const auto& page : handles) {
        sum += page->GetPageNo();
        const DAL::Rect media = page->GetMediaBox();
        const DAL::Rect crop = page->GetCropBox();
        sum += media.x2 + media.y2 + crop.x1 + crop.y2 + page->GetRotation();
      }
      if (static_cast<int>(handles.size()) != pages) {
        state.SkipWithError("wrong page count");
        break;
      }
      benchmark::DoNotOptimize(sum);
    } catch (const Error& e) {
      state.SkipWithError(e.ToString().c_str());
      break;
    }
  state.SetItemsProcessed(state.iterations() * pages);
  DAL::UnInitialize();
}
BENCHMARK(BM_OpenAndReadEveryPage)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// pdfinfo printing every page's boxes and rotation of the same file.
void BM_PeerPdfinfoBoxes(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const std::filesystem::path path = FileOf(pages);
  if (path.empty()) {
    state.SkipWithError("qpdf could not make the input file");
    return;
  }
  const std::string line =
      "pdfinfo -f 1 -l " + std::to_string(pages) + " -box '" + path.string() + "' >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(line.c_str()) != 0) {
      state.SkipWithError(("failed: " + line).c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_PeerPdfinfoBoxes)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
