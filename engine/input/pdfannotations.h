#pragma once
// The web links of one PDF page: every Link annotation whose action (PA before A) is a URI
// action, with its area in the page's top-down space as shown (after the page's rotation), so
// that token creation can give the tokens drawn inside it their address. The page makes a new
// list for every analysis.
//
// Addresses are data, kept as read whatever their scheme; the writers escape them for their
// format and make live links only of http, https, mailto and ftp addresses.
#include <memory>
#include <string>
#include <vector>

#include "pdf/core/pagetree.h"

namespace Velmora::Mosk::Sarn {
class Dictionary_Annotation;
}

namespace Velmora::Tolk::PDF {

class Document;

// Where a page's PDF user space lands in its top-down space as shown: page units, the origin,
// the unrotated size and the rotation (0, 90, 180, 270).
struct PagePlacement {
  double width = 0;
  double height = 0;
  double userUnit = 1;
  double originX = 0;
  double originY = 0;
  std::uint32_t rotation = 0;
};

class AnnotationHyperLink {
 public:
  using AnnotationPtr = Mosk::Sarn::SwapablePtr<Mosk::Sarn::Dictionary_Annotation>;

  // A null document or an empty annotation: ERR_WRONG_PARAM. QuadPoints with four numbers or
  // more give the area, else Rect.
  AnnotationHyperLink(Document* document, const AnnotationPtr& annotation, const PagePlacement& placement);
  virtual ~AnnotationHyperLink() = default;

  // Empty when the link leads to no web address.
  std::string address;
  double left = 0;
  double right = 0;
  // The upper edge (the smaller y) and the lower edge.
  double top = 0;
  double bottom = 0;
};

class Annotations {
 public:
  // `annots` may be empty. Links without a web address are left out.
  Annotations(Document* document, const Mosk::DAL::AnnotationArrayPtr& annots, const PagePlacement& placement);
  virtual ~Annotations() = default;

  std::vector<std::shared_ptr<AnnotationHyperLink>> hyperlinks;
};

}  // namespace Velmora::Tolk::PDF
