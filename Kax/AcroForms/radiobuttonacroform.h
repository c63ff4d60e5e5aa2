#pragma once
// The model of one widget of a radio button group.
#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Mosk::DAL {
class RadioButton;
}

namespace Velmora::Kax {

class RadioButtonAcroForm : public AcroFormField {
  Q_OBJECT

 public:
  RadioButtonAcroForm(std::shared_ptr<Mosk::DAL::RadioButton> field, PdfPage* page, QObject* parent);

  int GetType() const override { return FormFieldRadioButton; }
};

}  // namespace Velmora::Kax
