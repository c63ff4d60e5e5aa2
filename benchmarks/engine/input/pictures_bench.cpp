// Pictures in the PDF page drawer: analysis drawings of the image-heavy fixture pages (every
// picture placed as an object token), beside mutool listing each image's placement of the same
// pages; and the picture record's converter turning every picture of those pages to RGB, in
// megapixels per second, beside pdfimages writing them out as PPM files.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/options.h"
#include "engine/document/page.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/pdfdraw.h"
#include "engine/input/pdfimage.h"
#include "engine/input/pdfpage.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/imageconverter.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

namespace {

namespace Mosk = Velmora::Mosk;
namespace Tolk = Velmora::Tolk;

// Measures two stages of picture handling on the first pages of nine files: placing pictures as
// tokens during an analysis drawing, and converting the pictures found that way. PictureBuild
// starts the library through Sample() and opens a document. PicturesOf draws each page once and
// collects the image records from its token list, which gives the converter its input and both
// conversion benchmarks their pixel total. Placement is rated in pages per second and conversion
// in megapixels per second, each beside a tool reading the same files.
const char* const kPictureFiles[] = {"img2pdf-rgb8.pdf", "img2pdf-gray8.pdf", "img2pdf-cmyk.pdf",
                                     "img2pdf-palette.pdf", "img2pdf-gray1.pdf", "tiff2pdf-rgb.pdf",
                                     "tiff2pdf-g4.pdf", "masks.pdf", "forms.pdf"};

std::string PictureFile(const char* name) { return std::string(QUARLIN_TEST_DATA_DIR) + "/render/images/" + name; }

class PictureSample {
 public:
  PictureSample() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolk-picturebench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    const Mosk::Error started =
        Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, folder_.string() + "/", nullptr, 1, 3, 6, false);
    if (!started.IsEmpty()) std::abort();
  }
  // Also deletes the files that pdfimages leaves in the folder, so the library is stopped first
  // and the whole tree goes afterwards.
  ~PictureSample() {
    Mosk::DAL::UnInitialize();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

PictureSample& Sample() {
  static PictureSample sample;
  return sample;
}

std::unique_ptr<Tolk::PDF::Document> PictureBuild(const std::string& path) {
  // Makes sure the library is started before the file is opened; later calls only return the
  // existing sample.
  Sample();
  auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(path, false, true), nullptr,
                                                   Mosk::DAL::DocumentOptions{});
  return std::make_unique<Tolk::PDF::Document>(Tolk::Options(), pdf, 0, nullptr);
}

void BM_PictureAnalysis(benchmark::State& state) {
  std::vector<std::unique_ptr<Tolk::PDF::Document>> documents;
  for (const char* name : kPictureFiles) documents.push_back(PictureBuild(PictureFile(name)));
  std::int64_t objects = 0;
  for (auto _ : state) {
    // Starts again at zero in each round, so the counter shows the objects of one pass over the
    // files and doesn't depend on the number of iterations.
    objects = 0;
    for (const auto& document : documents) {
      const std::shared_ptr<Tolk::Page> page = document->GetPage(1);
      // The same documents are drawn in every round, so the results of the last drawing are
      // cleared before the next one.
      page->ResetAnalysis(true, true);
      document->GetPDFDrawer()->DrawThePage(1, 1, false, true, false, 1, nullptr);
      // Walks the linked token list and adds 1 for each object token. The walk is inside the timed
      // loop, so it is a small part of the measured time.
      for (const Tolk::Token* t = page->tokenizer->firstToken; t; t = t->next) objects += t->kind == Tolk::Token::kObject;
    }
  }
  state.counters["objects"] = static_cast<double>(objects);
  // One iteration draws one page from each of the nine files, so 10 iterations count as 90 pages.
  state.counters["pages_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations() * std::size(kPictureFiles)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PictureAnalysis)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Peer_mutoolTraceImages(benchmark::State& state) {
  std::string command = "mutool draw -F trace -o /dev/null";
  for (const char* name : kPictureFiles) command += " '" + PictureFile(name) + "' 1";
  command += " 2>/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("mutool failed");
  }
  state.counters["pages_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations() * std::size(kPictureFiles)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Peer_mutoolTraceImages)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pictures of the files' first pages, from their object tokens.
std::vector<std::shared_ptr<Tolk::Image>> PicturesOf(std::vector<std::unique_ptr<Tolk::PDF::Document>>& documents) {
  // The documents go into the caller's vector and so stay open after this function returns. Tokens
  // without an object are passed over, and two tokens sharing one object would put that picture in
  // the list twice.
  std::vector<std::shared_ptr<Tolk::Image>> pictures;
  for (const char* name : kPictureFiles) {
    documents.push_back(PictureBuild(PictureFile(name)));
    documents.back()->GetPDFDrawer()->DrawThePage(1, 1, false, true, false, 1, nullptr);
    for (const Tolk::Token* t = documents.back()->GetPage(1)->tokenizer->firstToken; t; t = t->next)
      if (t->kind == Tolk::Token::kObject && t->object) pictures.push_back(t->object);
  }
  return pictures;
}

void BM_CreateConverter(benchmark::State& state) {
  // Declared before the pictures, so it is destroyed after them and the documents stay open while
  // the pictures are in use.
  std::vector<std::unique_ptr<Tolk::PDF::Document>> documents;
  const auto pictures = PicturesOf(documents);
  double pixels = 0;
  // The cast makes the product a double: 50000 by 50000 is 2.5e9, more than a signed 32-bit
  // integer holds.
  for (const auto& picture : pictures) pixels += double(picture->width) * picture->height;
  for (auto _ : state) {
    for (const auto& picture : pictures) {
      // The converter is released at the end of each pass, so creating and freeing it are both
      // timed.
      const auto converter = picture->CreateConverter(0, nullptr, false, 0);
      benchmark::DoNotOptimize(converter.get());
    }
  }
  // One picture of 1000 by 2000 is 2 megapixels; converted 50 times in a second, it gives a rate
  // of 100.
  state.counters["megapixels_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * pixels / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CreateConverter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Peer_pdfimagesPpm(benchmark::State& state) {
  std::vector<std::unique_ptr<Tolk::PDF::Document>> documents;
  // Draws the pages only to get the pixel total, before timing starts, so that both rates are
  // worked out from the same number of pixels.
  const auto pictures = PicturesOf(documents);
  double pixels = 0;
  for (const auto& picture : pictures) pixels += double(picture->width) * picture->height;
  // A name prefix, to which pdfimages adds a number and an extension. All nine commands share it,
  // so later files overwrite earlier ones and the folder doesn't grow with the iterations.
  const std::string out = (Sample().Folder() / "img").string();
  std::string command;
  for (const char* name : kPictureFiles)
    command += std::string(command.empty() ? "" : " && ") + "pdfimages -f 1 -l 1 '" + PictureFile(name) + "' '" +
               out + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdfimages failed");
  }
  state.counters["megapixels_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * pixels / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Peer_pdfimagesPpm)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
