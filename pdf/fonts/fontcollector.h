#pragma once
// The process-wide collection of the font files that can stand in for fonts a PDF document
// uses without embedding them, and the mapping that chooses one for a font dictionary.
//
// The collection lists the fonts fontconfig knows, each named as the Windows fonts list
// names it ("Liberation Sans Bold Italic"), plus the Windows names documents ask for
// ("Arial Bold Italic", "Times New Roman", "Symbol") under the file of their
// metric-compatible substitute (Platform::ListFontAliases), plus the font files of the data
// folders' "Fonts" folders. Each entry keeps its name split into words, so that a PDF name
// such as TimesNewRomanPS-BoldItalicMT can be compared word by word with installed names.
// Fifteen fallback places hold the Arial, Arial Narrow, Gill Sans Condensed, Times New Roman
// and Courier New styles as far as the collection has them.
//
// The collection is built once per process, on first use (GetInstance), and never changes
// afterwards: it is read without a lock. A mapping keeps its scores to itself, so mappings
// may run on several threads at once.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/fonts/basicfont.h"
#include "pdf/fonts/fonts.h"
#include "pdf/fonts/freetype.h"
#include "pdf/memory.h"
#include "pdf/string.h"
#include "platform/installedfonts.h"

namespace Velmora::Mosk::DAL::Helpers {

class Fonts::FontCollector : public Memory::MemCountable {
 public:
  struct FontEntry {
    String name;                // "Arial Bold Italic"
    std::vector<String> words;  // the name split into words (SplitFontName)
    String path;                // the font file, UTF-8
    // What ScoreFont found: words of the entry in the requested name, words not in it, and
    // whether the family word was found.
    std::int32_t matched = 0;
    std::int32_t unmatched = 0;
    bool familyMatched = false;
  };

  // What the system offers the scan: display name and file pairs (the installed fonts, then
  // the Windows-name aliases), and the folders to walk when there are no pairs.
  struct SystemFonts {
    std::vector<Platform::FontFile> fonts;
    std::vector<std::string> folders;
  };

  // Fallback places, read by number: 0-3 Arial (Regular, Bold, Italic, Bold Italic), 4-5
  // Arial Narrow (Regular, Bold), 6 Gill Sans Condensed, 7-10 Times New Roman, 11-14
  // Courier New.
  static constexpr std::int32_t kSlotCount = 15;

  // Descriptor flags the mapping reads.
  static constexpr std::uint32_t kFlagFixedPitch = 1;
  static constexpr std::uint32_t kFlagSerif = 2;
  static constexpr std::uint32_t kFlagSymbolic = 4;
  static constexpr std::uint32_t kFlagNonsymbolic = 32;
  static constexpr std::uint32_t kFlagItalic = 64;
  static constexpr std::uint32_t kFlagForceBold = 0x40000;

  // The process's collection, built on the first call under a process-wide lock. A failed
  // build passes its error on and leaves nothing, so that the next call builds again.
  static std::shared_ptr<FontCollector> GetInstance();

  // The scan over fontconfig's fonts and the data folders. fontconfig failing is
  // ERR_UNKNOWN; a .ttf or .pfb file of a data folder's "Fonts" folder that is no font with
  // a PostScript name ERR_RESOURCE_DAMAGED; nothing found ERR_NOT_INITIALIZED. Errors of the
  // data-folder queries (ERR_INCONSISTENCY before the library's start-up) pass through.
  FontCollector();
  // The same scan over the given pairs and folders instead of fontconfig's.
  explicit FontCollector(const SystemFonts& system);
  // A collection of prepared entries (words made from the names where they have none, Gothic
  // faces left out) with its fallback places; nothing is read from disk. Empty:
  // ERR_NOT_INITIALIZED.
  explicit FontCollector(std::vector<FontEntry> entries);
  virtual ~FontCollector();
  FontCollector(const FontCollector&) = delete;
  FontCollector& operator=(const FontCollector&) = delete;

  const std::vector<FontEntry>& GetEntries() const { return entries_; }
  // The entry of fallback place `slot`; null when the place is empty or out of range.
  const FontEntry* GetSlot(std::int32_t slot) const;

  // Whether the entry's name is `name`, or its words are the name's words in order with only
  // "PS", "MT", "MS" and `extraWord` between and after them. An empty name is
  // ERR_WRONG_PARAM.
  static bool IsExactMatch(const FontEntry& entry, std::string_view name,
                           std::optional<std::string_view> extraWord);
  // Adds the words of the entry's name to its words; an entry without a name takes its name
  // and words from `source`, a PostScript name split at its changes of case
  // ("TimesNewRomanPS-BoldItalicMT": Times New Roman PS Bold Italic MT). True when the entry
  // has at least one word.
  static bool SplitFontName(FontEntry& entry, std::string_view source);
  // An entry for the font file at `path`, named from its PostScript name; false when the file
  // is no font FreeType reads or has no PostScript name.
  bool ReadFontFile(std::string_view path, FontEntry& entry);

  // Scores `entry` against the requested name: its family word must occur in it, then every
  // further word counts as matched or unmatched.
  static void ScoreFont(std::string_view request, FontEntry& entry);

  // The installed font that stands in for `font`: its name and file (UTF-8). Standard and
  // common family names are first rewritten to the Windows names the collection has, style
  // words are added from the descriptor's flags, the best-scoring entry is taken, and failing
  // that a fallback place by family rules and by style. Any name containing "ZapfDingbats"
  // gets the data folders' "Fonts/ZAPFDING.TTF", and when that is missing
  // ERR_MISSING_RESOURCE ("ZAPFDING.TTF") in front of the lookup's error. An empty handle is
  // ERR_WRONG_PARAM; errors of reading the font dictionary pass through.
  void GetFontMapping(const FontDictionaryPtr& font, String& name, String& path) const;
  // The same for a base font name and descriptor flags.
  void MapFontName(std::string_view baseFont, std::uint32_t flags, String& name, String& path) const;

  // For tests: how many scans GetInstance has started in this process.
  static std::uint64_t GetBuildCount();
  // For tests: GetInstance builds from what `source` gives instead of fontconfig (an empty
  // function: fontconfig again), and drops the collection it holds so the next call builds.
  static void SetSystemFontsForTesting(std::function<SystemFonts()> source);

 private:
  struct Score {
    std::int32_t matched = 0;
    std::int32_t unmatched = 0;
    bool familyMatched = false;
  };
  static Score ScoreWords(std::string_view request, const FontEntry& entry);

  void Scan(const SystemFonts& system);
  void FillSlots();
  // Fills `name` and `path` from fallback place `slot`; false when it is empty.
  bool OutputSlot(std::int32_t slot, String& name, String& path) const;
  void StyleFallback(std::string_view request, std::uint32_t flags, String& name, String& path) const;

  std::vector<FontEntry> entries_;
  std::array<std::optional<FontEntry>, kSlotCount> slots_;
  FreeType::LibraryPtr library_;  // only while the scan runs
};

}  // namespace Velmora::Mosk::DAL::Helpers
