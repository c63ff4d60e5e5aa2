// The font mapping: which installed font stands in for a PDF font.
#include <algorithm>
#include <vector>

#include "pdf/error.h"
#include "pdf/fonts/fontcollector.h"
#include "pdf/library/startup.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryfontdescriptor.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL::Helpers {
namespace {

// Turns a base font name and descriptor flags into the display name and file of an installed font.
// The request goes through a chain in which the first hit wins: rewriting to Windows names, style
// words from the flags, the dingbats file, word scoring over the collection's entries, family
// rules, and last a choice by style among the fallback places. GetFontMapping only reads the
// dictionary and hands over to MapFontName. The rewriting steps share one working string, so their
// order matters: later tests see what earlier ones left.
constexpr const char* kMapping = "Velmora::Mosk::DAL::Helpers::Fonts::FontCollector::GetFontMapping";

using Util::Contains;

// Compares the entire name and stops at the first hit, so a replacement is never itself replaced
// and a name with a prefix or suffix is left alone.
void ReplaceWhole(String& name, std::initializer_list<std::pair<std::string_view, const char*>> table) {
  for (const auto& [from, to] : table) {
    if (name == from) {
      name = to;
      return;
    }
  }
}

// The standard names of the Symbol and Dingbats fonts, after a subset prefix and before a
// style suffix ("ABCDEF+Symbol,Bold", "SymbolMT", "ZapfDingbats-Regular").
bool IsStandardSymbolName(std::string_view name) {
  // Requires more than seven characters so that something remains after the prefix:
  // "ABCDEF+Symbol,Bold" becomes "Symbol,Bold", and the cut below leaves "Symbol".
  if (name.size() > 7 && name[6] == '+') name.remove_prefix(7);
  name = name.substr(0, name.find_first_of(",-"));
  for (const std::string_view standard :
       {"Symbol", "SymbolMT", "ZapfDingbats", "ZapfDingbatsITC", "Dingbats"})
    if (name == standard) return true;
  return false;
}

// `part` must not be empty, since find would then succeed at 0 forever.
void EraseAll(String& text, std::string_view part) {
  for (std::size_t at = text.find(part); at != String::npos; at = text.find(part))
    text.erase(at, part.size());
}

}  // namespace

// Leaves both outputs untouched when it returns false, which lets callers chain places with || in
// order of preference.
bool Fonts::FontCollector::OutputSlot(std::int32_t slot, String& name, String& path) const {
  const FontEntry* entry = GetSlot(slot);
  if (!entry) return false;
  name = entry->name;
  path = entry->path;
  return true;
}

void Fonts::FontCollector::GetFontMapping(const FontDictionaryPtr& font, String& name, String& path) const {
  name.clear();
  path.clear();
  if (font.IsNull()) throw Error(ERR_WRONG_PARAM, kMapping, __LINE__);
  const String baseFont = BasicFont::GetBaseFontName(font);
  std::uint32_t flags = 0;
  {
    // The dictionary stays locked only while the flags are read; without a descriptor they remain
    // 0 and add no style.
    Sarn::Memory::AutoLockPtr lock(font);
    const Sarn::SwapablePtr<Sarn::Dictionary_FontDescriptor> descriptor = font->FontDescriptor;
    if (descriptor.IsNotNull()) flags = descriptor->Flags;
  }
  MapFontName(baseFont, flags, name, path);
}

void Fonts::FontCollector::MapFontName(std::string_view baseFont, std::uint32_t flags, String& name,
                                       String& path) const {
  // `baseFont` must not view `name` or `path`: both are cleared before it is copied.
  name.clear();
  path.clear();
  String n(baseFont);
  // A font whose flags say it is non-symbolic and whose name only mentions Symbol or
  // Dingbats ("SegoeUISymbol") holds ordinary text: it maps as other names do, never to the
  // substitutes of those fonts.
  if ((flags & kFlagNonsymbolic) && !(flags & kFlagSymbolic) && !IsStandardSymbolName(baseFont)) {
    EraseAll(n, "Symbol");
    EraseAll(n, "Dingbats");
  }

  if (Contains(n, "Extra") && !Contains(n, "MT")) n.replace(n.find("Extra"), 5, "     ");
  ReplaceWhole(n, {{"Times-Roman", "Times New Roman"},
                   {"Times-Bold", "Times New Roman Bold"},
                   {"Times-Italic", "Times New Roman Italic"},
                   {"Times-BoldItalic", "Times New Roman Bold Italic"}});
  // The name is rebuilt from "Arial", dropping whatever is not tested here:
  // "Helvetica-Condensed-BoldOblique" becomes "Arial Narrow Bold Italic".
  if (Contains(n, "Helvetica")) {
    // With both places empty the request continues as Arial Narrow, because "UltraCompressed" also
    // contains "Compressed".
    if (Contains(n, "UltraCompressed") && (OutputSlot(6, name, path) || OutputSlot(4, name, path))) return;
    String arial = "Arial";
    if (Contains(n, "Cond") || Contains(n, "Narrow") || Contains(n, "Thin") || Contains(n, "Compressed"))
      arial += " Narrow";
    if (Contains(n, "Bold") || Contains(n, "Black")) arial += " Bold";
    if (Contains(n, "Oblique")) arial += " Italic";
    n = arial;
  }
  ReplaceWhole(n, {{"Courier", "Courier New"},
                   {"Courier-Bold", "Courier New Bold"},
                   {"Courier-Oblique", "Courier New Italic"},
                   {"Courier-BoldOblique", "Courier New Bold Italic"}});
  if (Contains(n, "+Symbol") || n.starts_with("Symbol")) n = "Symbol";
  // The numbered faces are tested first because their names contain "Wingdings" too.
  if (Contains(n, "Wingdings3") || Contains(n, "Wingdings.3"))
    n = "Wingdings 3";
  else if (Contains(n, "Wingdings2") || Contains(n, "Wingdings.2"))
    n = "Wingdings 2";
  else if (Contains(n, "Wingdings"))
    n = "Wingdings";

  if (!Contains(n, "Italic") && (flags & kFlagItalic)) n += " Italic";
  if (Contains(n, "Bold") && Contains(n, "Black")) n.erase(n.find("Bold"), 4);
  if (!Contains(n, "Bold") && !Contains(n, "bold") && (flags & kFlagForceBold)) n += " Bold";

  if (Contains(n, "ZapfDingbats")) {
    try {
      path = GetResourceFullPath("Fonts/ZAPFDING.TTF", false);
    } catch (Error& e) {
      e.Prepend(Error(ERR_MISSING_RESOURCE, kMapping, __LINE__, 0, "ZAPFDING.TTF"));
      throw;
    }
    // Set only after the lookup succeeded, so an error leaves both outputs empty.
    name = "ZapfDingbats";
    return;
  }

  // The best-scoring entry; the scores stay in this call, so mappings on other threads
  // cannot disturb them.
  const FontEntry* best = nullptr;
  Score bestScore;
  for (const FontEntry& entry : entries_) {
    const Score score = ScoreWords(n, entry);
    if (score.matched == 0 || !score.familyMatched) continue;
    // More matched words win whatever is unmatched; ties go to fewer unmatched words, then to the
    // earlier entry. For "Arial Bold", the entry "Arial" matches 1, while "Arial Bold" (2 matched,
    // 0 unmatched) beats "Arial Bold Italic" (2 and 1).
    if (score.matched > bestScore.matched) {
      best = &entry;
      bestScore = score;
    } else if (score.matched == bestScore.matched && score.unmatched < bestScore.unmatched) {
      // Goudy Stout is a display face: it never replaces another Goudy the name asks for.
      if (Contains(entry.name, "Goudy") && Contains(n, "Goudy") && Contains(entry.name, "Stout") &&
          !Contains(n, "Stout"))
        continue;
      best = &entry;
      bestScore = score;
    }
  }

  if (best) {
    // A lone family word of an "Old ..." face is too weak a match.
    const bool weakOld = bestScore.matched == 1 && bestScore.unmatched > 1 &&
                         std::find(best->words.begin(), best->words.end(), "Old") != best->words.end();
    // "Goudy Old Style" for a request of "Goudy" has 1 matched and 2 unmatched, so it is refused;
    // control then skips the family rules and goes straight to StyleFallback.
    if (!weakOld) {
      name = best->name;
      path = best->path;
      return;
    }
  } else {
    // Family rules for well-known faces without an installed equivalent.
    const bool bold = Contains(n, "Bold") || Contains(n, "Black");
    if (Contains(n, "Futura")) {
      if (Contains(n, "Condensed")) {
        if (Contains(n, "Bold") && OutputSlot(1, name, path)) return;
        if (OutputSlot(6, name, path) || OutputSlot(4, name, path)) return;
      }
      // Reached by Futura of any weight, so a regular one becomes Arial Bold as well.
      if (OutputSlot(1, name, path)) return;
    }
    if (Contains(n, "MyriadMM") && OutputSlot(5, name, path)) return;
    if (Contains(n, "Frutiger")) {
      // Tested before the styles, so a light italic gets the upright Arial Narrow.
      if (Contains(n, "Light") && OutputSlot(4, name, path)) return;
      if (Contains(n, "Italic")) {
        if (bold && OutputSlot(3, name, path)) return;
        if (OutputSlot(2, name, path)) return;
      }
      if (bold && OutputSlot(1, name, path)) return;
      if (OutputSlot(0, name, path)) return;
    }
  }
  StyleFallback(n, flags, name, path);
}

void Fonts::FontCollector::StyleFallback(std::string_view request, std::uint32_t flags, String& name,
                                         String& path) const {
  // The flags are read again because a name with lower-case "bold" gets no added "Bold" word.
  const bool bold = Contains(request, "Bold") || Contains(request, "Black") || (flags & kFlagForceBold);
  const bool italic = Contains(request, "Italic") || (flags & kFlagItalic);
  const bool fixed = flags & kFlagFixedPitch;
  const bool serif = flags & kFlagSerif;
  // Places run from the closest style to the plain one, italic before bold: a serif bold italic
  // request tries 10, 9, 8, 7. For fixed pitch, Courier New leads at each step, but style outranks
  // pitch: 14, 10, 13, 9 and so on.
  std::vector<std::int32_t> order;
  if (bold && italic) {
    if (fixed) order.push_back(14);
    order.push_back(serif ? 10 : 3);
  }
  if (italic) {
    if (fixed) order.push_back(13);
    order.push_back(serif ? 9 : 2);
  }
  if (bold) {
    if (fixed) order.push_back(12);
    order.push_back(serif ? 8 : 1);
  }
  if (fixed) order.push_back(11);
  order.push_back(serif ? 7 : 0);
  for (std::int32_t slot : order)
    if (OutputSlot(slot, name, path)) return;
  // Needs a non-empty collection, which the constructors ensure by failing with
  // ERR_NOT_INITIALIZED otherwise.
  name = entries_.front().name;
  path = entries_.front().path;
}

}  // namespace Velmora::Mosk::DAL::Helpers
