/*
 * Joins a combo box field to an editor widget that is there only part of the time. SetUpWidget
 * fills a new editor from the model and connects it; without one, paint draws the drop-down arrow
 * itself. A pick or a finished edit is turned into an export value and goes through Fill, which
 * asks the form controller for the change or, for an item on its own, writes the model and renders
 * again. exportValues_ must stay in step with the widget's entries, as one index is used for both.
 */
#include "Kax/AcroForms/comboboxformfielditem.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QGraphicsSceneWheelEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <algorithm>

#include "Kax/AcroForms/backgroundwidgetitem.h"
#include "Kax/AcroForms/comboboxacroform.h"
#include "Kax/AcroForms/comboboxformfieldwidget.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/formfieldsprediction.h"

namespace Velmora::Kax {

ComboBoxFormFieldItem::ComboBoxFormFieldItem(bool skipContent, FormFieldsControler* controler,
                                             BackgroundWidgetItem* background,
                                             std::shared_ptr<ComboBoxAcroForm> comboBox,
                                             QGraphicsItem* parent)
    : EditorFormFieldItem(controler, background, comboBox, parent),
      comboBox_(std::move(comboBox)),
      skipContent_(skipContent) {
  // Only the export values are kept; there is no widget yet to take the texts, and SetUpWidget
  // reads both again.
  RunReporting("Velmora::Kax::ComboBoxFormFieldItem::ComboBoxFormFieldItem", [this] {
    QStringList texts;
    comboBox_->GetOptions(exportValues_, texts);
  });
}

void ComboBoxFormFieldItem::SetUpWidget() {
  if (!skipContent_) {
    RunReporting("Velmora::Kax::ComboBoxFormFieldItem::MakeEditor", [this] {
      ReadOptions();
      // Done before the index signal is connected below, so showing the field's value is not taken
      // for a pick. A value outside the options gives -1, which selects no entry.
      widget_->setCurrentIndex(int(exportValues_.indexOf(comboBox_->GetSelection())));
      const float size = comboBox_->GetTextSize();
      // A size of 0 or less sets no font size and leaves the widget's own.
      if (size > 0) widget_->SetFontSize(size);
      widget_->SetTextEditable(comboBox_->GetFlag(ComboBoxAcroForm::ComboEdit));
      widget_->SetTextColor(comboBox_->GetTextColor());
    });
  }
  connect(widget_, &ComboBoxFormFieldWidget::ShowPopUp, this, &ComboBoxFormFieldItem::ShowPopUp);
  connect(widget_, &ComboBoxFormFieldWidget::HidePopUp, this, &ComboBoxFormFieldItem::HidePopUp);
  // Picks reach the model in every sub-mode but the editing one.
  if (subMode_ != 32)
    connect(widget_, &QComboBox::currentIndexChanged, this, &ComboBoxFormFieldItem::ChangeCurrentSelection,
            Qt::UniqueConnection);
  update();
}

void ComboBoxFormFieldItem::WidgetDropped() { update(); }

// True while the drop-down list is open, when losing the widget would close the list under the
// user.
bool ComboBoxFormFieldItem::KeepsEditor() const { return widget_ && widget_->view()->isVisible(); }

void ComboBoxFormFieldItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
  ProxyFormFieldItem::paint(painter, option, widget);
  // A live editor shows its own arrow.
  if (IsEditorHosted()) return;
  // The arrow the combo box shows at its right end, the height of the field at most 10 pixels.
  const QRectF box = rect();
  // Too small a field gets no arrow at all.
  if (box.width() < 4 || box.height() < 4) return;
  static const QImage background(ComboBoxFormFieldWidget::BackgroundImagePath());
  static const QImage arrow(ComboBoxFormFieldWidget::ArrowImagePath());
  // As wide as the field is high, up to the widget's drop-down width, so a low field keeps room
  // for its text.
  const double button = std::min(box.height(), double(ComboBoxFormFieldWidget::kDropDownWidth));
  const QRectF drop(box.right() - button, box.top(), button, box.height());
  if (!background.isNull()) painter->drawImage(drop, background);
  const double side = std::min({10.0, drop.width(), drop.height()});
  // Centred in the button: one 16 wide and 20 high gets a mark of 10 by 10, 3 in from the sides
  // and 5 from the top.
  const QRectF mark(drop.center().x() - side / 2, drop.center().y() - side / 2, side, side);
  if (!arrow.isNull()) painter->drawImage(mark, arrow);
}

void ComboBoxFormFieldItem::ReadOptions() {
  QStringList texts;
  exportValues_.clear();
  comboBox_->GetOptions(exportValues_, texts);
  // The export values are renewed even without an editor, since later lookups use them.
  if (!widget_) return;
  // Refilling the list moves the current index, which would otherwise reach ChangeCurrentSelection
  // as a pick.
  const QSignalBlocker quiet(widget_);
  widget_->SetItems(texts);
}

void ComboBoxFormFieldItem::SetInteractionSubMode(int subMode) {
  ProxyFormFieldItem::SetInteractionSubMode(subMode);
  // Remembered even when there is no editor, so that SetUpWidget can decide about the connection
  // later.
  subMode_ = subMode;
  if (!widget_) return;
  if (subMode == 32) {
    disconnect(widget_, &QComboBox::currentIndexChanged, this, &ComboBoxFormFieldItem::ChangeCurrentSelection);
  } else {
    // Unique, so that switching sub-modes never doubles the writes of one pick.
    connect(widget_, &QComboBox::currentIndexChanged, this, &ComboBoxFormFieldItem::ChangeCurrentSelection,
            Qt::UniqueConnection);
  }
}

QString ComboBoxFormFieldItem::WidgetValue() const {
  // Nothing was chosen without a combo box: the field's value stands.
  if (!widget_) return comboBox_->GetSelection();
  const int index = widget_->currentIndex();
  const QString text = widget_->currentText();
  // In an editable box the index can stay on an entry while other text is typed, so the text is
  // compared too. With the entry "Two" exported as "2", an untouched "Two" gives "2", and "Twos"
  // typed over it gives "Twos".
  if (index >= 0 && index < exportValues_.size() && widget_->itemText(index) == text) return exportValues_[index];
  return text;
}

void ComboBoxFormFieldItem::ChangeCurrentSelection(int index) {
  // An index of -1 means that no entry is current, which is no value to write.
  if (index < 0) return;
  if (!widget_) return;
  // An entry beyond the export list stands for itself with its text.
  const QString value = index < exportValues_.size() ? exportValues_[index] : widget_->itemText(index);
  RunReporting("Velmora::Kax::ComboBoxFormFieldItem::ChangeCurrentSelection", [&] { Fill(value); });
}

void ComboBoxFormFieldItem::Fill(const QString& value) {
  // The widget showing what the field holds (after an undo, say) is no fill.
  if (value == comboBox_->GetSelection()) return;
  FormFieldsControler* controler = GetControler();
  // The controller finds the field by the frame's index, so both the frame and the main controller
  // are needed. After the request this method neither writes nor renders.
  if (GetFrame() && controler && controler->GetMainControler()) {
    controler->RequestSingleChoiceChange(GetFrame()->GetFieldIndex(), value);
    return;
  }
  comboBox_->SetSelection(value);
  RenderAppearance();
}

// Typed text need not change the index, so it is picked up here, when the focus leaves.
void ComboBoxFormFieldItem::CommitEdit() {
  if (!IsFillable()) return;
  RunReporting("Velmora::Kax::ComboBoxFormFieldItem::CommitEdit", [this] { Fill(WidgetValue()); });
}

void ComboBoxFormFieldItem::RenderAppearance() { SetBackgroundImages(RenderModel()); }

void ComboBoxFormFieldItem::ShowPopUp() {
  // The item and its background are both raised so that the open list is not covered by
  // neighbouring fields; HidePopUp puts the stored height back.
  setZValue(kPopUpZValue);
  if (GetBackground()) GetBackground()->setZValue(kPopUpZValue);
  if (widget_) widget_->SetActive(true);
  if (GetBackground()) GetBackground()->ShowState(2);
}

void ComboBoxFormFieldItem::HidePopUp() {
  SetZValue(GetStoredZValue());
  if (widget_) widget_->SetActive(false);
  if (GetBackground()) GetBackground()->ShowState(0);
}

void ComboBoxFormFieldItem::focusInEvent(QFocusEvent* event) {
  // Focus coming back from a closing popup is no new entry into the field and leaves its look
  // alone.
  if (event->reason() != Qt::PopupFocusReason && widget_) {
    widget_->SetActive(true);
    if (GetBackground()) GetBackground()->ShowState(2);
  }
  ProxyFormFieldItem::focusInEvent(event);
}

void ComboBoxFormFieldItem::focusOutEvent(QFocusEvent* event) {
  // A click elsewhere or the Tab key ends the edit. Other reasons, such as the list opening or the
  // window losing focus, leave the typed text in the editor uncommitted.
  if (event->reason() == Qt::MouseFocusReason || event->reason() == Qt::TabFocusReason) {
    CommitEdit();
    if (widget_) widget_->SetActive(false);
    if (GetBackground()) GetBackground()->ShowState(0);
    SetZValue(GetStoredZValue());
  }
  ProxyFormFieldItem::focusOutEvent(event);
}

// Left unaccepted, so that turning the wheel over a field never changes its value and the event
// can go on to whatever lies behind.
void ComboBoxFormFieldItem::wheelEvent(QGraphicsSceneWheelEvent* event) { event->ignore(); }

void ComboBoxFormFieldItem::SelectText(const QString& text) {
  if (!widget_) return;
  // A text that is not in the list leaves the selection as it was. Signals are not blocked here,
  // so unless the caller does so, a changed index counts as a pick.
  const int index = widget_->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index >= 0) widget_->setCurrentIndex(index);
}

void ComboBoxFormFieldItem::SetItems(const QStringList& items) {
  if (widget_) widget_->SetItems(items);
}

void ComboBoxFormFieldItem::SelectModelValue() {
  if (!widget_) return;
  // Showing the field's value is no pick of the user's.
  const QSignalBlocker quiet(widget_);
  const QString value = comboBox_->GetSelection();
  const int index = int(exportValues_.indexOf(value));
  // The value is looked up among the export values but selected by its text. A value outside the
  // list can be shown only by an editable box; a fixed one keeps its current entry.
  if (index >= 0)
    SelectText(widget_->itemText(index));
  else if (widget_->isEditable())
    widget_->setEditText(value);
}

void ComboBoxFormFieldItem::GetProperties(QMap<QString, QVariant>& properties) {
  RunReporting("Velmora::Kax::ComboBoxFormFieldItem::GetProperties", [&] {
    // The base class fills in the common properties first; the combo box keys are then added from
    // the model, not from the editor, so text still being typed is not included.
    ProxyFormFieldItem::GetProperties(properties);
    QStringList exports, texts;
    comboBox_->GetOptions(exports, texts);
    properties.insert("ComboBoxItems", texts);
    properties.insert("ComboBoxExportedValues", exports);
    properties.insert("ComboBoxSelection", comboBox_->GetSelection());
    properties.insert("SortComboBox", comboBox_->GetFlag(ComboBoxAcroForm::ComboSort));
    properties.insert("EditComboBox", comboBox_->GetFlag(ComboBoxAcroForm::ComboEdit));
    properties.insert("ComboBoxSpellChecking", comboBox_->GetFlag(ComboBoxAcroForm::ComboDoNotSpellCheck));
    properties.insert("CommitOnCombotBoxSelectionChange", comboBox_->GetFlag(ComboBoxAcroForm::ComboCommitOnSelChange));
  });
}

void ComboBoxFormFieldItem::UpdateAfterPropertiesEditing(bool& repaint, QMap<QString, QVariant>& properties) {
  // The model already holds the new values, so the editor is brought in line by reading them from
  // there. Keys dealt with are removed from this copy, and the caller's map stays as it is.
  QMap<QString, QVariant> rest = properties;
  for (const QString& key : properties.keys()) {
    if (key == "Name") {
      SetName(comboBox_->GetName());
    } else if (key == "TextSize") {
      const float size = comboBox_->GetTextSize();
      if (size > 0 && widget_) widget_->SetFontSize(size);
      repaint = true;
    } else if (key == "TextColor") {
      if (widget_) widget_->SetTextColor(comboBox_->GetTextColor());
      repaint = true;
    } else if (key == "ComboBoxItems") {
      ReadOptions();
    } else if (key == "ComboBoxSelection") {
      SelectModelValue();
      repaint = true;
    } else if (key == "SortComboBox" && !widget_) {
      // The options are read again, sorted, when the combo box is made.
      ReadOptions();
    } else if (key == "SortComboBox") {
      // Sorting moves the texts only, so each export value is first stored under its text and then
      // collected in the new order. Entries B and A with the exports 1 and 2 become A and B with 2
      // and 1.
      QMap<QString, QString> exportByText;
      for (int i = 0; i < widget_->count() && i < exportValues_.size(); ++i)
        exportByText.insert(widget_->itemText(i), exportValues_[i]);
      widget_->model()->sort(0, Qt::AscendingOrder);
      exportValues_.clear();
      for (int i = 0; i < widget_->count(); ++i) exportValues_.append(exportByText.value(widget_->itemText(i)));
      // The entries have moved, so the field's value is looked up again in the new order.
      SelectModelValue();
    } else if (key == "EditComboBox") {
      if (widget_) widget_->SetTextEditable(comboBox_->GetFlag(ComboBoxAcroForm::ComboEdit));
    } else if (key != "ComboBoxExportedValues" && key != "ComboBoxSpellChecking" &&
               key != "CommitOnCombotBoxSelectionChange") {
      continue;
    }
    rest.remove(key);
  }
  ProxyFormFieldItem::UpdateAfterPropertiesEditing(repaint, rest);
  // Asked after the base class has had the same flag, so the appearance is rendered once for all
  // the keys together.
  if (repaint) RenderAppearance();
}

}  // namespace Velmora::Kax
