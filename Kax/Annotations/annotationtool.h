#pragma once
// The tool numbers of the annotation editor, as the action registry's tool actions give them:
// 1 to 40 for the actions 134 to 173, 42 the default tool (action 176), 43 action 177 and 44
// action 175. The tools that draw new annotations are the first six: a note, a text box, a line,
// a rectangle, an ellipse and a freehand pencil stroke.
#include <QMetaType>

namespace Velmora::Kax {

enum ANNOTATION_TOOL : int {
  AnnotationToolFirst = 1,
  AnnotationToolNote = 1,
  AnnotationToolTextBox = 2,
  AnnotationToolLine = 3,
  AnnotationToolRectangle = 4,
  AnnotationToolEllipse = 5,
  AnnotationToolPencil = 6,
  AnnotationToolLast = 40,
  AnnotationToolDefault = 42,
  AnnotationTool43 = 43,
  AnnotationTool44 = 44,
};

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Kax::ANNOTATION_TOOL)
