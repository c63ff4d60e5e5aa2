/*
 * Supplies the shared markup form with the control names, slider minimum and tab height of this
 * dialog; the form does the rest.
 */
#include "Kax/Annotations/underlineoptionsdialog.h"

namespace Velmora::Kax {

UnderlineOptionsDialog::UnderlineOptionsDialog(QWidget* parent)
    : MarkupOptionsForm(Shape{.colorButton = "m_lineColorButton",
                              .opacityLabel = "m_lineOpacityLabel",
                              .sliderMinimum = 1,
                              .tabMinimumHeight = 210,
                              .opacityPattern = QString()},
                        parent) {}

}  // namespace Velmora::Kax
