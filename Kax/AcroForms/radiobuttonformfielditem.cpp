/*
 * Turns a mouse release or the Return key into a state change, draws the button and reports its
 * properties. Both inputs meet in Switch, which either requests an undoable change from the form
 * controller or writes the model directly. New pictures come through UpdateAppearance, which the
 * group update also calls. The release handler compares the state before and after Switch to tell
 * the click action whether the button changed.
 */
#include "Kax/AcroForms/radiobuttonformfielditem.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>

#include "Kax/AcroForms/backgroundwidgetitem.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/formfieldsprediction.h"
#include "Kax/AcroForms/mainformfieldscontroler.h"
#include "Kax/AcroForms/radiobuttonacroform.h"
#include "Kax/AcroForms/radiobuttonformfieldwidget.h"

namespace Velmora::Kax {

RadioButtonFormFieldItem::RadioButtonFormFieldItem(FormFieldsControler* controler,
                                                   BackgroundWidgetItem* background,
                                                   std::shared_ptr<RadioButtonAcroForm> radioButton,
                                                   QGraphicsItem* parent)
    : EditorFormFieldItem(controler, background, radioButton, parent), radioButton_(std::move(radioButton)) {
  // Read through the member, since the parameter has been moved from by now.
  groupName_ = radioButton_->GetName();
}

void RadioButtonFormFieldItem::SetUpWidget() {
  // A repeated set-up of the same widget adds no second connection.
  connect(widget_, &ToggleFormFieldWidget::EmitStateChanged, this,
          &RadioButtonFormFieldItem::EmitStateChanged, Qt::UniqueConnection);
}

void RadioButtonFormFieldItem::SetWidget(QWidget* widget) {
  if (TakeWidget(widget)) SetUpWidget();
}

void RadioButtonFormFieldItem::UpdateAppearance() {
  images_ = RenderModel();
  SetBackgroundImages(images_);
  // A press may have left state 2 showing, so the new images start from the normal one.
  if (GetBackground()) GetBackground()->ShowState(0);
}

void RadioButtonFormFieldItem::Switch() {
  RunReporting("Velmora::Kax::RadioButtonFormFieldItem::Switch", [this] {
    const bool on = radioButton_->IsChecked();
    // A button that is on and may not be toggled off leaves here, before any command is requested,
    // so such a click adds no undo step. Without the flag the same click asks for off; a button
    // that is off asks for on.
    if (on && radioButton_->GetFlag(RadioButtonAcroForm::NoToggleToOff)) return;
    // In a view the switch is an undoable command of the view's form controller.
    if (GetFrame() && GetControler() && GetControler()->GetMainControler()) {
      GetControler()->RequestRadioButtonStateChange(!on, GetFrame()->GetFieldIndex(), groupName_);
      return;
    }
    // Without a frame or a main controller the model is written directly, with no undo step. The
    // whole group is redrawn when there is a main controller, otherwise this button alone.
    radioButton_->SetChecked(!on);
    MainFormFieldsControler* main = GetControler() ? GetControler()->GetMainControler() : nullptr;
    if (main)
      main->UpdateRadioButtonGroup(groupName_);
    else
      UpdateAppearance();
  });
}

void RadioButtonFormFieldItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (GetBackground()) GetBackground()->ShowState(2);
  ProxyFormFieldItem::mousePressEvent(event);
  // Accepted after the base call, which may have changed that; an ignored press would not bring
  // the release to this item.
  event->accept();
}

void RadioButtonFormFieldItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  // Read around the switch, so that the action's message says whether the button changed; a
  // state that cannot be read counts as unchanged.
  const auto state = [this]() -> int {
    try {
      return radioButton_->IsChecked() ? 1 : 0;
    } catch (...) {
      return -1;
    }
  };
  const int before = state();
  Switch();
  // A button the click left as it was shows its normal look again.
  if (GetBackground()) GetBackground()->ShowState(0);
  ProxyFormFieldItem::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) {
    const int after = state();
    // States 0 then 1 pass true. States 1 and 1, as when toggling off is barred, pass false, and
    // so does a -1 on either side.
    FollowClickAction(before >= 0 && after >= 0 && after != before);
  }
}

void RadioButtonFormFieldItem::keyPressEvent(QKeyEvent* event) {
  // The widget may announce the same key, but its signal ends in an empty slot, so one key press
  // switches once.
  if (event->key() == Qt::Key_Return) Switch();
  ProxyFormFieldItem::keyPressEvent(event);
}

void RadioButtonFormFieldItem::GetProperties(QMap<QString, QVariant>& properties) {
  RunReporting("Velmora::Kax::RadioButtonFormFieldItem::GetProperties", [&] {
    ProxyFormFieldItem::GetProperties(properties);
    properties.insert("RadioChecked", radioButton_->IsChecked());
    properties.insert("RadioUnison", radioButton_->GetFlag(RadioButtonAcroForm::RadiosInUnison));
    properties.insert("RadioNoToggleOff", radioButton_->GetFlag(RadioButtonAcroForm::NoToggleToOff));
  });
}

void RadioButtonFormFieldItem::UpdateAfterPropertiesEditing(bool& repaint,
                                                            QMap<QString, QVariant>& properties) {
  // keys() returns a separate list, so removing entries from the map does not disturb the loop.
  // Keys not handled here, such as "RadioChecked", stay in the caller's map.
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
