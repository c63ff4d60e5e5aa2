#pragma once
// The model of a text field.
#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Mosk::DAL {
class Text;
}

namespace Velmora::Kax {

class TextAcroForm : public AcroFormField {
  Q_OBJECT

 public:
  TextAcroForm(std::shared_ptr<Mosk::DAL::Text> field, PdfPage* page, QObject* parent);

  int GetType() const override { return FormFieldText; }
};

}  // namespace Velmora::Kax
