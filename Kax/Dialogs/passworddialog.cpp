/*
 * Builds the whole password form in the constructor: a title row, a row with the document's name,
 * a row with the password field, an error line and the button box, stacked in one vertical layout.
 * OK and Cancel end in QDialog's accept and reject, after which the owner reads the text through
 * GetPassword. Nothing here checks the password. An owner that finds it wrong says so through
 * SetWrongPasswordShown and can show the dialog again.
 */
#include "Kax/Dialogs/passworddialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>

namespace Velmora::Kax {

namespace {

// Makes a new item on every call, because the layout it is added to takes ownership and deletes
// it. It stretches sideways only; one on either side of a widget keeps that widget centred.
QSpacerItem* PasswordDialogSpacer() {
  return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

}  // namespace

PasswordDialog::PasswordDialog(const QString& filePath, QWidget* parent)
    : QDialog(parent),
      nameLabel_(new QLabel(this)),
      edit_(new QLineEdit(this)),
      wrongLabel_(new QLabel(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
  // The application's style sheet addresses the dialog and its controls by these names.
  if (objectName().isEmpty()) setObjectName(QStringLiteral("Velmora__Kax__PasswordDialog"));
  resize(424, 125);
  setWindowTitle(tr("Dialog"));
  // The dialog lies over the tab's dark overlay: it paints a light background of its own, so
  // that its dark texts read on it.
  QPalette light = palette();
  light.setColor(QPalette::Window, QColor(244, 244, 244));
  light.setColor(QPalette::WindowText, QColor(26, 26, 26));
  setPalette(light);
  // As a child widget the dialog would not fill its own background: the palette's Window colour is
  // painted there because of this flag.
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setObjectName(QStringLiteral("verticalLayout"));

  auto* titleRow = new QHBoxLayout();
  titleRow->setObjectName(QStringLiteral("horizontalLayout"));
  titleRow->addItem(PasswordDialogSpacer());
  auto* title = new QLabel(tr("Enter a password for document!"), this);
  title->setAlignment(Qt::AlignCenter);
  titleRow->addWidget(title);
  titleRow->addItem(PasswordDialogSpacer());
  layout->addLayout(titleRow);

  auto* nameRow = new QHBoxLayout();
  nameRow->setObjectName(QStringLiteral("horizontalLayout_2"));
  auto* documentLabel = new QLabel(tr("Document:"), this);
  documentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  nameRow->addWidget(documentLabel);
  nameLabel_->setObjectName(QStringLiteral("m_documentNameLabel"));
  nameLabel_->setMinimumWidth(300);
  nameRow->addWidget(nameLabel_, 1);
  nameRow->addItem(PasswordDialogSpacer());
  layout->addLayout(nameRow);

  auto* passwordRow = new QHBoxLayout();
  passwordRow->setObjectName(QStringLiteral("horizontalLayout_3"));
  auto* passwordLabel = new QLabel(tr("Password:"), this);
  passwordLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The two labels share one width, the wider text's.
  const int labelWidth = std::max(documentLabel->sizeHint().width(), passwordLabel->sizeHint().width());
  // Both texts are right-aligned, so with equal widths they end at the same place and the name and
  // the field start in one column. With hints of 64 and 60, say, both labels get at least 64.
  documentLabel->setMinimumWidth(labelWidth);
  passwordLabel->setMinimumWidth(labelWidth);
  passwordRow->addWidget(passwordLabel);
  edit_->setObjectName(QStringLiteral("m_passwordLineEdit"));
  edit_->setEchoMode(QLineEdit::Password);
  passwordRow->addWidget(edit_, 1);
  passwordRow->addItem(PasswordDialogSpacer());
  layout->addLayout(passwordRow);

  wrongLabel_->setObjectName(QStringLiteral("m_wrongPasswordLabel"));
  wrongLabel_->setText(tr("The password is not correct. Please try again."));
  wrongLabel_->setAlignment(Qt::AlignCenter);
  wrongLabel_->setStyleSheet(QStringLiteral("QLabel { color: rgb(170, 0, 0); }"));
  // Children appear together with their parent unless hidden explicitly. While hidden, the line
  // takes no room in the layout.
  wrongLabel_->hide();
  layout->addWidget(wrongLabel_);

  buttons_->setObjectName(QStringLiteral("m_buttonBox"));
  buttons_->setOrientation(Qt::Horizontal);
  layout->addWidget(buttons_);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Comes last but needs only nameLabel_, which the initialiser list has already created.
  SetDocumentPath(filePath);
}

// The full path is kept for GetFilePath while the label gets its last component:
// "/docs/report.pdf" shows "report.pdf". The text is cut from the path alone, so the file need not
// exist, and an empty path shows an empty name.
void PasswordDialog::SetDocumentPath(const QString& filePath) {
  filePath_ = filePath;
  nameLabel_->setText(QFileInfo(filePath).fileName());
}

QString PasswordDialog::GetPassword() const { return edit_->text(); }

// Leaves the typed text in the field as it is.
void PasswordDialog::SetWrongPasswordShown(bool shown) { wrongLabel_->setVisible(shown); }

}  // namespace Velmora::Kax
