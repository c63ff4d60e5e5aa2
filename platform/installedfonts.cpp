#include "platform/installedfonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <tuple>

namespace Velmora::Platform {

namespace {

// A configuration of our own rather than fontconfig's global one: it is released when the
// process ends (the global one is not, which leak checkers report), and other users of
// fontconfig in the process (the GUI toolkit) cannot swap it under us.
class Config {
 public:
  Config() : config_(FcInitLoadConfigAndFonts()) {}
  ~Config() {
    if (config_) FcConfigDestroy(config_);
  }
  Config(const Config&) = delete;
  Config& operator=(const Config&) = delete;
  FcConfig* get() const { return config_; }

 private:
  FcConfig* config_;
};

FcConfig* GetConfig() {
  static Config config;
  if (!config.get()) throw std::runtime_error("fontconfig could not be initialised");
  return config.get();
}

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

std::string GetString(const FcPattern* p, const char* object, int n) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(p, object, n, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

// The value of `object` (family or style) in English when the font names its languages,
// else the first one.
std::string GetEnglish(const FcPattern* p, const char* object, const char* langObject) {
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

std::vector<InstalledFont> ListInstalledFonts() {
  FcConfig* config = GetConfig();
  PatternPtr pattern(FcPatternCreate());
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
      FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_STYLELANG, FC_FILE, FC_INDEX, nullptr));
  std::unique_ptr<FcFontSet, FontSetDeleter> set(FcFontList(config, pattern.get(), objects.get()));
  std::vector<InstalledFont> fonts;
  if (!set) return fonts;
  fonts.reserve(static_cast<std::size_t>(set->nfont));
  for (int i = 0; i < set->nfont; ++i) {
    InstalledFont font = FromPattern(set->fonts[i]);
    if (!font.file.empty()) fonts.push_back(std::move(font));
  }
  std::sort(fonts.begin(), fonts.end(), [](const InstalledFont& a, const InstalledFont& b) {
    return std::tie(a.file, a.index, a.family, a.style) < std::tie(b.file, b.index, b.family, b.style);
  });
  return fonts;
}

std::optional<InstalledFont> FindFontSubstitute(const std::string& family, bool bold, bool italic) {
  if (family.empty()) return std::nullopt;
  FcConfig* config = GetConfig();
  PatternPtr pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (!FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) return std::nullopt;
  FcDefaultSubstitute(pattern.get());

  // The families fontconfig's rules bind to the request (its metric aliases bind strongly);
  // the generic families it appends are bound weakly, and a pick among those is only a
  // fallback, not a substitute.
  std::vector<std::string> accepted;
  FcPatternIter it;
  FcPatternIterStart(pattern.get(), &it);
  if (FcPatternFindIter(pattern.get(), &it, FC_FAMILY)) {
    const int count = FcPatternIterValueCount(pattern.get(), &it);
    for (int n = 0; n < count; ++n) {
      FcValue value;
      FcValueBinding binding = FcValueBindingWeak;
      if (FcPatternIterGetValue(pattern.get(), &it, n, &value, &binding) != FcResultMatch) continue;
      if (binding != FcValueBindingWeak && value.type == FcTypeString)
        accepted.emplace_back(reinterpret_cast<const char*>(value.u.s));
    }
  }

  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(config, pattern.get(), &result));
  if (!match || result != FcResultMatch) return std::nullopt;
  bool substitute = false;
  for (int n = 0; !substitute; ++n) {
    const std::string name = GetString(match.get(), FC_FAMILY, n);
    if (name.empty()) break;
    for (const std::string& a : accepted)
      if (FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a.c_str()),
                             reinterpret_cast<const FcChar8*>(name.c_str())) == 0)
        substitute = true;
  }
  if (!substitute) return std::nullopt;
  InstalledFont font = FromPattern(match.get());
  if (font.file.empty()) return std::nullopt;
  return font;
}

}  // namespace Velmora::Platform
