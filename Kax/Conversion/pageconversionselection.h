#pragma once
// The conversion selection of one page: the whole page, or areas the user drew (scene
// coordinates of the page). While the whole page is selected the list of areas is empty. A plain
// value its page holds: each change answers whether it changed anything, and the page tells of
// the change itself.
#include <QList>
#include <QRectF>

namespace Velmora::Kax {

class PageConversionSelection {
 public:
  // Refused (false) for an area without positive width and height, while the whole page is
  // selected, or when the areas present already cover it, alone or together. An area that only
  // overlaps them is added as it is.
  bool AddArea(const QRectF& area);
  // False when there was nothing to clear.
  bool Clear();
  // False when the whole page is selected already.
  bool SelectWholePage();
  // Clears the whole-page mark when it is set, else drops the newest area; false when there
  // was neither.
  bool RemoveLast();

  const QList<QRectF>& GetAreas() const { return areas_; }
  bool IsWholePageSelected() const { return wholePage_; }

 private:
  QList<QRectF> areas_;
  bool wholePage_ = false;
};

}  // namespace Velmora::Kax
