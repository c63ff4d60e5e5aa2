#pragma once
// The application's modal information message.
#include <QMessageBox>
#include <QString>

namespace Velmora::Kax {

class KaxInfoMessageDialog : public QMessageBox {
  Q_OBJECT

 public:
  KaxInfoMessageDialog(const QString& text, QWidget* parent);

  // Shows the text modally over `parent` and returns when the user closed it.
  static void ShowInfo(const QString& text, QWidget* parent);
};

}  // namespace Velmora::Kax
