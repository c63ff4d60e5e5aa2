// A page of 2,000 markup annotations, half of them replies to the other half: listing the
// page's top-level annotations, and asking every annotation for its replies on the file opened
// anew (the first reply search indexes the page's replies by the annotation they answer, kept
// while the document does not change; the others read the index). Beside them, pikepdf doing
// the same two walks over the same file in Python.
//
// Removal: a page of 4,000 annotations, 2,000 of them one reply chain, removed from the
// chain's root with everything that hangs on it; beside it, pikepdf collecting the same chain
// by IRT and rewriting Annots without it (timed inside Python, the file already open).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "benchmarks/common/benchpdf.h"
#include "pdf/dal/annotation.h"
#include "pdf/dal/document.h"
#include "pdf/dal/page.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

namespace {

namespace Mosk = Velmora::Mosk;
namespace DAL = Velmora::Mosk::DAL;

constexpr int kAnnotations = 2000;

// Objects: 1 catalog, 2 page tree, 3 page, then the annotations: even ones squares, odd ones
// text replies to the square before them.
std::string MakeAnnotationsFile() {
  Velmora::Benchmarks::PdfWriter pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::string annots;
  for (int i = 0; i < kAnnotations; ++i) annots += std::to_string(4 + i) + " 0 R ";
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>");
  for (int i = 0; i < kAnnotations; ++i) {
    const std::string rect = " /Rect [" + std::to_string(i % 600) + " " + std::to_string(i % 780) + " " +
                             std::to_string(i % 600 + 10) + " " + std::to_string(i % 780 + 10) + "]";
    if (i % 2 == 0) {
      pdf.Add("<< /Type /Annot /Subtype /Square /P 3 0 R" + rect +
              " /C [1 0 0] /T (Author) /Contents (Square " + std::to_string(i) + ") >>");
    } else {
      pdf.Add("<< /Type /Annot /Subtype /Text /P 3 0 R" + rect + " /IRT " + std::to_string(3 + i) +
              " 0 R /T (Reviewer) /Contents (Reply) >>");
    }
  }
  return pdf.Finish();
}

const std::filesystem::path& BenchFile() {
  static const Velmora::Benchmarks::TempFile file("quarlin-annotations-bench.pdf", MakeAnnotationsFile());
  return file.Path();
}

void BM_EnumerateAnnotations(benchmark::State& state) {
  Velmora::Benchmarks::OverFirstPage(state, BenchFile(), [](benchmark::State& s, DAL::Page& page) {
    const auto list = page.EnumerateAnnotations();
    if (list.size() != kAnnotations / 2) s.SkipWithError("wrong count");
    benchmark::DoNotOptimize(list.data());
  });
  state.SetItemsProcessed(state.iterations() * kAnnotations);
}
BENCHMARK(BM_EnumerateAnnotations)->Unit(benchmark::kMillisecond);

void BM_RepliesOfEveryAnnotation(benchmark::State& state) {
  Velmora::Benchmarks::OverFreshFirstPage(state, BenchFile(), [](benchmark::State& s, DAL::Page& page) {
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
  const Velmora::Benchmarks::TempFile script("quarlin-annotations-peer.py", program);
  Velmora::Benchmarks::RunCommand(
      state, "/usr/bin/python3 '" + script.Path().string() + "' '" + BenchFile().string() + "'");
}
BENCHMARK(BM_PeerPikepdfReplies)->Unit(benchmark::kMillisecond);

constexpr int kChain = 2000;
constexpr int kPageAnnotations = 4000;

// Objects: 1 catalog, 2 page tree, 3 page, then the annotations: even places the chain (each a
// reply to the one before it, the first its root), odd places squares.
std::string MakeChainFile() {
  Velmora::Benchmarks::PdfWriter pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::string annots;
  for (int i = 0; i < kPageAnnotations; ++i) annots += std::to_string(4 + i) + " 0 R ";
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>");
  for (int i = 0; i < kPageAnnotations; ++i) {
    const std::string rect = " /Rect [" + std::to_string(i % 600) + " " + std::to_string(i % 780) + " " +
                             std::to_string(i % 600 + 10) + " " + std::to_string(i % 780 + 10) + "]";
    if (i % 2 == 1) {
      pdf.Add("<< /Type /Annot /Subtype /Square /P 3 0 R" + rect + " /C [1 0 0] >>");
    } else if (i == 0) {
      pdf.Add("<< /Type /Annot /Subtype /Text /P 3 0 R" + rect + " /T (Author) /Contents (Root) >>");
    } else {
      pdf.Add("<< /Type /Annot /Subtype /Text /P 3 0 R" + rect + " /IRT " + std::to_string(4 + i - 2) +
              " 0 R /T (Reviewer) /Contents (Reply) >>");
    }
  }
  return pdf.Finish();
}

const std::filesystem::path& ChainFile() {
  static const Velmora::Benchmarks::TempFile file("quarlin-annotations-chain.pdf", MakeChainFile());
  return file.Path();
}

// Each iteration opens the file afresh (not timed) and times RemoveAnnotation of the root.
void BM_RemoveReplyChain(benchmark::State& state) {
  const std::string temp = std::filesystem::temp_directory_path().string() + "/";
  if (!DAL::Initialize({QUARLIN_DATA_DIR}, temp, nullptr, 1, 3, 6, false).IsEmpty()) {
    state.SkipWithError("start-up failed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    {
      DAL::Document document(std::make_shared<Mosk::IO::File>(ChainFile().string(), false, true), nullptr,
                             DAL::DocumentOptions{});
      const DAL::PageHandle page = document.GetPages().at(0);
      const auto root = page->CreateAnnotation((*page->GetDictionary()->Annots)[0].second);
      state.ResumeTiming();
      try {
        if (page->RemoveAnnotation(root) != kChain) state.SkipWithError("wrong count");
      } catch (const Mosk::Error& e) {
        state.SkipWithError(e.ToString().c_str());
      }
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  DAL::UnInitialize();
  state.SetItemsProcessed(state.iterations() * kChain);
}
BENCHMARK(BM_RemoveReplyChain)->Unit(benchmark::kMillisecond);

// pikepdf: with the file open, collect the root and, repeatedly, every annotation whose IRT
// is a collected one (a visited set by object number), then set Annots to the rest. Python
// prints the seconds of that part; the benchmark reports them as its own time.
void BM_PeerPikepdfRemoveReplyChain(benchmark::State& state) {
  const std::string program =
      "import pikepdf, sys, time\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "page = pdf.pages[0].obj\n"
      "start = time.perf_counter()\n"
      "annots = list(page.Annots)\n"
      "members = {}\n"
      "for a in annots:\n"
      "  if '/IRT' in a: members.setdefault(a.IRT.objgen, []).append(a.objgen)\n"
      "taken = {annots[0].objgen}\n"
      "pending = [annots[0].objgen]\n"
      "while pending:\n"
      "  for m in members.get(pending.pop(), []):\n"
      "    if m not in taken: taken.add(m); pending.append(m)\n"
      "page.Annots = pikepdf.Array([a for a in annots if a.objgen not in taken])\n"
      "elapsed = time.perf_counter() - start\n"
      "assert len(taken) == " +
      std::to_string(kChain) +
      "\n"
      "print(elapsed)\n";
  const Velmora::Benchmarks::TempFile script("quarlin-annotations-chain-peer.py", program);
  const std::string command = "/usr/bin/python3 '" + script.Path().string() + "' '" + ChainFile().string() + "'";
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    double seconds = -1;
    if (pipe == nullptr || std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
    if (pipe != nullptr && pclose(pipe) != 0) seconds = -1;
    if (seconds < 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations() * kChain);
}
BENCHMARK(BM_PeerPikepdfRemoveReplyChain)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
