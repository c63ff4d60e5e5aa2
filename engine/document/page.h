#pragma once
// The base of every page of a conversion document: geometry and rotation, the content kind, the
// state page input and layout analysis leave on the page, and the rendering entry points the
// writers use. Page coordinates are whole points of the page as shown (its rotation applied),
// origin at the top-left corner, y downwards.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/document/graphicline.h"
#include "engine/document/selection.h"

namespace Velmora::Tolk {

class Document;
class ProgressMonitor;
class Tokenizer;

class Page {
 public:
  // A null document or page number 0: ERR_WRONG_PARAM.
  Page(Document* document, std::uint32_t pageNumber);
  virtual ~Page();
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // Settles the page's rotation when it is not yet determined; answers the change in degrees.
  virtual std::uint32_t DetectRotation(ProgressMonitor* progress) = 0;
  // With `rotated`, the size of the page as shown: width and height exchange at 90 and 270.
  virtual std::uint32_t GetWidth(bool rotated);
  virtual std::uint32_t GetHeight(bool rotated);
  virtual std::int32_t GetPageType();
  // Makes the layout analyser once.
  virtual void CreateTokenizer();
  // dropContent empties what page input left (graphic lines, tables, the drawn flag);
  // dropAnalyser lets go of the layout analyser, otherwise its tokens are deleted.
  virtual void ResetAnalysis(bool dropContent, bool dropAnalyser);
  // Draws the rectangle (points of the unrotated page) turned by `rotation` at `resolution`
  // dots per inch: rows top first, `bytesPerRow` bytes each, gray bytes or RGB triples.
  virtual std::unique_ptr<std::uint8_t[]> Render(double x0, double y0, double x1, double y1,
                                                 std::uint16_t rotation, std::uint16_t resolution,
                                                 bool colour, std::uint32_t& pixelWidth,
                                                 std::uint32_t& pixelHeight, std::uint32_t& bytesPerRow) = 0;
  // Render, refused with ERR_WRONG_PARAM before anything is drawn when the picture would have
  // more than Limits::kMaxPixels pixels.
  virtual std::unique_ptr<std::uint8_t[]> RenderArea(double x0, double y0, double x1, double y1,
                                                     std::uint16_t rotation, std::uint16_t resolution,
                                                     bool colour, std::uint32_t& pixelWidth,
                                                     std::uint32_t& pixelHeight, std::uint32_t& bytesPerRow);
  // The whole page, at `resolution` or at the resolution that gives the asked pixel width or
  // height (exactly one of the three non-zero); the pixel size is reported back.
  virtual std::unique_ptr<std::uint8_t[]> RenderForImgConversion(std::uint16_t rotation,
                                                                 std::uint16_t resolution, bool colour,
                                                                 std::uint32_t& pixelWidth,
                                                                 std::uint32_t& pixelHeight,
                                                                 std::uint32_t& bytesPerRow);

  // The rotation in effect, in degrees clockwise.
  std::uint32_t GetPageRotation() const;
  // A multiple of 90, else ERR_WRONG_PARAM with the angle; multiples of 360 change nothing.
  void RotatePageClockwise(std::uint32_t angle);
  // Whether the page's content goes through OCR, from the document's OCR options.
  bool IsOCRPage();
  void ResetTextSearch();
  // Empties the first content list; page input keeps none yet.
  void ReleaseContentList();

  Document* GetDocument() const { return document; }

  // Page box origin in whole points (PDF pages).
  std::int32_t originX = 0;
  std::int32_t originY = 0;
  // Page input has drawn the page's content.
  bool drawn = false;
  // Graphic lines page input collected, and the segments they were joined from.
  std::vector<GraphicLine> HorGraphicLines;
  std::vector<GraphicLine> HorGraphicSegments;
  std::vector<GraphicLine> VertGraphicLines;
  std::vector<GraphicLine> VertGraphicSegments;
  std::int32_t HorGraphicLineCount = 0;
  std::int32_t VertGraphicLineCount = 0;
  std::int32_t HorGraphicSegmentCount = 0;
  std::int32_t VertGraphicSegmentCount = 0;
  std::vector<GraphicLineTable> GraphicLineTables;
  std::shared_ptr<Tokenizer> tokenizer;
  std::uint32_t pageNumber;
  // The rotation the page has in its file.
  std::uint32_t originalRotation = 0;
  // The page's own rotation, 0, 90, 180 or 270 degrees clockwise.
  std::uint32_t rotation = 0;
  // Set by the user's rotation or by rotation detection; never cleared.
  bool rotationDetermined = false;
  // The unrotated size in whole points.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // 0 not yet known, 1 text only, 2 image only (the page automatic OCR reads), 3 both.
  std::int32_t pageType = 0;
  // Text-search hits on this page, and whether it has been searched.
  std::vector<SelectionRect> searchMatches;
  bool searched = false;

 protected:
  // Not owned: the document owns the page.
  Document* document;
};

}  // namespace Velmora::Tolk
