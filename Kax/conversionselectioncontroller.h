#pragma once
// The conversion selection of one document view, as far as the view's mouse reaches it: a
// left-button drag spans a rubber band in view coordinates, kept after the release as the
// last selected area.
#include <QObject>
#include <QPointF>
#include <QRectF>

class QMouseEvent;

namespace Velmora::Kax {

class MainDocView;

class ConversionSelectionController : public QObject {
  Q_OBJECT

 public:
  explicit ConversionSelectionController(MainDocView* view);

  void OnMousePressed(QMouseEvent* event);
  void OnMouseMoved(QMouseEvent* event);
  void OnMouseReleased(QMouseEvent* event);

  bool IsPressed() const { return pressed_; }
  // The rubber band of the drag in progress, or of the last one after its release.
  QRectF GetRubberBand() const { return rubberBand_; }
  QRectF GetLastSelectedArea() const { return lastSelectedArea_; }

 private:
  MainDocView* view_;
  bool pressed_ = false;
  QPointF pressPoint_;
  QPointF lastPoint_;
  QRectF rubberBand_;
  QRectF lastSelectedArea_;
};

}  // namespace Velmora::Kax
