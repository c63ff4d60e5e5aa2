#include "Kax/AcroForms/textacroform.h"

#include "pdf/dal/text.h"

namespace Velmora::Kax {

TextAcroForm::TextAcroForm(std::shared_ptr<Mosk::DAL::Text> field, PdfPage* page, QObject* parent)
    : AcroFormField(std::move(field), page, parent) {}

}  // namespace Velmora::Kax
