#pragma once
// The conversion object of one form XObject, which page input draws as nested content: its
// operator list from the core's content cache, its own named-resource table and its Matrix.
// The PDF document caches one per form object.
#include <array>
#include <memory>

#include "pdf/core/core.h"

namespace Velmora::Tolk::PDF {

class Document;
class Resource;

class Form {
 public:
  // A null document or an empty handle: ERR_WRONG_PARAM. A form that carries /Ref, /Metadata
  // and /PieceInfo together (a page imported by reference, drawn from its own file):
  // ERR_UNKNOWN. Errors of the content parser pass through.
  Form(Document* document, Mosk::DAL::FormPtr xobject);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const Mosk::DAL::FormPtr& GetXObject() const { return xobject; }
  const std::shared_ptr<Mosk::DAL::Content>& GetContent() const { return content; }
  // Empty when the form has no resources of its own.
  const std::shared_ptr<Resource>& GetResourceTable() const { return resourceTable; }
  // a b c d e f, the identity by default.
  const std::array<double, 6>& GetMatrix() const { return matrix; }

 private:
  Mosk::DAL::CorePtr core;
  Mosk::DAL::FormPtr xobject;
  std::shared_ptr<Mosk::DAL::Content> content;
  std::shared_ptr<Resource> resourceTable;
  std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
};

}  // namespace Velmora::Tolk::PDF
