#pragma once
// The read-only tables between glyph names and codes that the simple fonts use: the PDF base
// encodings, the built-in encodings of the Symbol and ZapfDingbats fonts, the codes of the
// Dingbats font file, and the glyph lists from names to Unicode. Their content is generated
// at build time (scripts/gen_fonttables.py).
//
// Every table starts with ".notdef" code 0 and a separator, then holds its named entries
// grouped by the first byte of the name, each group followed by a separator (no name,
// code 1), and ends with an entry with no name and code 0. A first-byte index, built when the
// table is constructed (at compile time), points at the start of each group.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdf/string.h"

namespace Velmora::Mosk::DAL::Helpers {

struct NameCodeEntry {
  const char* name;  // null for a separator or the end
  std::uint16_t code;
};

class NameCodeTable {
 public:
  // `entries` laid out as above; `namedCount` the number of named entries besides ".notdef".
  constexpr NameCodeTable(const NameCodeEntry* entries, std::size_t namedCount)
      : entries_(entries), namedCount_(namedCount) {
    for (std::int32_t& i : index_) i = -1;
    if (entries_ == nullptr) return;
    for (std::int32_t pos = 0;; ++pos) {
      const NameCodeEntry& e = entries_[pos];
      if (e.name == nullptr) {
        if (e.code == 0) break;
        continue;
      }
      const auto first = static_cast<unsigned char>(e.name[0]);
      // Names that begin with a control byte or a byte above 127 are never indexed.
      if (first >= 32 && first <= 127 && index_[first] < 0) index_[first] = pos;
    }
  }

  const NameCodeEntry* GetEntries() const { return entries_; }
  // The position of the first entry whose name begins with `byte`, or -1.
  std::int32_t GetIndex(unsigned char byte) const { return index_[byte]; }
  std::size_t GetNamedCount() const { return namedCount_; }

 private:
  const NameCodeEntry* entries_;
  std::size_t namedCount_;
  std::array<std::int32_t, 256> index_{};
};

// True, with `code`, when `name` stands in the group of its first byte; false with code 0
// otherwise (other groups are never searched).
bool GlyphName2Code(std::string_view name, const NameCodeTable& table, std::uint16_t& code);
// True, with the name of the first named entry whose code is `code`.
bool Code2GlyphName(const NameCodeTable& table, std::uint16_t code, String& name);

// True, with the Unicode value the name spells, for the names that spell one: "uni" and
// one or more groups of four hexadecimal digits (the first group's value), or "u" and four
// to six hexadecimal digits. Surrogates and values beyond U+10FFFF spell none.
bool UnicodeOfGlyphName(std::string_view name, std::uint32_t& value);

extern const NameCodeTable StandardEncodingTable;
extern const NameCodeTable MacRomanEncodingTable;
extern const NameCodeTable WinAnsiEncodingTable;
extern const NameCodeTable MacExpertEncodingTable;
extern const NameCodeTable PDFDocEncodingTable;
extern const NameCodeTable MacOSRomanTable;
extern const NameCodeTable SymbolEncodingTable;
extern const NameCodeTable SymbolPrivateUseTable;
extern const NameCodeTable ZapfDingbatsEncodingTable;
extern const NameCodeTable ZapfDingbatsFontCodeTable;
extern const NameCodeTable GlyphListTable;
extern const NameCodeTable ZapfDingbatsGlyphListTable;
extern const NameCodeTable SymbolExtraGlyphListTable;
extern const NameCodeTable ExtraGlyphListTable;

}  // namespace Velmora::Mosk::DAL::Helpers
