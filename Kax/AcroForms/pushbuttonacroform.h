#pragma once
// The model of a push button field: its captions, shown normally (MK CA) and while pressed
// (MK AC).
#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Mosk::DAL {
class PushButton;
}

namespace Velmora::Kax {

class PushButtonAcroForm : public AcroFormField {
  Q_OBJECT

 public:
  PushButtonAcroForm(std::shared_ptr<Mosk::DAL::PushButton> field, PdfPage* page, QObject* parent);

  int GetType() const override { return FormFieldPushButton; }
  // "ButtonDownCaption", "ButtonNormalCaption" and "Name", in that order, then the common keys.
  void ApplyProperties(const QMap<QString, QVariant>& properties) override;

  void SetName(const QString& name) { SetPartialName(name); }
  QString GetName() { return GetFullName(); }
  QString GetNormalCaption();
  void SetNormalCaption(const QString& caption);
  QString GetDownCaption();
  void SetDownCaption(const QString& caption);

 private:
  std::shared_ptr<Mosk::DAL::PushButton> pushButton_;
};

}  // namespace Velmora::Kax
