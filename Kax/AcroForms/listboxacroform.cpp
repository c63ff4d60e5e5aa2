#include "Kax/AcroForms/listboxacroform.h"

#include "pdf/dal/listbox.h"

namespace Velmora::Kax {

ListBoxAcroForm::ListBoxAcroForm(std::shared_ptr<Mosk::DAL::ListBox> field, PdfPage* page, QObject* parent)
    : AcroFormField(std::move(field), page, parent) {}

}  // namespace Velmora::Kax
