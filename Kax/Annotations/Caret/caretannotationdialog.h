#pragma once
// The options dialog of a caret: the markup options form with the "Show Paragraph Symbol:"
// box on its "Appearance" tab. Its opacity field also takes the empty text.
#include "Kax/Annotations/markupannotationoptionsdialog.h"

class QCheckBox;

namespace Velmora::Kax {

class CaretAnnotationDialog : public MarkupOptionsForm {
  Q_OBJECT

 public:
  explicit CaretAnnotationDialog(QWidget* parent = nullptr);

  void SetParagraphSymbol(bool paragraph);
  bool IsParagraphSymbol() const;

 signals:
  void ParagraphCheckBoxChanged(bool checked);

 private:
  QCheckBox* paragraphBox_;
};

}  // namespace Velmora::Kax
