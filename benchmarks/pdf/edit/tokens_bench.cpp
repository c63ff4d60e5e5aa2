// Moving images with content tokens: a page that paints 200 images, each in its own q, cm,
// Do, Q; every iteration opens an undo step and moves each image in turn, so each edit walks
// the page's operators backwards to its cm and forwards over its block. Reported per edit.
// Beside it, pikepdf (qpdf underneath) doing the same moves on the same page through its
// parsed operator list, each edit followed by writing the content out again, timed inside
// the Python process and reported per edit.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/pdf/content/peerscript.h"
#include "pdf/content/content.h"
#include "pdf/core/core.h"
#include "pdf/core/pagetree.h"
#include "pdf/edit/imagetoken.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "pdf/typed/dictionarycatalog.h"

using namespace Velmora::Mosk;
namespace fs = std::filesystem;

namespace {

const fs::path kFixture = fs::path(QUARLIN_TEST_DATA_DIR) / "contenttokens" / "images200.pdf";

void BM_MoveEachOf200Images(benchmark::State& state) {
  const fs::path temp = fs::temp_directory_path() / "quarlin-token-bench";
  fs::create_directories(temp);
  if (!DAL::Initialize({QUARLIN_DATA_DIR}, temp.string() + "/", nullptr, 1, 3, 6, false).IsEmpty()) {
    state.SkipWithError("start-up failed");
    return;
  }
  {
    const fs::path copy = temp / "images200.pdf";
    fs::copy_file(kFixture, copy, fs::copy_options::overwrite_existing);
    auto core = std::make_shared<DAL::Core>(std::make_shared<IO::File>(copy.string(), false, true), nullptr,
                                            DAL::DocumentOptions{});
    auto content = core->GetContent(DAL::FindPage(core->GetCatalog()->Pages, 1));
    std::vector<std::shared_ptr<DAL::ImageToken>> images;
    auto& list = content->GetOperators().operators;
    for (auto it = list.begin(); it != list.end(); ++it) {
      if ((*it)->GetId() == Sarn::Content::kOperator_Do) {
        images.push_back(std::make_shared<DAL::ImageToken>(core, content, it));
      }
    }
    double dx = 1;
    for (auto _ : state) {
      core->TakeSnapshot();
      for (const auto& image : images) image->Translate(dx, 0);
      dx = -dx;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(images.size()));
    state.counters["per_edit"] = benchmark::Counter(
        static_cast<double>(state.iterations() * images.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    state.counters["images"] = static_cast<double>(images.size());
  }
  DAL::UnInitialize();
  fs::remove_all(temp);
}
BENCHMARK(BM_MoveEachOf200Images)->Unit(benchmark::kMillisecond);

// pikepdf: the cm before each Do moved by one unit, the content written back after each edit.
void BM_Pikepdf_MoveEachOf200Images(benchmark::State& state) {
  const std::string script = R"PY(
import sys, time, pikepdf
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0]
ops = pikepdf.parse_content_stream(page)
cms = [i for i, (operands, op) in enumerate(ops) if str(op) == "cm"]
start = time.perf_counter()
for i in cms:
    operands, op = ops[i]
    operands = list(operands)
    operands[4] = float(operands[4]) + 1
    ops[i] = pikepdf.ContentStreamInstruction(operands, op)
    page.obj.Contents = pdf.make_stream(pikepdf.unparse_content_stream(ops))
print((time.perf_counter() - start) / len(cms))
)PY";
  Velmora::Benchmarks::RunPeerScript(state, script, "quarlin-token-bench-peer.py", kFixture, "per_edit");
}
BENCHMARK(BM_Pikepdf_MoveEachOf200Images)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
