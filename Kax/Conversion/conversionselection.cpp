/*
 * Applies selections to a document's pages and remembers them as steps that can be taken back. The
 * areas themselves live in the pages; a step holds only the numbers of the pages that accepted a
 * change. Taking a step back therefore relies on each page removing its own latest area, and an
 * area added to a page directly has no step here.
 */
#include "Kax/Conversion/conversionselection.h"

#include <algorithm>

#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/basicconversionpage.h"

namespace Velmora::Kax {

ConversionSelection::ConversionSelection(BasicConversionDocument* document)
    : QObject(document), document_(document) {
  if (document_) {
    connect(this, &ConversionSelection::CanDeselectLastChanged, document_,
            &BasicConversionDocument::CanDeselectLastChanged);
  }
}

BasicConversionPage* ConversionSelection::Page(quint32 pageNumber) const {
  return document_ ? dynamic_cast<BasicConversionPage*>(document_->GetPage(pageNumber)) : nullptr;
}

// A negative count becomes 0 before the cast; unsigned, it would turn into a huge page number for
// the loops.
quint32 ConversionSelection::PageCount() const {
  return document_ ? static_cast<quint32>(std::max(document_->GetPageCount(), 0)) : 0;
}

void ConversionSelection::RecordStep(QVector<quint32> step, bool alwaysSignal) {
  if (step.isEmpty()) return;
  // Read before the push, since only the change from empty to filled must be signalled when
  // alwaysSignal is false.
  const bool wasEmpty = history_.empty();
  history_.push_back(std::move(step));
  if (alwaysSignal || wasEmpty) emit CanDeselectLastChanged(true);
}

void ConversionSelection::SelectAreas(const QList<SelectionArea>& areas) {
  QVector<quint32> step;
  for (const SelectionArea& area : areas) {
    BasicConversionPage* page = Page(area.pageNumber);
    // A page is listed once per area added: areas on pages 2, 2 and 5 give the step 2, 2, 5, and
    // DeselectLast then removes two areas from page 2.
    if (page && page->AddConversionArea(area.rect)) step.append(area.pageNumber);
  }
  RecordStep(std::move(step), false);
}

void ConversionSelection::SelectPage(quint32 pageNumber) {
  QVector<quint32> step;
  BasicConversionPage* page = Page(pageNumber);
  if (page && page->SelectWholePage()) step.append(pageNumber);
  RecordStep(std::move(step), true);
}

void ConversionSelection::SelectPageRange(quint32 first, quint32 last) {
  const quint32 count = PageCount();
  // std::clamp needs its lower bound not above the upper, which 1 and 0 would break.
  if (count == 0) return;
  // With 10 pages, 0 to 25 becomes 1 to 10; a reversed 8 to 3 selects nothing and records no step.
  first = std::clamp<quint32>(first, 1, count);
  last = std::clamp<quint32>(last, 1, count);
  QVector<quint32> step;
  for (quint32 n = first; n <= last; ++n) {
    BasicConversionPage* page = Page(n);
    if (page && page->SelectWholePage()) step.append(n);
  }
  RecordStep(std::move(step), false);
}

void ConversionSelection::SelectAll() { SelectPageRange(1, PageCount()); }

void ConversionSelection::DeselectAll() {
  history_.clear();
  const quint32 count = PageCount();
  for (quint32 n = 1; n <= count; ++n) {
    if (BasicConversionPage* page = Page(n)) page->ClearConversionSelection();
  }
  emit CanDeselectLastChanged(false);
}

QVector<quint32> ConversionSelection::DeselectLast() {
  QVector<quint32> step;
  if (!history_.empty()) {
    step = std::move(history_.back());
    history_.pop_back();
    for (quint32 n : step) {
      if (BasicConversionPage* page = Page(n)) page->RemoveLastConversionArea();
    }
  }
  // Also emitted when there was no step to take back.
  if (history_.empty()) emit CanDeselectLastChanged(false);
  return step;
}

void ConversionSelection::SetSelectionForcing(int mode) {
  selectionForcing_ = mode;
  DeselectAll();
}

}  // namespace Velmora::Kax
