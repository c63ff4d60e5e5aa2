#pragma once
// The named-resource table of a PDF page or form: answers the names its content gives to fonts,
// colour spaces, graphics-state dictionaries, images and forms, the conversion objects through
// the document's caches, and keeps the conversion objects it handed out under their names.
#include <map>
#include <memory>
#include <string>

#include "pdf/core/core.h"
#include "pdf/core/pagetree.h"

namespace Velmora::Mosk::Sarn {
class ColorSpace;
class Dictionary_GraphicsStateParameter;
}  // namespace Velmora::Mosk::Sarn

namespace Velmora::Tolk {
class Font;
}

namespace Velmora::Tolk::PDF {

class Document;
class Form;
class Image;

class Resource {
 public:
  using ColorSpacePtr = Mosk::Sarn::SwapablePtr<Mosk::Sarn::ColorSpace>;
  using ExtGStatePtr = Mosk::Sarn::SwapablePtr<Mosk::Sarn::Dictionary_GraphicsStateParameter>;

  // `resources` may be empty (a form without resources). A null document: ERR_WRONG_PARAM.
  Resource(Document* document, Mosk::DAL::ResourcePtr resources);
  virtual ~Resource();
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;

  // Names come without their slash. Without a dictionary every lookup answers empty.
  // The device names (and "CalCMYK" as DeviceCMYK) give a new space without looking at the
  // dictionary; a name the dictionary lacks gives a new DeviceGray space.
  ColorSpacePtr GetObjectNamedColorSpace(const std::string& name);
  // A name the dictionary lacks: ERR_UNKNOWN.
  ExtGStatePtr GetObjectNamedExtGState(const std::string& name);
  // A name the dictionary lacks, or one the document cannot make a font of, gives the
  // document's default font, which is not remembered under the name.
  std::shared_ptr<Velmora::Tolk::Font> GetObjectNamedFont(const std::string& name);
  // Image XObjects only, and form XObjects only; a missing name gives an empty pointer.
  std::shared_ptr<Image> GetObjectNamedImage(const std::string& name);
  std::shared_ptr<Form> GetObjectNamedForm(const std::string& name);

  const Mosk::DAL::ResourcePtr& GetResources() const { return resources; }

 private:
  // Not owned: the document outlives its pages, forms and their tables.
  Document* document;
  Mosk::DAL::ResourcePtr resources;
  std::map<std::string, std::shared_ptr<Velmora::Tolk::Font>> fonts;
  std::map<std::string, std::shared_ptr<Image>> images;
  // Weak: a form's own table may name the form itself, and the document's cache holds them.
  std::map<std::string, std::weak_ptr<Form>> forms;
};

}  // namespace Velmora::Tolk::PDF
