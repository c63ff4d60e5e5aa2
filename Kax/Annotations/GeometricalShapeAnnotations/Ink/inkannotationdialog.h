#pragma once
// The options dialog of the ink annotations: the markup dialog's colour, opacity, title,
// subject and date, plus the pen's dash style (seven samples) and thickness (0 to 99). A value
// the user did not touch reads as it was preset, so an unchanged OK proposes no change: a
// width of 2.7 shows as 2 and still reads 2.7.
#include <QList>

#include "Kax/Annotations/annotation.h"
#include "Kax/Annotations/dashpatternbox.h"
#include "Kax/Annotations/markupannotationoptionsdialog.h"

class QComboBox;
class QSpinBox;

class InkAnnotationDialog : public Velmora::Kax::MarkupOptionsForm {
  Q_OBJECT

 public:
  explicit InkAnnotationDialog(QWidget* parent = nullptr);

  // Shows `thickness` bounded to the box's range.
  void SetThickness(int thickness);
  // Shows the width truncated; it reads exact until the box is changed.
  void SetLineWidth(qreal width);
  qreal GetThickness() const { return thickness_; }
  // Makes the first equal entry current, or appends the pattern as a new current entry.
  void SetDashPattern(const Velmora::Kax::DashPattern& pattern);
  // The preset until the style box is changed, then its current entry.
  Velmora::Kax::DashPattern GetDashPattern() const { return dashPattern_; }
  void AddDashPattern(const Velmora::Kax::DashPattern& pattern);
  QList<Velmora::Kax::DashPattern> GetDashPatterns() const { return dashBox_.GetPatterns(); }

 signals:
  void ThicknessChanged(qreal thickness);
  void LineDashPatternChanged(Velmora::Kax::DashPattern pattern);
  void LineColorChanged(QColor color);

 public slots:
  void EmitLineDashPatternChanged(int index);
  void EmitThicknessChanged(int value);

 protected:
  void ColorPicked() override { emit LineColorChanged(GetColor()); }

 private:
  qreal thickness_ = 1;
  Velmora::Kax::DashPattern dashPattern_ = Velmora::Kax::DashPattern::Solid();
  // Set while the dialog itself changes a box to show a preset.
  bool presetting_ = false;
  QComboBox* styleBox_;
  Velmora::Kax::DashPatternBox dashBox_{nullptr};
  QSpinBox* thicknessBox_;
};
