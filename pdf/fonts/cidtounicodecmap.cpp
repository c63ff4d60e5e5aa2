/*
 * Turns CIDs into Unicode text and back, using bf entries read from CMap text. A load empties the
 * map, lets ReadBFText fill codeSpace_ and mappings_, then builds the indexes, without which
 * lookups do not see the new entries. Both lookups walk the parent_ links, nearest map first, and
 * stop at the first map that has an answer. A load chain is handed down through nested loads, and
 * LoadStandard enters the name of a predefined CMap in it before reading the text.
 */
#include "pdf/fonts/cidtounicodecmap.h"


#include "pdf/io/membuffer.h"
#include "pdf/limits.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL::Helpers {

void CIDToUnicodeCMap::Load(const IO::InputStreamPtr& stream) {
  CMapLoadChain chain;
  Load(stream, chain);
}

void CIDToUnicodeCMap::Load(const String& decodedBytes) { Load(StreamOverString(decodedBytes)); }

void CIDToUnicodeCMap::Load(const IO::InputStreamPtr& stream, CMapLoadChain& chain) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Helpers::CIDToUnicodeCMap::Load";
  try {
    ClearCodeSpace();
    // Clear also rebuilds the bf indexes over the emptied vectors, so no position from an earlier
    // load is left pointing past their end.
    mappings_.Clear();
    UseCMapParents<CIDToUnicodeCMap> parents(*this, chain);
    CMapTextReader reader(stream, 0);
    ReadBFText(reader, codeSpace_, mappings_, true, [&](std::string_view name) { parents.Use(name); });
    IndexCodeSpace();
    mappings_.Index();
  } catch (...) {
    try {
      RethrowAsError(kFunction, __LINE__);
    } catch (Error& e) {
      // Entries read before the failure stay in the map. Indexing them keeps the lookups in step
      // with the vectors after the error has been thrown.
      IndexCodeSpace();
      mappings_.Index();
      // The error is caught by reference and rethrown with a bare throw, so the caller receives
      // this same object with the new entry in front.
      e.Prepend(Error(ERR_PDF_RESOURCE_DAMAGED, kFunction, __LINE__));
      throw;
    }
  }
}

void CIDToUnicodeCMap::LoadStandard(std::string_view name) {
  CMapLoadChain chain;
  LoadStandard(name, chain);
}

// For example, "Adobe" and "Japan1" give "Adobe-Japan1-UCS2".
void CIDToUnicodeCMap::LoadStandard(std::string_view registry, std::string_view ordering) {
  String name(registry.data(), registry.size());
  name += '-';
  name.append(ordering.data(), ordering.size());
  name += "-UCS2";
  LoadStandard(std::string_view(name.data(), name.size()));
}

void CIDToUnicodeCMap::LoadStandard(std::string_view name, CMapLoadChain& chain) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Helpers::CIDToUnicodeCMap::LoadStandard";
  if (name.empty()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  const String utf8 = Util::StrToU8(name);
  // A view into utf8, which therefore has to live until the load is done.
  const std::string_view n(utf8.data(), utf8.size());
  EnterCMapChain(chain, n, kFunction);
  Load(OpenUnicodeCMapText(n, kFunction), chain);
  chain.names.pop_back();
}

void CIDToUnicodeCMap::CID2Unicode(std::uint32_t cid, WString& unicode) const {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Helpers::CIDToUnicodeCMap::CID2Unicode";
  unicode.clear();
  // CID 0x1234 becomes the bytes 12 34. Higher bits are dropped, so 0x11234 finds the same entry.
  const char bytes[2] = {static_cast<char>((cid >> 8) & 0xFF), static_cast<char>(cid & 0xFF)};
  const std::string_view code(bytes, 2);
  int depth = 0;
  for (const CIDToUnicodeCMap* m = this; m != nullptr; m = m->parent_.get()) {
    // Allows this map and kMaxCMapChainDepth parents above it; the bound also ends the walk if the
    // parents form a loop.
    if (++depth > Limits::kMaxCMapChainDepth + 1) ThrowChainTooLong(kFunction, __LINE__);
    // Within one map a single character wins over a range, wherever each was defined.
    if (const BFChar* c = m->mappings_.FindChar(code, 2)) {
      unicode = c->GetUnicode();
      return;
    }
    if (const BFRange* r = m->mappings_.FindRange(code)) {
      r->CharCode2Unicode(code, unicode);
      return;
    }
    // A CID the code space holds but this map leaves out goes on to the parent.
  }
  throw Error(ERR_CANNOT_MAP_CHARACTER, kFunction, __LINE__, cid);
}

void CIDToUnicodeCMap::Unicode2CID(std::u16string_view text, std::int32_t& units, std::int32_t& cid) const {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Helpers::CIDToUnicodeCMap::Unicode2CID";
  cid = 0;
  units = 0;
  if (text.empty()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  int depth = 0;
  for (const CIDToUnicodeCMap* m = this; m != nullptr; m = m->parent_.get()) {
    if (++depth > Limits::kMaxCMapChainDepth + 1) ThrowChainTooLong(kFunction, __LINE__);
    String code;
    // A bf char has to match the whole text, while a range may match only its beginning, so units
    // can be smaller than text.size().
    if (const BFChar* c = m->mappings_.FindCharOfUnicode(text)) {
      code = c->GetCode();
      units = static_cast<std::int32_t>(c->GetUnicode().size());
    } else if (const BFRange* r = m->mappings_.FindRangeOfUnicode(text)) {
      r->Unicode2CharCode(text, code);
      units = static_cast<std::int32_t>(r->GetUnicode().size());
    } else {
      continue;
    }
    // The entry constructors refuse empty codes, so the first byte exists.
    const auto b0 = static_cast<unsigned char>(code[0]);
    const auto b1 = code.size() > 1 ? static_cast<unsigned char>(code[1]) : 0u;
    cid = static_cast<std::int32_t>(b0 * 256u + b1);
    return;
  }
  throw Error(ERR_CANNOT_MAP_CHARACTER, kFunction, __LINE__);
}

void CIDToUnicodeCMap::SetUseCMap(std::shared_ptr<CIDToUnicodeCMap> parent) {
  // Checked before parent_ changes, so a check that throws leaves the old parent in place.
  CheckUseCMap(this, parent.get(), "Velmora::Mosk::DAL::Helpers::CIDToUnicodeCMap::SetUseCMap");
  parent_ = std::move(parent);
}

}  // namespace Velmora::Mosk::DAL::Helpers
