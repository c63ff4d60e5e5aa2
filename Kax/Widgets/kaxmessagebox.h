#pragma once
// The application's plain Qt message boxes: critical, information and question boxes with their
// fixed window titles, parented to the active window unless given a parent, and the error and
// information boxes shown over a given parent.
#include <QMessageBox>
#include <QString>

namespace Velmora::Kax {

class KaxMessageBox : public QMessageBox {
  Q_OBJECT

 public:
  KaxMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                QMessageBox::StandardButtons buttons, QWidget* parent,
                Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

  // The window titles, looked up once at their first use.
  static QString ErrorTitle();
  static QString InformationTitle();
  static QString QuestionTitle();

  // Modal over `parent`, or over the active window when no parent is given (none when no window
  // is active); return the button pressed. A box goes with its parent: a caller whose window may
  // close while the box is up gives that window, so that the box does not outlive it.
  static QMessageBox::StandardButton Critical(
      const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
      QMessageBox::StandardButton defaultButton = QMessageBox::NoButton, QWidget* parent = nullptr);
  static QMessageBox::StandardButton Information(
      const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
      QMessageBox::StandardButton defaultButton = QMessageBox::NoButton, QWidget* parent = nullptr);
  static QMessageBox::StandardButton Question(
      const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
      QMessageBox::StandardButton defaultButton = QMessageBox::NoButton, QWidget* parent = nullptr);
  // The show function of the three above; a non-empty `details` becomes the detailed text.
  static QMessageBox::StandardButton Show(QMessageBox::Icon icon, const QString& title, const QString& text,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton, const QString& details,
                                          QWidget* parent = nullptr);

  // Modal over `parent`; return when the user closed them.
  static void ShowError(QWidget* parent, const QString& text);
  static void ShowInformation(QWidget* parent, const QString& text);
};

}  // namespace Velmora::Kax
