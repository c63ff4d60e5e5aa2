#pragma once
// The conversion page over one page of a PDF document. Its box, size, origin and rotation are
// settled once, from the page dictionary and what the page tree passes down to it.
#include <array>
#include <memory>

#include "engine/document/page.h"
#include "pdf/dal/core.h"
#include "pdf/dal/pagetree.h"

namespace Velmora::Mosk::Sarn {
class Integer;
class Rectangle;
}  // namespace Velmora::Mosk::Sarn

namespace Velmora::Tolk::PDF {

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

  // Not there yet: ERR_NOT_IMPLEMENTED.
  std::uint32_t DetectRotation(ProgressMonitor* progress) override;
  std::unique_ptr<std::uint8_t[]> Render(double x0, double y0, double x1, double y1, std::uint16_t rotation,
                                         std::uint16_t resolution, bool colour, std::uint32_t& pixelWidth,
                                         std::uint32_t& pixelHeight, std::uint32_t& bytesPerRow) override;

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

 private:
  // Not owned: the document owns its pages.
  Document* pdfDocument;
  Mosk::DAL::CorePtr core;
  Mosk::DAL::PagePtr pageDictionary;
  // Never empty.
  Mosk::DAL::ResourcePtr resources;
  Mosk::DAL::AnnotationArrayPtr annots;
  std::shared_ptr<Resource> resourceTable;
  std::array<double, 4> box{0, 0, 612, 792};
  double userUnit = 1.0;
};

}  // namespace Velmora::Tolk::PDF
