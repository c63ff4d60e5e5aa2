#pragma once
// The text edit of a multi-line text field on the page: its text is transparent until the
// content is shown, then it shows in the field's text colour. It holds plain text only.
#include <QColor>
#include <QTextEdit>

namespace Velmora::Kax {

class TextEditFormFieldWidget : public QTextEdit {
  Q_OBJECT

 public:
  explicit TextEditFormFieldWidget(QWidget* parent = nullptr);

  void SetFontPointSize(qreal points);
  // Takes effect the next time the content is shown.
  void SetTextColor(const QColor& colour) { colour_ = colour; }
  QColor GetTextColor() const { return colour_; }
  void SetContentVisible(bool visible);

 private:
  QColor colour_;
};

}  // namespace Velmora::Kax
