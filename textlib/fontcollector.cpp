/*
 * Builds one list of usable font files and picks from it the entry whose name best fits a
 * requested one. The constructor opens each listed file through LoadEntry, which keeps files with
 * a Unicode character map, and SplitName cuts each entry's name into the words that matching works
 * on. FillStandardFaces then copies out the entries that IsNamed recognises as Arial or Times New
 * Roman styles. FindBestMatch has Score write its counts into the shared entries, so it holds
 * lock_ for the whole search. The FreeType library is open only during the build.
 */
#include "textlib/fontcollector.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "platform/installedfonts.h"
#include "textlib/error.h"
#include "textlib/file.h"

namespace Velmora::Fenn {

namespace {

constexpr const char* kCollectorFunction = "Velmora::Fenn::Font::FontCollector::FontCollector";

// Case-sensitive substring test, so "Roman" is found in "TimesNewRomanPS" without any word
// boundary.
bool Contains(const std::string& text, const std::string& word) {
  return text.find(word) != std::string::npos;
}

// Both strings must end together: "MS" against "MSX" stops at index 2 with 'X' left over and is
// unequal. The casts keep negative char values out of tolower, where they are undefined.
bool EqualsNoCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return i == a.size() && b[i] == '\0';
}

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The lock is held through the whole build, so threads arriving meanwhile wait for that list
// instead of building a second one.
std::shared_ptr<Font::FontCollector> Font::FontCollector::GetInstance() {
  static std::mutex creationLock;
  static std::shared_ptr<FontCollector> instance;
  std::lock_guard<std::mutex> hold(creationLock);
  if (!instance) instance = std::make_shared<FontCollector>();
  return instance;
}

Font::FontCollector::FontCollector() {
  if (FT_Init_FreeType(&library_) != 0) {
    library_ = nullptr;
    throw Error(ERR_UNKNOWN, kCollectorFunction, __LINE__);
  }
  try {
    Platform::SystemFontList system;
    try {
      system = Platform::LoadSystemFontList();
    } catch (const std::runtime_error&) {
      throw Error(ERR_UNKNOWN, kCollectorFunction, __LINE__);
    }
    // A file named twice (a substitute is usually also listed under its own name) is read once.
    std::unordered_map<std::string, std::pair<bool, FontEntry>> loaded;
    auto load = [&](const std::string& file, FontEntry& entry) {
      auto it = loaded.find(file);
      if (it == loaded.end()) {
        FontEntry probe;
        const bool ok = LoadEntry(file, probe);
        // Failures are remembered as well, so an unusable file named again is not reopened.
        it = loaded.emplace(file, std::make_pair(ok, probe)).first;
      }
      if (!it->second.first) return false;
      entry.path = file;
      // Only the PostScript name comes from the probe. The entry keeps the name its list gave it,
      // and SplitName cuts that one unless it is empty.
      entry.postScriptName = it->second.second.postScriptName;
      SplitName(entry);
      return true;
    };
    for (const Platform::FontFile& font : system.fonts) {
      FontEntry entry;
      entry.name = font.name;
      if (load(font.path, entry)) fonts_.push_back(std::move(entry));
    }
    // The Windows families a document asks for, under their Windows names.
    for (const Platform::FontFile& alias : system.aliases) {
      FontEntry entry;
      entry.name = alias.name;
      if (load(alias.path, entry)) fonts_.push_back(std::move(entry));
    }
  } catch (...) {
    // A constructor that throws gets no destructor call, so the library has to be released here
    // before the error goes on.
    FT_Done_FreeType(library_);
    library_ = nullptr;
    throw;
  }
  FT_Done_FreeType(library_);
  // Null keeps the destructor from freeing the library again and makes a later LoadEntry open its
  // own.
  library_ = nullptr;
  FillStandardFaces();
}

Font::FontCollector::FontCollector(std::vector<FontEntry> fonts) : fonts_(std::move(fonts)) {
  for (FontEntry& entry : fonts_)
    if (entry.words.empty()) SplitName(entry);
  FillStandardFaces();
}

Font::FontCollector::~FontCollector() {
  if (library_) FT_Done_FreeType(library_);
}

void Font::FontCollector::FillStandardFaces() {
  static const std::vector<std::string> kWithRegular = {"PS", "MT", "MS", "Regular"};
  static const std::vector<std::string> kPlain = {"PS", "MT", "MS"};
  static const std::pair<const char*, const std::vector<std::string>*> kKeys[] = {
      {"Arial", &kWithRegular},
      {"Arial Bold", &kPlain},
      {"Arial Italic", &kPlain},
      {"Arial Bold Italic", &kPlain},
      {"Times New Roman", &kWithRegular},
      {"Times New Roman Bold", &kPlain},
      {"Times New Roman Italic", &kPlain},
      {"Times New Roman Bold Italic", &kPlain},
  };
  // An entry goes under the first key it fits, and a later entry replaces an earlier one under the
  // same key. Aliases come last in fonts_, so a substitute listed as "Arial" wins over an
  // installed font fitting that key.
  for (const FontEntry& entry : fonts_) {
    for (const auto& [key, allowed] : kKeys) {
      if (IsNamed(entry, key, *allowed)) {
        standardFaces_[key] = entry;
        break;
      }
    }
  }
}

bool Font::FontCollector::TryToSetUnicodeCharMap(FT_Face face) {
  if (!face)
    throw Error(ERR_WRONG_PARAM, "Velmora::Fenn::Font::FontCollector::TryToSetUnicodeCharMap", __LINE__);
  for (FT_Int i = 0; i < face->num_charmaps; ++i) {
    FT_CharMap map = face->charmaps[i];
    if (map->encoding == FT_ENCODING_UNICODE && FT_Set_Charmap(face, map) == 0) return true;
  }
  return false;
}

void Font::FontCollector::SplitName(FontEntry& entry) {
  entry.words.clear();
  if (!entry.name.empty()) {
    std::size_t start = 0;
    while (start <= entry.name.size()) {
      std::size_t end = entry.name.find(' ', start);
      if (end == std::string::npos) end = entry.name.size();
      // Repeated, leading or trailing spaces give empty pieces, which are dropped.
      if (end > start) entry.words.push_back(entry.name.substr(start, end - start));
      start = end + 1;
    }
    return;
  }

  // Cut a PostScript name ("TimesNewRomanPS-BoldMT") at its case changes.
  std::string word;
  auto close = [&] {
    if (!word.empty()) entry.words.push_back(word);
    word.clear();
  };
  // "TimesNewRomanPS-BoldMT" becomes Times, New, Roman, PS, Bold, MT: a capital after a
  // non-capital starts a word, and the hyphen ends one and is dropped.
  for (char c : entry.postScriptName) {
    if (IsUpper(c)) {
      if (!word.empty() && !IsUpper(word.back())) close();
      word.push_back(c);
      // Closing these pairs at once separates tags that follow each other: "PSMT" gives PS and MT,
      // where the case rule alone would keep one word.
      if (word == "MT" || word == "MS" || word == "PS" || word == "MV" || word == "UI" || word == "GK" ||
          word == "CY")
        close();
    } else if (IsLower(c)) {
      // A small letter after two or more capitals shows that the last capital began a new word:
      // for "ITCBook", "ITCB" is cut to "ITC" and the B moves on to start "Book".
      if (word.size() >= 2 && IsUpper(word[word.size() - 1]) && IsUpper(word[word.size() - 2])) {
        const char moved = word.back();
        word.pop_back();
        close();
        word.push_back(moved);
      }
      word.push_back(c);
    } else if (IsDigit(c)) {
      // Digits otherwise stay attached to the word before them; after these three names they start
      // their own, so "Wingdings2" gives Wingdings and 2.
      if (word == "Wingdings" || word == "Pinpoint" || word == "Outline") close();
      word.push_back(c);
    } else {
      close();
    }
  }
  close();
  // The name is empty on this path, so it is built up from nothing: the words joined by single
  // spaces.
  for (std::size_t i = 0; i < entry.words.size(); ++i) {
    if (i != 0) entry.name += ' ';
    entry.name += entry.words[i];
  }
}

bool Font::FontCollector::IsNamed(const FontEntry& entry, const std::string& key,
                                  const std::vector<std::string>& allowed) {
  if (entry.name == key) return true;
  std::vector<std::string> keyWords;
  std::size_t start = 0;
  while (start <= key.size()) {
    std::size_t end = key.find(' ', start);
    if (end == std::string::npos) end = key.size();
    if (end > start) keyWords.push_back(key.substr(start, end - start));
    start = end + 1;
  }
  std::size_t next = 0;
  // With PS and MT allowed, "Times New Roman PS Bold MT" fits the key "Times New Roman Bold": four
  // words match in order and two are passed over. It fails the key "Times New Roman", because Bold
  // is neither next in the key nor allowed.
  for (const std::string& word : entry.words) {
    if (next < keyWords.size() && word == keyWords[next]) {
      ++next;
    } else if (std::find(allowed.begin(), allowed.end(), word) == allowed.end()) {
      return false;
    }
  }
  return next == keyWords.size();
}

bool Font::FontCollector::LoadEntry(const std::string& path, FontEntry& entry) {
  if (path.empty()) return false;
  // The files a font can be read from (as FileGetContent reads them: not empty, under 2 GB).
  // FreeType reads from the file only the tables the face's names and character maps need: the
  // installed fonts come to hundreds of megabytes, which a whole read of every file would cost
  // each process that builds the collection.
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size == 0 || size > static_cast<std::uintmax_t>(std::numeric_limits<std::int32_t>::max()))
    return false;
  FT_Library library = library_;
  FT_Library own = nullptr;
  if (!library) {
    if (FT_Init_FreeType(&own) != 0) return false;
    library = own;
  }
  FT_Face face = nullptr;
  // Index 0 opens just the first face of a file that holds several.
  bool ok = FT_New_Face(library, path.c_str(), 0, &face) == 0;
  if (ok) ok = TryToSetUnicodeCharMap(face);
  if (ok) {
    entry.path = path;
    const char* ps = FT_Get_Postscript_Name(face);
    // The string belongs to the face, so it is copied before FT_Done_Face.
    entry.postScriptName = ps ? ps : "";
    SplitName(entry);
  }
  if (face) FT_Done_Face(face);
  if (own) FT_Done_FreeType(own);
  return ok;
}

// Counts how many of the entry's words occur anywhere in the request, whatever their order. For
// "Arial Bold", the entry "Arial Bold Italic" gets 2 matched and 1 unmatched, while "Arial" gets 1
// and 0. Without its first significant word in the request, an entry stays at zero.
void Font::FontCollector::Score(const std::string& requested, FontEntry& entry) {
  entry.matched = 0;
  entry.unmatched = 0;
  entry.firstWordFound = false;
  if (requested.empty() || entry.words.empty()) return;
  std::size_t first = 0;
  // Leading tags are not significant: "MS UI Gothic" is judged from "Gothic" on, and the skipped
  // words count neither way.
  if (EqualsNoCase(entry.words[0], "MS") || EqualsNoCase(entry.words[0], "MT") ||
      EqualsNoCase(entry.words[0], "MV")) {
    first = 1;
    if (entry.words.size() > 1 && EqualsNoCase(entry.words[1], "UI")) first = 2;
  }
  if (first >= entry.words.size()) return;
  const std::string& word = entry.words[first];
  if (!Contains(requested, word)) return;
  // These three words also turn up inside other names, so a bare substring hit is not enough:
  // "Berlin", for one, is contained in "Berling".
  if (word == "Italic" && !Contains(requested, " Italic")) return;
  if (word == "RomanC" && Contains(requested, "RomanCondensed")) return;
  if (word == "Berlin" && Contains(requested, "Berling")) return;
  entry.matched = 1;
  entry.firstWordFound = true;
  for (std::size_t i = first + 1; i < entry.words.size(); ++i) {
    if (Contains(requested, entry.words[i]))
      ++entry.matched;
    else
      ++entry.unmatched;
  }
}

bool Font::FontCollector::FindBestMatch(const std::string& requested, std::string& faceName,
                                        std::string& path) {
  std::lock_guard<std::mutex> hold(lock_);
  for (FontEntry& entry : fonts_) {
    Score(requested, entry);
    // A zero count takes the entry out of the choice below, even when the request itself says
    // "Gothic".
    if (Contains(entry.name, "Gothic")) entry.matched = 0;
  }
  const FontEntry* best = nullptr;
  for (const FontEntry& entry : fonts_) {
    if (entry.matched <= 0 || !entry.firstWordFound) continue;
    const std::int32_t bestMatched = best ? best->matched : 0;
    const std::int32_t bestUnmatched = best ? best->unmatched : 0;
    // More matched words win, then fewer unmatched ones; on a full tie the entry listed first
    // stays.
    if (entry.matched > bestMatched) {
      best = &entry;
    } else if (entry.matched == bestMatched && entry.unmatched < bestUnmatched) {
      const bool wrongGoudy = Contains(entry.name, "Goudy") && Contains(entry.name, "Stout") &&
                              Contains(requested, "Goudy") && !Contains(requested, "Stout");
      if (!wrongGoudy) best = &entry;
    }
  }
  if (!best) return false;
  // A hit on the first word alone is too weak for these names: "Bookman" against "Bookman Old
  // Style" scores 1 matched and 2 unmatched, and is refused. No runner-up is tried, and the
  // outputs stay untouched.
  if (best->matched == 1 && best->unmatched > 1 &&
      std::find(best->words.begin(), best->words.end(), "Old") != best->words.end())
    return false;
  faceName = best->name;
  path = best->path;
  return true;
}

}  // namespace Velmora::Fenn
