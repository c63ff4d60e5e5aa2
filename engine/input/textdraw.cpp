#include "engine/input/textdraw.h"

#include "engine/base/error.h"
#include "engine/document/textdocument.h"

namespace Velmora::Tolk::Text {

Draw::Draw(Document* document_) : Velmora::Tolk::Draw(document_), textDocument(document_) {}

Draw::~Draw() = default;

std::shared_ptr<ImageConverter> Draw::DrawThePage(std::uint32_t, std::int32_t, bool, bool, bool, std::int32_t,
                                                  ProgressMonitor*) {
  throw Error("Velmora::Tolk::Text::Draw::DrawThePage", ERR_NOT_IMPLEMENTED, __LINE__);
}

}  // namespace Velmora::Tolk::Text
