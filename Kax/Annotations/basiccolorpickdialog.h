#pragma once
// The small palette the annotation options dialogs open from their colour buttons: ten colours
// and "No Color", each ending the dialog accepted with its colour, and "Choose color..." for
// the full colour dialog.
#include <QColor>
#include <QDialog>

class QPushButton;

namespace Velmora::Kax {

class BasicColorPickDialog : public QDialog {
  Q_OBJECT

 public:
  explicit BasicColorPickDialog(QWidget* parent = nullptr);

  void SetColor(const QColor& color) { color_ = color; }
  QColor GetColor() const { return color_; }

 public slots:
  void Button1Clicked();
  void Button2Clicked();
  void Button3Clicked();
  void Button4Clicked();
  void Button5Clicked();
  void Button6Clicked();
  void Button7Clicked();
  void Button8Clicked();
  void Button9Clicked();
  void Button10Clicked();
  void ButtonNoColorClicked();
  void ShowColorPickDialog();

 private:
  QPushButton* AddColorButton(const char* name, const QRect& geometry, const QColor& color,
                              void (BasicColorPickDialog::*slot)());

  QColor color_;
};

}  // namespace Velmora::Kax
