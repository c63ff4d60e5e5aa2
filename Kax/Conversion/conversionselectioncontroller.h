#pragma once
// The conversion selection of one document view: the selection commands (a page, a range asked
// for in a dialog, every page, taking back the last step or all) and the mouse. A left-button
// drag selects, on every page it crosses, the tokens under a band across the page's text lines,
// or under the drawn rectangle itself while area selection is on; a page read through OCR takes
// the rectangle as drawn. While the drag goes on the pages show the band; the release makes the
// areas of all pages one step of the document's selection history.
#include <QObject>
#include <QPointF>
#include <QRectF>

class QMouseEvent;

namespace Velmora::Kax {

class MainDocView;
enum SelectionForcing : int;

class ConversionSelectionController : public QObject {
  Q_OBJECT

 public:
  explicit ConversionSelectionController(MainDocView* view);

  void OnMousePressed(QMouseEvent* event);
  void OnMouseMoved(QMouseEvent* event);
  void OnMouseReleased(QMouseEvent* event);
  // The view's first page moved by `delta` while the view scrolled itself during a drag: the
  // drag's start moves with it, so that it stays on the same point of the document.
  void OnFirstPageMoved(const QPointF& delta);

  bool IsPressed() const { return pressed_; }
  bool IsAreaSelection() const { return areaSelection_; }
  // The rectangle of the drag in progress, or of the last one, in scene coordinates.
  QRectF GetDragRect() const { return dragRect_; }

 public slots:
  void SetAreaSelection(bool areaSelection) { areaSelection_ = areaSelection; }
  void SetSelectionForcing(Velmora::Kax::SelectionForcing forcing);
  // The current page becomes selected whole: one step on an empty page; a page with areas
  // gives them up for the whole page within the step that added them.
  void SelectCurrentPage();
  // Asks for a page range and selects it, one step per range of the text.
  void SelectPageRange();
  void SelectAll();
  void DeselectAll();
  void DeselectLast();

 private:
  // The drag rectangle from its start to the last mouse position, in scene coordinates.
  QRectF DragRect() const;
  // `rect` in scene coordinates; an interactive call shows bands, the final one selects.
  void SelectAreasInRect(const QRectF& rect, bool interactive);

  MainDocView* view_;
  bool areaSelection_ = false;
  bool pressed_ = false;
  // In viewport coordinates, clamped into the viewport.
  QPointF lastPoint_;
  QPointF firstPageOffset_;
  QRectF dragRect_;
};

}  // namespace Velmora::Kax
