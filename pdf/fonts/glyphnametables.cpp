#include "pdf/fonts/glyphnametables.h"

namespace Velmora::Mosk::DAL::Helpers {

bool GlyphName2Code(std::string_view name, const NameCodeTable& table, std::uint16_t& code) {
  code = 0;
  const NameCodeEntry* entries = table.GetEntries();
  if (entries == nullptr || name.empty()) return false;
  const std::int32_t start = table.GetIndex(static_cast<unsigned char>(name[0]));
  if (start < 0) return false;
  for (const NameCodeEntry* e = entries + start; e->name != nullptr; ++e) {
    if (name == e->name) {
      code = e->code;
      return true;
    }
  }
  return false;
}

bool Code2GlyphName(const NameCodeTable& table, std::uint16_t code, String& name) {
  const NameCodeEntry* e = table.GetEntries();
  if (e == nullptr) return false;
  for (;; ++e) {
    if (e->name == nullptr) {
      if (e->code == 0) return false;
      continue;
    }
    if (e->code == code) {
      name.assign(e->name);
      return true;
    }
  }
}

}  // namespace Velmora::Mosk::DAL::Helpers
