#pragma once
// The options dialog of the underline and squiggly items: the markup options form with a
// "line" colour button and an opacity slider from 1. Its opacity field takes any text: what is
// no number sets the slider to 1, a number above 100 sets it to 100.
#include "Kax/Annotations/markupannotationoptionsdialog.h"

namespace Velmora::Kax {

class UnderlineOptionsDialog : public MarkupOptionsForm {
  Q_OBJECT

 public:
  explicit UnderlineOptionsDialog(QWidget* parent = nullptr);
};

}  // namespace Velmora::Kax
