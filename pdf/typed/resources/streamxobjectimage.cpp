/*
 * Loads and writes image XObjects. The constructor tests Type, Subtype and the presence of Width
 * and Height in turn, then the key table fills the members; the range of sizes and bit depths is
 * not judged here but left to ValidateImage. Mask and OC each have two table entries, so one file
 * entry can reach either of two members.
 */
#include "pdf/typed/resources/streamxobjectimage.h"

#include <type_traits>

#include "pdf/error.h"
#include "pdf/typed/customkey.h"
#include "pdf/typed/resources/dictionaryalternateimage.h"
#include "pdf/typed/resources/xobjectsupport.h"

namespace Velmora::Mosk::Sarn {

namespace {

constexpr const char* kStreamxobjectimageConstructor =
    "Velmora::Mosk::Sarn::Stream_XObject_Image::Stream_XObject_Image";

// Decode and the colour-key Mask: a list is taken only when every element reads, so that a
// damaged array never leaves a shortened list that looks valid.
template <class T>
bool ReadWholeList(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  // Nothing touches the member until the whole array has been read: an array with one unreadable
  // element returns false and leaves the list as it was, empty in a new image.
  List<T> read;
  bool ok = false;
  // Chosen when the template is instantiated, since the two readers take different list types; a
  // further element type would fall to the integer reader.
  if constexpr (std::is_same_v<T, double>) {
    ok = GetArrayOfDoubleT1(document, read, false, value);
  } else {
    ok = GetArrayOfIntegerT1(document, read, false, value);
  }
  if (!ok) return false;
  *static_cast<List<T>*>(member) = std::move(read);
  return true;
}

// The counterpart of ReadWholeList, picking the array maker by the same test so that both
// directions agree on the element type.
template <class T>
COS::ObjectPtr WriteList(const void* member, const MemberInfo&) {
  const auto& list = *static_cast<const List<T>*>(member);
  if constexpr (std::is_same_v<T, double>) {
    return MakeArrayOfDouble(list);
  } else {
    return MakeArrayOfInteger(list);
  }
}

constexpr MemberCodec kDecodeCodec{&ReadWholeList<double>, &WriteList<double>};
// Colour-key ranges stay integers, while Decode values may be fractions, hence two codecs from one
// template.
constexpr MemberCodec kColorKeyCodec{&ReadWholeList<std::int64_t>, &WriteList<std::int64_t>};

}  // namespace

// Type and Subtype are tested by the constructor before the table is read.
SARN_KEY_TABLE(Stream_XObject_Image, ObjectKey<Self>("Type", XObjectSupport::kTypeCodec),
               Fixed("Subtype", "Image", kStrict | kRequired),
               Key<&Self::Width>("Width", kStrict | kWriteAlways),
               Key<&Self::Height>("Height", kStrict | kWriteAlways),
               Key<&Self::ColorSpace>("ColorSpace", kCheck),
               Key<&Self::BitsPerComponent>("BitsPerComponent", kWriteAlways, 1),
               Key<&Self::Intent>("Intent"), Key<&Self::ImageMask>("ImageMask", kStrict),
               Key<&Self::Mask>("Mask", kCheck), CustomKey<&Self::MaskColorKey>("Mask", kColorKeyCodec),
               CustomKey<&Self::Decode>("Decode", kDecodeCodec),
               Key<&Self::Interpolate>("Interpolate", kStrict), Key<&Self::Alternates>("Alternates"),
               Key<&Self::SMask>("SMask"), Key<&Self::SMaskInData>("SMaskInData"), Key<&Self::Name>("Name"),
               Key<&Self::StructParent>("StructParent"), Key<&Self::ID>("ID"), Key<&Self::OPI>("OPI"),
               Key<&Self::Metadata>("Metadata"), Key<&Self::OCGroup>("OC", kCheck),
               Key<&Self::OCMembership>("OC"), Key<&Self::Matte>("Matte"))

Stream_XObject_Image::Stream_XObject_Image(ObjectStore* document, const COS::ObjectPtr& value)
    : StreamBase(document, value) {
  XObjectSupport::CheckType(document, value, kStreamxobjectimageConstructor);
  CheckDictionaryNameValue(document, value, "Subtype", "Image", true, false);
  const COS::Dictionary& entries = value->GetDictionary();
  // An absent Width or Height is reported here as a damaged resource; the test has to come before
  // ReadTable, or the table's own handling of the key would decide the outcome.
  if (!entries.Contains("Width"))
    throw Error(ERR_PDF_RESOURCE_DAMAGED, kStreamxobjectimageConstructor, __LINE__, 0, "Width missing");
  if (!entries.Contains("Height"))
    throw Error(ERR_PDF_RESOURCE_DAMAGED, kStreamxobjectimageConstructor, __LINE__, 0, "Height missing");
  ReadTable(document, value, GetKeyTable());
}

COS::ObjectPtr Stream_XObject_Image::SaveSerialize() const { return WriteTable(GetKeyTable()); }

bool Stream_XObject_Image::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return XObjectSupport::Accepts(document, value, "Image", false);
}

}  // namespace Velmora::Mosk::Sarn
