#pragma once
// The model of a link annotation: its action, highlighting mode and border style, read from
// the library's link and written by the annotation controller's commands.
#include <QMetaType>
#include <QPointF>
#include <QVector>
#include <QString>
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

// Where a link's action leads, as the options dialog shows it: the application's action type
// code (0 without an action or for a kind the application does not wrap), the page of a go-to
// (from 1), and the file, program or address of the other kinds.
struct LinkActionTarget {
  int type = 0;
  int pageNo = 0;
  QString target;

  bool operator==(const LinkActionTarget& other) const {
    return type == other.type && pageNo == other.pageNo && target == other.target;
  }
  bool operator!=(const LinkActionTarget& other) const { return !(*this == other); }
  static LinkActionTarget Of(PDFAction* action);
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
  // The corners of the QuadPoints' quadrilaterals, four each, in page space (y negated, as
  // the text markups give theirs); empty without QuadPoints and on failure (logged).
  QVector<QPointF> GetQuadPoints();
  // A new action object for the link's action, with the page's document as its document and
  // Qt parent; null without an action, for a kind the application does not wrap, and on
  // failure (logged). The caller may delete it once it has used it.
  PDFAction* GetAction();
  // What a click on the link runs: its action, else a go-to action to its Dest (explicit or
  // named); null without either and on failure (logged). Owned by the caller.
  PDFAction* GetFollowAction();

  // Each writes a changed value and emits its signal; an equal value emits only with `force`.
  void SetHighlightMode(LINK_HIGHLIGHT_MODE mode, bool force = false);
  // A link without a border style dictionary gets one.
  void SetBorderStyle(BORDER_LINE_STYLE style, bool force = false);
  // Makes A a new action to `target`, a go-to naming the page's object of this document, and
  // drops Dest; a target of type 0 removes A. An equal target writes nothing.
  void SetAction(const LinkActionTarget& target);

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
