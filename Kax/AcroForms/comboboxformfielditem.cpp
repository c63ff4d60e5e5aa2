#include "Kax/AcroForms/comboboxformfielditem.h"

#include <QFocusEvent>
#include <QGraphicsSceneWheelEvent>
#include <QStandardItemModel>

#include "Kax/AcroForms/backgroundwidgetitem.h"
#include "Kax/AcroForms/comboboxacroform.h"
#include "Kax/AcroForms/comboboxformfieldwidget.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/formfieldsprediction.h"

namespace Velmora::Kax {

ComboBoxFormFieldItem::ComboBoxFormFieldItem(bool skipContent, FormFieldsControler* controler,
                                             BackgroundWidgetItem* background,
                                             std::shared_ptr<ComboBoxAcroForm> comboBox, QGraphicsItem* parent)
    : ProxyFormFieldItem(controler, background, comboBox, parent),
      widget_(new ComboBoxFormFieldWidget),
      comboBox_(std::move(comboBox)) {
  if (!skipContent) {
    RunReporting("Velmora::Kax::ComboBoxFormFieldItem::ComboBoxFormFieldItem", [this] {
      ReadOptions();
      widget_->setCurrentIndex(int(exportValues_.indexOf(comboBox_->GetSelection())));
      const float size = comboBox_->GetTextSize();
      if (size > 0) widget_->SetFontSize(size);
      widget_->SetTextEditable(comboBox_->GetFlag(ComboBoxAcroForm::ComboEdit));
      widget_->SetTextColor(comboBox_->GetTextColor());
    });
  }
  setWidget(widget_);
  connect(widget_, &ComboBoxFormFieldWidget::ShowPopUp, this, &ComboBoxFormFieldItem::ShowPopUp);
  connect(widget_, &ComboBoxFormFieldWidget::HidePopUp, this, &ComboBoxFormFieldItem::HidePopUp);
  connect(widget_, &QComboBox::currentIndexChanged, this, &ComboBoxFormFieldItem::ChangeCurrentSelection,
          Qt::UniqueConnection);
}

void ComboBoxFormFieldItem::ReadOptions() {
  QStringList texts;
  exportValues_.clear();
  comboBox_->GetOptions(exportValues_, texts);
  const QSignalBlocker quiet(widget_);
  widget_->SetItems(texts);
}

void ComboBoxFormFieldItem::SetInteractionSubMode(int subMode) {
  ProxyFormFieldItem::SetInteractionSubMode(subMode);
  if (subMode == 32) {
    disconnect(widget_, &QComboBox::currentIndexChanged, this, &ComboBoxFormFieldItem::ChangeCurrentSelection);
  } else {
    // Unique, so that switching sub-modes never doubles the writes of one pick.
    connect(widget_, &QComboBox::currentIndexChanged, this, &ComboBoxFormFieldItem::ChangeCurrentSelection,
            Qt::UniqueConnection);
  }
}

QString ComboBoxFormFieldItem::WidgetValue() const {
  const int index = widget_->currentIndex();
  const QString text = widget_->currentText();
  if (index >= 0 && index < exportValues_.size() && widget_->itemText(index) == text) return exportValues_[index];
  return text;
}

void ComboBoxFormFieldItem::ChangeCurrentSelection(int index) {
  if (index < 0) return;
  const QString value = index < exportValues_.size() ? exportValues_[index] : widget_->itemText(index);
  RunReporting("Velmora::Kax::ComboBoxFormFieldItem::ChangeCurrentSelection", [&] { Fill(value); });
}

void ComboBoxFormFieldItem::Fill(const QString& value) {
  // The widget showing what the field holds (after an undo, say) is no fill.
  if (value == comboBox_->GetSelection()) return;
  FormFieldsControler* controler = GetControler();
  if (GetFrame() && controler && controler->GetMainControler()) {
    controler->RequestSingleChoiceChange(GetFrame()->GetFieldIndex(), value);
    return;
  }
  comboBox_->SetSelection(value);
  RenderAppearance();
}

void ComboBoxFormFieldItem::CommitEdit() {
  if (!IsFillable()) return;
  RunReporting("Velmora::Kax::ComboBoxFormFieldItem::CommitEdit", [this] { Fill(WidgetValue()); });
}

void ComboBoxFormFieldItem::RenderAppearance() { SetBackgroundImages(RenderModel()); }

void ComboBoxFormFieldItem::ShowPopUp() {
  setZValue(kPopUpZValue);
  if (GetBackground()) GetBackground()->setZValue(kPopUpZValue);
  widget_->SetActive(true);
  if (GetBackground()) GetBackground()->ShowState(2);
}

void ComboBoxFormFieldItem::HidePopUp() {
  SetZValue(GetStoredZValue());
  widget_->SetActive(false);
  if (GetBackground()) GetBackground()->ShowState(0);
}

void ComboBoxFormFieldItem::focusInEvent(QFocusEvent* event) {
  if (event->reason() != Qt::PopupFocusReason) {
    widget_->SetActive(true);
    if (GetBackground()) GetBackground()->ShowState(2);
  }
  ProxyFormFieldItem::focusInEvent(event);
}

void ComboBoxFormFieldItem::focusOutEvent(QFocusEvent* event) {
  if (event->reason() == Qt::MouseFocusReason || event->reason() == Qt::TabFocusReason) {
    CommitEdit();
    widget_->SetActive(false);
    if (GetBackground()) GetBackground()->ShowState(0);
    SetZValue(GetStoredZValue());
  }
  ProxyFormFieldItem::focusOutEvent(event);
}

void ComboBoxFormFieldItem::wheelEvent(QGraphicsSceneWheelEvent* event) { event->ignore(); }

void ComboBoxFormFieldItem::SelectText(const QString& text) {
  const int index = widget_->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index >= 0) widget_->setCurrentIndex(index);
}

void ComboBoxFormFieldItem::SetItems(const QStringList& items) { widget_->SetItems(items); }

void ComboBoxFormFieldItem::GetProperties(QMap<QString, QVariant>& properties) {
  RunReporting("Velmora::Kax::ComboBoxFormFieldItem::GetProperties", [&] {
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
  QMap<QString, QVariant> rest = properties;
  const auto selectModelValue = [this] {
    // Showing the field's value is no pick of the user's.
    const QSignalBlocker quiet(widget_);
    const QString value = comboBox_->GetSelection();
    const int index = int(exportValues_.indexOf(value));
    if (index >= 0)
      SelectText(widget_->itemText(index));
    else if (widget_->isEditable())
      widget_->setEditText(value);
  };
  for (const QString& key : properties.keys()) {
    if (key == "Name") {
      SetName(comboBox_->GetName());
    } else if (key == "TextSize") {
      const float size = comboBox_->GetTextSize();
      if (size > 0) widget_->SetFontSize(size);
      repaint = true;
    } else if (key == "TextColor") {
      widget_->SetTextColor(comboBox_->GetTextColor());
      repaint = true;
    } else if (key == "ComboBoxItems") {
      ReadOptions();
    } else if (key == "ComboBoxSelection") {
      selectModelValue();
      repaint = true;
    } else if (key == "SortComboBox") {
      QMap<QString, QString> exportByText;
      for (int i = 0; i < widget_->count() && i < exportValues_.size(); ++i)
        exportByText.insert(widget_->itemText(i), exportValues_[i]);
      widget_->model()->sort(0, Qt::AscendingOrder);
      exportValues_.clear();
      for (int i = 0; i < widget_->count(); ++i) exportValues_.append(exportByText.value(widget_->itemText(i)));
      selectModelValue();
    } else if (key == "EditComboBox") {
      widget_->SetTextEditable(comboBox_->GetFlag(ComboBoxAcroForm::ComboEdit));
    } else if (key != "ComboBoxExportedValues" && key != "ComboBoxSpellChecking" &&
               key != "CommitOnCombotBoxSelectionChange") {
      continue;
    }
    rest.remove(key);
  }
  ProxyFormFieldItem::UpdateAfterPropertiesEditing(repaint, rest);
  if (repaint) RenderAppearance();
}

}  // namespace Velmora::Kax
