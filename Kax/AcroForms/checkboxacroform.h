#pragma once
// The model of a check box field.
#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Mosk::DAL {
class CheckBox;
}

namespace Velmora::Kax {

class CheckBoxAcroForm : public AcroFormField {
  Q_OBJECT

 public:
  CheckBoxAcroForm(std::shared_ptr<Mosk::DAL::CheckBox> field, PdfPage* page, QObject* parent);

  int GetType() const override { return FormFieldCheckBox; }
};

}  // namespace Velmora::Kax
