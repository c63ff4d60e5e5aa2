#include "Kax/Conversion/conversionselectioncontroller.h"

#include <QGraphicsView>
#include <QMouseEvent>
#include <algorithm>

#include "Kax/Dialogs/smalldialogs.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Widgets/menubar.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/conversions.h"

namespace Velmora::Kax {

ConversionSelectionController::ConversionSelectionController(MainDocView* view)
    : QObject(view), view_(view) {}

void ConversionSelectionController::SetSelectionForcing(SelectionForcing forcing) {
  if (BasicConversionDocument* document = view_->GetDocument()) document->SetSelectionForcing(forcing);
}

void ConversionSelectionController::SelectCurrentPage() {
  BasicConversionDocument* document = view_->GetDocument();
  if (!document) return;
  const quint32 current = document->GetCurrentPageNo();
  auto* page = qobject_cast<BasicConversionPage*>(document->GetPage(current));
  if (!page || page->IsWholePageSelected()) return;
  if (page->GetConversionAreas()->isEmpty()) {
    document->SelectPage(current);
  } else {
    // No step of its own: taking back the step that added the areas clears the page.
    page->SelectWholePage();
  }
}

void ConversionSelectionController::SelectPageRange() {
  BasicConversionDocument* document = view_->GetDocument();
  if (!document) return;
  SelectPageRangeDialog dialog(view_);
  if (dialog.exec() != QDialog::Accepted) return;
  PageRangeList ranges;
  ParsePageRanges(ranges, dialog.GetRange(), 1, view_->GetPageCount());
  if (ranges.isEmpty()) {
    KaxInfoMessageDialog::ShowInfo(tr("Invalid page range. Please enter a valid page range."), view_);
    return;
  }
  for (const auto& [first, last] : ranges) {
    if (first == last)
      document->SelectPage(first);
    else
      document->SelectPageRange(first, last);
  }
}

void ConversionSelectionController::SelectAll() {
  if (BasicConversionDocument* document = view_->GetDocument()) document->SelectAll();
}

void ConversionSelectionController::DeselectAll() {
  if (BasicConversionDocument* document = view_->GetDocument()) document->DeselectAll();
}

void ConversionSelectionController::DeselectLast() {
  if (BasicConversionDocument* document = view_->GetDocument()) document->DeselectLast();
}

void ConversionSelectionController::OnMousePressed(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  lastPoint_ = event->position();
  firstPageOffset_ = QPointF();
  pressed_ = true;
  if (view_->IsPageByPageMode()) view_->SetScrollingEnabled(false);
  // The view has dropped the search highlight already. A drag with Control adds to the
  // selection; any other replaces it.
  if (!(event->modifiers() & Qt::ControlModifier)) DeselectAll();
  dragRect_ = QRectF(view_->GetPressPosition(), QSizeF(0, 0));
  SelectAreasInRect(dragRect_, true);
}

QRectF ConversionSelectionController::DragRect() const {
  return QRectF(view_->GetPressPosition() + firstPageOffset_, view_->MapToScene(lastPoint_)).normalized();
}

void ConversionSelectionController::OnMouseMoved(QMouseEvent* event) {
  if (!pressed_) return;
  const QWidget* viewport = view_->GetGraphicsView()->viewport();
  const QPointF at = event->position();
  lastPoint_ = QPointF(std::clamp<qreal>(at.x(), 0, viewport->width()),
                       std::clamp<qreal>(at.y(), 0, viewport->height()));
  dragRect_ = DragRect();
  SelectAreasInRect(dragRect_, true);
}

void ConversionSelectionController::OnMouseReleased(QMouseEvent* event) {
  if (!pressed_ || event->button() != Qt::LeftButton) return;
  pressed_ = false;
  if (view_->IsPageByPageMode()) view_->SetScrollingEnabled(true);
  // The last move's position, not the release's: the band shown is the band selected.
  dragRect_ = DragRect();
  SelectAreasInRect(dragRect_, false);
}

void ConversionSelectionController::OnFirstPageMoved(const QPointF& delta) {
  if (!pressed_) return;
  firstPageOffset_ += delta;
  dragRect_ = DragRect();
  SelectAreasInRect(dragRect_, true);
}

void ConversionSelectionController::SelectAreasInRect(const QRectF& rect, bool interactive) {
  QList<SelectionArea> areas;
  const bool press = !(rect.width() > 0 && rect.height() > 0);
  const quint32 count = view_->GetPageCount();
  for (quint32 n = 1; n <= count; ++n) {
    // A page whose item is not made has never been in sight.
    MainDocViewPageItem* item = view_->GetMadePageItem(n);
    if (!item) continue;
    // A discrete mode's pages out of sight keep their selection and their band.
    if (view_->IsPageByPageMode() && !view_->IsPageVisible(n)) continue;
    const QRectF sceneRect = item->sceneBoundingRect();
    QRectF part = press ? rect : rect.intersected(sceneRect);
    const bool hit = press ? sceneRect.contains(rect.topLeft()) : part.width() > 0 && part.height() > 0;
    if (!hit) {
      // At the release too, so that no band stays on a page that got no area.
      item->ClearInteractiveConversionSelection();
      continue;
    }
    part = item->mapRectFromScene(part);
    const QPointF clicked = item->MapPointToPage(part.topLeft());
    auto* page = qobject_cast<BasicConversionPage*>(item->GetPage());
    const bool ocr = !page || page->IsOCRPage();
    if (!ocr && !areaSelection_) {
      // The band runs along the page's text lines: the engine's rotation of the text within
      // the page. Item coordinates are the page's unturned; the item itself carries the page's
      // own rotation.
      const QRectF bounds = item->boundingRect();
      const int quarterTurns = page->GetTolkRotation() / 90;
      if (quarterTurns % 2 == 0) {
        part.setLeft(bounds.left());
        part.setRight(bounds.right());
      } else {
        part.setTop(bounds.top());
        part.setBottom(bounds.bottom());
      }
    }
    if (part.width() == 0) part.setWidth(1);
    if (part.height() == 0) part.setHeight(1);
    if (interactive) {
      item->SetInteractiveConversionSelection(part);
      continue;
    }
    item->ClearInteractiveConversionSelection();
    if (!page) continue;
    const QRectF onPage = item->MapRectToPage(part);
    const QRectF area = ocr ? onPage : page->GetConversionTokensBoundingRect(onPage);
    // A click takes the line of text it lands on; beside the text, or on a page without any,
    // it takes nothing.
    if (press && (ocr || !area.adjusted(-1, -1, 1, 1).contains(clicked))) continue;
    if (area != QRectF(0, 0, 0, 0)) areas.append({n, area});
  }
  if (!interactive && !areas.isEmpty()) {
    if (BasicConversionDocument* document = view_->GetDocument()) document->SelectAreas(areas);
  }
}

}  // namespace Velmora::Kax
