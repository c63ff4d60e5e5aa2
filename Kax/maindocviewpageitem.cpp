/*
 * Shows the selections on one page and hands its scene events to the handler of the interaction
 * mode. The conversion outline joins two paths: the committed one, rebuilt when the page reports a
 * change, and the interactive one set while a selection is being made. Areas and tokens are kept
 * in page coordinates and the outlines in item coordinates, so rectangles are mapped on the way
 * between them. SetInteractionMode decides which handler works and which outline can be seen.
 */
#include "Kax/maindocviewpageitem.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <utility>

#include "Kax/Conversion/customgraphicspathitem.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/formfieldscontroler.h"
#include "Kax/ipage.h"
#include "Kax/pageitemmousehandler.h"

namespace Velmora::Kax {

MainDocViewPageItem::MainDocViewPageItem(IPage* page, BasicDocView* view, QGraphicsItem* parent)
    : BasicPageItem(page, view, parent),
      noOpHandler_(new NoOpPageItemMouseHandler(this)),
      acroFormHandler_(new AcroFormPageItemMouseHandler(this)),
      annotationHandler_(new AnnotationPageItemMouseHandler(this)),
      cecHandler_(new CECPageItemMouseHandler(this)),
      tokenEditHandler_(new TokenEditMouseHandler(this)),
      noOpKeyHandler_(new NoOpPageItemKeyHandler(this)),
      mouseHandler_(noOpHandler_),
      keyHandler_(noOpKeyHandler_),
      formFieldsControler_(new FormFieldsControler(this)) {
  // The tools of the editing modes follow the pointer.
  setAcceptHoverEvents(true);
  conversionOutline_ = CreateSelectionOutlineItem(this);
  snapshotOutline_ = CreateSelectionOutlineItem(this);
  // Other kinds of page report no conversion selection, so their committed path stays empty.
  if (auto* conversionPage = qobject_cast<BasicConversionPage*>(page)) {
    connect(conversionPage, &BasicConversionPage::ConversionSelectionChanged, this,
            &MainDocViewPageItem::OnPageConversionSelectionChanged);
  }
}

void MainDocViewPageItem::SetImage(QImage image, IPage* page, RenderJob job) {
  BasicPageItem::SetImage(std::move(image), page, job);
  // The base class may leave the item without an image; the follow-up work then waits for a later
  // one.
  if (HasImage()) AfterImageSet();
}

void MainDocViewPageItem::SetImage(const QImage& image) {
  BasicPageItem::SetImage(image);
  AfterImageSet();
}

void MainDocViewPageItem::AfterImageSet() {
  if (auto* conversionPage = qobject_cast<BasicConversionPage*>(GetPage())) {
    conversionPage->UpdateOCRSettings();
    // The outline of a whole page depends on IsOCRPage, so it is built again after the settings
    // have been updated.
    if (conversionPage->IsWholePageSelected()) OnPageConversionSelectionChanged();
  }
}

// Maps two corners and puts them in order again, because the axes may run the other way. On a page
// 800 high with y pointing up and the same scale, y from 20 to 70 becomes 780 to 730, a height of
// -50; normalized makes it 730 to 780.
QRectF MainDocViewPageItem::MapRectToPage(const QRectF& rect) const {
  return QRectF(MapPointToPage(rect.topLeft()), MapPointToPage(rect.bottomRight())).normalized();
}

void MainDocViewPageItem::SetSnapshotSelection(const QRectF& rect) {
  QPainterPath path;
  // A rectangle without width or height leaves the path empty, which clears the snapshot area.
  if (rect.width() > 0 && rect.height() > 0) path.addRect(rect);
  snapshotOutline_->SetPath(path);
}

QRectF MainDocViewPageItem::GetSnapshotSelection() const { return snapshotOutline_->path().boundingRect(); }

void MainDocViewPageItem::SetInteractiveConversionSelection(const QRectF& rect) {
  auto* page = qobject_cast<BasicConversionPage*>(GetPage());
  QPainterPath path;
  // An OCR page shows the dragged rectangle itself; other conversion pages show the tokens it
  // touches.
  if (!page || page->IsOCRPage()) {
    path.addRect(rect);
  } else {
    const QRectF onPage = MapRectToPage(rect);
    for (const QRectF& token : page->GetConversionTokenRects()) {
      // Partial overlap is enough. The test is made in page coordinates, and only the hits are
      // mapped back to the item.
      if (token.intersects(onPage)) path.addRect(MapRectFromPage(token));
    }
  }
  interactiveConversionPath_ = path;
  // Adding painter paths gives their union, so a token in both is outlined once.
  conversionOutline_->SetPath(committedConversionPath_ + interactiveConversionPath_);
}

void MainDocViewPageItem::ClearInteractiveConversionSelection() {
  // Saves setting the outline again when nothing interactive is shown.
  if (interactiveConversionPath_.isEmpty()) return;
  interactiveConversionPath_ = QPainterPath();
  conversionOutline_->SetPath(committedConversionPath_);
}

// Switches the painting only. The item's own visibility belongs to SetInteractionMode, so neither
// setting overwrites the other.
void MainDocViewPageItem::SetConversionSelectionVisible(bool visible) {
  conversionOutline_->SetPaintingEnabled(visible);
  conversionOutline_->update();
}

// Rebuilds the committed path from the page's state: the full item or each area on an OCR page,
// otherwise all tokens or those in the areas. The interactive path is kept and joined on again.
void MainDocViewPageItem::OnPageConversionSelectionChanged() {
  auto* page = qobject_cast<BasicConversionPage*>(GetPage());
  if (!page) return;
  const bool areaMode = page->IsOCRPage();
  QPainterPath path;
  if (page->IsWholePageSelected()) {
    if (areaMode) {
      path.addRect(boundingRect());
    } else {
      for (const QRectF& token : page->GetConversionTokenRects()) path.addRect(MapRectFromPage(token));
    }
  } else {
    for (const QRectF& area : *page->GetConversionAreas()) {
      if (areaMode) {
        path.addRect(MapRectFromPage(area));
      } else {
        for (const QRectF& token : page->GetConversionTokenRectsIn(area))
          path.addRect(MapRectFromPage(token));
      }
    }
  }
  committedConversionPath_ = path;
  conversionOutline_->SetPath(committedConversionPath_ + interactiveConversionPath_);
}

void MainDocViewPageItem::SetInteractionMode(DocumentInteractionMode mode,
                                             DocumentInteractionSubMode subMode) {
  // Each call starts from the no-op handler, so an unlisted combination switches the item off,
  // whereas the view would keep its handler. In the snapshot mode, for example, the item stays
  // idle while the view's handler works.
  NoOpPageItemMouseHandler* handler = noOpHandler_;
  if (mode == DocumentModePdfEditing) {
    switch (subMode) {
      case DocumentSubModeFormFields:
        handler = acroFormHandler_;
        break;
      case DocumentSubModeAnnotations:
        handler = annotationHandler_;
        break;
      case DocumentSubModePageContent:
        handler = tokenEditHandler_;
        break;
      default:
        break;
    }
  } else if (mode == DocumentModeConversion && subMode == DocumentSubModeCustomSpreadsheet) {
    handler = cecHandler_;
  }
  mouseHandler_ = handler;
  // Form-field editing has a key handler of its own, which does nothing as well.
  keyHandler_ = noOpKeyHandler_;
  // The conversion selection shows in the conversion modes, the snapshot area in its own;
  // other modes that are not editing or read-only leave both as they are.
  if (mode == DocumentModeConversion || mode == DocumentModePdfEditing || mode == DocumentModeReadOnly) {
    // For editing and read-only both conditions are false, which hides both outlines but keeps
    // their paths for the return to conversion.
    conversionOutline_->setVisible(
        mode == DocumentModeConversion &&
        (subMode == DocumentSubModeConversion || subMode == DocumentSubModeCustomSpreadsheet));
    snapshotOutline_->setVisible(mode == DocumentModeConversion && subMode == DocumentSubModeSnapshot);
  }
}

void MainDocViewPageItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
  BasicPageItem::hoverEnterEvent(event);
  mouseHandler_->OnHoverEnter(event);
}

void MainDocViewPageItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  BasicPageItem::hoverMoveEvent(event);
  mouseHandler_->OnHoverMove(event);
}

void MainDocViewPageItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
  BasicPageItem::hoverLeaveEvent(event);
  mouseHandler_->OnHoverLeave(event);
}

// The handler comes after the base class, so its choice to accept or ignore the press stands. Qt
// sends the moves and the release only to an item that accepted the press.
void MainDocViewPageItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  BasicPageItem::mousePressEvent(event);
  mouseHandler_->OnMousePress(event);
}

void MainDocViewPageItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  BasicPageItem::mouseMoveEvent(event);
  mouseHandler_->OnMouseMove(event);
}

void MainDocViewPageItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  BasicPageItem::mouseReleaseEvent(event);
  mouseHandler_->OnMouseRelease(event);
}

void MainDocViewPageItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
  BasicPageItem::mouseDoubleClickEvent(event);
  mouseHandler_->OnMouseDoubleClick(event);
}

// Here and for the keys the order is reversed: the handler goes first and the base class has the
// last word on the event.
void MainDocViewPageItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event) {
  mouseHandler_->OnContextMenu(event);
  BasicPageItem::contextMenuEvent(event);
}

void MainDocViewPageItem::keyPressEvent(QKeyEvent* event) {
  keyHandler_->OnKeyPress(this, event);
  BasicPageItem::keyPressEvent(event);
}

void MainDocViewPageItem::keyReleaseEvent(QKeyEvent* event) {
  keyHandler_->OnKeyRelease(this, event);
  BasicPageItem::keyReleaseEvent(event);
}

// Draws only the page; the outlines are graphics items of their own, painted by the scene.
void MainDocViewPageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
  BasicPageItem::paint(painter, option, widget);
}

}  // namespace Velmora::Kax
