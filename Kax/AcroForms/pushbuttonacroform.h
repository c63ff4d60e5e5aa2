#pragma once
// The model of a push button field.
#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Mosk::DAL {
class PushButton;
}

namespace Velmora::Kax {

class PushButtonAcroForm : public AcroFormField {
  Q_OBJECT

 public:
  PushButtonAcroForm(std::shared_ptr<Mosk::DAL::PushButton> field, PdfPage* page, QObject* parent);

  int GetType() const override { return FormFieldPushButton; }
};

}  // namespace Velmora::Kax
