/*
 * Collects the fonts of the system as entries of a name, its words and a file path, and matches
 * font names against them word by word. One shared collector is built under a lock on first
 * request: its constructor runs a scan that splits listed names, or reads names out of font
 * programs, and drops entries it must not offer. The fallback places are then filled from the
 * finished list, so they depend on its order. Exact matching compares words in order, while
 * scoring counts how many words of an entry turn up in a request.
 */
#include "pdf/fonts/fontcollector.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "pdf/error.h"
#include "pdf/library/startup.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL::Helpers {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFontcollectorConstructor =
    "Velmora::Mosk::DAL::Helpers::Fonts::FontCollector::FontCollector";

using Util::Contains;

// Folds only the ASCII letters, whatever the locale; other bytes must be equal.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
  }
  return true;
}

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Appends the space-separated words of `text`.
void SplitAtSpaces(std::string_view text, std::vector<String>& words) {
  // Runs of spaces yield no empty words, and a text of spaces only appends nothing.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// IsExactMatch past its whole-name test: `entryWords` hold `nameWords` in order, with nothing
// else between them but "PS", "MT", "MS" and `extraWord`.
bool WordsMatch(const std::vector<String>& entryWords, const std::vector<String>& nameWords,
                std::optional<std::string_view> extraWord) {
  // Without this test an entry made up of "PS" or "MT" alone would match an empty name, as zero of
  // zero words would have been found.
  if (nameWords.empty()) return false;
  std::size_t j = 0;
  for (const String& word : entryWords) {
    // The name's next word is tried before the ignorable ones, so a name that itself holds "MT"
    // still consumes it. For the name "Arial Bold", the entry words Arial, MT, Bold match, while
    // Arial, Bold, Italic fail at Italic.
    if (j < nameWords.size() && word == nameWords[j]) {
      ++j;
    } else if (word == "PS" || word == "MT" || word == "MS" || (extraWord && word == *extraWord)) {
      continue;
    } else {
      return false;
    }
  }
  return j == nameWords.size();
}

// The extension test of the data folders' "Fonts" folders: TrueType and Type 1 files.
bool IsDataFolderFontFile(const fs::path& path) {
  const std::string ext = path.extension().string();
  return EqualsNoCase(ext, ".ttf") || EqualsNoCase(ext, ".pfb");
}

// Regular files below `folder`, in the order the walk meets them. Folders that cannot be
// read are passed over; symbolic links to folders are not followed, so a link cycle cannot
// keep the walk going.
std::vector<fs::path> FilesBelow(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return files;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  // An error while stepping ends the walk with the files found so far. The type test has an error
  // code of its own, so one file whose type cannot be read is skipped without ending the loop.
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError)) files.push_back(it->path());
  }
  return files;
}

// Fallback places: the name an entry must match and the extra word allowed in it.
struct SlotName {
  const char* name;
  const char* extra;
};
// The position in this table is the slot number that FillSlots uses in its chains and GetSlot
// takes, so entries cannot be reordered here alone.
constexpr SlotName kSlotNames[Fonts::FontCollector::kSlotCount] = {
    {"Arial", "Regular"},
    {"Arial Bold", nullptr},
    {"Arial Italic", nullptr},
    {"Arial Bold Italic", nullptr},
    {"Arial Narrow", nullptr},
    {"Arial Narrow Bold", nullptr},
    {"Gill Sans Condensed", "Regular"},
    {"Times New Roman", "Regular"},
    {"Times New Roman Bold", nullptr},
    {"Times New Roman Italic", nullptr},
    {"Times New Roman Bold Italic", nullptr},
    {"Courier New", "Regular"},
    {"Courier New Bold", nullptr},
    {"Courier New Italic", nullptr},
    {"Courier New Bold Italic", nullptr},
};

// PostScript names that do not split into their family's name.
struct FixedName {
  const char* source;
  const char* name;
};
constexpr FixedName kFixedNames[] = {
    {"JCsmPC", "PCMyungjo"}, {"SIL-Hei-Med-Jian", "Hei"}, {"SIL-Kai-Reg-Jian", "Kai"},
    {"JCfg", "PilGi"},       {"JCHEadA", "HeadLineA"},
};

// Guards both the instance and the test source below. They are function-local statics, so they are
// ready even when first used during static initialisation.
std::mutex& InstanceLock() {
  static std::mutex lock;
  return lock;
}
std::shared_ptr<Fonts::FontCollector>& Instance() {
  static std::shared_ptr<Fonts::FontCollector> instance;
  return instance;
}
std::function<Fonts::FontCollector::SystemFonts()>& TestSource() {
  static std::function<Fonts::FontCollector::SystemFonts()> source;
  return source;
}
// Atomic because GetBuildCount reads it without taking the lock.
std::atomic<std::uint64_t> buildCount{0};

Fonts::FontCollector::SystemFonts FromFontconfig() {
  Fonts::FontCollector::SystemFonts system;
  try {
    Platform::SystemFontList list = Platform::LoadSystemFontList();
    system.fonts = std::move(list.fonts);
    // The aliases go behind the fonts, and FillSlots lets later entries win, so an alias takes a
    // slot from a font listed under the same name.
    system.fonts.insert(system.fonts.end(), list.aliases.begin(), list.aliases.end());
    // Folders are handed on only when nothing was listed; otherwise the scan has no folders to
    // walk.
    if (system.fonts.empty()) system.folders = std::move(list.folders);
  } catch (const std::runtime_error&) {
    throw Error(ERR_UNKNOWN, kFontcollectorConstructor, __LINE__, 0, "fontconfig could not be started");
  }
  return system;
}

}  // namespace

// The lock is held through the whole build, so threads arriving together wait and share one
// collector. If the constructor throws, the instance stays empty and the next call tries again,
// which counts as another build. A test source runs under this lock too and must not call back
// into this function.
std::shared_ptr<Fonts::FontCollector> Fonts::FontCollector::GetInstance() {
  std::lock_guard<std::mutex> hold(InstanceLock());
  std::shared_ptr<FontCollector>& instance = Instance();
  if (!instance) {
    ++buildCount;
    const std::function<SystemFonts()>& source = TestSource();
    std::shared_ptr<FontCollector> built =
        source ? std::allocate_shared<FontCollector>(Memory::Allocator<FontCollector>(), source())
               : std::allocate_shared<FontCollector>(Memory::Allocator<FontCollector>());
    instance = std::move(built);
  }
  return instance;
}

std::uint64_t Fonts::FontCollector::GetBuildCount() { return buildCount.load(); }

// Only the shared reference is dropped: callers holding the former collector keep it, and the next
// GetInstance builds from the new source. An empty function brings fontconfig back.
void Fonts::FontCollector::SetSystemFontsForTesting(std::function<SystemFonts()> source) {
  std::lock_guard<std::mutex> hold(InstanceLock());
  TestSource() = std::move(source);
  Instance().reset();
}

Fonts::FontCollector::FontCollector() { Scan(FromFontconfig()); }

Fonts::FontCollector::FontCollector(const SystemFonts& system) { Scan(system); }

Fonts::FontCollector::FontCollector(std::vector<FontEntry> entries) : entries_(std::move(entries)) {
  // Entries that arrive with words keep them as given; only the others are split, at the spaces of
  // their names.
  for (FontEntry& entry : entries_)
    if (entry.words.empty()) SplitFontName(entry, std::string_view());
  // Runs before the emptiness test, so a list holding nothing but such fonts counts as having no
  // font at all.
  std::erase_if(entries_, [](const FontEntry& entry) { return Contains(entry.name, "Gothic"); });
  if (entries_.empty()) throw Error(ERR_NOT_INITIALIZED, kFontcollectorConstructor, __LINE__);
  FillSlots();
}

Fonts::FontCollector::~FontCollector() = default;

void Fonts::FontCollector::Scan(const SystemFonts& system) {
  // ReadFontFile borrows this library for each file it opens during the scan, instead of starting
  // one per file.
  library_ = std::allocate_shared<FreeType::Library>(Memory::Allocator<FreeType::Library>());
  try {
    // The installed fonts as named pairs; the names are split, the files are not read.
    for (const Platform::FontFile& font : system.fonts) {
      if (!Platform::IsFontFileKind(font.path)) continue;
      std::error_code ec;
      // A listed file that is gone or cannot be examined is skipped, not reported.
      if (!fs::is_regular_file(fs::path(font.path), ec)) continue;
      std::string_view name = font.name;
      if (name.empty()) continue;
      constexpr std::string_view kTrueTypeTag = " (TrueType)";
      // "Arial (TrueType)" becomes "Arial". A name that is nothing but the tag ends up empty, and
      // SplitFontName then refuses the entry.
      if (name.size() >= kTrueTypeTag.size() &&
          name.substr(name.size() - kTrueTypeTag.size()) == kTrueTypeTag)
        name.remove_suffix(kTrueTypeTag.size());
      FontEntry entry;
      entry.name = String(name);
      entry.path = String(font.path);
      if (SplitFontName(entry, std::string_view())) entries_.push_back(std::move(entry));
    }

    // Nothing listed: the font files of the configured folders, named from their programs.
    if (entries_.empty()) {
      for (const std::string& folder : system.folders) {
        for (const fs::path& file : FilesBelow(fs::path(folder))) {
          if (!Platform::IsFontFileKind(file.string())) continue;
          FontEntry entry;
          // An unreadable file is passed over here, whereas a file of the data folders that cannot
          // be read stops the scan with an error.
          if (ReadFontFile(file.string(), entry)) entries_.push_back(std::move(entry));
        }
      }
    }

    // The data folders' own fonts. Their Dingbats font is reached only by its own rule of
    // the mapping, never by a name.
    const std::uint32_t dataFolders = GetDataDirPathsNum();
    // These entries are added last, so they win a fallback slot over installed fonts of the same
    // name. "Fonts" is appended to the folder's path as it stands, which therefore has to end in a
    // separator.
    for (std::uint32_t i = 0; i < dataFolders; ++i) {
      const String dataFolder = GetDataDirPath(i);
      const fs::path folder = fs::path(std::string(dataFolder.data(), dataFolder.size()) + "Fonts");
      for (const fs::path& file : FilesBelow(folder)) {
        const std::string path = file.string();
        if (!IsDataFolderFontFile(file) || Contains(path, "ZAPFDING.TTF")) continue;
        FontEntry entry;
        if (!ReadFontFile(path, entry))
          throw Error(ERR_RESOURCE_DAMAGED, kFontcollectorConstructor, __LINE__, 0,
                      path + " is no readable font");
        entries_.push_back(std::move(entry));
      }
    }
  } catch (...) {
    library_.reset();
    throw;
  }

  std::erase_if(entries_, [](const FontEntry& entry) { return Contains(entry.name, "Gothic"); });
  if (entries_.empty()) {
    library_.reset();
    throw Error(ERR_NOT_INITIALIZED, kFontcollectorConstructor, __LINE__, 0, "no installed font was found");
  }
  FillSlots();
  library_.reset();
}

void Fonts::FontCollector::FillSlots() {
  // The slots' names split once: every installed font meets up to fifteen of them.
  static const std::vector<std::vector<String>> slotWords = [] {
    std::vector<std::vector<String>> words(kSlotCount);
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) SplitAtSpaces(kSlotNames[slot].name, words[slot]);
    return words;
  }();
  auto matches = [](const FontEntry& entry, std::int32_t slot) {
    const SlotName& s = kSlotNames[slot];
    return entry.name == s.name ||
           WordsMatch(entry.words, slotWords[slot],
                      s.extra ? std::optional<std::string_view>(s.extra) : std::nullopt);
  };
  // Two chains, each ending at its first match; a later entry replaces an earlier one.
  static constexpr std::int32_t kFirstChain[] = {0, 4, 5};
  // An entry can fill one slot from each chain at most. "Arial Narrow" fails slot 0, because
  // "Narrow" is neither part of that name nor an allowed extra, and then takes slot 4 by its whole
  // name.
  static constexpr std::int32_t kSecondChain[] = {6, 1, 2, 3, 7, 8, 9, 10, 11, 12, 13, 14};
  for (const FontEntry& entry : entries_) {
    for (std::int32_t slot : kFirstChain) {
      if (matches(entry, slot)) {
        slots_[slot] = entry;
        break;
      }
    }
    for (std::int32_t slot : kSecondChain) {
      if (matches(entry, slot)) {
        slots_[slot] = entry;
        break;
      }
    }
  }
}

// Null means a number out of range or a slot no font matched. The pointer leads into this
// collector, so the caller must keep the collector alive while using it.
const Fonts::FontCollector::FontEntry* Fonts::FontCollector::GetSlot(std::int32_t slot) const {
  if (slot < 0 || slot >= kSlotCount || !slots_[slot]) return nullptr;
  return &*slots_[slot];
}

// With the extra word "Regular", the entry "Arial Regular" matches "Arial"; without it, it does
// not. A name of spaces only is no error but has no words, so it matches just an entry named
// identically.
bool Fonts::FontCollector::IsExactMatch(const FontEntry& entry, std::string_view name,
                                        std::optional<std::string_view> extraWord) {
  if (name.empty())
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::Fonts::FontCollector::IsExactMatch", __LINE__);
  if (entry.name == name) return true;
  std::vector<String> nameWords;
  SplitAtSpaces(name, nameWords);
  return WordsMatch(entry.words, nameWords, extraWord);
}

// Works in two ways: an entry that has a name is split at its spaces and `source` is ignored;
// otherwise `source`, a PostScript name, is cut at its changes of letter case and the name is
// rebuilt from the pieces. Words are appended, so the entry should come without them. False means
// no word was found.
bool Fonts::FontCollector::SplitFontName(FontEntry& entry, std::string_view source) {
  if (!entry.name.empty()) {
    SplitAtSpaces(entry.name, entry.words);
    return !entry.words.empty();
  }
  if (source.empty()) return !entry.words.empty();
  for (const FixedName& fixed : kFixedNames) {
    if (source == fixed.source) {
      entry.name = fixed.name;
      entry.words.emplace_back(fixed.name);
      return true;
    }
  }

  // The state remembers the kind of the last letter, and digits leave it unchanged.
  // "TimesNewRomanPS-BoldMT" comes out as Times, New, Roman, PS, Bold, MT, which WordsMatch
  // accepts for "Times New Roman Bold" by skipping PS and MT.
  enum class State { Other, Capital, Small };
  std::vector<String> words;
  String word;
  State state = State::Other;
  auto close = [&] {
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (char ch : source) {
    if (IsUpper(ch)) {
      if (!word.empty() && state != State::Capital) {
        close();
        word = ch;
      } else {
        word += ch;
      }
      state = State::Capital;
      // Tested as soon as a word has two characters, so that "PSMT" yields PS and MT; a run of
      // capitals would otherwise stay together as one word.
      if (word.size() == 2) {
        for (const char* prefix : {"MT", "MS", "PS", "MV", "UI", "GK", "CY"}) {
          if (word == prefix) {
            close();
            state = State::Other;
            break;
          }
        }
      }
    } else if (IsLower(ch)) {
      // The last capital of a run belongs to the word that follows: at the "v" of "ITCAvant" the
      // word is "ITCA", so "ITC" is closed and "A" begins "Avant".
      if (state == State::Capital && word.size() > 1) {
        const char last = word.back();
        word.pop_back();
        close();
        word = last;
      }
      word += ch;
      state = State::Small;
    } else if (IsDigit(ch)) {
      // Digits normally stay on their word, as in "Univers55"; after these three names they start
      // a new one, so "Wingdings2" becomes "Wingdings 2".
      if (word == "Wingdings" || word == "Pinpoint" || word == "Outline") close();
      word += ch;
    } else {
      close();
      state = State::Other;
    }
  }
  close();
  // Chinese family names such as LiSung split after their first syllable.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    // Joins the pieces again: Li, Sung, Light become LiSung, Light. A "Li" at the end has nothing
    // to join and stays.
    if (words[i] == "Li") {
      words[i] += words[i + 1];
      words.erase(words.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) entry.name += ' ';
    entry.name += words[i];
  }
  entry.words.insert(entry.words.end(), words.begin(), words.end());
  return !entry.words.empty();
}

// Expects an entry without a name, since SplitFontName would otherwise keep that name and ignore
// the font's own. Any failure, a font without a PostScript name included, gives false, though the
// path may already be set.
bool Fonts::FontCollector::ReadFontFile(std::string_view path, FontEntry& entry) {
  if (path.empty()) return false;
  entry.path = String(path);
  String postScriptName;
  try {
    FreeType::LibraryPtr library = library_;
    // Outside a scan there is no shared library, so this call starts one of its own.
    if (!library) library = std::allocate_shared<FreeType::Library>(Memory::Allocator<FreeType::Library>());
    FreeType::Face face(path, library);
    if (!face.GetHandle()) return false;
    postScriptName = face.GetPostScriptName();
  } catch (...) {
    return false;
  }
  if (postScriptName.empty()) return false;
  return SplitFontName(entry, postScriptName);
}

Fonts::FontCollector::Score Fonts::FontCollector::ScoreWords(std::string_view request,
                                                             const FontEntry& entry) {
  Score score;
  if (request.empty() || entry.words.empty() || Contains(request, "NewCenturySchlbk")) return score;
  std::size_t family = 0;
  // Steps over a leading maker's prefix, and a "UI" right after it, to find the family word that
  // decides whether the entry counts at all.
  if (EqualsNoCase(entry.words[0], "MS") || EqualsNoCase(entry.words[0], "MT") ||
      EqualsNoCase(entry.words[0], "MV")) {
    family = 1;
    if (family < entry.words.size() && EqualsNoCase(entry.words[1], "UI")) family = 2;
  }
  // A name of prefix words only has no family word and scores nothing.
  if (family >= entry.words.size()) return score;
  const String& word = entry.words[family];
  if (!Contains(request, word)) return score;
  // The search finds words inside longer ones, so these tests reject family words that only appear
  // as part of another: "New" within "News", or "Berlin" within "Berling".
  if (word == "Italic" && !Contains(request, " Italic")) return score;
  if (word == "RomanC" && Contains(request, "RomanCondensed")) return score;
  if (word == "Berlin" && Contains(request, "Berling")) return score;
  if (word == "New" && Contains(request, "News") && !Contains(entry.name, "News")) return score;
  score.matched = 1;
  score.familyMatched = true;
  // Order plays no part here. For the request "Arial Bold", the entry words Arial, Narrow, Bold
  // give two matched, the family word included, and one unmatched.
  for (std::size_t i = family + 1; i < entry.words.size(); ++i) {
    if (Contains(request, entry.words[i]))
      ++score.matched;
    else
      ++score.unmatched;
  }
  return score;
}

// The result is stored in the entry and replaces that of the previous request, so it has to be
// used before the next request is scored.
void Fonts::FontCollector::ScoreFont(std::string_view request, FontEntry& entry) {
  const Score score = ScoreWords(request, entry);
  entry.matched = score.matched;
  entry.unmatched = score.unmatched;
  entry.familyMatched = score.familyMatched;
}

}  // namespace Velmora::Mosk::DAL::Helpers
