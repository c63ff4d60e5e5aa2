/*
 * Shows or hides the field's text by swapping whole style sheets: both states restate the
 * transparent background and the missing border, and only the text colour differs. The widget
 * starts hidden, and SetContentVisible(true) builds its sheet from the colour stored at that
 * moment.
 */
#include "Kax/AcroForms/texteditformfieldwidget.h"

#include "Kax/AcroForms/fieldwidgetsetup.h"

namespace Velmora::Kax {

TextEditFormFieldWidget::TextEditFormFieldWidget(QWidget* parent) : QTextEdit(parent) {
  PrepareFieldScrollWidget(this);
  // Pasted or dropped markup arrives as its text.
  setAcceptRichText(false);
  setStyleSheet(
      "QTextEdit{ background: transparent}QTextEdit{ color: transparent}QTextEdit {border: 0px solid "
      "transparent}");
}

void TextEditFormFieldWidget::SetFontPointSize(qreal points) { SetFieldWidgetPointSize(this, points); }

void TextEditFormFieldWidget::SetContentVisible(bool visible) {
  if (visible) {
    // Until SetTextColor is called, colour_ is an invalid QColor whose components read 0, so the
    // text shows as rgb(0, 0, 0).
    setStyleSheet(
        QString("QTextEdit {background: transparent}QTextEdit {color: rgb(%1, %2, %3)}QTextEdit {border: 0px "
                "solid transparent}")
            .arg(colour_.red())
            .arg(colour_.green())
            .arg(colour_.blue()));
  } else {
    setStyleSheet(
        "QTextEdit{background: transparent}QTextEdit{color: transparent}QTextEdit{border: 0px solid "
        "transparent}");
  }
}

}  // namespace Velmora::Kax
