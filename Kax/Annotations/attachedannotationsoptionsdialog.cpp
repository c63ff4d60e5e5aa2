#include "Kax/Annotations/attachedannotationsoptionsdialog.h"

#include <QListWidget>

namespace Velmora::Kax {

AttachedAnnotationsOptionsDialog::AttachedAnnotationsOptionsDialog(QWidget* parent)
    : MarkupOptionsForm(Shape{.colorButton = "m_colorButton",
                              .opacityLabel = "m_opacityLabel",
                              .sliderMinimum = 1,
                              .tabMinimumHeight = 221,
                              .opacityPattern = QString()},
                        parent) {
  iconList_ = AddIconList();
  connect(iconList_, &QListWidget::currentRowChanged, this, &AttachedAnnotationsOptionsDialog::IconChanged);
}

}  // namespace Velmora::Kax
