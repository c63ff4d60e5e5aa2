/*
 * Translates between the page view's coordinates and the library's for one content token, and puts
 * the document lock around the library calls. Most operations pass a lambda to Guarded, which runs
 * it through Locked and turns an exception into a log line and false; the caller then picks a
 * neutral result. CalculateBoundingArea uses Locked directly, because its failures must reach the
 * caller. Pivots, vertical offsets and angles change sign on the way through, and scale factors do
 * not. Subclasses reuse the Guarded helpers for their hit and bounds queries.
 */
#include "Kax/Token_Editing/pdftoken.h"

#include <string>

#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/geometry.h"
#include "Kax/messageslogger.h"
#include "pdf/edit/contenttoken.h"
#include "pdf/error.h"

namespace Velmora::Kax {

namespace {

// Copies the six affine terms unchanged. Unlike points and angles, the matrix gets no y flip, so
// callers receive it in library space; SetTransformationMatrix expects it in the same form.
QTransform PdfTokenToQt(const Mosk::Matrix& m) { return QTransform(m.a, m.b, 0, m.c, m.d, 0, m.e, m.f, 1); }

QRectF PdfTokenSceneRect(const Mosk::DAL::Rect& r) { return PdfRectToSceneRect(PdfRect{r.x1, r.y1, r.x2, r.y2}); }

}  // namespace

PdfToken::PdfToken(std::shared_ptr<Mosk::DAL::Token> token, int kind, int index, PdfPage* page)
    : token_(std::move(token)), kind_(kind), index_(index), page_(page) {}

PdfToken::~PdfToken() = default;

// A token without a page has no document to lock, so the guard is given null. page_ is a plain
// pointer that is not owned, so the page must still exist whenever an operation runs.
void PdfToken::Locked(const std::function<void()>& call) const {
  LockableGuard guard(page_ ? page_->GetDocument() : nullptr);
  call();
}

// The guard inside Locked goes out of scope before a handler runs, so logging happens after it is
// gone. The library's error is caught first because its own details can be logged; anything else
// gets the class's fixed text. ClassName is virtual, so the log names the subclass where it
// overrides it.
bool PdfToken::Guarded(const char* operation, const std::function<void()>& call) const {
  const std::string function = std::string(ClassName()) + "::" + operation;
  try {
    Locked(call);
    return true;
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, function.c_str())) << error;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, function.c_str())) << UnknownText(operation);
  }
  return false;
}

void PdfToken::ResetPropertiesToDefaults() {
  Guarded("ResetPropertiesToDefaults", [&] { token_->ResetPropertiesToDefaults(); });
}

// A failed read gives the identity matrix, which a caller cannot tell from a token that has no
// transformation.
QTransform PdfToken::GetTransformationMatrix() {
  Mosk::Matrix m;
  if (!Guarded("GetTransformationMatrix", [&] { token_->GetTransformationMatrix(m); })) return QTransform();
  return PdfTokenToQt(m);
}

void PdfToken::SetTransformationMatrix(const QTransform& m) {
  const Mosk::Matrix matrix(m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy());
  Guarded("SetTransformationMatrix", [&] { token_->SetTransformationMatrix(matrix); });
}

qreal PdfToken::GetTranslateX() {
  double v = 0;
  return Guarded("GetTranslateX", [&] { v = token_->GetTranslateX(); }) ? v : 0;
}

void PdfToken::TranslateX(qreal dx) {
  Guarded("TranslateX", [&] { token_->TranslateX(dx); });
}

// Up is positive in the library and down is positive on the page, so a library offset of 20 is
// returned as -20.
qreal PdfToken::GetTranslateY() {
  double v = 0;
  return Guarded("GetTranslateY", [&] { v = token_->GetTranslateY(); }) ? -v : 0;
}

void PdfToken::TranslateY(qreal dy) {
  Guarded("TranslateY", [&] { token_->TranslateY(-dy); });
}

// Writes the outputs only after a successful read. Callers must initialise them, since a failure
// leaves them as they were; GetScale and GetSkew behave the same way.
void PdfToken::GetTranslate(qreal& tx, qreal& ty) {
  double x = 0, y = 0;
  if (!Guarded("GetTranslate", [&] { token_->GetTranslate(x, y); })) return;
  tx = x;
  ty = -y;
}

void PdfToken::Translate(qreal dx, qreal dy) {
  Guarded("Translate", [&] { token_->Translate(dx, -dy); });
}

// Mirroring the y axis reverses the sense of a turn, so the angle changes sign: 30 in the library
// is -30 here. Rotate negates it again on the way back.
qreal PdfToken::GetRotate() {
  double v = 0;
  return Guarded("GetRotate", [&] { v = token_->GetRotate(); }) ? -v : 0;
}

void PdfToken::Rotate(QPointF p, qreal angle) {
  Guarded("Rotate", [&] { token_->Rotate(p.x(), -p.y(), -angle); });
}

qreal PdfToken::GetScaleX() {
  double v = 1;
  return Guarded("GetScaleX", [&] { v = token_->GetScaleX(); }) ? v : 1;
}

// Only the pivot is mirrored. A scale factor is the same in both coordinate systems, so it passes
// unchanged here and in the other scale methods.
void PdfToken::ScaleX(QPointF p, qreal s) {
  Guarded("ScaleX", [&] { token_->ScaleX(p.x(), -p.y(), s); });
}

qreal PdfToken::GetScaleY() {
  double v = 1;
  return Guarded("GetScaleY", [&] { v = token_->GetScaleY(); }) ? v : 1;
}

void PdfToken::ScaleY(QPointF p, qreal s) {
  Guarded("ScaleY", [&] { token_->ScaleY(p.x(), -p.y(), s); });
}

void PdfToken::GetScale(qreal& sx, qreal& sy) {
  double x = 1, y = 1;
  if (!Guarded("GetScale", [&] { token_->GetScale(x, y); })) return;
  sx = x;
  sy = y;
}

void PdfToken::Scale(QPointF p, qreal sx, qreal sy) {
  Guarded("Scale", [&] { token_->Scale(p.x(), -p.y(), sx, sy); });
}

// For images and paths the library's skew axes are the other way round from the page view's.
qreal PdfToken::GetSkewX() {
  double v = 0;
  return Guarded("GetSkewX", [&] { v = token_->GetSkewY(); }) ? -v : 0;
}

void PdfToken::SkewX(QPointF p, qreal angle) {
  Guarded("SkewX", [&] { token_->SkewY(p.x(), -p.y(), -angle); });
}

qreal PdfToken::GetSkewY() {
  double v = 0;
  return Guarded("GetSkewY", [&] { v = token_->GetSkewX(); }) ? -v : 0;
}

void PdfToken::SkewY(QPointF p, qreal angle) {
  Guarded("SkewY", [&] { token_->SkewX(p.x(), -p.y(), -angle); });
}

// Exchanges the axes as well as the signs: a library skew of (5, 0) comes out as kx = 0 and ky =
// -5. Skew must stay the exact reverse of this.
void PdfToken::GetSkew(qreal& kx, qreal& ky) {
  double x = 0, y = 0;
  if (!Guarded("GetSkew", [&] { token_->GetSkew(x, y); })) return;
  kx = -y;
  ky = -x;
}

// The arguments are swapped on purpose: kx = 0, ky = -5 is sent as (5, 0), which GetSkew reads
// back as the same pair.
void PdfToken::Skew(QPointF p, qreal kx, qreal ky) {
  Guarded("Skew", [&] { token_->Skew(p.x(), -p.y(), -ky, -kx); });
}

// The shear methods negate their values but keep the axes in place, unlike the skew methods above.
void PdfToken::ShearX(QPointF p, qreal v) {
  Guarded("ShearX", [&] { token_->ShearX(p.x(), -p.y(), -v); });
}

void PdfToken::ShearY(QPointF p, qreal v) {
  Guarded("ShearY", [&] { token_->ShearY(p.x(), -p.y(), -v); });
}

void PdfToken::Shear(QPointF p, qreal a, qreal b) {
  Guarded("Shear", [&] { token_->Shear(p.x(), -p.y(), -a, -b); });
}

void PdfToken::FlattenTransformation() {
  Guarded("FlattenTransformation", [&] { token_->FlattenTransformation(); });
}

bool PdfToken::GuardedIsInside(qreal x, qreal y) {
  bool inside = false;
  return Guarded("IsInside", [&] { inside = token_->IsInside(x, -y); }) && inside;
}

QRectF PdfToken::GuardedBoundingRectangle() {
  Mosk::DAL::Rect r;
  if (!Guarded("GetBoundingRectangle", [&] { token_->GetBoundingRectangle(r); })) return QRectF();
  return PdfTokenSceneRect(r);
}

// On failure the matrix is reset to identity but the area keeps the caller's value, so the area
// should be initialised before the call.
void PdfToken::GuardedBoundingArea(QRectF& area, QTransform& matrix) {
  Mosk::DAL::Rect r;
  Mosk::Matrix m;
  if (!Guarded("GetBoundingArea", [&] { token_->GetBoundingArea(r, m); })) {
    matrix = QTransform();
    return;
  }
  area = PdfTokenSceneRect(r);
  matrix = PdfTokenToQt(m);
}

// The corners are stored before conversion, in the order x1, y1, x2, y2, and only after a
// successful read; a failure keeps the earlier ones.
QRectF PdfToken::CalculateBoundingRect() {
  if (!page_ || !page_->GetDocument()) return QRectF();
  Mosk::DAL::Rect r;
  if (!Guarded("CalculateBoundingRect", [&] { token_->GetBoundingRectangle(r); })) return QRectF();
  lastRect_[0] = r.x1, lastRect_[1] = r.y1, lastRect_[2] = r.x2, lastRect_[3] = r.y2;
  return PdfTokenSceneRect(r);
}

QVector<QPointF> PdfToken::GetPoints() { return points_; }

// All the parts are read under a single lock, so they describe one state of the token. The outputs
// are assigned only after every read has succeeded, so an exception leaves them untouched.
void PdfToken::CalculateBoundingArea(QRectF& area, qreal& rotation, qreal& scaleX, qreal& scaleY, qreal& skewX,
                                     qreal& skewY, qreal& translateX, qreal& translateY) {
  constexpr const char* kName = "Velmora::Kax::PdfToken::CalculateBoundingArea";
  Mosk::DAL::Rect r;
  Mosk::Matrix unused;
  double rot = 0, tx = 0, ty = 0, sx = 1, sy = 1, kx = 0, ky = 0;
  try {
    Locked([&] {
      token_->GetBoundingArea(r, unused);
      rot = token_->GetRotate();
      token_->GetTranslate(tx, ty);
      token_->GetScale(sx, sy);
      token_->GetSkew(kx, ky);
    });
  } catch (const Mosk::Error&) {
    // Passed on without a log line; only foreign exceptions are logged here, before they are
    // replaced by a library error that no longer carries their details.
    throw;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << "Unknown exception is caught";
    throw Mosk::Error(Mosk::ERR_UNKNOWN, kName, __LINE__);
  }
  area = PdfTokenSceneRect(r);
  // A library rotation of 30 with skew (5, 0) becomes rotation -30, skewX 0 and skewY -5.
  rotation = -rot;
  scaleX = sx;
  scaleY = sy;
  skewX = -ky;
  skewY = -kx;
  translateX = tx;
  translateY = -ty;
}

}  // namespace Velmora::Kax
