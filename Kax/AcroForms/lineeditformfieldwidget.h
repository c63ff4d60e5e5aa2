#pragma once
// The line edit of a text field on the page: transparent until it is active, then its text
// shows in the field's text colour.
#include <QColor>
#include <QLineEdit>

namespace Velmora::Kax {

class LineEditFormFieldWidget : public QLineEdit {
  Q_OBJECT

 public:
  static constexpr const char* kInitialSheet =
      "QLineEdit {background: transparent}QLineEdit {color: transparent}QLineEdit {border: 0px solid transparent}";

  explicit LineEditFormFieldWidget(QWidget* parent = nullptr);

  void SetFontSize(double points);
  void SetTextColor(const QColor& colour) { colour_ = colour; }
  QColor GetTextColor() const { return colour_; }
  void SetActive(bool active);

 signals:
  void TextEditIsCompleted(QString text);
  void TextEditIsStarted(QString text);

 private:
  QColor colour_;
};

}  // namespace Velmora::Kax
