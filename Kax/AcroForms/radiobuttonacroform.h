#pragma once
// The model of one widget of a radio button group. The library's state is 0 when the button is
// on and 1 when it is off.
#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Mosk::DAL {
class RadioButton;
}

namespace Velmora::Kax {

class RadioButtonAcroForm : public AcroFormField {
  Q_OBJECT

 public:
  // The radio flag ids of GetFlag.
  enum RadioFlag : int { NoToggleToOff = 0, RadiosInUnison = 1 };

  RadioButtonAcroForm(std::shared_ptr<Mosk::DAL::RadioButton> field, PdfPage* page, QObject* parent);

  int GetType() const override { return FormFieldRadioButton; }
  // "ToolTip", "ReadOnly" and "Required" go to this button, then to every other button of the
  // group; "RadioChecked" is set through this button; "RadioExportedValue" is never written.
  void ApplyProperties(const QMap<QString, QVariant>& properties) override;

  void SetName(const QString& name) { SetPartialName(name); }
  QString GetName() { return GetFullName(); }
  bool IsChecked();
  // On turns the group's other buttons off.
  void SetChecked(bool on);
  // RadioFlag ids are translated to the library's; any other id is passed on.
  bool GetFlag(int id);
  // The group's other buttons, each a new model without Qt parent, appended.
  void GetSiblings(QVector<std::shared_ptr<RadioButtonAcroForm>>& siblings);

 private:
  std::shared_ptr<Mosk::DAL::RadioButton> radioButton_;
};

}  // namespace Velmora::Kax
