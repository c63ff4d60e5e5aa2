#include "Kax/AcroForms/radiobuttonacroform.h"

#include "pdf/dal/radiobutton.h"

namespace Velmora::Kax {

RadioButtonAcroForm::RadioButtonAcroForm(std::shared_ptr<Mosk::DAL::RadioButton> field, PdfPage* page,
                                         QObject* parent)
    : AcroFormField(std::move(field), page, parent) {}

}  // namespace Velmora::Kax
