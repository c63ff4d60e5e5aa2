#pragma once
// The options dialogs of the markup annotations: colour and opacity on the "Appearance" tab,
// title, subject and modification date on the "General" tab, and OK and Cancel.
// MarkupOptionsForm is the form and behaviour they share; MarkupAnnotationOptionsDialog is the
// one the highlight, strike-out and stamp items open. A value the user did not touch is
// reported as it was preset, so an unchanged OK proposes no change: an opacity of 0.004 shows
// the slider at its minimum and still reads 0.004.
#include <QColor>
#include <QDateTime>
#include <QDialog>

class QBoxLayout;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QTabWidget;

namespace Velmora::Kax {

// Appends to `layout` the options dialogs' bottom row: the disabled "Locked" and "Make
// Properties Default" boxes, a spacer, and OK and Cancel closing `dialog`.
void AddOptionsButtonRow(QDialog* dialog, QBoxLayout* layout);

class MarkupOptionsForm : public QDialog {
  Q_OBJECT

 public:
  void SetColor(const QColor& color);
  // Shows the opacity (0 to 1) as a percentage: the slider truncated, the field exact.
  void SetOpacity(qreal opacity);
  void SetTitle(const QString& title);
  void SetSubject(const QString& subject);
  // Shown as "dd/MM/yyyy hh:mm:ss".
  void SetModificationDate(const QDateTime& date);
  QColor GetColor() const { return color_; }
  // The preset until the slider is moved, then the slider's value over 100.
  qreal GetOpacity() const { return opacity_; }
  QString GetTitle() const;
  QString GetSubject() const;

 signals:
  void OpacityChanged(qreal opacity);
  void ColorChanged(QColor color);

 public slots:
  void UpdateOpacityLineEdit(int value);
  void UpdateOpacitySlider();
  void ShowColorPickDialog();
  void EmitOpacityChanged(int value);

 protected:
  struct Shape {
    // The object names of the colour button and the opacity label.
    const char* colorButton = "m_colorButton";
    const char* opacityLabel = "m_opacityLabel";
    int sliderMinimum = 0;
    int tabMinimumHeight = 210;
    // The field's pattern, anchored; none when empty.
    QString opacityPattern;
  };
  MarkupOptionsForm(const Shape& shape, QWidget* parent);

  // Runs after a colour picked in the palette is stored, before ColorChanged.
  virtual void ColorPicked() {}
  QPushButton* GetColorButton() const { return colorButton_; }
  // The "Appearance" tab's grid: colour in row 0, opacity in row 1.
  QGridLayout* GetAppearanceGrid() const { return appearanceGrid_; }
  // Adds the "Icon:" label and an empty icon list in row 2.
  QListWidget* AddIconList();

 private:
  void PaintColorButton();

  QColor color_;
  qreal opacity_ = 1;
  // Set while the dialog itself moves the slider to show a preset.
  bool presetting_ = false;
  QPushButton* colorButton_;
  QLineEdit* opacityEdit_;
  QSlider* opacitySlider_;
  QGridLayout* appearanceGrid_;
  QLineEdit* titleEdit_;
  QLineEdit* subjectEdit_;
  QLabel* dateValue_;
};

class MarkupAnnotationOptionsDialog : public MarkupOptionsForm {
  Q_OBJECT

 public:
  explicit MarkupAnnotationOptionsDialog(QWidget* parent = nullptr);

  void SetColorButtonEnabled(bool enabled);
};

}  // namespace Velmora::Kax
