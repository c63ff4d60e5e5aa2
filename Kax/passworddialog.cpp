#include "Kax/passworddialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Velmora::Kax {

PasswordDialog::PasswordDialog(const QString& filePath, QWidget* parent)
    : QDialog(parent), filePath_(filePath), edit_(new QLineEdit(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(
      tr("The document \"%1\" is protected. Enter its password:").arg(QFileInfo(filePath).fileName()), this));
  edit_->setEchoMode(QLineEdit::Password);
  layout->addWidget(edit_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  setObjectName(QStringLiteral("PasswordDialog"));
}

QString PasswordDialog::GetPassword() const { return edit_->text(); }

}  // namespace Velmora::Kax
