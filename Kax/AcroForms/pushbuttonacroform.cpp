#include "Kax/AcroForms/pushbuttonacroform.h"

#include "pdf/dal/pushbutton.h"

namespace Velmora::Kax {

PushButtonAcroForm::PushButtonAcroForm(std::shared_ptr<Mosk::DAL::PushButton> field, PdfPage* page,
                                       QObject* parent)
    : AcroFormField(std::move(field), page, parent) {}

}  // namespace Velmora::Kax
