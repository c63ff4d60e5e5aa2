// Filling 1,000 text fields as the application fills them (values pending) and saving the
// document in full, which writes every value and rebuilds every appearance. The form is made
// once by the library itself: 1,000 text fields of 150 x 12 points on one page.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "benchmarks/common/benchpdf.h"
#include "pdf/dal/document.h"
#include "pdf/dal/page.h"
#include "pdf/dal/text.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionaryinteractiveform.h"

namespace {

namespace Mosk = Velmora::Mosk;
namespace DAL = Velmora::Mosk::DAL;

constexpr int kFields = 1000;

std::filesystem::path FillBenchTemp(const char* name) {
  return std::filesystem::temp_directory_path() / name;
}

// One blank page of 612 x 792 points.
void FillBenchBlank(const std::filesystem::path& path) {
  std::ofstream(path, std::ios::binary) << Velmora::Benchmarks::PdfOf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"});
}

// The form of 1,000 empty text fields, saved by the library.
bool FillBenchForm(const std::filesystem::path& form) {
  const std::filesystem::path blank = FillBenchTemp("quarlin-fill-bench-blank.pdf");
  FillBenchBlank(blank);
  DAL::DocumentOptions options;
  // Set only while the form is made; the timed loop opens it with default options.
  options.WriteFieldValues = true;
  DAL::Document document(std::make_shared<Mosk::IO::File>(blank.string(), false, true), nullptr, options);
  const DAL::PagePtr page = document.GetPages().at(0)->GetDictionary();
  for (int i = 0; i < kFields; ++i) {
    // Three columns starting at 20, 215 and 410; the last ends at 560, inside the page width of
    // 612.
    const double x = 20 + (i % 3) * 195;
    // Rows are 2.2 points apart but 12 high, so they overlap. That is how all 334 fit: the last
    // starts at 752.6 and ends at 764.6, below 792.
    const double y = 20 + (i / 3) * 2.2;
    const std::string name = "field" + std::to_string(i);
    // The object is dropped at once; its construction is relied on to add the field to the
    // document, where the benchmark later finds it under AcroForm.
    DAL::Text(Mosk::WString(name.begin(), name.end()), x, y, x + 150, y + 12, document.GetCore(), page);
  }
  // Clears the file of an earlier run; a missing file is not an error here.
  std::filesystem::remove(form);
  document.SaveTo(std::make_shared<Mosk::IO::File>(form.string(), true, false));
  return true;
}

void BM_Fill1000TextFieldsAndSave(benchmark::State& state) {
  const std::string temp = std::filesystem::temp_directory_path().string() + "/";
  if (!DAL::Initialize({QUARLIN_DATA_DIR}, temp, nullptr, 1, 3, 6, false).IsEmpty()) {
    state.SkipWithError("start-up failed");
    return;
  }
  const std::filesystem::path form = FillBenchTemp("quarlin-fill-bench-form.pdf");
  const std::filesystem::path saved = FillBenchTemp("quarlin-fill-bench-saved.pdf");
  // Covers making the form as well as the loop, so a library error from either marks the benchmark
  // as skipped and still reaches UnInitialize.
  try {
    FillBenchForm(form);
    for (auto _ : state) {
      // Opened anew in each iteration, so opening is timed and every pass starts from the unfilled
      // form; the result is saved under another name.
      DAL::Document document(std::make_shared<Mosk::IO::File>(form.string(), false, true), nullptr,
                             DAL::DocumentOptions{});
      const DAL::CorePtr core = document.GetCore();
      const DAL::PagePtr page = document.GetPages().at(0)->GetDictionary();
      const auto fields = core->GetCatalog()->AcroForm->Fields;
      int i = 0;
      for (const DAL::FieldPtr& field : fields) {
        DAL::Text text(core, page, field, field);
        const std::string value = "Value " + std::to_string(i++) + " filled in";
        text.SetValue(Mosk::WString(value.begin(), value.end()));
      }
      std::filesystem::remove(saved);
      document.SaveTo(std::make_shared<Mosk::IO::File>(saved.string(), true, false));
      // Checked after SaveTo because the pending values are written during the save. Fewer than
      // 1,000 ends the run rather than reporting a time for less work.
      if (core->GetLastFieldValueCounts().Written != kFields) {
        state.SkipWithError("not every value was written");
        break;
      }
    }
  } catch (const Mosk::Error& e) {
    state.SkipWithError(e.ToString().c_str());
  }
  state.counters["fields"] = kFields;
  // The documents and their cores live inside the loop body, so they are gone by the time the
  // library shuts down.
  DAL::UnInitialize();
}
BENCHMARK(BM_Fill1000TextFieldsAndSave)->Unit(benchmark::kMillisecond);

}  // namespace
