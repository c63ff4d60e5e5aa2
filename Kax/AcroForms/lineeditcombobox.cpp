/*
 * Starts transparent and swallows key presses until SetEditable(true); an event left accepted does
 * not travel on to the parent widget.
 */
#include "Kax/AcroForms/lineeditcombobox.h"

#include <QKeyEvent>

#include "Kax/AcroForms/lineeditformfieldwidget.h"

namespace Velmora::Kax {

LineEditComboBox::LineEditComboBox(QWidget* parent) : QLineEdit(parent) {
  setStyleSheet(LineEditFormFieldWidget::kInitialSheet);
}

void LineEditComboBox::keyPressEvent(QKeyEvent* event) {
  if (editable_) QLineEdit::keyPressEvent(event);
}

}  // namespace Velmora::Kax
