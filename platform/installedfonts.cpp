/*
 * Queries fontconfig and turns its patterns into plain structs that own their strings, so a result
 * does not depend on fontconfig memory. One process-wide configuration, loaded by the first query,
 * stands behind all lookups, and GetConfig turns a failed load into an exception. The listing
 * functions build a pattern and a set of wanted properties, while the matching functions build a
 * pattern, run both substitution steps and then pick a face. AskFontconfig gathers the installed
 * files, the aliases, the folders and the configuration paths from that same configuration, which
 * lets LoadSystemFontList store the lists with what they depend on.
 */
#include "platform/installedfonts.h"

#include "platform/fontlistcache.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <cctype>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace Velmora::Platform {

namespace {

// Whether the configuration is taken apart when the process ends: only under
// AddressSanitizer, whose leak checker cannot see all of fontconfig's pieces as reachable.
#if defined(__SANITIZE_ADDRESS__)
#define QUARLIN_DESTROY_FONT_CONFIG 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARLIN_DESTROY_FONT_CONFIG 1
#endif
#endif

// A configuration of our own rather than fontconfig's global one, so that other users of
// fontconfig in the process (the GUI toolkit) cannot swap it under us. It lives until the
// process ends; elsewhere than under the leak checker it is not destroyed then: taking it
// apart piece by piece cost 6 to 11 ms of CPU at the end of every run that had looked up a
// font, for memory the process's end gives back anyway.
class Config {
 public:
  Config() = default;
#ifdef QUARLIN_DESTROY_FONT_CONFIG
  // Runs when the function-local static in TheConfig is destroyed at process exit.
  ~Config() { Drop(); }
#endif
  Config(const Config&) = delete;
  Config& operator=(const Config&) = delete;

  // The configuration, loaded on the first call; null when fontconfig could not load it.
  FcConfig* get() {
    // Held across the whole load, so threads that race to the first call wait and then share one
    // configuration. The returned pointer is used after the lock is released, so the mutex does
    // not protect a query in progress against Drop.
    std::lock_guard<std::mutex> hold(lock_);
    if (!loaded_) {
      config_ = FcInitLoadConfigAndFonts();
      // Set even when the load returned null: a failure is remembered, and later calls return null
      // without a new attempt until Drop clears the flag.
      loaded_ = true;
      ++starts_;
    }
    return config_;
  }
  // Puts the object back to its unloaded state, so the next get() loads again. Pointers handed out
  // earlier by get() are dead after this. The start count is kept: a load, a Drop and another
  // get() leave it at 2.
  void Drop() {
    std::lock_guard<std::mutex> hold(lock_);
    if (config_) FcConfigDestroy(config_);
    config_ = nullptr;
    loaded_ = false;
  }
  std::uint64_t starts() const { return starts_.load(); }

 private:
  // Guards config_ and loaded_; starts_ is atomic so that starts() can read it without waiting for
  // a load.
  std::mutex lock_;
  FcConfig* config_ = nullptr;
  // Kept apart from config_, because a null pointer alone could mean either "not tried yet" or
  // "tried and failed".
  bool loaded_ = false;
  std::atomic<std::uint64_t> starts_{0};
};

// A function-local static is constructed on first use, and the language makes that construction
// happen once even when threads race to it.
Config& TheConfig() {
  static Config config;
  return config;
}

FcConfig* GetConfig() {
  FcConfig* config = TheConfig().get();
  if (!config) throw std::runtime_error("fontconfig could not be initialised");
  return config;
}

// Takes the strings of `list` and frees it.
std::vector<std::string> TakeStrings(FcStrList* list) {
  // Each string is copied before FcStrListDone frees the list that holds them. A null list gives
  // an empty vector.
  std::vector<std::string> strings;
  if (!list) return strings;
  while (FcChar8* s = FcStrListNext(list)) strings.emplace_back(reinterpret_cast<const char*>(s));
  FcStrListDone(list);
  return strings;
}

// These deleters let unique_ptr release fontconfig's objects on every early return and when an
// exception passes through.
struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// The value found belongs to the pattern, so it is copied out. A missing n-th value gives an empty
// string, which GetEnglish takes as the end of the list.
std::string GetString(const FcPattern* p, const char* object, int n) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(p, object, n, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

// The value of `object` (family or style) in English when the font names its languages,
// else the first one.
std::string GetEnglish(const FcPattern* p, const char* object, const char* langObject) {
  // The two properties are parallel lists: language n describes value n. With languages "ja", "en"
  // the loop returns value 1. The prefix test takes "en-us" but not another code that merely
  // starts with "en".
  for (int n = 0;; ++n) {
    const std::string lang = GetString(p, langObject, n);
    if (lang.empty()) break;
    if (lang == "en" || lang.rfind("en-", 0) == 0) {
      std::string value = GetString(p, object, n);
      if (!value.empty()) return value;
    }
  }
  return GetString(p, object, 0);
}

// Reads only what the caller's pattern carries; a property that is absent leaves its string empty
// or the index at 0.
InstalledFont FromPattern(const FcPattern* p) {
  InstalledFont font;
  font.family = GetEnglish(p, FC_FAMILY, FC_FAMILYLANG);
  font.style = GetEnglish(p, FC_STYLE, FC_STYLELANG);
  font.file = GetString(p, FC_FILE, 0);
  int index = 0;
  if (FcPatternGetInteger(p, FC_INDEX, 0, &index) == FcResultMatch) font.index = index;
  return font;
}

}  // namespace

std::string RegistryName(std::string_view family, std::string_view style) {
  // The comparison is exact, so a style such as "Book" stays in the name.
  if (style.empty() || style == "Regular") return std::string(family);
  std::string name(family);
  name += ' ';
  name += style;
  return name;
}

bool IsFontFileKind(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  // A slash after the last dot means the dot belongs to a folder, as in "/fonts.d/readme", and the
  // file itself has no extension.
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return false;
  const std::string_view ext = path.substr(dot);
  for (std::string_view known : {".ttf", ".otf", ".pfb", ".t1", ".ttc", ".otc"}) {
    // Equal lengths are needed before the loop below may index both strings with the same i.
    if (ext.size() != known.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < ext.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(ext[i])) == known[i];
    if (same) return true;
  }
  return false;
}

std::vector<FontFile> ListInstalledFontFiles() {
  FcConfig* config = GetConfig();
  PatternPtr pattern(FcPatternCreate());
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  // FcFontList returns patterns holding just the properties named here, so whatever FromPattern
  // reads must be in this list. The null ends the variable arguments.
  std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
      FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_STYLELANG, FC_FILE, FC_INDEX, nullptr));
  std::unique_ptr<FcFontSet, FontSetDeleter> set(FcFontList(config, pattern.get(), objects.get()));
  std::vector<FontFile> fonts;
  if (!set) return fonts;
  fonts.reserve(static_cast<std::size_t>(set->nfont));
  for (int i = 0; i < set->nfont; ++i) {
    const InstalledFont font = FromPattern(set->fonts[i]);
    // Index 0 also leaves out named instances of variable fonts, whose number sits in the upper 16
    // bits: instance 1 of face 0 has index 65536.
    if (font.file.empty() || font.index != 0 || !IsFontFileKind(font.file)) continue;
    fonts.push_back({RegistryName(font.family, font.style), font.file});
  }
  return fonts;
}

std::vector<InstalledFace> ListInstalledFaces() {
  FcConfig* config = GetConfig();
  PatternPtr pattern(FcPatternCreate());
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
      FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FULLNAME, FC_FULLNAMELANG, FC_FILE, FC_INDEX, FC_WEIGHT,
                       FC_SLANT, FC_FONTFORMAT, nullptr));
  std::unique_ptr<FcFontSet, FontSetDeleter> set(FcFontList(config, pattern.get(), objects.get()));
  std::vector<InstalledFace> faces;
  if (!set) return faces;
  faces.reserve(static_cast<std::size_t>(set->nfont));
  for (int i = 0; i < set->nfont; ++i) {
    const FcPattern* p = set->fonts[i];
    InstalledFace face;
    face.fullName = GetEnglish(p, FC_FULLNAME, FC_FULLNAMELANG);
    face.family = GetEnglish(p, FC_FAMILY, FC_FAMILYLANG);
    face.file = GetString(p, FC_FILE, 0);
    if (face.file.empty()) continue;
    int value = 0;
    if (FcPatternGetInteger(p, FC_INDEX, 0, &value) == FcResultMatch) face.index = value;
    // Stays at regular when the weight can be read neither as a double nor as an integer.
    double weight = FC_WEIGHT_REGULAR;
    if (FcPatternGetDouble(p, FC_WEIGHT, 0, &weight) != FcResultMatch &&
        FcPatternGetInteger(p, FC_WEIGHT, 0, &value) == FcResultMatch)
      weight = value;
    // fontconfig's weight scale is not OpenType's: its regular, 80, becomes 400 and its bold, 200,
    // becomes 700. A result that is not positive falls back to 400.
    face.weight =
        FcWeightToOpenTypeDouble(weight) > 0 ? static_cast<int>(FcWeightToOpenTypeDouble(weight)) : 400;
    if (FcPatternGetInteger(p, FC_SLANT, 0, &value) == FcResultMatch) face.italic = value != FC_SLANT_ROMAN;
    face.format = GetString(p, FC_FONTFORMAT, 0);
    faces.push_back(std::move(face));
  }
  return faces;
}

std::vector<std::string> ListFontFolders() { return TakeStrings(FcConfigGetFontDirs(GetConfig())); }

std::optional<InstalledFont> MatchFont(std::string_view family, bool bold, bool italic) {
  if (family.empty()) return std::nullopt;
  FcConfig* config = GetConfig();
  // A string_view need not end in a null character, which fontconfig's C strings require.
  const std::string value(family);
  PatternPtr pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(value.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // The order matters: the configuration's rules edit the pattern first, then the defaults fill
  // what is still unset, and FcFontMatch expects both to be done.
  if (!FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) return std::nullopt;
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(config, pattern.get(), &result));
  if (!match || result != FcResultMatch) return std::nullopt;
  InstalledFont font = FromPattern(match.get());
  if (font.file.empty()) return std::nullopt;
  return font;
}

std::optional<InstalledFont> MatchFontCovering(char32_t character, std::string_view family) {
  FcConfig* config = GetConfig();
  PatternPtr pattern(FcPatternCreate());
  if (!family.empty()) {
    const std::string value(family);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(value.c_str()));
  }
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  struct CharSetDeleter {
    void operator()(FcCharSet* s) const { FcCharSetDestroy(s); }
  };
  std::unique_ptr<FcCharSet, CharSetDeleter> wanted(FcCharSetCreate());
  FcCharSetAddChar(wanted.get(), static_cast<FcChar32>(character));
  // The pattern holds its own reference to the character set, so `wanted` still releases the one
  // created above.
  FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
  if (!FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) return std::nullopt;
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  // Trimming is off (FcFalse). With it, fontconfig would drop faces that add no characters to
  // those ranked before them, and a usable face could vanish behind one the loop below passes
  // over.
  std::unique_ptr<FcFontSet, FontSetDeleter> sorted(FcFontSort(config, pattern.get(), FcFalse, nullptr, &result));
  if (!sorted) return std::nullopt;
  for (int i = 0; i < sorted->nfont; ++i) {
    const FcPattern* candidate = sorted->fonts[i];
    FcCharSet* covered = nullptr;
    // Sorting only ranks faces, so a high place does not prove that the character is covered; each
    // candidate is checked in rank order and the first that passes wins.
    if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &covered) != FcResultMatch || !covered ||
        !FcCharSetHasChar(covered, static_cast<FcChar32>(character)))
      continue;
    const std::string format = GetString(candidate, FC_FONTFORMAT, 0);
    if (format != "TrueType" && format != "CFF") continue;
    InstalledFont font = FromPattern(candidate);
    if (!font.file.empty()) return font;
  }
  return std::nullopt;
}

// The Windows names the font mapping rewrites PDF names into and fills its fallback places
// from, each with the families fontconfig's metric aliases offer for it (fonts-liberation2
// and fonts-urw-base35 on Debian). A match outside these families is no stand-in: fontconfig
// falls back to some sans face for any name, and that must not take a Windows name.
const std::vector<FontAlias>& GetFontAliases() {
  // Places of `substitutes` not given here are null by aggregate initialisation, and
  // ListFontAliases skips them.
  static const std::vector<FontAlias> aliases = {
      {"Arial", "Arial", false, false, {"Liberation Sans"}},
      {"Arial Bold", "Arial", true, false, {"Liberation Sans"}},
      {"Arial Italic", "Arial", false, true, {"Liberation Sans"}},
      {"Arial Bold Italic", "Arial", true, true, {"Liberation Sans"}},
      {"Arial Narrow", "Arial Narrow", false, false, {"Nimbus Sans Narrow", "Liberation Sans Narrow"}},
      {"Arial Narrow Bold", "Arial Narrow", true, false, {"Nimbus Sans Narrow", "Liberation Sans Narrow"}},
      {"Arial Narrow Italic", "Arial Narrow", false, true, {"Nimbus Sans Narrow", "Liberation Sans Narrow"}},
      {"Arial Narrow Bold Italic",
       "Arial Narrow",
       true,
       true,
       {"Nimbus Sans Narrow", "Liberation Sans Narrow"}},
      {"Times New Roman", "Times New Roman", false, false, {"Liberation Serif"}},
      {"Times New Roman Bold", "Times New Roman", true, false, {"Liberation Serif"}},
      {"Times New Roman Italic", "Times New Roman", false, true, {"Liberation Serif"}},
      {"Times New Roman Bold Italic", "Times New Roman", true, true, {"Liberation Serif"}},
      {"Courier New", "Courier New", false, false, {"Liberation Mono"}},
      {"Courier New Bold", "Courier New", true, false, {"Liberation Mono"}},
      {"Courier New Italic", "Courier New", false, true, {"Liberation Mono"}},
      {"Courier New Bold Italic", "Courier New", true, true, {"Liberation Mono"}},
      {"Symbol", "Symbol", false, false, {"Standard Symbols PS"}},
  };
  return aliases;
}

std::vector<FontFile> ListFontAliases() {
  std::vector<FontFile> found;
  for (const FontAlias& alias : GetFontAliases()) {
    const std::optional<InstalledFont> match = MatchFont(alias.family, alias.bold, alias.italic);
    if (!match || match->index != 0 || !IsFontFileKind(match->file)) continue;
    bool substitute = false;
    // MatchFont may return an unrelated fallback, so the matched family decides. For "Arial Bold",
    // a match in "Liberation Sans" is listed under the Windows name, while one in "DejaVu Sans" is
    // dropped. The null test comes first because a std::string must not be compared with a null
    // pointer.
    for (const char* accepted : alias.substitutes)
      if (accepted && match->family == accepted) substitute = true;
    if (substitute) found.push_back({alias.windowsName, match->file});
  }
  return found;
}

// The first listing call loads the configuration if needed, or throws when that fails. The paths
// read at the end come from the configuration that produced the lists, provided no Drop happens in
// between; the cache's watches rely on that match.
FontListCache::FontconfigAnswer FontListCache::AskFontconfig() {
  FontconfigAnswer answer;
  answer.list.fonts = ListInstalledFontFiles();
  answer.list.aliases = ListFontAliases();
  answer.list.folders = ListFontFolders();
  FcConfig* config = GetConfig();
  answer.configFiles = TakeStrings(FcConfigGetConfigFiles(config));
  answer.configFolders = TakeStrings(FcConfigGetConfigDirs(config));
  return answer;
}

// Does not load anything itself, so it stays 0 in a process whose lists came from the cache and
// that made no other font query.
std::uint64_t FontListCache::FontconfigStarts() { return TheConfig().starts(); }

void FontListCache::RestartFontconfigForTesting() { TheConfig().Drop(); }

}  // namespace Velmora::Platform
