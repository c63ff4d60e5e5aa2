#pragma once
// The installed fonts as the writers name them, and the matching of document fonts to them.
//
// One process-wide list of installed faces is built at the engine's first start-up (or at the
// first match, whichever comes first) from fontconfig's TrueType faces and the Windows names of
// the common faces that metric-compatible substitutes stand in for. Every answer is three
// names: the face's full name, its face (family) name and a third name.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::Tolk {

class Font;

// One installed face.
struct FontRecord {
  // Full name, cut before its first character outside ASCII (with the style appended then).
  std::u16string fullName;
  // The family as the system names it, at most 31 characters.
  std::u16string faceName;
  // Empty for every installed face.
  std::u16string thirdName;
  std::vector<std::u16string> words;
  // Results of the last scoring against a wanted name.
  std::int32_t matchedWords = 0;
  std::int32_t missedWords = 0;
  bool keyMatched = false;
  // Where the face is read from: the file (UTF-8) and the face's index in it.
  std::string file;
  std::int32_t faceIndex = 0;
};
using FontRecordPtr = std::shared_ptr<FontRecord>;

// The number of common-face slots: Times New Roman, Arial, Arial Narrow and Courier New in four
// styles each, Arial Unicode MS, Symbol and three Wingdings faces.
inline constexpr std::int32_t kCommonFaceCount = 21;

// A list of installed faces with its common-face slots and the matching over them. The process
// keeps one under a lock (the functions below); tests build their own from records.
class FontList {
 public:
  // A record with its words split; `faceName` defaults to the full name.
  static FontRecordPtr MakeRecord(std::u16string fullName, std::u16string faceName = {});
  static void SplitFontName(FontRecord& record);
  // True when `name` is the record's full name, or the record's words are `name`'s words in
  // order with only "PS", "MT", `extra1` or `extra2` between or after them.
  static bool FontNameWordsMatch(const std::u16string& name, const FontRecord& record, const char16_t* extra1,
                                 const char16_t* extra2);
  static void ScoreFontRecord(FontRecord& record, const std::u16string& wanted);

  // Appends a record unless one with its full name is there already; false then.
  bool Add(FontRecordPtr record);
  // Fills the common-face slots from the records.
  void AddCommonFonts();
  // Takes the symbol and dingbat faces out of the list; they stay in their slots.
  void RemoveSymbolFaces();

  // The three names of a common slot, or of its first filled replacement.
  void GetCommonFontData(std::int32_t slot, std::u16string& fullName, std::u16string& faceName,
                         std::u16string& thirdName) const;
  bool MapFontName(const std::u16string& name, bool keepOriginalName, std::u16string& fullName,
                   std::u16string& faceName, std::u16string& thirdName);
  void GetBestMatch(const Font* font, bool fallback, std::u16string& fullName, std::u16string& faceName,
                    std::u16string& thirdName) const;

  std::vector<FontRecordPtr> fontList;
  std::array<FontRecordPtr, kCommonFaceCount> commonFaces;
  // The records RemoveSymbolFaces took out.
  std::vector<FontRecordPtr> removedFaces;

 private:
  bool MapWithoutKeeping(const std::u16string& name, bool keepOriginalName, std::u16string& fullName,
                         std::u16string& faceName, std::u16string& thirdName);
};

// The engine's start-up and shut-down of the font list: the first start-up enumerates, later
// ones only count.
void FontEnum_Init();
void FontEnum_UnInit();

// Maps a document font name ("Times-Bold", "ABCDEF+Arial-BoldMT") to an installed face; false
// when the name gives none (the caller then asks FontEnum_GetBestMatch). The outputs are left
// untouched then.
bool FontEnum_MapFontName(const std::u16string& name, bool keepOriginalName, std::u16string& fullName,
                          std::u16string& faceName, std::u16string& thirdName);
// A face chosen from the font's style flags; `fallback` asks for the face of the characters
// that need the fallback font. A null font: ERR_WRONG_PARAM.
void FontEnum_GetBestMatch(const Font* font, bool fallback, std::u16string& fullName,
                           std::u16string& faceName, std::u16string& thirdName);

// The file and face index the list holds for a face's full name (removed symbol faces and the
// common faces included); false when it holds none.
bool FontEnum_FindFontFile(const std::u16string& fullName, std::string& file, std::int32_t& faceIndex);

// A new list of the installed faces, as the first start-up builds it (for tests and
// benchmarks; the process keeps its own).
FontList FontEnum_Enumerate();

// How many times this process has enumerated the installed fonts (for tests).
std::int32_t FontEnum_EnumerationCount();
// A copy of the process-wide list (for tests).
FontList FontEnum_GetList();

}  // namespace Velmora::Tolk
