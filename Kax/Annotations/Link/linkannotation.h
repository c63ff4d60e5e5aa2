#pragma once
// The model of a link annotation: its action, highlighting mode and border style, read from
// the library's link. It has no setters: what the link does is changed only by the annotation
// controller.
#include <QMetaType>
#include <memory>

#include "Kax/Annotations/annotation.h"

namespace Velmora::Mosk::DAL {
class Link;
}

namespace Velmora::Kax {

class PDFAction;

// The link's H entry.
enum LINK_HIGHLIGHT_MODE : int {
  LinkHighlightNone = 0,
  LinkHighlightInvert = 1,
  LinkHighlightOutline = 2,
  LinkHighlightPush = 3,
};

// The S entry of a border style dictionary.
enum BORDER_LINE_STYLE : int {
  BorderStyleSolid = 0,
  BorderStyleDashed = 1,
  BorderStyleBeveled = 2,
  BorderStyleInset = 3,
  BorderStyleUnderline = 4,
};

class LinkAnnotation : public Annotation {
  Q_OBJECT

 public:
  LinkAnnotation(std::shared_ptr<Mosk::DAL::Link> annotation, IPage* page);
  ~LinkAnnotation() override;

  int GetType() const override { return AnnotationLink; }
  void MoveBy(const QPointF& offset) override { TranslateBoundingRect(offset); }

  // None for any value the library gives outside invert, outline and push, and on failure.
  LINK_HIGHLIGHT_MODE GetHighlightMode();
  // Solid without a border style dictionary (logged) and for values outside the table.
  BORDER_LINE_STYLE GetBorderStyle();
  // A new action object for the link's action, with the page's document as its document and
  // Qt parent; null without an action, for a kind the application does not wrap, and on
  // failure (logged). The caller may delete it once it has used it.
  PDFAction* GetAction();

 signals:
  void HighlightModeChanged(Velmora::Kax::LINK_HIGHLIGHT_MODE mode);
  void BorderStyleChanged(Velmora::Kax::BORDER_LINE_STYLE style);
  void LineDashPatternChanged(Velmora::Kax::DashPattern pattern);
  void LineWidthChanged(qreal width);

 private:
  std::shared_ptr<Mosk::DAL::Link> link_;
};

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Kax::LINK_HIGHLIGHT_MODE)
Q_DECLARE_METATYPE(Velmora::Kax::BORDER_LINE_STYLE)
