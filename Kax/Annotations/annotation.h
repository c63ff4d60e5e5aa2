#pragma once
// The application's model of one annotation of a PDF page, over the PDF library's annotation.
// The page is the model's Qt parent and deletes the models callers did not delete. Every call
// into the library takes the document lock; a failure is logged and answered with a default,
// and a setter that failed emits nothing. The model keeps no copy of any property.
//
// Rectangles are scene rectangles: page units with y downwards (x = left, y = -top).
//
// Beside the model, the pure geometry of annotations (line endings, squiggles, cloud arcs and
// text lines), in namespace Annotations.
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QLineF>
#include <QMetaType>
#include <QObject>
#include <QPainterPath>
#include <QPair>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>
#include <memory>

namespace Velmora::Mosk::DAL {
class Annotation;
}

namespace Velmora::Kax {

class IPage;
class MarkupAnnotation;
class StickyNoteAnnotation;

// What each model's GetType answers. 19 and 21 to 24 are free.
enum ANNOTATION_TYPE : int {
  AnnotationStickyNote = 0,
  AnnotationLink = 1,
  AnnotationFreeText = 2,
  AnnotationLine = 3,
  AnnotationSquare = 4,
  AnnotationCircle = 5,
  AnnotationPolygon = 6,
  AnnotationPolyLine = 7,
  AnnotationHighlight = 8,
  AnnotationUnderline = 9,
  AnnotationSquiggly = 10,
  AnnotationStrikeOut = 11,
  AnnotationStamp = 12,
  AnnotationCaret = 13,
  AnnotationInk = 14,
  AnnotationPopUp = 15,
  AnnotationFileAttachment = 16,
  AnnotationSound = 17,
  AnnotationMovie = 18,
  AnnotationScreen = 20,
  AnnotationBase = 25,
  AnnotationMarkupBase = 26,
  AnnotationTextMarkupBase = 27,
};

// One annotation flag, as its bit in F.
enum ANNOTATION_FLAGS : quint32 {
  AnnotationFlagInvisible = 1,
  AnnotationFlagHidden = 2,
  AnnotationFlagPrint = 4,
  AnnotationFlagNoZoom = 8,
  AnnotationFlagNoRotate = 16,
  AnnotationFlagNoView = 32,
  AnnotationFlagReadOnly = 64,
  AnnotationFlagLocked = 128,
  AnnotationFlagToggleNoView = 256,
  AnnotationFlagLockedContents = 512,
};

// The review or marked state of an annotation; StateNotSet when there is none.
enum StickyNoteState : int {
  StateNone = 0,
  StateMarked = 1,
  StateUnmarked = 2,
  StateAccepted = 3,
  StateRejected = 4,
  StateCancelled = 5,
  StateCompleted = 6,
  StateNotSet = 7,
};

// The state of a library state code; StateNotSet for a code outside 0 to 6.
StickyNoteState StickyNoteStateFromCode(std::int32_t code);

// Dash lengths (alternating dash and gap, page units) and a phase. (1, 0) with phase 0 is
// the solid pattern.
struct DashPattern {
  QVector<qreal> dashes;
  qreal phase = 0;

  bool operator==(const DashPattern& other) const { return dashes == other.dashes && phase == other.phase; }
  bool operator!=(const DashPattern& other) const { return !(*this == other); }
  static DashPattern Solid() { return DashPattern{{1.0, 0.0}, 0}; }
};

// Whether `pattern` draws as a solid line: exactly (1, 0), or a pattern a pen cannot take (no
// entries, more than 255, or an entry that is not a finite positive number).
bool IsSolidDashPattern(const DashPattern& pattern);
// Gives `pen` the pattern's dashes and phase, or the solid style when IsSolidDashPattern.
void ApplyDashPattern(QPen& pen, const DashPattern& pattern);

// The identity of an annotation: its page, its type code and its index on the page.
struct AnnotationInfo {
  quint32 pageNo = 0;
  int type = AnnotationBase;
  int index = -1;

  bool operator==(const AnnotationInfo& other) const {
    return pageNo == other.pageNo && type == other.type && index == other.index;
  }
  bool operator!=(const AnnotationInfo& other) const { return !(*this == other); }
  // By page, then index, then type.
  bool operator<(const AnnotationInfo& other) const;
};

class Annotation : public QObject {
  Q_OBJECT

 public:
  Annotation(std::shared_ptr<Mosk::DAL::Annotation> annotation, IPage* page);
  ~Annotation() override;

  // -1 when the library cannot tell.
  virtual int GetAnnotationIndex();
  virtual int GetType() const { return AnnotationBase; }
  virtual QString GetAnnotationName();
  virtual QString GetAnnotationContent();
  // What hovering the annotation shows: its text (Contents).
  virtual QString GetTooltipText() { return GetAnnotationContent(); }
  // M as local time; a library error reaches the caller.
  virtual QDateTime GetModificationDate();
  virtual bool IsTagged() const { return tagged_; }
  // Left and top of Rect as stored (y upwards); (0, 0) on failure.
  virtual QPointF GetPosition();
  // The annotation's rectangle in scene coordinates; a null rectangle on failure.
  virtual QRectF GetBoundingRect();
  // A library error reaches the caller.
  virtual bool GetFlag(ANNOTATION_FLAGS flag);
  // Whether the Locked flag (F 128) is set: the user may not move, resize or delete the
  // annotation. False when the library cannot read the flags (logged).
  bool IsLocked();
  // Transparent when the annotation has no colour or the library cannot read it.
  virtual QColor GetColor();
  // Whether the file gives the colour as an empty array (no border is drawn), which an
  // absent colour is not; false on failure.
  bool IsColorTransparent();
  // The solid pattern when the border has no dashes; the phase is always 0.
  virtual DashPattern GetBorderDashPattern();
  // 1 on failure.
  virtual qreal GetBorderLineWidth();

  // Each setter writes a changed value and emits its signal. Equal values emit only when
  // `force` is set. SetAnnotationContent and SetBoundingRect with `force` only emit, without
  // comparing or writing.
  virtual void SetAnnotationName(const QString& name, bool force = false);
  virtual void SetAnnotationContent(const QString& text, bool force = false);
  virtual void SetTagged(bool tagged) { tagged_ = tagged; }
  // A changed rectangle is written keeping the appearance when `keepAppearance` is set (a
  // move), else the appearance is dropped for readers to draw anew.
  virtual void SetBoundingRect(const QRectF& rect, bool force = false, bool keepAppearance = false);
  virtual void SetFlag(ANNOTATION_FLAGS flag, bool value, bool force = false);
  // A transparent colour removes C.
  virtual void SetColor(const QColor& color, bool force = false);
  // The phase is not stored, so a non-zero phase always counts as a change.
  virtual void SetBorderDashPattern(const DashPattern& pattern, bool force = false);
  virtual void SetBorderLineWidth(qreal width, bool force = false);
  // Moves the annotation by `offset` scene units.
  virtual void MoveBy(const QPointF& offset) = 0;

  // The zero-based page number; 0 when the library cannot tell.
  int GetPageNo();
  // StateNotSet when no reply carries a state.
  StickyNoteState GetAnnotationState();
  AnnotationInfo GetAnnotationInfo();
  // Records `state` in a state reply and announces it. Answers a new model of that reply,
  // owned by the page: a caller that does not keep it deletes it. A refused state or a
  // failure is logged, announces nothing and answers null.
  StickyNoteAnnotation* SetAnnotationState(StickyNoteState state);

  // One new model per markup annotation that replies to this one (GetReplays) or is grouped
  // with it (GetGroup), in the page's order; other subtypes are passed over. The vector is the
  // caller's, the models are the page's. A library error reaches the caller.
  std::shared_ptr<QVector<MarkupAnnotation*>> GetReplays();
  std::shared_ptr<QVector<MarkupAnnotation*>> GetGroup();
  // Equal for every model over one annotation of the file: walks along replies and groups
  // tell by it where they have been.
  const void* GetLibraryIdentity() const;

  const std::shared_ptr<Mosk::DAL::Annotation>& GetLibraryAnnotation() const { return annotation_; }
  IPage* GetPage() const { return page_; }

  // While one lives on the calling thread, a library failure inside any model's call is logged
  // and then thrown on to the caller instead of being answered with a default: an editing
  // command learns that its change did not happen.
  class ThrowingCalls {
   public:
    ThrowingCalls();
    ~ThrowingCalls();
    ThrowingCalls(const ThrowingCalls&) = delete;
    ThrowingCalls& operator=(const ThrowingCalls&) = delete;

   private:
    bool previous_;
  };

 signals:
  void AnnotationNameChanged(QString name);
  void AnnotationContentChanged(QString text);
  void AnnotationCoordinatesChanged(QRectF rect);
  void AnnotationFlagChanged(Velmora::Kax::ANNOTATION_FLAGS flag, bool value);
  void AnnotationColorChanged(QColor color);
  void AnnotationBorderDashPatternChanged(Velmora::Kax::DashPattern pattern);
  void AnnotationBorderLineWidthChanged(qreal width);
  void ReplayAdded(Velmora::Kax::MarkupAnnotation* reply);
  void StateChanged(Velmora::Kax::StickyNoteState state);

 protected:
  // Runs `call` under the page's document lock (unlocked when the page has no document). A
  // library error or any other exception is logged with the caller's source place and
  // `function`, and answered with false.
  bool CallLibrary(const char* sourceFile, int line, const char* function, const std::function<void()>& call);
  // The same without the lock.
  static bool CallLibraryUnlocked(const char* sourceFile, int line, const char* function,
                                  const std::function<void()>& call);
  // The move shared by the models whose only geometry is their rectangle: the rectangle
  // translated and written keeping the appearance; a zero offset only re-announces it.
  void TranslateBoundingRect(const QPointF& offset);

 private:
  std::shared_ptr<QVector<MarkupAnnotation*>> GetRelated(bool group);

  bool tagged_ = false;
  IPage* page_;
  std::shared_ptr<Mosk::DAL::Annotation> annotation_;
};

namespace Annotations {

// The line-ending shapes, numbered as the LE names.
enum LINE_ENDING_STYLE : int {
  LineEndingSquare = 0,
  LineEndingCircle = 1,
  LineEndingDiamond = 2,
  LineEndingOpenArrow = 3,
  LineEndingClosedArrow = 4,
  LineEndingNone = 5,
  LineEndingButt = 6,
  LineEndingROpenArrow = 7,
  LineEndingRClosedArrow = 8,
  LineEndingSlash = 9,
};

// `line` runs from the end P that carries the shape into the annotation's line; `w` is the
// line width and `e` an extra length (the shapes' size is 2w + e). A circle answers P and its
// size (d, d), d = 2w + 5.
QVector<QPointF> GetLineEndingPolygon(QLineF line, const LINE_ENDING_STYLE& style, const qreal& w, const qreal& e);
QPainterPath GetLineEndingPath(QLineF line, const LINE_ENDING_STYLE& style, const qreal& w, const qreal& e);
// The rectangle that holds a polyline with both endings, grown by `w`; null for fewer than
// two points.
QRectF GetLineEndingsBoundingRect(QVector<QPointF> points, LINE_ENDING_STYLE start, LINE_ENDING_STYLE end, qreal w);
// The saw-tooth of squiggly markup from `from`, running past `to`. Empty for equal points; the
// straight segment when it would take more than Limits::kMaxAnnotationPathElements elements.
QPainterPath GetSquigglyLinePath(const QPointF& from, const QPointF& to, const qreal& step, const qreal& amplitude);
// Appends the arcs of the cloudy edge from vertices[from] to vertices[to] (angles in 1/16
// degree). An edge that would take more than Limits::kMaxAnnotationPathElements arcs, or
// indices outside the list, append nothing.
void GetCloudArcs(const QVector<QPointF>& vertices, const unsigned& from, const int& to, const qreal& w,
                  bool joinPrevious, QVector<qreal>& startAngles, QVector<qreal>& spanAngles,
                  QVector<QRectF>& arcRects);
// The lines of `text` and their offsets: the first places the first baseline below the top,
// each further one is the step to the next line.
QVector<QPair<QString, QPointF>> SplitTextLines(QString text, QFont font);

}  // namespace Annotations

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Kax::DashPattern)
Q_DECLARE_METATYPE(Velmora::Kax::AnnotationInfo)
Q_DECLARE_METATYPE(Velmora::Kax::ANNOTATION_FLAGS)
Q_DECLARE_METATYPE(Velmora::Kax::StickyNoteState)
