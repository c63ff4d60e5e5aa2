/*
 * Hands mouse events on to a controller, or lets a drag pick an area of one page and copies its
 * picture to the clipboard. In the snapshot handler a press only clears the state, the moves fix
 * the page and then reshape the rectangle, and the release takes the picture and puts the document
 * back into the conversion sub-mode. The start of the drag is asked from the view, which must have
 * recorded the press position before the first move arrives.
 */
#include "Kax/Views/docviewmousehandler.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "Kax/Conversion/conversionselectioncontroller.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Wrappers/basicconversiondocument.h"

namespace Velmora::Kax {

void ConversionDocViewMouseHandler::OnMousePress(QMouseEvent* event) { controller_->OnMousePressed(event); }

void ConversionDocViewMouseHandler::OnMouseMove(QMouseEvent* event) { controller_->OnMouseMoved(event); }

void ConversionDocViewMouseHandler::OnMouseRelease(QMouseEvent* event) {
  controller_->OnMouseReleased(event);
}

void CECDocViewMouseHandler::OnDeactivate() { controller_->RestoreDefaultCursor(); }

SnapshotDocViewMouseHandler::SnapshotDocViewMouseHandler(MainDocView* view, QObject* parent)
    : NoOpDocViewMouseHandler(parent), view_(view) {}

void SnapshotDocViewMouseHandler::OnMousePress(QMouseEvent*) {
  selecting_ = false;
  selection_ = QRectF();
}

void SnapshotDocViewMouseHandler::OnMouseMove(QMouseEvent* event) {
  // The viewport tracks the pointer; only a drag selects.
  if (event->buttons() == Qt::NoButton) return;
  // A drag up or to the left would give negative sizes; normalized() turns it into a proper
  // rectangle.
  const QRectF drag = QRectF(view_->GetPressPosition(), view_->MapToScene(event->position())).normalized();
  if (selecting_) {
    MainDocViewPageItem* item = view_->GetPageItem(pageNo_);
    if (!item) return;
    // Clipping keeps the area on the chosen page when the pointer runs past its edge.
    selection_ = drag.intersected(item->sceneBoundingRect());
    item->SetSnapshotSelection(item->mapRectFromScene(selection_));
    return;
  }
  const quint32 current = view_->GetCurrentPageNo();
  quint32 chosen = 0;
  QRectF chosenPart;
  // Only pages whose items are made can be in sight.
  for (quint32 n = 1; n <= view_->GetPageCount(); ++n) {
    const BasicPageItem* item = view_->GetMadePageItem(n);
    if (!item) continue;
    const QRectF part = drag.intersected(item->sceneBoundingRect());
    if (part.width() <= 0 || part.height() <= 0) continue;
    if (n == current) {
      chosen = n;
      chosenPart = part;
      break;
    }
    if (chosen == 0) {
      chosen = n;
      chosenPart = part;
    }
  }
  // While the drag touches no page nothing is fixed, and the next move tries again.
  if (chosen == 0) return;
  pageNo_ = chosen;
  selection_ = chosenPart;
  selecting_ = true;
  MainDocViewPageItem* item = view_->GetPageItem(chosen);
  item->SetSnapshotSelection(item->mapRectFromScene(selection_));
}

void SnapshotDocViewMouseHandler::OnMouseRelease(QMouseEvent*) {
  MainDocViewPageItem* item = selecting_ ? view_->GetPageItem(pageNo_) : nullptr;
  if (!item || selection_.width() <= 0 || selection_.height() <= 0) {
    KaxInfoMessageDialog::ShowInfo(tr("No selection was made."), view_);
  } else {
    // Read back from the item, whose own coordinates travel with the page, so the area still fits
    // if the view scrolled after the last move.
    const QRectF area = item->mapRectToScene(item->GetSnapshotSelection());
    // Taken off before the view is rendered, so that the mark does not end up in the picture.
    item->SetSnapshotSelection(QRectF());
    // The view shows the scene through its viewport; the area is taken where it is on the screen.
    QGraphicsView* graphics = view_->GetGraphicsView();
    const QPoint topLeft = graphics->viewport()->mapTo(view_, graphics->mapFromScene(area.topLeft()));
    const QSize size = area.size().toSize();
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    view_->render(&image, QPoint(0, 0), QRegion(QRect(topLeft, size)),
                  QWidget::DrawWindowBackground | QWidget::DrawChildren);
    QApplication::clipboard()->setImage(image);
    KaxInfoMessageDialog::ShowInfo(tr("The selected area has been copied to the clipboard."), view_);
  }
  selecting_ = false;
  selection_ = QRectF();
  // Both outcomes come here, so a click without a drag ends the snapshot sub-mode too.
  if (BasicConversionDocument* document = view_->GetDocument())
    document->SetDocumentInteractionMode(DocumentModeConversion, DocumentSubModeConversion);
}

}  // namespace Velmora::Kax
