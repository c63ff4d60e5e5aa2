#pragma once
// The options dialog of the line and polyline annotations: the closed-shape dialog's values
// and the ending styles of both ends, whose closed shapes take the fill colour.
#include "Kax/Annotations/GeometricalShapeAnnotations/shapeoptionsform.h"

namespace Velmora::Kax {

class OpenShapeOptionsDialog : public ShapeOptionsForm {
  Q_OBJECT

 public:
  explicit OpenShapeOptionsDialog(QWidget* parent = nullptr);

  void SetStartEnding(int style);
  // The preset until the box is changed.
  int GetStartEnding() const { return startEnding_; }
  void SetEndEnding(int style);
  int GetEndEnding() const { return endEnding_; }

 signals:
  // `end` is 0 for the start, 1 for the end.
  void EndingChanged(quint32 end, Velmora::Kax::Annotations::LINE_ENDING_STYLE style);

 public slots:
  void LineStartEndingChanged(int index);
  void LineEndEndingChanged(int index);
  void EmitLineDashPatternChanged(int index) { EmitDashChanged(index); }

 private:
  int startEnding_ = 0;
  int endEnding_ = 0;
  bool presettingEnding_ = false;
  QComboBox* startBox_;
  QComboBox* endBox_;
};

}  // namespace Velmora::Kax
