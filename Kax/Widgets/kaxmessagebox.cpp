/*
 * Shows modal message boxes with fixed, translated titles and reports which button was chosen.
 * Critical, Information and Question pass their icon and title to Show, which also sets the
 * default button and optional details. ShowError and ShowInformation build a plain OK box
 * themselves. Both routes end in RunKaxMessageBox, which takes over the heap-made box, runs it and
 * deletes it.
 */
#include "Kax/Widgets/kaxmessagebox.h"

#include <QApplication>
#include <QPointer>

namespace Velmora::Kax {

namespace {

// Runs the box, made on the heap: a parent deleted while it runs (the window closed under it)
// takes the box with it, which then answers no button.
QMessageBox::StandardButton RunKaxMessageBox(KaxMessageBox* made) {
  const QPointer<KaxMessageBox> box(made);
  box->exec();
  if (!box) return QMessageBox::NoButton;
  // The answer must be read before the delete, since the clicked button belongs to the box.
  const QMessageBox::StandardButton answer = box->standardButton(box->clickedButton());
  delete box.data();
  return answer;
}

}  // namespace

KaxMessageBox::KaxMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                             QMessageBox::StandardButtons buttons, QWidget* parent, Qt::WindowFlags flags)
    : QMessageBox(icon, title, text, buttons, parent, flags) {}

QString KaxMessageBox::ErrorTitle() {
  // Translated once, on the first call, and then kept: a translator installed later does not
  // change the title.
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
                                                const QString& details, QWidget* parent) {
  // Without a parent the box goes over the active window; if there is none either, it has no
  // parent.
  auto* box = new KaxMessageBox(icon, title, text, buttons, parent ? parent : QApplication::activeWindow());
  box->setObjectName(QStringLiteral("KaxMessageBox"));
  // A button that is not among `buttons`, such as NoButton, has no effect here, and Qt picks the
  // default itself.
  box->setDefaultButton(defaultButton);
  // Details make QMessageBox add a button that unfolds them; the three callers below pass an empty
  // string and so get none.
  if (!details.isEmpty()) box->setDetailedText(details);
  return RunKaxMessageBox(box);
}

QMessageBox::StandardButton KaxMessageBox::Critical(const QString& text, QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton, QWidget* parent) {
  return Show(QMessageBox::Critical, ErrorTitle(), text, buttons, defaultButton, QString(), parent);
}

QMessageBox::StandardButton KaxMessageBox::Information(const QString& text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton, QWidget* parent) {
  return Show(QMessageBox::Information, InformationTitle(), text, buttons, defaultButton, QString(), parent);
}

QMessageBox::StandardButton KaxMessageBox::Question(const QString& text, QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton, QWidget* parent) {
  return Show(QMessageBox::Question, QuestionTitle(), text, buttons, defaultButton, QString(), parent);
}

// Unlike Critical, this passes a null parent on as it is, without trying the active window. The
// answer is dropped, as OK is the only button.
void KaxMessageBox::ShowError(QWidget* parent, const QString& text) {
  auto* box = new KaxMessageBox(QMessageBox::Critical, ErrorTitle(), text, QMessageBox::Ok, parent);
  box->setObjectName(QStringLiteral("KaxErrorMessageBox"));
  RunKaxMessageBox(box);
}

void KaxMessageBox::ShowInformation(QWidget* parent, const QString& text) {
  auto* box = new KaxMessageBox(QMessageBox::Information, InformationTitle(), text, QMessageBox::Ok, parent);
  box->setObjectName(QStringLiteral("KaxInformationMessageBox"));
  RunKaxMessageBox(box);
}

}  // namespace Velmora::Kax
