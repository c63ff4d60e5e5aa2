#pragma once
// The model of a push button field: its captions, shown normally (MK CA) and while pressed
// (MK AC).
#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Mosk::DAL {
class PushButton;
}

namespace Velmora::Kax {

class PDFAction;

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
  // What a click on the button asks for: the widget's action (A, else the mouse-up action of
  // AA), else the field's; a new wrapper that belongs to the caller, null when the button has
  // none. Library errors pass to the caller.
  PDFAction* GetClickAction();

 private:
  std::shared_ptr<Mosk::DAL::PushButton> pushButton_;
};

}  // namespace Velmora::Kax
