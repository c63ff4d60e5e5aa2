/*
 * Loads and saves a soft mask through a key table. Before the table is read, the constructor makes
 * sure that S is Alpha or Luminosity and that G is present, and throws otherwise. The constructor,
 * the reader and the writer of S share kMaskKindNames, whose indexes are the MaskKind values.
 */
#include "pdf/typed/resources/dictionarysoftmask.h"

#include "pdf/error.h"
#include "pdf/typed/customkey.h"

namespace Velmora::Mosk::Sarn {

namespace {

constexpr const char* kDictionarysoftmaskConstructor =
    "Velmora::Mosk::Sarn::Dictionary_SoftMask::Dictionary_SoftMask";
// The order must match kAlpha (0) and kLuminosity (1): Luminosity is found at index 1 and read as
// 1, and a MaskKind of 1 is written as entry 1.
constexpr const char* kMaskKindNames[] = {"Alpha", "Luminosity"};

// S is tested by the constructor, so it reads here.
bool SoftMaskReadKind(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  Mosk::String name;
  if (!GetName(document, name, false, value)) return false;
  for (std::int32_t kind = 0; kind < 2; ++kind) {
    // A name that matches neither entry would leave the member unchanged; the constructor has
    // refused such a name before the table is read.
    if (name == kMaskKindNames[kind]) *static_cast<std::int32_t*>(member) = kind;
  }
  return true;
}

COS::ObjectPtr SoftMaskWriteKind(const void* member, const MemberInfo&) {
  const std::int32_t kind = *static_cast<const std::int32_t*>(member);
  // Testing the kind first also keeps the array index in range: a MaskKind of 5 gives null, and S
  // is left out.
  return kind == Dictionary_SoftMask::kAlpha || kind == Dictionary_SoftMask::kLuminosity
             ? MakeName(kMaskKindNames[kind])
             : nullptr;
}

constexpr MemberCodec kDictionarysoftmaskKindCodec{&SoftMaskReadKind, &SoftMaskWriteKind};

}  // namespace

SARN_KEY_TABLE(Dictionary_SoftMask, Fixed("Type", "Mask", kStrict),
               CustomKey<&Self::MaskKind>("S", kDictionarysoftmaskKindCodec), Key<&Self::Group>("G"),
               Key<&Self::BackdropColor>("BC"), Key<&Self::TransferFunction>("TR", kCheck),
               Key<&Self::TransferName>("TR", kCheck))

Dictionary_SoftMask::Dictionary_SoftMask(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  CheckDictionaryType(document, value, "Mask", true, true);
  const COS::Dictionary& entries = value->GetDictionary();
  const COS::ObjectPtr s = entries.Get("S");
  if (!s) throw Error(ERR_PDF_SYNTAX, kDictionarysoftmaskConstructor, __LINE__, 0, "S missing");
  Mosk::String kind;
  GetName(document, kind, true, s);
  // An empty kind, from an S that gave no name, matches neither entry and is refused too.
  if (kind != kMaskKindNames[kAlpha] && kind != kMaskKindNames[kLuminosity])
    throw Error(ERR_PDF_SYNTAX, kDictionarysoftmaskConstructor, __LINE__, 0,
                "S is neither Alpha nor Luminosity");
  // Tests the key's presence only, so a G of the wrong kind gets past this point.
  if (!entries.Contains("G"))
    throw Error(ERR_PDF_SYNTAX, kDictionarysoftmaskConstructor, __LINE__, 0, "G missing");
  ReadTable(document, value, GetKeyTable());
}

COS::ObjectPtr Dictionary_SoftMask::SaveSerialize() const { return WriteTable(GetKeyTable()); }

bool Dictionary_SoftMask::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return DictionaryBase::AcceptsTable(document, value, GetKeyTable());
}

}  // namespace Velmora::Mosk::Sarn
