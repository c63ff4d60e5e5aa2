#include "Kax/mainformfieldscontroler.h"

#include <QGraphicsLineItem>
#include <QGraphicsRectItem>

#include "Kax/formfieldscontroler.h"
#include "Kax/maindocview.h"

namespace Velmora::Kax {

AddFormsOperationsLayer::AddFormsOperationsLayer()
    : rectangle_(new QGraphicsRectItem(this)),
      vertical_(new QGraphicsLineItem(this)),
      horizontal_(new QGraphicsLineItem(this)) {
  SetItemsVisible(false, false, false);
}

void AddFormsOperationsLayer::SetItemsVisible(bool rectangle, bool vertical, bool horizontal) {
  rectangle_->setVisible(rectangle);
  vertical_->setVisible(vertical);
  horizontal_->setVisible(horizontal);
}

bool AddFormsOperationsLayer::IsRectangleVisible() const { return rectangle_->isVisible(); }
bool AddFormsOperationsLayer::IsVerticalVisible() const { return vertical_->isVisible(); }
bool AddFormsOperationsLayer::IsHorizontalVisible() const { return horizontal_->isVisible(); }

MainFormFieldsControler::MainFormFieldsControler(MainDocView* view)
    : QObject(view), view_(view), layer_(new AddFormsOperationsLayer) {
  layer_->setParent(this);
}

void MainFormFieldsControler::ManageActiveFormFieldControler(FormFieldsControler* controler) {
  if (active_ == controler) return;
  if (active_) active_->SetActive(false);
  active_ = controler;
  if (active_) active_->SetActive(true);
}

void MainFormFieldsControler::StartAddingNewTextField() { pendingType_ = 0; }

void MainFormFieldsControler::AddNewFormField(QPointF press, QPointF end) {
  if (!IsAddingFormField()) return;
  placed_.append({pendingType_, press, end});
  pendingType_ = kNoFieldType;
  layer_->SetItemsVisible(false, false, false);
}

void MainFormFieldsControler::ShowPageContextMenu(QPoint screenPoint) { contextMenus_.append(screenPoint); }

void MainFormFieldsControler::InsertFormFields(IReadOnlyDoc*) {}

void MainFormFieldsControler::OnInteractionModeChanged(DocumentInteractionMode mode,
                                                       DocumentInteractionSubMode subMode) {
  mode_ = mode;
  subMode_ = subMode;
}

}  // namespace Velmora::Kax
