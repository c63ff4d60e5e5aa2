#pragma once
// The application's message dialogs: an error, an information and a question box, each with
// its fixed window title.
#include <QCoreApplication>
#include <QMessageBox>
#include <QString>

namespace Velmora::Kax {

class KaxMessageBox {
  Q_DECLARE_TR_FUNCTIONS(KaxMessageBox)

 public:
  // The window titles, looked up once at their first use.
  static QString ErrorTitle();
  static QString InformationTitle();
  static QString QuestionTitle();

  // Modal over `parent`; return when the user closed them.
  static void ShowError(QWidget* parent, const QString& text);
  static void ShowInformation(QWidget* parent, const QString& text);
};

}  // namespace Velmora::Kax
