/*
 * Keeps a selection of thumbnail items and a current page number, which can differ for a while:
 * the arrow keys move the number and scroll, and the selection follows when Return calls
 * SelectPage. SelectPage replaces the selection with a single page, while ToggleRangeSelection
 * grows or shrinks it around the anchor. The selection holds bare pointers to the base view's page
 * items, so entries for deleted pages must leave it before the base class handles the deletion.
 */
#include "Kax/PreviewPanel/thumbnailviewarea.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

#include "Kax/PreviewPanel/thumbnailpageitem.h"
#include "Kax/PreviewPanel/thumbnailviewmode.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/basicscrollarea.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/pdfdocument.h"

namespace Velmora::Kax {

namespace {

// Reduce divides by this and Enlarge multiplies by it, so one of each leads back: 1.0 to 1.25 to
// 1.0.
constexpr double kThumbnailZoomStep = 1.25;

}  // namespace

ThumbnailViewArea::ThumbnailViewArea(IReadOnlyDoc* document, std::shared_ptr<AbstractPageItemFactory> factory,
                                     int viewKind, ModeManager* modeManager, QWidget* parent)
    : BasicDocView(document, std::move(factory), viewKind, modeManager, parent) {
  SetCurrentViewMode(new ThumbnailViewMode(this));
  SetZoomLimits(0.25, 3.0);
  SetPageMarginAndSpacing(0, 0);
  // The View menu's rotation turns the thumbnails with the main view.
  ActionManager* actions = ActionManager::Instance();
  connect(actions->GetAction(39), &QAction::triggered, this, &BasicDocView::RotateCW);
  connect(actions->GetAction(40), &QAction::triggered, this, &BasicDocView::RotateCCW);
  // The inner widgets refuse the focus so that key presses reach this widget's keyPressEvent.
  GetGraphicsView()->setFocusPolicy(Qt::NoFocus);
  GetScrollArea()->setFocusPolicy(Qt::NoFocus);
  setFocusPolicy(Qt::StrongFocus);
  // A thumbnail shows the page's annotations in its picture: it is drawn again when they change.
  if (auto* pdf = qobject_cast<PdfDocument*>(GetDocument()))
    connect(pdf, &PdfDocument::PageAnnotationsChanged, this,
            [this](quint32 pageNo) { OnDocumentPageContentChanged(pageNo, {}); });

  // The thumbnails are made as their pages come in sight; the first is selected.
  if (ThumbnailPageItem* item = GetThumbnailItem(1)) {
    // Set directly, without SinglePageSelected; with no item for page 1 the current page stays 0
    // and the selection empty.
    currentPage_ = 1;
    selection_ = {item};
    item->SetSelected(true);
  }
}

void ThumbnailViewArea::PreparePageItem(BasicPageItem* basicItem) {
  auto* item = qobject_cast<ThumbnailPageItem*>(basicItem);
  if (!item) return;
  connect(item, &ThumbnailPageItem::CopyCECStructureOnPageRange, this,
          &ThumbnailViewArea::CopyCECStructureOnPageRange);
  // Unlike the copy signal above, which is passed straight on, this goes through a slot that works
  // out the range from the selection.
  connect(item, &ThumbnailPageItem::CECExcludePageFromRangeSignal, this,
          &ThumbnailViewArea::EmitCECExcludePagesFromRange);
  connect(item, &ThumbnailPageItem::RequestThumbnailReduce, this, &ThumbnailViewArea::Reduce);
  connect(item, &ThumbnailPageItem::RequestThumbnailEnlarge, this, &ThumbnailViewArea::Enlarge);
}

QRectF ThumbnailViewArea::PageItemBounds(IPage*) const { return ThumbnailPageItem::BoxRect(); }

// Null when there is no item for the page or it is of another type.
ThumbnailPageItem* ThumbnailViewArea::GetThumbnailItem(quint32 pageNo) const {
  return qobject_cast<ThumbnailPageItem*>(GetPageItem(pageNo));
}

// Each item carries its own selected flag beside this list, so the flags are taken back before the
// list is emptied.
void ThumbnailViewArea::ClearSelection() {
  for (ThumbnailPageItem* item : std::as_const(selection_)) {
    item->SetSelected(false);
    item->update();
  }
  selection_.clear();
}

// A page without an item leaves the selection and current page untouched. JumpToPage passes false
// for `byUser`, so following a page change from elsewhere sends no SinglePageSelected.
void ThumbnailViewArea::SelectPage(quint32 pageNo, bool byUser) {
  ThumbnailPageItem* item = GetThumbnailItem(pageNo);
  if (!item) return;
  // The scene has a selection of its own, separate from selection_, and both are cleared.
  GetGraphicsView()->scene()->clearSelection();
  ClearSelection();
  currentPage_ = pageNo;
  selection_ = {item};
  item->SetSelected(true);
  item->update();
  if (byUser) emit SinglePageSelected(pageNo);
}

void ThumbnailViewArea::JumpToPage(quint32 pageNo) {
  if (pageNo == currentPage_) return;
  SelectPage(pageNo, false);
  GoToPage(pageNo);
}

// A step that would pass the limit is dropped, not cut to it: 0.3 would become 0.24, below 0.25,
// so the zoom stays 0.3.
void ThumbnailViewArea::Reduce() {
  const double zoom = GetZoom() / kThumbnailZoomStep;
  if (zoom >= GetMinZoom()) SetZoomDouble(zoom);
}

void ThumbnailViewArea::Enlarge() {
  const double zoom = GetZoom() * kThumbnailZoomStep;
  if (zoom <= GetMaxZoom()) SetZoomDouble(zoom);
}

void ThumbnailViewArea::ToggleRangeSelection(ThumbnailPageItem* item) {
  if (!item || selection_.isEmpty()) return;
  if (selection_.contains(item)) {
    // The anchor stays, so toggling never empties the selection.
    if (item == selection_.first()) return;
    selection_.removeOne(item);
    item->SetSelected(false);
    item->update();
    return;
  }
  BasicConversionDocument* document = GetDocument();
  if (!document) return;
  // The anchor's range decides what may join: with the anchor on page 4 of a range 3 to 6, page 6
  // is added and page 7 ignored.
  const CEC::PageRange range = document->GetPageRange(selection_.first()->GetPageNo());
  const quint32 pageNo = item->GetPageNo();
  if (pageNo < range.first || pageNo > range.last) return;
  selection_.append(item);
  item->SetSelected(true);
  item->update();
}

// Sends one span from the lowest to the highest selected page, whatever the order of selection:
// pages 5, 3 and 7 give 3 to 7.
void ThumbnailViewArea::EmitCECExcludePagesFromRange() {
  if (selection_.isEmpty()) return;
  CEC::PageRange range;
  range.first = selection_.first()->GetPageNo();
  range.last = range.first;
  for (ThumbnailPageItem* item : std::as_const(selection_)) {
    range.first = std::min<quint32>(range.first, item->GetPageNo());
    range.last = std::max<quint32>(range.last, item->GetPageNo());
  }
  emit CECExcludePageFromRange(range);
}

void ThumbnailViewArea::OnDocumentPagesDeleted(quint32 first, quint32 last) {
  const quint32 count = GetPageCount();
  // A range that is reversed, starts at 0 or lies past the end touches no selected item and goes
  // to the base class as it is.
  if (first == 0 || first > last || first > count) {
    BasicDocView::OnDocumentPagesDeleted(first, last);
    return;
  }
  last = std::min(last, count);
  // The items of the deleted pages leave the selection before they are deleted; their pages
  // may be gone already, so the positions in the item list tell which items they are.
  const QVector<BasicPageItem*>& items = GetPageItems();
  // Page numbers start at 1 and list positions at 0, so pages 3 to 5 are positions 2 to 4. An item
  // not in the list has position -1 and never counts as deleted.
  auto deleted = [&](ThumbnailPageItem* item) {
    const qsizetype at = items.indexOf(item);
    return at >= qsizetype(first) - 1 && at <= qsizetype(last) - 1;
  };
  // Remembers the anchor's old page number if the anchor is being deleted; 0 means that it stays.
  quint32 anchorNo = 0;
  if (!selection_.isEmpty() && deleted(selection_.first()))
    anchorNo = static_cast<quint32>(items.indexOf(selection_.first())) + 1;
  // The other selected pages were gathered around the anchor, so they go with it. If the anchor
  // stays, just the deleted items are taken out and the order is kept, with the anchor first.
  if (anchorNo != 0) {
    selection_.clear();
  } else {
    selection_.erase(std::remove_if(selection_.begin(), selection_.end(), deleted), selection_.end());
  }

  BasicDocView::OnDocumentPagesDeleted(first, last);

  const quint32 left = GetPageCount();
  if (anchorNo != 0 && left > 0) {
    // Surviving items of the dropped selection still have their flag set, so it is taken back
    // here.
    for (BasicPageItem* item : GetPageItems()) {
      auto* thumbnail = qobject_cast<ThumbnailPageItem*>(item);
      if (thumbnail && thumbnail->IsSelected()) {
        thumbnail->SetSelected(false);
        thumbnail->update();
      }
    }
    // Selects the page now in the anchor's place, or the last one: with 8 pages left, anchor 4
    // selects page 4 and anchor 9 selects page 8.
    if (ThumbnailPageItem* item = GetThumbnailItem(std::min(anchorNo, left))) {
      selection_ = {item};
      item->SetSelected(true);
      item->update();
    }
  }
  // No pages is a case of its own because std::clamp needs a lower bound that is not above the
  // upper one.
  currentPage_ = left == 0 ? 0 : std::clamp<quint32>(currentPage_, 1, left);
}

void ThumbnailViewArea::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  if (key == Qt::Key_Up || key == Qt::Key_Down) {
    if (modifiers == Qt::ShiftModifier || modifiers == Qt::ControlModifier) return;
    // Signed arithmetic lets Up on page 0 or 1 give -1 or 0, which the check rejects, instead of
    // wrapping round.
    const qint64 target = qint64(currentPage_) + (key == Qt::Key_Up ? -1 : 1);
    if (target < 1 || target > qint64(GetPageCount())) return;
    currentPage_ = static_cast<quint32>(target);
    GoToPage(currentPage_);
  } else if (key == Qt::Key_Return) {
    if (currentPage_ >= 1 && currentPage_ <= GetPageCount()) SelectPage(currentPage_, true);
  }
}

void ThumbnailViewArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::lightGray);
}

}  // namespace Velmora::Kax
