#pragma once
// The model and the scene item of an underline annotation.
#include "Kax/Annotations/markupannotation.h"
#include "Kax/Annotations/markupannotationviewitem.h"

namespace Velmora::Mosk::DAL {
class Underline;
}

namespace Velmora::Kax {

class UnderlineAnnotation : public TextMarkupAnnotation {
  Q_OBJECT

 public:
  UnderlineAnnotation(std::shared_ptr<Mosk::DAL::Underline> annotation, IPage* page);

  int GetType() const override { return AnnotationUnderline; }
  // Kept where the text or the page puts it.
  void MoveBy(const QPointF&) override {}
};

// The scene item of a underline annotation: the file's appearance where it has one, else a line
// one unit wide along the lower edge of each of its quadrilaterals (the rectangle's lower edge
// without any), in the annotation's colour at its opacity, as readers underline text. It opens
// the UnderlineOptionsDialog.
class UnderlineAnnotationViewItem : public MarkupAnnotationViewItem {
  Q_OBJECT

 public:
  UnderlineAnnotationViewItem(UnderlineAnnotation* annotation, MainDocViewPageItem* pageItem,
                              QGraphicsItem* parent);

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 public slots:
  void ShowPropertiesDialog() override;

 signals:
  void InDialogPropertiesChanged(Velmora::Kax::UnderlineAnnotationViewItem* item,
                                 Velmora::Kax::InDialogTextMarkupAnnotationProperties oldProperties,
                                 Velmora::Kax::InDialogTextMarkupAnnotationProperties newProperties);

 private:
  UnderlineAnnotation* underlineAnnotation_;
};

}  // namespace Velmora::Kax
