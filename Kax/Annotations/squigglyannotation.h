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

// The scene item of a squiggly annotation: it draws a wave along its bottom edge in the
// annotation's colour at its opacity, and opens the UnderlineOptionsDialog.
class SquigglyAnnotationViewItem : public MarkupAnnotationViewItem {
  Q_OBJECT

 public:
  SquigglyAnnotationViewItem(SquigglyAnnotation* annotation, MainDocViewPageItem* pageItem,
                             QGraphicsItem* parent);

  // The wave, built once from the border rectangle's bottom edge.
  QPainterPath GetWavePath() const { return wave_; }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 public slots:
  void ShowPropertiesDialog() override;

 signals:
  void InDialogPropertiesChanged(Velmora::Kax::SquigglyAnnotationViewItem* item,
                                 Velmora::Kax::InDialogTextMarkupAnnotationProperties oldProperties,
                                 Velmora::Kax::InDialogTextMarkupAnnotationProperties newProperties);

 private:
  SquigglyAnnotation* squigglyAnnotation_;
  QPainterPath wave_;
};

}  // namespace Velmora::Kax
