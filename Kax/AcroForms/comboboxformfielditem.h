#pragma once
// The scene item of a drop-down field: a transparent combo box over the field's appearance.
// While its list is open or it has the focus its text shows and it rises above every other
// item. Outside the editing sub-mode a pick, or a text typed into an editable drop-down once it
// loses the focus, is one undoable command of the view's form controller. The combo box is made
// when the field is being filled (or asked for); at rest the item draws the drop-down arrow over
// the field's appearance itself.
#include <QStringList>
#include <memory>

#include "Kax/AcroForms/comboboxformfieldwidget.h"
#include "Kax/AcroForms/editorformfielditem.h"

namespace Velmora::Kax {

class ComboBoxAcroForm;

class ComboBoxFormFieldItem : public EditorFormFieldItem<ComboBoxFormFieldWidget> {
  Q_OBJECT

 public:
  // The z-value while the list is open.
  static constexpr double kPopUpZValue = 1.7e308;

  // Unless `skipContent`, the widget lists the field's display texts, with the entry whose
  // export value is the field's value current.
  ComboBoxFormFieldItem(bool skipContent, FormFieldsControler* controler, BackgroundWidgetItem* background,
                        std::shared_ptr<ComboBoxAcroForm> comboBox, QGraphicsItem* parent);

  // Picks reach the model in every sub-mode but the editing one (32).
  void SetInteractionSubMode(int subMode) override;
  // Renders the three images and shows them.
  void RenderAppearance();
  // The first entry whose text is `text` becomes current; nothing when there is none.
  void SelectText(const QString& text);
  void SetItems(const QStringList& items);
  // The drop-down arrow while no combo box is hosted.
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  // The text typed over the list, or the entry current in it, as a fill.
  void CommitEdit() override;
  void GetProperties(QMap<QString, QVariant>& properties) override;
  void UpdateAfterPropertiesEditing(bool& repaint, QMap<QString, QVariant>& properties) override;

 public slots:
  void HidePopUp();
  void ShowPopUp();
  // Fills in the export value of entry `index`.
  void ChangeCurrentSelection(int index);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QGraphicsSceneWheelEvent* event) override;
  // Fills the new combo box unless `skipContent` and connects it.
  void SetUpWidget() override;
  // The arrow shows again.
  void WidgetDropped() override;
  bool KeepsEditor() const override;

 private:
  // The combo box shows the field's value (no fill).
  void SelectModelValue();
  // The value the widget holds: the current entry's export value, or text typed over it.
  QString WidgetValue() const;
  // A value other than the field's goes to the page controller as a fill (into the field
  // itself for an item outside a view).
  void Fill(const QString& value);
  void ReadOptions();

  std::shared_ptr<ComboBoxAcroForm> comboBox_;
  QStringList exportValues_;
  bool skipContent_ = false;
  int subMode_ = 0;
};

}  // namespace Velmora::Kax
