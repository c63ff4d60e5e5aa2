/*
 * Keeps an item, a selection frame and a hover border for each form field of one page, and turns
 * user actions on them into signals. The lists items_, frames_ and borders_ are filled and emptied
 * together, and a position in them stands for the field's index on the page. Presses on frames
 * change the selection and may start a group drag, whose end only requests the move. The update
 * methods then bring the items in line with the page's models. The main controller has to be set
 * before items are made, or they are not registered with it.
 */
#include "Kax/AcroForms/formfieldscontroler.h"

#include <QBrush>
#include <QPen>
#include <algorithm>

#include "Kax/AcroForms/acroformfield.h"
#include "Kax/AcroForms/backgroundwidgetitem.h"
#include "Kax/AcroForms/checkboxacroform.h"
#include "Kax/AcroForms/checkboxformfielditem.h"
#include "Kax/AcroForms/comboboxacroform.h"
#include "Kax/AcroForms/comboboxformfielditem.h"
#include "Kax/AcroForms/edithoverindicatorborder.h"
#include "Kax/AcroForms/formfieldsprediction.h"
#include "Kax/AcroForms/listboxacroform.h"
#include "Kax/AcroForms/listformfielditem.h"
#include "Kax/AcroForms/mainformfieldscontroler.h"
#include "Kax/AcroForms/predictiongroupitem.h"
#include "Kax/AcroForms/proxyformfielditem.h"
#include "Kax/AcroForms/pushbuttonacroform.h"
#include "Kax/AcroForms/pushbuttonformfielditem.h"
#include "Kax/AcroForms/radiobuttonacroform.h"
#include "Kax/AcroForms/radiobuttonformfielditem.h"
#include "Kax/AcroForms/textacroform.h"
#include "Kax/AcroForms/texteditformfielditem.h"
#include "Kax/Views/basicdocview.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/conversions.h"
#include "Kax/error.h"
#include "Kax/messageslogger.h"
#include "pdf/error.h"

namespace Velmora::Kax {

// The controller is a child of the page item and is deleted with it. When the page is not a
// PdfPage, page_ is null and no images are connected; the methods that read models then return
// early.
FormFieldsControler::FormFieldsControler(MainDocViewPageItem* pageItem)
    : QObject(pageItem), pageItem_(pageItem) {
  const QColor fill(204, 224, 236, 235), outline(153, 193, 218, 235);
  rubberBandItem_ = new QGraphicsRectItem(pageItem->GetLayerItem(MainDocViewPageItem::FormFieldRubberBandLayer));
  rubberBandItem_->setBrush(QBrush(fill, Qt::SolidPattern));
  rubberBandItem_->setPen(QPen(outline));
  rubberBandItem_->hide();
  groupItem_ = new PredictionGroupItem(this, pageItem->GetLayerItem(MainDocViewPageItem::FormFieldGroupLayer));
  page_ = qobject_cast<PdfPage*>(pageItem->GetPage());
  if (!page_) return;
  pageNumber_ = page_->GetPageNumber();
  // The render thread's images arrive queued, on this thread.
  connect(page_, &PdfPage::FormFieldsAreRenderedSignal, this, &FormFieldsControler::PaintFormFields);
}

// Returns without a signal when nothing is selected, so listeners hear only of real changes. Both
// kinds of selection are cleared: the field positions in selection_ and the frames with their
// indexes.
void FormFieldsControler::ClearSelection() {
  if (selection_.isEmpty() && selectedFrames_.isEmpty() && !currentFrame_) return;
  for (FormFieldsPrediction* frame : selectedFrames_) {
    frame->SetSelected(false);
    frame->SetCurrent(false);
  }
  if (currentFrame_) currentFrame_->SetCurrent(false);
  currentFrame_ = nullptr;
  selectedFrames_.clear();
  selectedIndexes_.clear();
  selection_.clear();
  emit SelectionChangedSignal();
}

// Starts from an empty selection, which SelectItemsInRect relies on, since it only appends frames.
void FormFieldsControler::BeginRectSelection() {
  ClearSelection();
  rubberBandItem_->setRect(QRectF());
  rubberBandItem_->show();
}

bool FormFieldsControler::IsRubberBandShown() const { return rubberBandItem_->isVisible(); }

QRectF FormFieldsControler::GetRubberBand() const { return rubberBandItem_->rect(); }

// The drag may go in any direction: from (50, 50) to (20, 80) gives a band at (20, 50) that is 30
// wide and 30 high. Once the pointer leaves the page, the band is cut to the page's bounds.
void FormFieldsControler::UpdateSelectionRect(const QPointF& start, const QPointF& current) {
  QRectF band = QRectF(start, current).normalized();
  const QRectF page = pageItem_->boundingRect();
  if (!page.contains(current)) band = band.intersected(page);
  rubberBandItem_->setRect(band);
}

// Ends the rubber band and fills two selections from it: selection_ with the positions of the
// rectangles in fields_ that it meets, and selectedFrames_ with the frames it touches. With
// `select` false the band just goes away, though the signal is still sent.
void FormFieldsControler::SelectItemsInRect(bool select) {
  lastSelectionRect_ = rubberBandItem_->rect();
  if (select) {
    selection_.clear();
    for (int i = 0; i < fields_.size(); ++i) {
      if (fields_[i].intersects(lastSelectionRect_)) selection_.append(i);
    }
    for (FormFieldsPrediction* frame : frames_) {
      if (frame->IsFixed() || !rubberBandItem_->collidesWithItem(frame, Qt::IntersectsItemBoundingRect))
        continue;
      AddToSelection(frame);
      // The first frame hit becomes the current one; those after it are only selected.
      if (!currentFrame_) {
        currentFrame_ = frame;
        frame->SetCurrent(true);
      }
    }
  }
  // The band is emptied only now, because the tests above need its rectangle.
  rubberBandItem_->hide();
  rubberBandItem_->setRect(QRectF());
  emit SelectionChangedSignal();
}

void FormFieldsControler::AddToSelection(FormFieldsPrediction* frame) {
  frame->SetSelected(true);
  selectedFrames_.append(frame);
  selectedIndexes_.append(frame->GetFieldIndex());
}

// At most one frame is marked as current, so the old one loses its mark first. The selection is
// not touched; callers add the frame to it where needed.
void FormFieldsControler::MakeCurrent(FormFieldsPrediction* frame) {
  if (currentFrame_ && currentFrame_ != frame) currentFrame_->SetCurrent(false);
  currentFrame_ = frame;
  frame->SetCurrent(true);
}

// What a press does depends on the button, on Ctrl and on whether the frame is already selected. A
// press on a fixed frame is still reported to the main controller when this page is not the active
// one, but it changes no selection.
void FormFieldsControler::HandleFramePress(const FramePress& press) {
  if (!active_ && mainControler_) mainControler_->ManageActiveFormFieldControler(this);
  FormFieldsPrediction* frame = press.frame;
  if (frame->IsFixed()) return;
  // Compared for equality, so Ctrl held together with Shift or Alt counts as a plain press.
  const bool ctrl = press.modifiers == Qt::ControlModifier;
  const bool selected = selectedFrames_.contains(frame);
  const bool left = press.button == Qt::LeftButton;
  if (press.resize) {
    // Resizing a frame that is already selected keeps the others selected; an unselected one
    // replaces the selection unless Ctrl is held.
    if (!ctrl && !selected) ClearSelection();
    MakeCurrent(frame);
    if (!selected) AddToSelection(frame);
  } else if (!ctrl) {
    if (selected) {
      // The whole selection is kept for now, since the press may begin a drag of all its frames;
      // EndGroupDrag cuts it down to this frame when nothing moved.
      MakeCurrent(frame);
      if (left) BeginGroupDrag(true, press.press, GetSelectionBoundingRect(false));
    } else {
      // ClearSelection would send a signal of its own while nothing is selected; this way
      // listeners get a single one, at the end.
      if (currentFrame_) currentFrame_->SetCurrent(false);
      for (FormFieldsPrediction* other : selectedFrames_) other->SetSelected(false);
      selectedFrames_.clear();
      selectedIndexes_.clear();
      MakeCurrent(frame);
      AddToSelection(frame);
      if (left) BeginGroupDrag(true, press.press, GetSelectionBoundingRect(false));
    }
  } else if (selected) {
    // Ctrl with the left button takes a selected frame out, and if it was the current one, the
    // first frame left takes over. With another button the selection stays and the frame only
    // becomes current.
    if (left) {
      frame->SetSelected(false);
      selectedIndexes_.removeAt(selectedFrames_.indexOf(frame));
      selectedFrames_.removeAll(frame);
      if (currentFrame_ == frame) {
        frame->SetCurrent(false);
        currentFrame_ = nullptr;
        if (!selectedFrames_.isEmpty()) MakeCurrent(selectedFrames_.first());
      }
    } else {
      MakeCurrent(frame);
    }
  } else {
    MakeCurrent(frame);
    AddToSelection(frame);
    // Not armed: the frame was just added, and the end of this drag neither requests a move nor
    // reduces the selection.
    if (left) BeginGroupDrag(false, press.press, GetSelectionBoundingRect(false));
  }
  emit SelectionChangedSignal();
}

// Needs a matching EndGroupDrag, which turns the view's scrolling on again and gives the frames
// back to their layer.
void FormFieldsControler::BeginGroupDrag(bool armed, const QPointF& press, const QRectF& selectionRect) {
  SetViewScrollingEnabled(false);
  groupItem_->Begin(armed, press, selectionRect);
  const QColor fill(204, 224, 236, 235), outline(153, 193, 218, 235);
  for (FormFieldsPrediction* frame : selectedFrames_) {
    frame->SetColors(fill, outline);
    // setParentItem keeps the position relative to the parent, so the scene position is read
    // before it and mapped into the group afterwards; otherwise the frame would jump.
    const QPointF scenePos = frame->scenePos();
    frame->setParentItem(groupItem_);
    frame->setPos(groupItem_->mapFromScene(scenePos));
  }
}

void FormFieldsControler::EndGroupDrag(bool armed, bool moved) {
  SetViewScrollingEnabled(true);
  QGraphicsItem* layer = pageItem_->GetLayerItem(MainDocViewPageItem::FormFieldGroupLayer);
  for (FormFieldsPrediction* frame : selectedFrames_) {
    frame->SetColors(Qt::transparent, Qt::transparent);
    const QPointF scenePos = frame->scenePos();
    frame->setParentItem(layer);
    frame->setPos(layer->mapFromScene(scenePos));
  }
  groupItem_->hide();
  if (armed && moved && currentFrame_) {
    // The frames go back to where they started: the drag itself changes no field, it only asks for
    // the move through the signal.
    const QPointF offset = currentFrame_->GetTopLeftInParent() - currentFrame_->GetOrigin();
    for (FormFieldsPrediction* frame : selectedFrames_) frame->moveBy(-offset.x(), -offset.y());
    // Dividing by the scale gives page units, and y changes its sign because it grows upwards on
    // the page. At scale 2 a drag of 20 to the right and 10 down is sent as 10 and -5.
    const double dx = offset.x() / pageItem_->GetScaleX(), dy = offset.y() / pageItem_->GetScaleY();
    emit FormFieldsHaveToMoveSignal(pageNumber_, dx, -dy, selectedIndexes_);
  } else if (armed && currentFrame_) {
    // A press without a drag on one of several selected frames ends as a plain click: only the
    // pressed frame, current since the press, stays selected.
    for (FormFieldsPrediction* frame : selectedFrames_) frame->SetSelected(false);
    selectedFrames_.clear();
    selectedIndexes_.clear();
    AddToSelection(currentFrame_);
  }
  emit SelectionChangedSignal();
}

// The rectangle arrives in the page item's coordinates and leaves in page units; the field itself
// is not changed here.
void FormFieldsControler::RequestResize(quint32 index, const QRectF& rect) {
  emit FormFieldHasToResizeSignal(pageNumber_, index, pageItem_->MapRectToPage(rect));
}

// This and the four requests after it only emit signals, which SetMainControler connects to the
// main controller; no model is written here.
void FormFieldsControler::RequestCheckBoxStateChange(quint32 index) {
  emit CheckBoxHasToChangeStateSignal(pageNumber_, index);
}

void FormFieldsControler::RequestRadioButtonStateChange(bool checked, quint32 index, const QString& group) {
  emit RadioButtonHasToChangeStateSignal(checked, pageNumber_, index, 0, group);
}

void FormFieldsControler::RequestSingleChoiceChange(quint32 index, const QString& value) {
  emit SingleChoiceHasToChangeCurrentSelection(pageNumber_, index, value);
}

void FormFieldsControler::RequestMultiChoiceChange(quint32 index, const QStringList& values) {
  emit MultiChoiceHasToChangeCurrentSelectionSignal(pageNumber_, index, values);
}

void FormFieldsControler::RequestTextChange(quint32 index, const QString& text) {
  emit TextEditHasToChangeTextSignal(pageNumber_, index, QStringToWString(text));
}

void FormFieldsControler::RequestPropertiesDialog() {
  if (mainControler_) mainControler_->ShowPropertiesDialog();
}

void FormFieldsControler::RequestFormFieldContextMenu(const QPoint& screenPos) {
  emit ShowFormFieldContextMenuSignal(screenPos);
}

// Needs a current frame, as does GetCurrentRectInPageUnits. GetCurrentItem gives null without one.
quint32 FormFieldsControler::GetCurrentIndex() const { return currentFrame_->GetFieldIndex(); }

QRectF FormFieldsControler::GetCurrentRectInPageUnits() const {
  return pageItem_->MapRectToPage(currentFrame_->rect());
}

ProxyFormFieldItem* FormFieldsControler::GetCurrentItem() const {
  return currentFrame_ ? GetItem(currentFrame_->GetFieldIndex()) : nullptr;
}

// Uniting a null rectangle with another yields the other, so the first frame sets the bounds; with
// nothing selected the union stays null.
QRectF FormFieldsControler::GetSelectionBoundingRect(bool inPageUnits) const {
  QRectF united;
  for (const FormFieldsPrediction* frame : selectedFrames_) united = united.united(frame->rect());
  return inPageUnits ? pageItem_->MapRectToPage(united) : united;
}

QRectF FormFieldsControler::GetPageRectInPageUnits() const { return pageItem_->MapRectToPage(pageItem_->boundingRect()); }

// Needs at least two selected frames, as the span is divided by their number less one. The frames
// are sorted by their centres, and only the indexes between the two outer ones are returned. Three
// frames centred at x 100, 150 and 300 with scale 2 give a step of (300 - 100) / 2 / 2 = 50 and
// the index of the middle one.
QList<quint32> FormFieldsControler::GetDistribution(bool horizontal, double& start, double& step) {
  std::sort(selectedFrames_.begin(), selectedFrames_.end(), horizontal ? CompareFramesByCenterX : CompareFramesByCenterY);
  const auto centre = [horizontal](const FormFieldsPrediction* frame) {
    const QRectF r = frame->rect();
    return horizontal ? r.left() + r.width() * 0.5 : r.top() + r.height() * 0.5;
  };
  const double scale = horizontal ? pageItem_->GetScaleX() : pageItem_->GetScaleY();
  const double first = centre(selectedFrames_.first()), last = centre(selectedFrames_.last());
  // The start is a page-space coordinate like the fields' rectangles, so the page's origin counts.
  const QPointF origin = pageItem_->MapPointToPage(QPointF(first, first));
  // The same centre was passed for both coordinates, and only the one along the chosen axis is
  // used.
  start = horizontal ? origin.x() : origin.y();
  step = (last - first) / double(selectedFrames_.size() - 1) / scale;
  QList<quint32> inner;
  for (qsizetype i = 1; i + 1 < selectedFrames_.size(); ++i) inner.append(selectedFrames_[i]->GetFieldIndex());
  return inner;
}

QList<quint32> FormFieldsControler::GetHorizontalDistribution(double& start, double& step) {
  return GetDistribution(true, start, step);
}

QList<quint32> FormFieldsControler::GetVerticalDistribution(double& start, double& step) {
  return GetDistribution(false, start, step);
}

int FormFieldsControler::GetPageRotation() const { return qRound(pageItem_->rotation()) % 360; }

void FormFieldsControler::SetViewScrollingEnabled(bool enabled) {
  // A page item without a view has nothing to scroll, so the call then does nothing.
  if (BasicDocView* view = pageItem_->GetView()) view->SetScrollingEnabled(enabled);
}

void FormFieldsControler::SetMouseEnabled(bool enabled) {
  const Qt::MouseButtons buttons = enabled ? Qt::LeftButton | Qt::RightButton | Qt::MiddleButton : Qt::NoButton;
  // A fixed field's frame and item stay as the page: a press there reaches the page below.
  for (qsizetype i = 0; i < items_.size(); ++i) {
    const Qt::MouseButtons accepted = frames_[i]->IsFixed() ? Qt::NoButton : buttons;
    frames_[i]->setAcceptedMouseButtons(accepted);
    ProxyFormFieldItem* item = items_[i];
    item->setAcceptedMouseButtons(accepted);
    // A field widget takes keys only with the focus.
    item->setFlag(QGraphicsItem::ItemIsFocusable, enabled);
  }
}

}  // namespace Velmora::Kax

// ---- field items ----


namespace Velmora::Kax {

// The mode is also stored, because AddFieldItem hands it to items made later. Switching drops the
// selection and lets the frames and items that are not fixed take the mouse again.
void FormFieldsControler::SetInteractionSubMode(int subMode) {
  for (ProxyFormFieldItem* item : items_) item->SetInteractionSubMode(subMode);
  SetMouseEnabled(true);
  ClearSelection();
  interactionSubMode_ = subMode;
}

// A different controller set earlier is disconnected first. Qt::UniqueConnection keeps a repeated
// call with the same controller from connecting twice, which would deliver each request two times.
// Passing null only detaches.
void FormFieldsControler::SetMainControler(MainFormFieldsControler* controler) {
  if (mainControler_ && mainControler_ != controler) disconnect(this, nullptr, mainControler_, nullptr);
  mainControler_ = controler;
  if (!controler) return;
  connect(this, &FormFieldsControler::CheckBoxHasToChangeStateSignal, controler,
          &MainFormFieldsControler::CheckBoxHasToChangeState, Qt::UniqueConnection);
  connect(this, &FormFieldsControler::RadioButtonHasToChangeStateSignal, controler,
          &MainFormFieldsControler::RadioButtonHasToChangeState, Qt::UniqueConnection);
  connect(this, &FormFieldsControler::SingleChoiceHasToChangeCurrentSelection, controler,
          &MainFormFieldsControler::SingleChoiceHasToChangeCurrentSelection, Qt::UniqueConnection);
  connect(this, &FormFieldsControler::MultiChoiceHasToChangeCurrentSelectionSignal, controler,
          &MainFormFieldsControler::MultiChoiceHasToChangeCurrentSelection, Qt::UniqueConnection);
  connect(this, &FormFieldsControler::TextEditHasToChangeTextSignal, controler,
          &MainFormFieldsControler::TextEditHasToChangeContent, Qt::UniqueConnection);
}

// Null past the end, so that the update methods can skip an index without an item.
ProxyFormFieldItem* FormFieldsControler::GetItem(quint32 index) const {
  return index < quint32(items_.size()) ? items_[index] : nullptr;
}

void FormFieldsControler::FocusNextItem(quint32 index) {
  if (items_.isEmpty()) return;
  // Hidden fields are passed over; with none shown the focus stays.
  quint32 next = index;
  // Looks at each item at most once, the starting one last: with three items and index 2 it tries
  // 0, 1 and then 2 itself.
  for (qsizetype step = 0; step < items_.size(); ++step) {
    next = next + 1 < quint32(items_.size()) ? next + 1 : 0;
    if (items_[next]->isVisibleTo(items_[next]->parentItem())) {
      items_[next]->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

FormFieldsPrediction* FormFieldsControler::GetFrame(quint32 index) const {
  return index < quint32(frames_.size()) ? frames_[index] : nullptr;
}

EditHoverIndicatorBorder* FormFieldsControler::GetHoverBorder(quint32 index) const {
  return index < quint32(borders_.size()) ? borders_[index] : nullptr;
}

// Expects empty lists, because each field is appended and its position has to equal its index. A
// field that succeeds leaves the loop body through continue; either kind of error falls through to
// the placeholder below.
void FormFieldsControler::CreateFieldItems(bool skipContent, bool skipRendering) {
  if (!page_) return;
  constexpr const char* kName = "Velmora::Kax::FormFieldsControler::CreateFieldItems";
  const unsigned count = page_->GetNumberOfFormFields();
  for (unsigned index = 0; index < count; ++index) {
    // A field that cannot be read or shown keeps its place with a placeholder and is named among
    // the failures; the page's other fields are made all the same. A signature field has no
    // model: its placeholder shows the file's own look, and it is no failure.
    if (page_->IsSignatureField(int(index))) {
      AddSignatureItem(index, skipRendering);
      continue;
    }
    try {
      AddFieldItem(page_->GetFormField(int(index)), index, int(items_.size()), skipContent, skipRendering);
      continue;
    } catch (const Mosk::Error& error) {
      LogLine(BeginLogLine(__FILE__, __LINE__, kName))
          << "Field " << quint32(index) << " of page " << pageNumber_ << ": " << error;
    } catch (const Error& error) {
      LogLine(BeginLogLine(__FILE__, __LINE__, kName))
          << "Field " << quint32(index) << " of page " << pageNumber_ << ": " << error;
    }
    // Named from the file alone, as the model may be what failed.
    const QString name = page_->GetFormFieldName(int(index));
    // A field without a name is listed by its number counted from 1, so index 0 reads as field 1.
    loadFailures_.append(name.isEmpty() ? tr("field %1 of page %2").arg(index + 1).arg(pageNumber_) : name);
    // The null model yields a plain item, so the next field still lands at the position equal to
    // its index.
    AddFieldItem(nullptr, index, int(items_.size()), skipContent, skipRendering);
  }
}

void FormFieldsControler::AddSignatureItem(quint32 index, bool skipRendering) {
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::FormFieldsControler::AddSignatureItem"))
      << "Field " << index << " of page " << pageNumber_
      << " is a signature field: shown as the file draws it and kept as it is; signing and verifying "
         "signatures are not part of this program";
  // The page's render thread draws the look when asked to skip it here.
  QRectF rect;
  const QVector<QImage> images = skipRendering ? QVector<QImage>()
                                               : page_->RenderStoredFieldAppearance(
                                                     int(index), pageItem_->scale(), pageItem_->GetScaleX(),
                                                     pageItem_->GetScaleY(), &rect);
  if (skipRendering) rect = page_->GetFormFieldSceneRect(int(index));
  // Rendering is skipped in this call because there is no model to draw from; the stored look is
  // set right after it. The item is appended, so back() below is this field's.
  AddFieldItem(nullptr, index, int(items_.size()), false, true, rect);
  if (!skipRendering) items_.back()->SetBackgroundImages(images);
  // Form editing leaves the field as it is: moved, resized or deleted, it could not be made
  // again, and a deletion could not be undone. Its frame and item take no presses and are
  // never selected.
  frames_.back()->SetFixed(true);
  items_.back()->setAcceptedMouseButtons(Qt::NoButton);
}

// Draws at the page item's present scale, so the images have to be made again when the field's
// size changes.
QVector<QImage> FormFieldsControler::RenderField(AcroFormField* model) const {
  QVector<QImage> images(3);
  model->Render(pageItem_->scale(), pageItem_->GetScaleX(), pageItem_->GetScaleY(), &images);
  return images;
}

// Builds the item, background, frame and border of one field and puts them into the lists at
// `position`. A null model gives a plain placeholder, sized by `placeholderRect` unless that is
// null. The lists are touched only near the end, so an error while the item is being built leaves
// them as they were. When the position is not the last, the caller must call Renumber.
void FormFieldsControler::AddFieldItem(const std::shared_ptr<AcroFormField>& model, quint32 index,
                                       int position, bool skipContent, bool skipRendering,
                                       const QRectF& placeholderRect) {
  QGraphicsItem* layer = pageItem_->GetLayerItem(MainDocViewPageItem::FormFieldLayer);
  // Made before the item, since each item constructor takes it.
  auto* background = new BackgroundWidgetItem(layer);
  ProxyFormFieldItem* item = nullptr;
  // What reads the field may throw: nothing half-made stays on the page.
  try {
    // The cast gives null for a null model as well as for another kind, so a placeholder falls
    // through to the last branch.
    if (auto checkBox = std::dynamic_pointer_cast<CheckBoxAcroForm>(model)) {
      item = new CheckBoxFormFieldItem(this, background, checkBox, layer);
    } else if (auto comboBox = std::dynamic_pointer_cast<ComboBoxAcroForm>(model)) {
      item = new ComboBoxFormFieldItem(skipContent, this, background, comboBox, layer);
    } else if (auto radioButton = std::dynamic_pointer_cast<RadioButtonAcroForm>(model)) {
      item = new RadioButtonFormFieldItem(this, background, radioButton, layer);
    } else if (auto text = std::dynamic_pointer_cast<TextAcroForm>(model)) {
      item = new TextEditFormFieldItem(skipContent, this, background, text, layer);
    } else if (auto listBox = std::dynamic_pointer_cast<ListBoxAcroForm>(model)) {
      item = new ListFormFieldItem(skipContent, this, background, listBox, layer);
    } else if (auto pushButton = std::dynamic_pointer_cast<PushButtonAcroForm>(model)) {
      item = new PushButtonFormFieldItem(skipContent, this, background, pushButton, layer);
    } else {
      item = new ProxyFormFieldItem(this, background, model, layer);
    }
    if (model) {
      if (!skipRendering) item->SetBackgroundImages(RenderField(model.get()));
      item->SetGeometry(pageItem_->MapRectFromPage(model->GetSceneRect()));
      // A widget the file hides from the screen is neither drawn nor clicked; its frame stays
      // for form editing.
      if (model->IsHiddenOnScreen()) {
        item->hide();
        background->hide();
      }
    } else if (!placeholderRect.isNull()) {
      item->SetGeometry(pageItem_->MapRectFromPage(placeholderRect));
    }
  } catch (...) {
    if (item) {
      // The widget goes with the item; the background is the item's to delete.
      item->DeleteBackground();
      delete item;
    } else {
      // No item has taken the background over yet, so it is deleted here.
      delete background;
    }
    throw;
  }
  const QString name = item->GetName();
  // Placeholders stay unregistered. Radio buttons go in under their group name, check boxes under
  // their own, both with the item, so that RemoveFieldItems can take them out again; for the other
  // kinds only the name is recorded.
  if (mainControler_ && model) {
    switch (item->GetType()) {
      case AcroFormField::FormFieldCheckBox:
        mainControler_->RegisterCheckBox(name, item);
        break;
      case AcroFormField::FormFieldRadioButton:
        if (auto* radioButton = qobject_cast<RadioButtonFormFieldItem*>(item))
          mainControler_->RegisterRadioButton(radioButton->GetGroupName(), radioButton);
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
  border->SetLabel(name, false);
  border->SetScaleX(pageItem_->GetScaleX());
  border->SetScaleY(pageItem_->GetScaleY());
  border->SetRequired(item->IsRequired());
  border->SetBorderRect(item->GetGeometry());
  frame->SetFrameRect(item->GetGeometry());
  frame->SetFieldIndex(index);
  // The index doubles as the stacking order, so where fields overlap, the later one lies on top.
  frame->setZValue(index);
  item->SetZValue(index);
  // A position past the end appends: 5 with three items becomes 3.
  position = std::clamp(position, 0, int(items_.size()));
  items_.insert(position, item);
  frames_.insert(position, frame);
  borders_.insert(position, border);
  // An item made after SetInteractionSubMode ran would otherwise miss the mode.
  item->SetInteractionSubMode(interactionSubMode_);
  item->setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton);
  item->setFlag(QGraphicsItem::ItemIsFocusable);
}

void FormFieldsControler::PaintFormFields(const ImageVector& images) {
  // The page is being drawn: its items are made now if they were still to come.
  if (mainControler_) mainControler_->EnsureFieldItems(pageNumber_);
  // Image i belongs to item i. The images arrive queued, so the fields may have changed since they
  // were drawn, and only the part both lists have is used.
  const qsizetype count = std::min(images.size(), items_.size());
  for (qsizetype i = 0; i < count; ++i) items_[i]->SetBackgroundImages(images[i]);
}

// Undoes the conversion in EndGroupDrag: 10 and -5 page units at scale 2 move an item 20 to the
// right and 10 down.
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
  // The rectangle and the images are both worked out before the item is changed, so an error
  // thrown while reading or drawing leaves the item as it was.
  const QRectF rect = pageItem_->MapRectFromPage(model->GetSceneRect());
  const QVector<QImage> images = RenderField(model.get());
  item->SetGeometry(rect);
  item->SetBackgroundImages(images);
}

// Serves both directions: with `added` false the item is taken away again. A new item is appended,
// so `index` must be that of the page's last field for GetFrame to find it.
void FormFieldsControler::UpdateViewAfterNewFormFieldIsAdded(bool added, bool select, quint32 index) {
  if (!added) {
    RemoveFieldItems({index});
    return;
  }
  if (!page_) return;
  AddFieldItem(page_->GetFormField(int(index)), index, int(items_.size()), false, false);
  if (!select) return;
  // The earlier current frame loses only that mark and stays selected, so several added fields can
  // end up selected together.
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

// With `deleted` false the fields are back on the page, and their items are made anew from the
// models.
void FormFieldsControler::UpdateViewAfterFormFieldsDeleting(bool deleted, QList<quint32> indexes) {
  if (deleted) {
    RemoveFieldItems(indexes);
    return;
  }
  if (!page_) return;
  // The indexes must come in ascending order. With A and D left of A, B, C, D, inserting 1 and
  // then 2 restores the order; starting with 2 would put C behind D.
  for (const quint32 index : indexes) AddFieldItem(page_->GetFormField(int(index)), index, int(index), false, false);
  // Items behind an inserted one have moved up and need their new indexes.
  Renumber();
}

void FormFieldsControler::RemoveFieldItems(const QList<quint32>& indexes) {
  // Sorted and free of duplicates, so that each removal shifts the later positions by one: 4, 1, 4
  // becomes 1, 4, and once 1 is gone, field 4 is found at 4 - 1 = 3.
  QList<quint32> sorted = indexes;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  int removed = 0;
  for (const quint32 index : sorted) {
    const qsizetype position = qsizetype(index) - removed;
    if (position < 0 || position >= items_.size()) continue;
    ProxyFormFieldItem* item = items_.takeAt(position);
    FormFieldsPrediction* frame = frames_.takeAt(position);
    EditHoverIndicatorBorder* border = borders_.takeAt(position);
    ++removed;
    const int type = item->GetType();
    // With a main controller, check boxes and radio buttons are handed to it for removal; other
    // items are deleted here together with their backgrounds.
    if (mainControler_ && type == AcroFormField::FormFieldCheckBox) {
      mainControler_->RemoveCheckBox(item->GetName(), item);
    } else if (auto* radioButton = mainControler_ ? qobject_cast<RadioButtonFormFieldItem*>(item) : nullptr) {
      mainControler_->RemoveRadioButton(radioButton->GetGroupName(), radioButton);
    } else {
      item->DeleteBackground();
      delete item;
    }
    // The selection has to let go of the frame before it is deleted below, or it would keep a
    // dangling pointer.
    selectedFrames_.removeAll(frame);
    selectedIndexes_.removeAll(index);
    currentFrame_ = nullptr;
    delete frame;
    delete border;
  }
  Renumber();
  if (removed > 0) emit SelectionChangedSignal();
}

// Makes position, field index and stacking order agree again after items were inserted or taken
// out. The frames carry the index that later requests send.
void FormFieldsControler::Renumber() {
  for (qsizetype i = 0; i < items_.size(); ++i) {
    frames_[i]->SetFieldIndex(quint32(i));
    frames_[i]->setZValue(qreal(i));
    items_[i]->SetZValue(qreal(i));
  }
}

// Sets only the geometry and keeps the images, whereas the update after a set-to-size operation
// goes through the resize path and draws them again.
void FormFieldsControler::UpdateFormFieldsAfterAligningOperation(QList<quint32> indexes) {
  if (!page_) return;
  for (const quint32 index : indexes) {
    ProxyFormFieldItem* item = GetItem(index);
    const std::shared_ptr<AcroFormField> model = item ? page_->GetFormField(int(index)) : nullptr;
    if (model) item->SetGeometry(pageItem_->MapRectFromPage(model->GetSceneRect()));
  }
}

void FormFieldsControler::UpdateFormFieldsAfterSetToSizeOperation(QList<quint32> indexes) {
  for (const quint32 index : indexes) UpdateViewAfterFormFieldResizing(index);
}

// The new state is read from the model, so the model must be changed before this call. Check boxes
// and radio buttons take the full name, the other kinds the partial one.
void FormFieldsControler::UpdateViewAfterFormFieldSetAsRequired(quint32 index, int kind, bool requiredChanged,
                                                                bool nameChanged) {
  ProxyFormFieldItem* item = GetItem(index);
  const std::shared_ptr<AcroFormField> model = item && page_ ? page_->GetFormField(int(index)) : nullptr;
  if (!model) return;
  if (requiredChanged) item->SetRequired(model->GetFlag(AcroFormField::FlagRequired));
  if (nameChanged) {
    const bool byFullName = kind == AcroFormField::FormFieldCheckBox || kind == AcroFormField::FormFieldRadioButton;
    item->SetName(byFullName ? model->GetFullName() : model->GetPartialName());
  }
}

// `properties` is passed on by reference, so the item can take out the keys it handles; with no
// item at `index`, both it and `repaint` stay as they were.
void FormFieldsControler::UpdateViewAfterPropertiesEditing(bool& repaint, quint32 index,
                                                           QMap<QString, QVariant>& properties) {
  if (ProxyFormFieldItem* item = GetItem(index)) item->UpdateAfterPropertiesEditing(repaint, properties);
}

}  // namespace Velmora::Kax
