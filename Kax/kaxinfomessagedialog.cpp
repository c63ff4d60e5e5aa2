/*
 * Builds an information box titled with the application's display name, with OK as its one button.
 */
#include "Kax/kaxinfomessagedialog.h"

#include <QApplication>

namespace Velmora::Kax {

KaxInfoMessageDialog::KaxInfoMessageDialog(const QString& text, QWidget* parent)
    : QMessageBox(QMessageBox::Information, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                  parent) {
  setObjectName(QStringLiteral("KaxInfoMessageDialog"));
}

void KaxInfoMessageDialog::ShowInfo(const QString& text, QWidget* parent) {
  KaxInfoMessageDialog dialog(text, parent);
  // Blocks until the box closes, so the dialog can live on the stack.
  dialog.exec();
}

}  // namespace Velmora::Kax
