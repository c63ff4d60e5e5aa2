#include "pdf/typed/unmodelledkeys.h"

#include "pdf/cos/object.h"
#include "pdf/typed/keytable.h"

namespace Velmora::Mosk::Sarn {

bool UnmodelledKeys::IsStreamEncodingKey(std::string_view key) {
  return key == "Length" || key == "Filter" || key == "DecodeParms" || key == "DL" || key == "F" ||
         key == "FFilter" || key == "FDecodeParms";
}

void UnmodelledKeys::Collect(const COS::Dictionary& from, const KeyTable& table, bool isStream) {
  for (const COS::Dictionary::Entry& entry : from) {
    const Mosk::String& key = entry.GetKey();
    if (table.Models(key)) continue;
    if (isStream && IsStreamEncodingKey(key)) continue;
    entries_.Set(key, entry.GetValue()->Clone());
  }
}

void UnmodelledKeys::Carry(std::string_view key, const COS::ObjectPtr& value) {
  carried_.Set(key, value->Clone());
}

void UnmodelledKeys::AppendTo(COS::Dictionary& to) const {
  for (const COS::Dictionary::Entry& entry : entries_) {
    if (!to.Contains(entry.GetKey())) to.Set(entry.GetKey(), entry.GetValue()->Clone());
  }
}

}  // namespace Velmora::Mosk::Sarn
