#pragma once
// The model of a list box field.
#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Mosk::DAL {
class ListBox;
}

namespace Velmora::Kax {

class ListBoxAcroForm : public AcroFormField {
  Q_OBJECT

 public:
  ListBoxAcroForm(std::shared_ptr<Mosk::DAL::ListBox> field, PdfPage* page, QObject* parent);

  int GetType() const override { return FormFieldListBox; }
};

}  // namespace Velmora::Kax
