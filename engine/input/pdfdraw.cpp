#include "engine/input/pdfdraw.h"

#include "engine/base/error.h"
#include "engine/document/pdfdocument.h"

namespace Velmora::Tolk::PDF {

Draw::Draw(Document* document_) : Velmora::Tolk::Draw(document_), pdfDocument(document_) {}

Draw::~Draw() = default;

std::shared_ptr<ImageConverter> Draw::DrawThePage(std::uint32_t, std::int32_t, bool, bool, bool, std::int32_t,
                                                  ProgressMonitor*) {
  throw Error("Velmora::Tolk::PDF::Draw::DrawThePage", ERR_NOT_IMPLEMENTED, __LINE__);
}

}  // namespace Velmora::Tolk::PDF
