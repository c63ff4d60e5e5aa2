/*
 * Edits a text field's options against a remembered starting state. SetValues stores that state
 * and fills the boxes and the editor from it; GetChangedProperties later compares the two, so it
 * needs SetValues to have run for the same field. In between, the toggle slots keep the boxes
 * consistent: turning multi-line on clears and locks the password box, turning it off clears and
 * locks scrolling.
 */
#include "Kax/AcroForms/textformfieldoptionstab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Velmora::Kax {

TextOptionTabTextWidget::TextOptionTabTextWidget(QWidget* parent) : QTextEdit(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TextOptionTabTextWidget::keyPressEvent(QKeyEvent* event) {
  // Shift+Return has the same key code and is dropped too. The event stays accepted, so it does
  // not travel on to a surrounding dialog; line breaks can still arrive by pasting.
  if (event->key() == Qt::Key_Return) return;
  QTextEdit::keyPressEvent(event);
}

TextFormFieldOptionsTab::TextFormFieldOptionsTab(QWidget* parent)
    : QWidget(parent),
      alignment_(new QComboBox),
      editor_(new TextOptionTabTextWidget),
      multiline_(new QCheckBox(tr("Multi-line"))),
      scroll_(new QCheckBox(tr("Scroll long text"))),
      limit_(new QCheckBox(tr("Limit of"))),
      password_(new QCheckBox(tr("Password"))),
      limitCount_(new QLineEdit) {
  for (const QString& text : {tr("Right"), tr("Center"), tr("Left")}) alignment_->addItem(QIcon(), text);
  alignment_->setFixedWidth(200);
  alignment_->setEnabled(false);
  editor_->setFixedSize(200, 100);
  limit_->setEnabled(false);
  limitCount_->setEnabled(false);
  auto* limitRow = new QHBoxLayout;
  limitRow->addWidget(limit_, 0, Qt::AlignLeft);
  limitRow->addSpacing(7);
  limitRow->addWidget(limitCount_, 0, Qt::AlignLeft);
  limitRow->addSpacing(7);
  limitRow->addWidget(new QLabel(tr("characters")), 0, Qt::AlignLeft);
  limitRow->addStretch();
  // The widgets were made without a parent; adding them to this layout makes them children of the
  // tab, which then deletes them.
  auto* form = new QFormLayout(this);
  form->addRow(tr("Alignment:"), alignment_);
  form->addRow(tr("Default value:"), editor_);
  auto* gap = new QVBoxLayout;
  gap->addSpacing(30);
  form->addRow(gap);
  form->addRow(QString(), multiline_);
  form->addRow(QString(), scroll_);
  form->addRow(QString(), password_);
  form->addRow(QString(), limitRow);
  form->setVerticalSpacing(10);
  adjustSize();
  connect(multiline_, &QCheckBox::toggled, this, &TextFormFieldOptionsTab::MultilineToggled);
  connect(password_, &QCheckBox::toggled, this, &TextFormFieldOptionsTab::PasswordToggled);
  connect(scroll_, &QCheckBox::toggled, this, &TextFormFieldOptionsTab::ScrollLongTextToggled);
}

// Acts on the tab as a whole. Qt keeps a child's own disabled state, so enabling the tab again
// does not unlock a box that EnableByMultiline locked.
void TextFormFieldOptionsTab::EnableAllWidgets(bool enabled) { setEnabled(enabled); }

void TextFormFieldOptionsTab::EnableByMultiline(bool on) {
  password_->setEnabled(!on);
  scroll_->setEnabled(on);
}

// A box is cleared before it is locked, since the user could not clear it afterwards. For a field
// that came in multi-line and scrolling, turning multi-line off thus reports both "MultilineText"
// and "Scrolltext" as false.
void TextFormFieldOptionsTab::MultilineToggled(bool on) {
  if (on)
    password_->setChecked(false);
  else
    scroll_->setChecked(false);
  EnableByMultiline(on);
}

// When the box itself sends the signal it already has this state, so setChecked does nothing and
// no loop starts.
void TextFormFieldOptionsTab::PasswordToggled(bool on) { password_->setChecked(on); }

void TextFormFieldOptionsTab::ScrollLongTextToggled(bool on) { scroll_->setChecked(on); }

void TextFormFieldOptionsTab::SetValues(bool multiline, bool scroll, bool limit, bool password, int limitCount,
                                        const QString& text) {
  initialMultiline_ = multiline;
  initialScroll_ = scroll;
  initialLimit_ = limit;
  initialPassword_ = password;
  initialLimitCount_ = limitCount;
  // A password field's value stays hidden: the editor starts empty.
  initialText_ = password ? QString() : text;
  // Multi-line goes first: its toggled handler may clear the scroll or password box, and the two
  // lines below then set the field's own values.
  multiline_->setChecked(multiline);
  scroll_->setChecked(scroll);
  password_->setChecked(password);
  editor_->setPlainText(initialText_);
  // Needed although the handler does the same: setChecked emits nothing when the state stays put,
  // so on a new tab a single-line field would leave the scroll box enabled.
  EnableByMultiline(multiline);
}

// Only inserts into the map; entries already there under other keys stay.
void TextFormFieldOptionsTab::GetChangedProperties(QMap<QString, QVariant>& properties) {
  if (multiline_->isChecked() != initialMultiline_) properties.insert("MultilineText", multiline_->isChecked());
  if (scroll_->isChecked() != initialScroll_) properties.insert("Scrolltext", scroll_->isChecked());
  if (limit_->isChecked() != initialLimit_) properties.insert("LimitCharacters", limit_->isChecked());
  if (password_->isChecked() != initialPassword_) properties.insert("Password", password_->isChecked());
  alignmentText_ = alignment_->currentText();
  const QString text = editor_->toPlainText();
  if (text != initialText_) properties.insert("Text", text);
}

}  // namespace Velmora::Kax
