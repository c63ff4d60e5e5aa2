/*
 * Lays out two caption fields of equal fixed width in a labelled form; the tab reads and fills
 * them through the getters, as nothing is stored here.
 */
#include "Kax/AcroForms/captionbox.h"

#include <QFormLayout>
#include <QLineEdit>

namespace Velmora::Kax {

CaptionBox::CaptionBox(const QString& title, QWidget* parent)
    : QGroupBox(title, parent), normal_(new QLineEdit), down_(new QLineEdit) {
  normal_->setFixedWidth(100);
  down_->setFixedWidth(100);
  auto* form = new QFormLayout(this);
  form->setVerticalSpacing(20);
  form->addRow(tr("Normal Caption"), normal_);
  form->addRow(tr("Down caption"), down_);
}

}  // namespace Velmora::Kax
