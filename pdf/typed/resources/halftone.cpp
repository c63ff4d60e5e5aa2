/*
 * Keeps a halftone as a clone of the value it came from, with the type and name also held as
 * members, and saves by cloning once more and laying those members over the copy. The constructor
 * throws on a wrong shape or an unlisted type number. Accepts runs only the shape and Type checks,
 * so a value it passes can still be refused on construction.
 */
#include "pdf/typed/resources/halftone.h"

#include "pdf/error.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/readers.h"
#include "pdf/typed/unmodelledkeys.h"
#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

namespace {

constexpr const char* kHalftoneConstructor = "Velmora::Mosk::Sarn::Halftone::Halftone";

}  // namespace

Halftone::Halftone(ObjectStore* document, const COS::ObjectPtr& value) : CommonProperties(kSwapEarly, value) {
  if (!value->IsDictionary() && !value->IsStream())
    throw Error(ERR_PDF_SYNTAX, kHalftoneConstructor, __LINE__, 0, "neither a dictionary nor a stream");
  CheckDictionaryType(document, value, "Halftone", true, true);
  const COS::Dictionary& entries = value->GetDictionary();
  if (COS::ObjectPtr type = entries.Get("HalftoneType")) {
    std::int64_t read = 0;
    if (GetInteger(document, read, false, type)) {
      if (read != 1 && read != 5 && read != 6 && read != 10 && read != 16)
        throw Error(ERR_PDF_SYNTAX, kHalftoneConstructor, __LINE__, 0,
                    "HalftoneType " + std::to_string(read));
      HalftoneType = static_cast<std::int32_t>(read);
    }
  }
  if (COS::ObjectPtr name = entries.Get("HalftoneName"))
    HalftoneName = GetObject<ByteString>(document, name, false);
  Value = value->Clone();
  if (Value->IsStream()) {
    COS::Dictionary& kept = Value->GetDictionary();
    // Counting down means a removal cannot shift entries still to be visited, and the test before
    // the decrement ends the loop at once for a count of 0.
    for (std::uint32_t i = kept.GetCount(); i-- > 0;) {
      const Mosk::String key = kept[i].GetKey();
      if (UnmodelledKeys::IsStreamEncodingKey(key)) kept.Remove(key);
    }
  }
}

COS::ObjectPtr Halftone::SaveSerialize() const {
  if (!Value) throw Error(ERR_INCONSISTENCY, "Velmora::Mosk::Sarn::Halftone::SaveSerialize", __LINE__);
  COS::ObjectPtr out = Value->Clone();
  COS::Dictionary& entries = out->GetDictionary();
  // A member of 0 leaves the clone's own entry alone, so a HalftoneType that did not read as an
  // integer goes back as it stood.
  if (HalftoneType != 0) entries.Set("HalftoneType", MakeInteger(HalftoneType));
  if (HalftoneName.IsNotNull()) entries.Set("HalftoneName", MakeObject(HalftoneName));
  return out;
}

bool Halftone::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  if (!value || (!value->IsDictionary() && !value->IsStream())) return false;
  try {
    return CheckDictionaryType(document, value, "Halftone", false, true);
  } catch (const Error&) {
    return false;
  }
}

}  // namespace Velmora::Mosk::Sarn
