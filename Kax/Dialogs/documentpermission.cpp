/*
 * Lets an operation pass if the PDF's permissions allow it, and otherwise gives the user one
 * chance to type the owner password.
 */
#include "Kax/Dialogs/documentpermission.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "Kax/Dialogs/passworddialog.h"
#include "Kax/Widgets/kaxmessagebox.h"
#include "Kax/Wrappers/pdfdocument.h"

namespace Velmora::Kax {

bool AskDocumentPermission(BasicConversionDocument* document, int bit, const QString& refusal, QWidget* parent) {
  // The cast yields null for another document type and also for a null document, so both are
  // allowed.
  auto* pdf = qobject_cast<PdfDocument*>(document);
  if (!pdf || pdf->HasPermission(bit)) return true;
  QMessageBox question(QMessageBox::Question, KaxMessageBox::QuestionTitle(),
                       refusal + QLatin1Char('\n') +
                           QCoreApplication::translate("Velmora::Kax::AskDocumentPermission",
                                                       "Do you want to enter the owner password?"),
                       QMessageBox::Yes | QMessageBox::No, parent);
  question.setDefaultButton(QMessageBox::No);
  if (question.exec() != QMessageBox::Yes) return false;
  PasswordDialog dialog(pdf->GetFilePathName(), parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  // A successful check returns true without testing the bit again. A wrong password is reported
  // once and ends the call; there is no second try.
  if (pdf->AuthenticateOwner(dialog.GetPassword())) return true;
  KaxMessageBox::ShowInformation(
      parent, QCoreApplication::translate("Velmora::Kax::AskDocumentPermission", "The password is not the owner password."));
  return false;
}

}  // namespace Velmora::Kax
