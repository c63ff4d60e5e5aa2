/*
 * Draws one laid-out text page into a caller's image and answers for its number and rectangle.
 * Render brings the image to RGB888, wraps its memory as the library's pixel target and passes on
 * the abort event. Errors go on to the caller, and the renderable flag records whether the library
 * itself failed.
 */
#include "Kax/Wrappers/textpage.h"

#include "Kax/Wrappers/abortevents.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/messageslogger.h"
#include "textlib/error.h"
#include "textlib/page.h"
#include "textlib/pixarray.h"

namespace Velmora::Kax {

// The parameter is moved into page_, so the number and size are read from the member; this relies
// on page_ being declared before them. A 612 by 792 page gets a rectangle from y -792 to 0.
TextPage::TextPage(BasicConversionDocument* document, std::shared_ptr<Fenn::Page> page)
    : BasicConversionPage(document, document),
      document_(document),
      page_(std::move(page)),
      pageNumber_(static_cast<quint32>(page_->GetNumber())),
      pageRect_(0, -page_->GetHeight(), page_->GetWidth(), page_->GetHeight()) {}

TextPage::~TextPage() = default;

bool TextPage::operator==(const IPage& other) const {
  const auto* text = dynamic_cast<const TextPage*>(&other);
  return text && text->pageNumber_ == pageNumber_;
}

void TextPage::Render(QImage* image, std::shared_ptr<IAbortEvent> abortEvent, const QList<QRectF>&, bool) {
  if (!image || image->isNull()) return;
  if (image->format() != QImage::Format_RGB888) *image = image->convertToFormat(QImage::Format_RGB888);
  std::shared_ptr<Fenn::Event> event;
  // Without an abort event of the text kind, the event stays null.
  if (auto* textEvent = dynamic_cast<TextAbortEvent*>(abortEvent.get())) event = textEvent->GetEvent();
  try {
    const std::int32_t w = image->width();
    const std::int32_t h = image->height();
    const double width = page_->GetWidth();
    const double height = page_->GetHeight();
    const Fenn::PixArray pixels(image->bits(), w, h, Fenn::PixArray::kRgb, {}, nullptr, nullptr,
                                -static_cast<std::int32_t>(image->bytesPerLine()));
    const double curveScale = 2.0;
    page_->Render(pixels, 0, width, 0, height, 0, width, 0, height, 0, 2, event, 10, &curveScale);
  } catch (const Fenn::Error& error) {
    // An abort says nothing about the page, so it stays renderable for a later attempt.
    if (error.GetCode() != Fenn::ERR_ABORTED) renderable_ = false;
    throw;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::TextPage::Render"))
        << "Some unknown exception is caught, retrow";
    throw;
  }
}

}  // namespace Velmora::Kax
