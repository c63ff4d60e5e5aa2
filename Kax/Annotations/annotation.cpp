/*
 * Wraps a library annotation as a Qt object and computes the geometry of line endings, squiggles,
 * cloud borders and text lines. Property access mostly runs through CallLibrary, which holds the
 * document's guard, logs exceptions and turns them into a false result, for which getters return a
 * fallback. Setters compare with the stored value, write, and emit their signal after success. The
 * geometry functions at the end touch no annotation and work only on the values passed in.
 */
#include "Kax/Annotations/annotation.h"

#include <QFontMetricsF>
#include <cmath>
#include <tuple>

#include "Kax/Annotations/StickyNote/stickynoteannotation.h"
#include "Kax/Annotations/annotationfactory.h"
#include "Kax/Annotations/markupannotation.h"
#include "Kax/Wrappers/ipage.h"
#include "Kax/Wrappers/ireadonlydoc.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/conversions.h"
#include "Kax/geometry.h"
#include "Kax/limits.h"
#include "Kax/messageslogger.h"
#include "pdf/dal/annotation.h"
#include "pdf/dal/page.h"
#include "pdf/dal/stickynote.h"
#include "pdf/error.h"

namespace Velmora::Kax {

namespace {

// Colours travel as RGB under the library's default conversion.
constexpr std::int32_t kColorFormatRgb = 30;
constexpr std::int32_t kColorProfile = 3;
// A dash count is an 8-bit number wherever patterns are stored.
constexpr int kMaxDashEntries = 255;

// Registration lets these types travel in queued signals and by name. The static local makes it
// run once, however many annotations are constructed.
void RegisterAnnotationMetaTypes() {
  static const bool registered = [] {
    qRegisterMetaType<DashPattern>("Velmora::Kax::DashPattern");
    qRegisterMetaType<AnnotationInfo>("Velmora::Kax::AnnotationInfo");
    qRegisterMetaType<ANNOTATION_FLAGS>("Velmora::Kax::ANNOTATION_FLAGS");
    qRegisterMetaType<StickyNoteState>("Velmora::Kax::StickyNoteState");
    return true;
  }();
  (void)registered;
}

QDateTime DateTimeFromFields(const Mosk::DAL::DateFields& fields) {
  return QDateTime(QDate(fields.year, fields.month, fields.day), QTime(fields.hour, fields.minute, fields.second, 0));
}

}  // namespace

// Decides whether a pattern can be drawn as dashes at all. One zero, negative or non-finite entry
// makes the whole pattern solid: {3, 2} is dashed, while {3, 0} is solid.
bool IsSolidDashPattern(const DashPattern& pattern) {
  if (pattern.dashes.isEmpty() || pattern.dashes.size() > kMaxDashEntries) return true;
  if (pattern.dashes.size() == 2 && pattern.dashes[0] == 1.0 && pattern.dashes[1] == 0.0) return true;
  for (qreal dash : pattern.dashes)
    if (!std::isfinite(dash) || dash <= 0) return true;
  return !std::isfinite(pattern.phase);
}

void ApplyDashPattern(QPen& pen, const DashPattern& pattern) {
  if (IsSolidDashPattern(pattern)) {
    pen.setStyle(Qt::SolidLine);
    return;
  }
  // QPen reads its list as alternating dashes and gaps and needs an even number of entries, so an
  // odd pattern is evened out first.
  const std::vector<double> even =
      MakeDashPatternEven(std::vector<double>(pattern.dashes.begin(), pattern.dashes.end()));
  pen.setDashPattern(QList<qreal>(even.begin(), even.end()));
  pen.setDashOffset(pattern.phase);
}

// Sorts in document order: page 1, index 5 comes before page 2, index 0. The type only breaks
// ties.
bool AnnotationInfo::operator<(const AnnotationInfo& other) const {
  return std::tie(pageNo, index, type) < std::tie(other.pageNo, other.index, other.type);
}

// The page becomes the QObject parent, so it deletes this model when it is destroyed, unless the
// model is deleted earlier. The library object is shared and can outlive the model.
Annotation::Annotation(std::shared_ptr<Mosk::DAL::Annotation> annotation, IPage* page)
    : QObject(page), page_(page), annotation_(std::move(annotation)) {
  RegisterAnnotationMetaTypes();
}

Annotation::~Annotation() = default;

bool Annotation::CallLibrary(const char* sourceFile, int line, const char* function,
                             const std::function<void()>& call) {
  // The guard is created inside the callable, so a failure to take it is caught too, and it is
  // released before the exception is logged.
  return CallLibraryUnlocked(sourceFile, line, function, [&] {
    LockableGuard guard(page_ ? page_->GetDocument() : nullptr);
    call();
  });
}

namespace {

// One flag per thread: a ThrowingCalls scope changes how failures are reported on its own thread
// and leaves the others alone.
thread_local bool annotationCallsThrow = false;

}  // namespace

// The old value is saved before the flag is set, so scopes can nest: when an inner one ends, the
// outer one still makes calls throw.
Annotation::ThrowingCalls::ThrowingCalls() : previous_(annotationCallsThrow) { annotationCallsThrow = true; }

Annotation::ThrowingCalls::~ThrowingCalls() { annotationCallsThrow = previous_; }

// For calls that take the document guard themselves or need none. Failures are logged in either
// mode; inside a ThrowingCalls scope the exception then goes on to the caller, so code after a
// failed call runs only outside such a scope.
bool Annotation::CallLibraryUnlocked(const char* sourceFile, int line, const char* function,
                                     const std::function<void()>& call) {
  try {
    call();
    return true;
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(sourceFile, line, function)) << error;
    if (annotationCallsThrow) throw;
  } catch (...) {
    LogLine(BeginLogLine(sourceFile, line, function)) << "Some unknown exception is caught";
    if (annotationCallsThrow) throw;
  }
  return false;
}

int Annotation::GetAnnotationIndex() {
  int index = -1;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::Annotation::GetAnnotationIndex", [&] {
        index = static_cast<int>(annotation_->GetPage()->GetAnnotationIndex(annotation_));
      }))
    return -1;
  return index;
}

QString Annotation::GetAnnotationName() {
  Mosk::WString name;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::Annotation::GetAnnotationName",
                   [&] { name = annotation_->GetName(); }))
    return QString();
  return QStringFromWString(name);
}

QString Annotation::GetAnnotationContent() {
  Mosk::WString text;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::Annotation::GetAnnotationContent",
                   [&] { text = annotation_->GetContents(); }))
    return QString();
  return QStringFromWString(text);
}

// This getter does not catch: a library exception reaches the caller, unlike in the getters built
// on CallLibrary. The date's text form is dropped, and the fields are taken as local time with no
// milliseconds.
QDateTime Annotation::GetModificationDate() {
  Mosk::DAL::DateFields fields;
  Mosk::WString text;
  {
    LockableGuard guard(page_ ? page_->GetDocument() : nullptr);
    annotation_->GetModificationDate(fields, text);
  }
  return DateTimeFromFields(fields);
}

// Gives the left and top edges in PDF coordinates, unconverted, whereas GetBoundingRect converts
// to scene coordinates. The library's order is left, bottom, right, top, so {10, 20, 110, 70}
// gives (10, 70).
QPointF Annotation::GetPosition() {
  Mosk::DAL::Annotation::Rectangle rect{};
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::Annotation::GetPosition",
                   [&] { rect = annotation_->GetCoordinates(); }))
    return QPointF();
  return QPointF(rect[0], rect[3]);
}

QRectF Annotation::GetBoundingRect() {
  Mosk::DAL::Annotation::Rectangle rect{};
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::Annotation::GetBoundingRect",
                   [&] { rect = annotation_->GetCoordinates(); }))
    return QRectF();
  return PdfRectToSceneRect(PdfRect{rect[0], rect[1], rect[2], rect[3]});
}

// Lets library exceptions through, so callers that want a logged failure wrap it, as IsLocked and
// SetFlag do.
bool Annotation::GetFlag(ANNOTATION_FLAGS flag) {
  LockableGuard guard(page_ ? page_->GetDocument() : nullptr);
  return annotation_->GetFlag(flag);
}

bool Annotation::IsLocked() {
  bool locked = false;
  // The unlocked variant is enough here because GetFlag takes the document guard itself. On
  // failure the annotation counts as not locked.
  CallLibraryUnlocked(__FILE__, __LINE__, "Velmora::Kax::Annotation::IsLocked",
                      [&] { locked = GetFlag(AnnotationFlagLocked); });
  return locked;
}

QColor Annotation::GetColor() {
  Mosk::DAL::Annotation::RealList components;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::Annotation::GetColor",
                   [&] { components = annotation_->GetColor(kColorFormatRgb, kColorProfile); }))
    return QColor(Qt::transparent);
  // A colour without exactly three components, such as the empty list of an annotation with no
  // colour, reads as transparent.
  if (components.size() != 3) return QColor(Qt::transparent);
  return QColor::fromRgbF(float(components[0]), float(components[1]), float(components[2]), 1.0f);
}

bool Annotation::IsColorTransparent() {
  bool transparent = false;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::Annotation::IsColorTransparent",
                   [&] { transparent = annotation_->IsColorTransparent(); }))
    return false;
  return transparent;
}

DashPattern Annotation::GetBorderDashPattern() {
  Mosk::DAL::Annotation::RealList dashes;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::Annotation::GetBorderDashPattern",
                   [&] { dashes = annotation_->GetBorderDashPattern(); }))
    return DashPattern();
  // An empty list from the library means a solid line, while a failed read returns a
  // default-constructed pattern. The phase is not read and keeps its default.
  if (dashes.empty()) return DashPattern::Solid();
  DashPattern pattern;
  const std::size_t count = std::min<std::size_t>(dashes.size(), kMaxDashEntries);
  pattern.dashes = QVector<qreal>(dashes.begin(), dashes.begin() + static_cast<std::ptrdiff_t>(count));
  return pattern;
}

qreal Annotation::GetBorderLineWidth() {
  double width = 1.0;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::Annotation::GetBorderLineWidth",
                   [&] { width = annotation_->GetBorderLineWidth(); }))
    return 1.0;
  return width;
}

// With `force`, the signal is sent even if the name is unchanged, but the library is still not
// written to in that case.
void Annotation::SetAnnotationName(const QString& name, bool force) {
  if (GetAnnotationName() == name) {
    if (force) emit AnnotationNameChanged(name);
    return;
  }
  const Mosk::WString wide = QStringToWString(name);
  if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::Annotation::SetAnnotationName",
                  [&] { annotation_->SetName(wide); }))
    emit AnnotationNameChanged(name);
}

// Here `force` means announce only: the text is emitted without being compared or stored. That
// differs from SetAnnotationName, where a forced call still writes a changed value.
void Annotation::SetAnnotationContent(const QString& text, bool force) {
  if (force) {
    emit AnnotationContentChanged(text);
    return;
  }
  if (GetAnnotationContent() == text) return;
  const Mosk::WString wide = QStringToWString(text);
  if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::Annotation::SetAnnotationContent",
                  [&] { annotation_->SetContents(wide); }))
    emit AnnotationContentChanged(text);
}

// As with the contents, `force` only announces the rectangle and writes nothing. Otherwise the
// scene rectangle is converted to PDF edges, and listeners get the scene rectangle back as it was
// passed in.
void Annotation::SetBoundingRect(const QRectF& rect, bool force, bool keepAppearance) {
  if (force) {
    emit AnnotationCoordinatesChanged(rect);
    return;
  }
  if (!(GetBoundingRect() != rect)) return;
  const PdfRect pdf = SceneRectToPdfRect(rect);
  const Mosk::DAL::Annotation::Rectangle coordinates{pdf.left, pdf.bottom, pdf.right, pdf.top};
  if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::Annotation::SetBoundingRect",
                  [&] { annotation_->SetCoordinates(coordinates, keepAppearance); }))
    emit AnnotationCoordinatesChanged(rect);
}

// The current value is read inside CallLibrary because GetFlag can throw; if that read fails,
// nothing is written or emitted.
void Annotation::SetFlag(ANNOTATION_FLAGS flag, bool value, bool force) {
  bool current = false;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::Annotation::SetFlag", [&] { current = GetFlag(flag); }))
    return;
  if (current == value) {
    if (force) emit AnnotationFlagChanged(flag, value);
    return;
  }
  if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::Annotation::SetFlag",
                  [&] { annotation_->SetFlag(flag, value); }))
    emit AnnotationFlagChanged(flag, value);
}

void Annotation::SetColor(const QColor& color, bool force) {
  if (!(GetColor() != color)) {
    if (force) emit AnnotationColorChanged(color);
    return;
  }
  std::size_t count = 0;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::Annotation::SetColor",
                   [&] { count = annotation_->GetColor(kColorFormatRgb, kColorProfile).size(); }))
    return;
  Mosk::DAL::Annotation::RealList components;
  // Transparent is written as an empty component list, which GetColor reads back as transparent.
  // Alpha is not stored, so only red, green and blue reach the library.
  if (color != QColor(Qt::transparent) && (count == 3 || count == 0))
    components = {color.redF(), color.greenF(), color.blueF()};
  if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::Annotation::SetColor",
                  [&] { annotation_->SetColor(kColorFormatRgb, kColorProfile, components); }))
    emit AnnotationColorChanged(color);
}

void Annotation::SetBorderDashPattern(const DashPattern& pattern, bool force) {
  if (GetBorderDashPattern() == pattern) {
    if (force) emit AnnotationBorderDashPatternChanged(pattern);
    return;
  }
  // Entries past the 255th are cut off before writing. Only the dashes are passed to the library;
  // the phase is not.
  const qsizetype count = std::min<qsizetype>(pattern.dashes.size(), kMaxDashEntries);
  const Mosk::DAL::Annotation::RealList dashes(pattern.dashes.begin(), pattern.dashes.begin() + count);
  if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::Annotation::SetBorderDashPattern",
                  [&] { annotation_->SetBorderDashPattern(dashes); }))
    emit AnnotationBorderDashPatternChanged(pattern);
}

void Annotation::SetBorderLineWidth(qreal width, bool force) {
  if (GetBorderLineWidth() == width) {
    if (force) emit AnnotationBorderLineWidthChanged(width);
    return;
  }
  if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::Annotation::SetBorderLineWidth",
                  [&] { annotation_->SetBorderLineWidth(width); }))
    emit AnnotationBorderLineWidthChanged(width);
}

// A zero offset writes nothing but still announces the current rectangle. Any other offset keeps
// the size, so the library is asked to keep the existing appearance.
void Annotation::TranslateBoundingRect(const QPointF& offset) {
  if (offset == QPointF(0, 0)) {
    emit AnnotationCoordinatesChanged(GetBoundingRect());
    return;
  }
  SetBoundingRect(GetBoundingRect().translated(offset), false, true);
}

int Annotation::GetPageNo() {
  int number = 0;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::Annotation::GetPageNo",
                   [&] { number = annotation_->GetPageNumber(); }))
    return 0;
  return number;
}

// Relies on the states from StateNone to StateCompleted having consecutive values; a code outside
// that range becomes StateNotSet instead of an invalid enum value.
StickyNoteState StickyNoteStateFromCode(std::int32_t code) {
  return code >= StateNone && code <= StateCompleted ? StickyNoteState(code) : StateNotSet;
}

StickyNoteState Annotation::GetAnnotationState() {
  std::int32_t state = StateNotSet;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::Annotation::GetAnnotationState",
                   [&] { state = annotation_->GetAnnotationState(); }))
    return StateNotSet;
  return StickyNoteStateFromCode(state);
}

// The library returns the reply note that carries the state, and it is wrapped in a model owned by
// the page. StateChanged is emitted only once that model exists; on a logged failure the result is
// null.
StickyNoteAnnotation* Annotation::SetAnnotationState(StickyNoteState state) {
  StickyNoteAnnotation* reply = nullptr;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::Annotation::SetAnnotationState",
                   [&] { reply = new StickyNoteAnnotation(annotation_->SetAnnotationState(state), page_); }))
    return nullptr;
  emit StateChanged(state);
  return reply;
}

std::shared_ptr<QVector<MarkupAnnotation*>> Annotation::GetReplays() { return GetRelated(false); }

std::shared_ptr<QVector<MarkupAnnotation*>> Annotation::GetGroup() { return GetRelated(true); }

// The library's list is copied under the guard, and the models are built after its release.
// Annotations for which the factory gives no model are skipped. Exceptions are not caught here.
std::shared_ptr<QVector<MarkupAnnotation*>> Annotation::GetRelated(bool group) {
  auto models = std::make_shared<QVector<MarkupAnnotation*>>();
  std::vector<std::shared_ptr<Mosk::DAL::Annotation>> related;
  {
    LockableGuard guard(page_ ? page_->GetDocument() : nullptr);
    const auto listed = group ? annotation_->GetGroup() : annotation_->GetReplays();
    related.assign(listed.begin(), listed.end());
  }
  for (const auto& annotation : related)
    if (Annotation* model = CreateAnnotationModel(annotation, page_, AnnotationModelKinds::Markup))
      models->append(static_cast<MarkupAnnotation*>(model));
  return models;
}

const void* Annotation::GetLibraryIdentity() const { return annotation_->GetDictionary().GetRep(); }

// The parts are read by separate calls, each under its own guard. After logged failures the index
// is -1 and the page number 0.
AnnotationInfo Annotation::GetAnnotationInfo() {
  AnnotationInfo info;
  info.index = GetAnnotationIndex();
  info.type = GetType();
  info.pageNo = static_cast<quint32>(GetPageNo());
  return info;
}

namespace Annotations {

namespace {

// The segment from `p` at `angle` of length `length`, moved back by half of itself so that
// `p` lies at its middle.
QLineF CentredSegment(const QPointF& p, qreal angle, qreal length) {
  QLineF segment(p, p + QPointF(1, 0));
  segment.setAngle(angle);
  segment.setLength(length);
  const QPointF half(segment.dx() / 2, segment.dy() / 2);
  return segment.translated(-half);
}

// The normal starts at the line's first point, so moving it back by half its length centres it
// there. `extraAngle` tilts it, as the slash ending does by 20 degrees.
QLineF CentredNormal(const QLineF& line, qreal extraAngle, qreal length) {
  QLineF normal = line.normalVector();
  normal.setLength(length);
  normal.setAngle(normal.angle() + extraAngle);
  const QPointF half(normal.dx() / 2, normal.dy() / 2);
  return normal.translated(-half);
}

// Both arms start at the line's first point, which is the tip. With 30 and -30 they run back along
// the line; with 150 and 210 they point beyond its end, which reverses the arrow.
QVector<QPointF> ArrowPoints(const QLineF& line, qreal up, qreal down, qreal length) {
  QLineF u = line, d = line;
  u.setLength(length);
  u.setAngle(line.angle() + up);
  d.setLength(length);
  d.setAngle(line.angle() + down);
  return {u.p2(), line.p1(), d.p2()};
}

qreal CircleEndingSize(qreal w) { return 2 * w + 5; }

// Replaces the size entry a circle ending leaves last by the two corners of its square.
void CircleEndingCorners(QVector<QPointF>& points, qreal d) {
  if (points.size() < 2) return;
  const QPointF centre = points[points.size() - 2];
  points.back() = centre - QPointF(d, d);
  points.append(centre + QPointF(d, d));
}

}  // namespace

// The ending sits at the line's first point, so callers pass the line from the end being decorated
// inward. The size is 2 * w + e: a width of 2 with e = 9 gives 13.
QVector<QPointF> GetLineEndingPolygon(QLineF line, const LINE_ENDING_STYLE& style, const qreal& w, const qreal& e) {
  const qreal length = 2 * w + e;
  const QPointF p = line.p1();
  switch (style) {
    // Square and diamond are built from fixed angles and do not turn with the line. The corners
    // are listed in order around the shape, so that joining them does not cross it.
    case LineEndingSquare: {
      QLineF a = CentredSegment(p, 90, length);
      QLineF b = a;
      const QLineF normal = b.normalVector();
      const QPointF half(normal.dx() / 2, normal.dy() / 2);
      a.translate(-half);
      b.translate(half);
      return {a.p1(), a.p2(), b.p2(), b.p1()};
    }
    case LineEndingCircle: {
      const qreal d = CircleEndingSize(w);
      // The second entry is a size, not a point. Code that uses the result as an outline must
      // treat the circle separately, as both functions below do.
      return {p, QPointF(d, d)};
    }
    case LineEndingDiamond: {
      const QLineF a = CentredSegment(p, 90, length);
      const QLineF b = CentredSegment(p, 0, length);
      return {a.p1(), b.p1(), a.p2(), b.p2()};
    }
    case LineEndingOpenArrow:
    case LineEndingClosedArrow:
      return ArrowPoints(line, 30, -30, length);
    case LineEndingButt: {
      const QLineF normal = CentredNormal(line, 0, length);
      return {normal.p1(), normal.p2()};
    }
    case LineEndingROpenArrow:
    case LineEndingRClosedArrow:
      return ArrowPoints(line, 150, 210, length);
    case LineEndingSlash: {
      const QLineF normal = CentredNormal(line, 20, length);
      return {normal.p1(), normal.p2()};
    }
    default:
      return {};
  }
}

QPainterPath GetLineEndingPath(QLineF line, const LINE_ENDING_STYLE& style, const qreal& w, const qreal& e) {
  if (style == LineEndingCircle) {
    const qreal d = CircleEndingSize(w);
    return EllipsePath(QRectF(line.p1() - QPointF(d / 2, d / 2), QSizeF(d, d)));
  }
  const QVector<QPointF> points = GetLineEndingPolygon(line, style, w, e);
  QPainterPath path;
  if (points.isEmpty()) return path;
  path.moveTo(points[0]);
  for (qsizetype i = 1; i < points.size(); ++i) path.lineTo(points[i]);
  // Only the filled shapes are closed; open arrows, butts and slashes stay open strokes. A style
  // without points has already returned an empty path.
  if (style == LineEndingSquare || style == LineEndingDiamond || style == LineEndingClosedArrow ||
      style == LineEndingRClosedArrow)
    path.closeSubpath();
  return path;
}

// Collects the line's points and the points of both endings, then widens their box by w on each
// side. For (0,0) to (100,0), w = 2 and a closed arrow at the start only, the arms reach 6.5 up
// and down, so the box runs from (-2, -8.5) to (102, 8.5).
QRectF GetLineEndingsBoundingRect(QVector<QPointF> points, LINE_ENDING_STYLE start, LINE_ENDING_STYLE end, qreal w) {
  const qsizetype n = points.size();
  if (n < 2) return QRectF();
  const qreal extra = 9;
  QVector<QPointF> shapes = GetLineEndingPolygon(QLineF(points[0], points[1]), start, w, extra);
  if (start == LineEndingCircle) CircleEndingCorners(shapes, CircleEndingSize(w));
  // The last segment is passed reversed, so that its first point is the end of the line and the
  // shape faces outward.
  shapes += GetLineEndingPolygon(QLineF(points[n - 1], points[n - 2]), end, w, extra);
  if (end == LineEndingCircle) CircleEndingCorners(shapes, CircleEndingSize(w));
  points += shapes;
  return PolygonBoundingRect(QPolygonF(points)).adjusted(-w, -w, w, w);
}

QPainterPath GetSquigglyLinePath(const QPointF& from, const QPointF& to, const qreal& step, const qreal& amplitude) {
  QPainterPath path;
  if (from == to) return path;
  QLineF line(from, to);
  const double count = std::floor(line.length() / (step / 2));
  // A zero step makes the count infinite and a tiny one makes it huge; such input falls back to a
  // straight line instead of an endless loop or an oversized path.
  if (!std::isfinite(count) || count < 0 || count >= double(Limits::kMaxAnnotationPathElements)) {
    path.moveTo(from);
    path.lineTo(to);
    return path;
  }
  QLineF normal = line.normalVector();
  normal.setLength(amplitude);
  // The path starts on the +d side and its points then alternate between -d and +d, so `amplitude`
  // is the distance from the line to a peak, half the full height.
  const QPointF d(normal.dx(), normal.dy());
  path.moveTo(from + d);
  const auto n = static_cast<qint64>(count);
  for (qint64 i = 0; i < n; ++i) {
    QLineF g = line;
    g.setLength(step * qreal(i) + step * qreal((i % 2) + 1) / 2);
    path.lineTo(i % 2 ? g.p2() + d : g.p2() - d);
  }
  return path;
}

// Appends the arcs for one polygon edge to three parallel lists, where equal indexes describe the
// same arc. Angles are in sixteenths of a degree, as QPainter expects, so 1120 is 70 degrees. Bad
// indexes or too many arcs append nothing.
void GetCloudArcs(const QVector<QPointF>& vertices, const unsigned& from, const int& to, const qreal& w,
                  bool joinPrevious, QVector<qreal>& startAngles, QVector<qreal>& spanAngles,
                  QVector<QRectF>& arcRects) {
  if (from >= unsigned(vertices.size()) || to < 0 || to >= vertices.size()) return;
  const qreal r = w / 2 + 20;
  // Centres are three quarters of a radius apart, so neighbouring circles overlap. With w = 2 the
  // radius is 21 and the spacing 15.75; an edge of length 100 gets 6 arcs after the one at its
  // first vertex.
  const qreal s = 0.75 * r;
  const QPointF first = vertices[qsizetype(from)];
  const QLineF edge(first, vertices[to]);
  const double count = std::floor(edge.length() / s);
  if (!std::isfinite(count) || count < 0 || count + 1 > double(Limits::kMaxAnnotationPathElements)) return;
  qreal start = edge.angle() + 40;
  if (start >= 360) start -= 360;
  startAngles.append(16 * start);
  // The arc at a joined corner must reach round to the previous edge, so its span depends on the
  // angle between the two. An angle of 270 degrees gives 270 + 67 - 180 = 157 degrees, stored as
  // 2512. For vertex 0 the previous one is the last, which closes the polygon.
  if (joinPrevious) {
    const QPointF previous = vertices[from == 0 ? vertices.size() - 1 : qsizetype(from) - 1];
    spanAngles.append((edge.angleTo(QLineF(first, previous)) + 67 - 180) * 16);
  } else {
    spanAngles.append(1120);
  }
  arcRects.append(QRectF(first.x() - r, first.y() - r, 2 * r, 2 * r).normalized());
  const auto n = static_cast<qint64>(count);
  for (qint64 i = 1; i <= n; ++i) {
    QLineF along = edge;
    along.setLength(qreal(i) * s);
    startAngles.append(16 * start);
    spanAngles.append(1120);
    arcRects.append(QRectF(along.p2() - QPointF(r, r), QSizeF(2 * r, 2 * r)).normalized());
  }
}

QVector<QPair<QString, QPointF>> SplitTextLines(QString text, QFont font) {
  QVector<QPair<QString, QPointF>> lines;
  const QFontMetricsF metrics(font);
  const QStringList parts = text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QRectF box = metrics.boundingRect(parts[i]);
    // The first offset drops from the top of the text to its baseline; later ones hold the height
    // of that line alone, not a running total. Empty text still gives one entry.
    lines.append({parts[i], i == 0 ? QPointF(0, -box.top()) : QPointF(0, box.height())});
  }
  return lines;
}

}  // namespace Annotations

}  // namespace Velmora::Kax
