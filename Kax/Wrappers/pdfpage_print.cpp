// The form fields and annotations a printed PDF page shows over its content.
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "Kax/Annotations/annotation.h"
#include "Kax/Annotations/textmarkuplook.h"
#include "Kax/Wrappers/iabortevent.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/messageslogger.h"
#include "pdf/dal/annotation.h"
#include "pdf/dal/highlight.h"
#include "pdf/dal/page.h"
#include "pdf/dal/squiggly.h"
#include "pdf/dal/stickynote.h"
#include "pdf/dal/strikeout.h"
#include "pdf/error.h"
#include "pdf/render/pixarray.h"
#include "pdf/render/renderoptions.h"

namespace Velmora::Kax {

namespace {

// Calls `draw` with `image` as the library's pixels and the crop box it shows, the crop box over
// the whole image, bottom line last, as RenderArea draws the page; an entry skipped is logged.
template <class Draw>
void PdfPageOverlay(Mosk::DAL::Page& page, QImage* image, const char* name, const Draw& draw) {
  if (!image || image->isNull() || image->format() != QImage::Format_RGB888) return;
  try {
    const Mosk::DAL::Rect crop = page.GetCropBox();
    const double pageArea[4] = {crop.x1, crop.x2, crop.y1, crop.y2};
    Mosk::DAL::Rendering::PixArray pixels(image->bits(), image->width(), image->height(),
                                          Mosk::DAL::Rendering::kFormatRgb, 3, {}, nullptr, nullptr,
                                          -static_cast<std::int32_t>(image->bytesPerLine()));
    Mosk::DAL::Rendering::RenderOptions options;
    options.CallerFlag = true;
    draw(pixels, pageArea, options,
         [name](const Mosk::Error& error) { LogLine(BeginLogLine(__FILE__, __LINE__, name)) << error; });
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, name)) << error;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, name)) << "Some unknown exception is caught";
  }
}

// Logs the exception being handled under `name`.
void LogCaughtFailure(const char* name) {
  try {
    throw;
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, name)) << error;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, name)) << "Some unknown exception is caught";
  }
}

// The item type of a highlight, squiggly or strike-out handle; 0 for any other kind.
int TextMarkupLookType(const Mosk::DAL::Annotation& annotation) {
  if (dynamic_cast<const Mosk::DAL::Highlight*>(&annotation)) return AnnotationHighlight;
  if (dynamic_cast<const Mosk::DAL::Squiggly*>(&annotation)) return AnnotationSquiggly;
  if (dynamic_cast<const Mosk::DAL::StrikeOut*>(&annotation)) return AnnotationStrikeOut;
  return 0;
}

// Draws the text markup `annotation` (of item type `type`) without an appearance over `image`,
// the crop box over the whole image, as its item draws it on the page: per quadrilateral of
// QuadPoints, or over Rect when they are missing or not finite. Takes the document lock.
void PaintTextMarkupOver(Mosk::DAL::Page& page, IReadOnlyDoc* document, Mosk::DAL::TextMarkup& annotation,
                         int type, QImage* image) {
  constexpr const char* kName = "Velmora::Kax::PdfPage::RenderShownAnnotations";
  QVector<QPolygonF> quads;
  bool fromRect = false;
  QColor colour;
  try {
    LockableGuard guard(document);
    const Mosk::DAL::Rect crop = page.GetCropBox();
    const double width = crop.x2 - crop.x1, height = crop.y2 - crop.y1;
    if (!(width > 0) || !(height > 0)) return;
    const double sx = image->width() / width, sy = image->height() / height;
    const auto pixel = [&](double x, double y) { return QPointF((x - crop.x1) * sx, (crop.y2 - y) * sy); };
    const std::vector<double> numbers = annotation.GetQuadPoints();
    const bool finite = std::all_of(numbers.begin(), numbers.end(), [](double v) { return std::isfinite(v); });
    for (std::size_t i = 0; finite && i + 8 <= numbers.size(); i += 8)
      quads.append(QPolygonF({pixel(numbers[i], numbers[i + 1]), pixel(numbers[i + 2], numbers[i + 3]),
                              pixel(numbers[i + 4], numbers[i + 5]), pixel(numbers[i + 6], numbers[i + 7])}));
    fromRect = quads.isEmpty();
    if (fromRect) {
      const std::array<double, 4> r = annotation.GetCoordinates();
      const double left = std::min(r[0], r[2]), right = std::max(r[0], r[2]);
      const double bottom = std::min(r[1], r[3]), top = std::max(r[1], r[3]);
      quads.append(QPolygonF({pixel(left, top), pixel(right, top), pixel(left, bottom), pixel(right, bottom)}));
    }
    // Colours travel as RGB under the library's default conversion (format 30, profile 3).
    const Mosk::DAL::Annotation::RealList c = annotation.GetColor(30, 3);
    if (c.size() != 3) return;
    const double opacity = std::clamp(annotation.GetOpacity(), 0.0, 1.0);
    colour = QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]), float(opacity));
  } catch (...) {
    LogCaughtFailure(kName);
    return;
  }
  // Composition modes take effect on 32-bit images only.
  QImage canvas = image->convertToFormat(QImage::Format_RGB32);
  {
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    Annotations::PaintTextMarkupLook(&painter, type, quads, fromRect, colour);
  }
  *image = canvas.convertToFormat(QImage::Format_RGB888);
}

}  // namespace

void PdfPage::RenderPrintAnnotations(QImage* image) {
  constexpr const char* kName = "Velmora::Kax::PdfPage::RenderPrintAnnotations";
  PdfPageOverlay(*page_, image, kName,
                 [this](const auto& pixels, const auto& area, const auto& options, const auto& skipped) {
                   page_->RenderPrintableAnnotations(pixels, area, options, skipped);
                 });
  if (!image || image->isNull() || image->format() != QImage::Format_RGB888) return;
  // The library writes no look for a highlight, squiggly or strike-out without an appearance:
  // paper shows the marks the page and the thumbnails draw for them.
  Mosk::DAL::Page::AnnotationHandles listed;
  try {
    LockableGuard guard(document_);
    listed = page_->EnumerateAnnotations();
  } catch (...) {
    LogCaughtFailure(kName);
    return;
  }
  for (const std::shared_ptr<Mosk::DAL::Annotation>& annotation : listed) {
    int markupLook = 0;
    try {
      LockableGuard guard(document_);
      if (!annotation->GetFlag(Mosk::DAL::Annotation::FLAG_PRINT) ||
          annotation->GetFlag(Mosk::DAL::Annotation::FLAG_HIDDEN))
        continue;
      markupLook = TextMarkupLookType(*annotation);
      if (!markupLook || page_->HasNormalAppearance(annotation)) continue;
    } catch (...) {
      LogCaughtFailure(kName);
      continue;
    }
    PaintTextMarkupOver(*page_, document_, static_cast<Mosk::DAL::TextMarkup&>(*annotation), markupLook, image);
  }
}

void PdfPage::RenderShownFormFields(QImage* image) {
  LockableGuard guard(document_);
  PdfPageOverlay(*page_, image, "Velmora::Kax::PdfPage::RenderShownFormFields",
                 [this](const auto& pixels, const auto& area, const auto& options, const auto& skipped) {
                   page_->RenderShownFormFields(pixels, area, options, skipped);
                 });
}

void PdfPage::RenderShownAnnotations(QImage* image, const std::shared_ptr<IAbortEvent>& abortEvent) {
  constexpr const char* kName = "Velmora::Kax::PdfPage::RenderShownAnnotations";
  if (!image || image->isNull() || image->format() != QImage::Format_RGB888) return;
  Mosk::DAL::Page::AnnotationHandles listed;
  try {
    LockableGuard guard(document_);
    listed = page_->EnumerateAnnotations();
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << error;
    return;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << "Some unknown exception is caught";
    return;
  }
  for (const std::shared_ptr<Mosk::DAL::Annotation>& annotation : listed) {
    if (abortEvent && abortEvent->IsAborted()) throw Mosk::Error(Mosk::ERR_ABORTED, kName, __LINE__);
    bool generated = false;
    int markupLook = 0;
    try {
      LockableGuard guard(document_);
      if (annotation->GetFlag(Mosk::DAL::Annotation::FLAG_HIDDEN) ||
          annotation->GetFlag(Mosk::DAL::Annotation::FLAG_NO_VIEW))
        continue;
      generated = !page_->HasNormalAppearance(annotation);
      if (generated) markupLook = TextMarkupLookType(*annotation);
      if (generated && !markupLook && !annotation->CanGenerateAppearance()) continue;
    } catch (const Mosk::Error& error) {
      LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << error;
      continue;
    } catch (...) {
      LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << "Some unknown exception is caught";
      continue;
    }
    if (markupLook) {
      PaintTextMarkupOver(*page_, document_, static_cast<Mosk::DAL::TextMarkup&>(*annotation), markupLook, image);
      continue;
    }
    QRect part;
    bool multiply = false;
    const QImage drawn = RenderAppearanceOver(annotation, *image, &part, &multiply, generated);
    if (drawn.isNull() || drawn.size() != part.size() || !image->rect().contains(part)) continue;
    for (int row = 0; row < part.height(); ++row) {
      uchar* target = image->scanLine(part.top() + row) + 3 * std::size_t(part.left());
      const uchar* source = drawn.constScanLine(row);
      if (!multiply) {
        std::memcpy(target, source, 3 * std::size_t(part.width()));
        continue;
      }
      for (int i = 0; i < 3 * part.width(); ++i) target[i] = uchar((int(target[i]) * int(source[i]) + 127) / 255);
    }
  }
}

bool PdfPage::HasAppearance(const std::shared_ptr<Mosk::DAL::Annotation>& annotation) {
  constexpr const char* kName = "Velmora::Kax::PdfPage::HasAppearance";
  if (!annotation) return false;
  try {
    LockableGuard guard(document_);
    return page_->HasNormalAppearance(annotation);
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << error;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << "Some unknown exception is caught";
  }
  return false;
}

namespace {

// Where the annotation's Rect lies in a page image of `size` (the whole crop box, as
// RenderArea draws it), rounded outwards and cut to the image, and the page area those
// pixels cover (x1, x2, y1, y2); false when the Rect misses the image. The look the library
// draws for a note without appearance (`generated`) is its icon's square instead.
bool AppearancePixels(Mosk::DAL::Page& page, Mosk::DAL::Annotation& annotation, QSize size, QRect* part,
                      double (&area)[4], bool generated) {
  const Mosk::DAL::Rect crop = page.GetCropBox();
  const double width = crop.x2 - crop.x1, height = crop.y2 - crop.y1;
  if (!(width > 0) || !(height > 0)) return false;
  std::array<double, 4> r = annotation.GetCoordinates();
  if (generated && dynamic_cast<const Mosk::DAL::StickyNote*>(&annotation))
    r = Mosk::DAL::Annotation::NoteIconRect({std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]),
                                             std::max(r[1], r[3])});
  // The image's top row is the crop box's top.
  const double sx = size.width() / width, sy = size.height() / height;
  const int left = std::max(0, int(std::floor((std::min(r[0], r[2]) - crop.x1) * sx)));
  const int right = std::min(size.width(), int(std::ceil((std::max(r[0], r[2]) - crop.x1) * sx)));
  const int top = std::max(0, int(std::floor((crop.y2 - std::max(r[1], r[3])) * sy)));
  const int bottom = std::min(size.height(), int(std::ceil((crop.y2 - std::min(r[1], r[3])) * sy)));
  if (right <= left || bottom <= top) return false;
  *part = QRect(left, top, right - left, bottom - top);
  area[0] = crop.x1 + left / sx;
  area[1] = crop.x1 + right / sx;
  area[2] = crop.y2 - bottom / sy;
  area[3] = crop.y2 - top / sy;
  return true;
}

// Draws the annotation's appearance over `image` (RGB888), which covers `area` of the page.
bool DrawAppearanceOnto(Mosk::DAL::Page& page, const std::shared_ptr<Mosk::DAL::Annotation>& annotation,
                        QImage* image, const double (&area)[4], bool generated) {
  Mosk::DAL::Rendering::PixArray target(image->bits(), image->width(), image->height(),
                                        Mosk::DAL::Rendering::kFormatRgb, 3, {}, nullptr, nullptr,
                                        -static_cast<std::int32_t>(image->bytesPerLine()));
  Mosk::DAL::Rendering::RenderOptions options;
  return generated ? page.RenderGeneratedAppearance(annotation, target, area, options)
                   : page.RenderAnnotationAppearance(annotation, target, area, options);
}

}  // namespace

QImage PdfPage::RenderAppearanceOver(const std::shared_ptr<Mosk::DAL::Annotation>& annotation,
                                     const QImage& pageImage, QRect* pixels, bool* multiply,
                                     bool generated) {
  constexpr const char* kName = "Velmora::Kax::PdfPage::RenderAppearanceOver";
  if (!annotation || pageImage.isNull()) return QImage();
  try {
    LockableGuard guard(document_);
    QRect part;
    double area[4] = {};
    if (!AppearancePixels(*page_, *annotation, pageImage.size(), &part, area, generated)) return QImage();
    const bool multiplies = !generated && page_->AppearanceMultiplies(annotation);
    QImage image = pageImage.copy(part).convertToFormat(QImage::Format_RGB888);
    if (multiplies) image.fill(Qt::white);
    if (!DrawAppearanceOnto(*page_, annotation, &image, area, generated)) return QImage();
    if (pixels) *pixels = part;
    if (multiply) *multiply = multiplies;
    return image;
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << error;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << "Some unknown exception is caught";
  }
  return QImage();
}

QImage PdfPage::RenderAppearanceLayer(const std::shared_ptr<Mosk::DAL::Annotation>& annotation, QSize pageSize,
                                      QRect* pixels, bool* multiply) {
  constexpr const char* kName = "Velmora::Kax::PdfPage::RenderAppearanceLayer";
  if (!annotation || pageSize.isEmpty()) return QImage();
  try {
    LockableGuard guard(document_);
    QRect part;
    double area[4] = {};
    if (!AppearancePixels(*page_, *annotation, pageSize, &part, area, false)) return QImage();
    const bool multiplies = page_->AppearanceMultiplies(annotation);
    QImage white(part.size(), QImage::Format_RGB888);
    white.fill(Qt::white);
    if (!DrawAppearanceOnto(*page_, annotation, &white, area, false)) return QImage();
    if (pixels) *pixels = part;
    if (multiply) *multiply = multiplies;
    if (multiplies) return white;
    // Drawn once over black and once over white, a pixel the appearance covers by a part a
    // in colour c reads a·c and a·c + (1 − a)·255: a is what the two do not share, and the
    // one over black is the colour already multiplied by it.
    QImage black(part.size(), QImage::Format_RGB888);
    black.fill(Qt::black);
    if (!DrawAppearanceOnto(*page_, annotation, &black, area, false)) return QImage();
    QImage layer(part.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < part.height(); ++y) {
      const uchar* over = white.constScanLine(y);
      const uchar* under = black.constScanLine(y);
      auto* out = reinterpret_cast<QRgb*>(layer.scanLine(y));
      for (int x = 0; x < part.width(); ++x, over += 3, under += 3) {
        int alpha = 0;
        for (int c = 0; c < 3; ++c) alpha = std::max(alpha, 255 - (int(over[c]) - int(under[c])));
        alpha = std::clamp(alpha, 0, 255);
        out[x] = qRgba(std::min<int>(under[0], alpha), std::min<int>(under[1], alpha), std::min<int>(under[2], alpha),
                       alpha);
      }
    }
    return layer;
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << error;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << "Some unknown exception is caught";
  }
  return QImage();
}

}  // namespace Velmora::Kax
