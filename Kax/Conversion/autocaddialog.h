#pragma once
// The drawing conversion dialog: format, colour palette, units, polyline width, insertion
// point, merging and scale, started from the stored drawing settings. "Convert" checks the
// three numbers, keeps the values as the new defaults when asked to, and accepts.
#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Velmora::Kax {

class AutoCadDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AutoCadDialog(QWidget* parent);

  // Rereads the controls into the values below and checks the numbers; a wrong number is
  // reported in a message and keeps the dialog open.
  void accept() override;

  // The values, read after the dialog was accepted. Format 0 DWG, 1 DXF; palette, units and
  // polyline width are the drawing request's 0/1 values.
  int GetFormat() const { return format_; }
  int GetColorPalette() const { return colorPalette_; }
  int GetUnits() const { return units_; }
  int GetPolylineWidth() const { return polylineWidth_; }
  double GetX() const { return x_; }
  double GetY() const { return y_; }
  bool GetMerge() const { return merge_; }
  double GetScale() const { return scale_; }

  // A number as a default-formatted stream writes it, whatever the process locale: six
  // significant digits, exponent notation outside 1e-4 .. 1e6 ("1e-05", "1.23457e+07").
  static QString NumberText(double value);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int format_;
  int colorPalette_;
  int units_;
  int polylineWidth_;
  double x_;
  double y_;
  bool merge_;
  double scale_;

  QRadioButton* dwgRadio_;
  QRadioButton* dxfRadio_;
  QRadioButton* standardRadio_;
  QRadioButton* rgbRadio_;
  QRadioButton* mmRadio_;
  QRadioButton* inchesRadio_;
  QRadioButton* fromSourceRadio_;
  QRadioButton* zeroRadio_;
  QCheckBox* keepCheckBox_;
  QCheckBox* mergeCheckBox_;
  QLineEdit* xEdit_;
  QLineEdit* yEdit_;
  QLineEdit* scaleEdit_;
  QPushButton* convertButton_;
  QPushButton* cancelButton_;
};

}  // namespace Velmora::Kax
