/*
 * Extends the shared markup form by one check box and passes its toggles on as a signal. The box
 * itself holds the state, so a caller sets it before running the dialog and can read it after
 * closing.
 */
#include "Kax/Annotations/Caret/caretannotationdialog.h"

#include <QCheckBox>
#include <QGridLayout>

namespace Velmora::Kax {

CaretAnnotationDialog::CaretAnnotationDialog(QWidget* parent)
    : MarkupOptionsForm(Shape{.opacityPattern = QStringLiteral("100|\\d{0,2}")}, parent) {
  // At most the form's size, and no least size.
  setMinimumSize(0, 0);
  setMaximumSize(458, 270);
  paragraphBox_ = new QCheckBox(tr("Show Paragraph Symbol:"));
  paragraphBox_->setObjectName(QStringLiteral("m_paragraphSymbolCheckBox"));
  // Puts the label, which ends in a colon, to the left of its box.
  paragraphBox_->setLayoutDirection(Qt::RightToLeft);
  GetAppearanceGrid()->addWidget(paragraphBox_, 2, 0, 1, 2);
  connect(paragraphBox_, &QCheckBox::toggled, this, &CaretAnnotationDialog::ParagraphCheckBoxChanged);
}

// A change made here emits ParagraphCheckBoxChanged just as a click does.
void CaretAnnotationDialog::SetParagraphSymbol(bool paragraph) { paragraphBox_->setChecked(paragraph); }

bool CaretAnnotationDialog::IsParagraphSymbol() const { return paragraphBox_->isChecked(); }

}  // namespace Velmora::Kax
