#include "engine/input/draw.h"

#include "engine/base/error.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/imageconverter.h"

namespace Velmora::Tolk {

Draw::Draw(Document* document_) : document(document_) {
  if (!document) throw Error("Velmora::Tolk::Draw::Draw", ERR_WRONG_PARAM, __LINE__);
}

Draw::~Draw() = default;

void Draw::DrawSelectedPage(std::uint32_t pageNumber, bool leaveOutPaths, bool reanalyse,
                            ProgressMonitor* progress, std::int32_t formMode) {
  const std::shared_ptr<Page> target = document->GetPage(pageNumber);
  if (!document->IsAnythingSelectedOnPage(pageNumber)) {
    throw Error("Velmora::Tolk::Draw::DrawSelectedPage", ERR_WRONG_PARAM, __LINE__, pageNumber);
  }
  if (reanalyse) target->ResetAnalysis(false, true);
  const std::shared_ptr<Tokenizer>& analyser = target->tokenizer;
  if (analyser && analyser->hasFormFields && analyser->formMode != formMode)
    target->ResetAnalysis(false, true);
  if (analyser && analyser->firstToken) return;
  DrawThePage(pageNumber, 1, false, true, leaveOutPaths, formMode, progress);
}

}  // namespace Velmora::Tolk
