/*
 * Binds the eight resource categories to their members. ProcSet alone needs a codec of its own,
 * because it is an array of names kept as a list and not a map from names to objects. The headers
 * below complete the classes that the maps point to.
 */
#include "pdf/typed/resources/dictionaryresource.h"

#include "pdf/typed/customkey.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionarygraphicsstateparameter.h"
#include "pdf/typed/resources/dictionarypatterntype2.h"
#include "pdf/typed/resources/shading.h"
#include "pdf/typed/resources/streampatterntype1.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/typed/resources/streamxobjectimage.h"
#include "pdf/typed/resources/streamxobjectpostscript.h"

namespace Velmora::Mosk::Sarn {

namespace {

// Every element that is, or refers to, a name is taken; any other element is skipped. A
// value that is no array gives no names.
bool ReadProcSet(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  auto& names = *static_cast<List<Mosk::String>*>(member);
  const COS::ObjectPtr array = ResolveReference(document, false, value);
  // False leaves the list as it was and reports the value as not taken.
  if (!array || !array->IsArray()) return false;
  for (const COS::ObjectPtr& element : array->GetArray()) {
    Mosk::String name;
    // The array [/PDF 7 /Text] gives PDF and Text: the 7 is passed over without failing the rest.
    if (GetName(document, name, false, element)) names.push_back(std::move(name));
  }
  // True even if no element was a name, since the array itself was usable.
  return true;
}

COS::ObjectPtr WriteProcSet(const void* member, const MemberInfo&) {
  return MakeArrayOfName(*static_cast<const List<Mosk::String>*>(member));
}

constexpr MemberCodec kProcSetCodec{&ReadProcSet, &WriteProcSet};

}  // namespace

SARN_DEFINE_TYPED(Dictionary_Resource, Key<&Self::ExtGState>("ExtGState"), Key<&Self::ColorSpace>("ColorSpace"),
                  Key<&Self::Pattern>("Pattern"), Key<&Self::Shading>("Shading"), Key<&Self::XObject>("XObject"),
                  Key<&Self::Font>("Font"), CustomKey<&Self::ProcSet>("ProcSet", kProcSetCodec),
                  Key<&Self::Properties>("Properties"))

}  // namespace Velmora::Mosk::Sarn
