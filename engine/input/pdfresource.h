#pragma once
// The named-resource lookup of a PDF page or form: the fonts, images and forms its content
// names, answered through the document's caches. Made by the page on first use.
#include "pdf/dal/pagetree.h"

namespace Velmora::Tolk::PDF {

class Document;

class Resource {
 public:
  // A null document or an empty resource dictionary: ERR_WRONG_PARAM.
  Resource(Document* document, Mosk::DAL::ResourcePtr resources);
  virtual ~Resource();
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;

  const Mosk::DAL::ResourcePtr& GetResources() const { return resources; }

 private:
  // Not owned: the document outlives its pages and their lookups.
  Document* document;
  Mosk::DAL::ResourcePtr resources;
};

}  // namespace Velmora::Tolk::PDF
