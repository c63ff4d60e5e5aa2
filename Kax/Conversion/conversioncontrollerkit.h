#pragma once
// What the conversion controller's sources share.
#include "Kax/Conversion/conversionoptions.h"
#include "Kax/messageslogger.h"

// One log line of the conversion controller's operation `function`.
#define KAX_CONVERSION_LOG(function) \
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::ConversionController::" function))

namespace Velmora::Kax {

// Whether the request is a GIF or TIFF conversion into one file of all pages.
inline bool IsMultipage(const ConversionOptions& options) {
  if (const auto* gif = dynamic_cast<const GIFConversionOptions*>(&options)) return gif->multipage;
  if (const auto* tiff = dynamic_cast<const TIFFConversionOptions*>(&options)) return tiff->multipage;
  return false;
}

}  // namespace Velmora::Kax
