/*
 * Builds the dialog entirely in code: the constructor stacks a title, a row with the document's
 * name, a row with a masked entry and the buttons, then sends the path through SetDocumentPath. OK
 * and Cancel only end the dialog with a result. The caller reads the password straight from the
 * line edit through GetPassword, so the dialog must still exist at that point.
 */
#include "Kax/passworddialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Velmora::Kax {

namespace {

// A layout owns and deletes the items added to it, so each place needs a new spacer of its own.
QSpacerItem* PasswordDialogSpacer() {
  return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

}  // namespace

PasswordDialog::PasswordDialog(const QString& filePath, QWidget* parent)
    : QDialog(parent),
      nameLabel_(new QLabel(this)),
      edit_(new QLineEdit(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
  // The application's style sheet addresses the dialog and its controls by these names.
  if (objectName().isEmpty()) setObjectName(QStringLiteral("Velmora__Kax__PasswordDialog"));
  resize(424, 125);
  setWindowTitle(tr("Dialog"));
  auto* layout = new QVBoxLayout(this);
  layout->setObjectName(QStringLiteral("verticalLayout"));

  auto* titleRow = new QHBoxLayout();
  titleRow->setObjectName(QStringLiteral("horizontalLayout"));
  // Equal spacers on both sides share the spare width and so keep the title centred.
  titleRow->addItem(PasswordDialogSpacer());
  auto* title = new QLabel(tr("Enter a password for document!"), this);
  title->setAlignment(Qt::AlignCenter);
  titleRow->addWidget(title);
  titleRow->addItem(PasswordDialogSpacer());
  layout->addLayout(titleRow);

  auto* nameRow = new QHBoxLayout();
  nameRow->setObjectName(QStringLiteral("horizontalLayout_2"));
  auto* documentLabel = new QLabel(tr("Document:"), this);
  documentLabel->setFixedSize(52, 20);
  documentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  nameRow->addWidget(documentLabel);
  nameLabel_->setObjectName(QStringLiteral("m_documentNameLabel"));
  nameLabel_->setMinimumWidth(300);
  nameLabel_->setMaximumSize(166667, 20);
  // Stretch 1 against the spacer's 0 gives the spare width to the name, while the spacer keeps
  // about its 40-pixel hint.
  nameRow->addWidget(nameLabel_, 1);
  nameRow->addItem(PasswordDialogSpacer());
  layout->addLayout(nameRow);

  auto* passwordRow = new QHBoxLayout();
  passwordRow->setObjectName(QStringLiteral("horizontalLayout_3"));
  auto* passwordLabel = new QLabel(tr("Password:"), this);
  passwordLabel->setFixedHeight(20);
  passwordLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  passwordRow->addWidget(passwordLabel);
  edit_->setObjectName(QStringLiteral("m_passwordLineEdit"));
  edit_->setFixedHeight(20);
  // Masking changes only what is displayed; text() still returns the characters as typed.
  edit_->setEchoMode(QLineEdit::Password);
  passwordRow->addWidget(edit_, 1);
  passwordRow->addItem(PasswordDialogSpacer());
  layout->addLayout(passwordRow);

  buttons_->setObjectName(QStringLiteral("m_buttonBox"));
  buttons_->setOrientation(Qt::Horizontal);
  layout->addWidget(buttons_);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  SetDocumentPath(filePath);
}

// Keeps the full path but shows only its last part: "/docs/plan.pdf" gives "plan.pdf". The name is
// cut from the string, so the file need not exist.
void PasswordDialog::SetDocumentPath(const QString& filePath) {
  filePath_ = filePath;
  nameLabel_->setText(QFileInfo(filePath).fileName());
}

QString PasswordDialog::GetPassword() const { return edit_->text(); }

}  // namespace Velmora::Kax
