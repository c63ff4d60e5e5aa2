#pragma once
// The application's model of one form field (one widget) of a PDF page, over the PDF library's
// field. Models are made afresh by PdfPage::GetFormField and held only for one operation.
#include <QImage>
#include <QObject>
#include <QVector>
#include <memory>

namespace Velmora::Mosk::DAL {
class FormField;
}

namespace Velmora::Kax {

class PdfPage;

class AcroFormField : public QObject {
  Q_OBJECT

 public:
  // The field kind codes of the form-field editors' signals and slots.
  enum FormFieldsTypes : int {
    FormFieldText = 0,
    FormFieldCheckBox = 1,
    FormFieldRadioButton = 2,
    FormFieldPushButton = 3,
    FormFieldComboBox = 4,
    FormFieldListBox = 5,
    FormFieldNone = 6,
  };

  AcroFormField(std::shared_ptr<Mosk::DAL::FormField> field, PdfPage* page, QObject* parent);
  ~AcroFormField() override;

  virtual int GetType() const { return FormFieldNone; }
  // Draws the field's normal, rollover and down appearances into the first three images at
  // `zoom` times the page's pixels per unit. The images stay as they are for now: the field
  // kinds do not draw their appearance states yet.
  virtual void Render(double zoom, double scaleX, double scaleY, QVector<QImage>* images);

  const std::shared_ptr<Mosk::DAL::FormField>& GetLibraryField() const { return field_; }
  PdfPage* GetPage() const { return page_; }

 private:
  PdfPage* page_;
  std::shared_ptr<Mosk::DAL::FormField> field_;
};

}  // namespace Velmora::Kax
