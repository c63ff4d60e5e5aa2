// Real fonts decoded through the font helpers and compared with poppler: every string that a
// page shows is split into codes with GetCharCodeSize and turned into characters with
// GetUCS2Code; per page, those characters and pdftotext's are compared as multisets. The
// widths of the codes used are compared with the font's Widths (or W and DW), and the glyph
// names of embedded Type 1 programs with the encoding's names. The strings, fonts and widths
// come from tests/tools/textshows.py (qpdf's library through pikepdf), run in the test
// program's one Python process; pdftotext's output is kept in the oracle cache. The corpus
// files are corpus checks, one file at a time, their counts summed in the totals.
#include "pdf/content/operators.h"
// clang-format off
#include "pdf/fonts/fonttype0.h"
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/fonts/fonttruetype.h"
#include "pdf/fonts/fonttype1.h"
#include "pdf/fonts/fonttype3.h"
#include "pdf/fonts/tounicodecmap.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "pdf/typed/document.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/corpus/oraclecache.h"
#include "tests/pdf/corpus/pythonoracle.h"

namespace Velmora::Mosk::DAL::Helpers {
namespace {

namespace fs = std::filesystem;
using Velmora::Testing::CachedOracle;
using Velmora::Testing::CorpusFile;
using Velmora::Testing::CorpusTally;
using Velmora::Testing::HaveTool;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

// Measures how the font helpers read real PDF files against poppler. CheckFile parses the listing
// of strings and widths, makes one helper per font object and hands the strings of usable fonts to
// CheckString, which cuts them into codes, counts their characters and calls CheckWidth. Results
// add up in a Tally: the fixture tests judge theirs at once in Expect, while the corpus check
// passes its counts on to the totals. SetUp and TearDown start and stop the library around each
// test.
std::string PdfToTextCommand(const fs::path& pdf) { return "pdftotext -q -raw -enc UTF-8 " + ShellQuote(pdf) + " -"; }

// textshows.py's listing of `pdf`.
std::string TextShows(const fs::path& pdf) {
  // Static, so the script is read once however many files are listed.
  static const std::string script =
      Velmora::Testing::ReadFile(fs::path(QUARLIN_SOURCE_DIR) / "tests/tools/textshows.py");
  return Velmora::Testing::RunPython(script, "", {pdf.string()});
}

// Two digits make one byte, so "48656C" gives the three bytes of "Hel". A single digit left at the
// end is dropped, and an empty string gives no bytes.
std::string Hex2Bytes(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Code points of UTF-8 text; malformed bytes are skipped.
std::vector<char32_t> CodePoints(const std::string& text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The top bits of the first byte tell how many bytes follow: 110 means one, 1110 two, 11110
    // three. Other bytes from 0x80 up cannot start a character and give -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    // Also skips a sequence cut off by the end of the text, which would be read past its last
    // byte. For a single byte the added 1 keeps the test false.
    if (extra < 0 || i + extra >= text.size() + (extra == 0 ? 1 : 0)) {
      ++i;
      continue;
    }
    // The mask keeps the payload bits of the first byte: 0x1F, 0x0F or 0x07 for one, two or three
    // followers. For C3 A9 that is 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(c);
    i += extra + 1;
  }
  return out;
}

// What both sides count: no white space or control characters, ligatures as their letters.
void Count(char32_t c, std::map<char32_t, long>& counts) {
  // pdftotext sets spaces and line breaks by the layout of the page, so they cannot be compared
  // with the codes shown.
  if (c <= 0x20 || c == 0x7F || c == 0xA0 || c == 0xFEFF || (c >= 0x2000 && c <= 0x200B)) return;
  WString letters;
  // U+FB01 counts as f and i, so it makes no difference which side spells the ligature out. The
  // bound matters because the cast to 16 bits would turn U+1FB01 into U+FB01.
  if (c < 0x10000 && c != 0 && BasicFont::UnicodeSingleToMultiple(static_cast<std::uint16_t>(c), letters)) {
    for (char16_t l : letters) ++counts[l];
    return;
  }
  ++counts[c];
}

// One font's widths as listed. The defaults describe a font without any: `last` below `first`
// makes the code range empty, and `dw` applies to CIDs outside `ranges`.
struct Widths {
  int first = 0, last = -1;
  std::vector<double> widths;
  bool hasMissing = false;
  double missing = 0;
  bool type3 = false;
  double matrix = 0;
  std::string encoding;  // Type 0
  double dw = 1000;
  struct Range {
    std::uint32_t first, last;
    double width;
  };
  std::vector<Range> ranges;
};

// `expected` counts pdftotext's characters and `matched` those also found here. The other pairs
// hold the codes compared and, among them, the ones that differ.
struct Tally {
  long expected = 0, matched = 0;
  long widthCodes = 0, widthMismatches = 0;
  long namedCodes = 0, nameMismatches = 0;
  std::vector<std::string> notes;
};

class FontCorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(DAL::Initialize({QUARLIN_DATA_DIR}, scratch_.Slash(), nullptr, 1, 3, 6, true).IsEmpty());
  }
  void TearDown() override { EXPECT_TRUE(DAL::UnInitialize().IsEmpty()); }

  static bool HaveTools() { return HaveTool("pdftotext") && fs::exists("/usr/bin/python3"); }

  // The installed font the tests stand in for the font mapping with: the data folder's
  // Dingbats font, else what fontconfig matches for the name without its subset prefix.
  std::string InstalledFont(String name) {
    // "ABCDEF+Symbol" becomes "Symbol". A name of just seven characters is kept, since nothing
    // would be left of it.
    if (name.size() > 7 && name[6] == '+') name.erase(0, 7);
    if (name.find("ZapfDingbats") != String::npos) return std::string(QUARLIN_DATA_DIR) + "/Fonts/ZAPFDING.TTF";
    const std::string key(name.data(), name.size());
    auto found = installed_.find(key);
    if (found != installed_.end()) return found->second;
    std::string pattern;
    // In a fontconfig pattern a hyphen introduces a point size and a colon a property, so
    // "Helvetica-Bold" is asked for as "Helvetica:Bold". Answers are kept by name, as each
    // question starts a process.
    for (char c : key) pattern += (c == '-' || c == ',') ? ':' : c;
    const std::string path = RunCommand("fc-match -f '%{file}' " + ShellQuote(pattern.empty() ? "serif" : pattern));
    return installed_[key] = path;
  }

  // The installed path is passed for embedded fonts too. Font types without a case of their own
  // get the Type 1 helper. Errors go through to CheckFile, which notes them.
  BasicFontPtr MakeHelper(Sarn::Document& doc, std::int64_t objNum, std::uint16_t genNum) {
    const FontDictionaryPtr font(&doc, objNum, genNum);
    const std::string path = InstalledFont(BasicFont::GetBaseFontName(font));
    switch (font->FontType) {
      case Sarn::Dictionary_Font::kType0:
        return std::make_shared<FontType0>(cmaps_, "installed", path, counter_, font, library_);
      case Sarn::Dictionary_Font::kType3:
        return std::make_shared<FontType3>(cmaps_, "installed", path, counter_, font, library_);
      case Sarn::Dictionary_Font::kTrueType:
        return std::make_shared<FontTrueType>(cmaps_, "installed", path, counter_, font, library_);
      default:
        return std::make_shared<FontType1>(cmaps_, "installed", path, counter_, font, library_);
    }
  }

  // Checks `pdf` given textshows.py's listing of it and pdftotext's text.
  void CheckFile(const fs::path& pdf, const std::string& shown, const std::string& text, Tally& tally) {
    const std::string name = pdf.filename().string();
    std::unique_ptr<Sarn::Document> doc;
    // A file that does not open leaves a note and no counts: a fixture then fails in Expect for
    // lack of characters, while a corpus file adds nothing to the totals.
    try {
      doc = std::make_unique<Sarn::Document>(std::make_shared<IO::File>(pdf.string(), false, true), nullptr, nullptr, 0);
    } catch (const Error&) {
      tally.notes.push_back(name + ": does not open");
      return;
    }
    // Shown strings by page, and the fonts' widths.
    std::map<int, std::vector<std::pair<std::pair<std::int64_t, int>, std::string>>> shows;
    std::map<std::pair<std::int64_t, int>, Widths> widths;
    std::istringstream lines(shown);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream in(line);
      std::string kind;
      in >> kind;
      std::int64_t obj = 0;
      int gen = 0;
      // A line starting with a digit is a shown string: "3 12 0 48656C" is "Hel" on page 3 in font
      // object 12, generation 0. The other lines start with a letter, followed by the font's
      // object and generation.
      if (std::isdigit(static_cast<unsigned char>(kind[0]))) {
        std::string hex;
        in >> obj >> gen >> hex;
        shows[std::stoi(kind)].push_back({{obj, gen}, Hex2Bytes(hex)});
        continue;
      }
      in >> obj >> gen;
      Widths& w = widths[{obj, gen}];
      // "W 12 0 32 34 250 333 408" gives code 32 the width 250 and code 34 the width 408.
      if (kind == "W") {
        in >> w.first >> w.last;
        for (double v; in >> v;) w.widths.push_back(v);
      } else if (kind == "M") {
        w.hasMissing = static_cast<bool>(in >> w.missing);
      } else if (kind == "T") {
        w.type3 = static_cast<bool>(in >> w.matrix);
      } else if (kind == "C") {
        in >> w.encoding >> w.dw;
      } else if (kind == "R") {
        Widths::Range r{};
        in >> r.first >> r.last >> r.width;
        w.ranges.push_back(r);
      }
    }
    // pdftotext's pages end with a form feed.
    std::vector<std::string> pages;
    {
      std::string page;
      // Page 1 ends up at index 0. Text after the last form feed is not kept.
      for (char c : text) {
        if (c == '\f') {
          pages.push_back(page);
          page.clear();
        } else {
          page += c;
        }
      }
    }

    std::map<std::pair<std::int64_t, int>, BasicFontPtr> helpers;
    for (const auto& [pageNo, strings] : shows) {
      std::map<char32_t, long> ours, theirs;
      if (pageNo - 1 < static_cast<int>(pages.size()))
        for (char32_t c : CodePoints(pages[pageNo - 1])) Count(c, theirs);
      for (const auto& [key, bytes] : strings) {
        auto found = helpers.find(key);
        if (found == helpers.end()) {
          BasicFontPtr helper;
          try {
            helper = MakeHelper(*doc, key.first, static_cast<std::uint16_t>(key.second));
          } catch (const Error& e) {
            tally.notes.push_back(name + " font " + std::to_string(key.first) + ": error " + std::to_string(e.GetCode()) +
                                  " " + e.GetFunction());
          }
          // A font that failed is stored as null, so its error is noted once and its later strings
          // are skipped.
          found = helpers.emplace(key, helper).first;
        }
        const BasicFontPtr& helper = found->second;
        if (!helper) continue;
        CheckString(*helper, bytes, widths[key], ours, tally);
      }
      // Adds the smaller of the two counts: five e's in pdftotext's page and three here match
      // three times, and seven here match five. The order of the text plays no part, and surplus
      // characters here cost nothing.
      for (const auto& [c, n] : theirs) {
        tally.expected += n;
        const auto mine = ours.find(c);
        if (mine != ours.end()) tally.matched += std::min(n, mine->second);
      }
    }
  }

  void CheckString(BasicFont& helper, const std::string& bytes, const Widths& w, std::map<char32_t, long>& ours,
                   Tally& tally) {
    const bool type0 = helper.GetFontType() == Sarn::Dictionary_Font::kType0;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::string_view rest(bytes.data() + at, bytes.size() - at);
      std::int32_t size = 1;
      try {
        size = helper.GetCharCodeSize(rest);
      } catch (const Error&) {
      }
      // Together with the cut to the remaining bytes this makes `code` at least one byte long, so
      // the loop ends even if GetCharCodeSize throws or returns 0.
      if (size < 1) size = 1;
      const std::string_view code = rest.substr(0, std::min<std::size_t>(size, rest.size()));
      at += code.size();
      try {
        const std::uint16_t unicode = helper.GetUCS2Code(code);
        if (unicode != 0) Count(unicode, ours);
      } catch (const Error&) {
      }
      CheckWidth(helper, code, w, type0, tally);
      // Leaves the embedded Type 1 programs, whose glyphs carry names of their own. Glyph 0 counts
      // as a mismatch, since codes without a name or named .notdef have been passed over by then.
      if (!type0 && helper.GetFontType() != Sarn::Dictionary_Font::kType3 && helper.IsEmbedded() &&
          helper.GetFontType() != Sarn::Dictionary_Font::kTrueType) {
        const String name = helper.GetCharName(code);
        if (name.empty() || name == ".notdef") continue;
        ++tally.namedCodes;
        const std::uint32_t glyph = helper.GetGID(code);
        if (glyph == 0 || helper.GetFace()->GetGlyphName(glyph) != name) ++tally.nameMismatches;
      }
    }
  }

  void CheckWidth(BasicFont& helper, std::string_view code, const Widths& w, bool type0, Tally& tally) {
    double expected = 0;
    if (type0) {
      // With Identity-H the two bytes are the CID itself, high byte first: 03 A3 is 0x03A3. Other
      // encodings would need their CMap to find the width, so they are not compared.
      if (w.encoding != "Identity-H" || code.size() != 2) return;
      const std::uint32_t cid = (std::uint32_t{static_cast<std::uint8_t>(code[0])} << 8) | static_cast<std::uint8_t>(code[1]);
      expected = w.dw;
      for (const auto& r : w.ranges) {
        if (r.first <= cid && cid <= r.last) {
          expected = r.width;
          break;
        }
      }
    } else {
      const int c = static_cast<std::uint8_t>(code[0]);
      if (c >= w.first && c <= w.last && c - w.first < static_cast<int>(w.widths.size())) {
        expected = w.widths[c - w.first];
      } else if (w.hasMissing) {
        expected = w.missing;
      } else {
        return;  // the glyph's own advance
      }
      // Type 3 widths are in glyph space and the matrix scales them: a width of 50 with 0.01
      // becomes 500 thousandths, the unit of the comparison. fabs keeps the width of a mirrored
      // font positive.
      if (w.type3) expected *= std::fabs(w.matrix) * 1000;
    }
    ++tally.widthCodes;
    // Stays -1 if GetWidth throws, which then differs from a width of 0 or more and is counted.
    double got = -1;
    try {
      got = helper.GetWidth(code) * 1000;
    } catch (const Error&) {
    }
    // The tolerance is relative with a floor: 0.0005 for a width of 500, 0.000001 for a width of
    // 0.
    if (std::fabs(got - expected) > 1e-6 * std::max(1.0, std::fabs(expected))) {
      ++tally.widthMismatches;
      if (tally.notes.size() < 40)
        tally.notes.push_back("width " + std::to_string(got) + " for " + std::to_string(expected) + " in " +
                              helper.GetFontName().c_str());
    }
  }

  void Expect(const Tally& tally, const std::string& what) {
    std::string notes;
    for (std::size_t i = 0; i < tally.notes.size() && i < 40; ++i) notes += tally.notes[i] + "\n";
    // Without this a file that yields no text would pass, since 0 of 0 meets the 99 percent below.
    ASSERT_GT(tally.expected, 0) << what;
    EXPECT_GE(static_cast<double>(tally.matched), 0.99 * static_cast<double>(tally.expected))
        << what << ": " << tally.matched << " of " << tally.expected << " characters\n" << notes;
    EXPECT_EQ(tally.widthMismatches, 0) << what << ": of " << tally.widthCodes << " codes\n" << notes;
    EXPECT_LE(static_cast<double>(tally.nameMismatches), 0.01 * static_cast<double>(tally.namedCodes))
        << what << ": glyph names, of " << tally.namedCodes << " codes";
    RecordProperty("characters", std::to_string(tally.matched) + " of " + std::to_string(tally.expected));
  }

  // Members from here on serve all helpers of one test. The helpers live inside CheckFile and are
  // gone before TearDown stops the library.
  Velmora::Testing::ScratchFolder scratch_;
  CMapsPtr cmaps_ = std::make_shared<CMaps>();
  UseCounterPtr counter_ = std::make_shared<std::uint64_t>(0);
  FreeType::LibraryPtr library_ = std::make_shared<FreeType::Library>();
  std::map<std::string, std::string> installed_;
};

TEST_F(FontCorpusTest, FixtureFontsDecodeAsPopplerReadsThem) {
  if (!HaveTools()) GTEST_SKIP() << "pdftotext or python3 is missing";
  for (const char* name : {"writer-latin.pdf", "writer-cjk.pdf", "ps2pdf-type1.pdf", "standard14.pdf", "type0-installed.pdf"}) {
    const fs::path pdf = fs::path(QUARLIN_TEST_DATA_DIR) / "fonts" / name;
    Tally one;
    CheckFile(pdf, TextShows(pdf), CachedOracle({PdfToTextCommand(pdf), {pdf}, {"pdftotext"}}), one);
    Expect(one, name);
  }
}

// An embedded TrueType font whose Differences name every glyph uniXXXX
// (tests/data/badentries), its text as poppler reads it.
TEST_F(FontCorpusTest, UniGlyphNamesDecodeAsPopplerReadsThem) {
  if (!HaveTools()) GTEST_SKIP() << "pdftotext or python3 is missing";
  const fs::path pdf = fs::path(QUARLIN_TEST_DATA_DIR) / "badentries" / "truetype-uni.pdf";
  Tally one;
  CheckFile(pdf, TextShows(pdf), CachedOracle({PdfToTextCommand(pdf), {pdf}, {"pdftotext"}}), one);
  Expect(one, pdf.filename().string());
}

// The ToUnicode CMaps of the habibi files of the shared corpus give empty destinations to
// five codes; the others, and the whole word of code 03A3, still map (as decoded by qpdf).
TEST(ToUnicodeCorpusFilesTest, EmptyDestinationsCostTheirEntriesAlone) {
  if (!Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "no corpus";
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const std::pair<const char*, int> streams[] = {
      {"habibi.pdf", 15}, {"habibi-rotated.pdf", 17}, {"habibi-oneline-cmap.pdf", 15}};
  for (const auto& [name, object] : streams) {
    SCOPED_TRACE(name);
    const fs::path pdf = fs::path(QUARLIN_CORPUS_DIR) / "samples" / name;
    const std::string text = CachedOracle(
        {"qpdf --show-object=" + std::to_string(object) + " --filtered-stream-data " + ShellQuote(pdf),
         {pdf},
         {"qpdf"}});
    auto cmap = NewCMap<ToUnicodeCMap>();
    cmap->Load(String(text.data(), text.size()));
    std::int32_t length = 0;
    WString unicode;
    cmap->CharCode2Unicode(std::string_view("\x03\xa3", 2), length, unicode);
    EXPECT_EQ(std::u16string(unicode.begin(), unicode.end()), u"\u062d\u064e\u0628\u064a\u0628\u064a ");
    // Two is the number of code bytes read, not the length of the result, which has seven
    // characters.
    EXPECT_EQ(length, 2);
  }
}

// Each file's counts; the share of characters matched and of glyph names that differ are
// over the whole folder (CorpusTotals.FontCorpus), widths must agree in every file.
QUARLIN_CORPUS_CHECK_F(FontCorpusTest, CorpusTextFilesDecodeAsPopplerReadsThem, "text") {
  if (!HaveTools()) GTEST_SKIP() << "pdftotext or python3 is missing";
  // The shares are not judged per file: with 20 characters, a single miss would already mean 95
  // percent.
  Tally tally;
  CheckFile(file.Path(), TextShows(file.Path()), CachedOracle(file, PdfToTextCommand(file.Path()), {"pdftotext"}),
            tally);
  std::string notes;
  for (std::size_t i = 0; i < tally.notes.size() && i < 40; ++i) notes += tally.notes[i] + "\n";
  EXPECT_EQ(tally.widthMismatches, 0) << file.Name() << ": of " << tally.widthCodes << " codes\n" << notes;
  CorpusTally("expected", tally.expected);
  CorpusTally("matched", tally.matched);
  CorpusTally("widthCodes", tally.widthCodes);
  CorpusTally("widthMismatches", tally.widthMismatches);
  CorpusTally("namedCodes", tally.namedCodes);
  CorpusTally("nameMismatches", tally.nameMismatches);
  RecordProperty("characters", std::to_string(tally.matched) + " of " + std::to_string(tally.expected));
}

QUARLIN_CORPUS_TOTALS(FontCorpus) {
  if (!Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "no corpus";
  if (!HaveTool("pdftotext") || !fs::exists("/usr/bin/python3")) GTEST_SKIP() << "pdftotext or python3 is missing";
  // Has to stay equal to the fixture and test name of the corpus check, and the keys below to
  // those it gives to CorpusTally, for the sums to be found.
  const std::string check = "FontCorpusTest.CorpusTextFilesDecodeAsPopplerReadsThem";
  const std::int64_t expected = totals.Get(check, "expected"), matched = totals.Get(check, "matched");
  const std::int64_t namedCodes = totals.Get(check, "namedCodes"), nameMismatches = totals.Get(check, "nameMismatches");
  ASSERT_GT(expected, 0) << "corpus text";
  EXPECT_GE(static_cast<double>(matched), 0.99 * static_cast<double>(expected))
      << "corpus text: " << matched << " of " << expected << " characters";
  EXPECT_EQ(totals.Get(check, "widthMismatches"), 0) << "corpus text: of " << totals.Get(check, "widthCodes") << " codes";
  EXPECT_LE(static_cast<double>(nameMismatches), 0.01 * static_cast<double>(namedCodes))
      << "corpus text: glyph names, of " << namedCodes << " codes";
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Helpers
