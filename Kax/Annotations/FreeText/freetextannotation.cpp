#include "Kax/Annotations/FreeText/freetextannotation.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "Kax/Wrappers/ipage.h"
#include "Kax/Wrappers/ireadonlydoc.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/conversions.h"
#include "Kax/messageslogger.h"
#include "pdf/dal/freetext.h"
#include "pdf/error.h"

namespace Velmora::Kax {

namespace {

constexpr std::int32_t kFreeTextColorRgb = 30;
constexpr std::int32_t kFreeTextColorProfile = 3;

enum FreeTextColorKind { FreeTextLine, FreeTextText, FreeTextInterior };

Mosk::DAL::FreeText::RealList FreeTextColorComponents(const QColor& color) {
  if (color == QColor(Qt::transparent)) return {};
  return {color.redF(), color.greenF(), color.blueF()};
}

}  // namespace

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
      i += 2;
    }
  }
  return moved;
}

FreeTextAnnotation::FreeTextAnnotation(std::shared_ptr<Mosk::DAL::FreeText> annotation, IPage* page)
    : MarkupAnnotation(annotation, page), freeText_(std::move(annotation)) {}

FreeTextAnnotation::~FreeTextAnnotation() = default;

QRectF FreeTextAnnotation::GetTextEditRect() {
  const QRectF box = GetBoundingRect();
  // Top, bottom, left, right; all -1 when the annotation has no RD.
  Mosk::DAL::FreeText::Insets insets{-1, -1, -1, -1};
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::GetTextEditRect",
                   [&] { insets = freeText_->GetInnerIndent(); }))
    return box;
  if (insets[0] == -1 && insets[1] == -1 && insets[2] == -1 && insets[3] == -1) return box;
  return box.adjusted(insets[2], insets[0], -insets[3], -insets[1]);
}

QRectF FreeTextAnnotation::CacheTextEditRect() {
  textEditRect_ = GetTextEditRect();
  return textEditRect_;
}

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

void FreeTextAnnotation::SetCalloutCoordinates(const QVector<QPointF>& points, bool force) {
  if (force) {
    emit CalloutCoordinatesChanged(points);
    return;
  }
  if (GetCalloutCoordinates() == points) return;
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

Annotations::LINE_ENDING_STYLE FreeTextAnnotation::GetCalloutEndingStyle() {
  std::int32_t style = Annotations::LineEndingNone;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::GetCalloutEndingStyle",
                   [&] { style = freeText_->GetLineEndingStyle(); }))
    return Annotations::LineEndingNone;
  return Annotations::LINE_ENDING_STYLE(style);
}

QPainterPath FreeTextAnnotation::GetCalloutEndingPath() {
  QPainterPath path;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::GetCalloutEndingPath",
                   [&] { path = PathToQPainterPath(freeText_->GetLineEnding()); }))
    return QPainterPath();
  return path;
}

QColor FreeTextAnnotation::ReadColor(int which, const char* function, const QColor& failure) {
  Mosk::DAL::FreeText::RealList components;
  if (!CallLibrary(__FILE__, __LINE__, function, [&] {
        if (which == FreeTextLine)
          components = freeText_->GetLineColor(kFreeTextColorRgb, kFreeTextColorProfile);
        else if (which == FreeTextText)
          components = freeText_->GetTextColor(kFreeTextColorRgb, kFreeTextColorProfile);
        else
          components = freeText_->GetInteriorColor(kFreeTextColorRgb, kFreeTextColorProfile);
      }))
    return failure;
  if (components.empty()) return QColor(Qt::transparent);
  if (components.size() != 3) return failure;
  return QColor::fromRgbF(float(components[0]), float(components[1]), float(components[2]), 1.0f);
}

QColor FreeTextAnnotation::GetInteriorColor() {
  return ReadColor(FreeTextInterior, "Velmora::Kax::FreeTextAnnotation::GetInteriorColor",
                   QColor(Qt::transparent));
}

QColor FreeTextAnnotation::GetTextColor() {
  return ReadColor(FreeTextText, "Velmora::Kax::FreeTextAnnotation::GetTextColor", QColor());
}

void FreeTextAnnotation::ReadDefaultStyle(qreal* size, QColor* color) {
  *size = 12;
  *color = QColor(Qt::black);
  Mosk::String da;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::ReadDefaultStyle",
                   [&] { da = freeText_->GetDefaultAppearance(); }))
    return;
  const QStringList tokens = QString::fromLatin1(da.data(), qsizetype(da.size()))
                                 .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  QVector<double> operands;
  const auto unit = [](double v) { return float(std::clamp(v, 0.0, 1.0)); };
  for (const QString& token : tokens) {
    bool number = false;
    const double value = token.toDouble(&number);
    if (number) {
      operands.append(value);
      continue;
    }
    if (token == QLatin1String("Tf") && !operands.isEmpty() && operands.back() > 0 && operands.back() < 1000)
      *size = operands.back();
    else if (token == QLatin1String("g") && operands.size() >= 1)
      *color = QColor::fromRgbF(unit(operands.back()), unit(operands.back()), unit(operands.back()));
    else if (token == QLatin1String("rg") && operands.size() >= 3)
      *color = QColor::fromRgbF(unit(operands[operands.size() - 3]), unit(operands[operands.size() - 2]),
                                unit(operands.back()));
    else if (token == QLatin1String("k") && operands.size() >= 4) {
      const qsizetype n = operands.size();
      *color = QColor::fromCmykF(unit(operands[n - 4]), unit(operands[n - 3]), unit(operands[n - 2]),
                                 unit(operands[n - 1]))
                   .toRgb();
    }
    operands.clear();
  }
}

QColor FreeTextAnnotation::GetLineColor() {
  return ReadColor(FreeTextLine, "Velmora::Kax::FreeTextAnnotation::GetLineColor", QColor());
}

DashPattern FreeTextAnnotation::GetDashPattern() {
  Mosk::DAL::FreeText::DashPattern read;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::GetDashPattern",
                   [&] { read = freeText_->GetLineDashPattern(); }))
    return DashPattern{{}, 0};
  if (read.dashes.empty()) return DashPattern::Solid();
  return DashPattern{QVector<qreal>(read.dashes.begin(), read.dashes.end()), read.phase};
}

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

FreeTextLines FreeTextAnnotation::GetTextFromAppStream(bool* ok) {
  Mosk::DAL::FreeText::TextLines read;
  const bool done = CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::GetTextFromAppStream",
                                [&] { read = freeText_->GetTextFromApStream(); });
  if (ok) *ok = done;
  if (!done) return {};
  FreeTextLines lines;
  for (const auto& line : read) lines.append({QStringFromUtf8(line.text), QPointF(line.x, -line.y)});
  return lines;
}

void FreeTextAnnotation::SaveAppearanceStream(const QColor& lineColor, const QColor& interiorColor,
                                              const QColor& textColor, const QPainterPath& calloutEnding,
                                              const FreeTextLines& lines) {
  const auto line = FreeTextColorComponents(lineColor);
  const auto interior = FreeTextColorComponents(interiorColor);
  const auto text = FreeTextColorComponents(textColor);
  const Mosk::DAL::Path ending = QPainterPathToPath(calloutEnding);
  Mosk::DAL::FreeText::TextLines entries;
  for (const auto& [content, position] : lines)
    entries.push_back({QStringToUtf8(content), position.x(), -position.y()});
  if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::SaveAppearanceStream",
                  [&] { freeText_->SaveAppearanceStream(line, interior, text, ending, entries); }))
    emit AppearanceStreamChanged();
}

bool FreeTextAnnotation::ReadAppearance(AppearanceRead* read) {
  // Quiet reads: MoveBy logs one line of its own when any of them fails.
  const auto color = [](const Mosk::DAL::FreeText::RealList& components, QColor* out) {
    if (components.empty()) {
      *out = QColor(Qt::transparent);
      return true;
    }
    if (components.size() != 3) return false;
    *out = QColor::fromRgbF(float(components[0]), float(components[1]), float(components[2]), 1.0f);
    return true;
  };
  IPage* page = GetPage();
  LockableGuard guard(page ? page->GetDocument() : nullptr);
  try {
    if (!color(freeText_->GetLineColor(kFreeTextColorRgb, kFreeTextColorProfile), &read->lineColor))
      return false;
    if (!color(freeText_->GetInteriorColor(kFreeTextColorRgb, kFreeTextColorProfile), &read->interiorColor))
      return false;
    if (!color(freeText_->GetTextColor(kFreeTextColorRgb, kFreeTextColorProfile), &read->textColor))
      return false;
    read->ending = PathToQPainterPath(freeText_->GetLineEnding());
    for (const auto& line : freeText_->GetTextFromApStream())
      read->lines.append({QStringFromUtf8(line.text), QPointF(line.x, -line.y)});
  } catch (...) {
    return false;
  }
  return true;
}

void FreeTextAnnotation::MoveBy(const QPointF& offset) {
  if (std::abs(offset.x()) <= 1e-12 && std::abs(offset.y()) <= 1e-12) {
    emit AnnotationCoordinatesChanged(GetBoundingRect());
    emit TextEditRectChanged(GetTextEditRect());
    emit CalloutCoordinatesChanged(GetCalloutCoordinates());
    return;
  }
  AppearanceRead read;
  const bool readable = ReadAppearance(&read);
  SetBoundingRect(GetBoundingRect().translated(offset), false, true);
  QVector<QPointF> callout = GetCalloutCoordinates();
  for (QPointF& point : callout) point += offset;
  SetCalloutCoordinates(callout, false);
  if (readable) {
    if (!read.lines.isEmpty()) read.lines[0].second += offset;
    SaveAppearanceStream(read.lineColor, read.interiorColor, read.textColor,
                         TranslatedFreeTextPath(read.ending, offset), read.lines);
  } else {
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::FreeTextAnnotation::MoveBy"))
        << "the appearance cannot be read back, so it is moved as it is";
  }
  emit TextEditRectChanged(GetTextEditRect());
}

}  // namespace Velmora::Kax
