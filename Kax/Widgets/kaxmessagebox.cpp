#include "Kax/Widgets/kaxmessagebox.h"

#include <QApplication>

namespace Velmora::Kax {

KaxMessageBox::KaxMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                             QMessageBox::StandardButtons buttons, QWidget* parent, Qt::WindowFlags flags)
    : QMessageBox(icon, title, text, buttons, parent, flags) {}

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

QMessageBox::StandardButton KaxMessageBox::Show(QMessageBox::Icon icon, const QString& title,
                                                const QString& text, QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton,
                                                const QString& details) {
  KaxMessageBox box(icon, title, text, buttons, QApplication::activeWindow());
  box.setObjectName(QStringLiteral("KaxMessageBox"));
  box.setDefaultButton(defaultButton);
  if (!details.isEmpty()) box.setDetailedText(details);
  box.exec();
  return box.standardButton(box.clickedButton());
}

QMessageBox::StandardButton KaxMessageBox::Critical(const QString& text, QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton) {
  return Show(QMessageBox::Critical, ErrorTitle(), text, buttons, defaultButton, QString());
}

QMessageBox::StandardButton KaxMessageBox::Information(const QString& text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton) {
  return Show(QMessageBox::Information, InformationTitle(), text, buttons, defaultButton, QString());
}

QMessageBox::StandardButton KaxMessageBox::Question(const QString& text, QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton) {
  return Show(QMessageBox::Question, QuestionTitle(), text, buttons, defaultButton, QString());
}

void KaxMessageBox::ShowError(QWidget* parent, const QString& text) {
  KaxMessageBox box(QMessageBox::Critical, ErrorTitle(), text, QMessageBox::Ok, parent);
  box.setObjectName(QStringLiteral("KaxErrorMessageBox"));
  box.exec();
}

void KaxMessageBox::ShowInformation(QWidget* parent, const QString& text) {
  KaxMessageBox box(QMessageBox::Information, InformationTitle(), text, QMessageBox::Ok, parent);
  box.setObjectName(QStringLiteral("KaxInformationMessageBox"));
  box.exec();
}

}  // namespace Velmora::Kax
