#include "Kax/AcroForms/acroformfield.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Kax/Wrappers/Actions/pdfaction.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/conversions.h"
#include "Kax/geometry.h"
#include "Kax/limits.h"
#include "pdf/colorrgb.h"
#include "pdf/dal/action.h"
#include "pdf/dal/formfield.h"
#include "pdf/error.h"
#include "pdf/typed/dictionaryinteractiveformfield.h"
#include "pdf/typed/navigation/dictionaryadditionalactions.h"

namespace Velmora::Kax {

namespace {

using Library = Mosk::DAL::FormField;

// Library template numbers by GraphicsTemplates value (Custom is "none").
constexpr std::int32_t kLibraryTemplates[4] = {Library::AP_TEMPLATE_LIGHT_GRAY, Library::AP_TEMPLATE_GRAY,
                                               Library::AP_TEMPLATE_DARK_GRAY, Library::AP_TEMPLATE_NONE};

double AcroFormClampUnit(double value) { return std::clamp(value, 0.0, 1.0); }

bool AcroFormAlwaysText(int) { return true; }

// The field drawn over white (`onWhite`) and over black (`onBlack`) as one picture that keeps
// what the field leaves uncovered see-through: where both agree the field painted the pixel
// itself; where they differ, by how much says how much of the page shows. A field that covers
// every pixel keeps the picture over white as it is.
QImage AcroFormSeeThrough(const QImage& onWhite, const QImage& onBlack) {
  const int width = onWhite.width(), height = onWhite.height();
  bool opaque = true;
  for (int y = 0; opaque && y < height; ++y) {
    const uchar* w = onWhite.constScanLine(y);
    const uchar* b = onBlack.constScanLine(y);
    opaque = std::equal(w, w + width * 3, b);
  }
  if (opaque) return onWhite;
  QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y) {
    const uchar* w = onWhite.constScanLine(y);
    const uchar* b = onBlack.constScanLine(y);
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < width; ++x, w += 3, b += 3) {
      // Over black the pixel is the field's colour times its coverage: premultiplied already.
      int alpha = 0;
      for (int c = 0; c < 3; ++c) alpha = std::max(alpha, 255 - (int(w[c]) - int(b[c])));
      alpha = std::clamp(alpha, 0, 255);
      line[x] = qRgba(std::min<int>(b[0], alpha), std::min<int>(b[1], alpha), std::min<int>(b[2], alpha), alpha);
    }
  }
  return out;
}

// Whether a default appearance (DA) applies to the field: its own, an ancestor's or the form's.
// Many makers write none for radio buttons and check boxes; such a field draws in black at the
// automatic size, which is what its model then reads.
bool AcroFormHasTextSettings(Library& field) {
  try {
    field.GetDAStringValue();
    return true;
  } catch (const Mosk::Error& error) {
    if (error.GetCode() != Mosk::ERR_OBJECT_NOT_FOUND) throw;
  }
  return false;
}

}  // namespace

AcroFormField::AcroFormField(std::shared_ptr<Mosk::DAL::FormField> field, PdfPage* page, QObject* parent)
    : QObject(parent), page_(page), field_(std::move(field)) {
  Q_ASSERT(field_);
  GetSceneRect();
}

AcroFormField::~AcroFormField() {
  // The library's field holds typed handles whose reference counts it shares with the page and
  // the document's object table, and those counts are plain integers: the render thread copies
  // and drops handles of the same objects while it draws the page. The field therefore goes
  // under the document lock, as every other call into it does.
  LockableGuard guard(page_ ? page_->GetDocument() : nullptr);
  field_.reset();
}

QRectF AcroFormField::GetSceneRect() {
  LockableGuard guard(page_->GetDocument());
  PdfRect rect;
  field_->GetCoordinates(rect.left, rect.bottom, rect.right, rect.top);
  sceneRect_ = PdfRectToSceneRect(rect);
  return sceneRect_;
}

void AcroFormField::SetSceneRect(const QRectF& rect) {
  const PdfRect pdf = SceneRectToPdfRect(rect);
  LockableGuard guard(page_->GetDocument());
  field_->SetCoordinates(pdf.left, pdf.bottom, pdf.right, pdf.top);
  sceneRect_ = rect;
}

void AcroFormField::MoveBy(double dx, double dy) {
  LockableGuard guard(page_->GetDocument());
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  field_->GetCoordinates(x1, y1, x2, y2);
  field_->SetCoordinates(x1 + dx, y1 + dy, x2 + dx, y2 + dy);
}

void AcroFormField::SetSize(double width, double height) {
  LockableGuard guard(page_->GetDocument());
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  field_->GetCoordinates(x1, y1, x2, y2);
  if (width > -1) x2 = x1 + width;
  if (height > -1) y1 = y2 - height;
  field_->SetCoordinates(x1, y1, x2, y2);
}

void AcroFormField::MoveLeftEdgeTo(double x) {
  LockableGuard guard(page_->GetDocument());
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  field_->GetCoordinates(x1, y1, x2, y2);
  field_->SetCoordinates(x, y1, x2 - x1 + x, y2);
}

void AcroFormField::MoveBottomEdgeTo(double y) {
  LockableGuard guard(page_->GetDocument());
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  field_->GetCoordinates(x1, y1, x2, y2);
  field_->SetCoordinates(x1, y, x2, y2 - y1 + y);
}

QColor AcroFormField::GetTextColor() {
  LockableGuard guard(page_->GetDocument());
  if (!AcroFormHasTextSettings(*field_)) return QColor(0, 0, 0);
  const Mosk::ColorRGB color = field_->GetTextColor();
  const auto channel = [](float c) { return std::clamp(int(c * 255 + 0.5), 0, 255); };
  return QColor(channel(color.GetRed()), channel(color.GetGreen()), channel(color.GetBlue()), 255);
}

void AcroFormField::SetTextColor(const QColor& color) {
  const Mosk::ColorRGB rgb(float(AcroFormClampUnit(color.red() / 255.0)),
                           float(AcroFormClampUnit(color.green() / 255.0)),
                           float(AcroFormClampUnit(color.blue() / 255.0)));
  LockableGuard guard(page_->GetDocument());
  field_->SetTextColor(rgb);
}

float AcroFormField::GetTextSize() {
  LockableGuard guard(page_->GetDocument());
  if (!AcroFormHasTextSettings(*field_)) return 0;
  return field_->GetFontSize();
}

void AcroFormField::SetTextSize(double size) {
  LockableGuard guard(page_->GetDocument());
  field_->SetFontSize(float(size));
}

bool AcroFormField::GetFlag(int id) {
  LockableGuard guard(page_->GetDocument());
  return field_->GetFlag(id);
}

bool AcroFormField::IsHiddenOnScreen() {
  LockableGuard guard(page_->GetDocument());
  return field_->IsHiddenOnScreen();
}

void AcroFormField::SetFlag(int id, bool value) {
  LockableGuard guard(page_->GetDocument());
  field_->SetFlag(id, value);
}

AcroFormField::GraphicsTemplates AcroFormField::GetGraphicsTemplate() {
  std::int32_t stored = 0;
  {
    LockableGuard guard(page_->GetDocument());
    stored = field_->GetAppearanceTemplate();
  }
  for (unsigned value = LightGray; value < Custom; ++value) {
    if (kLibraryTemplates[value] == stored) return GraphicsTemplates(value);
  }
  return Custom;
}

void AcroFormField::SetGraphicsTemplate(GraphicsTemplates value) {
  const std::int32_t stored = value <= Custom ? kLibraryTemplates[value] : Library::AP_TEMPLATE_NONE;
  LockableGuard guard(page_->GetDocument());
  field_->SetAppearanceTemplate(stored);
}

QString AcroFormField::GetToolTip() {
  LockableGuard guard(page_->GetDocument());
  return QStringFromWString(field_->GetToolTip());
}

void AcroFormField::SetToolTip(const QString& text) {
  const Mosk::WString wide = QStringToWString(text);
  LockableGuard guard(page_->GetDocument());
  field_->SetToolTip(wide);
}

QString AcroFormField::GetPartialName() {
  LockableGuard guard(page_->GetDocument());
  return QStringFromWString(field_->GetPartialName());
}

QString AcroFormField::GetFullName() {
  LockableGuard guard(page_->GetDocument());
  return QStringFromWString(field_->GetName());
}

void AcroFormField::SetPartialName(const QString& name) {
  const Mosk::WString wide = QStringToWString(name);
  LockableGuard guard(page_->GetDocument());
  field_->SetPartialName(wide);
}

void AcroFormField::PrepareImages(double zoom, double scaleX, double scaleY, QVector<QImage>* images) {
  const QSize size = ImageSize(GetSceneRect(), page_->GetCropBox(), zoom, scaleX, scaleY);
  imageWidth_ = size.width();
  imageHeight_ = size.height();
  const qsizetype count = std::min<qsizetype>(3, images->size());
  for (qsizetype i = 0; i < count; ++i) {
    (*images)[i] = imageWidth_ > 0 ? QImage(imageWidth_, imageHeight_, QImage::Format_RGB888) : QImage();
  }
}

QSize AcroFormField::ImageSize(const QRectF& rect, const QRectF& crop, double zoom, double scaleX,
                               double scaleY) {
  // Sizes are worked out in doubles and 64 bits: a crafted rectangle must not overflow them.
  double width = std::round(rect.width() * scaleX * zoom);
  double height = std::round(rect.height() * scaleY * zoom);
  if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1) {
    width = 0;
    height = 0;
  } else {
    // No field image holds more pixels than the page's own image at this zoom, nor more than
    // any view image may; a larger one is drawn smaller and stretched over the field.
    const double pagePixels = std::max(1.0, std::round(crop.width() * scaleX * zoom)) *
                              std::max(1.0, std::round(crop.height() * scaleY * zoom));
    const double cap = std::min(pagePixels, double(Limits::kMaxViewImagePixels));
    if (width * height > cap) {
      const double factor = std::sqrt(cap / (width * height));
      width = std::max(1.0, std::floor(width * factor));
      height = std::max(1.0, std::floor(height * factor));
    }
  }
  return QSize(int(width), int(height));
}

void AcroFormField::RenderStates(double zoom, double scaleX, double scaleY, QVector<QImage>* images,
                                 bool (*withText)(int state), int onlyState) {
  LockableGuard guard(page_->GetDocument());
  PrepareImages(zoom, scaleX, scaleY, images);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  field_->GetCoordinates(x1, y1, x2, y2);
  const qsizetype count = std::min<qsizetype>(3, images->size());
  for (qsizetype i = 0; i < count; ++i) {
    QImage& image = (*images)[i];
    if (image.isNull()) continue;
    // Drawn twice, over white and over black, so that the page shows where the field paints
    // nothing: a field draws no fill its appearance does not ask for.
    QImage onBlack(image.size(), QImage::Format_RGB888);
    onBlack.fill(Qt::black);
    image.fill(Qt::white);
    for (QImage* target : {&image, &onBlack}) {
      Mosk::DAL::Rendering::PixArray pixels(target->bits(), target->width(), target->height(),
                                            Mosk::DAL::Rendering::kFormatRgb, 3, {}, nullptr, nullptr,
                                            -static_cast<std::int32_t>(target->bytesPerLine()));
      Mosk::DAL::Rendering::RenderOptions options;
      options.DrawText = withText(int(i));
      options.PaintBackground = false;
      field_->Render(std::int32_t(onlyState >= 0 ? onlyState : i), pixels, 0, x2 - x1, 0, y2 - y1, 0, options);
    }
    image = AcroFormSeeThrough(image, onBlack);
  }
}

void AcroFormField::Render(double zoom, double scaleX, double scaleY, QVector<QImage>* images) {
  RenderStates(zoom, scaleX, scaleY, images, AcroFormAlwaysText);
}

void AcroFormField::RenderAndNotify(double zoom, double scaleX, double scaleY, QVector<QImage>* images) {
  LockableGuard guard(page_->GetDocument());
  Render(zoom, scaleX, scaleY, images);
  emit PictureRendered();
}

void AcroFormField::ApplyProperties(const QMap<QString, QVariant>& properties) {
  // The template first: the library rebuilds the appearance with it for the keys after it.
  ApplyGraphicsTemplate(properties);
  for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
    const QString& key = it.key();
    const QVariant& value = it.value();
    bool converts = false;
    if (key == "ToolTip") {
      SetToolTip(value.toString());
    } else if (key == "Visibility") {
      SetFlag(FlagHidden, value.toBool());
    } else if (key == "ReadOnly") {
      SetFlag(FlagReadOnly, value.toBool());
    } else if (key == "Required") {
      SetFlag(FlagRequired, value.toBool());
    } else if (key == "TextSize") {
      const double size = value.toReal(&converts);
      if (converts) SetTextSize(size);
    } else if (key == "TextColor") {
      SetTextColor(value.value<QColor>());
    } else if (key == "Name") {
      SetPartialName(value.toString());
    }
  }
}

void AcroFormField::ApplyKindProperties(const QMap<QString, QVariant>& properties,
                                        const std::function<bool(const QString&, const QVariant&)>& handle) {
  QMap<QString, QVariant> rest = properties;
  if (ApplyGraphicsTemplate(properties)) rest.remove("GraphicsTemplates");
  for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
    if (handle(it.key(), it.value())) rest.remove(it.key());
  }
  AcroFormField::ApplyProperties(rest);
}

bool AcroFormField::ApplyGraphicsTemplate(const QMap<QString, QVariant>& properties) {
  const auto it = properties.constFind("GraphicsTemplates");
  if (it == properties.cend()) return false;
  bool converts = false;
  const unsigned stored = it.value().toUInt(&converts);
  if (converts) SetGraphicsTemplate(GraphicsTemplates(stored));
  return true;
}

PDFAction* AcroFormField::GetClickAction() {
  Mosk::DAL::ActionPtr action;
  {
    LockableGuard guard(GetPage()->GetDocument());
    Mosk::DAL::ActionDictionaryPtr source;
    for (const Mosk::DAL::FieldPtr* dictionary :
         {&field_->GetWidgetDictionary(), &field_->GetFieldDictionary()}) {
      if (dictionary->IsNull()) continue;
      if (!(*dictionary)->A.IsNull()) {
        source = (*dictionary)->A;
      } else if (!(*dictionary)->AA.IsNull() && !(*dictionary)->AA->U.IsNull()) {
        source = (*dictionary)->AA->U;
      }
      if (!source.IsNull()) break;
    }
    if (!source.IsNull()) action = Mosk::DAL::Action::Create(source, field_->GetCore());
  }
  if (!action) return nullptr;
  PDFAction* wrapper = PDFAction::Create(action, GetPage()->GetDocument());
  if (wrapper) wrapper->setParent(nullptr);
  return wrapper;
}

}  // namespace Velmora::Kax
