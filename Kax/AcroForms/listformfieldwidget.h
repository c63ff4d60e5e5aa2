#pragma once
// The list widget of a list box field on the page: transparent at rest, so that the field's
// rendered appearance shows; while the user works in it, its entries, selection and scroll bars
// show in the field's text colour.
#include <QColor>
#include <QListWidget>

namespace Velmora::Kax {

class ListFormFieldWidget : public QListWidget {
  Q_OBJECT

 public:
  explicit ListFormFieldWidget(QWidget* parent = nullptr);

  void SetFontPointSize(qreal points);
  // Takes effect the next time the content is shown.
  void SetTextColor(const QColor& colour) { colour_ = colour; }
  QColor GetTextColor() const { return colour_; }
  // Stores the height and hides the content.
  void SetItemHeight(int pixels);
  int GetItemHeight() const { return itemHeight_; }
  // Entries, selection and scroll bars shown, or everything transparent.
  void SetContentVisible(bool visible);
  bool IsContentVisible() const { return contentVisible_; }
  void SetItems(const QStringList& items);

  using QListWidget::indexFromItem;

 private:
  int itemHeight_ = 1;
  QColor colour_;
  bool contentVisible_ = false;
};

}  // namespace Velmora::Kax
