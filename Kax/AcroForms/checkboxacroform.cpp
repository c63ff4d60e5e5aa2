#include "Kax/AcroForms/checkboxacroform.h"

#include "pdf/dal/checkbox.h"

namespace Velmora::Kax {

CheckBoxAcroForm::CheckBoxAcroForm(std::shared_ptr<Mosk::DAL::CheckBox> field, PdfPage* page, QObject* parent)
    : AcroFormField(std::move(field), page, parent) {}

}  // namespace Velmora::Kax
