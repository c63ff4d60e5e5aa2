#pragma once
// A page of a conversion document that draws nothing: the benchmarks that build their tokens or
// lines by hand hang them on it. Beside it, a document of one such page, and a one-page RTF
// conversion of it that runs a benchmark's own code where the writer writes the page's text.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/draw.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/document/pagesteps.h"
#include "engine/writers/document/pdf2document.h"

namespace Velmora::Benchmarks {

class BlankPage : public Tolk::Page {
 public:
  BlankPage(Tolk::Document* document, std::uint32_t number, std::uint32_t pageWidth = 612,
            std::uint32_t pageHeight = 792)
      : Page(document, number) {
    width = pageWidth;
    height = pageHeight;
  }
  std::uint32_t DetectRotation(Tolk::ProgressMonitor*) override { return 0; }
  std::unique_ptr<std::uint8_t[]> Render(double, double, double, double, std::uint16_t, std::uint16_t, bool,
                                         std::uint32_t&, std::uint32_t&, std::uint32_t&) override {
    return nullptr;
  }
};

// A conversion document of one blank letter page, selected; the benchmark gives it its drawer.
class BlankPageDocument : public Tolk::Document {
 public:
  BlankPageDocument() : Document(kPdfDocument, Tolk::Options{}) {
    pages.push_back(std::make_shared<BlankPage>(this, 1));
    SelectPage(1);
  }
  void ClearCache() override {}
  void SetDrawer(std::shared_ptr<Tolk::Draw> d) { drawer = std::move(d); }
};

// Runs `timed` as the page-text step of an RTF conversion of `document`, whose other page steps
// do nothing and whose page is drawn with no tokens; the file, `name` plus the process id in the
// temporary folder, is removed afterwards. A conversion error is printed.
inline void InsideBlankPageConversion(BlankPageDocument& document,
                                      const std::function<void(Tolk::PDF2Document&)>& timed, const std::string& name) {
  Tolk::PageSteps steps;
  const auto nothing = [](Tolk::PDF2Document&) {};
  steps.preparePage = steps.buildParagraphs = steps.placeBackground = steps.guardPage = nothing;
  steps.writePageText = timed;
  Tolk::PageSteps previous = Tolk::SetPageSteps(steps);
  struct Drawer : Tolk::Draw {
    using Draw::Draw;
    std::shared_ptr<Tolk::ImageConverter> DrawThePage(std::uint32_t n, std::int32_t, bool, bool, bool, std::int32_t,
                                                      Tolk::ProgressMonitor*) override {
      page = document->GetPage(n);
      page->CreateTokenizer();
      page->tokenizer->tokensDone = true;
      return nullptr;
    }
  };
  document.SetDrawer(std::make_shared<Drawer>(&document));
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()) + ".rtf");
  std::filesystem::remove(out);
  try {
    Tolk::PDF2Document(&document, 0, out.u16string(), nullptr);
  } catch (const Tolk::Error& e) {
    std::fprintf(stderr, "%s\n", e.ToString().c_str());
  }
  Tolk::SetPageSteps(std::move(previous));
  std::filesystem::remove(out);
}

}  // namespace Velmora::Benchmarks
