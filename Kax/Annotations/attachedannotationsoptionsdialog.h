#pragma once
// The options form of the icon annotations: colour, opacity and icon on the "Appearance" tab,
// title, subject and date on the "General" tab. A value the user did not touch is reported as
// it was preset, so an unchanged OK proposes no change.
#include <QColor>
#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QTabWidget;

namespace Velmora::Kax {

class AttachedAnnotationsOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AttachedAnnotationsOptionsDialog(QWidget* parent = nullptr);

  // Presets, given before the dialog runs.
  void SetColor(const QColor& color);
  // A fraction from 0 to 1, shown as a percentage.
  void SetOpacity(qreal opacity);
  QColor GetColor() const { return color_; }
  qreal GetOpacity() const { return opacity_; }
  QListWidget* GetIconList() const { return iconList_; }

 signals:
  // The opacity as a fraction from 0 to 1.
  void OpacityChanged(qreal opacity);
  void IconChanged(int row);
  void ColorChanged(QColor color);

 public slots:
  void UpdateOpacityLineEdit(int value);
  void UpdateOpacitySlider();
  void ShowColorPickDialog();
  void EmitOpacityChanged(int value);

 private:
  void PaintColorButton();

  QColor color_;
  qreal opacity_ = 1;
  // Set while the dialog itself moves the slider to show a preset.
  bool presetting_ = false;
  QTabWidget* tabs_;
  QPushButton* colorButton_;
  QLineEdit* opacityEdit_;
  QSlider* opacitySlider_;
  QListWidget* iconList_;
};

}  // namespace Velmora::Kax
