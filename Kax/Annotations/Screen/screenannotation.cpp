/*
 * Reads and writes the border of a screen annotation and hands out its action. Values are not
 * cached: each getter asks the library again and returns a fixed fallback when the call fails. The
 * setters first compare with what their getter returns, write only a difference, and signal after
 * the write has succeeded.
 */
#include "Kax/Annotations/Screen/screenannotation.h"

#include <vector>

#include "Kax/Wrappers/Actions/pdfaction.h"
#include "Kax/Wrappers/ipage.h"
#include "Kax/Wrappers/ireadonlydoc.h"
#include "pdf/dal/screen.h"

namespace Velmora::Kax {

namespace {

// The colour format and option of the border colour's conversion: RGB components.
constexpr std::int32_t kScreenColorFormat = 30;
constexpr std::int32_t kScreenColorOption = 3;

}  // namespace

ScreenAnnotation::ScreenAnnotation(std::shared_ptr<Mosk::DAL::Screen> annotation, IPage* page)
    : Annotation(annotation, page), screen_(std::move(annotation)) {}

ScreenAnnotation::~ScreenAnnotation() { screen_.reset(); }

qreal ScreenAnnotation::GetBorderLineWidth() {
  double width = 0;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::ScreenAnnotation::GetBorderLineWidth",
                   [&] { width = screen_->GetBorderLineWidth(); }))
    return 0.0;
  return width;
}

void ScreenAnnotation::SetBorderLineWidth(qreal width, bool force) {
  // The comparison is exact: with a current width of 2, setting 2 writes nothing, while 2.5 is
  // written and then signalled.
  if (GetBorderLineWidth() == width) {
    if (force) emit BorderLineWidthChanged(width);
    return;
  }
  if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::ScreenAnnotation::SetBorderLineWidth",
                  [&] { screen_->SetBorderLineWidth(width); }))
    emit BorderLineWidthChanged(width);
}

BORDER_LINE_STYLE ScreenAnnotation::GetBorderStyle() {
  std::int32_t style = BorderStyleSolid;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::ScreenAnnotation::GetBorderStyle",
                   [&] { style = screen_->GetBorderStyle(); }))
    return BorderStyleSolid;
  // The range is checked before the cast, so a number outside the enum never reaches callers.
  return style >= BorderStyleDashed && style <= BorderStyleUnderline ? BORDER_LINE_STYLE(style)
                                                                     : BorderStyleSolid;
}

DashPattern ScreenAnnotation::GetLineDashPattern() {
  Mosk::DAL::DashPattern library;
  std::int32_t style = BorderStyleSolid;
  // Dashes and style are fetched in one call, so a failure of either drops both.
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::ScreenAnnotation::GetLineDashPattern", [&] {
        library = screen_->GetLineDashPattern();
        style = screen_->GetBorderStyle();
      }))
    return DashPattern{};
  // Dashes stored with any other style are ignored, so callers see a solid line.
  if (style != BorderStyleDashed) return DashPattern::Solid();
  DashPattern pattern;
  for (double dash : library.dashes) pattern.dashes.append(dash);
  // A phase means nothing without dashes, so a dashed border with an empty list keeps the default
  // phase.
  if (!pattern.dashes.isEmpty()) pattern.phase = library.phase;
  return pattern;
}

void ScreenAnnotation::SetLineDashPattern(const DashPattern& pattern, bool force) {
  // The getter reports every border that is not dashed as solid, so setting the solid pattern on
  // one counts as no change.
  if (GetLineDashPattern() == pattern) {
    if (force) emit LineDashPatternChanged(pattern);
    return;
  }
  // The library call takes the dashes as a std::vector, so they are copied over in the same order.
  const std::vector<double> dashes(pattern.dashes.begin(), pattern.dashes.end());
  if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::ScreenAnnotation::SetLineDashPattern",
                  [&] { screen_->SetLineDashPattern(dashes, pattern.phase); }))
    emit LineDashPatternChanged(pattern);
}

QColor ScreenAnnotation::GetLineColor() {
  std::vector<double> components;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::ScreenAnnotation::GetLineColor",
                   [&] { components = screen_->GetLineColor(kScreenColorFormat, kScreenColorOption); }))
    return QColor(Qt::transparent);
  // Checked before indexing, since a shorter list would be read past its end. Three components
  // such as 1, 0, 0 give opaque red.
  if (components.size() != 3) return QColor(Qt::transparent);
  return QColor::fromRgbF(float(components[0]), float(components[1]), float(components[2]), 1.0f);
}

PDFAction* ScreenAnnotation::GetAction() {
  std::shared_ptr<Mosk::DAL::Action> action;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::ScreenAnnotation::GetAction",
                   [&] { action = screen_->GetAction(); }))
    return nullptr;
  if (!action) return nullptr;
  // Without a page there is no document to pass on, and the action is created with null in its
  // place.
  QObject* document = GetPage() ? static_cast<QObject*>(GetPage()->GetDocument()) : nullptr;
  return PDFAction::Create(action, document);
}

}  // namespace Velmora::Kax
