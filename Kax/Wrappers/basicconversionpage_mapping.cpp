// The mapping between the scene (PDF user space, y negated) and the engine's page coordinates
// (the page as the engine shows it after its rotation, origin top left, y downwards).
#include <cmath>
#include <limits>

#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/geometry.h"
#include "engine/document/page.h"

namespace Velmora::Kax {

namespace {

// Halves go upwards on both sides of zero: 2.5 gives 3 and -2.5 gives -2 (Qt 5's qRound; Qt 6
// rounds negative halves away from zero).
// Values beyond int stop at its ends and NaN gives 0: a page's size and UserUnit come from its
// file.
int MappingRound(double v) {
  // NaN has to be caught first: it fails both limit tests below and would reach the cast, which is
  // undefined for it.
  if (std::isnan(v)) return 0;
  // The cast in the last line drops the fraction, which is enough for positive values but would
  // pull negative ones towards zero, so those go through floor: -2.6 gives floor(-2.1) = -3.
  const double r = v >= 0 ? v + 0.5 : std::floor(v + 0.5);
  // The limits are tested before the cast, because converting a double outside the range of int is
  // undefined behaviour.
  if (r <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (r >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(r);
}

}  // namespace

// Collects what both matrices are built from: the crop box corner in PDF space and the engine's
// size and rotation. Width and height are those of the page as shown, after rotation, so at 90 and
// 270 the height runs along PDF x.
BasicConversionPage::Geometry BasicConversionPage::ReadGeometry() {
  Geometry geometry;
  const PdfRect crop = SceneRectToPdfRect(GetCropBox());
  geometry.x0 = crop.left;
  geometry.y0 = crop.bottom;
  if (!m_tolkPage) return geometry;
  // Size and rotation are read under one hold of the lock, so that they describe the same state of
  // the page.
  LockableGuard guard(PageLock());
  geometry.width = m_tolkPage->GetWidth(true);
  geometry.height = m_tolkPage->GetHeight(true);
  geometry.rotation = static_cast<int>(m_tolkPage->GetPageRotation());
  return geometry;
}

// The entries are two rows, x' = a*x + b*y + c and then the same for y'. At 90 with the crop
// corner at (10, 20), engine point (5, 7) becomes PDF (7 + 10, 5 + 20) = (17, 25).
PageTransform BasicConversionPage::GetTolkToPdfMatrix() {
  const Geometry g = ReadGeometry();
  switch (g.rotation) {
    case 0:
      return {1, 0, g.x0, 0, -1, g.height + g.y0};
    case 90:
      return {0, 1, g.x0, 1, 0, g.y0};
    case 180:
      return {-1, 0, g.width + g.x0, 0, 1, g.y0};
    case 270:
      return {0, -1, g.height + g.x0, -1, 0, g.width + g.y0};
    default:
      return {};
  }
}

// The exact inverse of GetTolkToPdfMatrix, case by case, so the two must be changed together. At
// 90 with the corner at (10, 20), PDF (17, 25) goes back to (25 - 20, 17 - 10) = (5, 7).
PageTransform BasicConversionPage::GetPdfToTolkMatrix() {
  const Geometry g = ReadGeometry();
  switch (g.rotation) {
    case 0:
      return {1, 0, -g.x0, 0, -1, g.height + g.y0};
    case 90:
      return {0, 1, -g.y0, 1, 0, -g.x0};
    case 180:
      return {-1, 0, g.width + g.x0, 0, 1, -g.y0};
    case 270:
      return {0, -1, g.width + g.y0, -1, 0, g.height + g.x0};
    default:
      return {};
  }
}

QPointF BasicConversionPage::TolkPointToScenePoint(double x, double y) {
  const QPointF pdf = GetTolkToPdfMatrix().Map(x, y);
  return PdfPointToScenePoint(pdf.x(), pdf.y());
}

// Rounds only at the end, after both conversions. On an unrotated page 800 high with its corner at
// the origin, engine (100, 50) is PDF (100, 750) and scene (100, -750).
QPoint BasicConversionPage::TolkPointToScenePoint(const QPoint& point) {
  const QPointF scene = TolkPointToScenePoint(double(point.x()), double(point.y()));
  return QPoint(MappingRound(scene.x()), MappingRound(scene.y()));
}

// The minus sign turns scene y into PDF y. It is applied to a double, since negating the smallest
// int would overflow.
QPoint BasicConversionPage::ScenePointToTolkPoint(const QPoint& point) {
  const QPointF tolk = GetPdfToTolkMatrix().Map(point.x(), -double(point.y()));
  return QPoint(MappingRound(tolk.x()), MappingRound(tolk.y()));
}

QRectF BasicConversionPage::TolkRectToSceneRect(const Tolk::TokenInfo& token) {
  // Without a page the rotation is -1, which falls into the default case and gives an empty
  // rectangle.
  const int rotation = m_tolkPage ? GetTolkRotation() : -1;
  QPointF lowerLeft, upperRight;
  // Picks the two engine corners that land on the PDF lower left and upper right, so the result
  // has its sides in order. At 180, for instance, both axes run the other way, and the token's
  // right and top edges give the smallest PDF x and y.
  switch (rotation) {
    case 0:
      lowerLeft = {token.left, token.bottom};
      upperRight = {token.right, token.top};
      break;
    case 90:
      lowerLeft = {token.left, token.top};
      upperRight = {token.right, token.bottom};
      break;
    case 180:
      lowerLeft = {token.right, token.top};
      upperRight = {token.left, token.bottom};
      break;
    case 270:
      lowerLeft = {token.right, token.bottom};
      upperRight = {token.left, token.top};
      break;
    default:
      return QRectF(0, 0, 0, 0);
  }
  const PageTransform toPdf = GetTolkToPdfMatrix();
  const QPointF a = toPdf.Map(lowerLeft.x(), lowerLeft.y());
  const QPointF b = toPdf.Map(upperRight.x(), upperRight.y());
  return PdfRectToSceneRect(PdfRect{a.x(), a.y(), b.x(), b.y()});
}

Tolk::SelectionRect BasicConversionPage::SceneRectToTolkRect(const QRectF& rect) {
  const PdfRect pdf = SceneRectToPdfRect(rect);
  const PageTransform toTolk = GetPdfToTolkMatrix();
  const QPointF a = toTolk.Map(pdf.left, pdf.top);
  const QPointF b = toTolk.Map(pdf.right, pdf.bottom);
  Tolk::SelectionRect selection;
  // Which mapped corner comes out on top depends on the rotation: the PDF top edge gives the
  // smaller engine y at 0 but the larger one at 180. Taking min and max orders the sides for each
  // rotation.
  selection.top = std::min(a.y(), b.y());
  selection.bottom = std::max(a.y(), b.y());
  selection.left = std::min(a.x(), b.x());
  selection.right = std::max(a.x(), b.x());
  return selection;
}

}  // namespace Velmora::Kax
