#pragma once
// The page drawer of a PDF document.
#include "engine/input/draw.h"

namespace Velmora::Tolk::PDF {

class Document;

class Draw : public Velmora::Tolk::Draw {
 public:
  // A null document: ERR_WRONG_PARAM.
  explicit Draw(Document* document);
  ~Draw() override;

  // Not there yet: ERR_NOT_IMPLEMENTED.
  std::shared_ptr<ImageConverter> DrawThePage(std::uint32_t pageNumber, std::int32_t mode, bool leaveOutText,
                                              bool leaveOutImages, bool leaveOutPaths, std::int32_t formMode,
                                              ProgressMonitor* progress) override;

 private:
  // Not owned: the document owns its drawer.
  Document* pdfDocument;
};

}  // namespace Velmora::Tolk::PDF
