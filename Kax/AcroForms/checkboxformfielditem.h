#pragma once
// The scene item of one check box widget: a transparent widget over the field's appearance. A
// click flips the field as one undoable command of the view's form controller, and every item of
// the field's name shows the new state; then the box's own action, if any, runs as a push
// button's does (one the program does not carry out is told once per click).
#include <QVector>
#include <memory>

#include "Kax/AcroForms/checkboxformfieldwidget.h"
#include "Kax/AcroForms/editorformfielditem.h"

namespace Velmora::Kax {

class CheckBoxAcroForm;

class CheckBoxFormFieldItem : public EditorFormFieldItem<CheckBoxFormFieldWidget> {
  Q_OBJECT

 public:
  CheckBoxFormFieldItem(FormFieldsControler* controler, BackgroundWidgetItem* background,
                        std::shared_ptr<CheckBoxAcroForm> checkBox, QGraphicsItem* parent);

  // Takes the widget as the live editor and relays its state changes.
  void SetWidget(QWidget* widget) override;
  // Renders the three appearance images; shows them too (the overload without argument).
  void UpdateAppearance(bool show);
  void UpdateAppearance() { UpdateAppearance(true); }
  std::shared_ptr<CheckBoxAcroForm> GetCheckBox() const { return checkBox_; }

  void GetProperties(QMap<QString, QVariant>& properties) override;
  void UpdateAfterPropertiesEditing(bool& repaint, QMap<QString, QVariant>& properties) override;

 public slots:
  void EmitStateChanged();

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  // Relays the widget's state changes.
  void SetUpWidget() override;

 private:
  QString name_;
  QVector<QImage> images_;
  std::shared_ptr<CheckBoxAcroForm> checkBox_;
};

}  // namespace Velmora::Kax
