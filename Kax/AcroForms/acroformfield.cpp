#include "Kax/AcroForms/acroformfield.h"

#include "pdf/dal/formfield.h"

namespace Velmora::Kax {

AcroFormField::AcroFormField(std::shared_ptr<Mosk::DAL::FormField> field, PdfPage* page, QObject* parent)
    : QObject(parent), page_(page), field_(std::move(field)) {}

AcroFormField::~AcroFormField() = default;

void AcroFormField::Render(double, double, double, QVector<QImage>*) {}

}  // namespace Velmora::Kax
