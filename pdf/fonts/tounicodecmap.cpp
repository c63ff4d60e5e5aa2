/*
 * Loads ToUnicode CMaps and maps codes to text and text to codes. Loading tries FirstPass and, if
 * that throws an Error, reads the text again with LoadDamaged. Both passes clear the code space
 * and the mappings, fill them from the text and index them for the lookups. A lookup tries this
 * map first and then follows parent_, so a map's own entries override those of its parents.
 */
#include "pdf/fonts/tounicodecmap.h"

#include "pdf/io/membuffer.h"
#include "pdf/limits.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/streamfonttounicode.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL::Helpers {

namespace {

constexpr const char* kTounicodecmapLoadDamaged = "Velmora::Mosk::DAL::Helpers::ToUnicodeCMap::LoadDamaged";

}  // namespace

void ToUnicodeCMap::Load(const IO::InputStreamPtr& stream) {
  CMapLoadChain chain;
  Load(stream, chain);
}

void ToUnicodeCMap::Load(const String& decodedBytes) { Load(StreamOverString(decodedBytes)); }

void ToUnicodeCMap::Load(const Sarn::SwapablePtr<Sarn::Stream_Font_ToUnicode>& stream) {
  if (stream.IsNull())
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::ToUnicodeCMap::Load", __LINE__);
  // The reader works on the stream's own bytes: they must stay in memory until it is done.
  const Sarn::Memory::AutoLockPtr pin(stream);
  Load(stream->Data);
}

void ToUnicodeCMap::Load(const IO::InputStreamPtr& stream, CMapLoadChain& chain) {
  try {
    FirstPass(stream, chain);
    return;
  } catch (const Error&) {
    // Read again from the first section on.
  }
  // Only an Error leads here; other exceptions pass to the caller. What FirstPass stored before
  // failing is not mixed in, because LoadDamaged clears both tables first.
  LoadDamaged(stream);
}

void ToUnicodeCMap::FirstPass(const IO::InputStreamPtr& stream, CMapLoadChain& chain) {
  ClearCodeSpace();
  mappings_.Clear();
  // A text that names the same parent again reads it once.
  UseCMapParents<ToUnicodeCMap> parents(*this, chain);
  CMapTextReader reader(stream, 0);
  ReadBFText(reader, codeSpace_, mappings_, true, [&](std::string_view name) { parents.Use(name); });
  IndexCodeSpace();
  mappings_.Index();
}

void ToUnicodeCMap::LoadDamaged(const IO::InputStreamPtr& stream) {
  try {
    ClearCodeSpace();
    mappings_.Clear();
    const std::int64_t size = stream->GetSize();
    std::int64_t start = -1;
    if (size > 0) {
      // Reading starts at the earliest section of the three kinds, and what comes before it is
      // skipped: hits at 300 and 120 with one keyword not found (-1) give 120.
      for (const std::string_view keyword : {"begincodespacerange", "beginbfchar", "beginbfrange"}) {
        const std::int64_t at = stream->FindString(keyword, 0, size);
        if (at >= 0 && (start < 0 || at < start)) start = at;
      }
    }
    if (start < 0) throw Error(ERR_PDF_RESOURCE_DAMAGED, kTounicodecmapLoadDamaged, __LINE__);
    CMapTextReader reader(stream, start);
    // Names of parent maps are ignored in this pass, so it loads no parent.
    ReadBFText(reader, codeSpace_, mappings_, false, [](std::string_view) {});
    IndexCodeSpace();
    mappings_.Index();
  } catch (...) {
    try {
      RethrowAsError(kTounicodecmapLoadDamaged, __LINE__);
    } catch (Error& e) {
      // Entries read before the failure are indexed even though the load reports an error. The
      // bare throw passes on the same object that Prepend worked on, because e is a reference.
      IndexCodeSpace();
      mappings_.Index();
      Error damaged(ERR_PDF_RESOURCE_DAMAGED, kTounicodecmapLoadDamaged, __LINE__);
      e.Prepend(damaged);
      throw;
    }
  }
}

void ToUnicodeCMap::LoadStandard(std::string_view name) {
  CMapLoadChain chain;
  LoadStandard(name, chain);
}

void ToUnicodeCMap::LoadStandard(std::string_view name, CMapLoadChain& chain) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Helpers::ToUnicodeCMap::LoadStandard";
  if (name.empty()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  const String utf8 = Util::StrToU8(name);
  const std::string_view n(utf8.data(), utf8.size());
  EnterCMapChain(chain, n, kFunction);
  Load(OpenUnicodeCMapText(n, kFunction), chain);
  // Undoes the entry made by EnterCMapChain, so the caller's chain is ready for the next parent.
  chain.names.pop_back();
}

void ToUnicodeCMap::CharCode2Unicode(std::string_view bytes, std::int32_t& codeLength, WString& unicode) const {
  if (!FindUnicode(bytes, codeLength, unicode)) {
    throw Error(ERR_CANNOT_MAP_CHARACTER, "Velmora::Mosk::DAL::Helpers::ToUnicodeCMap::CharCode2Unicode", __LINE__);
  }
}

bool ToUnicodeCMap::FindUnicode(std::string_view bytes, std::int32_t& codeLength, WString& unicode) const {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Helpers::ToUnicodeCMap::CharCode2Unicode";
  unicode.clear();
  if (bytes.empty()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  // A code that a CMap's code space holds but that it does not map is looked up in its
  // parents with the length that code space gives it.
  std::int32_t spaceLength = 0;
  // codeLength is input as well as output: a positive value goes to FindChar as the wanted length
  // until a code space replaces it.
  std::int32_t filter = codeLength;
  const ToUnicodeCMap* m = this;
  for (int depth = 0; m != nullptr; m = m->parent_.get()) {
    // The extra 1 counts this map itself beside its parents.
    if (++depth > Limits::kMaxCMapChainDepth + 1) ThrowChainTooLong(kFunction, __LINE__);
    if (const BFChar* c = m->mappings_.FindChar(bytes, filter > 0 ? static_cast<std::size_t>(filter) : 0)) {
      codeLength = spaceLength != 0 ? spaceLength : static_cast<std::int32_t>(c->GetCode().size());
      unicode = c->GetUnicode();
      return true;
    }
    if (const BFRange* r = m->mappings_.FindRange(bytes)) {
      codeLength = spaceLength != 0 ? spaceLength : static_cast<std::int32_t>(r->GetCodeLength());
      r->CharCode2Unicode(bytes, unicode);
      return true;
    }
    if (spaceLength == 0) {
      // Say bytes 00 41 lie in this map's two-byte code space but have no mapping: spaceLength and
      // filter become 2, and a hit in a parent then reports length 2. The first code space that
      // matches stays in force for the rest of the walk.
      if (const CSRange* space = m->FindCodeSpace(bytes)) {
        spaceLength = static_cast<std::int32_t>(space->GetCodeLength());
        filter = spaceLength;
      }
    }
  }
  // A miss still reports the code's length when a code space held it; otherwise codeLength stays
  // as passed.
  if (spaceLength != 0) codeLength = spaceLength;
  return false;
}

void ToUnicodeCMap::Unicode2CharCode(std::u16string_view text, std::int32_t& units, String& code) const {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Helpers::ToUnicodeCMap::Unicode2CharCode";
  code.clear();
  units = 0;
  if (text.empty()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  int depth = 0;
  for (const ToUnicodeCMap* m = this; m != nullptr; m = m->parent_.get()) {
    if (++depth > Limits::kMaxCMapChainDepth + 1) ThrowChainTooLong(kFunction, __LINE__);
    if (const BFChar* c = m->mappings_.FindCharOfUnicode(text)) {
      code = c->GetCode();
      // Counts the UTF-16 units the code stands for: a code mapped to "ffi" gives 3.
      units = static_cast<std::int32_t>(c->GetUnicode().size());
      return;
    }
    if (const BFRange* r = m->mappings_.FindRangeOfUnicode(text)) {
      r->Unicode2CharCode(text, code);
      units = static_cast<std::int32_t>(r->GetUnicode().size());
      return;
    }
  }
  throw Error(ERR_CANNOT_MAP_CHARACTER, kFunction, __LINE__);
}

void ToUnicodeCMap::SetUseCMap(std::shared_ptr<ToUnicodeCMap> parent) {
  // The check comes before the assignment, so a refused parent leaves the old one in place.
  CheckUseCMap(this, parent.get(), "Velmora::Mosk::DAL::Helpers::ToUnicodeCMap::SetUseCMap");
  parent_ = std::move(parent);
}

}  // namespace Velmora::Mosk::DAL::Helpers
