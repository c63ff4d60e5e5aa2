/*
 * Edits the two captions of a push button and reports those that differ from the texts given to
 * SetValues.
 */
#include "Kax/AcroForms/buttonformfieldoptiontab.h"

#include <QHBoxLayout>
#include <QLineEdit>

#include "Kax/AcroForms/captionbox.h"

namespace Velmora::Kax {

ButtonFormFieldOptionTab::ButtonFormFieldOptionTab(QWidget* parent)
    : QWidget(parent), captions_(new CaptionBox(tr("Labels"))) {
  captions_->setFixedWidth(250);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(captions_);
}

// The down caption comes first in the arguments; both are strings, so a swapped call would still
// compile.
void ButtonFormFieldOptionTab::SetValues(const QString& downCaption, const QString& normalCaption) {
  initialDown_ = downCaption;
  initialNormal_ = normalCaption;
  captions_->GetDownCaption()->setText(downCaption);
  captions_->GetNormalCaption()->setText(normalCaption);
}

// Compares with the starting texts, so a caption edited and then typed back is not reported.
void ButtonFormFieldOptionTab::GetChangedProperties(QMap<QString, QVariant>& properties) {
  const QString down = captions_->GetDownCaption()->text();
  if (down != initialDown_) properties.insert("ButtonDownCaption", down);
  const QString normal = captions_->GetNormalCaption()->text();
  if (normal != initialNormal_) properties.insert("ButtonNormalCaption", normal);
}

}  // namespace Velmora::Kax
