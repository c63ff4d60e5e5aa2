#include "Kax/formfieldscontroler.h"

#include "Kax/maindocviewpageitem.h"

namespace Velmora::Kax {

FormFieldsControler::FormFieldsControler(MainDocViewPageItem* pageItem)
    : QObject(pageItem), pageItem_(pageItem) {}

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
  rubberBand_ = QRectF(start, current).normalized().intersected(pageItem_->boundingRect());
}

void FormFieldsControler::SelectItemsInRect(bool select) {
  lastSelectionRect_ = rubberBand_;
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
