#include "Kax/Conversion/pageconversionselection.h"

#include "Kax/geometry.h"

namespace Velmora::Kax {

PageConversionSelection::PageConversionSelection(QObject* parent) : QObject(parent) {}

bool PageConversionSelection::AddArea(const QRectF& area) {
  if (!(area.width() > 0) || !(area.height() > 0) || wholePage_ || IsRectCoveredByRects(areas_, area))
    return false;
  areas_.append(area);
  emit SelectionChanged();
  return true;
}

void PageConversionSelection::Clear() {
  if (!wholePage_ && areas_.isEmpty()) return;
  wholePage_ = false;
  areas_.clear();
  emit SelectionChanged();
}

bool PageConversionSelection::SelectWholePage() {
  if (wholePage_) return false;
  areas_.clear();
  wholePage_ = true;
  emit SelectionChanged();
  return true;
}

void PageConversionSelection::RemoveLast() {
  if (wholePage_) {
    wholePage_ = false;
  } else if (!areas_.isEmpty()) {
    areas_.removeLast();
  } else {
    return;
  }
  emit SelectionChanged();
}

}  // namespace Velmora::Kax
