#pragma once
// The model of a caret annotation, a mark where text is to be inserted, and its scene item,
// which fills a caret shape inside the annotation's inner rectangle.
#include <QPainterPath>

#include "Kax/Annotations/markupannotation.h"
#include "Kax/Annotations/markupannotationviewitem.h"

namespace Velmora::Mosk::DAL {
class Caret;
}

namespace Velmora::Kax {

class CaretAnnotation : public TextMarkupAnnotation {
  Q_OBJECT

 public:
  CaretAnnotation(std::shared_ptr<Mosk::DAL::Caret> annotation, IPage* page);

  int GetType() const override { return AnnotationCaret; }
  // Kept where the text or the page puts it.
  void MoveBy(const QPointF&) override {}

  // The bounding rectangle less the insets of RD, in scene coordinates; the whole rectangle
  // without RD, (0, 0, 0, 0) when RD cannot be read or does not fit.
  QRectF GetInnerRect();
  // Whether the caret stands for a new paragraph (Sy /P); false on failure.
  bool IsParagraphSymbol();
  // Writes Sy (/P or /None) and announces it; a failure writes nothing and announces nothing.
  void SetParagraphSymbol(bool paragraph);

 signals:
  void ParagraphSymbolChanged(bool paragraph);
  void InnerRectChanged(QRectF rect);

 private:
  std::shared_ptr<Mosk::DAL::Caret> caret_;
};

// The values the caret's options dialog edits.
struct InDialogCaretAnnotationProperties {
  QColor color;
  double opacity = 1;
  bool paragraphSymbol = false;
  QString title;
  QString subject;

  bool operator==(const InDialogCaretAnnotationProperties& other) const {
    return color == other.color && opacity == other.opacity && paragraphSymbol == other.paragraphSymbol &&
           title == other.title && subject == other.subject;
  }
};

// Draws the file's appearance of the caret where it has one; without one, the caret filled
// in the annotation's colour at its opacity: its sides curve inward
// from a flat base along the inner rectangle's bottom edge to a sharp apex at its top middle.
// The shape is built once; the paragraph flag is kept and edited but not drawn, and the item
// draws no selection outline.
class CaretAnnotationViewItem : public MarkupAnnotationViewItem {
  Q_OBJECT

 public:
  CaretAnnotationViewItem(CaretAnnotation* annotation, MainDocViewPageItem* pageItem, QGraphicsItem* parent);

  bool IsParagraphSymbol() const { return paragraphSymbol_; }
  // In item coordinates.
  QRectF GetInnerRect() const { return innerRect_; }
  QPainterPath GetCaretOutline() const { return outline_; }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 public slots:
  void SetColor(QColor color) override;
  void SetOpacity(qreal opacity) override;
  void ShowPropertiesDialog() override;
  void SetParagraphSymbol(bool paragraph);

 signals:
  void InDialogPropertiesChanged(Velmora::Kax::CaretAnnotationViewItem* item,
                                 Velmora::Kax::InDialogCaretAnnotationProperties oldProperties,
                                 Velmora::Kax::InDialogCaretAnnotationProperties newProperties);

 private:
  CaretAnnotation* caretAnnotation_;
  bool paragraphSymbol_ = false;
  QRectF innerRect_;
  QPainterPath outline_;
};

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Kax::InDialogCaretAnnotationProperties)
