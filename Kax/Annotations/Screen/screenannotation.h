#pragma once
// The model of a screen annotation, a page region that plays media: its action, the width,
// style, dash pattern and colour of its border, and the writes of its width and dashes.
#include "Kax/Annotations/Link/linkannotation.h"
#include "Kax/Annotations/annotation.h"

namespace Velmora::Mosk::DAL {
class Screen;
}

namespace Velmora::Kax {

class PDFAction;

class ScreenAnnotation : public Annotation {
  Q_OBJECT

 public:
  ScreenAnnotation(std::shared_ptr<Mosk::DAL::Screen> annotation, IPage* page);
  ~ScreenAnnotation() override;

  int GetType() const override { return AnnotationScreen; }
  // The rectangle is translated with the appearance kept, as the item shows it moved.
  void MoveBy(const QPointF& offset) override { TranslateBoundingRect(offset); }

  // W of BS, else the Border width; 0 on failure.
  qreal GetBorderLineWidth() override;
  // Writes `width` when it differs from the current one and emits BorderLineWidthChanged;
  // an equal width only emits, and only when `force` is set. A failed write emits nothing.
  void SetBorderLineWidth(qreal width, bool force = false) override;
  // Library styles 1 to 4 as they are, anything else solid.
  BORDER_LINE_STYLE GetBorderStyle();
  // The library's dashes and phase for a dashed border, the solid pattern for every other
  // style; empty on failure.
  DashPattern GetLineDashPattern();
  // Writes a changed pattern as the border's dashes (dashed, or solid for the solid pattern)
  // and emits LineDashPatternChanged; an equal one only emits, and only with `force`.
  void SetLineDashPattern(const DashPattern& pattern, bool force = false);
  // The RGB colour of the border; transparent unless the library gives three components.
  QColor GetLineColor();
  // A new action object as the link's GetAction makes it; null without one or on failure.
  PDFAction* GetAction();

 signals:
  void TitleChanged(QString title);
  void BorderLineWidthChanged(qreal width);
  void BorderStyleChanged(Velmora::Kax::BORDER_LINE_STYLE style);
  void LineDashPatternChanged(Velmora::Kax::DashPattern pattern);

 private:
  std::shared_ptr<Mosk::DAL::Screen> screen_;
};

}  // namespace Velmora::Kax
