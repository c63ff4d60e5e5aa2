#include "Kax/AcroForms/checkboxformfielditem.h"

#include <QGraphicsSceneMouseEvent>

#include "Kax/AcroForms/backgroundwidgetitem.h"
#include "Kax/AcroForms/checkboxacroform.h"
#include "Kax/AcroForms/checkboxformfieldwidget.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/formfieldsprediction.h"
#include "Kax/AcroForms/mainformfieldscontroler.h"

namespace Velmora::Kax {

CheckBoxFormFieldItem::CheckBoxFormFieldItem(FormFieldsControler* controler, BackgroundWidgetItem* background,
                                             std::shared_ptr<CheckBoxAcroForm> checkBox,
                                             QGraphicsItem* parent)
    : EditorFormFieldItem(controler, background, checkBox, parent), checkBox_(std::move(checkBox)) {
  name_ = checkBox_->GetName();
}

void CheckBoxFormFieldItem::SetUpWidget() {
  // Unique, so that a widget taken again is not relayed twice.
  connect(widget_, &ToggleFormFieldWidget::EmitStateChanged, this, &CheckBoxFormFieldItem::EmitStateChanged,
          Qt::UniqueConnection);
}

void CheckBoxFormFieldItem::SetWidget(QWidget* widget) {
  if (TakeWidget(widget)) SetUpWidget();
}

void CheckBoxFormFieldItem::EmitStateChanged() {
  if (GetFrame()) GetControler()->RequestCheckBoxStateChange(GetFrame()->GetFieldIndex());
}

void CheckBoxFormFieldItem::UpdateAppearance(bool show) {
  images_ = RenderModel();
  if (show) SetBackgroundImages(images_);
}

void CheckBoxFormFieldItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (GetBackground()) GetBackground()->ShowState(2);
  ProxyFormFieldItem::mousePressEvent(event);
  event->accept();
}

void CheckBoxFormFieldItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  // The widget never sees the release. In a view the flip is an undoable command of the view's
  // form controller, and the box's own action follows it; an item on its own flips the field
  // itself.
  if (GetFrame() && GetControler()->GetMainControler()) {
    // The pressed look goes whether or not the command is taken.
    if (GetBackground()) GetBackground()->ShowState(0);
    // Read around the flip, so that the action's message says whether the box changed; a state
    // that cannot be read counts as unchanged.
    const auto state = [this]() -> int {
      try {
        return checkBox_->GetState() ? 1 : 0;
      } catch (...) {
        return -1;
      }
    };
    const int before = state();
    EmitStateChanged();
    if (event->button() == Qt::LeftButton) {
      const int after = state();
      FollowClickAction(before >= 0 && after >= 0 && after != before);
    }
    return;
  }
  RunReporting("Velmora::Kax::CheckBoxFormFieldItem::mouseReleaseEvent", [this] {
    checkBox_->SetState(!checkBox_->GetState());
    if (MainFormFieldsControler* main = GetControler()->GetMainControler())
      main->UpdateCheckBoxGroup(name_);
    else
      UpdateAppearance();
  });
}

void CheckBoxFormFieldItem::GetProperties(QMap<QString, QVariant>& properties) {
  RunReporting("Velmora::Kax::CheckBoxFormFieldItem::GetProperties", [&] {
    ProxyFormFieldItem::GetProperties(properties);
    properties.insert("CheckBoxChecked", checkBox_->GetState());
    properties.insert("CheckBoxExportedValue", checkBox_->GetExportedValue());
  });
}

void CheckBoxFormFieldItem::UpdateAfterPropertiesEditing(bool& repaint, QMap<QString, QVariant>& properties) {
  for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
    const QString& key = it.key();
    if (key == "CheckBoxChecked" || key == "GraphicsTemplates" || key == "TextSize" || key == "TextColor") {
      repaint = true;
    } else if (key == "Visibility") {
      SetHiddenField(checkBox_->GetFlag(AcroFormField::FlagHidden));
    } else if (key == "Name") {
      SetName(checkBox_->GetName());
    }
  }
}

}  // namespace Velmora::Kax
