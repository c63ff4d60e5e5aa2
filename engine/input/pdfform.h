#pragma once
// The conversion object of one form XObject, which page input draws as nested content. The PDF
// document caches one per form object.
#include <memory>

#include "pdf/dal/core.h"

namespace Velmora::Tolk::PDF {

class Document;

class Form {
 public:
  // A null document or an empty handle: ERR_WRONG_PARAM.
  Form(Document* document, Mosk::DAL::FormPtr xobject);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const Mosk::DAL::FormPtr& GetXObject() const { return xobject; }

 private:
  Mosk::DAL::CorePtr core;
  Mosk::DAL::FormPtr xobject;
};

}  // namespace Velmora::Tolk::PDF
