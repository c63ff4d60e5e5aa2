// The ToUnicode streams of real PDFs: every bf char and bf range entry maps as a small
// independent reading of the CMap text says. qpdf finds and decodes the streams (its outputs
// kept in the oracle cache). A corpus check, one file at a time.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pdf/fonts/tounicodecmap.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/corpus/oraclecache.h"

namespace Velmora::Mosk::DAL::Helpers {
namespace {

namespace fs = std::filesystem;
using Velmora::Testing::CachedOracle;
using Velmora::Testing::CorpusTally;
using Velmora::Testing::ShellQuote;

// ---- The independent reading: tokens, sections, first match in written order. ----

struct Token {
  // Keeps a hex string whose bytes happen to spell a keyword such as endcmap from being taken for
  // the keyword itself.
  bool hex = false;
  std::string text;  // the bytes of a hex string, else the word
};

// One pass over the bytes that drops white space and comments. Brackets become words of their own,
// so an array written without spaces still splits into its elements.
std::vector<Token> Tokenize(const std::string& s) {
  std::vector<Token> out;
  std::size_t i = 0;
  auto hexValue = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10); };
  while (i < s.size()) {
    const char c = s[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '%') {
      while (i < s.size() && s[i] != '\n' && s[i] != '\r') ++i;
    } else if (c == '<' && i + 1 < s.size() && s[i + 1] == '<') {
      // Tested before the single "<"; otherwise a dictionary opening would be read as a hex string
      // up to the next ">".
      out.push_back({false, "<<"});
      i += 2;
    } else if (c == '<') {
      std::string digits;
      for (++i; i < s.size() && s[i] != '>'; ++i) {
        if (std::isxdigit(static_cast<unsigned char>(s[i]))) digits += s[i];
      }
      ++i;
      // An odd last digit counts as the high half of a byte: <4> gives 0x40.
      if (digits.size() % 2) digits += '0';
      Token t{true, {}};
      for (std::size_t k = 0; k < digits.size(); k += 2) t.text += static_cast<char>(hexValue(digits[k]) * 16 + hexValue(digits[k + 1]));
      out.push_back(t);
    } else if (c == '[' || c == ']') {
      out.push_back({false, std::string(1, c)});
      ++i;
    } else {
      std::string word;
      while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) && std::string("<>[]%").find(s[i]) == std::string::npos) word += s[i++];
      // Only a stray ">" gets here with an empty word. Taking it as a token moves i on, without
      // which the loop would never end.
      if (word.empty()) word = s[i++];
      out.push_back({false, word});
    }
  }
  return out;
}

// Reads the destination bytes as big-endian 16-bit units. An odd last byte becomes a unit of its
// own value: 00 41 62 gives 0x0041, 0x0062.
std::u16string Dest(const std::string& b) {
  std::u16string u;
  std::size_t i = 0;
  for (; i + 1 < b.size(); i += 2) u += static_cast<char16_t>(static_cast<unsigned char>(b[i]) << 8 | static_cast<unsigned char>(b[i + 1]));
  if (i < b.size()) u += static_cast<char16_t>(static_cast<unsigned char>(b[i]));
  return u;
}

// The entries as written, chars apart from ranges. The order within each list matters, since the
// first match decides.
struct Model {
  std::vector<std::pair<std::string, std::u16string>> chars;
  struct Range {
    std::string low, high;
    std::u16string dest;
  };
  std::vector<Range> ranges;

  // Compares byte by byte, not as one number: in <0010> to <0120> the code 0050 is outside,
  // because 0x50 is above 0x20. Bytes of the code beyond the length of low are not looked at.
  // Needs low and high of equal length, which Read sees to.
  static bool Contains(const Range& r, const std::string& code) {
    if (code.size() < r.low.size()) return false;
    for (std::size_t i = 0; i < r.low.size(); ++i) {
      const auto b = static_cast<unsigned char>(code[i]);
      if (b < static_cast<unsigned char>(r.low[i]) || b > static_cast<unsigned char>(r.high[i])) return false;
    }
    return true;
  }
  // The text of `code` looked up with its own length, or nullopt.
  std::optional<std::u16string> Lookup(const std::string& code) const {
    // Chars come before ranges, wherever the two sections stand in the text.
    for (const auto& [c, u] : chars) {
      if (c == code) return u;
    }
    for (const Range& r : ranges) {
      if (!Contains(r, code)) continue;
      const std::size_t n = r.low.size();
      // The distance from low over the last two bytes, added to the last unit of the destination
      // only. With low 0010, destination 0041 and code 0112 it is 2 + 1 * 256 = 258, giving
      // 0x0143; the sum wraps at 16 bits.
      unsigned offset = static_cast<unsigned char>(code[n - 1]) - static_cast<unsigned char>(r.low[n - 1]);
      if (n >= 2) offset += (static_cast<unsigned char>(code[n - 2]) - static_cast<unsigned char>(r.low[n - 2])) * 256u;
      std::u16string u = r.dest;
      u.back() = static_cast<char16_t>((u.back() + offset) & 0xFFFF);
      return u;
    }
    return std::nullopt;
  }
};

Model Read(const std::string& text) {
  Model m;
  const std::vector<Token> t = Tokenize(text);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].text == "endcmap" && !t[i].hex) break;
    if (!t[i].hex && t[i].text == "beginbfchar") {
      // The count written before the section is not used; pairs are read up to the end word. A
      // pair with an empty side is left out.
      for (++i; i + 1 < t.size() && !(t[i].text == "endbfchar" && !t[i].hex); i += 2) {
        if (!t[i].text.empty() && !t[i + 1].text.empty()) m.chars.emplace_back(t[i].text, Dest(t[i + 1].text));
      }
    } else if (!t[i].hex && t[i].text == "beginbfrange") {
      // No step in the loop header: an array and a single destination take up different numbers of
      // tokens, so each branch moves i itself.
      for (++i; i + 2 < t.size() && !(t[i].text == "endbfrange" && !t[i].hex);) {
        const std::string low = t[i].text, high = t[i + 1].text;
        if (low.size() != high.size()) break;
        if (!t[i + 2].hex && t[i + 2].text == "[") {
          std::string code = low;
          // Array elements go into chars, one code each from low upwards. Elements after the code
          // high are passed over, and codes without an element get no entry.
          for (i += 3; i < t.size() && t[i].text != "]"; ++i) {
            m.chars.emplace_back(code, Dest(t[i].text));
            if (code == high) {
              while (i < t.size() && t[i].text != "]") ++i;
              break;
            }
            // Adds one to the code as a big-endian number, carrying while a byte wraps to zero:
            // 00FF becomes 0100.
            for (std::size_t k = code.size(); k-- > 0;) {
              if (++code[k] != 0) break;
            }
          }
          ++i;
        } else {
          m.ranges.push_back({low, high, Dest(t[i + 2].text)});
          i += 3;
        }
      }
    }
  }
  return m;
}

// Codes of a range to try: its ends and the last byte walked through its interval.
std::vector<std::string> Samples(const Model::Range& r) {
  std::vector<std::string> out = {r.low, r.high};
  std::string code = r.low;
  const auto lo = static_cast<unsigned char>(r.low.back()), hi = static_cast<unsigned char>(r.high.back());
  // The step keeps wide ranges cheap: 00 to FF gives a step of 1 + 255 / 40 = 7 and 37 codes. The
  // leading bytes stay those of low.
  for (unsigned b = lo; b <= hi; b += 1 + (hi - lo) / 40) {
    code.back() = static_cast<char>(b);
    out.push_back(code);
  }
  return out;
}

QUARLIN_CORPUS_CHECK(ToUnicodeCorpusTest, EveryEntryMapsAsTheTextSays, "pdfminer", "text") {
  if (!Velmora::Testing::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const std::string quoted = ShellQuote(file.Path());
  const std::string json = CachedOracle(file, "qpdf --json=2 " + quoted, {"qpdf"});
  // "/ToUnicode": "12 0 R" gives the object "12,0".
  std::set<std::string> objects;
  const std::string key = "\"/ToUnicode\": \"";
  for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
    const std::size_t start = at + key.size();
    const std::size_t end = json.find(" R\"", start);
    if (end == std::string::npos) continue;
    std::string object = json.substr(start, end - start);
    std::replace(object.begin(), object.end(), ' ', ',');
    // A set, so a stream shared by several fonts is checked once.
    objects.insert(object);
  }
  for (const std::string& object : objects) {
    const std::string text =
        CachedOracle(file, "qpdf --show-object=" + object + " --filtered-stream-data " + quoted, {"qpdf"});
    if (text.empty()) continue;
    const Model model = Read(text);
    auto cmap = NewCMap<ToUnicodeCMap>();
    try {
      cmap->Load(String(text.data(), text.size()));
    } catch (const Error& e) {
      ADD_FAILURE() << file.Name() << " " << object << ": " << e.ToString();
      continue;
    }
    CorpusTally("streams");
    std::vector<std::string> codes;
    for (const auto& c : model.chars) codes.push_back(c.first);
    for (const Model::Range& r : model.ranges) {
      for (std::string& s : Samples(r)) codes.push_back(std::move(s));
    }
    for (const std::string& code : codes) {
      // The expected text comes from the whole model, not from the entry that supplied the code,
      // so a code defined twice expects its first text.
      const std::optional<std::u16string> expected = model.Lookup(code);
      // The code's own size goes in as the length filter, matching the model, which compares chars
      // at full length.
      std::int32_t length = static_cast<std::int32_t>(code.size());
      WString got;
      try {
        cmap->CharCode2Unicode(code, length, got);
      } catch (const Error&) {
        // The same marker stands for a missing model entry below, so both sides must agree that a
        // code has no text.
        got = u"<unmapped>";
      }
      CorpusTally("codes");
      EXPECT_EQ(ToU16String(got), expected.value_or(u"<unmapped>")) << file.Name() << " " << object;
    }
  }
}

QUARLIN_CORPUS_TOTALS(ToUnicodeCorpus) {
  if (!Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "no corpus";
  if (!Velmora::Testing::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  // Guards against a run that passes because no stream was ever loaded. The string holds the suite
  // and test name of the check above and must follow a rename.
  EXPECT_GT(totals.Get("ToUnicodeCorpusTest.EveryEntryMapsAsTheTextSays", "streams"), 0);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Helpers
