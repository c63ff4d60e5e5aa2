#pragma once
// The scene item of one radio button widget. It belongs to the group of its field's fully
// qualified name, under which the view's form controller keeps the widgets of the field together.
// A click, or Return while it has the focus, turns the button on, or off when it is on and the
// field allows no button to be turned off by a click; the new state is one undoable command of
// the view's form controller, after which every button of the group is drawn again. A click then
// runs the button's own action, if any, as a push button's is run.
#include <QString>
#include <QVector>
#include <memory>

#include "Kax/AcroForms/editorformfielditem.h"
#include "Kax/AcroForms/radiobuttonformfieldwidget.h"

namespace Velmora::Kax {

class RadioButtonAcroForm;

class RadioButtonFormFieldItem : public EditorFormFieldItem<RadioButtonFormFieldWidget> {
  Q_OBJECT

 public:
  // The group name is the model's fully qualified name.
  RadioButtonFormFieldItem(FormFieldsControler* controler, BackgroundWidgetItem* background,
                           std::shared_ptr<RadioButtonAcroForm> radioButton, QGraphicsItem* parent);

  QString GetGroupName() const { return groupName_; }
  void SetGroupName(const QString& name) { groupName_ = name; }
  std::shared_ptr<RadioButtonAcroForm> GetModel() const { return radioButton_; }

  // Takes the widget as the live editor and relays its state changes.
  void SetWidget(QWidget* widget) override;
  // Renders the three appearance images and shows them.
  void UpdateAppearance() override;
  // "RadioChecked", "RadioUnison" and "RadioNoToggleOff" after the common keys.
  void GetProperties(QMap<QString, QVariant>& properties) override;
  // Takes out of the map the keys it handles: "Orientation"; "GraphicsTemplates", "TextSize" and
  // "TextColor", which set `repaint`; "Name", which relabels the item. The tool tip, the required
  // mark and the checked state are the group's: the form controller gives them to every button.
  void UpdateAfterPropertiesEditing(bool& repaint, QMap<QString, QVariant>& properties) override;

 public slots:
  // The widget's announcement; the item switches the button itself, so nothing more happens.
  void EmitStateChanged() {}

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Relays the widget's state changes.
  void SetUpWidget() override;

 private:
  // On when off; off when on and a click may turn it off; then the group is drawn again.
  void Switch();

  std::shared_ptr<RadioButtonAcroForm> radioButton_;
  QString groupName_;
  QVector<QImage> images_;
};

}  // namespace Velmora::Kax
