#pragma once
// One entry of a file structure's cross-reference table.
#include <cstdint>
#include <vector>

#include "pdf/memory.h"

namespace Velmora::Mosk::COS {

struct XRefEntry {
  static constexpr std::uint8_t kInUse = 2;
  // Changed since the last save.
  static constexpr std::uint8_t kChanged = 4;
  // A generation that can never be handed out again.
  static constexpr std::uint16_t kMaxGeneration = 65535;

  bool IsInUse() const { return (flags & kInUse) != 0; }
  bool IsChanged() const { return (flags & kChanged) != 0; }

  std::uint8_t flags = 0;
  std::uint64_t objectNumber = 0;
  std::uint16_t generation = 0;
  // Object number of the object stream holding the object; 0 when stored directly.
  std::uint64_t container = 0;
  // Byte position of the object header when stored directly, else the index in the object
  // stream (low 32 bits). A free entry keeps the next free number read from a table here.
  std::uint64_t position = 0;
};

using XRefEntryList = std::vector<XRefEntry, Memory::Allocator<XRefEntry>>;

}  // namespace Velmora::Mosk::COS
