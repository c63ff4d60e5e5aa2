/*
 * Builds a modal-style form in code with a name field, a page field and OK and Cancel, and hands
 * the input back through getters that the caller reads once the dialog has closed. The fields are
 * not checked when OK is pressed, so an empty name or a page of 0 can reach the caller and has to
 * be handled there.
 */
#include "Kax/PreviewPanel/addnewbookmarkdialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Velmora::Kax {

AddNewBookmarkDialog::AddNewBookmarkDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AddNewBookmarkDialog"));
  setWindowTitle(tr("Dialog"));
  resize(234, 99);
  auto* layout = new QVBoxLayout(this);
  layout->setObjectName(QStringLiteral("verticalLayout"));

  auto* nameRow = new QHBoxLayout;
  nameRow->setObjectName(QStringLiteral("horizontalLayout"));
  auto* nameLabel = new QLabel(tr("Bookmark name"), this);
  nameLabel->setObjectName(QStringLiteral("label"));
  nameEdit_ = new QLineEdit(this);
  nameEdit_->setObjectName(QStringLiteral("lineEdit"));
  nameRow->addWidget(nameLabel);
  nameRow->addWidget(nameEdit_);
  layout->addLayout(nameRow);

  auto* pageRow = new QHBoxLayout;
  pageRow->setObjectName(QStringLiteral("horizontalLayout_2"));
  auto* pageLabel = new QLabel(tr("Page Number"), this);
  pageLabel->setObjectName(QStringLiteral("label_2"));
  pageEdit_ = new QLineEdit(this);
  pageEdit_->setObjectName(QStringLiteral("lineEdit_2"));
  // Lets only digits be typed, with no leading zero, so "0", "-1" and "07" cannot be entered. The
  // pattern sets no limit on length; numbers that are too large are caught in GetPageNumber.
  pageEdit_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[1-9][0-9]*")), pageEdit_));
  pageRow->addWidget(pageLabel);
  pageRow->addWidget(pageEdit_);
  layout->addLayout(pageRow);

  auto* buttonRow = new QHBoxLayout;
  buttonRow->setObjectName(QStringLiteral("horizontalLayout_3"));
  // The box and the fields are children of the dialog, so they go with it and need no deletion.
  buttonBox_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
  buttonBox_->setObjectName(QStringLiteral("buttonBox"));
  buttonRow->addWidget(buttonBox_);
  buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  layout->addLayout(buttonRow);

  connect(buttonBox_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttonBox_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttonBox_->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, &AddNewBookmarkDialog::Accept);
  connect(buttonBox_->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this, &QDialog::reject);
}

void AddNewBookmarkDialog::Accept() { accept(); }

QString AddNewBookmarkDialog::GetBookmarkName() const { return nameEdit_->text(); }

// An empty field and a number beyond 32 bits, such as 4294967296, both fail the conversion and
// give 0, which no accepted page number can be.
quint32 AddNewBookmarkDialog::GetPageNumber() const {
  bool ok = false;
  const uint value = pageEdit_->text().toUInt(&ok, 10);
  return ok ? value : 0;
}

}  // namespace Velmora::Kax
