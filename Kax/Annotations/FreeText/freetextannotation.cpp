/*
 * Reads and writes a free text annotation through the PDF library and translates between its page
 * space, where y runs upwards, and the scene, where y runs downwards. Getters answer with a
 * default when the library call fails. Words' size and colour are looked for in the drawn
 * appearance first, then in the style strings, then in DA. Lines of text travel as pairs of
 * content and position in which the first position is a place and the later ones are steps from
 * the line before; LayOutFreeText builds that form, GetTextFromAppStream reads it and
 * SaveAppearanceStream takes it.
 */
#include "Kax/Annotations/FreeText/freetextannotation.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>

#include "Kax/Wrappers/ipage.h"
#include "Kax/Wrappers/ireadonlydoc.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/conversions.h"
#include "Kax/messageslogger.h"
#include "pdf/dal/freetext.h"
#include "pdf/error.h"

namespace Velmora::Kax {

// Name and dictionary stay together, so that what ReadTextStyle finds can go back through the look
// given to SaveAppearanceStream and the rewritten words keep their font.
struct FreeTextDrawnFont {
  Mosk::String name;
  Mosk::Sarn::SwapablePtr<Mosk::Sarn::Dictionary_Font> font;
};

namespace {

constexpr std::int32_t kFreeTextColorRgb = 30;
constexpr std::int32_t kFreeTextColorProfile = 3;

// Chooses which of the three library getters ReadColor calls.
enum FreeTextColorKind { FreeTextLine, FreeTextText, FreeTextInterior };

// An empty list stands for "no colour", the same meaning ReadColor gives it when reading.
// Otherwise only red, green and blue are passed on, so partial transparency is not stored.
Mosk::DAL::FreeText::RealList FreeTextColorComponents(const QColor& color) {
  if (!color.isValid() || color == QColor(Qt::transparent)) return {};
  return {color.redF(), color.greenF(), color.blueF()};
}

// `point` through `m`; with `linear` the translation is left out (an offset between points).
QPointF FreeTextMapped(const Mosk::Matrix& m, const QPointF& point, bool linear = false) {
  double x = 0, y = 0;
  m.Apply(point.x(), point.y(), x, y);
  // Under a pure move by e = 100, the offset (0, -14) comes out of Apply as (100, -14); taking e
  // and f off again gives (0, -14).
  if (linear) {
    x -= m.e;
    y -= m.f;
  }
  return QPointF(x, y);
}

// The size DS names ("font: Helvetica 9pt", "font-size: 9pt") and its colour ("color:#0000FF");
// 0 and invalid where it names none.
void FreeTextReadStyleString(const QString& ds, qreal* size, QColor* color) {
  *size = 0;
  *color = QColor();
  // The number has to be followed by "pt", so in "font: 400 9pt Helvetica" the weight is passed
  // over and 9 is taken. The search cannot cross a semicolon into the next property.
  static const QRegularExpression sizeIn(
      QStringLiteral("font(?:-size)?\\s*:[^;]*?(\\d+(?:\\.\\d+)?|\\.\\d+)\\s*pt"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch sized = sizeIn.match(ds);
  if (sized.hasMatch()) {
    const double value = sized.captured(1).toDouble();
    // A size outside 0 to 1000 is treated as not named, which lets the caller go on to its next
    // source.
    if (value > 0 && value < 1000) *size = value;
  }
  // What may stand before "color" excludes a hyphen, so "background-color:#FFFFFF" is not mistaken
  // for the text colour. The closing word boundary keeps the three-digit form from matching the
  // start of a longer run such as #12345.
  static const QRegularExpression colorIn(
      QStringLiteral("(?:^|[;\\s\"'])color\\s*:\\s*(#[0-9a-f]{6}|#[0-9a-f]{3})\\b"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch colored = colorIn.match(ds);
  if (colored.hasMatch()) *color = QColor(colored.captured(1));
}

}  // namespace

// Rebuilds the path element by element with the offset added to every point, control points
// included.
QPainterPath TranslatedFreeTextPath(const QPainterPath& path, const QPointF& offset) {
  QPainterPath moved;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element element = path.elementAt(i);
    const QPointF at = QPointF(element.x, element.y) + offset;
    if (element.isMoveTo()) {
      moved.moveTo(at);
    } else if (element.isLineTo()) {
      moved.lineTo(at);
    } else if (element.isCurveTo() && i + 2 < path.elementCount()) {
      const QPainterPath::Element second = path.elementAt(i + 1);
      const QPainterPath::Element end = path.elementAt(i + 2);
      moved.cubicTo(at, QPointF(second.x, second.y) + offset, QPointF(end.x, end.y) + offset);
      // A curve takes up three elements in a row: the first control point, then the second control
      // point and the end point. The last two have been used here, so the loop steps past them.
      i += 2;
    }
  }
  return moved;
}

// The base class is initialised before the member, so it gets its copy of the pointer before the
// move empties the parameter.
FreeTextAnnotation::FreeTextAnnotation(std::shared_ptr<Mosk::DAL::FreeText> annotation, IPage* page)
    : MarkupAnnotation(annotation, page), freeText_(std::move(annotation)) {}

FreeTextAnnotation::~FreeTextAnnotation() = default;

// Shrinks the bounding rectangle by the library's insets, or gives it whole when they are absent
// or cannot be read.
QRectF FreeTextAnnotation::GetTextEditRect() {
  const QRectF box = GetBoundingRect();
  // Top, bottom, left, right; all -1 when the annotation has no RD.
  Mosk::DAL::FreeText::Insets insets{-1, -1, -1, -1};
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::GetTextEditRect",
                   [&] { insets = freeText_->GetInnerIndent(); }))
    return box;
  if (insets[0] == -1 && insets[1] == -1 && insets[2] == -1 && insets[3] == -1) return box;
  // The insets come as top, bottom, left, right, while adjusted() wants left, top, right, bottom.
  // A box from (0, 0) to (100, 50) with insets 5, 3, 2, 4 becomes (2, 5) to (96, 47).
  return box.adjusted(insets[2], insets[0], -insets[3], -insets[1]);
}

// The kept rectangle is only as fresh as the last call; GetTextEditRect itself asks the library
// each time.
QRectF FreeTextAnnotation::CacheTextEditRect() {
  textEditRect_ = GetTextEditRect();
  return textEditRect_;
}

// The library's six numbers are up to three x, y pairs, with -1 for an unused place. The values
// 10, 20, 30, 40, -1, -1 give the scene points (10, -20) and (30, -40). A failed read looks the
// same as having no callout.
QVector<QPointF> FreeTextAnnotation::GetCalloutCoordinates() {
  Mosk::DAL::FreeText::Callout callout{-1, -1, -1, -1, -1, -1};
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::GetCalloutCoordinates",
                   [&] { callout = freeText_->GetCalloutCoordinates(); }))
    return {};
  QVector<QPointF> points;
  for (std::size_t i = 0; i + 1 < callout.size(); i += 2) {
    if (callout[i] == -1 || callout[i + 1] == -1) break;
    points.append(QPointF(callout[i], -callout[i + 1]));
  }
  return points;
}

// With `force` nothing is written: listeners are just told the given points, for instance to show
// them again. Otherwise unchanged points cause neither a write nor a signal.
void FreeTextAnnotation::SetCalloutCoordinates(const QVector<QPointF>& points, bool force) {
  if (force) {
    emit CalloutCoordinatesChanged(points);
    return;
  }
  if (GetCalloutCoordinates() == points) return;
  // Places not filled below keep -1, so two points leave the third pair unused and an empty list
  // clears all three.
  Mosk::DAL::FreeText::Callout callout{-1, -1, -1, -1, -1, -1};
  if (!points.isEmpty() && points.size() <= 3)
    for (int i = 0; i < points.size(); ++i) {
      callout[std::size_t(2 * i)] = points[i].x();
      callout[std::size_t(2 * i + 1)] = -points[i].y();
    }
  if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::SetCalloutCoordinates", [&] {
        freeText_->SetCalloutCoordinates(callout[0], callout[1], callout[2], callout[3], callout[4],
                                         callout[5]);
      }))
    emit CalloutCoordinatesChanged(points);
}

qreal FreeTextAnnotation::GetLineWidth() {
  qreal width = 1.0;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::GetLineWidth",
                   [&] { width = freeText_->GetLineWidth(); }))
    return 1.0;
  return width;
}

// The library's number is cast without a check, so the enum has to keep the same numbering as the
// library.
Annotations::LINE_ENDING_STYLE FreeTextAnnotation::GetCalloutEndingStyle() {
  std::int32_t style = Annotations::LineEndingNone;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::GetCalloutEndingStyle",
                   [&] { style = freeText_->GetLineEndingStyle(); }))
    return Annotations::LineEndingNone;
  return Annotations::LINE_ENDING_STYLE(style);
}

// Fetches the ending and the appearance's placement in one guarded call, so a failure of either
// gives an empty path rather than an ending in the wrong place.
QPainterPath FreeTextAnnotation::GetCalloutEndingPath() {
  QPainterPath path;
  Mosk::Matrix placement;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::GetCalloutEndingPath", [&] {
        path = PathToQPainterPath(freeText_->GetLineEnding());
        placement = freeText_->GetAppearancePlacement();
      }))
    return QPainterPath();
  if (placement.IsIdentity()) return path;
  // Where the ending shows: the appearance may have been placed on a moved rectangle.
  for (int i = 0; i < path.elementCount(); ++i) {
    // Moving every element, control points included, is enough because an affine map of a curve's
    // control points gives the mapped curve. Element types stay as they were.
    const QPainterPath::Element element = path.elementAt(i);
    const QPointF at = FreeTextMapped(placement, QPointF(element.x, element.y));
    path.setElementPositionAt(i, at.x(), at.y());
  }
  return path;
}

// There are three outcomes: no components means deliberately no colour and gives transparent,
// three give an opaque colour, and an exception or any other count gives `failure`. The caller
// picks `failure` to suit how it tells "unknown" from "none".
QColor FreeTextAnnotation::ReadColor(int which, const char* function, const QColor& failure) {
  Mosk::DAL::FreeText::RealList components;
  // An appearance that names no such colour is an answer, not a fault: the read never throws,
  // not even inside a command (whose items read the colours again as it runs).
  try {
    IPage* page = GetPage();
    // The guard lives inside the try block, so it is already destroyed when a handler below writes
    // its log line.
    LockableGuard guard(page ? page->GetDocument() : nullptr);
    if (which == FreeTextLine)
      components = freeText_->GetLineColor(kFreeTextColorRgb, kFreeTextColorProfile);
    else if (which == FreeTextText)
      components = freeText_->GetTextColor(kFreeTextColorRgb, kFreeTextColorProfile);
    else
      components = freeText_->GetInteriorColor(kFreeTextColorRgb, kFreeTextColorProfile);
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, function)) << error;
    return failure;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, function)) << "Some unknown exception is caught";
    return failure;
  }
  if (components.empty()) return QColor(Qt::transparent);
  if (components.size() != 3) return failure;
  return QColor::fromRgbF(float(components[0]), float(components[1]), float(components[2]), 1.0f);
}

// A fill that cannot be read is shown as no fill, so here failure and "none" look alike.
QColor FreeTextAnnotation::GetInteriorColor() {
  return ReadColor(FreeTextInterior, "Velmora::Kax::FreeTextAnnotation::GetInteriorColor",
                   QColor(Qt::transparent));
}

// Failure gives an invalid colour, which a caller can tell from the transparent one that means no
// colour is named.
QColor FreeTextAnnotation::GetTextColor() {
  return ReadColor(FreeTextText, "Velmora::Kax::FreeTextAnnotation::GetTextColor", QColor());
}

// Looks at DA alone, unlike ReadTextStyle, and always leaves a usable size and colour: 12 and
// black where DA gives none.
void FreeTextAnnotation::ReadDefaultStyle(qreal* size, QColor* color) {
  ReadDefaultAppearance(size, color);
  if (!(*size > 0)) *size = 12;
  if (!color->isValid()) *color = QColor(Qt::black);
}

// Goes through the sources from the most to the least telling, each filling only what is still
// missing: the words as drawn, DS, the annotation's text, DA, and last 12 and black. So a size may
// come from the appearance and the colour from DS. `font` may be null; otherwise it ends up null
// unless the appearance names a font.
void FreeTextAnnotation::ReadTextStyle(qreal* size, QColor* color,
                                       std::shared_ptr<const FreeTextDrawnFont>* font) {
  *size = 0;
  *color = QColor();
  if (font) font->reset();
  // What the appearance draws its words with, its size in page units.
  Mosk::DAL::FreeText::DrawnText drawn;
  Mosk::Matrix placement;
  if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::ReadTextStyle",
                  [&] {
                    drawn = freeText_->GetDrawnText();
                    placement = freeText_->GetAppearancePlacement();
                  }) &&
      drawn.drawsText) {
    // The placement may stretch or turn the appearance. The length of (c, d) is its vertical scale
    // whatever the turn: size 10 shows as 15 both for c = 0, d = 1.5 and for c = -1.5, d = 0.
    const double shown = drawn.fontSize * std::hypot(placement.c, placement.d);
    if (shown > 0 && shown < 1000) *size = shown;
    if (drawn.fill.size() == 3)
      *color = QColor::fromRgbF(float(drawn.fill[0]), float(drawn.fill[1]), float(drawn.fill[2]));
    if (font && drawn.font.IsNotNull())
      *font = std::make_shared<const FreeTextDrawnFont>(FreeTextDrawnFont{drawn.fontName, drawn.font});
  }
  // Then the style strings, DS and RC's.
  const auto styled = [&](const QString& style) {
    // Once both values are known the remaining style strings are not searched, so an earlier
    // source is never overruled.
    if (*size > 0 && color->isValid()) return;
    qreal named = 0;
    QColor namedColor;
    FreeTextReadStyleString(style, &named, &namedColor);
    if (!(*size > 0)) *size = named;
    if (!color->isValid()) *color = namedColor;
  };
  Mosk::String ds;
  if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::ReadTextStyle",
                  [&] { ds = freeText_->GetDefaultStyle(); }))
    styled(QStringFromUtf8(ds));
  styled(GetText());
  // DA tells how typed words are to look; it counts only where the file shows none.
  if (!drawn.drawsText && (!(*size > 0) || !color->isValid())) {
    qreal given = 0;
    QColor givenColor;
    ReadDefaultAppearance(&given, &givenColor);
    if (!(*size > 0)) *size = given;
    if (!color->isValid()) *color = givenColor;
  }
  if (!(*size > 0)) *size = 12;
  if (!color->isValid()) *color = QColor(Qt::black);
}

// A failed read counts as unturned, which makes GetTextFrame the identity.
int FreeTextAnnotation::GetRotation() {
  std::int32_t rotation = 0;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::GetRotation",
                   [&] { rotation = freeText_->GetRotation(); }))
    return 0;
  return rotation;
}

// Gives the transform between the annotation's rectangle and the upright frame its text is laid
// out in. Without rotation it is the identity, so callers can apply it without asking.
QTransform FreeTextAnnotation::GetTextFrame(const QRectF& rect) {
  const int rotation = GetRotation();
  if (rotation == 0) return QTransform();
  // The library's frame is in page space (y upwards); the scene's y runs downwards.
  const Mosk::Matrix m = Mosk::DAL::FreeText::RotatedTextFrame(
      {rect.left(), -rect.bottom(), rect.right(), -rect.top()}, rotation);
  // Scene and page differ by the sign of y on both sides of the map. That negates b and f (y going
  // out) and c (y coming in), while in d the two signs cancel and a and e never involve y.
  return QTransform(m.a, -m.b, -m.c, m.d, m.e, -m.f);
}

// Gathers what LayOutFreeText needs to set new words where the old ones stood. The starting values
// serve when the appearance gives no usable lines: at size 10 the first line is at (2, 12) and the
// lines are 12 apart.
FreeTextLayout FreeTextAnnotation::ReadTextLayout() {
  FreeTextLayout layout;
  ReadTextStyle(&layout.size, &layout.color);
  layout.first = QPointF(2, 2 + layout.size);
  layout.step = 1.2 * layout.size;
  // Where the appearance's first line stands in the box and how far apart its lines are, when
  // it gives them and they lie within reason.
  bool read = false;
  const FreeTextLines lines = GetTextFromAppStream(&read);
  if (!read || lines.isEmpty()) return layout;
  // The lines read above have already been through the text frame, so the edit rectangle has to go
  // through it too before the two are subtracted.
  const QRectF box = GetTextFrame(GetBoundingRect()).mapRect(GetTextEditRect());
  const QPointF first = lines[0].second - box.topLeft();
  // For a box 100 wide and 20 high at size 10, x is accepted from 0 up to but not including 50,
  // and y above 0 up to 30. Anything else keeps the default place.
  if (first.x() >= 0 && first.x() < box.width() / 2 && first.y() > 0 && first.y() <= box.height() + layout.size)
    layout.first = first;
  if (lines.size() > 1) {
    // The second entry already holds the step from the first line, so no subtraction is needed. At
    // size 10 a step from 8 to 30 is taken; one of 0, from two pieces on the same row, is ignored.
    const qreal step = lines[1].second.y();
    if (step >= 0.8 * layout.size && step <= 3 * layout.size) layout.step = step;
  }
  return layout;
}

// Replaces the colour in DA and leaves its other operators, such as the font, in their order. An
// invalid or fully transparent colour leaves DA as it is.
void FreeTextAnnotation::SetDefaultTextColor(const QColor& color) {
  if (!color.isValid() || color.alpha() == 0) return;
  Mosk::String da;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::SetDefaultTextColor",
                   [&] { da = freeText_->GetDefaultAppearance(); }))
    return;
  // DA's operators with their operands, the colour ones left out.
  const QStringList tokens = QString::fromLatin1(da.data(), qsizetype(da.size()))
                                 .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  QStringList kept;
  QStringList operands;
  for (const QString& token : tokens) {
    bool number = false;
    (void)token.toDouble(&number);
    // Operands come before their operator, so numbers and names wait here until the operator
    // decides whether they are kept.
    if (number || token.startsWith(u'/')) {
      operands << token;
      continue;
    }
    if (token != QLatin1String("g") && token != QLatin1String("rg") && token != QLatin1String("k"))
      kept << operands << token;
    // Cleared after dropped operators too; otherwise the numbers of a removed colour would be
    // handed to the next operator.
    operands.clear();
  }
  const QString rgb = QStringLiteral("%1 %2 %3 rg")
                          .arg(QString::number(color.redF(), 'g', 4), QString::number(color.greenF(), 'g', 4),
                               QString::number(color.blueF(), 'g', 4));
  // With red, "0 g /Helv 12 Tf" becomes "1 0 0 rg /Helv 12 Tf".
  kept.prepend(rgb);
  const QByteArray text = kept.join(u' ').toLatin1();
  // Avoids changing the document when the colour is already set. The comparison is by bytes, so a
  // DA that differs only in spacing is written anew.
  if (QByteArray(da.data(), qsizetype(da.size())) == text) return;
  (void)CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::SetDefaultTextColor", [&] {
    freeText_->SetDefaultAppearance(Mosk::String(text.constData(), std::size_t(text.size())));
  });
}

// Runs through DA as a small operand stack. A later operator overrules an earlier one, and what DA
// does not give stays 0 or invalid for the caller to fill in.
void FreeTextAnnotation::ReadDefaultAppearance(qreal* size, QColor* color) {
  *size = 0;
  *color = QColor();
  Mosk::String da;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::ReadDefaultAppearance",
                   [&] { da = freeText_->GetDefaultAppearance(); }))
    return;
  const QStringList tokens = QString::fromLatin1(da.data(), qsizetype(da.size()))
                                 .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  QVector<double> operands;
  // Keeps components in the range QColor expects: 1.2 counts as 1 and -0.5 as 0.
  const auto unit = [](double v) { return float(std::clamp(v, 0.0, 1.0)); };
  for (const QString& token : tokens) {
    bool number = false;
    const double value = token.toDouble(&number);
    if (number) {
      operands.append(value);
      continue;
    }
    // A size of 0, as in "/Helv 0 Tf", is passed over, so the caller's own fallback decides.
    if (token == QLatin1String("Tf") && !operands.isEmpty() && operands.back() > 0 && operands.back() < 1000)
      *size = operands.back();
    else if (token == QLatin1String("g") && operands.size() >= 1)
      *color = QColor::fromRgbF(unit(operands.back()), unit(operands.back()), unit(operands.back()));
    else if (token == QLatin1String("rg") && operands.size() >= 3)
      *color = QColor::fromRgbF(unit(operands[operands.size() - 3]), unit(operands[operands.size() - 2]),
                                unit(operands.back()));
    else if (token == QLatin1String("k") && operands.size() >= 4) {
      // The last four operands are the ones that belong to "k"; any before them are ignored, as
      // with the other operators.
      const qsizetype n = operands.size();
      *color = QColor::fromCmykF(unit(operands[n - 4]), unit(operands[n - 3]), unit(operands[n - 2]),
                                 unit(operands[n - 1]))
                   .toRgb();
    }
    // A font name such as /Helv is no number and clears the list too. That does no harm, because
    // in "/Helv 12 Tf" the size comes after the name.
    operands.clear();
  }
}

QColor FreeTextAnnotation::GetLineColor() {
  return ReadColor(FreeTextLine, "Velmora::Kax::FreeTextAnnotation::GetLineColor", QColor());
}

// A successful read without dashes means a solid line and gives DashPattern::Solid(); a failed one
// gives an empty pattern with phase 0.
DashPattern FreeTextAnnotation::GetDashPattern() {
  Mosk::DAL::FreeText::DashPattern read;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::GetDashPattern",
                   [&] { read = freeText_->GetLineDashPattern(); }))
    return DashPattern{{}, 0};
  if (read.dashes.empty()) return DashPattern::Solid();
  return DashPattern{QVector<qreal>(read.dashes.begin(), read.dashes.end()), read.phase};
}

// Writes without comparing with the present width, so setting the same value signals again; a
// failed write signals nothing. The dash pattern and ending style setters below work the same way.
void FreeTextAnnotation::SetLineWidth(qreal width) {
  if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::SetLineWidth",
                  [&] { freeText_->SetLineWidth(width); }))
    emit LineWidthChanged(width);
}

void FreeTextAnnotation::SetDashPattern(const DashPattern& pattern) {
  const Mosk::DAL::Annotation::RealList dashes(pattern.dashes.begin(), pattern.dashes.end());
  if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::SetDashPattern",
                  [&] { freeText_->SetLineDashPattern(dashes, pattern.phase); }))
    emit DashPatternChanged(pattern);
}

void FreeTextAnnotation::SetCalloutEndingStyle(Annotations::LINE_ENDING_STYLE style) {
  if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::SetCalloutEndingStyle",
                  [&] { freeText_->SetLineEndingStyle(std::int32_t(style)); }))
    emit CalloutEndingStyleChanged(style);
}

// `ok` tells a failed read from an appearance without text, as both return no lines. Positions go
// through the appearance's placement in page space, then the flip of y, then the text frame.
FreeTextLines FreeTextAnnotation::GetTextFromAppStream(bool* ok) {
  Mosk::DAL::FreeText::TextLines read;
  Mosk::Matrix placement;
  const bool done = CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::GetTextFromAppStream", [&] {
    read = freeText_->GetTextFromApStream();
    placement = freeText_->GetAppearancePlacement();
  });
  if (ok) *ok = done;
  if (!done) return {};
  const QTransform frame = GetTextFrame(GetBoundingRect());
  FreeTextLines lines;
  for (const auto& line : read) {
    // The first position is a place in the appearance, the others are steps between lines.
    const QPointF at = FreeTextMapped(placement, QPointF(line.x, line.y), !lines.isEmpty());
    const QPointF shown(at.x(), -at.y());
    // `lines` is still empty while the first entry is built, so that one is mapped as a place. For
    // the rest the mapped origin is subtracted, which takes out the frame's translation and leaves
    // a pure step.
    lines.append({QStringFromUtf8(line.text),
                  lines.isEmpty() ? frame.map(shown) : frame.map(shown) - frame.map(QPointF())});
  }
  return lines;
}

// Converts colours, ending and lines to the library's types and writes them in one call. Positions
// only have their y flipped; neither the placement nor the text frame applied by
// GetTextFromAppStream is undone here.
void FreeTextAnnotation::SaveAppearanceStream(const QColor& lineColor, const QColor& interiorColor,
                                              const QColor& textColor, const QPainterPath& calloutEnding,
                                              const FreeTextLines& lines, const FreeTextBoxLook& look) {
  const auto line = FreeTextColorComponents(lineColor);
  const auto interior = FreeTextColorComponents(interiorColor);
  const auto text = FreeTextColorComponents(textColor);
  const Mosk::DAL::Path ending = QPainterPathToPath(calloutEnding);
  Mosk::DAL::FreeText::TextLines entries;
  for (const auto& [content, position] : lines)
    entries.push_back({QStringToUtf8(content), position.x(), -position.y()});
  if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::SaveAppearanceStream",
                  [&] {
                    Mosk::DAL::FreeText::BoxStyle style;
                    style.fontSize = look.fontSize;
                    style.whiteWithoutFill = look.whiteWithoutFill;
                    style.border = look.border;
                    // Without a font in the look, the style's font fields stay as BoxStyle sets
                    // them up.
                    if (look.font) {
                      style.fontName = look.font->name;
                      style.font = look.font->font;
                    }
                    freeText_->SaveAppearanceStream(line, interior, text, ending, entries, style);
                  }))
    emit AppearanceStreamChanged();
}

// Moves rectangle, callout and edit area together. An offset of practically nothing writes nothing
// but still reports the present coordinates, so views that moved ahead can fall back into line.
void FreeTextAnnotation::MoveBy(const QPointF& offset) {
  if (std::abs(offset.x()) <= 1e-12 && std::abs(offset.y()) <= 1e-12) {
    emit AnnotationCoordinatesChanged(GetBoundingRect());
    emit TextEditRectChanged(GetTextEditRect());
    emit CalloutCoordinatesChanged(GetCalloutCoordinates());
    return;
  }
  // The appearance is kept as it is, whoever wrote it: readers place its BBox on the moved
  // rectangle, so the box shows at its new place what it showed before, in the same words,
  // size and colours.
  SetBoundingRect(GetBoundingRect().translated(offset), false, true);
  // The callout's points are positions of their own rather than offsets from the rectangle, so
  // they have to be shifted separately. Without a callout the list stays empty, equals the stored
  // one, and the call below does nothing.
  QVector<QPointF> callout = GetCalloutCoordinates();
  for (QPointF& point : callout) point += offset;
  SetCalloutCoordinates(callout, false);
  // The edit rectangle comes from the bounding rectangle and the insets, so it has moved without a
  // write of its own. It is reported only now that the rectangle is in place.
  emit TextEditRectChanged(GetTextEditRect());
}

namespace {

// `paragraph` broken into lines no wider than `width` (with a little room for rounding) by
// `measure`: at spaces, and inside a word only where the word alone is wider.
QStringList FreeTextWrapped(const QString& paragraph, qreal width, const std::function<qreal(const QString&)>& measure) {
  const auto fits = [&](const QString& text) { return measure(text) <= width; };
  QStringList lines;
  QString line;
  // Empty parts are kept, so two spaces in a row give an empty word between them and come back
  // when the words are joined.
  const QStringList words = paragraph.split(u' ');
  for (qsizetype i = 0; i < words.size(); ++i) {
    const QString candidate = i == 0 ? words[i] : line + u' ' + words[i];
    if (i == 0 || fits(candidate)) {
      line = candidate;
    } else {
      // The space at which the line breaks is dropped, and the next word starts the new line.
      lines << line;
      line = words[i];
    }
    // A word wider than the box alone is broken between its characters.
    while (!fits(line) && line.size() > 1) {
      // At least one character is taken each time, so the loop ends even when the width is 0. With
      // room for four letters, "abcdefghij" gives "abcd" and "efgh", and "ij" stays open for the
      // words that follow.
      qsizetype cut = 1;
      while (cut < line.size() && fits(line.left(cut + 1))) ++cut;
      lines << line.left(cut);
      line = line.mid(cut);
    }
  }
  // Added even when empty, so an empty paragraph still yields a line and blank lines in the text
  // survive.
  lines << line;
  return lines;
}

}  // namespace

// Breaks the text into lines for the box. Its height is not looked at, so long text runs on below
// the edge rather than being cut; empty text gives one empty line.
FreeTextLines LayOutFreeText(const QString& text, const QRectF& box, const FreeTextLayout& layout) {
  FreeTextLines lines;
  if (!(layout.size > 0)) return lines;
  // Helvetica measured at 100 pixels and scaled to the size, so that fractional sizes keep
  // their widths.
  QFont font(QStringLiteral("Helvetica"));
  font.setPixelSize(100);
  const QFontMetricsF metrics(font);
  // At size 9 the scale is 0.09, so an advance of 50 measured at 100 pixels counts as 4.5.
  const qreal scale = layout.size / 100;
  const auto measure = [&](const QString& part) { return metrics.horizontalAdvance(part) * scale; };
  // As wide as the box less the first line's indent on either side; a line may pass the edge
  // by a tenth of the size, which readers' own widths differ from ours by.
  const qreal width = std::max<qreal>(box.width() - 2 * layout.first.x(), 0) + 0.1 * layout.size;
  QString normal = text;
  // The pairs are replaced first; done the other way round, each "\r\n" would turn into two line
  // breaks.
  normal.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
  for (const QString& paragraph : normal.split(u'\n')) {
    for (const QString& line : FreeTextWrapped(paragraph, width, measure)) {
      // Only the very first line of the whole text gets a place. Later paragraphs go on with plain
      // steps, as SaveAppearanceStream expects.
      const QPointF at = lines.isEmpty() ? box.topLeft() + layout.first : QPointF(0, layout.step);
      lines.append({line, at});
    }
  }
  return lines;
}

}  // namespace Velmora::Kax
