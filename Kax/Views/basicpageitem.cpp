/*
 * Keeps one page's picture and knows when it is out of date. The constructor derives the item's
 * rectangle from the crop box, and painting, pixel size and rotation all work from it. A new pixel
 * size or ClearImage puts the item in state 1 and forgets the last job; whoever requests the
 * render must store the job and set state 2, or the arriving image is refused. SetImage then
 * returns the item to state 0, and paint draws the picture pixel for pixel while it has the item's
 * pixel size, stretched otherwise.
 */
#include "Kax/Views/basicpageitem.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Kax/Wrappers/ipage.h"
#include "Kax/application.h"
#include "Kax/limits.h"

namespace Velmora::Kax {

namespace {

// The logical resolution the application measured; 96 where no application of ours runs.
double PageItemDpi(bool horizontal) {
  if (Application* app = Application::Instance()) {
    const int dpi = horizontal ? app->GetLogicalDpiX() : app->GetLogicalDpiY();
    if (dpi > 0) return dpi;
  }
  return 96.0;
}

}  // namespace

BasicPageItem::BasicPageItem(IPage* page, BasicDocView* view, QGraphicsItem* parent)
    : QGraphicsObject(parent), lastJob_(NoJob()), page_(page), view_(view) {
  origin_ = page->GetCropBox().topLeft();
  bounds_ = BoundsFor(page);
}

QRectF BasicPageItem::BoundsFor(IPage* page) {
  const QRectF crop = page->GetCropBox();
  const double unit = page->GetUserUnitInInches();
  // A crop width of 612 with a unit of 1/72 inch at 96 dpi gives 612 * 96 / 72 = 816 pixels.
  return QRectF(0, 0, crop.width() * PageItemDpi(true) * unit, crop.height() * PageItemDpi(false) * unit);
}

RenderJob BasicPageItem::NoJob() { return RenderJob(0, 1.0, -1, -1, QSize(-1, -1), 0, nullptr, 0); }

quint32 BasicPageItem::GetPageNo() const { return page_->GetPageNumber(); }

double BasicPageItem::GetScaleX() const { return PageItemDpi(true) * page_->GetUserUnitInInches(); }

double BasicPageItem::GetScaleY() const { return PageItemDpi(false) * page_->GetUserUnitInInches(); }

QSize BasicPageItem::GetPixelSize() const {
  const double k = scale();
  double w = std::max(0.0, bounds_.width() * k);
  double h = std::max(0.0, bounds_.height() * k);
  const double cap = static_cast<double>(Limits::kMaxViewImagePixels);
  if (w * h > cap) {
    // Both sides shrink by the square root of the excess: at four times the cap f is 0.5 and the
    // product is the cap again. Rounding down keeps it from going above.
    const double f = std::sqrt(cap / (w * h));
    w = std::floor(w * f);
    h = std::floor(h * f);
    // A page thinner than a pixel at the cap: one pixel by as many as the cap allows.
    if (w < 1) w = 1, h = cap;
    if (h < 1) h = 1, w = cap;
  }
  // A side under one pixel can hide a side above the cap: 0.5 by 1.5 caps has a product of 0.75
  // caps and skips the branch above, so each side is limited on its own.
  w = std::min(w, cap);
  h = std::min(h, cap);
  return QSize(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
}

void BasicPageItem::SetZoom(double zoom) {
  const QSize before = GetPixelSize();
  setScale(zoom);
  // Sizes are compared in whole pixels, so a zoom step too small to change them keeps the image
  // and the pending job. When they do change, the old image stays, stretched, until a new one
  // comes.
  if (GetPixelSize() != before) {
    renderState_ = 1;
    lastJob_ = NoJob();
  }
}

void BasicPageItem::SetImage(QImage image, IPage* page, RenderJob job) {
  if (renderState_ != 2 || !page || !(*page == *page_) || job != lastJob_) return;
  // Redraws after changes to the page are alike but for their abort events: the picture of an
  // earlier one shows the page before the latest change, and the last one is still to come.
  if (lastJob_.kind == 2 && job.abortEvent != lastJob_.abortEvent) return;
  renderState_ = 0;
  lastJob_ = NoJob();
  image_ = std::move(image);
  update();
}

void BasicPageItem::SetImage(const QImage& image) {
  image_ = image;
  // Leaving state 2 makes the other SetImage refuse a pending job's image, which would otherwise
  // replace this one.
  renderState_ = 0;
  lastJob_ = NoJob();
  update();
}

void BasicPageItem::ClearImage() {
  renderState_ = 1;
  lastJob_ = NoJob();
  image_ = QImage();
}

void BasicPageItem::UpdateRotation() {
  setTransformOriginPoint(bounds_.center());
  setRotation(rotation_ + page_->GetRotation());
}

void BasicPageItem::SetRotation(int rotation) {
  setTransformOriginPoint(bounds_.center());
  rotation_ = static_cast<quint16>(rotation);
  setRotation(rotation_);
}

QRectF BasicPageItem::MapRectFromPage(const QRectF& rect) const {
  return QRectF(MapPointFromPage(rect.topLeft()), QSizeF(rect.width() * GetScaleX(), rect.height() * GetScaleY()));
}

QPointF BasicPageItem::MapPointFromPage(const QPointF& point) const {
  return QPointF((point.x() - origin_.x()) * GetScaleX(), (point.y() - origin_.y()) * GetScaleY());
}

QPointF BasicPageItem::MapPointToPage(const QPointF& point) const {
  return QPointF(point.x() / GetScaleX() + origin_.x(), point.y() / GetScaleY() + origin_.y());
}

void BasicPageItem::MoveTo(double x, double y) {
  const QRectF scene = sceneBoundingRect();
  // Scale and rotation work about the centre once a rotation has been set, so pos() is not the
  // visible corner: 100 by 200 at zoom 0.5 and position (0, 0) starts at (25, 50). Hence the move
  // by the difference from the scene rectangle.
  moveBy(x - scene.left(), y - scene.top());
}

QRectF BasicPageItem::boundingRect() const { return bounds_; }

bool DrawImageOnWholePixels(QPainter* painter, const QRectF& bounds, const QImage& image) {
  const QTransform world = painter->worldTransform();
  const bool straight = world.type() <= QTransform::TxRotate &&
                        ((world.m12() == 0 && world.m21() == 0) || (world.m11() == 0 && world.m22() == 0));
  if (!straight) return false;
  auto sign = [](double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); };
  const QTransform turn(sign(world.m11()), sign(world.m12()), sign(world.m21()), sign(world.m22()), 0, 0);
  const QRectF device = world.mapRect(bounds);
  // A quarter turn can carry a 200 by 100 image to x from -100 to 0; subtracting that left edge
  // puts it back on the rounded device corner.
  const QRectF turned = turn.mapRect(QRectF(image.rect()));
  painter->save();
  painter->setWorldTransform(turn * QTransform::fromTranslate(std::round(device.left()) - turned.left(),
                                                               std::round(device.top()) - turned.top()));
  painter->drawImage(QPointF(0, 0), image);
  painter->restore();
  return true;
}

void BasicPageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->fillRect(bounds_, Qt::white);
  if (!image_.isNull()) {
    // An image of the item's pixel size goes on whole pixels, however the item stands, so that
    // the page is drawn sharp.
    if (image_.size() != GetPixelSize() || !DrawImageOnWholePixels(painter, bounds_, image_))
      painter->drawImage(bounds_, image_, QRectF(image_.rect()));
  }
  if (highlight_.width() > 0 && highlight_.height() > 0) {
    painter->save();
    painter->setPen(QColor(100, 100, 255, 100));
    painter->setBrush(QColor(255, 242, 128, 100));
    painter->drawRect(highlight_.adjusted(-1, -1, 1, 1));
    painter->restore();
  }
}

}  // namespace Velmora::Kax
