#pragma once
// The process-wide list of installed font files a text document's font is chosen from,
// built once from fontconfig. Entries are named the way the Windows fonts list names them
// (family, then style, "Regular" left out), and the Windows families a document asks for
// (Arial, Arial Narrow, Times New Roman, Courier New in four styles, Symbol) are also listed
// under their Windows names with the file of their metric-compatible substitute
// (Platform::ListFontAliases).
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "textlib/font.h"

namespace Velmora::Fenn {

class Font::FontCollector {
 public:
  struct FontEntry {
    std::string postScriptName;
    std::string name;                // "Times New Roman Bold"
    std::vector<std::string> words;  // the name cut into words (SplitName)
    std::string path;                // UTF-8
    std::int32_t matched = 0;        // scores of the last Score()
    std::int32_t unmatched = 0;
    bool firstWordFound = false;
  };

  // The shared collection, built on first use. A failed build (ERR_UNKNOWN) stores nothing,
  // so the next call tries again.
  static std::shared_ptr<FontCollector> GetInstance();

  // Collects the installed fonts. Throws ERR_UNKNOWN when the font list cannot be had.
  FontCollector();
  // A collection over prepared entries (words filled from names where empty); nothing is
  // read from disk.
  explicit FontCollector(std::vector<FontEntry> fonts);
  ~FontCollector();
  FontCollector(const FontCollector&) = delete;
  FontCollector& operator=(const FontCollector&) = delete;

  const std::vector<FontEntry>& GetFonts() const { return fonts_; }
  // At most eight entries, keyed "Arial" … "Times New Roman Bold Italic".
  const std::map<std::string, FontEntry>& GetStandardFaces() const { return standardFaces_; }

  // Selects the face's first Unicode character map FreeType accepts; false when none.
  // A null face: ERR_WRONG_PARAM.
  static bool TryToSetUnicodeCharMap(FT_Face face);
  // Fills entry.words from its name, or, when the name is empty, both from its PostScript name.
  static void SplitName(FontEntry& entry);
  // True when the entry's name is `key`, or its words are the key's words in order with only
  // words of `allowed` between them.
  static bool IsNamed(const FontEntry& entry, const std::string& key,
                      const std::vector<std::string>& allowed);

  // Reads the file at `path` and fills the entry's path, PostScript name and words; false,
  // leaving nothing open, when the file cannot be read or has no face with a Unicode map.
  bool LoadEntry(const std::string& path, FontEntry& entry);
  // Scores one entry against a requested name (the caller holds the lock).
  void Score(const std::string& requested, FontEntry& entry);
  // The best-scoring entry's name and path; false when none fits.
  bool FindBestMatch(const std::string& requested, std::string& faceName, std::string& path);

 private:
  void FillStandardFaces();

  std::vector<FontEntry> fonts_;
  std::map<std::string, FontEntry> standardFaces_;
  FT_Library library_ = nullptr;  // only while the list is built
  std::mutex lock_;               // guards the scores
};

}  // namespace Velmora::Fenn
