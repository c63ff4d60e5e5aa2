#pragma once
// The scene item of a sticky note: the file's picture of the note, or the one the library
// writes for it (GetIconImage is the chosen icon tinted with the note's colour, for the
// dialogs), kept upright when the page is shown turned, and dragged by a blue outline
// preview that stays on the page. A note whose rectangle has no area shows a 20-unit icon
// from the rectangle's top-left corner. A finished drag is reported with ItemMoved; the note itself
// moves when its model does.
#include <QPixmap>
#include <QPointF>

#include "Kax/Annotations/StickyNote/stickynoteannotation.h"
#include "Kax/Annotations/iconannotationprediction.h"
#include "Kax/Annotations/markupannotationviewitem.h"

namespace Velmora::Kax {

// The values the sticky note's options dialog edits.
struct InDialogStickyNoteAnnotationProperties {
  QColor color;
  double opacity = 1;
  Annotations::STICKY_NOTE_ICON_TYPE iconType = Annotations::StickyNoteIconComment;
  // The author.
  QString title;
  QString subject;

  bool operator==(const InDialogStickyNoteAnnotationProperties& other) const {
    return color == other.color && opacity == other.opacity && iconType == other.iconType &&
           title == other.title && subject == other.subject;
  }
};

// The outline that follows the mouse while a note is dragged.
class StickyNoteAnnotationPrediction : public IconAnnotationPrediction {
  Q_OBJECT

 public:
  StickyNoteAnnotationPrediction(StickyNoteAnnotation* annotation, QGraphicsItem* parent)
      : IconAnnotationPrediction(parent), annotation_(annotation) {}

 private:
  StickyNoteAnnotation* annotation_;
};

class StickyNoteAnnotationViewItem : public MarkupAnnotationViewItem {
  Q_OBJECT

 public:
  StickyNoteAnnotationViewItem(StickyNoteAnnotation* annotation, MainDocViewPageItem* pageItem,
                               QGraphicsItem* parent);

  Annotations::STICKY_NOTE_ICON_TYPE GetIconType() const { return iconType_; }
  QPixmap GetIconImage() const { return iconImage_; }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
  bool ShowsTextTooltip() const override { return true; }

 public slots:
  void ShowPropertiesDialog() override;
  void SetIcon(Velmora::Kax::Annotations::STICKY_NOTE_ICON_TYPE type);
  void SetColor(QColor color) override;
  void SetBorderRect(QRectF pageRect) override;
  void UpdateTotalRotation() override;

 signals:
  void InDialogPropertiesChanged(Velmora::Kax::StickyNoteAnnotationViewItem* item,
                                 Velmora::Kax::InDialogStickyNoteAnnotationProperties oldProperties,
                                 Velmora::Kax::InDialogStickyNoteAnnotationProperties newProperties);

 protected:
  void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
  void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
  void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  void RebuildIconImage();
  // Draws the note as the library's written appearance shows it.
  void PaintWrittenLook(QPainter* painter) const;

  QPointF pressScenePosition_;
  Annotations::STICKY_NOTE_ICON_TYPE iconType_ = Annotations::StickyNoteIconComment;
  QPixmap iconImage_;
  StickyNoteAnnotation* stickyNoteAnnotation_;
};

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Kax::InDialogStickyNoteAnnotationProperties)
