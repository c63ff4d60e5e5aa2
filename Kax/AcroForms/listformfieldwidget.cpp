/*
 * Shows the entries of a list box field at a row pitch that may be fractional, and hides or shows
 * them by swapping style sheets. SetRowLayout stores pitch, margin and top index; RowHeight turns
 * the pitch into whole pixels for the delegate, PadRows appends empty rows marked with
 * kPaddingRole, and ShowTopIndex scrolls. Code that counts or sorts entries has to leave the
 * marked rows out. After a change of rows or style the layout must be done again before the scroll
 * bar is set.
 */
#include "Kax/AcroForms/listformfieldwidget.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

#include "Kax/AcroForms/fieldwidgetsetup.h"

namespace Velmora::Kax {

namespace {

// The role that marks the empty rows after the entries.
constexpr int kPaddingRole = Qt::UserRole + 1;

// Rows of the widget's own heights, whatever the style would make of them.
class ListFieldRowDelegate : public QStyledItemDelegate {
 public:
  // The list is also the delegate's parent, so the delegate is deleted with it and list_ does not
  // outlive its target.
  explicit ListFieldRowDelegate(ListFormFieldWidget* list) : QStyledItemDelegate(list), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), list_->RowHeight(index.row()));
  }

 private:
  ListFormFieldWidget* list_;
};

}  // namespace

ListFormFieldWidget::ListFormFieldWidget(QWidget* parent) : QListWidget(parent) {
  PrepareFieldScrollWidget(this);
  setItemDelegate(new ListFieldRowDelegate(this));
  setUniformItemSizes(false);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // A click near the edge must not scroll the rows away from where the look draws them.
  setAutoScroll(false);
  SetContentVisible(false);
}

void ListFormFieldWidget::SetFontPointSize(qreal points) { SetFieldWidgetPointSize(this, points); }

// A point is 1/72 inch, so 12.8 pixels at 96 dpi are 12.8 * 72 / 96 = 9.6 points. Both bounds of 1
// keep the size positive and the division defined.
void ListFormFieldWidget::SetFontPixelSize(double pixels) {
  const int dpi = std::max(1, logicalDpiY());
  SetFieldWidgetPointSize(this, std::max(1.0, pixels) * 72.0 / dpi);
}

// The height is the distance between two rounded edges, not a rounded pitch, so the rounding does
// not add up down the list. A pitch of 9.6 puts the edges at 0, 10, 19, 29 and 38, which gives
// heights of 10, 9, 10 and 9.
int ListFormFieldWidget::RowHeight(int row) const {
  const auto edge = [this](int i) { return int(std::lround(double(i) * pitch_)); };
  return std::max(1, edge(row + 1) - edge(row));
}

// Infinite and NaN input falls back to the smallest value, as std::max alone would not catch it.
// The empty rows depend on topIndex_ and the row heights on pitch_, so both are stored before
// PadRows and the layout.
void ListFormFieldWidget::SetRowLayout(double pitch, double top, int topIndex) {
  pitch_ = std::isfinite(pitch) ? std::max(1.0, pitch) : 1.0;
  top_ = std::isfinite(top) ? std::max(0.0, top) : 0.0;
  topIndex_ = std::max(0, topIndex);
  setViewportMargins(0, int(std::lround(top_)), 0, 0);
  PadRows();
  // The rows take their new heights.
  doItemsLayout();
  ShowTopIndex();
}

int ListFormFieldWidget::EntryCount() const {
  int entries = count();
  while (entries > 0 && item(entries - 1)->data(kPaddingRole).toBool()) --entries;
  return entries;
}

void ListFormFieldWidget::PadRows() {
  const QSignalBlocker quiet(this);
  // Going from the end keeps the remaining row numbers valid, and the first row without the mark
  // stops the loop.
  for (int row = count() - 1; row >= 0 && item(row)->data(kPaddingRole).toBool(); --row) delete takeItem(row);
  for (int i = 0; i < topIndex_; ++i) {
    auto* empty = new QListWidgetItem(this);
    // Without flags the row can be neither selected nor clicked, which is what the mouse handlers
    // test for.
    empty->setFlags(Qt::NoItemFlags);
    empty->setData(kPaddingRole, true);
  }
}

void ListFormFieldWidget::SortEntries() {
  const QSignalBlocker quiet(this);
  // The empty rows have no text and would sort to the front, so they go before the sort and come
  // back after it.
  for (int row = count() - 1; row >= 0 && item(row)->data(kPaddingRole).toBool(); --row) delete takeItem(row);
  sortItems(Qt::AscendingOrder);
  PadRows();
}

// The scroll bar cuts a value off at its range, so the range has to be brought up to date first. A
// top index beyond the entries becomes the last entry. Index 3 at a pitch of 9.6 scrolls to 29,
// the same rounding as the row edges.
void ListFormFieldWidget::ShowTopIndex() {
  doItemsLayout();
  updateGeometries();
  verticalScrollBar()->setValue(int(std::lround(std::min(topIndex_, std::max(0, EntryCount() - 1)) * pitch_)));
}

void ListFormFieldWidget::SetContentVisible(bool visible) {
  contentVisible_ = visible;
  // The rows stay where they are scrolled to.
  const int scrolled = verticalScrollBar()->value();
  const Qt::ScrollBarPolicy policy = visible ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  setHorizontalScrollBarPolicy(policy);
  setVerticalScrollBarPolicy(policy);
  if (visible) {
    setStyleSheet(
        QString("QListWidget {background: transparent}QListWidget {border: 0px solid transparent}"
                "QListWidget {color: rgb(%1, %2, %3)}QListWidget::item::selected {background-color: %4; "
                "border: 0px solid %4}QListWidget::item::selected {color: black}"
                "QListWidget::item:hover {background-color: gray}")
            .arg(colour_.red())
            .arg(colour_.green())
            .arg(colour_.blue())
            .arg(highlight_.name()));
  } else {
    setStyleSheet(
        "QListWidget{ background: transparent}QListWidget {border: 0px solid transparent}"
        "QListWidget {color: transparent}QListWidget::item::selected {background-color: "
        "transparent}QListWidget::item::selected {color:transparent}"
        "QListWidget::item:hover {background-color: transparent}");
  }
  doItemsLayout();
  updateGeometries();
  verticalScrollBar()->setValue(scrolled);
}

void ListFormFieldWidget::SetItems(const QStringList& items) {
  clear();
  insertItems(count(), items);
  PadRows();
  ShowTopIndex();
}

void ListFormFieldWidget::mousePressEvent(QMouseEvent* event) {
  // Below the last row indexAt gives an invalid index, whose flags are empty too, so one test
  // covers blank space and the empty rows.
  if (!(indexAt(event->position().toPoint()).flags() & Qt::ItemIsSelectable)) {
    event->accept();
    return;
  }
  QListWidget::mousePressEvent(event);
}

void ListFormFieldWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!(indexAt(event->position().toPoint()).flags() & Qt::ItemIsSelectable)) {
    event->accept();
    return;
  }
  QListWidget::mouseDoubleClickEvent(event);
}

}  // namespace Velmora::Kax
