#pragma once
// The conversion image of one image XObject. The PDF document caches one per image object;
// page input fills in the picture it makes of it.
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {
class Stream_XObject_Image;
}

namespace Velmora::Tolk::PDF {

class Document;

class Image {
 public:
  using XObjectPtr = Mosk::Sarn::SwapablePtr<Mosk::Sarn::Stream_XObject_Image>;

  // A null document or an empty handle: ERR_WRONG_PARAM.
  Image(Document* document, XObjectPtr xobject);
  virtual ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  const XObjectPtr& GetXObject() const { return xobject; }

 private:
  // Not owned: the document owns its image cache.
  Document* document;
  XObjectPtr xobject;
};

}  // namespace Velmora::Tolk::PDF
