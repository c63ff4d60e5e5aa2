// Name trees of 100,000 entries: reading every name of an EmbeddedFiles tree and of a
// Dests tree through nodes loaded on first use (1,000 leaves of 100 pairs under 10 middle
// nodes), beside qpdf listing the same attachments and pdfinfo the same destinations.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "benchmarks/common/benchpdf.h"
#include "pdf/io/file.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/limits.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/document.h"
#include "pdf/typed/navigation/dictionaryname.h"
#include "pdf/typed/startup.h"

using namespace Velmora::Mosk;

namespace {

constexpr int kLeaves = 1000;
constexpr int kPairsPerLeaf = 100;
constexpr int kMiddles = 10;
// kLeaves must divide evenly by kMiddles: the writer gives each middle kLeaves / kMiddles leaves,
// so a remainder would leave leaves without a parent and the count in ReadNames would fall short
// of kEntries.
constexpr int kEntries = kLeaves * kPairsPerLeaf;

// One page and a tree under the name dictionary's `key`: attachments are indirect /Filespec
// dictionaries with a small embedded file each; destinations direct arrays to the page.
std::string MakeFile(bool files) {
  Velmora::Benchmarks::PdfWriter pdf;
  // Zero padding makes byte order equal numeric order, which a name tree needs for its sorted
  // names and limits: entry 42 gives n000042, which sorts before n000100.
  const auto key = [](int i) {
    char text[16];
    std::snprintf(text, sizeof text, "n%06d", i);
    return std::string(text);
  };
  // References are written as numbers worked out in advance, so the order of the Add calls is
  // fixed: an object added or moved here shifts every number after it.
  pdf.Add("<< /Type /Catalog /Pages 2 0 R /Names 4 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] >>");
  // 4: the name dictionary, 5: the root, 6 .. 5+kMiddles: middles, then the leaves.
  const int firstMiddle = 6, firstLeaf = firstMiddle + kMiddles;
  // With the constants above, leaves are objects 16 to 1015 and values start at 1016. Entry i has
  // its file specification at 1016 + 2 * i and its stream right after, so entry 3 uses 1022 and
  // 1023.
  const int firstValue = firstLeaf + kLeaves;
  pdf.Add(std::string("<< /") + (files ? "EmbeddedFiles" : "Dests") + " 5 0 R >>");
  std::string kids;
  for (int m = 0; m < kMiddles; ++m) kids += std::to_string(firstMiddle + m) + " 0 R ";
  pdf.Add("<< /Kids [ " + kids + "] >>");
  const int leavesPerMiddle = kLeaves / kMiddles;
  for (int m = 0; m < kMiddles; ++m) {
    std::string children;
    for (int l = 0; l < leavesPerMiddle; ++l)
      children += std::to_string(firstLeaf + m * leavesPerMiddle + l) + " 0 R ";
    // Limits are inclusive. Middle 2 spans entries 20000 to 29999, and leaf 250 below it holds
    // 25000 to 25099.
    const int first = m * leavesPerMiddle * kPairsPerLeaf,
              last = (m + 1) * leavesPerMiddle * kPairsPerLeaf - 1;
    pdf.Add("<< /Kids [ " + children + "] /Limits [ (" + key(first) + ") (" + key(last) + ") ] >>");
  }
  for (int l = 0; l < kLeaves; ++l) {
    std::string pairs;
    for (int p = 0; p < kPairsPerLeaf; ++p) {
      const int i = l * kPairsPerLeaf + p;
      pairs += "(" + key(i) + ") ";
      // The modulo keeps the top coordinate within the page height of 792: entry 800 points to 8.
      pairs += files ? std::to_string(firstValue + 2 * i) + " 0 R "
                     : "[ 3 0 R /XYZ 0 " + std::to_string(i % 792) + " 0 ] ";
    }
    pdf.Add("<< /Names [ " + pairs + "] /Limits [ (" + key(l * kPairsPerLeaf) + ") (" +
            key(l * kPairsPerLeaf + kPairsPerLeaf - 1) + ") ] >>");
  }
  if (files) {
    // Each pass adds the specification first and its stream second, matching the two-number stride
    // the leaves refer to.
    for (int i = 0; i < kEntries; ++i) {
      pdf.Add("<< /Type /Filespec /F (" + key(i) + ".txt) /EF << /F " +
              std::to_string(firstValue + 2 * i + 1) + " 0 R >> >>");
      // The two bytes of data are x and a newline; the second newline only separates them from
      // endstream.
      pdf.Add("<< /Type /EmbeddedFile /Length 2 >>\nstream\nx\n\nendstream");
    }
  }
  return pdf.Finish();
}

// Visits every pair below `root` once: no recursion, each indirect node once, bounded depth.
template <class Node, class Visit>
void Walk(const Sarn::SwapablePtr<Node>& root, Visit&& visit) {
  std::set<std::pair<std::int64_t, std::uint16_t>> visited;
  std::vector<std::pair<Sarn::SwapablePtr<Node>, int>> pending{{root, 0}};
  while (!pending.empty()) {
    // The pair is moved into locals before the pop, so node stays valid once its slot on the stack
    // is gone.
    auto [node, depth] = std::move(pending.back());
    pending.pop_back();
    if (node.IsNull() || depth > Limits::kMaxNestingDepth) continue;
    // Direct nodes have no object number to remember, so only the depth limit bounds them. A kid
    // that points back to an ancestor fails the emplace and is dropped.
    if (node.IsIndirect() && !visited.emplace(node.GetObjNum(), node.GetGenNum()).second) continue;
    for (const auto& pair : node->Names) visit(pair);
    // Kids are pushed last to first, so the first kid is popped next and the pairs arrive in tree
    // order.
    for (auto kid = node->Kids.rbegin(); kid != node->Kids.rend(); ++kid)
      pending.emplace_back(*kid, depth + 1);
  }
}

void ReadNames(benchmark::State& state, bool files) {
  Sarn::Initialize();
  const std::string text = MakeFile(files);
  String bytes(text.data(), text.size());
  // The try block is the whole loop body, so a break in it or in the handler ends the benchmark
  // loop. A new document per iteration means that nodes loaded by the previous one are not reused;
  // it and its handles are gone before UnInitialize runs.
  for (auto _ : state) try {
      auto stream = std::make_shared<IO::StringBuffer>(&bytes);
      Sarn::Document doc(stream, nullptr, nullptr, 10);
      auto catalog = doc.GetCatalogPtr().Cast<Sarn::Dictionary_Catalog>();
      std::size_t names = 0, bytesOfNames = 0;
      const auto count = [&](const auto& pair) {
        ++names;
        bytesOfNames += pair.first.size();
      };
      if (files) {
        Walk(catalog->Names->EmbeddedFiles, count);
      } else {
        Walk(catalog->Names->Dests, count);
      }
      // A walk cut short by a null node or the depth limit would look fast, so a wrong count turns
      // the run into an error.
      if (names != kEntries) {
        state.SkipWithError("wrong number of names");
        break;
      }
      benchmark::DoNotOptimize(bytesOfNames);
    } catch (const Error& e) {
      state.SkipWithError(e.ToString().c_str());
      break;
    }
  state.SetItemsProcessed(state.iterations() * kEntries);
  Sarn::UnInitialize();
}

void BM_NameTreeEmbeddedFiles(benchmark::State& state) { ReadNames(state, true); }
void BM_NameTreeDests(benchmark::State& state) { ReadNames(state, false); }
BENCHMARK(BM_NameTreeEmbeddedFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameTreeDests)->Unit(benchmark::kMillisecond);

// The peer tools on the same files: qpdf listing the attachments, pdfinfo the destinations.
void RunPeer(benchmark::State& state, bool files, const char* command) {
  // The file is written once, before the command is timed, with the same content that ReadNames
  // parses from memory.
  const Velmora::Benchmarks::TempFile file(
      files ? "quarlin-nametree-files.pdf" : "quarlin-nametree-dests.pdf", MakeFile(files));
  Velmora::Benchmarks::RunCommand(state,
                                  std::string(command) + " '" + file.Path().string() + "' >/dev/null 2>&1");
  state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_PeerQpdfListAttachments(benchmark::State& state) { RunPeer(state, true, "qpdf --list-attachments"); }
void BM_PeerPdfinfoDests(benchmark::State& state) { RunPeer(state, false, "pdfinfo -dests"); }
// The work happens in a child process, which this process's CPU time leaves out, so wall time is
// used.
BENCHMARK(BM_PeerQpdfListAttachments)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PeerPdfinfoDests)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
