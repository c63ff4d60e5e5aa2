/*
 * Renders the selected pages of a document one after another and writes them as pictures, with an
 * optional HTML index built alongside. The constructor checks its arguments, then takes each
 * selected page along one path: render to raw pixels, load into an ImageConverter, then save a
 * file of its own or append to the one open GIF or TIFF. That shared output is opened before the
 * page loop and ended after it. The index text gathers in memory and reaches the disk last, once
 * the pictures are complete.
 */
#include "engine/writers/pdf2image.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/filesystem.h"
#include "engine/base/progressmonitor.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/writers/gifencoder.h"
#include "engine/writers/imageconverter.h"
#include "engine/writers/tiffencoder.h"
#include "engine/writers/writertext.h"

namespace Velmora::Tolk {

namespace {

constexpr const char* kWriterFunction = "Velmora::Tolk::PDF2Image::PDF2Image";

// Indexed by the picture kind, so the order must follow the kind numbers; kinds 2 and 3 share one
// extension, as do 4 and 5. The constructor's range check has to come before a lookup.
constexpr const char16_t* kKindExtensions[] = {u"bmp", u"jpg", u"gif", u"gif", u"tif", u"tif", u"png"};

bool IsOneFileKind(std::int32_t kind) { return kind == 3 || kind == 5; }

// The field width of page numbers: the decimal digits of `pageCount`.
std::size_t SetPageNumWidth(std::uint32_t pageCount) {
  if (pageCount == 0) throw Error("Velmora::Tolk::SetPageNumWidth", ERR_WRONG_PARAM, __LINE__);
  return std::to_string(pageCount).size();
}

// The "_" and the page number padded with "0" to the width of `pageCount`; nothing for page 0
// (the one-file kinds).
std::u16string PictureSuffix(std::uint32_t page, std::uint32_t pageCount) {
  // Returning before the width is worked out lets the one-file kinds pass a page count of 0, which
  // SetPageNumWidth would refuse.
  if (page == 0) return {};
  const std::string digits = std::to_string(page);
  const std::size_t width = SetPageNumWidth(pageCount);
  std::u16string suffix = u"_";
  // Page 7 of 120 has one digit and a width of 3, so two zeros go in and the suffix is "_007". The
  // comparison guards the unsigned subtraction, which would wrap to a huge count if the page
  // number were longer than the width.
  if (digits.size() < width) suffix.append(width - digits.size(), u'0');
  suffix.append(digits.begin(), digits.end());
  return suffix;
}

// Joins the parts without adding a separator, so `folder` must already end in one.
std::u16string GetPictureFilePath(std::uint32_t page, const std::u16string& folder,
                                  const std::u16string& baseName, std::uint32_t pageCount,
                                  const std::u16string& extension) {
  if (folder.empty() || extension.empty()) {
    throw Error("Velmora::Tolk::GetPictureFilePath", ERR_WRONG_PARAM, __LINE__);
  }
  return folder + baseName + PictureSuffix(page, pageCount) + u"." + extension;
}

// The picture's name without the folder, in UTF-8.
std::string GetPictureLink(const std::u16string& extension, const std::u16string& baseName,
                           std::uint32_t page, std::uint32_t pageCount) {
  if (extension.empty()) throw Error("Velmora::Tolk::GetPictureLink", ERR_WRONG_PARAM, __LINE__);
  return U16ToU8(baseName + PictureSuffix(page, pageCount) + u"." + extension);
}

// The index entry linking `link` (a UTF-8 file name) under the text `label`.
std::string IndexEntry(const std::string& link, const std::string& label) {
  // The link is encoded here but the label goes in as it stands, so callers must pass text without
  // HTML special characters. The target "pic" is the name of the frame that the constructor writes
  // at the end of the index.
  return "\n<a href=\"" + PercentEncode(link) + "\" target=pic>" + label + "</a><br>";
}

// The one-file kinds' open output: exactly one of the two handles is set.
struct OneFileOutput {
  GIFWriterPtr gif;
  TIFFWriterPtr tiff;
};

void AddToOneFile(OneFileOutput& output, const ImageConverter& image, std::int32_t frameDelay) {
  const auto height = static_cast<std::uint32_t>(image.GetHeight());
  const auto width = static_cast<std::uint32_t>(image.GetWidth());
  const auto rowBytes = static_cast<std::uint32_t>(image.GetRowBytes());
  if (output.gif) {
    // Clamped before narrowing to 16 bits: 70000 becomes 65535 instead of wrapping to 4464, and a
    // negative delay becomes 0.
    const auto delay = static_cast<std::uint16_t>(std::clamp<std::int32_t>(frameDelay, 0, 65535));
    GIFAdd(image.GetPaletteCount(), output.gif.get(), image.GetPixels(), height, width, rowBytes,
           image.GetBitsPerPixel(), image.GetPaletteQuads(), delay);
  } else {
    TIFFAdd(image.GetBitsPerPixel(), output.tiff.get(), image.GetPixels(), image.GetAlpha(), height, width,
            rowBytes, image.GetPaletteQuads(), image.GetPaletteCount());
  }
}

// Kinds 3 and 5 go through AddToOneFile instead, so with the constructor's range check the default
// case stands for kind 6.
void SavePerPageFile(const ImageConverter& image, std::int32_t kind, const std::u16string& path,
                     std::uint8_t quality) {
  switch (kind) {
    case 0:
      image.SaveBMP(path);
      break;
    case 1:
      image.SaveJPEG(path, quality);
      break;
    case 2:
      image.SaveGIF(path);
      break;
    case 4:
      image.SaveTIFF(path);
      break;
    default:
      image.SavePNG(path);
      break;
  }
}

}  // namespace

PDF2Image::PDF2Image(Document* document, const std::u16string& folder, const std::u16string& baseName,
                     std::int32_t kind, std::uint8_t greyscale, std::uint8_t htmlIndex,
                     std::uint16_t resolution, std::int32_t height, std::int32_t width, std::uint8_t quality,
                     std::int32_t frameDelay, ProgressMonitor* monitor) {
  if (!document) throw Error(kWriterFunction, ERR_WRONG_PARAM, __LINE__);
  if (document->GetSelection().empty()) throw Error(kWriterFunction, ERR_NO_SELECTION, __LINE__);
  if (folder.empty() || !FileDirExists(folder)) throw Error(kWriterFunction, ERR_WRONG_PARAM, __LINE__);
  if (baseName.empty() || baseName.find_first_of(u"\\/") != std::u16string::npos) {
    throw Error(kWriterFunction, ERR_WRONG_PARAM, __LINE__);
  }
  // Any other kind would render every page and write nothing.
  if (kind < 0 || kind > 6) throw Error(kWriterFunction, ERR_WRONG_PARAM, __LINE__, kind);
  const bool byResolution = resolution != 0 && height == 0 && width == 0;
  // The two tests differ when exactly one side is given: height 600 with width 0 passes, 600 with
  // 800 or 0 with 0 does not. A negative side counts as given here, which is why the sign is
  // checked separately below.
  const bool bySide = resolution == 0 && (height != 0) != (width != 0);
  if (!byResolution && !bySide) throw Error(kWriterFunction, ERR_WRONG_PARAM, __LINE__);
  if (height < 0 || width < 0) throw Error(kWriterFunction, ERR_WRONG_PARAM, __LINE__);
  if (kind == 1) {
    if (quality > 100) throw Error(kWriterFunction, ERR_WRONG_PARAM, __LINE__, quality);
    if (quality == 0) throw Error(kWriterFunction, ERR_WRONG_PARAM, __LINE__);
  }

  const std::u16string outFolder = AppendTrailingDelimIfMissing(folder);
  const std::u16string extension = kKindExtensions[kind];
  const std::uint32_t pageCount = document->GetNumberOfPages();
  const bool index = htmlIndex != 0;

  std::ostringstream text;
  std::string firstLink;
  const std::string title = EscapeHTML(U16ToU8(baseName));
  if (index) {
    text << "<html>\n<head>\n<title>" << title << "</title>\n"
         << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n</head>\n"
         << "<body bgcolor=\"#FFFFFF\" text=\"#000000\" leftmargin=\"5px\" topmargin=\"0\" marginwidth=\"0\" "
            "marginheight=\"0\">\n"
         << "<table width=\"100%\" height=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\"><tr><td "
            "width=\"5%\" height=\"100%\" nowrap valign=\"top\">\n";
  }

  // The one-file kinds make their file before any page is drawn, so that an existing one stops
  // the conversion at once; the screen starts at one pixel and grows to the largest frame.
  OneFileOutput oneFile;
  std::u16string oneFilePath;
  if (IsOneFileKind(kind)) {
    oneFilePath = GetPictureFilePath(0, outFolder, baseName, 0, extension);
    if (FileDirExists(oneFilePath)) throw Error(kWriterFunction, ERR_FILE_SAVE, __LINE__);
    if (kind == 3) {
      std::uint32_t selected = 0;
      for (std::uint32_t p = 1; p <= pageCount && selected < 2; ++p)
        selected += document->IsAnythingSelectedOnPage(p);
      oneFile.gif = GIFStart(oneFilePath, 1, 1, selected > 1);
    } else {
      oneFile.tiff = TIFFStart(oneFilePath);
    }
  }

  {
    ProgressMonitorWrapper progress(monitor, 0, static_cast<std::int32_t>(pageCount), 0, 0, 1);
    for (std::uint32_t p = 1; p <= pageCount; ++p) {
      progress.SetProgress(static_cast<std::int32_t>(p));
      if (!document->IsAnythingSelectedOnPage(p)) continue;
      const std::shared_ptr<Page> page = document->GetPage(p);
      // Both sides start again from the requested size for each page, because the render call
      // works out the missing side from that page and hands it back. Carrying them over would
      // force one page's size on the next.
      auto pixelWidth = static_cast<std::uint32_t>(width);
      auto pixelHeight = static_cast<std::uint32_t>(height);
      std::uint32_t stride = 0;
      auto image = std::make_shared<ImageConverter>();
      {
        const std::unique_ptr<std::uint8_t[]> pixels =
            page->RenderForImgConversion(static_cast<std::uint16_t>(page->GetPageRotation()), resolution,
                                         greyscale == 0, pixelWidth, pixelHeight, stride);
        // The depth is worked out from the row length, and integer division drops the row padding:
        // 101 pixels in rows of 304 bytes give 304 * 8 / 101 = 24 bits. The raw pixels go out of
        // scope right after the load, before the picture is encoded.
        image->Load(
            pixels.get(), static_cast<std::int32_t>(pixelWidth), static_cast<std::int32_t>(pixelHeight),
            static_cast<std::int32_t>(stride * 8 / pixelWidth), static_cast<std::int32_t>(stride), false, 0);
      }
      if (IsOneFileKind(kind)) {
        AddToOneFile(oneFile, *image, frameDelay);
        continue;
      }
      const std::u16string path = GetPictureFilePath(p, outFolder, baseName, pageCount, extension);
      if (index) {
        const std::string link = GetPictureLink(extension, baseName, p, pageCount);
        text << IndexEntry(link, "Page " + std::to_string(p));
        if (firstLink.empty()) firstLink = link;
      }
      if (FileDirExists(path)) throw Error(kWriterFunction, ERR_FILE_CREATE, __LINE__);
      SavePerPageFile(*image, kind, path, quality);
    }
  }

  if (IsOneFileKind(kind)) {
    if (oneFile.gif) GIFEnd(std::move(oneFile.gif));
    if (oneFile.tiff) TIFFEnd(std::move(oneFile.tiff));
    if (index) {
      // The page loop skips its index code for these kinds, so the index gets this single entry
      // and `firstLink` is still empty here.
      const std::string link = GetPictureLink(extension, baseName, 0, 0);
      text << IndexEntry(link, "All pages");
      if (firstLink.empty()) firstLink = link;
    }
  }

  if (index) {
    text << "</td><td width=\"95%\" height=\"100%\">\n"
         << "<iframe name=pic width=\"100%\" height=\"100%\" src=\"" << PercentEncode(firstLink) << "\">\n"
         << "</iframe></td></tr></table>\n</body>\n</html>\n";
    const std::u16string indexPath = outFolder + baseName + u".htm";
    if (FileDirExists(indexPath)) throw Error(kWriterFunction, ERR_FILE_SAVE, __LINE__);
    File file(indexPath, true, false, true, false);
    // Kept in a named string because str() returns a new temporary on each call, and the pointer
    // and the size must come from the same one.
    const std::string bytes = text.str();
    file.Write(bytes.data(), bytes.size());
    file.Close();
  }
}

}  // namespace Velmora::Tolk
