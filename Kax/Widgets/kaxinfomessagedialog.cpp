/*
 * Fills the message-dialog frame with an information text, title and icon, and blocks in ShowInfo
 * until exec returns.
 */
#include "Kax/Widgets/kaxinfomessagedialog.h"

#include <QLabel>

namespace Velmora::Kax {

// The base is constructed before textLabel_, so AddTextLabel can already run in the initializer
// list.
KaxInfoMessageDialog::KaxInfoMessageDialog(const QString& text, QWidget* parent)
    : KaxMessageDialog(parent),
      textLabel_(AddTextLabel(WithMinimumHeight(text), QStringLiteral("Kax_InfoLabel"), 32)) {
  setWindowTitle(tr("Information"));
  setObjectName(QStringLiteral("KaxInfoMessageDialog"));
  SetIcon(QStringLiteral("/Images/MessageBox/message-icon-info.png"));
}

void KaxInfoMessageDialog::ShowInfo(const QString& text, QWidget* parent) {
  KaxInfoMessageDialog dialog(text, parent);
  dialog.exec();
}

}  // namespace Velmora::Kax
