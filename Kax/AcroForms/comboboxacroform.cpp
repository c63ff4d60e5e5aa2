#include "Kax/AcroForms/comboboxacroform.h"

#include "pdf/dal/combobox.h"

namespace Velmora::Kax {

ComboBoxAcroForm::ComboBoxAcroForm(std::shared_ptr<Mosk::DAL::ComboBox> field, PdfPage* page, QObject* parent)
    : AcroFormField(std::move(field), page, parent) {}

}  // namespace Velmora::Kax
