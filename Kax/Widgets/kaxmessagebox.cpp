#include "Kax/Widgets/kaxmessagebox.h"

#include <QCoreApplication>

namespace Velmora::Kax {

QString KaxMessageBox::ErrorTitle() {
  static const QString title = tr("Error");
  return title;
}

QString KaxMessageBox::InformationTitle() {
  static const QString title = tr("Information");
  return title;
}

QString KaxMessageBox::QuestionTitle() {
  static const QString title = tr("Question");
  return title;
}

void KaxMessageBox::ShowError(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, ErrorTitle(), text, QMessageBox::Ok, parent);
  box.setObjectName(QStringLiteral("KaxErrorMessageBox"));
  box.exec();
}

void KaxMessageBox::ShowInformation(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Information, InformationTitle(), text, QMessageBox::Ok, parent);
  box.setObjectName(QStringLiteral("KaxInformationMessageBox"));
  box.exec();
}

}  // namespace Velmora::Kax
