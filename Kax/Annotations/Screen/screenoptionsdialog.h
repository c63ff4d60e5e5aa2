#pragma once
// The options dialog of a screen annotation: border visibility, width, dash style and colour
// on its "Appearance" tab. Its "General" tab is shown disabled: nothing fills or reads it. It
// never writes to the document: the screen item reads its choices when it is accepted. A value
// the user did not touch is reported as it was preset, so an unchanged OK proposes no change.
#include <QColor>
#include <QDialog>
#include <QVector>

#include "Kax/Annotations/Link/linkannotation.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;

namespace Velmora::Kax {

class ScreenOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ScreenOptionsDialog(QWidget* parent = nullptr);

  // Stores the colour and shows it on the colour button.
  void SetColor(const QColor& color);
  // A width that is not 0 selects the entry of its whole part and checks "Border Visible:";
  // 0 only unchecks it.
  void SetBorderWidth(qreal width);
  // "Dashed" for a dashed border, else "Solid"; `pattern` is reported while the box is
  // untouched.
  void SetDashStyle(int style, const DashPattern& pattern);

  QColor GetColor() const { return color_; }
  qreal GetBorderWidth() const;
  DashPattern GetDashPattern() const;
  QTabWidget* GetTabWidget() const { return tabWidget_; }

 signals:
  void BorderWidthChanged(qreal width);
  void BorderDashPatternChanged(Velmora::Kax::DashPattern pattern);
  void BorderColorChanged(QColor color);
  void BorderStyleChanged(Velmora::Kax::BORDER_LINE_STYLE style);

 public slots:
  void EmitBorderDashPatternChanged(int index);
  void EmitBorderWidthChanged(int index);
  void ShowColorPickDialog();
  void BorderVisibilityChanged(bool visible);

 private:
  void BuildForm();

  QColor color_;
  QVector<DashPattern> dashPatterns_;
  qreal presetWidth_ = 0;
  DashPattern presetDash_ = DashPattern::Solid();
  bool widthTouched_ = false;
  bool dashTouched_ = false;
  // Set while the dialog itself shows a preset.
  bool presetting_ = false;

  QTabWidget* tabWidget_ = nullptr;
  QCheckBox* borderVisibleCheckBox_ = nullptr;
  QComboBox* lineWidthComboBox_ = nullptr;
  QComboBox* dashStyleComboBox_ = nullptr;
  QPushButton* colorButton_ = nullptr;
};

}  // namespace Velmora::Kax
