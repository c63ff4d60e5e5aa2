#pragma once
// The options dialogs of the shape annotations: the markup dialog's colour, opacity, title,
// subject and date, plus a line style (seven dash samples), a thickness of 0 to 12 and a
// fill colour. A value the user did not touch reads as it was preset, so an unchanged OK
// proposes no change: a width of 2.7 shows as 2 and still reads 2.7.
#include <QList>

#include "Kax/Annotations/annotation.h"
#include "Kax/Annotations/dashpatternbox.h"
#include "Kax/Annotations/markupannotationoptionsdialog.h"

class QComboBox;
class QSpinBox;

namespace Velmora::Kax {

class ShapeOptionsForm : public MarkupOptionsForm {
  Q_OBJECT

 public:
  // The spin box shows the width truncated and bounded to its range.
  void SetLineWidth(qreal width);
  qreal GetLineWidth() const { return lineWidth_; }
  void SetLineColor(const QColor& color) { SetColor(color); }
  QColor GetLineColor() const { return GetColor(); }
  void SetFillColor(const QColor& color);
  QColor GetFillColor() const { return fillColor_; }
  // Makes the first equal entry current, or appends the pattern as a new current entry.
  void SetDashPattern(const DashPattern& pattern);
  // The preset until the style box is changed, then its current entry.
  DashPattern GetDashPattern() const { return dashPattern_; }
  void AddDashPattern(const DashPattern& pattern);
  QList<DashPattern> GetDashPatterns() const { return dashBox_.GetPatterns(); }

 signals:
  void ThicknessChanged(qreal thickness);
  void LineDashPatternChanged(Velmora::Kax::DashPattern pattern);
  void LineColorChanged(QColor color);
  void FillColorChanged(QColor color);

 public slots:
  void ShowLineColorPickDialog() { ShowColorPickDialog(); }
  void ShowFillColorPickDialog();
  void EmitThicknessChanged(int value);
  void EmitDashChanged(int index);

 protected:
  // `pattern` is the opacity field's pattern; the style and thickness take row 2 of the
  // appearance grid, the fill colour row 3.
  ShapeOptionsForm(const QString& pattern, int tabMinimumHeight, QWidget* parent);

  void ColorPicked() override { emit LineColorChanged(GetColor()); }
  // Row 4 of the appearance grid onwards is free for the subtype.
  QGridLayout* GetShapeGrid() const { return GetAppearanceGrid(); }

 private:
  void PaintFillButton();

  qreal lineWidth_ = 1;
  QColor fillColor_;
  DashPattern dashPattern_ = DashPattern::Solid();
  // Set while the dialog itself changes a box to show a preset.
  bool presetting_ = false;
  QComboBox* styleBox_;
  DashPatternBox dashBox_{nullptr};
  QSpinBox* thicknessBox_;
  QPushButton* fillButton_;
};

}  // namespace Velmora::Kax
