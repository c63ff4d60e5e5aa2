/*
 * Keeps one process-wide list of installed faces and maps document font names and styles to them.
 * FontEnum_Init, or the first lookup, enumerates the faces, fills numbered slots with the common
 * ones and takes the symbol faces out of the searchable list. MapFontName tries fixed name rules
 * first and then scores the listed faces by the words they share with the name; GetBestMatch
 * ignores such likeness and picks a slot or a script face from the font's style. Lookups hold the
 * process lock throughout, because scoring writes into the shared records.
 */
#include "engine/input/fontenum.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string_view>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/startup.h"
#include "engine/base/texthelpers.h"
#include "engine/input/font.h"
#include "platform/installedfonts.h"

namespace Velmora::Tolk {

namespace {

// A face name and up to two words that an installed face may carry in addition and still count as
// this face.
struct CommonFace {
  const char16_t* face;
  const char16_t* extra1;
  const char16_t* extra2;
};

// The index is the slot number that the rest of the code computes with, so the order must not
// change. The families at 0, 4, 8 and 13 each run plain, bold, italic, bold italic: base + 1 for
// bold + 2 for italic. Slot 12 is the Unicode face, and 17 to 20 are the symbol faces, which have
// no row in kReplacements.
constexpr CommonFace kCommonFaces[kCommonFaceCount] = {
    {u"Times New Roman", u"MS", u"Regular"},
    {u"Times New Roman Bold", u"MS", nullptr},
    {u"Times New Roman Italic", u"MS", nullptr},
    {u"Times New Roman Bold Italic", u"MS", nullptr},
    {u"Arial", u"MS", u"Regular"},
    {u"Arial Bold", u"MS", nullptr},
    {u"Arial Italic", u"MS", nullptr},
    {u"Arial Bold Italic", u"MS", nullptr},
    {u"Arial Narrow", u"MS", nullptr},
    {u"Arial Narrow Bold", u"MS", u"Regular"},
    {u"Arial Narrow Italic", u"MS", nullptr},
    {u"Arial Narrow Bold Italic", u"MS", nullptr},
    {u"Arial Unicode MS", u"Regular", nullptr},
    {u"Courier New", u"MS", nullptr},
    {u"Courier New Bold", u"MS", u"Regular"},
    {u"Courier New Italic", u"MS", nullptr},
    {u"Courier New Bold Italic", u"MS", nullptr},
    {u"Symbol", u"MS", nullptr},
    {u"Wingdings", u"Regular", nullptr},
    {u"Wingdings 2", u"Regular", nullptr},
    {u"Wingdings 3", u"Regular", nullptr},
};

// The order in which a record is tried against the slots: the plain faces before the styles
// whose words they share.
constexpr std::int32_t kSlotOrder[kCommonFaceCount] = {0,  1,  2,  3,  12, 4,  5,  6,  7,  8, 9,
                                                       10, 11, 13, 14, 15, 16, 17, 19, 20, 18};

// Replacements of an empty slot, in order (slots 0 to 16).
constexpr std::int32_t kReplacements[17][16] = {
    {4, 12, 8, 1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, 16},
    {5, 9, 0, 2, 3, 4, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16},
    {6, 10, 0, 1, 3, 4, 5, 7, 8, 9, 11, 12, 13, 14, 15, 16},
    {7, 11, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 16},
    {12, 8, 0, 5, 6, 7, 9, 10, 11, 1, 2, 3, 13, 14, 15, 16},
    {9, 1, 4, 6, 7, 8, 10, 11, 12, 0, 2, 3, 13, 14, 15, 16},
    {10, 2, 4, 5, 7, 8, 9, 11, 12, 0, 1, 3, 13, 14, 15, 16},
    {11, 3, 4, 5, 6, 8, 9, 10, 12, 0, 1, 2, 13, 14, 15, 16},
    {4, 12, 9, 10, 11, 5, 6, 7, 0, 1, 2, 3, 13, 14, 15, 16},
    {5, 1, 8, 10, 11, 4, 6, 7, 12, 0, 2, 3, 13, 14, 15, 16},
    {6, 2, 8, 9, 11, 4, 5, 7, 12, 0, 1, 3, 13, 14, 15, 16},
    {7, 3, 8, 9, 10, 4, 5, 6, 12, 0, 1, 2, 13, 14, 15, 16},
    {4, 8, 0, 5, 6, 7, 9, 10, 11, 1, 2, 3, 13, 14, 15, 16},
    {14, 15, 16, 0, 4, 8, 12, 1, 2, 3, 5, 6, 7, 9, 10, 11},
    {13, 15, 16, 1, 5, 9, 0, 2, 3, 4, 6, 7, 8, 10, 11, 12},
    {13, 14, 16, 2, 6, 10, 0, 1, 3, 4, 5, 7, 8, 9, 11, 12},
    {13, 14, 15, 3, 7, 11, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12},
};

// Case-sensitive and blind to word limits, so "Bold" is also found in "SemiBold". Callers that
// need whole words must test for that themselves.
bool Has(std::u16string_view text, std::u16string_view part) {
  return text.find(part) != std::u16string_view::npos;
}

// Only the plain space separates words. Runs of spaces and spaces at either end give no empty
// words, which matters because Has finds an empty word in any text.
std::vector<std::u16string> SplitWords(std::u16string_view text) {
  std::vector<std::u16string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == u' ') ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != u' ') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

void CopyNames(const FontRecord& record, std::u16string& fullName, std::u16string& faceName,
               std::u16string& thirdName) {
  fullName = record.fullName;
  faceName = record.faceName;
  thirdName = record.thirdName;
}

// The family as the system's face name holds it: at most 31 characters, cut at a space when
// one is near, without a trailing style word.
std::u16string FaceNameOfFamily(std::u16string family) {
  if (family.size() > 31) {
    // The search may start at index 31 itself: a space there leaves exactly 31 characters. Without
    // a space the family is cut hard at 31.
    const std::size_t space = family.rfind(u' ', 31);
    if (space != std::u16string::npos) family.resize(space);
    if (family.size() > 31) family.resize(31);
  }
  // Italic goes first, so that a family ending in " Bold Italic" loses both words. The other way
  // round, " Bold" would not yet be at the end when tested and would stay.
  for (std::u16string_view tail : {std::u16string_view(u" Italic"), std::u16string_view(u" Bold")}) {
    if (family.size() >= tail.size() &&
        std::u16string_view(family).substr(family.size() - tail.size()) == tail)
      family.resize(family.size() - tail.size());
  }
  return family;
}

// The full name as the list keeps it: cut before its first character above 127, with the style
// appended in that case.
std::u16string ListFullName(const std::u16string& full, bool italic, int weight) {
  // Stops at the first character above 127. A name without one is returned unchanged, since it
  // still carries its own style words; a cut name has lost what followed, so the style is rebuilt
  // from the flags. A weight of exactly 500 does not count as bold.
  std::size_t cut = 0;
  while (cut < full.size() && full[cut] <= 127) ++cut;
  if (cut == full.size()) return full;
  std::u16string name = full.substr(0, cut);
  if (italic) {
    name += weight > 500 ? u"Bold Italic" : u"Italic";
  } else if (weight > 500) {
    name += u"Bold";
  }
  return name;
}

// The process-wide list, with everything it was built from, under one lock.
struct ProcessList {
  std::mutex mutex;
  FontList list;
  // Full name to file, for every record made (symbol faces and common faces included).
  std::map<std::u16string, std::pair<std::string, std::int32_t>> files;
  bool built = false;
  // Start-ups not yet matched by a shutdown. The list outlives a count of zero.
  std::int32_t startups = 0;
  // Atomic so that the count can be read without taking the lock.
  std::atomic<std::int32_t> enumerations{0};
};

// A local static is built on first use, so the list is ready even for a call made while other
// globals are still being initialised.
ProcessList& Process() {
  static ProcessList process;
  return process;
}

// Text that does not decode gives an empty string instead of an exception, so one bad face name
// does not end the enumeration.
std::u16string FromU8(const std::string& text) {
  try {
    return U8ToU16(text);
  } catch (const Error&) {
    return {};
  }
}

// Needs the lock held by the caller. The new list and file map are built in locals and moved in at
// the end, so an enumeration that throws leaves built false and the next call tries again. The
// counter goes up for failed attempts too.
void BuildList(ProcessList& process) {
  ++process.enumerations;
  FontList list = FontEnum_Enumerate();
  std::map<std::u16string, std::pair<std::string, std::int32_t>> files;
  // Removed faces are included so that their files can still be found. With equal full names,
  // emplace keeps the file of the first record.
  for (const auto* records : {&list.fontList, &list.removedFaces})
    for (const FontRecordPtr& record : *records)
      files.emplace(record->fullName, std::make_pair(record->file, record->faceIndex));
  process.list = std::move(list);
  process.files = std::move(files);
  process.built = true;
}

void EnsureBuilt(ProcessList& process) {
  if (!process.built) BuildList(process);
}

// The engine's start-up runs the enumeration.
[[maybe_unused]] const bool hooksRegistered = (SetFontEnumHooks(&FontEnum_Init, &FontEnum_UnInit), true);

}  // namespace

FontRecordPtr FontList::MakeRecord(std::u16string fullName, std::u16string faceName) {
  auto record = std::make_shared<FontRecord>();
  // Must come before the next statement, which moves the full name away. A record without a family
  // uses its full name as the face name.
  record->faceName = faceName.empty() ? fullName : std::move(faceName);
  record->fullName = std::move(fullName);
  SplitFontName(*record);
  return record;
}

void FontList::SplitFontName(FontRecord& record) { record.words = SplitWords(record.fullName); }

// Walks the record's words and ticks off the words of the name in order; a record word that does
// not fit is tolerated only if it is PS, MT or one of the extras. "Arial" with the extras MS and
// Regular matches "Arial MT Regular" but not "Arial Bold".
bool FontList::FontNameWordsMatch(const std::u16string& name, const FontRecord& record,
                                  const char16_t* extra1, const char16_t* extra2) {
  if (name == record.fullName) return true;
  const std::vector<std::u16string> nameWords = SplitWords(name);
  std::size_t position = 0;
  for (const std::u16string& word : record.words) {
    if (position < nameWords.size() && word == nameWords[position]) {
      ++position;
    } else if (word == u"PS" || word == u"MT" || (extra1 && word == extra1) || (extra2 && word == extra2)) {
      continue;
    } else {
      return false;
    }
  }
  // Words of the name left over mean no match: "Arial Bold" against the record "Arial" stops at
  // position 1 of 2.
  return position == nameWords.size();
}

// Rates how well a record fits a wanted name by looking for the record's words inside the name,
// which works for names written without spaces. The key word must be found, or the record is out;
// the words after it count as matched or missed. For "ArialNarrow-Bold" the record "Arial Narrow
// Bold" scores 3 matched and 0 missed, "Arial Black" 1 and 1.
void FontList::ScoreFontRecord(FontRecord& record, const std::u16string& wanted) {
  // The record still holds the score of the previous search, so it is cleared before any early
  // return.
  record.matchedWords = 0;
  record.missedWords = 0;
  record.keyMatched = false;
  if (wanted.empty() || record.words.empty()) return;
  const auto& words = record.words;
  std::size_t key = 0;
  const auto isPrefix = [](const std::u16string& w) {
    return EqualsNoCase(w, u"MS") || EqualsNoCase(w, u"MT") || EqualsNoCase(w, u"MV");
  };
  // A leading MS, MT or MV says little about the face, so the next word becomes the key, or the
  // one after a following UI: for "MS UI Gothic" the key is "Gothic". The size tests keep the key
  // inside the word list.
  if (isPrefix(words[0]) && words.size() > 1) {
    key = 1;
    if (EqualsNoCase(words[1], u"UI") && words.size() > 2) key = 2;
  }
  const std::u16string& keyWord = words[key];
  if (!Has(wanted, keyWord)) return;
  // These tests reject key words found only as part of another word: "Berlin" is contained in
  // "Berling", and "New" in "NewsGothic".
  if (keyWord == u"Italic" && !Has(wanted, u" Italic")) return;
  if (keyWord == u"RomanC" && Has(wanted, u"RomanCondensed")) return;
  if (keyWord == u"Berlin" && Has(wanted, u"Berling")) return;
  if (keyWord == u"New" && Has(wanted, u"News") && !Has(record.fullName, u"News")) return;
  record.matchedWords = 1;
  record.keyMatched = true;
  for (std::size_t i = key + 1; i < words.size(); ++i) {
    if (Has(wanted, words[i])) {
      ++record.matchedWords;
    } else {
      ++record.missedWords;
    }
  }
}

// The first record with a full name stays and a later one is refused, so the order of adding
// decides which file a name stands for.
bool FontList::Add(FontRecordPtr record) {
  for (const FontRecordPtr& held : fontList)
    if (held->fullName == record->fullName) return false;
  fontList.push_back(std::move(record));
  return true;
}

// Gives each record to the first slot it matches in kSlotOrder and fills at most one slot with it.
// Slots share the records with the font list and do not copy them.
void FontList::AddCommonFonts() {
  commonFaces = {};
  for (const FontRecordPtr& record : fontList) {
    for (const std::int32_t slot : kSlotOrder) {
      const CommonFace& face = kCommonFaces[slot];
      if (!FontNameWordsMatch(face.face, *record, face.extra1, face.extra2)) continue;
      FontRecordPtr& held = commonFaces[static_cast<std::size_t>(slot)];
      // A record bearing the exact face name keeps the slot once it has it. Until then, each later
      // variant replaces the one before: "Arial MT" gives way to "Arial", but not the reverse.
      if (!held || held->fullName != face.face) held = record;
      break;
    }
  }
}

// Moves these faces to removedFaces so that the word scoring cannot choose them. Only exact full
// names are taken; a name with further words stays in the list.
void FontList::RemoveSymbolFaces() {
  static constexpr std::u16string_view kRemoved[] = {u"Symbol",          u"Wingdings",    u"Wingdings 2",
                                                     u"Wingdings 3",     u"ZapfDingbats", u"Webdings",
                                                     u"Arial Unicode MS"};
  std::erase_if(fontList, [this](const FontRecordPtr& record) {
    for (std::u16string_view removed : kRemoved) {
      if (record->fullName == removed) {
        removedFaces.push_back(record);
        return true;
      }
    }
    return false;
  });
}

// fontconfig's TrueType faces stand for the system's enumeration; the Windows names of the
// common faces follow, each only where a metric-compatible substitute is installed.
FontList FontEnum_Enumerate() {
  FontList list;
  list.fontList.reserve(200);
  std::vector<Platform::InstalledFace> faces;
  // Failures of the platform call leave here as the engine's own error type.
  try {
    faces = Platform::ListInstalledFaces();
  } catch (const std::exception&) {
    throw Error("Velmora::Tolk::FontEnum_Init", ERR_UNKNOWN, __LINE__);
  }
  for (const Platform::InstalledFace& face : faces) {
    const std::u16string full = FromU8(face.fullName);
    if (full.empty()) continue;
    // Symbol is let through in any format because it has a slot of its own; other faces must be
    // TrueType.
    if (face.format != "TrueType" && full != u"Symbol") continue;
    FontRecordPtr record = FontList::MakeRecord(ListFullName(full, face.italic, face.weight),
                                                FaceNameOfFamily(FromU8(face.family)));
    record->file = face.file;
    record->faceIndex = face.index;
    list.Add(record);
  }
  // Added after the installed faces, so a real face keeps its name and Add refuses the alias.
  for (const Platform::FontFile& alias : Platform::ListFontAliases()) {
    std::u16string family;
    // If no known alias bears this name, the family stays empty and MakeRecord uses the full name
    // as the face name.
    for (const Platform::FontAlias& known : Platform::GetFontAliases())
      if (alias.name == known.windowsName) family = FromU8(known.family);
    FontRecordPtr record = FontList::MakeRecord(FromU8(alias.name), family);
    record->file = alias.path;
    list.Add(record);
  }
  // The slots must be filled first: the faces for slots 12 and 17 to 20 are among those removed
  // next, and afterwards only their slots and removedFaces still hold them.
  list.AddCommonFonts();
  list.RemoveSymbolFaces();
  return list;
}

void FontList::GetCommonFontData(std::int32_t slot, std::u16string& fullName, std::u16string& faceName,
                                 std::u16string& thirdName) const {
  static const char* const kFunction = "Velmora::Tolk::`anonymous-namespace'::GetCommonFontData";
  if (slot < 0 || slot >= kCommonFaceCount) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, slot);
  if (const FontRecordPtr& held = commonFaces[static_cast<std::size_t>(slot)]) {
    CopyNames(*held, fullName, faceName, thirdName);
    return;
  }
  // The replacement rows name only slots 0 to 16, so a text face is never replaced by one of the
  // symbol faces in slots 17 to 20.
  if (slot <= 16) {
    for (const std::int32_t replacement : kReplacements[slot]) {
      if (const FontRecordPtr& held = commonFaces[static_cast<std::size_t>(replacement)]) {
        CopyNames(*held, fullName, faceName, thirdName);
        return;
      }
    }
  } else {
    // An empty symbol slot takes the first filled slot of any kind, counted from 0.
    for (const FontRecordPtr& held : commonFaces) {
      if (held) {
        CopyNames(*held, fullName, faceName, thirdName);
        return;
      }
    }
  }
  throw Error(kFunction, ERR_NOT_INITIALIZED, __LINE__, slot);
}

bool FontList::MapFontName(const std::u16string& given, bool keepOriginalName, std::u16string& fullName,
                           std::u16string& faceName, std::u16string& thirdName) {
  std::u16string name = given;
  // Blanks the first "Extra" with as many spaces, so a record's word "Extra" no longer counts as
  // matched through it, while in "ExtraBold" the word "Bold" still does. Names containing "MT" are
  // left alone.
  if (const std::size_t extra = name.find(u"Extra"); extra != std::u16string::npos && !Has(name, u"MT"))
    name.replace(extra, 5, u"     ");
  if (MapWithoutKeeping(name, keepOriginalName, fullName, faceName, thirdName)) return true;
  if (!keepOriginalName) return false;
  // The name stays as the document gives it; the face it would map to is the third name.
  std::u16string mappedFull, mappedFace, mappedThird;
  // The second try runs without keeping, which opens the symbol rules that the first try skipped.
  // If nothing matched "Webdings" at first, it now yields the Unicode or Arial face as third name,
  // while the full and face names stay "Webdings".
  const bool mapped = MapWithoutKeeping(name, false, mappedFull, mappedFace, mappedThird);
  fullName = name;
  faceName = name;
  thirdName = mapped ? mappedFull : std::u16string();
  return true;
}

// Goes from the most certain evidence to the weakest: fixed names, the Helvetica family, symbol
// names, word scoring over the list, and last a few families with a fixed substitute. False means
// that none applied, and the output strings are then untouched.
bool FontList::MapWithoutKeeping(const std::u16string& name, bool keepOriginalName, std::u16string& fullName,
                                 std::u16string& faceName, std::u16string& thirdName) {
  const auto slotAnswer = [&](std::int32_t slot) {
    GetCommonFontData(slot, fullName, faceName, thirdName);
    return true;
  };
  const std::int32_t unicodeOrArial = commonFaces[12] ? 12 : 4;
  if (!keepOriginalName && Has(name, u"ZapfDingbats")) return slotAnswer(unicodeOrArial);
  // The exact names here and for Courier below are those of the PDF standard fonts. A longer name
  // such as "CourierNew" does not equal them and goes on to the scoring.
  if (name == u"Times-Roman") return slotAnswer(0);
  if (name == u"Times-Bold") return slotAnswer(1);
  if (name == u"Times-Italic") return slotAnswer(2);
  if (name == u"Times-BoldItalic") return slotAnswer(3);
  // Found anywhere in the name, so a subset prefix before it does no harm. "Helvetica-BoldOblique"
  // gives 4 + 1 + 2 = 7, Arial Bold Italic; with "Condensed" in the name the base is 8, Arial
  // Narrow.
  if (Has(name, u"Helvetica")) {
    const bool oblique = Has(name, u"Oblique");
    if (Has(name, u"Condensed")) return slotAnswer(8 + (Has(name, u"Bold") ? 1 : 0) + (oblique ? 2 : 0));
    const bool bold = Has(name, u"Bold") || Has(name, u"Black");
    return slotAnswer(4 + (bold ? 1 : 0) + (oblique ? 2 : 0));
  }
  if (name == u"Courier") return slotAnswer(13);
  if (name == u"Courier-Bold") return slotAnswer(14);
  if (name == u"Courier-Oblique") return slotAnswer(15);
  if (name == u"Courier-BoldOblique") return slotAnswer(16);
  if (!keepOriginalName) {
    if (Has(name, u"+Symbol") || name.starts_with(u"Symbol") || Has(name, u"Wingdings3") ||
        Has(name, u"Wingdings.3") || Has(name, u"Wingdings2") || Has(name, u"Wingdings.2") ||
        Has(name, u"Webdings"))
      return slotAnswer(unicodeOrArial);
    // Must follow the test above, since "Wingdings" is also part of the numbered names.
    if (Has(name, u"Wingdings")) return slotAnswer(12);
  }

  const FontRecord* best = nullptr;
  const bool wantedGoudy = Has(name, u"Goudy");
  const bool wantedStout = Has(name, u"Stout");
  for (const FontRecordPtr& record : fontList) {
    // Writes the score into the shared record, which is why this method is not const and its
    // callers need the lock.
    ScoreFontRecord(*record, name);
    if (Has(record->fullName, u"Gothic")) {
      // Gothic faces look nothing like the fonts whose names share their words.
      record->matchedWords = 0;
      record->keyMatched = false;
    }
    if (!record->keyMatched) continue;
    // More matched words win, then fewer missed ones; on a full tie the record listed first stays.
    if (!best || record->matchedWords > best->matchedWords) {
      best = record.get();
    } else if (record->matchedWords == best->matchedWords && record->missedWords < best->missedWords) {
      // For a Goudy name without "Stout", the Stout face must not displace an earlier choice
      // merely because its shorter name misses fewer words.
      if (wantedGoudy && Has(record->fullName, u"Goudy") && Has(record->fullName, u"Stout") && !wantedStout)
        continue;
      best = record.get();
    }
  }
  // One shared word with two or more missed is weak evidence, and a face with the word "Old" is
  // then refused: "Bookman-Light" does not become "Bookman Old Style". This returns before the
  // family substitutes below are tried.
  if (best && best->matchedWords == 1 && best->missedWords > 1) {
    for (const std::u16string& word : best->words)
      if (word == u"Old") best = nullptr;
    if (!best) return false;
  }
  if (!best) {
    if (Has(name, u"FuturaMdCnBT") || Has(name, u"EGEGBF+MyriadMM_700_600_") ||
        Has(name, u"EGEPGJ+MyriadMM_830_600_"))
      return slotAnswer(5);
    // Longest name first, because "Frutiger-Bold" is also contained in "Frutiger-BoldItalic".
    if (Has(name, u"Frutiger-BoldItalic")) return slotAnswer(7);
    if (Has(name, u"Frutiger-Bold")) return slotAnswer(5);
    if (Has(name, u"Frutiger")) return slotAnswer(4);
    if (Has(name, u"Sabon")) return slotAnswer((Has(name, u"Bold") ? 1 : 0) + (Has(name, u"Italic") ? 2 : 0));
    return false;
  }
  CopyNames(*best, fullName, faceName, thirdName);
  return true;
}

void FontList::GetBestMatch(const Font* font, bool fallback, std::u16string& fullName,
                            std::u16string& faceName, std::u16string& thirdName) const {
  if (!font) throw Error("Velmora::Tolk::FontEnum_GetBestMatch", ERR_WRONG_PARAM, __LINE__);
  const bool bold = Has(font->name, u"Bold");
  const bool italic = font->isItalic != 0;
  // The same offset as in the slot table. Bold is read from the font's name, italic from its flag.
  const std::int32_t style = (italic ? 2 : 0) + (bold ? 1 : 0);
  // Without a Unicode face the fallback is chosen like the primary match, by the style tests
  // below.
  if (fallback && commonFaces[12]) return GetCommonFontData(12, fullName, faceName, thirdName);
  if (font->isFixedPitch) return GetCommonFontData(13 + style, fullName, faceName, thirdName);
  if (font->isScript) {
    // Brush Script MT ends the search at once. The other candidates are ranked only after the
    // whole list has been seen, so their order in the list does not matter; with no script face at
    // all, Times italic or bold italic stands in.
    const FontRecord* freestyle = nullptr;
    const FontRecord* vladimir = nullptr;
    const FontRecord* anyScript = nullptr;
    for (const FontRecordPtr& record : fontList) {
      if (EqualsNoCase(record->fullName, u"Brush Script MT"))
        return CopyNames(*record, fullName, faceName, thirdName);
      if (EqualsNoCase(record->fullName, u"Freestyle Script")) freestyle = record.get();
      if (EqualsNoCase(record->fullName, u"Vladimir Script")) vladimir = record.get();
      if (!anyScript && Has(record->fullName, u"Script")) anyScript = record.get();
    }
    const FontRecord* chosen = freestyle ? freestyle : vladimir ? vladimir : anyScript;
    if (chosen) return CopyNames(*chosen, fullName, faceName, thirdName);
    return GetCommonFontData(bold ? 3 : 2, fullName, faceName, thirdName);
  }
  if (font->isSerif) return GetCommonFontData(style, fullName, faceName, thirdName);
  GetCommonFontData(4 + style, fullName, faceName, thirdName);
}

void FontEnum_Init() {
  ProcessList& process = Process();
  std::lock_guard lock(process.mutex);
  if (process.startups != 0) {
    ++process.startups;
    return;
  }
  // Built before the start-up is counted, so a failed enumeration throws without leaving a count
  // behind.
  EnsureBuilt(process);
  ++process.startups;
}

void FontEnum_UnInit() {
  ProcessList& process = Process();
  std::lock_guard lock(process.mutex);
  // A shutdown without a matching start-up is ignored. The list is kept, so later lookups need no
  // new enumeration.
  if (process.startups > 0) --process.startups;
}

bool FontEnum_MapFontName(const std::u16string& name, bool keepOriginalName, std::u16string& fullName,
                          std::u16string& faceName, std::u16string& thirdName) {
  ProcessList& process = Process();
  std::lock_guard lock(process.mutex);
  EnsureBuilt(process);
  // The answer is written only when there is one.
  std::u16string full, face, third;
  if (!process.list.MapFontName(name, keepOriginalName, full, face, third)) return false;
  fullName = std::move(full);
  faceName = std::move(face);
  thirdName = std::move(third);
  return true;
}

void FontEnum_GetBestMatch(const Font* font, bool fallback, std::u16string& fullName,
                           std::u16string& faceName, std::u16string& thirdName) {
  // Checked before the lock, so a null font never sets off an enumeration.
  if (!font) throw Error("Velmora::Tolk::FontEnum_GetBestMatch", ERR_WRONG_PARAM, __LINE__);
  ProcessList& process = Process();
  std::lock_guard lock(process.mutex);
  EnsureBuilt(process);
  process.list.GetBestMatch(font, fallback, fullName, faceName, thirdName);
}

// Needs the full name exactly as the list holds it, with the cut and rebuilt style of
// ListFullName. Both outputs stay unchanged when the name is unknown.
bool FontEnum_FindFontFile(const std::u16string& fullName, std::string& file, std::int32_t& faceIndex) {
  ProcessList& process = Process();
  std::lock_guard lock(process.mutex);
  EnsureBuilt(process);
  const auto found = process.files.find(fullName);
  if (found == process.files.end()) return false;
  file = found->second.first;
  faceIndex = found->second.second;
  return true;
}

std::int32_t FontEnum_EnumerationCount() { return Process().enumerations.load(); }

FontList FontEnum_GetList() {
  ProcessList& process = Process();
  std::lock_guard lock(process.mutex);
  EnsureBuilt(process);
  // A deep copy: scoring writes into the records.
  FontList copy;
  // Maps each original record to its copy, so a face held both in the font list and in a slot is
  // still one shared record in the answer. The removedFaces of the copy stay empty.
  std::map<const FontRecord*, FontRecordPtr> copies;
  const auto copyOf = [&](const FontRecordPtr& record) -> FontRecordPtr {
    if (!record) return {};
    FontRecordPtr& made = copies[record.get()];
    if (!made) made = std::make_shared<FontRecord>(*record);
    return made;
  };
  for (const FontRecordPtr& record : process.list.fontList) copy.fontList.push_back(copyOf(record));
  for (std::size_t i = 0; i < copy.commonFaces.size(); ++i)
    copy.commonFaces[i] = copyOf(process.list.commonFaces[i]);
  return copy;
}

}  // namespace Velmora::Tolk
