// A page of 2,000 markup annotations, half of them replies to the other half: listing the
// page's top-level annotations, and asking every annotation for its replies. Each reply
// search walks the whole page, so the second is quadratic in the page's annotations. Beside
// them, pikepdf doing the same two walks over the same file in Python.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "pdf/dal/annotation.h"
#include "pdf/dal/document.h"
#include "pdf/dal/page.h"
#include "pdf/dal/startup.h"
#include "pdf/io/file.h"

namespace {

namespace Mosk = Velmora::Mosk;
namespace DAL = Velmora::Mosk::DAL;

constexpr int kAnnotations = 2000;

// Objects: 1 catalog, 2 page tree, 3 page, then the annotations: even ones squares, odd ones
// text replies to the square before them.
std::string MakeAnnotationsFile() {
  std::string out = "%PDF-1.7\n";
  std::vector<std::size_t> offsets{0};
  const auto add = [&](const std::string& body) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size() - 1) + " 0 obj\n" + body + "\nendobj\n";
  };
  add("<< /Type /Catalog /Pages 2 0 R >>");
  add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::string annots;
  for (int i = 0; i < kAnnotations; ++i) annots += std::to_string(4 + i) + " 0 R ";
  add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>");
  for (int i = 0; i < kAnnotations; ++i) {
    const std::string rect = " /Rect [" + std::to_string(i % 600) + " " + std::to_string(i % 780) + " " +
                             std::to_string(i % 600 + 10) + " " + std::to_string(i % 780 + 10) + "]";
    if (i % 2 == 0) {
      add("<< /Type /Annot /Subtype /Square /P 3 0 R" + rect + " /C [1 0 0] /T (Author) /Contents (Square " +
          std::to_string(i) + ") >>");
    } else {
      add("<< /Type /Annot /Subtype /Text /P 3 0 R" + rect + " /IRT " + std::to_string(3 + i) +
          " 0 R /T (Reviewer) /Contents (Reply) >>");
    }
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n";
  char line[32];
  for (std::size_t i = 1; i < offsets.size(); ++i) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[i]);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size()) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

struct AnnotationsFile {
  std::filesystem::path path;
  AnnotationsFile() {
    path = std::filesystem::temp_directory_path() / "quarlin-annotations-bench.pdf";
    const std::string text = MakeAnnotationsFile();
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
      std::fwrite(text.data(), 1, text.size(), out);
      std::fclose(out);
    }
  }
  ~AnnotationsFile() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

const std::filesystem::path& BenchFile() {
  static AnnotationsFile file;
  return file.path;
}

// Runs `body` over the first page of a freshly opened document once per iteration.
template <class Body>
void OverThePage(benchmark::State& state, Body body) {
  const std::string temp = std::filesystem::temp_directory_path().string() + "/";
  if (!DAL::Initialize({QUARLIN_DATA_DIR}, temp, nullptr, 1, 3, 6, false).IsEmpty()) {
    state.SkipWithError("start-up failed");
    return;
  }
  {
    DAL::Document document(std::make_shared<Mosk::IO::File>(BenchFile().string(), false, true), nullptr,
                           DAL::DocumentOptions{});
    const DAL::PageHandle page = document.GetPages().at(0);
    for (auto _ : state) try {
        body(state, *page);
      } catch (const Mosk::Error& e) {
        state.SkipWithError(e.ToString().c_str());
        break;
      }
  }
  DAL::UnInitialize();
}

void BM_EnumerateAnnotations(benchmark::State& state) {
  OverThePage(state, [](benchmark::State& s, DAL::Page& page) {
    const auto list = page.EnumerateAnnotations();
    if (list.size() != kAnnotations / 2) s.SkipWithError("wrong count");
    benchmark::DoNotOptimize(list.data());
  });
  state.SetItemsProcessed(state.iterations() * kAnnotations);
}
BENCHMARK(BM_EnumerateAnnotations)->Unit(benchmark::kMillisecond);

void BM_RepliesOfEveryAnnotation(benchmark::State& state) {
  OverThePage(state, [](benchmark::State& s, DAL::Page& page) {
    const auto annots = page.GetDictionary()->Annots;
    std::size_t replies = 0;
    for (std::size_t i = 0; i < annots->size(); ++i)
      replies += page.CreateAnnotation((*annots)[i].second)->GetReplays().size();
    if (replies != kAnnotations / 2) s.SkipWithError("wrong reply count");
  });
  state.SetItemsProcessed(state.iterations() * kAnnotations);
}
BENCHMARK(BM_RepliesOfEveryAnnotation)->Unit(benchmark::kMillisecond);

// pikepdf: open, list the annotations without IRT, and for every annotation scan the page
// for those whose IRT is it.
void BM_PeerPikepdfReplies(benchmark::State& state) {
  const std::filesystem::path script = std::filesystem::temp_directory_path() / "quarlin-annotations-peer.py";
  {
    const std::string program =
        "import pikepdf, sys\n"
        "pdf = pikepdf.open(sys.argv[1])\n"
        "annots = list(pdf.pages[0].obj.Annots)\n"
        "top = [a for a in annots if '/IRT' not in a]\n"
        "gens = [a.objgen for a in annots]\n"
        "irts = [a.IRT.objgen if '/IRT' in a else None for a in annots]\n"
        "replies = sum(1 for g in gens for t in irts if t == g)\n"
        "assert len(top) == " +
        std::to_string(kAnnotations / 2) + " and replies == " + std::to_string(kAnnotations / 2) + "\n";
    std::FILE* out = std::fopen(script.c_str(), "wb");
    if (!out) {
      state.SkipWithError("cannot write the peer script");
      return;
    }
    std::fwrite(program.data(), 1, program.size(), out);
    std::fclose(out);
  }
  const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + BenchFile().string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
  }
  std::error_code ec;
  std::filesystem::remove(script, ec);
}
BENCHMARK(BM_PeerPikepdfReplies)->Unit(benchmark::kMillisecond);

}  // namespace
