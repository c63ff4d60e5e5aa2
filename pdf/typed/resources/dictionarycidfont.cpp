/*
 * Reads and writes the dictionary of a CID-keyed font and answers metric queries by CID. One key
 * table drives loading, saving and the acceptance test, with codecs for the values that need their
 * own parsing: the subtype, the two entry lists and the default vertical pair. Loading appends
 * entries in file order, then sorts each list and builds its index. A look-up asks the index for a
 * position and uses it in the sorted list, so the list and its index must change together.
 */
#include "pdf/typed/resources/dictionarycidfont.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "pdf/error.h"
#include "pdf/typed/customkey.h"
#include "pdf/typed/resources/dictionarycidsysteminfo.h"
#include "pdf/typed/resources/dictionaryfontdescriptor.h"

namespace Velmora::Mosk::Sarn {

namespace {

constexpr const char* kConstructorName = "Velmora::Mosk::Sarn::Dictionary_CID_Font::Dictionary_CID_Font";

// Takes the line from the caller, so the error points at the check that failed and not at this
// helper.
[[noreturn]] void ThrowSyntax(int line) { throw Error(ERR_PDF_SYNTAX, kConstructorName, line); }

bool ReadKind(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  Mosk::String name;
  GetName(document, name, true, value);
  if (name == "CIDFontType0") {
    *static_cast<std::int32_t*>(member) = Dictionary_CID_Font::kCIDFontType0;
  } else if (name == "CIDFontType2") {
    *static_cast<std::int32_t*>(member) = Dictionary_CID_Font::kCIDFontType2;
  } else {
    // An unknown subtype throws instead of returning false, so it cannot pass as the member's
    // default, kCIDFontType0.
    ThrowSyntax(__LINE__);
  }
  return true;
}

COS::ObjectPtr WriteKind(const void* member, const MemberInfo&) {
  switch (*static_cast<const std::int32_t*>(member)) {
    case Dictionary_CID_Font::kCIDFontType0:
      return MakeName("CIDFontType0");
    case Dictionary_CID_Font::kCIDFontType2:
      return MakeName("CIDFontType2");
    default:
      return nullptr;
  }
}

// The last CID of a range: the low 32 bits of any number.
std::uint32_t RangeEnd(ObjectStore* document, const COS::ObjectPtr& element) {
  // The callers rule out null first, as the result is dereferenced at once. The cast is modular:
  // -1 becomes 4294967295.
  return static_cast<std::uint32_t>(ResolveReference(document, true, element)->ToInt());
}

double Real(ObjectStore* document, const COS::ObjectPtr& element) {
  double value = 0;
  GetDouble(document, value, true, element);
  return value;
}

// W: c [w1 w2 ...] gives one entry per CID from c on; c last w gives one range.
bool ReadWidths(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  // Example: [10 [500 600] 20 29 700] appends {10,10,500}, {11,11,600} and {20,29,700}. A list
  // that stops in the middle of a group ends the loop, keeps the entries read so far and still
  // counts as read.
  auto& entries = *static_cast<List<Dictionary_CID_Font::WidthEntry>*>(member);
  const COS::ObjectPtr array = ResolveReference(document, false, value);
  if (!array || !array->IsArray()) return false;
  const COS::Array& items = array->GetArray();
  const std::uint32_t n = items.GetCount();
  for (std::uint32_t i = 0; i < n;) {
    std::uint32_t first = 0;
    GetInteger(document, first, true, items.Get(i));
    if (i + 1 == n) break;
    // Resolved before the type test, because the inner array may itself be an indirect object; its
    // type alone tells the two forms apart.
    const COS::ObjectPtr next = ResolveReference(document, true, items.Get(i + 1));
    if (next && next->IsArray()) {
      std::uint32_t cid = first;
      for (const COS::ObjectPtr& width : next->GetArray()) {
        entries.push_back({cid, cid, Real(document, width)});
        ++cid;
      }
      i += 2;
      continue;
    }
    if (!next) ThrowSyntax(__LINE__);
    const std::uint32_t last = RangeEnd(document, next);
    // A first and last CID with no width after them add nothing.
    if (i + 2 == n) break;
    entries.push_back({first, last, Real(document, items.Get(i + 2))});
    i += 3;
  }
  return true;
}

// W2: c [w1y vx vy ...] gives one entry per complete triple; c last w1y vx vy one range.
bool ReadVerticalMetrics(ObjectStore* document, void* member, const COS::ObjectPtr& value,
                         const MemberInfo&) {
  auto& entries = *static_cast<List<Dictionary_CID_Font::VerticalMetricsEntry>*>(member);
  const COS::ObjectPtr array = ResolveReference(document, false, value);
  if (!array || !array->IsArray()) return false;
  const COS::Array& items = array->GetArray();
  const std::uint32_t n = items.GetCount();
  for (std::uint32_t e = 0; e < n;) {
    std::uint32_t first = 0;
    GetInteger(document, first, true, items.Get(e));
    if (e + 1 == n) break;
    const COS::ObjectPtr next = ResolveReference(document, true, items.Get(e + 1));
    if (next && next->IsArray()) {
      const COS::Array& metrics = next->GetArray();
      std::uint32_t cid = first;
      // The bound is written as k + 2 on the left because the count is unsigned: subtracting 2
      // from a count of 1 would wrap. Seven numbers give two entries, and the seventh is ignored.
      for (std::uint32_t k = 0; k + 2 < metrics.GetCount(); k += 3) {
        const double w1y = Real(document, metrics.Get(k));
        const double vx = Real(document, metrics.Get(k + 1));
        const double vy = Real(document, metrics.Get(k + 2));
        entries.push_back({cid, cid, w1y, vx, vy});
        ++cid;
      }
      e += 2;
      continue;
    }
    if (!next) ThrowSyntax(__LINE__);
    const std::uint32_t last = RangeEnd(document, next);
    // The range form takes five items, e to e + 4. With e = 0, four items stop here and five are
    // read.
    if (e + 4 >= n) break;
    const double w1y = Real(document, items.Get(e + 2));
    const double vx = Real(document, items.Get(e + 3));
    const double vy = Real(document, items.Get(e + 4));
    entries.push_back({first, last, w1y, vx, vy});
    e += 5;
  }
  return true;
}

// Ranges are written as "first last values..."; single CIDs in a row as "first [values...]".
template <class Entry, class Append>
COS::ObjectPtr WriteEntries(const List<Entry>& entries, Append appendValues) {
  // An empty list gives null instead of an empty array, so the key is left out.
  if (entries.empty()) return nullptr;
  COS::ObjectPtr out = COS::Object::NewArray();
  COS::Array& array = out->GetArray();
  for (std::size_t i = 0; i < entries.size();) {
    const Entry& entry = entries[i];
    if (entry.First != entry.Last) {
      array.PushBack(MakeInteger(entry.First));
      array.PushBack(MakeInteger(entry.Last));
      appendValues(array, entry);
      ++i;
      continue;
    }
    array.PushBack(MakeInteger(entry.First));
    COS::ObjectPtr group = COS::Object::NewArray();
    appendValues(group->GetArray(), entry);
    // Extends the group while the next entry is a single CID exactly one higher. Singles 10, 11
    // and 13 become 10 [..] 13 [..]; a range or a repeated CID also ends the group. The test
    // against 0xFFFFFFFF is needed because adding 1 there wraps to 0, which would make CID 0 look
    // like the successor.
    for (++i; i < entries.size() && entries[i].First == entries[i].Last &&
              entries[i].First == entries[i - 1].First + 1 && entries[i - 1].First != 0xFFFFFFFFu;
         ++i) {
      appendValues(group->GetArray(), entries[i]);
    }
    array.PushBack(std::move(group));
  }
  return out;
}

COS::ObjectPtr WriteWidths(const void* member, const MemberInfo&) {
  return WriteEntries(*static_cast<const List<Dictionary_CID_Font::WidthEntry>*>(member),
                      [](COS::Array& to, const Dictionary_CID_Font::WidthEntry& entry) {
                        to.PushBack(MakeDouble(entry.Width));
                      });
}

COS::ObjectPtr WriteVerticalMetrics(const void* member, const MemberInfo&) {
  return WriteEntries(*static_cast<const List<Dictionary_CID_Font::VerticalMetricsEntry>*>(member),
                      [](COS::Array& to, const Dictionary_CID_Font::VerticalMetricsEntry& entry) {
                        to.PushBack(MakeDouble(entry.W1y));
                        to.PushBack(MakeDouble(entry.Vx));
                        to.PushBack(MakeDouble(entry.Vy));
                      });
}

bool ReadDW2(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  const COS::ObjectPtr array = ResolveReference(document, true, value);
  // Any length but two is refused, and the member keeps its default pair.
  if (!array || !array->IsArray() || array->GetArray().GetCount() != 2) return false;
  auto& dw2 = *static_cast<std::array<double, 2>*>(member);
  double origin = 0;
  double advance = 0;
  GetDouble(document, origin, true, array->GetArray().Get(0));
  GetDouble(document, advance, true, array->GetArray().Get(1));
  // Assigned only once both numbers are read, so the member never holds half of a new pair.
  dw2 = {origin, advance};
  return true;
}

COS::ObjectPtr WriteDW2(const void* member, const MemberInfo&) {
  const auto& dw2 = *static_cast<const std::array<double, 2>*>(member);
  // Both values must equal the defaults for the key to be dropped. {880, -500} is written in full,
  // since the array form has no way to give only one.
  if (dw2[0] == Dictionary_CID_Font::kDefaultVerticalOrigin &&
      dw2[1] == Dictionary_CID_Font::kDefaultVerticalAdvance) {
    return nullptr;
  }
  return MakeArrayOfDouble(2, dw2.data());
}

// The codecs receive the member as an untyped pointer, so each must be paired in the key table
// with a member of exactly the type its functions cast to.
constexpr MemberCodec kDictionarycidfontKindCodec{&ReadKind, &WriteKind};
constexpr MemberCodec kWidthsCodec{&ReadWidths, &WriteWidths};
constexpr MemberCodec kVerticalMetricsCodec{&ReadVerticalMetrics, &WriteVerticalMetrics};
constexpr MemberCodec kDW2Codec{&ReadDW2, &WriteDW2};

// Sorts `entries` by first CID, keeping file order among equal starts, and indexes them
// so that a look-up finds the entry that comes first in the file.
template <class Entry>
void SortAndIndex(List<Entry>& entries, CIDRangeIndex& index) {
  // Sorts positions, not entries, so that each entry's place before the sort is still known
  // afterwards. For ranges 20-29, 5-5 and 20-20 the order becomes 1, 0, 2; CID 20 lies in two of
  // them, and the lower place, 0, picks 20-29.
  std::vector<std::uint32_t> order(entries.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return entries[a].First < entries[b].First; });
  List<Entry> sorted;
  sorted.reserve(entries.size());
  std::vector<CIDRangeIndex::Range> ranges;
  ranges.reserve(entries.size());
  for (const std::uint32_t from : order) {
    sorted.push_back(entries[from]);
    // Pushed in step with the sorted list, so a position in the ranges is also a position in the
    // entries.
    ranges.push_back({entries[from].First, entries[from].Last, from});
  }
  entries = std::move(sorted);
  index.Build(ranges);
}

}  // namespace

// CIDToGIDMap has two rows because its value may be a stream or a name, each with its own member.
SARN_KEY_TABLE(Dictionary_CID_Font, Fixed("Type", "Font", kStrict | kRequired),
               CustomKey<&Self::CIDFontType>("Subtype", kDictionarycidfontKindCodec, kStrict),
               NameKey<&Self::BaseFont>("BaseFont", kStrict | kWriteAlways),
               Key<&Self::CIDSystemInfo>("CIDSystemInfo"), Key<&Self::FontDescriptor>("FontDescriptor"),
               Key<&Self::DW>("DW", 0, Dictionary_CID_Font::kDefaultWidth),
               CustomKey<&Self::W>("W", kWidthsCodec), CustomKey<&Self::DW2>("DW2", kDW2Codec),
               CustomKey<&Self::W2>("W2", kVerticalMetricsCodec),
               Key<&Self::CIDToGIDMapStream>("CIDToGIDMap", kCheck),
               Key<&Self::CIDToGIDMapName>("CIDToGIDMap", kCheck))

Dictionary_CID_Font::Dictionary_CID_Font(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  CheckDictionaryType(document, value, "Font", true, false);
  const COS::Dictionary& entries = value->GetDictionary();
  // Tested before the table is read, because the members' defaults would hide a missing key. The
  // throw abandons the object; the DescendantFonts reader catches it and leaves its list empty.
  if (!entries.Contains("Subtype") || !entries.Contains("BaseFont")) ThrowSyntax(__LINE__);
  ReadTable(document, value, GetKeyTable());
  // Must follow the table read: the codecs only append entries and do not touch the indexes.
  IndexMetrics();
}

COS::ObjectPtr Dictionary_CID_Font::SaveSerialize() const { return WriteTable(GetKeyTable()); }

bool Dictionary_CID_Font::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return AcceptsTable(document, value, GetKeyTable());
}

void Dictionary_CID_Font::IndexMetrics() {
  SortAndIndex(W, widthIndex_);
  SortAndIndex(W2, verticalIndex_);
}

const Dictionary_CID_Font::WidthEntry* Dictionary_CID_Font::FindWidth(std::uint32_t cid) const {
  const std::int64_t at = widthIndex_.Find(cid);
  // A negative position means no entry holds the CID. The size test keeps an index built for a
  // longer list from reaching past the end of W. The pointer refers into W, so it is good only
  // until W changes or is indexed again.
  return at < 0 || static_cast<std::size_t>(at) >= W.size() ? nullptr : &W[static_cast<std::size_t>(at)];
}

double Dictionary_CID_Font::GetWidth(std::uint32_t cid) const {
  const WidthEntry* entry = FindWidth(cid);
  // Tests the pointer and not the width, so an explicit width of 0 is returned as 0. With only 20
  // 29 700 in W, CID 25 gives 700 and CID 30 gives DW.
  return entry ? entry->Width : DW;
}

const Dictionary_CID_Font::VerticalMetricsEntry* Dictionary_CID_Font::FindVerticalMetrics(
    std::uint32_t cid) const {
  // Null leaves the fallback to the caller: DW2 has no Vx, so it cannot be handed back as an
  // entry.
  const std::int64_t at = verticalIndex_.Find(cid);
  return at < 0 || static_cast<std::size_t>(at) >= W2.size() ? nullptr : &W2[static_cast<std::size_t>(at)];
}

}  // namespace Velmora::Mosk::Sarn
