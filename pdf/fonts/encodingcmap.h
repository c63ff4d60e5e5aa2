#pragma once
// The encoding of a Type 0 font: splits the bytes of a text string into codes and maps each
// code to a CID, and back. Read from a predefined CMap named by the font (the built-in
// "Identity-H" and "Identity-V", or a file of the "CMaps" data folder) or from an embedded
// CMap stream; either may build on a usecmap parent. Carries the CMap's CIDSystemInfo and
// writing mode.
#include <cstdint>
#include <memory>
#include <string_view>

#include "pdf/fonts/basiccmap.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {
class Stream_CMap;
}  // namespace Velmora::Mosk::Sarn

namespace Velmora::Mosk::DAL::Helpers {

class EncodingCMap : public BasicCMap {
 public:
  EncodingCMap() = default;

  // Reads CMap text; any failure is ERR_PDF_RESOURCE_DAMAGED in front of its cause.
  void Load(const IO::InputStreamPtr& stream);
  // The same over the decoded bytes of an embedded CMap stream.
  void Load(const Mosk::String& decodedBytes);
  // The same over the data of a typed embedded CMap stream, pinned while it is read. An
  // empty handle is ERR_WRONG_PARAM.
  void Load(const Sarn::SwapablePtr<Sarn::Stream_CMap>& stream);
  // A predefined CMap by name; empty: ERR_WRONG_PARAM, not found: ERR_OBJECT_NOT_FOUND.
  void LoadStandard(std::string_view name);

  // The length of the code at the start of `bytes`: from the first char, range, notdef range
  // or code space range that holds it, here or in a parent. ERR_OBJECT_NOT_FOUND when none.
  std::int32_t GetCharCodeSize(std::string_view bytes) const;
  // The CID of the code at the start of `bytes` and its length. A code the code space holds
  // but this CMap does not map is looked up in the parents with that length.
  // ERR_CANNOT_MAP_CHARACTER when unmapped, `codeLength` then set when a code space holds it.
  void CharCode2CID(std::string_view bytes, std::int32_t& codeLength, std::uint32_t& cid) const;
  // The code of `cid`; CID 0 is ERR_WRONG_PARAM, an unmapped one ERR_CANNOT_MAP_CHARACTER.
  void CID2CharCode(std::uint32_t cid, Mosk::String& code) const;

  bool IsHorizontal() const { return horizontal_; }
  const CMapVector<CIDChar>& GetCIDChars() const { return cidChars_; }
  const CMapVector<CIDRange>& GetCIDRanges() const { return cidRanges_; }
  const CMapVector<CIDRange>& GetNotdefRanges() const { return notdefRanges_; }

  void SetUseCMap(std::shared_ptr<EncodingCMap> parent);
  const std::shared_ptr<EncodingCMap>& GetUseCMap() const { return parent_; }

  // Internal: the loads with the chain of predefined CMaps being loaded.
  void Load(const IO::InputStreamPtr& stream, CMapLoadChain& chain);
  void LoadStandard(std::string_view name, CMapLoadChain& chain);

 private:
  void Parse(CMapTextReader& reader, CMapLoadChain& chain);
  void ReadCIDSystemInfo(CMapTextReader& reader, COS::ObjectPtr& last);
  void ReadRangeSection(CMapTextReader& reader, std::string_view end, CMapVector<CIDRange>& ranges);
  void Index();

  bool horizontal_ = true;
  CMapVector<CIDChar> cidChars_;
  CMapVector<CIDRange> cidRanges_;
  CMapVector<CIDRange> notdefRanges_;
  std::shared_ptr<EncodingCMap> parent_;

  CharIndex<CIDChar> charIndex_;
  RangeIndex<CIDRange> rangeIndex_;
  RangeIndex<CIDRange> notdefIndex_;
  // Reverse: chars by CID (first definition of each), ranges by their CIDs.
  CMapVector<std::pair<std::uint32_t, std::uint32_t>> charsByCID_;
  IntervalIndex rangesByCID_;
  IntervalIndex notdefsByCID_;
};

}  // namespace Velmora::Mosk::DAL::Helpers
