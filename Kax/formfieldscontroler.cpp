/*
 * Builds and maintains the graphics items that show one page's form fields. The lists items_,
 * frames_ and borders_ run in parallel, and a field's index in the page is meant to be its
 * position in all three; AddFieldItem and RemoveFieldItems change them together, and Renumber
 * brings the stored indexes back in line. The update methods follow edits of the page, in several
 * cases by reading the field model again. Images come from RenderField or, through
 * PaintFormFields, from the page's signal. The main controller has to be set before fields are
 * created, because AddFieldItem is where they are registered.
 */
#include "Kax/formfieldscontroler.h"

#include <algorithm>

#include "Kax/AcroForms/acroformfield.h"
#include "Kax/AcroForms/backgroundwidgetitem.h"
#include "Kax/AcroForms/formfieldsprediction.h"
#include "Kax/AcroForms/proxyformfielditem.h"
#include "Kax/Views/layeritem.h"
#include "Kax/error.h"
#include "Kax/mainformfieldscontroler.h"

#include "Kax/maindocviewpageitem.h"
#include "pdf/error.h"

namespace Velmora::Kax {

FormFieldsControler::FormFieldsControler(MainDocViewPageItem* pageItem)
    : QObject(pageItem), pageItem_(pageItem) {
  // Null for a page of another type; no signal is connected then, and CreateFieldItems makes
  // nothing.
  page_ = qobject_cast<PdfPage*>(pageItem->GetPage());
  if (!page_) return;
  pageNumber_ = page_->GetPageNumber();
  // The render thread's images arrive queued, on this thread.
  connect(page_, &PdfPage::FormFieldsAreRenderedSignal, this, &FormFieldsControler::PaintFormFields);
}

void FormFieldsControler::ClearSelection() {
  if (selection_.isEmpty()) return;
  selection_.clear();
  emit SelectionChangedSignal();
}

void FormFieldsControler::BeginRectSelection() {
  rubberBand_ = QRectF();
  rubberBandShown_ = true;
}

void FormFieldsControler::UpdateSelectionRect(const QPointF& start, const QPointF& current) {
  // A drag may run in any direction: from (50, 40) to (10, 20) normalises to x 10, y 20, width 40,
  // height 20. The part outside the page item is cut off.
  rubberBand_ = QRectF(start, current).normalized().intersected(pageItem_->boundingRect());
}

void FormFieldsControler::SelectItemsInRect(bool select) {
  // Saved before the band is cleared below, so the area stays known after the drag ends.
  lastSelectionRect_ = rubberBand_;
  // With select false the old selection stays, yet the signal below is still sent.
  if (select) {
    selection_.clear();
    for (int i = 0; i < fields_.size(); ++i) {
      if (fields_[i].intersects(rubberBand_)) selection_.append(i);
    }
  }
  rubberBandShown_ = false;
  rubberBand_ = QRectF();
  emit SelectionChangedSignal();
}

}  // namespace Velmora::Kax

// ---- field items ----


namespace Velmora::Kax {

void FormFieldsControler::SetInteractionSubMode(int subMode) {
  for (ProxyFormFieldItem* item : items_) item->SetInteractionSubMode(subMode);
  ClearSelection();
  // Remembered for fields created later; AddFieldItem applies it to each new item.
  interactionSubMode_ = subMode;
}

// Only stores the pointer; fields that already exist are not registered afterwards.
void FormFieldsControler::SetMainControler(MainFormFieldsControler* controler) { mainControler_ = controler; }

ProxyFormFieldItem* FormFieldsControler::GetItem(quint32 index) const {
  // An index out of range gives null, which the update methods take as a field to skip.
  return index < quint32(items_.size()) ? items_[index] : nullptr;
}

FormFieldsPrediction* FormFieldsControler::GetFrame(quint32 index) const {
  return index < quint32(frames_.size()) ? frames_[index] : nullptr;
}

EditHoverIndicatorBorder* FormFieldsControler::GetHoverBorder(quint32 index) const {
  return index < quint32(borders_.size()) ? borders_[index] : nullptr;
}

// Appends one item per field, so it expects empty lists; otherwise positions and field indexes
// would no longer agree.
void FormFieldsControler::CreateFieldItems(bool, bool skipRendering) {
  if (!page_) return;
  const unsigned count = page_->GetNumberOfFormFields();
  for (unsigned index = 0; index < count; ++index) {
    std::shared_ptr<AcroFormField> model;
    try {
      model = page_->GetFormField(int(index));
    } catch (const Mosk::Error&) {
      // Logged by the page; the field keeps its place with a placeholder.
    } catch (const Error&) {
    }
    // Also called with a null model after a failure: without the placeholder, every later field
    // would sit one position too low.
    AddFieldItem(model, index, int(items_.size()), skipRendering);
  }
}

// Dereferences the model, so callers test it for null first. Render receives a vector of three
// null images.
QVector<QImage> FormFieldsControler::RenderField(AcroFormField* model) const {
  QVector<QImage> images(3);
  model->Render(pageItem_->scale(), pageItem_->GetScaleX(), pageItem_->GetScaleY(), &images);
  return images;
}

void FormFieldsControler::AddFieldItem(const std::shared_ptr<AcroFormField>& model, quint32 index, int position,
                                       bool skipRendering) {
  QGraphicsItem* layer = pageItem_->GetLayerItem(MainDocViewPageItem::FormFieldLayer);
  auto* background = new BackgroundWidgetItem(layer);
  auto* item = new ProxyFormFieldItem(this, background, model, layer);
  if (model) {
    if (!skipRendering) item->SetBackgroundImages(RenderField(model.get()));
    item->SetGeometry(pageItem_->MapRectFromPage(model->GetSceneRect()));
  }
  const QString name = item->GetName();
  if (mainControler_ && model) {
    // Check boxes and radio buttons are registered together with their item, other types by name
    // alone.
    switch (item->GetType()) {
      case AcroFormField::FormFieldCheckBox:
        mainControler_->RegisterCheckBox(name, item);
        break;
      case AcroFormField::FormFieldRadioButton:
        mainControler_->RegisterRadioButton(name, item);
        break;
      default:
        mainControler_->RegisterFieldName(name);
        break;
    }
  }
  auto* frame = new FormFieldsPrediction(this, pageItem_->GetLayerItem(MainDocViewPageItem::FormFieldGroupLayer));
  auto* border = new EditHoverIndicatorBorder(pageItem_->GetLayerItem(MainDocViewPageItem::FormFieldHoverLayer));
  item->SetPrediction(frame);
  item->SetHoverIndicator(border);
  frame->SetBorderRectangle(item->GetBorderRect());
  frame->SetHoverBorder(border);
  border->SetLabel(name);
  border->SetScales(pageItem_->GetScaleX(), pageItem_->GetScaleY());
  border->SetRequired(item->IsRequired());
  // Copies the geometry set on the item above, so it must come after SetGeometry.
  border->SetFrameRect(item->GetGeometry());
  frame->SetFrameRect(item->GetGeometry());
  frame->SetFieldIndex(index);
  // Where fields overlap, the higher index lies on top. Renumber applies the same rule.
  frame->setZValue(index);
  item->SetZValue(index);
  // A list cannot insert past its end, so a position that is too large becomes an append.
  position = std::clamp(position, 0, int(items_.size()));
  items_.insert(position, item);
  frames_.insert(position, frame);
  borders_.insert(position, border);
  item->SetInteractionSubMode(interactionSubMode_);
}

void FormFieldsControler::PaintFormFields(const ImageVector& images) {
  // Images are matched to items by position. They arrive queued, and fields may have come or gone
  // meanwhile, so only the length both lists share is used.
  const qsizetype count = std::min(images.size(), items_.size());
  for (qsizetype i = 0; i < count; ++i) items_[i]->SetBackgroundImages(images[i]);
}

// Offsets are in page units with y pointing up, while the scene's y points down, hence the minus
// sign. At a scale of 1.5 on both axes, dx 10 and dy 5 move the item 15 to the right and 7.5 up.
void FormFieldsControler::UpdateViewAfterFormFieldsMoving(qreal dx, qreal dy, QList<quint32> indexes) {
  for (const quint32 index : indexes) {
    if (ProxyFormFieldItem* item = GetItem(index))
      item->MoveBy(dx * pageItem_->GetScaleX(), -(dy * pageItem_->GetScaleY()));
  }
}

void FormFieldsControler::UpdateViewAfterFormFieldResizing(quint32 index) {
  ProxyFormFieldItem* item = GetItem(index);
  if (!item || !page_) return;
  const std::shared_ptr<AcroFormField> model = page_->GetFormField(int(index));
  if (!model) return;
  const QRectF rect = pageItem_->MapRectFromPage(model->GetSceneRect());
  // Rendered before the item is touched, so an exception from Render leaves its old geometry and
  // images in place together.
  const QVector<QImage> images = RenderField(model.get());
  item->SetGeometry(rect);
  item->SetBackgroundImages(images);
}

void FormFieldsControler::UpdateViewAfterNewFormFieldIsAdded(bool added, bool select, quint32 index) {
  if (!added) {
    RemoveFieldItems({index});
    return;
  }
  if (!page_) return;
  // The item is appended, so index has to equal the number of items so far; GetFrame(index) below
  // relies on that.
  AddFieldItem(page_->GetFormField(int(index)), index, int(items_.size()), false);
  if (!select) return;
  // The former current frame loses only this mark and stays in selectedFrames_.
  if (currentFrame_) currentFrame_->SetCurrent(false);
  FormFieldsPrediction* frame = GetFrame(index);
  if (!frame) return;
  frame->SetSelected(true);
  frame->SetCurrent(true);
  currentFrame_ = frame;
  if (!selectedFrames_.contains(frame)) selectedFrames_.append(frame);
  if (!selectedIndexes_.contains(index)) selectedIndexes_.append(index);
  emit SelectionChangedSignal();
}

void FormFieldsControler::UpdateViewAfterFormFieldsDeleting(bool deleted, QList<quint32> indexes) {
  if (deleted) {
    RemoveFieldItems(indexes);
    return;
  }
  if (!page_) return;
  // Puts removed fields back at their old positions, which needs ascending indexes: with A and D
  // left, restoring 1 and then 2 gives A, B, C, D. In the order 2, 1 the field C would land behind
  // D.
  for (const quint32 index : indexes) AddFieldItem(page_->GetFormField(int(index)), index, int(index), false);
  Renumber();
}

void FormFieldsControler::RemoveFieldItems(const QList<quint32>& indexes) {
  QList<quint32> sorted = indexes;
  std::sort(sorted.begin(), sorted.end());
  // A duplicate would remove a different field, because the list has already closed up.
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  int removed = 0;
  for (const quint32 index : sorted) {
    // Each removal moves the later items down by one: for indexes 1 and 3, the second is found at
    // position 3 - 1 = 2.
    const qsizetype position = qsizetype(index) - removed;
    if (position < 0 || position >= items_.size()) continue;
    ProxyFormFieldItem* item = items_.takeAt(position);
    FormFieldsPrediction* frame = frames_.takeAt(position);
    EditHoverIndicatorBorder* border = borders_.takeAt(position);
    ++removed;
    const int type = item->GetType();
    // With a controller, check boxes and radio buttons are handed to it and not deleted here.
    // Without one they are deleted below like the other types.
    if (mainControler_ && type == AcroFormField::FormFieldCheckBox) {
      mainControler_->RemoveCheckBox(item->GetName(), item);
    } else if (mainControler_ && type == AcroFormField::FormFieldRadioButton) {
      mainControler_->RemoveRadioButton(item->GetName(), item);
    } else {
      item->DeleteBackground();
      delete item;
    }
    selectedFrames_.removeAll(frame);
    selectedIndexes_.removeAll(index);
    // Reset whichever frame goes, so the pointer cannot outlive the frame deleted next.
    currentFrame_ = nullptr;
    delete frame;
    delete border;
  }
  // Comes before the signal, so receivers find frame indexes that match the lists.
  Renumber();
  if (removed > 0) emit SelectionChangedSignal();
}

// Needed after any insertion or removal in the middle, since the fields behind it still carry
// their old numbers. Borders are given no index and are left alone.
void FormFieldsControler::Renumber() {
  for (qsizetype i = 0; i < items_.size(); ++i) {
    frames_[i]->SetFieldIndex(quint32(i));
    frames_[i]->setZValue(qreal(i));
    items_[i]->SetZValue(qreal(i));
  }
}

void FormFieldsControler::UpdateFormFieldsAfterAligningOperation(QList<quint32> indexes) {
  if (!page_) return;
  for (const quint32 index : indexes) {
    ProxyFormFieldItem* item = GetItem(index);
    const std::shared_ptr<AcroFormField> model = item ? page_->GetFormField(int(index)) : nullptr;
    // Only the geometry is read again; the images are kept.
    if (model) item->SetGeometry(pageItem_->MapRectFromPage(model->GetSceneRect()));
  }
}

void FormFieldsControler::UpdateFormFieldsAfterSetToSizeOperation(QList<quint32> indexes) {
  // A new size needs new images as well, hence the full resizing path for each index.
  for (const quint32 index : indexes) UpdateViewAfterFormFieldResizing(index);
}

void FormFieldsControler::UpdateViewAfterFormFieldSetAsRequired(quint32 index, int kind, bool requiredChanged,
                                                                bool nameChanged) {
  ProxyFormFieldItem* item = GetItem(index);
  const std::shared_ptr<AcroFormField> model = item && page_ ? page_->GetFormField(int(index)) : nullptr;
  if (!model) return;
  // requiredChanged says only that the flag changed; its value comes from the model.
  if (requiredChanged) item->SetRequired(model->GetFlag(AcroFormField::FlagRequired));
  if (nameChanged) {
    // Check boxes and radio buttons take the full name, every other kind the partial one.
    const bool byFullName = kind == AcroFormField::FormFieldCheckBox || kind == AcroFormField::FormFieldRadioButton;
    item->SetName(byFullName ? model->GetFullName() : model->GetPartialName());
  }
}

void FormFieldsControler::UpdateViewAfterPropertiesEditing(bool& repaint, quint32 index,
                                                           QMap<QString, QVariant>& properties) {
  // An index without an item leaves repaint and properties as the caller passed them.
  if (ProxyFormFieldItem* item = GetItem(index)) item->UpdateAfterPropertiesEditing(repaint, properties);
}

}  // namespace Velmora::Kax
