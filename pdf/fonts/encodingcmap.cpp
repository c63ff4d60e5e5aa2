/*
 * Parses encoding CMap text into tables and uses them both ways: from the bytes of a character
 * code to its CID and code length, and from a CID back to a code. Loading fills the tables for
 * single codes, ranges, notdef ranges and code space, and Index then builds the search structures
 * that the lookups depend on. A lookup that finds nothing in one map goes on through parent_. One
 * CMapLoadChain travels through nested loads and holds the names of the predefined CMaps being
 * loaded.
 */
#include "pdf/fonts/encodingcmap.h"

#include <algorithm>

#include "pdf/io/membuffer.h"
#include "pdf/limits.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/streamcmap.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL::Helpers {

namespace {

// Maps a two-byte code to the CID of the same number: the single range starts at code 0 with CID
// 0, so <1234> gives 0x1234, which is 4660.
constexpr std::string_view kIdentityH =
    "%!PS-Adobe-3.0 Resource-CMap\n"
    "/CIDInit /ProcSet findresource begin\n"
    "12 dict begin\n"
    "begincmap\n"
    "/CIDSystemInfo 3 dict dup begin\n"
    "  /Registry (Adobe) def\n"
    "  /Ordering (Identity) def\n"
    "  /Supplement 0 def\n"
    "end def\n"
    "/CMapName /Identity-H def\n"
    "/CMapType 1 def\n"
    "/WMode 0 def\n"
    "1 begincodespacerange\n"
    "<0000> <FFFF>\n"
    "endcodespacerange\n"
    "1 begincidrange\n"
    "<0000> <FFFF> 0\n"
    "endcidrange\n"
    "endcmap\n"
    "CMapName currentdict /CMap defineresource pop\n"
    "end\n"
    "end\n";

// Has no code space and no ranges of its own; both come from Identity-H through usecmap, without
// which no code would be found. The difference is WMode 1, which makes the map vertical.
constexpr std::string_view kIdentityV =
    "%!PS-Adobe-3.0 Resource-CMap\n"
    "/CIDInit /ProcSet findresource begin\n"
    "12 dict begin\n"
    "begincmap\n"
    "/Identity-H usecmap\n"
    "/CIDSystemInfo 3 dict dup begin\n"
    "  /Registry (Adobe) def\n"
    "  /Ordering (Identity) def\n"
    "  /Supplement 0 def\n"
    "end def\n"
    "/CMapName /Identity-V def\n"
    "/CMapType 1 def\n"
    "/WMode 1 def\n"
    "endcmap\n"
    "CMapName currentdict /CMap defineresource pop\n"
    "end\n"
    "end\n";

// Keeps the low 32 bits, so -1 becomes 4294967295.
std::uint32_t Low32(const COS::Object& number) { return static_cast<std::uint32_t>(number.ToInt()); }

}  // namespace

// Starts a load with an empty chain; a load nested in another one must use the overload that takes
// the chain.
void EncodingCMap::Load(const IO::InputStreamPtr& stream) {
  CMapLoadChain chain;
  Load(stream, chain);
}

void EncodingCMap::Load(const String& decodedBytes) { Load(StreamOverString(decodedBytes)); }

void EncodingCMap::Load(const Sarn::SwapablePtr<Sarn::Stream_CMap>& stream) {
  if (stream.IsNull())
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::EncodingCMap::Load", __LINE__);
  // The reader works on the stream's own bytes: they must stay in memory until it is done.
  const Sarn::Memory::AutoLockPtr pin(stream);
  // The lock lasts to the end of the scope, so it covers the whole parse and is released on a
  // throw as well.
  Load(stream->Data);
}

void EncodingCMap::Load(const IO::InputStreamPtr& stream, CMapLoadChain& chain) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Helpers::EncodingCMap::Load";
  try {
    // Emptied first, so loading again replaces the codes instead of adding to them.
    ClearCodeSpace();
    cidChars_.clear();
    cidRanges_.clear();
    notdefRanges_.clear();
    CMapTextReader reader(stream, 0);
    Parse(reader, chain);
    Index();
  } catch (...) {
    try {
      RethrowAsError(kFunction, __LINE__);
    } catch (Error& e) {
      // Index entries are positions in the tables. Rebuilding them after a failed parse keeps them
      // in step with what was read, where old ones could point past the end.
      Index();
      e.Prepend(Error(ERR_PDF_RESOURCE_DAMAGED, kFunction, __LINE__));
      // The error was caught by reference, so this sends on the same object with the added entry.
      throw;
    }
  }
}

// Reads token by token and skips what it does not know. An operand stands before its operator, so
// the last token is kept: in "/Identity-H usecmap" the name is in previous when the operator
// arrives. The loop itself ends at endcmap or by an exception.
void EncodingCMap::Parse(CMapTextReader& reader, CMapLoadChain& chain) {
  // A text that names the same parent again reads it once.
  UseCMapParents<EncodingCMap> parents(*this, chain);
  COS::ObjectPtr previous;
  for (;;) {
    COS::ObjectPtr x = reader.Next();
    const std::string_view text = TextOf(*x);
    if (text == "usecmap" && previous && previous->IsName()) {
      parents.Use(TextOf(*previous));
    } else if (x->IsName() && text == "CIDSystemInfo") {
      ReadCIDSystemInfo(reader, x);
    } else if (text == "endcmap") {
      return;
    } else if (text == "WMode") {
      COS::ObjectPtr mode = reader.Next();
      // Zero means horizontal and another number vertical; a value that is not a number changes
      // nothing.
      if (mode->IsNumber()) horizontal_ = mode->ToInt() == 0;
      x = std::move(mode);
    } else if (text == "begincodespacerange") {
      ReadCodeSpaceSection(reader, codeSpace_);
    } else if (text == "begincidchar") {
      for (;;) {
        COS::ObjectPtr a = reader.Next();
        // The end word is looked for in the first place of a pair only.
        if (TextOf(*a) == "endcidchar") break;
        COS::ObjectPtr b = reader.Next();
        cidChars_.emplace_back(TextOf(*a), Low32(*b));
      }
    } else if (text == "begincidrange") {
      // Both kinds of range share one layout but stay in separate tables, because lookups prefer a
      // CID range to a notdef range.
      ReadRangeSection(reader, "endcidrange", cidRanges_);
    } else if (text == "beginnotdefrange") {
      ReadRangeSection(reader, "endnotdefrange", notdefRanges_);
    }
    previous = std::move(x);
  }
}

// Accepts a dictionary or a run of PostScript operators, and ignores values of the wrong type. The
// last token consumed goes back through last, so that Parse continues with the right previous
// token.
void EncodingCMap::ReadCIDSystemInfo(CMapTextReader& reader, COS::ObjectPtr& last) {
  COS::ObjectPtr y = reader.Next();
  if (y->IsDictionary()) {
    // The usual form in embedded CMaps: << /Registry (...) /Ordering (...) /Supplement n >>.
    const COS::Dictionary& d = y->GetDictionary();
    if (COS::ObjectPtr v = d.Get("Registry"); v && v->IsString()) registry_ = v->GetText();
    if (COS::ObjectPtr v = d.Get("Ordering"); v && v->IsString()) ordering_ = v->GetText();
    if (COS::ObjectPtr v = d.Get("Supplement"); v && v->IsNumber()) supplement_ = static_cast<std::int32_t>(Low32(*v));
    last = std::move(y);
    return;
  }
  // The procedure form: 3 dict dup begin /Registry (...) def ... end def.
  for (;;) {
    // In "3 dict dup begin /Registry (Adobe) def" the first four tokens are passed over, Registry
    // takes (Adobe) as its value, and def is passed over in turn.
    if (TextOf(*y) == "end") break;
    if (y->IsName()) {
      const std::string_view key = TextOf(*y);
      if (key == "Registry" || key == "Ordering" || key == "Supplement") {
        // Kept apart from y because key is a view into y's text and is still compared below.
        COS::ObjectPtr value = reader.Next();
        if (key == "Registry" && value->IsString()) registry_ = value->GetText();
        if (key == "Ordering" && value->IsString()) ordering_ = value->GetText();
        if (key == "Supplement" && value->IsNumber()) supplement_ = static_cast<std::int32_t>(Low32(*value));
        y = std::move(value);
        // If the value itself was the closing word, reading on would run past the end of the
        // block.
        if (TextOf(*y) == "end") break;
      }
    }
    y = reader.Next();
  }
  last = std::move(y);
}

// Reads triples of low code, high code and first CID, and appends them, so several sections add
// up. For "<0000> <FFFF> 0 endcidrange" it stores one range and returns at the next token.
void EncodingCMap::ReadRangeSection(CMapTextReader& reader, std::string_view end, CMapVector<CIDRange>& ranges) {
  for (;;) {
    COS::ObjectPtr a = reader.Next();
    if (TextOf(*a) == end) return;
    COS::ObjectPtr b = reader.Next();
    COS::ObjectPtr c = reader.Next();
    // Ends of different lengths end the section; the main loop skips what is left of it.
    if (a->GetText().size() != b->GetText().size()) return;
    ranges.emplace_back(TextOf(*a), TextOf(*b), Low32(*c));
  }
}

// Must run after each change to the tables, since it rebuilds the searches in both directions.
void EncodingCMap::Index() {
  IndexCodeSpace();
  charIndex_.Build(cidChars_);
  rangeIndex_.Build(cidRanges_);
  notdefIndex_.Build(notdefRanges_);
  charsByCID_.clear();
  for (std::uint32_t i = 0; i < cidChars_.size(); ++i) charsByCID_.emplace_back(cidChars_[i].GetCID(), i);
  // A stable sort keeps text order among equal CIDs. With <01> and <02> both mapped to CID 5 the
  // pairs are (5,0) and (5,1), so CID2CharCode finds the first and returns <01>.
  std::stable_sort(charsByCID_.begin(), charsByCID_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  auto byCID = [](const CMapVector<CIDRange>& ranges, IntervalIndex& index) {
    index.Clear();
    for (std::uint32_t i = 0; i < ranges.size(); ++i) {
      // A range whose last CID wrapped past 2^32 holds no CID.
      if (ranges[i].GetLastCID() >= ranges[i].GetFirstCID()) index.Add(ranges[i].GetFirstCID(), ranges[i].GetLastCID(), i);
    }
    index.Build();
  };
  byCID(cidRanges_, rangesByCID_);
  byCID(notdefRanges_, notdefsByCID_);
}

void EncodingCMap::LoadStandard(std::string_view name) {
  CMapLoadChain chain;
  LoadStandard(name, chain);
}

// The name is on the chain while its text loads, so parents loaded through usecmap can be checked
// against it.
void EncodingCMap::LoadStandard(std::string_view name, CMapLoadChain& chain) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Helpers::EncodingCMap::LoadStandard";
  if (name.empty()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  const String utf8 = Util::StrToU8(name);
  const std::string_view n(utf8.data(), utf8.size());
  EnterCMapChain(chain, n, kFunction);
  if (n == "Identity-H" || n == "Identity-V") {
    const std::string_view text = n == "Identity-H" ? kIdentityH : kIdentityV;
    // The built-in texts last as long as the program, so a buffer over them cannot outlive its
    // data.
    Load(std::allocate_shared<IO::ConstMemBuffer>(Memory::Allocator<IO::ConstMemBuffer>(), text.data(), text.size()),
         chain);
  } else {
    Load(OpenPredefinedCMap(n, kFunction), chain);
  }
  // Takes the finished name off again, leaving the names still being loaded.
  chain.names.pop_back();
}

// The input may be longer than one code. Each map is asked for a single code, a range, a notdef
// range and its code space before its parent is, so a match in the child's code space settles the
// length. With Identity-H, the bytes 00 41 fall in its range and give 2.
std::int32_t EncodingCMap::GetCharCodeSize(std::string_view bytes) const {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Helpers::EncodingCMap::GetCharCodeSize";
  if (bytes.empty()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  int depth = 0;
  for (const EncodingCMap* m = this; m != nullptr; m = m->parent_.get()) {
    // With a limit of N this map and N parents can be searched; the next step throws, which also
    // stops a walk that would not end.
    if (++depth > Limits::kMaxCMapChainDepth + 1) ThrowChainTooLong(kFunction, __LINE__);
    std::uint32_t i = m->charIndex_.FindPrefix(m->cidChars_, bytes, 0);
    if (i != kNoEntry) return static_cast<std::int32_t>(m->cidChars_[i].GetCode().size());
    i = m->rangeIndex_.Find(m->cidRanges_, bytes);
    if (i != kNoEntry) return static_cast<std::int32_t>(m->cidRanges_[i].GetCodeLength());
    i = m->notdefIndex_.Find(m->notdefRanges_, bytes);
    if (i != kNoEntry) return static_cast<std::int32_t>(m->notdefRanges_[i].GetCodeLength());
    if (const CSRange* space = m->FindCodeSpace(bytes)) return static_cast<std::int32_t>(space->GetCodeLength());
  }
  throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
}

// Searches in the same order as GetCharCodeSize, but a code space match does not end the search,
// as it gives a length and no CID.
void EncodingCMap::CharCode2CID(std::string_view bytes, std::int32_t& codeLength, std::uint32_t& cid) const {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Helpers::EncodingCMap::CharCode2CID";
  if (bytes.empty()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  // A code that a CMap's code space holds but that it does not map is looked up in its
  // parents, keeping the length that code space gives it.
  std::int32_t spaceLength = 0;
  int depth = 0;
  for (const EncodingCMap* m = this; m != nullptr; m = m->parent_.get()) {
    if (++depth > Limits::kMaxCMapChainDepth + 1) ThrowChainTooLong(kFunction, __LINE__);
    std::uint32_t i = m->charIndex_.FindPrefix(m->cidChars_, bytes, 0);
    if (i != kNoEntry) {
      cid = m->cidChars_[i].GetCID();
      // If a child's code space gave length 2 and a parent maps a one-byte code, the length
      // returned is 2.
      codeLength = spaceLength != 0 ? spaceLength : static_cast<std::int32_t>(m->cidChars_[i].GetCode().size());
      return;
    }
    const CIDRange* r = nullptr;
    if ((i = m->rangeIndex_.Find(m->cidRanges_, bytes)) != kNoEntry) {
      r = &m->cidRanges_[i];
    } else if ((i = m->notdefIndex_.Find(m->notdefRanges_, bytes)) != kNoEntry) {
      r = &m->notdefRanges_[i];
    }
    if (r != nullptr) {
      cid = r->CharCode2CID(bytes);
      codeLength = spaceLength != 0 ? spaceLength : static_cast<std::int32_t>(r->GetCodeLength());
      return;
    }
    // The nearest map whose code space holds the code fixes the length; parents further up do not
    // change it.
    if (spaceLength == 0) {
      if (const CSRange* space = m->FindCodeSpace(bytes)) spaceLength = static_cast<std::int32_t>(space->GetCodeLength());
    }
  }
  // Set before the throw so that a caller can step over a code without a mapping; cid is left as
  // it was.
  if (spaceLength != 0) codeLength = spaceLength;
  throw Error(ERR_CANNOT_MAP_CHARACTER, kFunction, __LINE__);
}

// Looks at single codes, then CID ranges, then notdef ranges, before going to the parent. CID 0 is
// refused as a parameter error, and code is written only on success.
void EncodingCMap::CID2CharCode(std::uint32_t cid, String& code) const {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Helpers::EncodingCMap::CID2CharCode";
  if (cid == 0) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  int depth = 0;
  for (const EncodingCMap* m = this; m != nullptr; m = m->parent_.get()) {
    if (++depth > Limits::kMaxCMapChainDepth + 1) ThrowChainTooLong(kFunction, __LINE__);
    auto it = std::lower_bound(m->charsByCID_.begin(), m->charsByCID_.end(), cid,
                               [](const auto& a, std::uint32_t c) { return a.first < c; });
    if (it != m->charsByCID_.end() && it->first == cid) {
      code = m->cidChars_[it->second].GetCode();
      return;
    }
    for (auto [index, ranges] : {std::pair{&m->rangesByCID_, &m->cidRanges_}, std::pair{&m->notdefsByCID_, &m->notdefRanges_}}) {
      const std::uint32_t i = index->Find(cid, kNoEntry, [](std::uint32_t) { return true; });
      if (i != kNoEntry) {
        const CIDRange& r = (*ranges)[i];
        // The low code is moved up by the CID's distance from the first one. For <0020> to <007E>
        // starting at CID 1, CID 34 is 33 steps on, which gives <0041>.
        String result = r.GetLow();
        AdjustCode(result, cid - r.GetFirstCID());
        code = std::move(result);
        return;
      }
    }
  }
  throw Error(ERR_CANNOT_MAP_CHARACTER, kFunction, __LINE__, cid);
}

void EncodingCMap::SetUseCMap(std::shared_ptr<EncodingCMap> parent) {
  // Checked before the assignment, so a throw leaves the old parent in place.
  CheckUseCMap(this, parent.get(), "Velmora::Mosk::DAL::Helpers::EncodingCMap::SetUseCMap");
  parent_ = std::move(parent);
}

}  // namespace Velmora::Mosk::DAL::Helpers
