// The form fields and annotations a printed PDF page shows over its content.
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/messageslogger.h"
#include "pdf/dal/page.h"
#include "pdf/error.h"
#include "pdf/render/pixarray.h"
#include "pdf/render/renderoptions.h"

namespace Velmora::Kax {

void PdfPage::RenderPrintAnnotations(QImage* image) {
  constexpr const char* kName = "Velmora::Kax::PdfPage::RenderPrintAnnotations";
  if (!image || image->isNull() || image->format() != QImage::Format_RGB888) return;
  try {
    // The crop box over the whole image, bottom line last, as RenderArea draws the page.
    const Mosk::DAL::Rect crop = page_->GetCropBox();
    const double pageArea[4] = {crop.x1, crop.x2, crop.y1, crop.y2};
    Mosk::DAL::Rendering::PixArray pixels(image->bits(), image->width(), image->height(),
                                          Mosk::DAL::Rendering::kFormatRgb, 3, {}, nullptr, nullptr,
                                          -static_cast<std::int32_t>(image->bytesPerLine()));
    Mosk::DAL::Rendering::RenderOptions options;
    options.CallerFlag = true;
    page_->RenderPrintableAnnotations(pixels, pageArea, options, [](const Mosk::Error& error) {
      LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << error;
    });
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << error;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << "Some unknown exception is caught";
  }
}

}  // namespace Velmora::Kax
