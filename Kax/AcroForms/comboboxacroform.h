#pragma once
// The model of a combo box (drop-down) field.
#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Mosk::DAL {
class ComboBox;
}

namespace Velmora::Kax {

class ComboBoxAcroForm : public AcroFormField {
  Q_OBJECT

 public:
  ComboBoxAcroForm(std::shared_ptr<Mosk::DAL::ComboBox> field, PdfPage* page, QObject* parent);

  int GetType() const override { return FormFieldComboBox; }
};

}  // namespace Velmora::Kax
