#pragma once
// The page-image writer: every page of a conversion document that holds a selection becomes a
// raster picture, one BMP, JPEG, GIF, TIFF or PNG file per page, or all pages together in one
// animated GIF or one multi-page TIFF; on request a small HTML index page links the pictures
// and shows the first of them in a frame. The whole conversion runs in the constructor.
//
// Picture kinds: 0 BMP, 1 JPEG, 2 GIF, 3 one animated GIF, 4 TIFF, 5 one multi-page TIFF, 6 PNG.
// Per-page files are named base + "_" + the page number padded with "0" to the digits of the
// document's page count + "." + the kind's extension; the one-file kinds write base + ".gif" or
// ".tif", the index base + ".htm".
#include <cstdint>
#include <string>

namespace Velmora::Tolk {

class Document;
class ProgressMonitor;

class PDF2Image {
 public:
  // The size is given either as `resolution` with height and width 0, or as resolution 0 with
  // exactly one of `height` and `width`; the other side follows from each page. `quality`
  // (1 to 100) is read for kind 1 only, `frameDelay` (hundredths of a second) for kind 3 only.
  // Every argument is checked before anything is written: ERR_WRONG_PARAM for no document, a
  // missing folder, an empty base name or one holding "\" or "/", a kind outside 0 to 6, size
  // arguments in neither form, kind 1 with quality 0 or above 100 (the quality as secondary
  // code); ERR_NO_SELECTION when nothing is selected. An existing per-page file stops the
  // conversion at its page with ERR_FILE_CREATE, the pages before it written; an existing
  // one-file picture stops it with ERR_FILE_SAVE before any page is drawn, and an existing
  // index with ERR_FILE_SAVE after the pictures (which stay). The one-file kinds add each page
  // to the file as it is rendered; a failure removes their partial file. ERR_ABORTED when the
  // user cancels.
  PDF2Image(Document* document, const std::u16string& folder, const std::u16string& baseName,
            std::int32_t kind, std::uint8_t greyscale, std::uint8_t htmlIndex, std::uint16_t resolution,
            std::int32_t height, std::int32_t width, std::uint8_t quality, std::int32_t frameDelay,
            ProgressMonitor* monitor);
  virtual ~PDF2Image() = default;

  PDF2Image(const PDF2Image&) = delete;
  PDF2Image& operator=(const PDF2Image&) = delete;
};

}  // namespace Velmora::Tolk
