#pragma once
// The model and the scene item of a highlight annotation.
#include "Kax/Annotations/markupannotation.h"
#include "Kax/Annotations/markupannotationviewitem.h"

namespace Velmora::Mosk::DAL {
class Highlight;
}

namespace Velmora::Kax {

class HighlightAnnotation : public TextMarkupAnnotation {
  Q_OBJECT

 public:
  HighlightAnnotation(std::shared_ptr<Mosk::DAL::Highlight> annotation, IPage* page);

  int GetType() const override { return AnnotationHighlight; }
  // Kept where the text or the page puts it.
  void MoveBy(const QPointF&) override {}
};

// The scene item of a highlight annotation: the file's appearance where it has one, else each of
// its quadrilaterals (its rectangle without any) filled in the annotation's colour at its
// opacity. It opens the MarkupAnnotationOptionsDialog.
class HighlightAnnotationViewItem : public MarkupAnnotationViewItem {
  Q_OBJECT

 public:
  HighlightAnnotationViewItem(HighlightAnnotation* annotation, MainDocViewPageItem* pageItem,
                              QGraphicsItem* parent);

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 public slots:
  void ShowPropertiesDialog() override;

 signals:
  void InDialogPropertiesChanged(Velmora::Kax::HighlightAnnotationViewItem* item,
                                 Velmora::Kax::InDialogTextMarkupAnnotationProperties oldProperties,
                                 Velmora::Kax::InDialogTextMarkupAnnotationProperties newProperties);

 private:
  HighlightAnnotation* highlightAnnotation_;
};

}  // namespace Velmora::Kax
