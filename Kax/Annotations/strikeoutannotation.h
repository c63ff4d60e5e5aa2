#pragma once
// The model and the scene item of a strike-out annotation.
#include "Kax/Annotations/markupannotation.h"
#include "Kax/Annotations/markupannotationviewitem.h"

namespace Velmora::Mosk::DAL {
class StrikeOut;
}

namespace Velmora::Kax {

class StrikeOutAnnotation : public TextMarkupAnnotation {
  Q_OBJECT

 public:
  StrikeOutAnnotation(std::shared_ptr<Mosk::DAL::StrikeOut> annotation, IPage* page);

  int GetType() const override { return AnnotationStrikeOut; }
  // Kept where the text or the page puts it.
  void MoveBy(const QPointF&) override {}
};

// The scene item of a strikeout annotation: the file's appearance where it has one, else a line
// through the middle of each of its quadrilaterals (of its rectangle without any) in the
// annotation's colour at its opacity. It opens the MarkupAnnotationOptionsDialog.
class StrikeOutAnnotationViewItem : public MarkupAnnotationViewItem {
  Q_OBJECT

 public:
  StrikeOutAnnotationViewItem(StrikeOutAnnotation* annotation, MainDocViewPageItem* pageItem,
                              QGraphicsItem* parent);

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 public slots:
  void ShowPropertiesDialog() override;

 signals:
  void InDialogPropertiesChanged(Velmora::Kax::StrikeOutAnnotationViewItem* item,
                                 Velmora::Kax::InDialogTextMarkupAnnotationProperties oldProperties,
                                 Velmora::Kax::InDialogTextMarkupAnnotationProperties newProperties);

 private:
  StrikeOutAnnotation* strikeoutAnnotation_;
};

}  // namespace Velmora::Kax
