/*
 * Gives Qt code access to a push button's captions and applies edited properties to it. Each
 * caption call locks the page's document while it works with the library's button object,
 * converting between Qt and library strings. Applying a property map goes through the same
 * setters.
 */
#include "Kax/AcroForms/pushbuttonacroform.h"

#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/conversions.h"
#include "pdf/dal/pushbutton.h"

namespace Velmora::Kax {

PushButtonAcroForm::PushButtonAcroForm(std::shared_ptr<Mosk::DAL::PushButton> field, PdfPage* page,
                                       QObject* parent)
    : AcroFormField(field, page, parent), pushButton_(std::move(field)) {}

QString PushButtonAcroForm::GetNormalCaption() {
  LockableGuard guard(GetPage()->GetDocument());
  return QStringFromWString(pushButton_->GetNormalCaption());
}

void PushButtonAcroForm::SetNormalCaption(const QString& caption) {
  // Converted before the guard is made, so the document is locked only for the library call.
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
      // Returning false marks the key as not handled here, while the three keys above return true
      // once their setter has run.
      return false;
    }
    return true;
  });
}

}  // namespace Velmora::Kax
