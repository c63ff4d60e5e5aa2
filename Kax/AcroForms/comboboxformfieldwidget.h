#pragma once
// The transparent combo box of a drop-down field: its text shows only while it is active, and
// it announces when its list opens and closes.
#include <QColor>
#include <QComboBox>

namespace Velmora::Kax {

class LineEditComboBox;

class ComboBoxFormFieldWidget : public QComboBox {
  Q_OBJECT

 public:
  // The width of the drop-down button at the right end, in pixels.
  static constexpr int kDropDownWidth = 16;

  explicit ComboBoxFormFieldWidget(QWidget* parent = nullptr);

  // The pictures of the drop-down button and its arrow.
  static QString BackgroundImagePath();
  static QString ArrowImagePath();

  void showPopup() override;
  void hidePopup() override;

  void SetActive(bool active);
  bool IsActive() const { return active_; }
  void SetFontSize(double points);
  void SetTextColor(const QColor& colour);
  void SetTextEditable(bool editable);
  void SetItems(const QStringList& items);
  LineEditComboBox* GetLineEdit() const { return lineEdit_; }

 signals:
  void ShowPopUp();
  void HidePopUp();

 private:
  QColor colour_;
  LineEditComboBox* lineEdit_;
  bool active_ = false;
};

}  // namespace Velmora::Kax
