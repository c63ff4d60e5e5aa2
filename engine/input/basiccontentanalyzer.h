#pragma once
// Tells whether a PDF page's content shows text and whether it draws a picture, from its
// content operators alone. The PDF document asks it about its first pages to decide whether
// the document looks scanned.
#include <memory>

#include "pdf/core/core.h"
#include "pdf/core/pagetree.h"

namespace Velmora::Mosk::DAL {
class Document;
}

namespace Velmora::Tolk::PDF {

class BasicContentAnalyzer {
 public:
  // A null document: ERR_WRONG_PARAM.
  explicit BasicContentAnalyzer(std::shared_ptr<Mosk::DAL::Document> document);
  virtual ~BasicContentAnalyzer();
  BasicContentAnalyzer(const BasicContentAnalyzer&) = delete;
  BasicContentAnalyzer& operator=(const BasicContentAnalyzer&) = delete;

  // Sets hasText and hasImages for the page. Not there yet: ERR_NOT_IMPLEMENTED.
  virtual void Analyze(const Mosk::DAL::PagePtr& page);

  // A text-showing operator was seen.
  bool hasText = false;
  // An image XObject was drawn or an inline image found.
  bool hasImages = false;

 protected:
  std::shared_ptr<Mosk::DAL::Document> document;
  Mosk::DAL::ResourcePtr resources;
};

}  // namespace Velmora::Tolk::PDF
