/*
 * Keeps a page's size, rotation and analysis state, and checks rendering requests before they
 * reach the derived class's Render. Both rendering entry points count pixels through PixelExtent,
 * so that CheckPixelCount can refuse a picture before it is drawn. The rotation in effect comes
 * from the page or, in custom spreadsheet mode, possibly from the record its range shares. Turning
 * a page also turns its selection and drops the token boxes and search hits that belong to the old
 * orientation.
 */
#include "engine/document/page.h"

#include <cmath>

#include "engine/base/error.h"
#include "engine/document/document.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/imagelimits.h"

namespace Velmora::Tolk {

namespace {

// Pixels along one side of a rendered area; sizes too large for 32 bits (or NaN) come out
// above that range, so that the pixel check refuses them.
std::uint64_t PixelExtent(double points, std::uint16_t resolution) {
  // 595 points at 150 dots per inch are 1239.58 pixels, counted as 1240; reversed corners count by
  // their distance.
  const double pixels = std::ceil(std::fabs(points) * resolution / 72.0);
  if (!(pixels <= 4294967295.0)) return std::uint64_t{1} << 33;
  return static_cast<std::uint64_t>(pixels);
}

}  // namespace

Page::Page(Document* document_, std::uint32_t pageNumber_) : pageNumber(pageNumber_), document(document_) {
  if (!document || pageNumber == 0) throw Error("Velmora::Tolk::Page::Page", ERR_WRONG_PARAM, __LINE__);
}

Page::~Page() = default;

std::uint32_t Page::GetWidth(bool rotated) {
  // The rotation is asked for only with `rotated`, so the unrotated size can be read even where
  // GetPageRotation would throw.
  return rotated && GetPageRotation() % 180 != 0 ? height : width;
}

std::uint32_t Page::GetHeight(bool rotated) {
  return rotated && GetPageRotation() % 180 != 0 ? width : height;
}

std::int32_t Page::GetPageType() { return pageType; }

void Page::CreateTokenizer() {
  if (!tokenizer) tokenizer = std::make_shared<Tokenizer>(document, pageNumber);
}

void Page::ResetAnalysis(bool dropContent, bool dropAnalyser) {
  if (dropContent) {
    HorGraphicLines.clear();
    HorGraphicSegments.clear();
    VertGraphicLines.clear();
    VertGraphicSegments.clear();
    HorGraphicLineCount = VertGraphicLineCount = HorGraphicSegmentCount = VertGraphicSegmentCount = 0;
    GraphicLineTables.clear();
    // A new list instead of clear(): whoever still shares the old one keeps its masks.
    zOrderMasks = std::make_shared<std::list<Shape>>();
    zOrderOutlines.clear();
    firstMaskOrder = lastMaskOrder = 0;
    drawn = false;
  }
  if (dropAnalyser) {
    tokenizer.reset();
  } else if (tokenizer) {
    tokenizer->DeleteTokens();
  }
}

std::unique_ptr<std::uint8_t[]> Page::RenderArea(double x0, double y0, double x1, double y1,
                                                 std::uint16_t rotation_, std::uint16_t resolution,
                                                 bool colour, std::uint32_t& pixelWidth,
                                                 std::uint32_t& pixelHeight, std::uint32_t& bytesPerRow) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::RenderArea";
  CheckPixelCount(PixelExtent(x1 - x0, resolution), PixelExtent(y1 - y0, resolution), kFunction, __LINE__,
                  ERR_WRONG_PARAM);
  return Render(x0, y0, x1, y1, rotation_, resolution, colour, pixelWidth, pixelHeight, bytesPerRow);
}

std::unique_ptr<std::uint8_t[]> Page::RenderForImgConversion(std::uint16_t rotation_,
                                                             std::uint16_t resolution, bool colour,
                                                             std::uint32_t& pixelWidth,
                                                             std::uint32_t& pixelHeight,
                                                             std::uint32_t& bytesPerRow) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::RenderForImgConversion";
  const int given = (resolution != 0) + (pixelWidth != 0) + (pixelHeight != 0);
  if (given != 1) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  // Brings the angle into 1 to 360: 450 and 810 both become 90.
  if (rotation_ > 360)
    rotation_ = static_cast<std::uint16_t>(rotation_ - 360 * ((rotation_ - 361) / 360 + 1));
  if (rotation_ != 0 && rotation_ != 90 && rotation_ != 180 && rotation_ != 270) {
    throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  }
  // A page without area cannot be drawn, and a pixel size cannot be turned into a resolution
  // over it.
  if (width == 0 || height == 0) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, 0, "page without area");
  const bool turned = rotation_ == 90 || rotation_ == 270;
  if (resolution == 0) {
    // A turned picture is as high as the page is wide. For 1000 rows of an upright page 842 points
    // high, 85.5 is cut to 85, which gives 995 rows, so the rounding does not exceed the size
    // asked for.
    const double computed = pixelHeight != 0 ? std::trunc(pixelHeight * 72.0 / (turned ? width : height))
                                             : std::trunc(pixelWidth * 72.0 / (turned ? height : width));
    // The resolution is a 16-bit value: a request it cannot express is refused, not wrapped.
    if (!(computed >= 1 && computed <= 65535)) {
      throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, static_cast<std::int64_t>(computed),
                  "resolution outside 1 to 65535");
    }
    resolution = static_cast<std::uint16_t>(computed);
  }
  CheckPixelCount(PixelExtent(width, resolution), PixelExtent(height, resolution), kFunction, __LINE__,
                  ERR_WRONG_PARAM);
  // The request now lives in the resolution; clearing it keeps the old numbers from reaching
  // Render, which reports the real size here.
  pixelWidth = 0;
  pixelHeight = 0;
  return Render(0, 0, width, height, rotation_, resolution, colour, pixelWidth, pixelHeight, bytesPerRow);
}

std::uint32_t Page::GetPageRotation() const {
  if (!document->IsCustSpreadsheetModeEnabled()) return rotation;
  if (!csData) throw Error("Velmora::Tolk::Page::GetPageRotation", ERR_INCONSISTENCY, __LINE__);
  return csData->rotationPerPage ? rotation : csData->rangeRotation;
}

void Page::RotatePageClockwise(std::uint32_t angle) {
  if (angle % 90 != 0)
    throw Error("Velmora::Tolk::Page::RotatePageClockwise", ERR_WRONG_PARAM, __LINE__, angle);
  const std::uint32_t turn = angle % 360;
  if (turn == 0) return;
  // The selection is turned while `rotation` still has its old value, since the document takes the
  // size of the page as shown before the turn. An angle it refuses also leaves the page unchanged.
  document->UpdateSelectionAfterPageRotation(pageNumber, static_cast<std::int32_t>(turn));
  document->ClearTokenInfos(pageNumber);
  ResetTextSearch();
  rotationDetermined = true;
  // 270 turned by 180 gives 450, stored as 90.
  rotation = (rotation + turn) % 360;
}

bool Page::IsOCRPage() {
  const Options& options = document->GetOptions();
  // Modes 2 and 3 decide without looking at the page. Otherwise only an image-only page can answer
  // true, so a page whose type is not yet known (0) answers false.
  const std::int32_t mode = options.GetOCRMode();
  if (mode == 2) return true;
  if (mode == 3) return false;
  if (!document->MayNeedOCR()) return false;
  if (options.GetConvertImagePages() && mode == 1) return false;
  return pageType == 2;
}

void Page::ResetTextSearch() {
  // Hits and flag go together: an empty list with the flag still set would read as a page searched
  // without a hit.
  searchMatches.clear();
  searched = false;
}

void Page::ReleaseContentList() {}

}  // namespace Velmora::Tolk
