#pragma once
// The model and the scene item of a squiggly-underline annotation.
#include "Kax/Annotations/markupannotation.h"
#include "Kax/Annotations/markupannotationviewitem.h"

namespace Velmora::Mosk::DAL {
class Squiggly;
}

namespace Velmora::Kax {

class SquigglyAnnotation : public TextMarkupAnnotation {
  Q_OBJECT

 public:
  SquigglyAnnotation(std::shared_ptr<Mosk::DAL::Squiggly> annotation, IPage* page);

  int GetType() const override { return AnnotationSquiggly; }
  // Kept where the text or the page puts it.
  void MoveBy(const QPointF&) override {}
};

// The scene item of a squiggly annotation: the file's appearance where it has one, else a wave
// along the lower edge of each of its quadrilaterals (the rectangle's lower edge without any) in
// the annotation's colour at its opacity. It opens the UnderlineOptionsDialog.
class SquigglyAnnotationViewItem : public MarkupAnnotationViewItem {
  Q_OBJECT

 public:
  SquigglyAnnotationViewItem(SquigglyAnnotation* annotation, MainDocViewPageItem* pageItem,
                             QGraphicsItem* parent);

  // The waves in item coordinates: one a quadrilateral, each ending with its lower edge; without
  // QuadPoints the one along the rectangle's lower edge, running on past its right end.
  QPainterPath GetWavePath() const;

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 public slots:
  void ShowPropertiesDialog() override;

 signals:
  void InDialogPropertiesChanged(Velmora::Kax::SquigglyAnnotationViewItem* item,
                                 Velmora::Kax::InDialogTextMarkupAnnotationProperties oldProperties,
                                 Velmora::Kax::InDialogTextMarkupAnnotationProperties newProperties);

 private:
  SquigglyAnnotation* squigglyAnnotation_;
};

}  // namespace Velmora::Kax
