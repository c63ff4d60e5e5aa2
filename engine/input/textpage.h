#pragma once
// The conversion page over one page of a plain-text document.
#include <memory>

#include "engine/document/page.h"

namespace Velmora::Fenn {
class Page;
}

namespace Velmora::Tolk::Text {

class Document;

class Page : public Velmora::Tolk::Page {
 public:
  // Takes the text page's number and its size in whole points; a text page holds text only.
  // A null document or text page: ERR_WRONG_PARAM.
  Page(Document* document, std::shared_ptr<Fenn::Page> textPage);
  ~Page() override;

  // A plain-text page never turns itself: marks its rotation determined and answers 0.
  std::uint32_t DetectRotation(ProgressMonitor* progress) override;
  std::unique_ptr<std::uint8_t[]> Render(double x0, double y0, double x1, double y1, std::uint16_t rotation,
                                         std::uint16_t resolution, bool colour, std::uint32_t& pixelWidth,
                                         std::uint32_t& pixelHeight, std::uint32_t& bytesPerRow) override;

  const std::shared_ptr<Fenn::Page>& GetTextPage() const { return textPage; }

 private:
  std::shared_ptr<Fenn::Page> textPage;
};

}  // namespace Velmora::Tolk::Text
