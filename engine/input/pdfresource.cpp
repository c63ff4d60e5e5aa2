/*
 * Resolves the names a content stream uses against one resource dictionary. Font, image and form
 * lookups try their own map first; on a miss they read the handle from the pinned dictionary and
 * let the document turn it into a conversion object. Colour spaces and graphics states bypass the
 * maps and come back as handles. The maps are filled without locking, so concurrent lookups on one
 * table need outside synchronisation.
 */
#include "engine/input/pdfresource.h"

#include <string_view>

#include "engine/base/error.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/pdffont.h"
#include "engine/input/pdfform.h"
#include "engine/input/pdfimage.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionarygraphicsstateparameter.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/typed/resources/streamxobjectimage.h"

namespace Velmora::Tolk::PDF {

namespace {

// The handle stored under `name` in one category of the dictionary, or an empty one.
template <class Map>
typename Map::mapped_type FindNamed(const Map& map, const std::string& name) {
  const auto found = map.find(std::string_view(name));
  // Returned by value, so the caller still holds the handle after its pin on the dictionary ends.
  return found == map.end() ? typename Map::mapped_type() : found->second;
}

Resource::ColorSpacePtr NewColorSpace(std::uint32_t family) {
  return Resource::ColorSpacePtr(new Mosk::Sarn::ColorSpace(family));
}

}  // namespace

Resource::Resource(Document* document_, Mosk::DAL::ResourcePtr resources_)
    : document(document_), resources(std::move(resources_)) {
  // The font, image and form lookups use the pointer without checking it again.
  if (!document) throw Error("Velmora::Tolk::PDF::Resource::Resource", ERR_WRONG_PARAM, __LINE__);
}

Resource::~Resource() {
  // Fonts go first; implicit member destruction would run in reverse order of declaration,
  // starting with the forms.
  fonts.clear();
  images.clear();
  forms.clear();
}

Resource::ColorSpacePtr Resource::GetObjectNamedColorSpace(const std::string& name) {
  using Mosk::Sarn::ColorSpace;
  if (resources.IsNull()) return {};
  // Built-in names win over the dictionary: an entry stored there as "RGB" is never reached.
  if (name == "DeviceRGB" || name == "RGB") return NewColorSpace(ColorSpace::kDeviceRGB);
  if (name == "DeviceGray" || name == "G") return NewColorSpace(ColorSpace::kDeviceGray);
  if (name == "DeviceCMYK" || name == "CMYK" || name == "CalCMYK") return NewColorSpace(ColorSpace::kDeviceCMYK);
  if (name == "Pattern") return NewColorSpace(ColorSpace::kPattern);
  {
    Mosk::Sarn::Memory::AutoLockPtr pin(resources);
    ColorSpacePtr found = FindNamed(resources->ColorSpace, name);
    if (found.IsNotNull()) return found;
  }
  return NewColorSpace(ColorSpace::kDeviceGray);
}

Resource::ExtGStatePtr Resource::GetObjectNamedExtGState(const std::string& name) {
  if (resources.IsNull()) return {};
  Mosk::Sarn::Memory::AutoLockPtr pin(resources);
  ExtGStatePtr found = FindNamed(resources->ExtGState, name);
  // An entry that holds an empty handle ends here too, because FindNamed answers both cases alike.
  if (found.IsNull()) throw Error("Velmora::Tolk::PDF::Resource::GetObjectNamedExtGState", ERR_UNKNOWN, __LINE__);
  return found;
}

std::shared_ptr<Velmora::Tolk::Font> Resource::GetObjectNamedFont(const std::string& name) {
  if (resources.IsNull()) return nullptr;
  if (const auto known = fonts.find(name); known != fonts.end()) return known->second;
  Mosk::DAL::Helpers::FontDictionaryPtr dictionary;
  {
    Mosk::Sarn::Memory::AutoLockPtr pin(resources);
    dictionary = FindNamed(resources->Font, name);
  }
  if (dictionary.IsNotNull()) {
    // A null font falls through to the default without an entry in the map, so the next request
    // for the name tries again.
    if (std::shared_ptr<Velmora::Tolk::Font> font = document->GetFont(dictionary)) {
      fonts.emplace(name, font);
      return font;
    }
  }
  return document->GetDefaultFont();
}

std::shared_ptr<Image> Resource::GetObjectNamedImage(const std::string& name) {
  if (resources.IsNull()) return nullptr;
  if (const auto known = images.find(name); known != images.end()) return known->second;
  Document::ImagePtr xobject;
  {
    Mosk::Sarn::Memory::AutoLockPtr pin(resources);
    xobject = FindNamed(resources->XObject.First, name);
  }
  std::shared_ptr<Image> image = document->GetImage(xobject);
  if (image) images.emplace(name, image);
  return image;
}

std::shared_ptr<Form> Resource::GetObjectNamedForm(const std::string& name) {
  if (resources.IsNull()) return nullptr;
  if (const auto known = forms.find(name); known != forms.end()) {
    // An expired entry counts as a miss and the form is resolved again.
    if (std::shared_ptr<Form> form = known->second.lock()) return form;
  }
  Mosk::DAL::FormPtr xobject;
  {
    Mosk::Sarn::Memory::AutoLockPtr pin(resources);
    xobject = FindNamed(resources->XObject.Third, name);
  }
  std::shared_ptr<Form> form = document->GetForm(xobject);
  // Assignment replaces an expired entry; emplace would leave it in place and every later lookup
  // would miss.
  if (form) forms[name] = form;
  return form;
}

}  // namespace Velmora::Tolk::PDF
