#pragma once
// The drag frame of a form field in the editing sub-mode: it carries the field's index and
// rectangle in page-item coordinates, tells the page controller of presses (selection and the
// group drag), runs a resize by its eight handle zones itself, and asks for the field's context
// menu and properties dialog.
#include <QGraphicsRectItem>
#include <QObject>
#include <array>

namespace Velmora::Kax {

class BorderRectangle;
class EditHoverIndicatorBorder;
class FormFieldsControler;

class FormFieldsPrediction : public QObject, public QGraphicsRectItem {
  Q_OBJECT

 public:
  // Zone codes: the handles in hover order's codes, and 8 for the inner move zone.
  enum Zone {
    ZoneTopLeft = 0,
    ZoneMiddleLeft = 1,
    ZoneBottomLeft = 2,
    ZoneBottomMiddle = 3,
    ZoneBottomRight = 4,
    ZoneMiddleRight = 5,
    ZoneTopRight = 6,
    ZoneTopMiddle = 7,
    ZoneMove = 8,
  };

  FormFieldsPrediction(FormFieldsControler* controler, QGraphicsItem* parent);

  FormFieldsControler* GetControler() const { return controler_; }
  void SetFieldIndex(quint32 index) { index_ = index; }
  quint32 GetFieldIndex() const { return index_; }

  void SetFrameRect(const QRectF& rect);
  // The shown rectangle alone; zones, edges and the saved rectangle stay.
  void SetDragRect(const QRectF& rect);
  QRectF GetSavedRect() const { return saved_; }
  void SetColors(const QColor& fill, const QColor& outline);

  // A fixed frame belongs to a field form editing leaves as it is (a signature field, which
  // has no model to make it again): it takes no mouse button, shows no resize cursor, and the
  // page controller never selects it.
  void SetFixed(bool fixed);
  bool IsFixed() const { return fixed_; }

  void SetSelected(bool selected);
  bool IsSelected() const { return selected_; }
  void SetCurrent(bool current);
  bool IsCurrent() const { return current_; }
  void SetHoverBorder(EditHoverIndicatorBorder* border) { hover_ = border; }
  EditHoverIndicatorBorder* GetHoverBorder() const { return hover_; }
  void SetBorderRectangle(BorderRectangle* border) { border_ = border; }

  QPointF GetOrigin() const { return origin_; }
  QPointF GetTopLeftInParent() const { return mapToParent(rect().topLeft()); }

  // The zone holding `point` (item coordinates): the first handle in hover order, else 8.
  int ZoneAt(const QPointF& point) const;
  int GetZone() const { return zone_; }
  // The cursor of a zone at a page rotation in degrees.
  static Qt::CursorShape ZoneCursor(int zone, int rotation);

 signals:
  // Declared for listeners; the resize goes through the page controller.
  void FormFieldHasToResize(quint32 index, QRectF rect);

 protected:
  void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
  void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  void UpdateHandleZones();
  // The rectangle spanned by the fixed edges and `point`, normalised, cut to the page.
  QRectF ResizedRect(const QPointF& point) const;

  bool current_ = false;
  bool fixed_ = false;
  bool selected_ = false;
  bool moved_ = false;
  bool pressed_ = false;
  quint32 index_ = 0;
  int zone_ = ZoneMove;
  QPointF origin_;
  double left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  // Top-left, top-middle, top-right, bottom-left, bottom-middle, bottom-right, middle-left,
  // middle-right.
  std::array<QRectF, 8> zones_;
  QRectF saved_;
  EditHoverIndicatorBorder* hover_ = nullptr;
  BorderRectangle* border_ = nullptr;
  FormFieldsControler* controler_;
};

// Orderings of frames by the centres of their bounding rectangles, ties by the other axis.
bool CompareFramesByCenterX(const FormFieldsPrediction* a, const FormFieldsPrediction* b);
bool CompareFramesByCenterY(const FormFieldsPrediction* a, const FormFieldsPrediction* b);

}  // namespace Velmora::Kax
