#pragma once
// A page of a conversion document that draws nothing: the benchmarks that build their tokens or
// lines by hand hang them on it.
#include <cstdint>
#include <memory>

#include "engine/document/page.h"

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

}  // namespace Velmora::Benchmarks
