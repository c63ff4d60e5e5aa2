// Seeded mutations of real CMap texts: every round ends in a loaded CMap or a library error.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "pdf/fonts/cidtounicodecmap.h"
#include "pdf/fonts/encodingcmap.h"
#include "pdf/fonts/tounicodecmap.h"
#include "tests/pdf/fonts/cmaptestutil.h"

namespace Velmora::Mosk::DAL::Helpers {
namespace {

namespace fs = std::filesystem;

class CMapMutationTest : public QuarlinTest::CMapLibraryTest {};

// The fixed seeds cover mixed one-byte and two-byte codes, a bfrange with an array of
// destinations, a surrogate pair and a CIDSystemInfo built with dict operators. The list is never
// empty, which the modulo in the test needs.
std::vector<std::string> Seeds() {
  std::vector<std::string> seeds = {
      QuarlinTest::CMapText("2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange\n"
                            "2 begincidrange <20> <7E> 1 <8140> <817E> 633 endcidrange\n"
                            "1 begincidchar <8180> 700 endcidchar 1 beginnotdefrange <00> <1F> 1 endnotdefrange\n"
                            "/WMode 1 def"),
      QuarlinTest::CMapText("/Adobe-Identity-UCS2 usecmap 1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                            "2 beginbfchar <0041> <0061> <0042> <D83DDE00> endbfchar\n"
                            "2 beginbfrange <0100> <01FF> <3000> <0200> <0203> [<0041> <0042> <0043>] endbfrange"),
      "/CIDSystemInfo 3 dict dup begin /Registry (Adobe) def /Ordering (Japan1) def /Supplement 6 def end def\n"
      "/Identity-H usecmap 1 begincidchar <41> 34 endcidchar endcmap",
  };
  // Smaller real files of the data folder, where it is there.
  for (const char* name : {"Adobe-Japan1-1", "Hankaku", "90ms-RKSJ-UCS2", "UniJIS-UTF16-V"}) {
    const fs::path file = fs::path(QUARLIN_DATA_DIR) / "CMaps" / name;
    // The cut at 20000 characters can fall inside a token, so such a seed may be incomplete before
    // it is mutated.
    if (fs::exists(file)) seeds.push_back(Velmora::Testing::ReadFile(file).substr(0, 20000));
  }
  return seeds;
}

std::string Mutate(std::string text, std::mt19937& rng) {
  const char* const pieces[] = {"<", ">", "[", "]", "<<", ">>", "(", ")", "/", "usecmap", "endcmap",
                                "begincidrange", "beginbfrange", "<FFFFFFFFFFFFFFFFFF>", "-1", "4294967295",
                                "%", "\\", "{", "}", " ", "\n", "0"};
  const int edits = 1 + static_cast<int>(rng() % 8);
  // An edit can empty the text. The loop then stops, because a remainder by a size of zero is
  // undefined.
  for (int i = 0; i < edits && !text.empty(); ++i) {
    const std::size_t at = rng() % text.size();
    switch (rng() % 5) {
      case 0:
        // The cast keeps the low eight bits, so zero bytes and bytes above 0x7F occur too.
        text[at] = static_cast<char>(rng());
        break;
      case 1:
        // A count that reaches past the end is cut by std::string.
        text.erase(at, 1 + rng() % 16);
        break;
      case 2:
        text.insert(at, pieces[rng() % std::size(pieces)]);
        break;
      case 3: {
        const std::size_t from = rng() % text.size();
        // The piece is copied by substr before the insertion, so the text can be inserted into
        // itself.
        text.insert(at, text.substr(from, 1 + rng() % 64));
        break;
      }
      default:
        text.resize(at);
        break;
    }
  }
  return text;
}

// Uses a loaded map a little, so that broken indexes would show.
void Probe(const EncodingCMap& cmap, const std::string& text) {
  // Reads at most ten byte pairs, at 0, 7, 14 and so on to 63, straight from the mutated text.
  // Writing i + 2 on the left avoids the underflow that size() - 2 would have on a short text.
  for (std::size_t i = 0; i + 2 <= text.size() && i < 64; i += 7) {
    std::int32_t len = 0;
    std::uint32_t cid = 0;
    // A lookup may fail with a library error; it is caught per pair so that the remaining pairs
    // are still tried.
    try {
      cmap.CharCode2CID(std::string_view(text).substr(i, 2), len, cid);
      String code;
      if (cid != 0) cmap.CID2CharCode(cid, code);
    } catch (const Error&) {
    }
  }
}

TEST_F(CMapMutationTest, EveryRoundLoadsOrFailsWithALibraryError) {
  // The fixed seed makes a failing round repeat, as long as the same seed texts are found.
  std::mt19937 rng(20261213);
  const std::vector<std::string> seeds = Seeds();
  int loaded = 0, failed = 0;
  for (int round = 0; round < 600; ++round) {
    const std::string text = Mutate(seeds[round % seeds.size()], rng);
    const String bytes(text.data(), text.size());
    // Each text goes to a new map of each of the three kinds, since broken text can fail in one
    // and load in another.
    for (int kind = 0; kind < 3; ++kind) {
      try {
        if (kind == 0) {
          auto cmap = NewCMap<EncodingCMap>();
          cmap->Load(bytes);
          Probe(*cmap, text);
        } else if (kind == 1) {
          auto cmap = NewCMap<ToUnicodeCMap>();
          cmap->Load(bytes);
          std::int32_t len = 0;
          WString out;
          // A failed lookup is swallowed here, so that it does not count as a failed load.
          try {
            cmap->CharCode2Unicode(std::string_view(text).substr(0, 4), len, out);
          } catch (const Error&) {
          }
        } else {
          NewCMap<CIDToUnicodeCMap>()->Load(bytes);
        }
        // Only the library's Error is caught below; an exception of another type leaves the loop
        // and fails the test.
        ++loaded;
      } catch (const Error&) {
        ++failed;
      }
    }
  }
  // Both outcomes have to occur. Otherwise the edits would be too weak to break a text or too
  // strong to leave one that loads.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Helpers
