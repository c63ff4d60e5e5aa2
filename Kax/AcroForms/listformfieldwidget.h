#pragma once
// The list widget of a list box field on the page: transparent at rest, so that the field's
// rendered appearance shows; while the user works in it, its entries, selection and scroll bars
// show in the field's text colour. Its rows are laid out as the field's look draws them: a
// pitch in pixels that need not be whole (row i starts round(i x pitch) pixels down), a margin
// above the first row, and the row shown at the top. As many empty rows as the top index ends
// the list, so that the top index's row can be shown first even near the end, as the look shows
// it. A press on no entry is let go, so that it never empties the selection.
#include <QColor>
#include <QListWidget>

namespace Velmora::Kax {

class ListFormFieldWidget : public QListWidget {
  Q_OBJECT

 public:
  explicit ListFormFieldWidget(QWidget* parent = nullptr);

  void SetFontPointSize(qreal points);
  // The font at `pixels` pixels high on the widget's screen.
  void SetFontPixelSize(double pixels);
  // Takes effect the next time the content is shown.
  void SetTextColor(const QColor& colour) { colour_ = colour; }
  QColor GetTextColor() const { return colour_; }
  // The background of selected rows; takes effect the next time the content is shown.
  void SetHighlightColor(const QColor& colour) { highlight_ = colour; }
  // Rows `pitch` pixels apart (at least 1), the first `top` pixels below the top edge, row
  // `topIndex` shown first.
  void SetRowLayout(double pitch, double top, int topIndex);
  double GetRowPitch() const { return pitch_; }
  // The height of row `row` in whole pixels, so that the rows' edges stay on their pitch.
  int RowHeight(int row) const;
  // Scrolls so that the top index's row is the first shown.
  void ShowTopIndex();
  // Entries, selection and scroll bars shown, or everything transparent.
  void SetContentVisible(bool visible);
  bool IsContentVisible() const { return contentVisible_; }
  void SetItems(const QStringList& items);
  // The entries sorted by their texts, the empty rows kept at the end.
  void SortEntries();
  // The number of entries, the empty rows not counted.
  int EntryCount() const;

  using QListWidget::indexFromItem;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // Appends the empty rows the top index asks for, those there before removed.
  void PadRows();

  double pitch_ = 1;
  double top_ = 0;
  int topIndex_ = 0;
  QColor colour_;
  QColor highlight_ = Qt::cyan;
  bool contentVisible_ = false;
};

}  // namespace Velmora::Kax
