/*
 * Opens a plain-text file by laying it out with the text library and building a conversion
 * document over the result, then pairs the pages of both by number in one TextPage each. The
 * constructor does all of this, so the page list is complete before a caller can ask for a page.
 * Lock and Unlock wrap one mutex in signals that let listeners follow its state.
 */
#include "Kax/Wrappers/textdocument.h"

#include "Kax/Conversion/progressmonitor.h"
#include "Kax/Options/tolkoptions.h"
#include "Kax/Wrappers/textpage.h"
#include "Kax/renderer.h"
#include "engine/document/page.h"
#include "engine/document/textdocument.h"
#include "textlib/document.h"

namespace Velmora::Kax {

TextDocument::TextDocument(const QString& path, ProgressMonitor* monitor)
    : BasicConversionDocument(nullptr), path_(path) {
  renderer_ = new Renderer(this);
  // Courier New at 10 points on Letter pages with half-inch margins, widened to the longest
  // line, every page as wide; tabs of 4.
  textDocument_ = std::make_shared<Fenn::Document>(path.toStdU16String(), "Courier New", 4, 612, 792, true, true,
                                                   36, 36, 36, 36, 0, 10);
  SetConversionDocument(new Tolk::Text::Document(TolkOptions::GetCopy(), textDocument_, 0,
                                                 monitor ? monitor->GetTolkProgressMonitor() : nullptr));
  {
    LockableGuard guard(this);
    pageCount_ = textDocument_->GetPageCount();
  }
  for (int n = 1; n <= pageCount_; ++n) {
    TextPage* page;
    {
      // Each step takes its own guard, so the lock is released between pages rather than held for
      // the whole loop.
      LockableGuard guard(this);
      page = new TextPage(this, textDocument_->GetPage(n));
    }
    pages_.append(page);
    {
      LockableGuard guard(this);
      page->SetTolkPage(m_conversionDocument->GetPage(static_cast<std::uint32_t>(n)));
    }
  }
}

TextDocument::~TextDocument() {
  // Background work and the render thread must end before the members are destroyed.
  StopBackgroundWork();
  renderer_->Stop();
  renderer_->wait();
}

void TextDocument::Lock() {
  emit AboutToGetLocked();
  mutex_.lock();
  emit Locked();
}

void TextDocument::Unlock() {
  mutex_.unlock();
  emit Unlocked();
}

// Numbers start at 1: with three pages, 3 reads index 2, while 0 and 4 give null.
IPage* TextDocument::GetPage(quint32 pageNumber) {
  return pageNumber >= 1 && pageNumber <= static_cast<quint32>(pages_.size()) ? pages_[pageNumber - 1] : nullptr;
}

}  // namespace Velmora::Kax
