/*
 * Builds the combo box around a LineEditComboBox of its own and shows or hides its text by
 * swapping style sheets. The constructor starts with transparent text. SetTextColor stores the
 * colour that SetActive(true) later writes into the sheet, so the colour should be set before
 * activation. The list's opening and closing are announced by signals sent from the two popup
 * overrides.
 */
#include "Kax/AcroForms/comboboxformfieldwidget.h"

#include "Kax/AcroForms/lineeditcombobox.h"
#include "Kax/filesystem.h"

namespace Velmora::Kax {

namespace {

// The static getters and the style sheets share these two paths, so whatever a caller draws from
// the getters matches the live widget.
QString ComboBackground() { return GetResDirPath(false) + "/Images/FormFieldComboBox/combo_box_background.png"; }
QString ComboArrow() { return GetResDirPath(false) + "/Images/FormFieldComboBox/combo_box_arrow.png"; }

}  // namespace

QString ComboBoxFormFieldWidget::BackgroundImagePath() { return ComboBackground(); }

QString ComboBoxFormFieldWidget::ArrowImagePath() { return ComboArrow(); }

ComboBoxFormFieldWidget::ComboBoxFormFieldWidget(QWidget* parent) : QComboBox(parent) {
  // An explicit minimum of 1 overrides the size hint, which would otherwise keep a layout from
  // shrinking the box to a very small field.
  setMinimumWidth(1);
  setMinimumHeight(1);
  setEditable(true);
  // setEditable(true) has already made a default line edit; setLineEdit deletes that one and takes
  // ownership of this one, so lineEdit_ must not be deleted here.
  lineEdit_ = new LineEditComboBox;
  setLineEdit(lineEdit_);
  // The two-string arg fills %1 and %2 in one pass and leaves %3, which the second arg then fills
  // with 16, giving "width: 16px".
  setStyleSheet(QString("QComboBox::drop-down { border-image: url(%1); width: %3px}QComboBox::down-arrow { border-image: url(%2); "
                        "height: 10px; width: 10px}QComboBox{ background: transparent}QComboBox{color: "
                        "transparent}QComboBox{ border: 0px solid transparent}QComboBox QAbstractItemView {border: 0px "
                        "dotted darkgray; selection-background-color: lightgray;}")
                    .arg(ComboBackground(), ComboArrow())
                    .arg(kDropDownWidth));
  setFocusPolicy(Qt::StrongFocus);
  setFrame(false);
  // Without NoInsert, pressing Return on a typed text would add it to the list as a new entry.
  setInsertPolicy(QComboBox::NoInsert);
}

void ComboBoxFormFieldWidget::showPopup() {
  // Sent before the base call, so directly connected slots run before the list appears.
  emit ShowPopUp();
  QComboBox::showPopup();
}

void ComboBoxFormFieldWidget::hidePopup() {
  // Sent on every call, whether or not the list was open, so receivers must bear a repeated
  // announcement.
  emit HidePopUp();
  QComboBox::hidePopup();
}

void ComboBoxFormFieldWidget::SetActive(bool active) {
  active_ = active;
  if (active) {
    // A colour never set is an invalid QColor whose components are 0, which gives black text.
    const QString r = QString::number(colour_.red()), g = QString::number(colour_.green()),
                  b = QString::number(colour_.blue());
    // Each setStyleSheet replaces the whole previous sheet, so both branches repeat the pictures
    // and borders. The colour goes in twice: 10, 20, 30 becomes rgb(10, 20, 30) for the box and
    // again for the list.
    setStyleSheet(QString("QComboBox::drop-down {  border-image: url(%1);}QComboBox::down-arrow { border-image: "
                          "url(%2); height: 10px; width: 10px}QComboBox{ background: transparent}QComboBox{ color: "
                          "rgb(%3, %4, %5);}QComboBox{ border: 0px solid transparent}QComboBox QAbstractItemView "
                          "{border: 1px solid black; selection-background-color: lightgray; background: "
                          "white;}QComboBox QAbstractItemView {color: rgb(%6, %7, %8)}")
                      .arg(ComboBackground(), ComboArrow(), r, g, b, r, g, b));
  } else {
    setStyleSheet(QString("QComboBox::drop-down {  border-image: url(%1);}QComboBox::down-arrow { border-image: "
                          "url(%2); height: 10px; width: 10px}QComboBox{ background: transparent}QComboBox{ color: "
                          "transparent}QComboBox{ border: 0px solid transparent}QComboBox QAbstractItemView {border: "
                          "1px solid black; selection-background-color: lightgray;}")
                      .arg(ComboBackground(), ComboArrow()));
  }
}

void ComboBoxFormFieldWidget::SetFontSize(double points) {
  QFont copy = font();
  // Qt refuses a size of zero or less and leaves the font as it was.
  copy.setPointSizeF(points);
  setFont(copy);
  lineEdit_->setFont(copy);
}

void ComboBoxFormFieldWidget::SetTextColor(const QColor& colour) {
  colour_ = colour;
  lineEdit_->SetTextColor(colour);
}

// Only the line edit is switched. Calling setEditable(false) on the combo box would delete the
// line edit and leave lineEdit_ dangling.
void ComboBoxFormFieldWidget::SetTextEditable(bool editable) { lineEdit_->SetEditable(editable); }

void ComboBoxFormFieldWidget::SetItems(const QStringList& items) {
  // Emptying and refilling both move the current index, so slots already connected to it hear
  // changes that no user made.
  clear();
  addItems(items);
}

}  // namespace Velmora::Kax
