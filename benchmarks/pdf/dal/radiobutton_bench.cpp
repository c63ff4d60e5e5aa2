// A radio group of 10,000 buttons on one page, WriteFieldValues on: SetState(0) on one button
// writes its AS, the AS "Off" of every other button that shows something else and the group's
// V, so that each button is touched once. The iterations turn two buttons on in turn; the
// argument is the undo depth.
// Beside it, pikepdf (qpdf underneath) doing the same writes on the same file: the AS of
// every button and V.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/common/benchpdf.h"
#include "benchmarks/pdf/content/peerscript.h"
#include "pdf/dal/document.h"
#include "pdf/dal/page.h"
#include "pdf/dal/radiobutton.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionaryinteractiveform.h"

using namespace Velmora::Mosk;

namespace {

constexpr int kButtons = 10'000;

// The group: objects 1 catalog, 2 pages, 3 page, 4 group, 5 and 6 the two looks, then one
// widget per button, each with the on state "bN" and "Off"; button 0 is on.
std::filesystem::path RadioGroupFile() {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "quarlin-radiogroup-bench.pdf";
  if (std::filesystem::exists(path)) return path;
  std::vector<std::string> bodies;
  std::string kids;
  for (int i = 0; i < kButtons; ++i) kids += std::to_string(7 + i) + " 0 R ";
  bodies.push_back("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>");
  bodies.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + kids + "] >>");
  bodies.push_back("<< /FT /Btn /Ff 32768 /T (group) /V /b0 /Kids [" + kids + "] >>");
  bodies.push_back(
      "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 19 >>\nstream\n0 g 0 0 10 10 re "
      "f\nendstream");
  bodies.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 0 >>\nstream\n\nendstream");
  for (int i = 0; i < kButtons; ++i) {
    const int x = 10 + (i % 50) * 11;
    const int y = 10 + (i / 50) % 70 * 11;
    bodies.push_back("<< /Type /Annot /Subtype /Widget /Parent 4 0 R /P 3 0 R /Rect [" + std::to_string(x) +
                     " " + std::to_string(y) + " " + std::to_string(x + 10) + " " + std::to_string(y + 10) +
                     "] /AP << /N << /b" + std::to_string(i) + " 5 0 R /Off 6 0 R >> >> /AS /" +
                     (i == 0 ? "b0" : "Off") + " >>");
  }
  std::ofstream(path, std::ios::binary) << Velmora::Benchmarks::PdfOf(bodies);
  return path;
}

void BM_RadioSetState10000Buttons(benchmark::State& state) {
  const std::string temp = std::filesystem::temp_directory_path().string() + "/";
  if (!DAL::Initialize({QUARLIN_DATA_DIR}, temp, nullptr, 1, 3, 6, false).IsEmpty()) {
    state.SkipWithError("start-up failed");
    return;
  }
  {
    DAL::DocumentOptions options;
    options.WriteFieldValues = true;
    // Undo off, and at the application's depth of ten.
    options.UndoDepth = static_cast<std::int32_t>(state.range(0));
    DAL::Document document(std::make_shared<IO::File>(RadioGroupFile().string(), false, true), nullptr,
                           options);
    const auto page = document.GetPages().at(0)->GetDictionary();
    const DAL::FieldPtr group = document.GetCore()->GetCatalog()->AcroForm->Fields[0];
    const auto first =
        std::make_shared<DAL::RadioButton>(document.GetCore(), page, group, DAL::FieldPtr(group->Kids[1]));
    const auto second =
        std::make_shared<DAL::RadioButton>(document.GetCore(), page, group, DAL::FieldPtr(group->Kids[2]));
    bool flip = false;
    for (auto _ : state) try {
        (flip ? second : first)->SetState(0);
        flip = !flip;
      } catch (const Error& e) {
        state.SkipWithError(e.ToString().c_str());
        break;
      }
    state.counters["buttons"] = kButtons;
  }
  DAL::UnInitialize();
}
BENCHMARK(BM_RadioSetState10000Buttons)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);

// pikepdf: the same writes, timed inside Python (seconds per call).
void BM_PeerPikepdfRadioGroup(benchmark::State& state) {
  static const char* const kScript = R"(
import sys, time, pikepdf
pdf = pikepdf.open(sys.argv[1])
group = pdf.Root.AcroForm.Fields[0]
kids = list(group.Kids)
names = [next(str(k) for k in w.AP.N.keys() if str(k) != '/Off') for w in kids]
rounds = 10
start = time.perf_counter()
for r in range(rounds):
    on = 1 + r % 2
    for i, w in enumerate(kids):
        want = names[i] if i == on else '/Off'
        if str(w.get('/AS', '')) != want:
            w.AS = pikepdf.Name(want)
    group.V = pikepdf.Name(names[on])
print((time.perf_counter() - start) / rounds)
)";
  Velmora::Benchmarks::RunPeerScript(state, kScript, "quarlin-radiogroup-peer.py", RadioGroupFile(),
                                     "seconds_per_call");
}
BENCHMARK(BM_PeerPikepdfRadioGroup)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
