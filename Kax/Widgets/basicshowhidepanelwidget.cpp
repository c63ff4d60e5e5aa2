/*
 * Lays out a panel's name and an image button in a fixed-height row, pushed to opposite ends in
 * the order the side number chooses.
 */
#include "Kax/Widgets/basicshowhidepanelwidget.h"

#include <QHBoxLayout>
#include <QLabel>

#include "Kax/Widgets/pixmapbutton.h"

namespace Velmora::Kax {

BasicShowHidePanelWidget::BasicShowHidePanelWidget(const QString& name, const QString& imagePath,
                                                   int buttonSide, QWidget* parent)
    : QWidget(parent),
      nameLabel_(new QLabel(name, this)),
      button_(new PixmapButton(imagePath, nullptr, this)) {
  nameLabel_->setObjectName(QStringLiteral("ShowHidePanelNameLabel"));
  button_->setFixedWidth(30);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  if (buttonSide == 1) {
    layout->addWidget(button_, 0, Qt::AlignLeft);
    layout->addWidget(nameLabel_, 0, Qt::AlignRight);
  } else {
    layout->addWidget(nameLabel_, 0, Qt::AlignLeft);
    layout->addWidget(button_, 0, Qt::AlignRight);
  }
  setFixedHeight(35);
  // The explicit minimum and the Ignored policy replace the width that label and button would ask
  // for, so a layout can squeeze the row to one pixel.
  setMinimumWidth(1);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

}  // namespace Velmora::Kax
