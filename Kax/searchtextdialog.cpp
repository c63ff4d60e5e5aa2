/*
 * Lets the user enter a phrase and two options, and reports them purely as signals; the searching
 * itself is left to whoever is connected. Init fills the controls, the edit and check handlers
 * track changes, and OnSearchRequest sends the phrase if it was edited and then asks for the next
 * match. The search button's label follows this state: "Next" after a request, "Search" again once
 * an option changes or the dialog closes. Closing also cancels the search and remembers the
 * window's position for a later Init.
 */
#include "Kax/searchtextdialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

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
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setFixedSize(400, 250);
  const struct {
    QWidget* control;
    const char* name;
    QRect geometry;
  } controls[] = {
      {promptLabel_, "m_SearchTextLabel", QRect(46, 40, 301, 16)},
      {textEdit_, "m_SearchTextEdit", QRect(47, 67, 184, 27)},
      {searchButton_, "m_SearchButton", QRect(244, 66, 93, 28)},
      {wholeWordsBox_, "m_WholeWordsCheck", QRect(47, 110, 120, 17)},
      {caseSensitiveBox_, "m_CaseSensitiveCheck", QRect(47, 134, 120, 17)},
      {cancelButton_, "m_cancelButton", QRect(309, 207, 77, 29)},
  };
  // No layout is used, so each rectangle must fit the fixed 400 by 250 window: the cancel button,
  // for one, ends at 309 + 77 = 386 across and 207 + 29 = 236 down.
  for (const auto& c : controls) {
    c.control->setObjectName(QLatin1String(c.name));
    c.control->setGeometry(c.geometry);
  }
  // Buttons in a QDialog are auto-default unless told otherwise, and Cancel would then become the
  // default button on getting the focus.
  searchButton_->setAutoDefault(false);
  searchButton_->setDefault(true);
  cancelButton_->setAutoDefault(false);
  // Each call places its second widget right after its first, so the chain has to be built from
  // front to back.
  setTabOrder(textEdit_, wholeWordsBox_);
  setTabOrder(wholeWordsBox_, caseSensitiveBox_);
  setTabOrder(caseSensitiveBox_, searchButton_);
  setTabOrder(searchButton_, cancelButton_);

  connect(searchButton_, &QPushButton::clicked, this, &SearchTextDialog::OnSearchRequest);
  connect(cancelButton_, &QPushButton::clicked, this, &SearchTextDialog::OnCancelRequest);
  // textEdited and clicked fire for user input but not for setText or setChecked, so filling the
  // controls in Init does not count as a change by the user.
  connect(textEdit_, &QLineEdit::textEdited, this, &SearchTextDialog::OnSearchTextEdited);
  connect(wholeWordsBox_, &QCheckBox::clicked, this, &SearchTextDialog::OnWholeWordsChecked);
  connect(caseSensitiveBox_, &QCheckBox::clicked, this, &SearchTextDialog::OnCaseSensitiveChecked);
  Init(text, wholeWords, caseSensitive);
  // This follows Init because setText drops any selection; with the old phrase selected, typing
  // replaces it.
  textEdit_->setFocus();
  textEdit_->selectAll();
}

void SearchTextDialog::Init(const QString& text, bool wholeWords, bool caseSensitive) {
  const QSignalBlocker a(textEdit_), b(wholeWordsBox_), c(caseSensitiveBox_);
  textEdit_->setText(text);
  wholeWordsBox_->setChecked(wholeWords);
  caseSensitiveBox_->setChecked(caseSensitive);
  searchButton_->setEnabled(!text.isEmpty());
  if (positionSaved_) move(savedPosition_);
}

void SearchTextDialog::OnSearchTextEdited(const QString& text) {
  // True only when the text turns from empty to filled or back: typing "a" into an empty field
  // enables the button, while going on to "ab" leaves it alone.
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
  // The phrase is sent only if edited since the last request, and before SearchNext, so that the
  // search already has it. Pressing again without an edit emits SearchNext alone.
  if (textEdited_) {
    textEdited_ = false;
    emit SetSearchText(textEdit_->text());
  }
  searchButton_->setText(tr("Next"));
  emit SearchNext();
}

void SearchTextDialog::OnCancelRequest() { close(); }

void SearchTextDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Going through close() makes Escape run closeEvent, just as the cancel button does.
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
  savedPosition_ = pos();
  positionSaved_ = true;
  event->accept();
}

void SearchTextDialog::paintEvent(QPaintEvent*) { PaintSmallDialogBackground(this, SmallDialogLook::SearchText); }

}  // namespace Velmora::Kax
