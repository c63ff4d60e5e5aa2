#pragma once
// The fonts installed on this system, as fontconfig knows them, named the way the Windows
// fonts list names them, and the Windows family names documents ask for, resolved to the
// metric-compatible substitutes fontconfig matches for them.
//
// Both the PDF library's and the text library's font collections stand on this layer.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Platform {

struct InstalledFont {
  std::string family;  // English family name when the font has one ("Liberation Sans")
  std::string style;   // English style name ("Bold Italic"), may be empty
  std::string file;    // absolute path, UTF-8
  int index = 0;       // face index inside the file (collections, named instances)
};

// One font as the Windows fonts list shows it: a display name and the file.
struct FontFile {
  std::string name;  // "Liberation Sans Bold Italic"
  std::string path;  // absolute path, UTF-8
};

// The name the Windows fonts list gives a face: the family, then the style unless the style
// is empty or "Regular".
std::string RegistryName(std::string_view family, std::string_view style);

// True for the font file kinds the collections read: ".ttf", ".otf", ".pfb", ".t1" and the
// collections ".ttc" and ".otc" (of which face 0 is used), compared without regard to case.
bool IsFontFileKind(std::string_view path);

// The faces fontconfig lists (scalable ones), in fontconfig's own order, as display name and
// file. Only face 0 of a file is listed (an entry holds a path, and a file is opened at its
// first face); files of other kinds are left out. Throws std::runtime_error when fontconfig
// cannot be started.
std::vector<FontFile> ListInstalledFontFiles();

// One face as fontconfig lists it, with what the conversion engine's font list needs.
struct InstalledFace {
  std::string fullName;  // English full name ("Liberation Sans Bold Italic"), may be empty
  std::string family;    // English family name
  std::string file;      // absolute path, UTF-8
  int index = 0;         // face index inside the file
  int weight = 400;      // OpenType weight class (400 regular, 700 bold)
  bool italic = false;   // italic or oblique
  std::string format;    // fontconfig's font format: "TrueType", "CFF", "Type 1"...
};

// Every scalable face fontconfig lists, every face of a collection included, in fontconfig's
// own order. Throws std::runtime_error when fontconfig cannot be started.
std::vector<InstalledFace> ListInstalledFaces();

// The folders fontconfig is configured to search, in its order, for a walk of our own when
// it lists nothing.
std::vector<std::string> ListFontFolders();

// The face fontconfig picks for `family` in the given style, as `fc-match "family:bold"`
// does: always some face, the generic fallback when fontconfig knows nothing better. Empty
// only for an empty family or when fontconfig has no font at all. The family goes into the
// pattern as a value, never parsed, so ':' or '=' in it cannot add properties.
std::optional<InstalledFont> MatchFont(std::string_view family, bool bold, bool italic);

// The face fontconfig ranks first for `family` among the scalable TrueType and CFF faces
// whose character set holds `character`; nullopt when no installed face of those kinds
// covers it. Faces of other kinds (Type 1, bitmaps) are passed over, since their outlines
// cannot be embedded as CID-keyed fonts.
std::optional<InstalledFont> MatchFontCovering(char32_t character, std::string_view family);

// One Windows name the fonts list may lack and the metric-compatible families that may
// stand in for it.
struct FontAlias {
  const char* windowsName;  // "Arial Bold Italic"
  const char* family;       // "Arial"
  bool bold;
  bool italic;
  const char* substitutes[3];  // accepted families; unused places are null
};

// Arial, Arial Narrow, Times New Roman and Courier New in four styles each, and Symbol.
const std::vector<FontAlias>& GetFontAliases();

// For every alias whose match (MatchFont) is one of its substitute families and a file of an
// accepted kind at face 0: the Windows name with the substitute's file ("Arial Bold Italic"
// with the Liberation Sans Bold Italic file), in the order of GetFontAliases. Names without
// such a match are left out.
std::vector<FontFile> ListFontAliases();

// What the font collections are built from, each list in fontconfig's order: the installed
// font files (ListInstalledFontFiles), the Windows names with their substitutes'
// files (ListFontAliases) and the configured font folders (ListFontFolders).
struct SystemFontList {
  std::vector<FontFile> fonts;
  std::vector<FontFile> aliases;
  std::vector<std::string> folders;
};

// Where LoadSystemFontList found its answer.
enum class FontListOrigin { Cache, Fontconfig };

// The three lists, from the per-user cache when it is still valid (no fontconfig call at all:
// starting fontconfig costs a process tens of milliseconds), else from fontconfig, whose
// answer is then stored for the next process. The cache lies in ProgramCacheFolder(), or in
// the folder $QUARLIN_FONT_CACHE_DIR names; QUARLIN_FONT_CACHE=off does without it. It is
// trusted only while fontconfig's environment variables, its version, the configuration
// files it read (and those it would read once created), the font folders and the program's
// name are as they were when it was written; a missing, damaged or outdated cache is
// rebuilt. Throws std::runtime_error when fontconfig is needed and cannot be started.
SystemFontList LoadSystemFontList(FontListOrigin* origin = nullptr);

}  // namespace Velmora::Platform
