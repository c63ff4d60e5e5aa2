/*
 * Switches a line edit between invisible and visible text by replacing its whole style sheet.
 */
#include "Kax/AcroForms/lineeditformfieldwidget.h"

#include "Kax/AcroForms/fieldwidgetsetup.h"

namespace Velmora::Kax {

LineEditFormFieldWidget::LineEditFormFieldWidget(QWidget* parent) : QLineEdit(parent) {
  setStyleSheet(kInitialSheet);
}

void LineEditFormFieldWidget::SetFontSize(double points) { SetFieldWidgetPointSize(this, points); }

void LineEditFormFieldWidget::SetActive(bool active) {
  if (active) {
    // The colour is read here, so a later SetTextColor shows only after the next SetActive(true).
    // Red 200 alone gives "rgb(200, 0, 0)"; alpha is not used.
    setStyleSheet(
        QString("QLineEdit {background: transparent}QLineEdit {color: rgb(%1, %2, %3)}QLineEdit {border: "
                "0px solid transparent}")
            .arg(colour_.red())
            .arg(colour_.green())
            .arg(colour_.blue()));
  } else {
    setStyleSheet(
        "QLineEdit{background: transparent}QLineEdit{color: transparent}QLineEdit{border: 0px solid "
        "transparent}");
  }
}

}  // namespace Velmora::Kax
