/*
 * Draws the table grid of one page section and keeps that grid in step with the page. Column lines
 * and row edges are held in item coordinates: a column runs from its line to the next one, the
 * last to the page's right edge, and the first and last rows are the section's top and bottom.
 * From these and the page's answers comes a kept range of columns, which sets the handles, the
 * bounding rectangle and the highlighted words. A change therefore goes in order: lines or types
 * first, then the kept range, then the word rectangles, then the repaint. Menu choices leave as a
 * signal and do not touch the stored columns.
 */
#include "Kax/CustomExcelConversion/cectablegraphicsitem.h"

#include <QActionGroup>
#include <QGraphicsSceneContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QThread>
#include <algorithm>

#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

namespace {

// The name must be a string literal, since it is joined to the class prefix by literal
// concatenation.
#define KAX_CEC_ITEM_TRACE(name) \
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::CECTableGraphicsItem::" name))

// At 90 or 270 degrees the page's x and y axes swap roles for columns and rows. Without a page the
// answer is no turn.
bool TableItemTurned(BasicConversionPage* page) {
  const int rotation = page ? page->GetTolkRotation() : 0;
  return rotation == 90 || rotation == 270;
}

}  // namespace

// The menu has no parent widget to own it, so the destructor deletes it; the action group is the
// menu's child and goes with it. A null page item is allowed and gives a scale of 1.
CECTableGraphicsItem::CECTableGraphicsItem(MainDocViewPageItem* pageItem, QGraphicsItem* parent)
    : QObject(nullptr), QGraphicsItem(parent), pageItem_(pageItem), menu_(new QMenu) {
  OnPageScaleChanged();
  if (BasicConversionPage* page = Page()) customRowLines_ = page->IsCustomHorizontalLinesEnabled();
  setFlag(ItemSendsGeometryChanges);
  setAcceptHoverEvents(true);
  auto* group = new QActionGroup(menu_);
  group->setExclusive(true);
  // The order matters: a text's index is used as its CEC::ColumnType value. MapColumnSignal casts
  // the index back to the type, and contextMenuEvent looks actions up by type.
  const char* texts[3] = {QT_TR_NOOP("Default format for column"), QT_TR_NOOP("Text format for column"),
                          QT_TR_NOOP("Skip column")};
  for (int type = 0; type < 3; ++type) {
    QAction* action = menu_->addAction(tr(texts[type]));
    action->setCheckable(true);
    group->addAction(action);
    typeActions_[type] = action;
    connect(action, &QAction::triggered, this, [this, type] { MapColumnSignal(type); });
  }
  if (pageItem_) connect(pageItem_, &QGraphicsObject::scaleChanged, this, &CECTableGraphicsItem::OnPageScaleChanged);
}

CECTableGraphicsItem::~CECTableGraphicsItem() { delete menu_; }

// Tells a slot run by a direct connection whether the signal was sent outside the thread this
// object lives in.
bool CECTableGraphicsItem::FromOtherThread() const { return QThread::currentThread() != thread(); }

// Null without a page item and also when its page is of another kind, so callers must test the
// result.
BasicConversionPage* CECTableGraphicsItem::Page() const {
  return pageItem_ ? qobject_cast<BasicConversionPage*>(pageItem_->GetPage()) : nullptr;
}

void CECTableGraphicsItem::ConnectToPage() {
  BasicConversionPage* page = Page();
  // The flag keeps a repeated call from connecting twice, which would insert each new line twice.
  if (!page || connected_) return;
  // Direct connections, so that the slots see which thread sent the signal: the line changes a
  // worker operation makes reach the item through the reload that follows the operation, and a
  // queued copy of the signal would add a line the reload has already added.
  connect(page, &BasicConversionPage::CECNewVerticalLineAdded, this, &CECTableGraphicsItem::AddNewVerticalLine,
          Qt::DirectConnection);
  connect(page, &BasicConversionPage::CECNewHorizontalLineAdded, this, &CECTableGraphicsItem::AddNewHorizontalLine,
          Qt::DirectConnection);
  connect(page, &BasicConversionPage::CECLineDeleted, this, &CECTableGraphicsItem::RemoveLine, Qt::DirectConnection);
  connected_ = true;
}

void CECTableGraphicsItem::DisconnectFromPage() {
  BasicConversionPage* page = Page();
  if (!page || !connected_) return;
  disconnect(page, &BasicConversionPage::CECNewVerticalLineAdded, this, &CECTableGraphicsItem::AddNewVerticalLine);
  disconnect(page, &BasicConversionPage::CECNewHorizontalLineAdded, this, &CECTableGraphicsItem::AddNewHorizontalLine);
  disconnect(page, &BasicConversionPage::CECLineDeleted, this, &CECTableGraphicsItem::RemoveLine);
  connected_ = false;
}

void CECTableGraphicsItem::SetTool(int tool) {
  tool_ = tool;
  if (tool == CEC::RemoveColumn || tool == CEC::RemoveRow || tool == CEC::EditFooter || tool == CEC::EditHeader) {
    setAcceptHoverEvents(false);
    // With hover events off, a cursor shape set earlier over the item would otherwise stay in
    // place.
    unsetCursor();
  } else {
    setAcceptHoverEvents(true);
  }
}

void CECTableGraphicsItem::ClearLines(CEC::LineType type) {
  prepareGeometryChange();
  if (type == CEC::RowLine) {
    rows_.clear();
    return;
  }
  columns_.clear();
  // The kept range indexes columns_, so it must be emptied with it; 0 to 0 makes GetKeptRegionRect
  // return a null rectangle.
  firstKept_ = keptEnd_ = 0;
}

void CECTableGraphicsItem::AddColumnLine(const ColumnLine& line) {
  prepareGeometryChange();
  columns_.append(line);
  // Every column lookup relies on ascending x. The stable sort leaves lines at the same x in the
  // order they were added.
  std::stable_sort(columns_.begin(), columns_.end(),
                   [](const ColumnLine& a, const ColumnLine& b) { return a.x < b.x; });
  // Comes after the sort, because the insertion may have shifted the indices the range refers to.
  UpdateKeptRange();
  update();
}

void CECTableGraphicsItem::AddRowEdge(double y) {
  prepareGeometryChange();
  rows_.append(y);
  std::sort(rows_.begin(), rows_.end());
  update();
}

// The outermost lines cannot be removed: with four row edges, indices 1 and 2 are accepted, while
// 0 and 3 are ignored. On an empty list the upper bound is -1, so nothing is removed.
void CECTableGraphicsItem::RemoveLineAt(CEC::LineType type, double index) {
  if (type == CEC::RowLine) {
    if (index > 0 && index < rows_.size() - 1) {
      prepareGeometryChange();
      rows_.removeAt(qsizetype(index));
    }
  } else if (index > 0 && index < columns_.size() - 1) {
    prepareGeometryChange();
    columns_.removeAt(qsizetype(index));
    UpdateKeptRange();
  }
  update();
}

int CECTableGraphicsItem::GetNumberOfLines(CEC::LineType type) const {
  return int(type == CEC::RowLine ? rows_.size() : columns_.size());
}

// Sets the half-open range from firstKept_ up to, but not including, keptEnd_, using the page's
// used lines. For a skipped section, or without a page, the previous range stays.
void CECTableGraphicsItem::UpdateKeptRange() {
  BasicConversionPage* page = Page();
  if (!page || page->IsSectionSkipped(section_)) return;
  const quint64 count = quint64(columns_.size());
  firstKept_ = page->GetFirstUsedVerticalLine(section_);
  if (count == firstKept_ + 1) {
    // The only kept column is the last one, which runs to the page's right edge.
    keptEnd_ = count;
    return;
  }
  const quint64 end = page->GetLastUsedVerticalLine(section_);
  keptEnd_ = end < count && columns_[qsizetype(end)].type != CEC::ColumnSkip ? end + 1 : end;
}

double CECTableGraphicsItem::PageRightX() const {
  if (!pageItem_) return columns_.isEmpty() ? 0 : columns_.last().x;
  return mapRectFromItem(pageItem_, pageItem_->boundingRect()).right();
}

// Expects keptEnd_ to be at most the number of columns; equality means there is no closing line
// and the page edge is used instead.
double CECTableGraphicsItem::KeptEndX() const {
  return keptEnd_ == quint64(columns_.size()) ? PageRightX() : columns_[qsizetype(keptEnd_)].x;
}

QRectF CECTableGraphicsItem::GetKeptRegionRect() const {
  const quint64 count = quint64(columns_.size());
  // Besides rejecting an empty range, this keeps an outdated range from indexing past the end of
  // columns_.
  if (rows_.size() < 2 || !(firstKept_ < keptEnd_ && keptEnd_ <= count)) return QRectF();
  const double left = columns_[qsizetype(firstKept_)].x;
  return QRectF(QPointF(left, rows_.first()), QPointF(KeptEndX(), rows_.last()));
}

QList<QPointF> CECTableGraphicsItem::GetHandleCentres() const {
  const QRectF region = GetKeptRegionRect();
  if (region.isNull()) return {};
  const double left = columns_[qsizetype(firstKept_)].x;
  const double right = KeptEndX();
  const double top = rows_.first();
  const double bottom = rows_.last();
  // The middle is cut to a whole number: edges at 10 and 25 give 17, not 17.5. The vertical
  // middles are left as they are.
  const double middle = double(qint64((left + right) / 2));
  return {{left, top},    {right, top},    {left, bottom},          {right, bottom},
          {middle, top},  {middle, bottom}, {left, (top + bottom) / 2}, {right, (top + bottom) / 2}};
}

double CECTableGraphicsItem::ItemXFromPage(qint32 position) const {
  if (!pageItem_) return position;
  // On a turned page, column positions are measured along the page's y axis. The point is placed
  // on the page item's y axis, and mapFromItem, through this item's transform, carries it to the
  // item's x.
  const QPointF inPage = TableItemTurned(Page()) ? QPointF(0, pageItem_->MapPointFromPage(QPointF(0, position)).y())
                                                 : QPointF(pageItem_->MapPointFromPage(QPointF(position, 0)).x(), 0);
  return mapFromItem(pageItem_, inPage).x();
}

double CECTableGraphicsItem::ItemYFromPage(qint32 position) const {
  if (!pageItem_) return position;
  // The mirror of ItemXFromPage: on a turned page, row positions are measured along the page's x
  // axis.
  const QPointF inPage = TableItemTurned(Page()) ? QPointF(pageItem_->MapPointFromPage(QPointF(position, 0)).x(), 0)
                                                 : QPointF(0, pageItem_->MapPointFromPage(QPointF(0, position)).y());
  return mapFromItem(pageItem_, inPage).y();
}

// Finds the words inside the kept region by mapping it to page coordinates and mapping the found
// rectangles back. Rows, columns and the kept range must be up to date before the call. On an OCR
// page the list is left untouched.
void CECTableGraphicsItem::UpdateTokenRects() {
  BasicConversionPage* page = Page();
  if (!page || !pageItem_ || page->IsOCRPage()) return;
  // Through the item's own transform, so that the rectangles lie on the words on a turned page.
  const QRectF region = pageItem_->MapRectToPage(mapRectToItem(pageItem_, GetKeptRegionRect()));
  // Cleared before the region is tested, so that an empty region leaves no old highlights behind.
  tokens_.clear();
  if (!GetKeptRegionRect().isNull()) {
    for (const QRectF& token : page->GetConversionTokenRectsIn(region))
      tokens_.append(mapRectFromItem(pageItem_, pageItem_->MapRectFromPage(token)));
  }
  update();
}

// Depends on the rows, the columns, the kept range and the tolerance, so prepareGeometryChange has
// to precede a change that moves the outline. A single column that is not kept has no right edge
// and gives an empty rectangle.
QRectF CECTableGraphicsItem::boundingRect() const {
  if (rows_.size() < 2 || columns_.isEmpty()) return QRectF();
  double right = 0;
  if (keptEnd_ == quint64(columns_.size()) && firstKept_ < keptEnd_) {
    right = PageRightX();
  } else if (columns_.size() >= 2) {
    right = columns_.last().x;
  } else {
    return QRectF();
  }
  // The margin also makes room for the handles, which reach 2.5 / scale beyond the region against
  // a tolerance of 4 / scale.
  return QRectF(QPointF(columns_.first().x - tolerance_, rows_.first() - tolerance_),
                QPointF(right + tolerance_, rows_.last() + tolerance_));
}

void CECTableGraphicsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  BasicConversionPage* page = Page();
  if (columns_.isEmpty() || rows_.size() < 2) return;
  QColor colour = page ? page->GetRangeBackgroundColor() : QColor(Qt::black);
  colour.setAlpha(191);
  painter->save();
  painter->setPen(Qt::NoPen);
  painter->setBrush(QColor(153, 193, 218, 100));
  for (const QRectF& token : tokens_) painter->drawRect(token);
  painter->setPen(QPen(QBrush(colour), penWidth_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  painter->setBrush(Qt::NoBrush);
  const double top = rows_.first();
  const double bottom = rows_.last();
  const double pageRight = PageRightX();
  for (qsizetype i = 0; i < columns_.size(); ++i) {
    const double left = columns_[i].x;
    const double right = i + 1 < columns_.size() ? columns_[i + 1].x : pageRight;
    if (columns_[i].type != CEC::ColumnSkip) {
      for (double y : rows_) {
        // Line moves do not sort rows_ again, so an inner row can lie beyond the top or bottom
        // edge; it is then not drawn.
        if (y >= top && y <= bottom) painter->drawLine(QPointF(left, y), QPointF(right, y));
      }
      painter->drawLine(QPointF(left, top), QPointF(left, bottom));
    } else if (i > 0 && columns_[i - 1].type != CEC::ColumnSkip) {
      painter->drawLine(QPointF(left, top), QPointF(left, bottom));
    }
  }
  painter->setPen(Qt::NoPen);
  painter->setBrush(colour);
  for (const QPointF& centre : GetHandleCentres())
    painter->drawRect(QRectF(centre.x() - handleSize_ / 2, centre.y() - handleSize_ / 2, handleSize_, handleSize_));
  painter->restore();
}

// A point on a line belongs to the column to its right. With lines at 0, 10 and 20, x = 10 gives
// 1, while x = 20 and anything left of 0 give -1.
int CECTableGraphicsItem::ColumnAt(double x) const {
  for (qsizetype i = 0; i + 1 < columns_.size(); ++i) {
    if (columns_[i].x <= x && x < columns_[i + 1].x) return int(i);
  }
  return -1;
}

void CECTableGraphicsItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event) {
  // Kept for MapColumnSignal, which needs the place where the menu was opened, not where the
  // action was clicked.
  menuPoint_ = event->pos();
  const int column = ColumnAt(menuPoint_.x());
  if (column >= 0) {
    BasicConversionPage* page = Page();
    const CEC::ColumnType type =
        page ? page->GetVerticalLineColumnType(section_, quint64(column)) : columns_[column].type;
    // The outermost kept columns cannot be set to skip from the menu. For a kept range of 1 to 4
    // these are columns 1 and 3.
    const bool edge = quint64(column) == firstKept_ || quint64(column) + 1 == keptEnd_;
    typeActions_[CEC::ColumnSkip]->setEnabled(!edge);
    if (type >= 0 && type <= 2 && !(edge && type == CEC::ColumnSkip)) typeActions_[type]->setChecked(true);
  }
  event->accept();
  menu_->exec(event->screenPos());
}

// Reports the chosen type for the column under the stored menu point; the item's own copy changes
// in SetColumnType.
void CECTableGraphicsItem::MapColumnSignal(int columnType) {
  const int column = ColumnAt(menuPoint_.x());
  if (column < 0) return;
  emit ColumnTypeChanged(section_, quint32(column), CEC::ColumnType(columnType));
}

void CECTableGraphicsItem::RepaintPageItem() {
  if (pageItem_) pageItem_->update();
  update();
}

void CECTableGraphicsItem::SetColumnType(quint64 sectionNum, quint32 columnNum, CEC::ColumnType columnType) {
  if (sectionNum != section_ || columnNum >= quint32(columns_.size())) return;
  prepareGeometryChange();
  // Must precede UpdateKeptRange, which reads the type of the last used line's column.
  columns_[columnNum].type = columnType;
  UpdateKeptRange();
  KAX_CEC_ITEM_TRACE("SetColumnType");
  UpdateTokenRects();
  RepaintPageItem();
}

void CECTableGraphicsItem::SetSectionTopPosition(quint64 sectionNum, qint32 newPos) {
  BasicConversionPage* page = Page();
  if (rows_.size() >= 2) {
    if (sectionNum == section_) {
      prepareGeometryChange();
      rows_.first() = ItemYFromPage(newPos);
    } else if (page && section_ + 1 != page->GetNumberOfSections() && sectionNum == section_ + 1) {
      prepareGeometryChange();
      rows_.last() = ItemYFromPage(newPos);
    }
  }
  KAX_CEC_ITEM_TRACE("SetSectionTopPosition");
  UpdateTokenRects();
  RepaintPageItem();
}

void CECTableGraphicsItem::SetSectionBottomPosition(quint64 sectionNum, qint32 newPos) {
  if (rows_.size() >= 2) {
    if (sectionNum == section_) {
      prepareGeometryChange();
      rows_.last() = ItemYFromPage(newPos);
    } else if (section_ != 0 && section_ == sectionNum + 1) {
      prepareGeometryChange();
      rows_.first() = ItemYFromPage(newPos);
    }
  }
  KAX_CEC_ITEM_TRACE("SetSectionBottomPosition");
  UpdateTokenRects();
  RepaintPageItem();
}

// Divides the drawing sizes by the page item's scale so that they shrink as it grows: at scale 2
// the pen is 0.5, the tolerance 2 and the handle 2.5. A missing or non-positive scale counts as 1.
void CECTableGraphicsItem::OnPageScaleChanged() {
  const double scale = pageItem_ && pageItem_->scale() > 0 ? pageItem_->scale() : 1.0;
  prepareGeometryChange();
  penWidth_ = 1 / scale;
  tolerance_ = std::max(4 / scale, 0.5 / scale);
  handleSize_ = 5 / scale;
}

void CECTableGraphicsItem::SetLinePosition(quint64 sectionNum, CEC::LineType lineType, quint32 lineIndex,
                                           qint32 newPos) {
  if (sectionNum != section_) return;
  if (lineType == CEC::RowLine) {
    if (lineIndex + 1 >= quint32(rows_.size())) return;
    rows_[lineIndex + 1] = ItemYFromPage(newPos);
    update();
  } else if (lineType == CEC::ColumnLine) {
    if (lineIndex >= quint32(columns_.size())) return;
    // These two lines bound the kept region, so moving either one changes which words are
    // highlighted; another column line needs just a repaint.
    const bool edge = lineIndex == firstKept_ || lineIndex == keptEnd_;
    if (edge) prepareGeometryChange();
    columns_[lineIndex].x = ToWhole(ItemXFromPage(newPos));
    if (edge) {
      KAX_CEC_ITEM_TRACE("SetLinePosition");
      UpdateTokenRects();
      RepaintPageItem();
    } else {
      update();
    }
  }
}

void CECTableGraphicsItem::AddNewVerticalLine(quint64 sectionNum, CEC::ColumnType columnType, qint32 posInUserSpace) {
  // Has to come before columns_ is touched, as the direct connection runs this slot in the
  // sender's thread.
  if (FromOtherThread()) return;
  if (sectionNum == section_) AddColumnLine({ToWhole(ItemXFromPage(posInUserSpace)), columnType});
}

void CECTableGraphicsItem::AddNewHorizontalLine(quint64 sectionNum, qint32 posInUserSpace) {
  if (FromOtherThread()) return;
  if (sectionNum == section_) AddRowEdge(ItemYFromPage(posInUserSpace));
}

void CECTableGraphicsItem::RemoveLine(quint64 sectionNum, CEC::LineType lineType, quint64 lineIndex) {
  if (FromOtherThread() || sectionNum != section_) return;
  if (lineType == CEC::RowLine) RemoveLineAt(CEC::RowLine, double(lineIndex + 1));
  if (lineType == CEC::ColumnLine) RemoveLineAt(CEC::ColumnLine, double(lineIndex));
}

}  // namespace Velmora::Kax
