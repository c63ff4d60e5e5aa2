#include "Kax/AcroForms/radiobuttonformfielditem.h"

#include "Kax/AcroForms/radiobuttonacroform.h"

namespace Velmora::Kax {

RadioButtonFormFieldItem::RadioButtonFormFieldItem(FormFieldsControler* controler,
                                                   BackgroundWidgetItem* background,
                                                   std::shared_ptr<RadioButtonAcroForm> radioButton,
                                                   QGraphicsItem* parent)
    : ProxyFormFieldItem(controler, background, radioButton, parent), radioButton_(std::move(radioButton)) {
  groupName_ = radioButton_->GetName();
}

void RadioButtonFormFieldItem::UpdateAppearance() { SetBackgroundImages(RenderModel()); }

void RadioButtonFormFieldItem::UpdateAfterPropertiesEditing(bool& repaint,
                                                            QMap<QString, QVariant>& properties) {
  for (const QString& key : properties.keys()) {
    if (key == "GraphicsTemplates" || key == "TextSize" || key == "TextColor") {
      repaint = true;
    } else if (key == "Name") {
      SetName(radioButton_->GetName());
    } else if (key != "Orientation") {
      continue;
    }
    properties.remove(key);
  }
}

}  // namespace Velmora::Kax
