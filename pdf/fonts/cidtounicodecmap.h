#pragma once
// The map from the CIDs of one character collection to Unicode, read from the predefined
// "<registry>-<ordering>-UCS2" CMaps (or the built-in "Adobe-Identity-UCS2"). CIDs are
// looked up as two-byte codes, high byte first.
#include <cstdint>
#include <memory>
#include <string_view>

#include "pdf/fonts/basiccmap.h"
#include "pdf/fonts/bfmappings.h"

namespace Velmora::Mosk::DAL::Helpers {

class CIDToUnicodeCMap : public BasicCMap {
 public:
  CIDToUnicodeCMap() = default;

  // Reads CMap text; any failure is ERR_PDF_RESOURCE_DAMAGED in front of its cause.
  void Load(const IO::InputStreamPtr& stream);
  void Load(const String& decodedBytes);
  // A predefined CMap by name; empty: ERR_WRONG_PARAM, not found: ERR_OBJECT_NOT_FOUND.
  void LoadStandard(std::string_view name);
  // The collection's map, "<registry>-<ordering>-UCS2".
  void LoadStandard(std::string_view registry, std::string_view ordering);

  // The Unicode text of `cid` (its low 16 bits). ERR_CANNOT_MAP_CHARACTER when unmapped.
  void CID2Unicode(std::uint32_t cid, WString& unicode) const;
  // The CID whose text `text` starts with, and the number of units it covers.
  void Unicode2CID(std::u16string_view text, std::int32_t& units, std::int32_t& cid) const;

  void SetUseCMap(std::shared_ptr<CIDToUnicodeCMap> parent);
  const std::shared_ptr<CIDToUnicodeCMap>& GetUseCMap() const { return parent_; }
  const BFMappings& GetMappings() const { return mappings_; }

  // Internal: the loads with the chain of predefined CMaps being loaded.
  void Load(const IO::InputStreamPtr& stream, CMapLoadChain& chain);
  void LoadStandard(std::string_view name, CMapLoadChain& chain);

 private:
  BFMappings mappings_;
  std::shared_ptr<CIDToUnicodeCMap> parent_;
};

}  // namespace Velmora::Mosk::DAL::Helpers
