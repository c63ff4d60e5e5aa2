#pragma once
// The scene item of a list box field. Its list widget shows the field's display texts and its
// selection while the item has the focus; the rows the user selects then reach the field, as
// their export values, when the focus leaves (for a click, once it stays away) or a save or
// close asks first: one undoable command of the view's form controller (nothing when the
// selection is the field's already). The editing look is drawn from an empty selection that is
// never kept in the field. A read-only field, or one of a document that may not be filled, takes
// no selection.
//
// The list widget is made when the field is being filled (or asked for). Its rows lie where the
// field's look draws them, at the page's scale, the top index's row first, so that the entry under
// the pointer is the one a click picks: for a look another program drew, its own text size, row
// pitch and first row (read from the look); else the text size of the DA, rows 1.2 times that
// size apart from 2 points below the top edge. A click on no entry leaves the selection as it is.
#include <QStringList>
#include <memory>

#include "Kax/AcroForms/editorformfielditem.h"
#include "Kax/AcroForms/listformfieldwidget.h"

namespace Velmora::Kax {

class ListBoxAcroForm;

class ListFormFieldItem : public EditorFormFieldItem<ListFormFieldWidget> {
  Q_OBJECT

 public:
  // Unless `skipContent`, the widget lists the field's entries with its selection.
  ListFormFieldItem(bool skipContent, FormFieldsControler* controler, BackgroundWidgetItem* background,
                    std::shared_ptr<ListBoxAcroForm> listBox, QGraphicsItem* parent);

  void SetMultiSelection(bool multiple);
  // The rows laid out again for the text size `points` (0: the automatic size).
  void UpdateFont(qreal points);
  // Display texts; the rows carry no export values until the field's options are read again.
  void SetItems(const QStringList& items);
  // Renders the three images and shows them.
  void RenderAppearance();
  void SetWidget(QWidget* widget) override;
  std::shared_ptr<ListBoxAcroForm> GetListBox() const { return listBox_; }
  // The export values of the selected rows, in row order; the field's selection while the list
  // widget is not made.
  QStringList GetWidgetSelection() const;

  // The selected rows, when they differ from the field's, as a fill.
  void CommitEdit() override;
  void GetProperties(QMap<QString, QVariant>& properties) override;
  void UpdateAfterPropertiesEditing(bool& repaint, QMap<QString, QVariant>& properties) override;

 public slots:
  void SelectionChanged() {}

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void wheelEvent(QGraphicsSceneWheelEvent* event) override;
  // Lays the new list widget out for the field, with its entries and selection unless
  // `skipContent`.
  void SetUpWidget() override;

 private:
  // Hands a changed selection on; true when a command now answers for showing it.
  bool Fill();
  // The entries with their export values, from the field.
  void ReadOptions();
  // Selects the rows whose export values are the field's selection: every one of them when
  // several may be selected, else the first becomes current.
  void SelectModelSelection();
  // Image 2 drawn from an empty selection, the field's own selection put back at once; the
  // content shown over it.
  void ShowEditingLook();
  // The widget's font and rows for a text size of `points` (0: automatic) at the page's scale,
  // the field's top index shown first.
  void LayOutRows(float points);

  std::shared_ptr<ListBoxAcroForm> listBox_;
  bool skipContent_ = false;
};

}  // namespace Velmora::Kax
