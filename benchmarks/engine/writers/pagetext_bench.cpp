// RTF conversions end to end through the page walk: pages per second over the 100 generated
// Writer pages (drawing, analysis, preparation, background step, walk and the file), with the
// wall time of LibreOffice's PDF import converting the same file to RTF beside it as a speed
// reference. And background pictures per second: the background step alone on a page that is one
// full-page photo at the default resolution (drawn, cut and encoded as JPEG), beside pdftoppm
// drawing and encoding the same page as JPEG at that resolution.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "benchmarks/engine/writers/sheetbench.h"
#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/document/pdfdocument.h"
#include "engine/writers/document/pagesteps.h"
#include "engine/writers/document/pdf2document.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

namespace {

namespace Mosk = Velmora::Mosk;
namespace Tolk = Velmora::Tolk;

constexpr int kPageTextPages = 100;
constexpr int kPageTextPhotoPages = 10;

// The library started over a private folder, the 100 Writer pages and ten pages that are each one
// letter-size photo (a noisy gradient saved as PDF by PIL).
class PageTextBenchSample {
 public:
  PageTextBenchSample()
      : pages_("tolk-pagetextbench", Velmora::Benchmarks::WriterPagesInTurn(kPageTextPages), false),
        photo_((pages_.Folder() / "photo.pdf").string()) {
    const std::string script =
        "import random\nfrom PIL import Image\nr = random.Random(7)\n"
        "im = Image.new('RGB', (612, 792))\n"
        "im.putdata([(x * 255 // 612, y * 255 // 792, r.randint(0, 255)) for y in range(792) for x in range(612)])\n"
        "im.save('" + photo_ + "', resolution=72.0, save_all=True, append_images=[im] * " +
        std::to_string(kPageTextPhotoPages - 1) + ")\n";
    const std::string command = "/usr/bin/python3 -c \"" + script + "\"";
    if (std::system(command.c_str()) != 0) std::abort();
  }
  std::string Path() const { return pages_.Path(); }
  const std::string& Photo() const { return photo_; }
  std::string Output() const { return (Folder() / "out.rtf").string(); }
  const std::filesystem::path& Folder() const { return pages_.Folder(); }

 private:
  Velmora::Benchmarks::JoinedPagesSample pages_;
  std::string photo_;
};

PageTextBenchSample& ThePageTextSample() {
  static PageTextBenchSample sample;
  return sample;
}

// One RTF conversion of `path` with the engine's own steps; `background` (if any) is told the
// seconds of each page's background step.
void PageTextBenchConvert(const std::string& path, const Tolk::Options& options,
                          const std::function<void(double)>& background = {}) {
  auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(path, false, true), nullptr,
                                                   Mosk::DAL::DocumentOptions{});
  Tolk::PDF::Document document(options, pdf, 0, nullptr);
  document.SelectAllPages();
  Tolk::PageSteps steps = Tolk::DefaultPageSteps();
  if (background) {
    steps.placeBackground = [&](Tolk::PDF2Document& w) {
      const auto start = std::chrono::steady_clock::now();
      w.PlaceBackground();
      background(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    };
  }
  Velmora::Benchmarks::ConvertWithPageSteps(document, steps, ThePageTextSample().Output());
}

void BM_RtfPagesEndToEnd(benchmark::State& state) {
  const std::string path = ThePageTextSample().Path();
  for (auto _ : state) PageTextBenchConvert(path, Tolk::Options{});
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kPageTextPages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RtfPagesEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Peer_sofficePdfImportToRtf(benchmark::State& state) {
  const PageTextBenchSample& sample = ThePageTextSample();
  const std::filesystem::path out = sample.Folder() / "office";
  const std::string command = "soffice -env:UserInstallation=file://" + (sample.Folder() / "profile").string() +
                              " --headless --infilter=writer_pdf_import --convert-to rtf --outdir '" + out.string() +
                              "' '" + sample.Path() + "' >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("soffice failed");
  }
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kPageTextPages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Peer_sofficePdfImportToRtf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_BackgroundPictures(benchmark::State& state) {
  Tolk::Options options;
  options.SetSmartVectGr(false);
  for (auto _ : state) {
    double seconds = 0;
    PageTextBenchConvert(ThePageTextSample().Photo(), options, [&](double s) { seconds += s; });
    state.SetIterationTime(seconds);
  }
  state.counters["pictures_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kPageTextPhotoPages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BackgroundPictures)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_Peer_pdftoppmJpegPages(benchmark::State& state) {
  const PageTextBenchSample& sample = ThePageTextSample();
  const std::string command = "pdftoppm -r " + std::to_string(Tolk::Options{}.GetBackgroundImageSPI()) +
                              " -jpeg -jpegopt quality=90 '" + sample.Photo() + "' '" +
                              (sample.Folder() / "ppm").string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftoppm failed");
  }
  state.counters["pictures_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kPageTextPhotoPages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Peer_pdftoppmJpegPages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
