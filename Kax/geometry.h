#pragma once
// Geometry shared by page items, views and editors. A page lies in the scene with its PDF
// origin at scene (0, 0): the PDF point (x, y) is the scene point (x, -y).
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <memory>

namespace Velmora::Kax {

class IAbortEvent;
class IPage;

// A rectangle in PDF units, y growing upwards.
struct PdfRect {
  double left = 0;
  double bottom = 0;
  double right = 0;
  double top = 0;

  bool operator==(const PdfRect&) const = default;
};

enum LengthUnit : int { UnitInch = 0, UnitCentimetre = 1, UnitMillimetre = 2, UnitPoint = 3 };

QRectF PdfRectToSceneRect(const PdfRect& rect);
QPointF PdfPointToScenePoint(double x, double y);
PdfRect SceneRectToPdfRect(const QRectF& rect);
// The scene rectangle of a page whose PDF box is (0, 0, width, height).
QRectF PageSizeToSceneRect(double width, double height);
QRectF PolygonBoundingRect(const QPolygonF& polygon);
// A closed path of four cubic curves through the middles of the rectangle's sides.
QPainterPath EllipsePath(const QRectF& rect);
// Whether the union of `cover` holds every point of `target` with area around it.
bool IsRectCoveredByRects(const QList<QRectF>& cover, const QRectF& target);
// The angle in radians reduced into [0, 2π).
double NormalizeAngle(double angle);
// `value` from one unit into another by the fixed factors of the unit table; an unknown code
// on either side gives the value back unchanged.
double ConvertUnits(int from, double value, int to);

// A new cancel token that fits the page: the PDF library's for a PDF page, the text library's
// for a text page, none for any other page or none.
std::shared_ptr<IAbortEvent> CreateAbortEvent(const IPage* page);

}  // namespace Velmora::Kax
