#include "textlib/font.h"

#include <cmath>

#include "textlib/error.h"
#include "textlib/file.h"
#include "textlib/fontcollector.h"

namespace Velmora::Fenn {

namespace {

constexpr const char* kFontFunction = "Velmora::Fenn::Font::Font";

bool Contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

void ReplaceWhole(std::string& name, std::initializer_list<std::pair<const char*, const char*>> table) {
  for (const auto& [from, to] : table) {
    if (name == from) {
      name = to;
      return;
    }
  }
}

}  // namespace

Font::Font(const std::string& name, double size) : requestedName_(name), size_(size) {
  if (name.empty() || !(size >= 0) || !std::isfinite(size))
    throw Error(ERR_WRONG_PARAM, kFontFunction, __LINE__);
  if (FT_Init_FreeType(&library_) != 0) {
    library_ = nullptr;
    throw Error(ERR_UNKNOWN, kFontFunction, __LINE__);
  }
  try {
    collection_ = FontCollector::GetInstance();
    ResolveName(*collection_, name, faceName_, path_);
    if (path_.empty()) throw Error(ERR_UNKNOWN, kFontFunction, __LINE__);
    const std::int32_t length = FileGetContent(fileBytes_, path_);
    if (FT_New_Memory_Face(library_, fileBytes_.get(), length, 0, &face_) != 0) {
      face_ = nullptr;
      throw Error(ERR_UNKNOWN, kFontFunction, __LINE__);
    }
    if (!FontCollector::TryToSetUnicodeCharMap(face_))
      throw Error(ERR_INCONSISTENCY, kFontFunction, __LINE__);
  } catch (...) {
    if (face_) FT_Done_Face(face_);
    FT_Done_FreeType(library_);
    throw;
  }
}

Font::~Font() {
  if (face_) FT_Done_Face(face_);
  if (library_) FT_Done_FreeType(library_);
}

double Font::GetCharWidth(char16_t c) const {
  if (widths_.empty()) widths_.assign(0x10000, -1.0);
  double& width = widths_[c];
  if (width < 0) width = LoadCharWidth(c);
  return width;
}

double Font::LoadCharWidth(char16_t c) const {
  const double unitsPerEm = face_->units_per_EM;
  if (unitsPerEm <= 0) return 0;
  const FT_UInt glyph = FT_Get_Char_Index(face_, c);
  if (glyph != 0 && FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE) == 0)
    return static_cast<double>(face_->glyph->metrics.horiAdvance) / unitsPerEm;
  return static_cast<double>(face_->max_advance_width) / unitsPerEm;
}

void Font::ResolveName(FontCollector& collection, const std::string& requested, std::string& faceName,
                       std::string& path) {
  path.clear();
  faceName.clear();
  std::string name = requested;

  if (Contains(name, "Extra") && !Contains(name, "MT")) name.replace(name.find("Extra"), 5, "     ");
  ReplaceWhole(name, {{"Times-Roman", "Times New Roman"},
                      {"Times-Bold", "Times New Roman Bold"},
                      {"Times-Italic", "Times New Roman Italic"},
                      {"Times-BoldItalic", "Times New Roman Bold Italic"}});
  if (Contains(name, "Condensed") || Contains(name, "Narrow")) {
    std::string rewritten = "Arial";
    if (Contains(name, "Condensed")) rewritten += " Narrow";
    if (Contains(name, "Bold")) rewritten += " Bold";
    if (Contains(name, "Oblique")) rewritten += " Italic";
    name = rewritten;
  }
  ReplaceWhole(name, {{"Courier", "Courier New"},
                      {"Courier-Bold", "Courier New Bold"},
                      {"Courier-Oblique", "Courier New Italic"},
                      {"Courier-BoldOblique", "Courier New Bold Italic"}});
  if (Contains(name, "+Symbol") || name.rfind("Symbol", 0) == 0) name = "Symbol";
  if (Contains(name, "Wingdings3") || Contains(name, "Wingdings.3"))
    name = "Wingdings 3";
  else if (Contains(name, "Wingdings2") || Contains(name, "Wingdings.2"))
    name = "Wingdings 2";
  else if (Contains(name, "Wingdings"))
    name = "Wingdings";

  if (collection.FindBestMatch(name, faceName, path)) return;

  const bool bold = Contains(name, "Bold") || Contains(name, "Black");
  const bool italic = Contains(name, "Italic");
  const bool sans = Contains(name, "Sans") || Contains(name, "Arial");
  std::vector<const char*> keys;
  if (bold && italic) keys.push_back(sans ? "Arial Bold Italic" : "Times New Roman Bold Italic");
  if (italic) keys.push_back(sans ? "Arial Italic" : "Times New Roman Italic");
  if (bold) keys.push_back(sans ? "Arial Bold" : "Times New Roman Bold");
  keys.push_back(sans ? "Arial" : "Times New Roman");
  const auto& standard = collection.GetStandardFaces();
  for (const char* key : keys) {
    const auto it = standard.find(key);
    if (it != standard.end()) {
      faceName = it->second.name;
      path = it->second.path;
      return;
    }
  }
  if (!collection.GetFonts().empty()) {
    faceName = collection.GetFonts().front().name;
    path = collection.GetFonts().front().path;
  }
}

}  // namespace Velmora::Fenn
