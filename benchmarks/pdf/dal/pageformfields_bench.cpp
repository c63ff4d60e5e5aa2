// A page of 1,000 text fields: the page's field list built, and every field taken by its index,
// each on the file opened anew (the list and the form's terminal fields are kept while the
// document does not change, so the first call walks the form and the others read the list).
// Beside them, pikepdf listing the same page's fields in Python: the form's tree walked once
// and each widget matched against the page's Annots.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "benchmarks/common/benchpdf.h"
#include "pdf/dal/document.h"
#include "pdf/dal/formfield.h"
#include "pdf/dal/page.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

namespace {

namespace Mosk = Velmora::Mosk;
namespace DAL = Velmora::Mosk::DAL;

constexpr int kFields = 1000;

const std::filesystem::path& FieldsBenchFile() {
  static const Velmora::Benchmarks::TempFile file("quarlin-pageformfields-bench.pdf",
                                                  Velmora::Benchmarks::PdfOfTextFields(kFields));
  return file.Path();
}

void BM_GetPageFormFields(benchmark::State& state) {
  Velmora::Benchmarks::OverFreshFirstPage(state, FieldsBenchFile(), [](benchmark::State& s, DAL::Page& page) {
    const auto list = page.GetPageFormFields();
    if (list.size() != kFields) s.SkipWithError("wrong count");
    benchmark::DoNotOptimize(list.data());
  });
  state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_GetPageFormFields)->Unit(benchmark::kMillisecond);

void BM_GetFormFieldEveryIndex(benchmark::State& state) {
  Velmora::Benchmarks::OverFreshFirstPage(state, FieldsBenchFile(), [](benchmark::State&, DAL::Page& page) {
    for (std::uint32_t i = 0; i < kFields; ++i) benchmark::DoNotOptimize(page.GetFormField(i).get());
  });
  state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_GetFormFieldEveryIndex)->Unit(benchmark::kMillisecond);

// pikepdf: open, walk the form's tree for its widgets and keep those in the page's Annots.
void BM_PeerPikepdfPageFields(benchmark::State& state) {
  const std::string program =
      "import pikepdf, sys\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "on = {a.objgen for a in pdf.pages[0].obj.Annots}\n"
      "found = []\n"
      "def walk(n):\n"
      "    if n.get('/Subtype') == '/Widget':\n"
      "        found.append(n)\n"
      "    for k in n.get('/Kids', []):\n"
      "        walk(k)\n"
      "for f in pdf.Root.AcroForm.Fields:\n"
      "    walk(f)\n"
      "listed = [(str(w.T), str(w.FT)) for w in found if w.objgen in on]\n"
      "assert len(listed) == " +
      std::to_string(kFields) + "\n";
  const Velmora::Benchmarks::TempFile script("quarlin-pageformfields-peer.py", program);
  Velmora::Benchmarks::RunCommand(
      state, "/usr/bin/python3 '" + script.Path().string() + "' '" + FieldsBenchFile().string() + "'");
}
BENCHMARK(BM_PeerPikepdfPageFields)->Unit(benchmark::kMillisecond);

}  // namespace
