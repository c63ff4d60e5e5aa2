// One A4 page scanned at 300 dpi, read from its PDF at 300 samples per inch: the page picture
// rendered, recognised by Tesseract and turned into tokens, beside the tesseract command line
// reading the same 300-dpi picture (pdftoppm) with the same data. Run with OMP_THREAD_LIMIT=1
// so that both read with one thread.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "benchmarks/common/benchpdf.h"
#include "engine/base/options.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/ocr.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

namespace {

namespace Mosk = Velmora::Mosk;
namespace Tolk = Velmora::Tolk;

class OcrSample {
 public:
  OcrSample() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolk-ocrbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    const Mosk::Error started =
        Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, folder_.string() + "/", nullptr, 1, 3, 6, false);
    if (!started.IsEmpty()) std::abort();
    // The scan of a Writer page, set on an A4 page.
    const std::string scan = std::string(QUARLIN_TEST_DATA_DIR) + "/ocr/scan-1.pdf";
    const std::string image = (folder_ / "scan").string();
    page_ = (folder_ / "a4.pdf").string();
    picture_ = (folder_ / "a4").string();
    const std::string make = "pdfimages -png '" + scan + "' '" + image + "' && img2pdf --pagesize A4 -o '" +
                             page_ + "' '" + image + "-000.png' && pdftoppm -r 300 -gray -singlefile '" + page_ +
                             "' '" + picture_ + "'";
    if (std::system(make.c_str()) != 0) std::abort();
    picture_ += ".pgm";
  }
  ~OcrSample() {
    Tolk::OCR::SetEngine(nullptr);
    Mosk::DAL::UnInitialize();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  const std::string& Page() const { return page_; }
  const std::string& Picture() const { return picture_; }

 private:
  std::filesystem::path folder_;
  std::string page_;
  std::string picture_;
};

OcrSample& Sample() {
  static OcrSample sample;
  return sample;
}

void BM_OcrPageToTokens(benchmark::State& state) {
  auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(Sample().Page(), false, true),
                                                   nullptr, Mosk::DAL::DocumentOptions{});
  Tolk::Options options;
  options.SetOCRMode(2);
  options.SetUseAutoRotation(false);
  Tolk::PDF::Document document(options, pdf, 0, nullptr);
  document.SelectAllPages();
  std::int64_t tokens = 0;
  for (auto _ : state) {
    Tolk::Tokenizer analyser(&document, 1);
    Tolk::Token* t = Tolk::OCR::Do(analyser);
    while (t) {
      Tolk::Token* next = t->next;
      delete t;
      t = next;
      ++tokens;
    }
  }
  state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens) / state.iterations());
}
BENCHMARK(BM_OcrPageToTokens)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Peer_tesseract(benchmark::State& state) {
  Velmora::Benchmarks::RunCommand(state, "tesseract '" + Sample().Picture() + "' - --dpi 300 -l eng >/dev/null 2>&1");
}
BENCHMARK(BM_Peer_tesseract)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
