#include "Kax/searchtextdialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace Velmora::Kax {

SearchTextDialog::SearchTextDialog(const QString& text, bool wholeWords, bool caseSensitive, QWidget* parent)
    : QDialog(parent),
      textEdit_(new QLineEdit(this)),
      wholeWordsBox_(new QCheckBox(tr("Whole words only"), this)),
      caseSensitiveBox_(new QCheckBox(tr("Case sensitive"), this)),
      findNextButton_(new QPushButton(tr("Find Next"), this)),
      closeButton_(new QPushButton(tr("Close"), this)) {
  setObjectName(QStringLiteral("SearchTextDialog"));
  setWindowTitle(tr("Search"));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(textEdit_);
  layout->addWidget(wholeWordsBox_);
  layout->addWidget(caseSensitiveBox_);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(findNextButton_);
  buttons->addWidget(closeButton_);
  layout->addLayout(buttons);
  findNextButton_->setDefault(true);
  Fill(text, wholeWords, caseSensitive);
  connect(textEdit_, &QLineEdit::textChanged, this, &SearchTextDialog::SetSearchText);
  connect(wholeWordsBox_, &QCheckBox::toggled, this, &SearchTextDialog::SetWholeWords);
  connect(caseSensitiveBox_, &QCheckBox::toggled, this, &SearchTextDialog::SetCaseSensitive);
  connect(findNextButton_, &QPushButton::clicked, this, &SearchTextDialog::SearchNext);
  connect(closeButton_, &QPushButton::clicked, this, [this] {
    emit CancelSearch();
    hide();
  });
  connect(this, &QDialog::rejected, this, &SearchTextDialog::CancelSearch);
}

void SearchTextDialog::Fill(const QString& text, bool wholeWords, bool caseSensitive) {
  const QSignalBlocker a(textEdit_), b(wholeWordsBox_), c(caseSensitiveBox_);
  textEdit_->setText(text);
  wholeWordsBox_->setChecked(wholeWords);
  caseSensitiveBox_->setChecked(caseSensitive);
}

}  // namespace Velmora::Kax
