#pragma once
// The application's modal information message: an icon and the text on the message-dialog
// frame, closed by its OK button.
#include <QString>

#include "Kax/Widgets/kaxmessagedialog.h"

class QLabel;

namespace Velmora::Kax {

class KaxInfoMessageDialog : public KaxMessageDialog {
  Q_OBJECT

 public:
  KaxInfoMessageDialog(const QString& text, QWidget* parent);

  // Shows the text modally over `parent` and returns when the user closed it.
  static void ShowInfo(const QString& text, QWidget* parent);

  QLabel* GetTextLabel() const { return textLabel_; }

 private:
  QLabel* textLabel_;
};

}  // namespace Velmora::Kax
