/*
 * Checks the glyph name tables in both directions and in their layout. One test looks up names
 * with GlyphName2Code and codes with Code2GlyphName, with misses and an empty table among the
 * cases. The other walks the raw entries through CountEntries, which verifies the grouping by
 * first byte as it counts, and compares the result with GetNamedCount and, for most tables, with a
 * fixed number.
 */
#include "pdf/fonts/glyphnametables.h"

#include <gtest/gtest.h>

#include <string>

namespace Velmora::Mosk::DAL::Helpers {
namespace {

TEST(GlyphNameTablesTest, LookupsBothWays) {
  struct NameCase {
    const char* name;
    const NameCodeTable* table;
    bool found;
    std::uint16_t code;
  };
  const NameCase names[] = {
      {"space", &GlyphListTable, true, 0x20},
      {"Omega", &GlyphListTable, true, 0x3A9},
      {"Delta", &GlyphListTable, true, 0x394},
      {"dalethatafpatah", &GlyphListTable, true, 0x5D3},
      {"Euro", &MacOSRomanTable, true, 219},
      {"Euro", &MacRomanEncodingTable, false, 0},
      {"Alpha", &SymbolPrivateUseTable, true, 0xF041},
      {"a1", &ZapfDingbatsGlyphListTable, true, 0x2701},
      {"a191", &ZapfDingbatsGlyphListTable, true, 0x27BE},
      {"a109", &ZapfDingbatsFontCodeTable, true, 0x2039},
      {"uni2215.alt3", &SymbolExtraGlyphListTable, true, 0xE01F},
      {"Cdblstruck", &ExtraGlyphListTable, true, 0x2102},
      {"nbspace", &MacRomanEncodingTable, true, 202},
      {"Euro", &PDFDocEncodingTable, true, 160},
      {"breve", &PDFDocEncodingTable, true, 24},
      {"", &GlyphListTable, false, 0},
      {"\xC3\xA9", &GlyphListTable, false, 0},
      {"\x01x", &GlyphListTable, false, 0},
      // Absent from the group of its first byte.
      {"zzznotaglyph", &GlyphListTable, false, 0},
  };
  for (const NameCase& c : names) {
    // No case expects 77, so a lookup that left the output alone would show. A miss must write 0.
    std::uint16_t code = 77;
    EXPECT_EQ(GlyphName2Code(c.name, *c.table, code), c.found) << c.name;
    EXPECT_EQ(code, c.code) << c.name;
  }

  struct CodeCase {
    const NameCodeTable* table;
    std::uint16_t code;
    const char* name;  // null: not found
  };
  const CodeCase codes[] = {
      {&WinAnsiEncodingTable, 160, "nbspace"}, {&WinAnsiEncodingTable, 173, "softhyphen"},
      {&WinAnsiEncodingTable, 128, "Euro"},    {&WinAnsiEncodingTable, 127, nullptr},
      {&StandardEncodingTable, 0x27, "quoteright"}, {&SymbolEncodingTable, 0x41, "Alpha"},
      {&ZapfDingbatsEncodingTable, 0x21, "a1"}, {&GlyphListTable, 0x20, "space"},
  };
  for (const CodeCase& c : codes) {
    String name;
    EXPECT_EQ(Code2GlyphName(*c.table, c.code, name), c.name != nullptr) << c.code;
    if (c.name) {
      EXPECT_EQ(name, c.name);
    }
  }
  // A table without entries has a null pointer, so both lookups must answer false without reading
  // a first entry.
  const NameCodeTable empty(nullptr, 0);
  std::uint16_t code = 5;
  String name;
  EXPECT_FALSE(GlyphName2Code("space", empty, code));
  EXPECT_FALSE(Code2GlyphName(empty, 0, name));
}

// Counts the named entries besides ".notdef" and checks the layout: groups by first byte,
// each closed by a separator, the table by the end entry.
std::size_t CountEntries(const NameCodeTable& table) {
  // The walk has no bound of its own and relies on the end entry. Counting starts at index 2,
  // which leaves out .notdef and the entry after it.
  const NameCodeEntry* e = table.GetEntries();
  EXPECT_STREQ(e[0].name, ".notdef");
  std::size_t count = 0;
  char group = 0;
  for (std::size_t i = 2;; ++i) {
    // A null name with a nonzero code separates two groups; a null name with code 0 ends the
    // table.
    if (e[i].name == nullptr) {
      if (e[i].code == 0) break;
      group = 0;
      continue;
    }
    // The first name after a separator sets the group's byte. If "space" opens a group, "three"
    // may not follow until another separator has reset the group to 0.
    if (group == 0) group = e[i].name[0];
    EXPECT_EQ(e[i].name[0], group) << e[i].name;
    ++count;
  }
  return count;
}

TEST(GlyphNameTablesTest, EntryCounts) {
  struct Case {
    const char* name;
    const NameCodeTable* table;
    std::size_t count;
  };
  const Case cases[] = {
      {"Standard", &StandardEncodingTable, 149},       {"MacRoman", &MacRomanEncodingTable, 208},
      {"WinAnsi", &WinAnsiEncodingTable, 218},         {"MacExpert", &MacExpertEncodingTable, 165},
      {"PDFDoc", &PDFDocEncodingTable, 229},           {"MacOSRoman", &MacOSRomanTable, 222},
      {"Symbol", &SymbolEncodingTable, 189},           {"SymbolPrivateUse", &SymbolPrivateUseTable, 189},
      {"ZapfDingbats", &ZapfDingbatsEncodingTable, 202}, {"ZapfDingbatsFontCode", &ZapfDingbatsFontCodeTable, 202},
      {"ZapfDingbatsGlyphList", &ZapfDingbatsGlyphListTable, 202},
      {"SymbolExtraGlyphList", &SymbolExtraGlyphListTable, 129},
      // The Adobe Glyph List 2.0 (4281 names) and the twelve second values its first
      // editions gave.
      {"GlyphList", &GlyphListTable, 4281 + 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountEntries(*c.table), c.count) << c.name;
    EXPECT_EQ(c.table->GetNamedCount(), c.count) << c.name;
  }
  // No fixed number is given for this table; the walked count and the table's own must still
  // agree.
  EXPECT_EQ(CountEntries(ExtraGlyphListTable), ExtraGlyphListTable.GetNamedCount());
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Helpers
