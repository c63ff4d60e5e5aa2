#pragma once
// The scene item of one radio button widget. It belongs to the group of its field's fully
// qualified name, under which the view's form controller keeps the widgets of the field together;
// it draws its appearance from its model. Clicks and the hosted widget come later.
#include <QString>
#include <memory>

#include "Kax/AcroForms/proxyformfielditem.h"

namespace Velmora::Kax {

class RadioButtonAcroForm;

class RadioButtonFormFieldItem : public ProxyFormFieldItem {
  Q_OBJECT

 public:
  // The group name is the model's fully qualified name.
  RadioButtonFormFieldItem(FormFieldsControler* controler, BackgroundWidgetItem* background,
                           std::shared_ptr<RadioButtonAcroForm> radioButton, QGraphicsItem* parent);

  QString GetGroupName() const { return groupName_; }
  void SetGroupName(const QString& name) { groupName_ = name; }
  std::shared_ptr<RadioButtonAcroForm> GetModel() const { return radioButton_; }

  // Renders the three appearance images and shows them.
  void UpdateAppearance() override;
  // Takes out of the map the keys it handles: "Orientation"; "GraphicsTemplates", "TextSize" and
  // "TextColor", which set `repaint`; "Name", which relabels the item. The tool tip, the required
  // mark and the checked state are the group's: the form controller gives them to every button.
  void UpdateAfterPropertiesEditing(bool& repaint, QMap<QString, QVariant>& properties) override;

 private:
  std::shared_ptr<RadioButtonAcroForm> radioButton_;
  QString groupName_;
};

}  // namespace Velmora::Kax
