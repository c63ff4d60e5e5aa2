#include "Kax/AcroForms/pushbuttonacroform.h"

#include "Kax/Wrappers/Actions/pdfaction.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/conversions.h"
#include "pdf/dal/action.h"
#include "pdf/dal/pushbutton.h"
#include "pdf/typed/dictionaryinteractiveformfield.h"
#include "pdf/typed/navigation/dictionaryadditionalactions.h"

namespace Velmora::Kax {

PushButtonAcroForm::PushButtonAcroForm(std::shared_ptr<Mosk::DAL::PushButton> field, PdfPage* page,
                                       QObject* parent)
    : AcroFormField(field, page, parent), pushButton_(std::move(field)) {}

PDFAction* PushButtonAcroForm::GetClickAction() {
  Mosk::DAL::ActionPtr action;
  {
    LockableGuard guard(GetPage()->GetDocument());
    Mosk::DAL::ActionDictionaryPtr source;
    for (const Mosk::DAL::FieldPtr* dictionary :
         {&pushButton_->GetWidgetDictionary(), &pushButton_->GetFieldDictionary()}) {
      if (dictionary->IsNull()) continue;
      if (!(*dictionary)->A.IsNull()) {
        source = (*dictionary)->A;
      } else if (!(*dictionary)->AA.IsNull() && !(*dictionary)->AA->U.IsNull()) {
        source = (*dictionary)->AA->U;
      }
      if (!source.IsNull()) break;
    }
    if (!source.IsNull()) action = Mosk::DAL::Action::Create(source, pushButton_->GetCore());
  }
  if (!action) return nullptr;
  PDFAction* wrapper = PDFAction::Create(action, GetPage()->GetDocument());
  if (wrapper) wrapper->setParent(nullptr);
  return wrapper;
}

QString PushButtonAcroForm::GetNormalCaption() {
  LockableGuard guard(GetPage()->GetDocument());
  return QStringFromWString(pushButton_->GetNormalCaption());
}

void PushButtonAcroForm::SetNormalCaption(const QString& caption) {
  const Mosk::WString wide = QStringToWString(caption);
  LockableGuard guard(GetPage()->GetDocument());
  pushButton_->SetNormalCaption(wide);
}

QString PushButtonAcroForm::GetDownCaption() {
  LockableGuard guard(GetPage()->GetDocument());
  return QStringFromWString(pushButton_->GetDownCaption());
}

void PushButtonAcroForm::SetDownCaption(const QString& caption) {
  const Mosk::WString wide = QStringToWString(caption);
  LockableGuard guard(GetPage()->GetDocument());
  pushButton_->SetDownCaption(wide);
}

void PushButtonAcroForm::ApplyProperties(const QMap<QString, QVariant>& properties) {
  ApplyKindProperties(properties, [&](const QString& key, const QVariant& value) {
    if (key == "Name") {
      SetName(value.toString());
    } else if (key == "ButtonNormalCaption") {
      SetNormalCaption(value.toString());
    } else if (key == "ButtonDownCaption") {
      SetDownCaption(value.toString());
    } else {
      return false;
    }
    return true;
  });
}

}  // namespace Velmora::Kax
