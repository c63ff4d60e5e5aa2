#pragma once
// The model of a check box field (one widget of it).
#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Mosk::DAL {
class CheckBox;
}

namespace Velmora::Kax {

class CheckBoxAcroForm : public AcroFormField {
  Q_OBJECT

 public:
  CheckBoxAcroForm(std::shared_ptr<Mosk::DAL::CheckBox> field, PdfPage* page, QObject* parent);

  int GetType() const override { return FormFieldCheckBox; }
  // "ToolTip", "ReadOnly" and "Required" go to every widget of the field; "CheckBoxChecked" is
  // set once through this widget; "CheckBoxExportedValue" is never written.
  void ApplyProperties(const QMap<QString, QVariant>& properties) override;

  // On is the library's state 0.
  void SetState(bool on);
  bool GetState();
  void SetName(const QString& name) { SetPartialName(name); }
  QString GetName() { return GetFullName(); }
  QString GetExportedValue();
  // The field's other widgets, each a new model without Qt parent, appended.
  void GetSiblings(QVector<std::shared_ptr<CheckBoxAcroForm>>& siblings);

 private:
  std::shared_ptr<Mosk::DAL::CheckBox> checkBox_;
};

}  // namespace Velmora::Kax
