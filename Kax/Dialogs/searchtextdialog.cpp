/*
 * Collects a search text and two options and turns the user's actions into signals for the owner,
 * which does the searching. Option changes are reported at once, whereas an edited text waits in
 * the field, marked by textEdited_, until a search is requested. The search button's caption is
 * part of the state: it reads "Next" after a request and goes back to "Search" when an option is
 * clicked or the dialog closes. Closing reports CancelSearch and remembers the position, which the
 * next Init restores.
 */
#include "Kax/Dialogs/searchtextdialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "Kax/Dialogs/smalldialogbackground.h"

namespace Velmora::Kax {

SearchTextDialog::SearchTextDialog(const QString& text, bool wholeWords, bool caseSensitive, QWidget* parent)
    : QDialog(parent),
      promptLabel_(new QLabel(tr("Please enter the phrase or word would you like to search for?"), this)),
      textEdit_(new QLineEdit(this)),
      wholeWordsBox_(new QCheckBox(tr("Whole words only"), this)),
      caseSensitiveBox_(new QCheckBox(tr("Case-Sensitive"), this)),
      searchButton_(new QPushButton(tr("Search"), this)),
      cancelButton_(new QPushButton(tr("Cancel"), this)) {
  if (objectName().isEmpty()) setObjectName(QStringLiteral("Velmora__Kax__SearchTextDialog"));
  setWindowTitle(tr("Search Text"));
  setWindowModality(Qt::ApplicationModal);
  setModal(true);
  // Takes the "?" button out of the title bar, leaving the other window flags as they were.
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  const struct {
    QWidget* control;
    const char* name;
  } controls[] = {
      {promptLabel_, "m_SearchTextLabel"},         {textEdit_, "m_SearchTextEdit"},
      {searchButton_, "m_SearchButton"},           {wholeWordsBox_, "m_WholeWordsCheck"},
      {caseSensitiveBox_, "m_CaseSensitiveCheck"}, {cancelButton_, "m_cancelButton"},
  };
  for (const auto& c : controls) c.control->setObjectName(QLatin1String(c.name));
  // Laid out, so that every text keeps its whole width whatever the font's size; the dialog
  // is never smaller than its first design of 400 by 250.
  textEdit_->setMinimumWidth(184);
  searchButton_->setMinimumWidth(93);
  cancelButton_->setMinimumWidth(77);
  auto* entry = new QHBoxLayout;
  entry->addWidget(textEdit_, 1);
  entry->addSpacing(10);
  entry->addWidget(searchButton_);
  auto* closing = new QHBoxLayout;
  closing->addStretch(1);
  closing->addWidget(cancelButton_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(46, 40, 14, 14);
  layout->addWidget(promptLabel_, 0, Qt::AlignLeft);
  layout->addSpacing(8);
  layout->addLayout(entry);
  layout->addSpacing(12);
  layout->addWidget(wholeWordsBox_, 0, Qt::AlignLeft);
  layout->addWidget(caseSensitiveBox_, 0, Qt::AlignLeft);
  layout->addStretch(1);
  layout->addLayout(closing);
  // The hint includes the layout's margins. A hint of 380 by 180 gives a dialog of 400 by 250, one
  // of 460 by 180 gives 460 by 250.
  const QSize wanted = layout->totalSizeHint();
  setFixedSize(std::max(400, wanted.width()), std::max(250, wanted.height()));
  // The controls take their places now, before the dialog is first shown.
  layout->activate();
  // An auto-default button becomes the default one when it gets the focus. With that off for both
  // buttons, Search stays the default even while Cancel is focused.
  searchButton_->setAutoDefault(false);
  searchButton_->setDefault(true);
  cancelButton_->setAutoDefault(false);
  setTabOrder(textEdit_, wholeWordsBox_);
  setTabOrder(wholeWordsBox_, caseSensitiveBox_);
  setTabOrder(caseSensitiveBox_, searchButton_);
  setTabOrder(searchButton_, cancelButton_);

  connect(searchButton_, &QPushButton::clicked, this, &SearchTextDialog::OnSearchRequest);
  connect(cancelButton_, &QPushButton::clicked, this, &SearchTextDialog::OnCancelRequest);
  // textEdited and the boxes' clicked come from the user's actions and not from setText or
  // setChecked, so values set by code are not taken for edits.
  connect(textEdit_, &QLineEdit::textEdited, this, &SearchTextDialog::OnSearchTextEdited);
  connect(wholeWordsBox_, &QCheckBox::clicked, this, &SearchTextDialog::OnWholeWordsChecked);
  connect(caseSensitiveBox_, &QCheckBox::clicked, this, &SearchTextDialog::OnCaseSensitiveChecked);
  Init(text, wholeWords, caseSensitive);
  textEdit_->setFocus();
  // With everything selected, the first key typed replaces the text passed in.
  textEdit_->selectAll();
}

// Does not set textEdited_: a search right after it emits SearchNext without SetSearchText, so the
// caller must already hold the text it passes here.
void SearchTextDialog::Init(const QString& text, bool wholeWords, bool caseSensitive) {
  const QSignalBlocker a(textEdit_), b(wholeWordsBox_), c(caseSensitiveBox_);
  textEdit_->setText(text);
  wholeWordsBox_->setChecked(wholeWords);
  caseSensitiveBox_->setChecked(caseSensitive);
  searchButton_->setEnabled(!text.isEmpty());
  // Before the first close there is no saved position, and the placement is left to Qt and the
  // window system.
  if (positionSaved_) move(savedPosition_);
}

void SearchTextDialog::OnSearchTextEdited(const QString& text) {
  // Acts when the text becomes empty or stops being empty. Going from "" to "a" enables the button
  // and resets its caption; going from "a" to "ab" changes neither.
  if (!text.isEmpty() != searchButton_->isEnabled()) {
    searchButton_->setEnabled(!text.isEmpty());
    searchButton_->setText(tr("Search"));
  }
  textEdited_ = true;
}

void SearchTextDialog::OnWholeWordsChecked() {
  searchButton_->setText(tr("Search"));
  emit SetWholeWords(wholeWordsBox_->isChecked());
}

void SearchTextDialog::OnCaseSensitiveChecked() {
  searchButton_->setText(tr("Search"));
  emit SetCaseSensitive(caseSensitiveBox_->isChecked());
}

void SearchTextDialog::OnSearchRequest() {
  // The new text is sent before SearchNext, so that the owner searches for it and not for the
  // former one. An unchanged text is not sent again, and the owner simply goes on to the next
  // match.
  if (textEdited_) {
    textEdited_ = false;
    emit SetSearchText(textEdit_->text());
  }
  searchButton_->setText(tr("Next"));
  emit SearchNext();
}

// Goes through close(), because closeEvent is where CancelSearch is emitted and the position
// saved.
void SearchTextDialog::OnCancelRequest() { close(); }

// The base class is not called, so QDialog's own handling of Escape and Return does not run as
// well. Escape takes the same way out as Cancel.
void SearchTextDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
  } else if (event->key() == Qt::Key_Return) {
    OnSearchRequest();
  }
  // Every other key stops here.
  event->accept();
}

void SearchTextDialog::closeEvent(QCloseEvent* event) {
  searchButton_->setText(tr("Search"));
  emit CancelSearch();
  // pos() includes the window frame, as move() expects, so the dialog comes back to exactly this
  // place.
  savedPosition_ = pos();
  positionSaved_ = true;
  event->accept();
}

void SearchTextDialog::paintEvent(QPaintEvent*) { PaintSmallDialogBackground(this, SmallDialogLook::SearchText); }

}  // namespace Velmora::Kax
