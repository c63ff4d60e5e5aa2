#include "engine/document/textdocument.h"

#include "engine/base/error.h"
#include "engine/base/progressmonitor.h"
#include "engine/input/textdraw.h"
#include "engine/input/textfont.h"
#include "engine/input/textpage.h"
#include "textlib/document.h"

namespace Velmora::Tolk::Text {

Document::Document(const Options& options_, std::shared_ptr<Fenn::Document> textDocument_, std::int32_t,
                   ProgressMonitor* progress)
    : Velmora::Tolk::Document(kTextDocument, options_), textDocument(std::move(textDocument_)) {
  if (!textDocument) throw Error("Velmora::Tolk::Text::Document::Document", ERR_WRONG_PARAM, __LINE__);
  const std::int32_t count = textDocument->GetPageCount();
  {
    ProgressMonitorWrapper wrapper(progress, 0, count, 0, PROGRESS_MSG_OPENING, 1);
    pages.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
      pages.push_back(std::make_shared<Page>(this, textDocument->GetPage(i + 1)));
      // The index of the page just made: reports lag one page behind the count.
      wrapper.SetProgress(i);
    }
  }
  textDrawer = std::make_shared<Text::Draw>(this);
  drawer = textDrawer;
  textFont = std::make_shared<Font>(textDocument->GetFont());
}

Document::~Document() {
  // The analysers of the pages may read this document's own members too: they go first.
  ResetAllPages();
}

void Document::ClearCache() {}

}  // namespace Velmora::Tolk::Text
