#pragma once
// The conversion page over one page of a PDF document. Its box, size, origin and rotation are
// settled once, from the page dictionary and what the page tree passes down to it.
#include <array>
#include <memory>
#include <vector>

#include "engine/document/page.h"
#include "pdf/content/content.h"
#include "pdf/core/core.h"
#include "pdf/core/pagetree.h"

namespace Velmora::Mosk::Sarn {
class Integer;
class Rectangle;
}  // namespace Velmora::Mosk::Sarn

namespace Velmora::Tolk::PDF {

class Annotations;
class Document;
class Resource;

class Page : public Velmora::Tolk::Page {
 public:
  using RectanglePtr = Mosk::Sarn::SwapablePtr<Mosk::Sarn::Rectangle>;
  using IntegerPtr = Mosk::Sarn::SwapablePtr<Mosk::Sarn::Integer>;

  // The inherited values are the nearest ones above the page in the tree; any may be empty.
  // A null document or page number 0: ERR_WRONG_PARAM; an empty page dictionary or core:
  // ERR_WRONG_PARAM. A page with no resources of its own or inherited gets an empty resource
  // dictionary that lives only in memory.
  Page(Document* document, Mosk::DAL::CorePtr core, Mosk::DAL::PagePtr pageDictionary,
       Mosk::DAL::ResourcePtr inheritedResources, RectanglePtr inheritedMediaBox,
       RectanglePtr inheritedCropBox, IntegerPtr inheritedRotate, std::uint32_t pageNumber);
  ~Page() override;

  // The change of the page's rotation, 0 to 359, that a drawing with automatic rotation
  // settles; 0 without drawing when the rotation is settled already. The document's selection
  // turns with the page, and is back as it was (turned) also when the drawing fails.
  std::uint32_t DetectRotation(ProgressMonitor* progress) override;
  // 1 text, 2 no text, 3 both; decided by an analysis drawing the first time it is asked.
  std::int32_t GetPageType() override;
  // Also makes the page's hyperlink list anew and takes the page's operator list from the
  // core's content cache, held until ResetAnalysis.
  void CreateTokenizer() override;
  // Also gives the operator list back to the core's content cache.
  void ResetAnalysis(bool dropContent, bool dropAnalyser) override;
  // The area (page units from the page origin) at `resolution` dots per inch, turned by
  // `rotation` (a multiple of 90, else ERR_WRONG_PARAM), white where nothing is drawn, rows
  // top first and unpadded. A reversed area, or one without pixels: ERR_WRONG_PARAM; a
  // picture of more than Limits::kMaxPixels pixels: ERR_WRONG_PARAM, before anything is
  // allocated. Errors of the renderer and the content cache pass through.
  std::unique_ptr<std::uint8_t[]> Render(double x0, double y0, double x1, double y1, std::uint16_t rotation,
                                         std::uint16_t resolution, bool colour, std::uint32_t& pixelWidth,
                                         std::uint32_t& pixelHeight, std::uint32_t& bytesPerRow) override;

  // The page area (x1, x2, y1, y2 in PDF units) that puts `area` (x1, x2, y1, y2) on a picture
  // of `pixelWidth` × `pixelHeight` pixels (as drawn, before turning) at `pixelsPerUnit`: the
  // area widened by the leftover part of a pixel on the sides that end up right and bottom
  // after turning by `rotation`, so that the scale is exact and the top-left corner of the
  // picture sits on a pixel corner.
  static void PictureArea(const double (&area)[4], std::uint64_t pixelWidth, std::uint64_t pixelHeight,
                          double pixelsPerUnit, std::uint32_t rotation, double (&pageArea)[4]);

  // The page's operator list while it is analysed; empty otherwise.
  const std::shared_ptr<Mosk::DAL::Content>& GetContent() const { return content; }
  const std::shared_ptr<Annotations>& GetAnnotations() const { return annotations; }
  const Mosk::DAL::CorePtr& GetCore() const { return core; }

  // The named-resource lookup of the page's resources, made on first use and kept.
  const std::shared_ptr<Resource>& GetResourceTable();
  // Lets the lookup go, so that the next request makes it afresh.
  void DropResourceTable() { resourceTable.reset(); }
  bool HasResourceTable() const { return resourceTable != nullptr; }

  const Mosk::DAL::PagePtr& GetPageDictionary() const { return pageDictionary; }
  const Mosk::DAL::ResourcePtr& GetResources() const { return resources; }
  const Mosk::DAL::AnnotationArrayPtr& GetAnnots() const { return annots; }
  // The box the page's geometry came from, corners as read (lower-left first).
  const std::array<double, 4>& GetBox() const { return box; }
  double GetUserUnit() const { return userUnit; }

  // What page input leaves on the page while it draws it.
  // Glyphs counted by direction: upright, turned by 90, 180 and 270 degrees, and all turned.
  std::int32_t glyphsUpright = 0;
  std::int32_t glyphs90 = 0;
  std::int32_t glyphs180 = 0;
  std::int32_t glyphs270 = 0;
  std::int32_t glyphsRotated = 0;
  // Points of painted paths; -1 until a drawing counted them.
  std::int32_t pathPointCount = -1;
  bool hasPaths = false;
  bool hasBackgroundGraphics = false;
  bool hasShading = false;
  bool hasIrregularImages = false;
  // Pictures on the page; -1 until a drawing counted them.
  std::int32_t pictureCount = -1;
  std::int32_t firstImageOrder = 0;
  std::int32_t lastImageOrder = 0;
  // The extent of the page's pictures; -1 while there is none.
  std::int32_t imageLeft = -1;
  std::int32_t imageTop = -1;
  std::int32_t imageRight = -1;
  std::int32_t imageBottom = -1;
  // How each picture of the page's object tokens stands, by the token's drawing order: turned
  // by `angle` degrees (0, 90, 180, 270), its rows upside down with `flip`.
  struct PicturePlacement {
    std::int32_t order = 0;
    std::int32_t angle = 0;
    bool flip = false;
  };
  std::vector<PicturePlacement> picturePlacements;
  // The clip outlines of the page's pictures, each a first record (the picture's width and
  // height in twips) and then its vertices (twips from the picture's top-left corner); the
  // records of one picture share `id`, those of one outline `outline`.
  struct ClipPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t id = 0;
    std::int32_t outline = 0;
    std::int32_t count = 0;
    std::int32_t order = 0;
  };
  std::vector<ClipPoint> clipOutlines;
  // The content kind has been decided (kinds 1 and 3; kind 2 stays open to a later drawing).
  bool pageTypeDecided = false;

 private:
  // Not owned: the document owns its pages.
  Document* pdfDocument;
  Mosk::DAL::CorePtr core;
  Mosk::DAL::PagePtr pageDictionary;
  // Never empty.
  Mosk::DAL::ResourcePtr resources;
  Mosk::DAL::AnnotationArrayPtr annots;
  std::shared_ptr<Resource> resourceTable;
  std::shared_ptr<Mosk::DAL::Content> content;
  std::shared_ptr<Annotations> annotations;
  std::array<double, 4> box{0, 0, 612, 792};
  double userUnit = 1.0;
};

}  // namespace Velmora::Tolk::PDF
