/*
 * Reads and writes media permissions, turning TF into a number and back through a custom codec.
 * Both directions index one array of texts, so its order must follow the TempFile enumerators.
 */
#include "pdf/typed/navigation/dictionarymediapermissions.h"

#include <string_view>

#include "pdf/typed/customkey.h"

namespace Velmora::Mosk::Sarn {

namespace {

const char* const kTempFileTexts[] = {"TEMPNEVER", "TEMPEXTRACT", "TEMPACCESS", "TEMPALWAYS"};

// TF is a string (not a name) compared exactly; anything else leaves the member as it is.
bool ReadTempFile(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  Mosk::String text;
  if (!GetString(document, text, false, value)) return false;
  // The view keeps the string's full length, so trailing characters or an embedded zero byte
  // prevent a match.
  const std::string_view read(text.data(), text.size());
  for (std::int32_t v = 0; v < static_cast<std::int32_t>(std::size(kTempFileTexts)); ++v) {
    if (read == kTempFileTexts[v]) {
      *static_cast<std::int32_t*>(member) = v;
      return true;
    }
  }
  return false;
}

COS::ObjectPtr WriteTempFile(const void* member, const MemberInfo&) {
  const std::int32_t v = *static_cast<const std::int32_t*>(member);
  // Only 1 to 3 index the array directly; 0, -1 or 7 all select entry 0, so no value reads outside
  // it.
  const bool named = v > 0 && v < static_cast<std::int32_t>(std::size(kTempFileTexts));
  return MakeString(kTempFileTexts[named ? v : 0]);
}

constexpr MemberCodec kTempFileCodec{&ReadTempFile, &WriteTempFile};

}  // namespace

SARN_DEFINE_TYPED(Dictionary_Media_Permissions,
                  Fixed("Type", "MediaPermissions", kStrict),
                  CustomKey<&Self::TF>("TF", kTempFileCodec))

}  // namespace Velmora::Mosk::Sarn
