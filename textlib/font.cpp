/*
 * Finds the file for a requested font name, loads it with FreeType and answers widths and line
 * layouts in em, to be multiplied by the font size. Lines that IsPlainLine accepts are laid out by
 * adding up advances; others go to LayOutComplexLine, which picks a face for every character,
 * orders the line for bidirectional text and shapes it run by run. In a layout, face 0 is this
 * font and higher numbers are shaping faces, which GetShowingFace opens for drawing. The shaping
 * state is built on first use, under shapingLock_.
 */
#include "textlib/font.h"

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/textshaping.h"
#include "textlib/error.h"
#include "textlib/file.h"
#include "textlib/fontcollector.h"

namespace Velmora::Fenn {

namespace {

constexpr const char* kFontFunction = "Velmora::Fenn::Font::Font";

bool Contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// Compares the entire name and stops at the first hit, so a replacement is not replaced again by
// the same table.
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
  // Written as !(size >= 0) so that NaN is refused too; a size of 0 is accepted.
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
    // FreeType reads from these bytes for as long as the face exists and makes no copy, so
    // fileBytes_ must outlive face_.
    const std::int32_t length = FileGetContent(fileBytes_, path_);
    if (FT_New_Memory_Face(library_, fileBytes_.get(), length, 0, &face_) != 0) {
      face_ = nullptr;
      throw Error(ERR_UNKNOWN, kFontFunction, __LINE__);
    }
    // The character lookups below pass Unicode values, which need a Unicode character map
    // selected.
    if (!FontCollector::TryToSetUnicodeCharMap(face_))
      throw Error(ERR_INCONSISTENCY, kFontFunction, __LINE__);
  } catch (...) {
    // The destructor does not run when the constructor throws, so the handles are freed here. The
    // face goes first, because closing the library would destroy it as well.
    if (face_) FT_Done_Face(face_);
    FT_Done_FreeType(library_);
    throw;
  }
}

Font::~Font() {
  // Faces go before the library they belong to, and before fileBytes_, which is released after
  // this body.
  for (FT_Face face : showingFaces_)
    if (face) FT_Done_Face(face);
  if (face_) FT_Done_Face(face_);
  if (library_) FT_Done_FreeType(library_);
}

double Font::GetCharWidth(char16_t c) const {
  // One slot for each of the 65536 UTF-16 units, made on first use; -1 marks a width not asked for
  // yet.
  if (widths_.empty()) widths_.assign(0x10000, -1.0);
  double& width = widths_[c];
  if (width < 0) width = LoadCharWidth(c);
  return width;
}

double Font::LoadCharWidth(char32_t c) const {
  const double unitsPerEm = face_->units_per_EM;
  if (unitsPerEm <= 0) return 0;
  const FT_UInt glyph = FT_Get_Char_Index(face_, c);
  // Unscaled metrics are in font units: an advance of 1024 at 2048 units per em gives 0.5, or 6 at
  // size 12. A character without a glyph gets the font's largest advance.
  if (glyph != 0 && FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE) == 0)
    return static_cast<double>(face_->glyph->metrics.horiAdvance) / unitsPerEm;
  return static_cast<double>(face_->max_advance_width) / unitsPerEm;
}

double Font::AdvanceOf(char32_t c) const {
  // Characters above U+FFFF have no slot in the cache and are looked up every time.
  return c <= 0xFFFF ? GetCharWidth(static_cast<char16_t>(c)) : LoadCharWidth(c);
}

bool Font::HasChar(char32_t c) const { return FT_Get_Char_Index(face_, c) != 0; }

namespace {

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Characters that belong to the letter before them: marks, joiners and variation selectors.
bool JoinsPrevious(char32_t c) {
  // The two joiners are format characters, not marks, so the category test below would miss them.
  if (c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF))
    return true;
  const hb_unicode_general_category_t category =
      hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
  return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
         category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
         category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

// Blanks, punctuation and signs that every script uses (Unicode's Common script), controls
// left out.
bool IsCommonScript(char32_t c) {
  return !IsControl(c) && hb_unicode_script(hb_unicode_funcs_get_default(), c) == HB_SCRIPT_COMMON;
}

}  // namespace

// A line is plain when its characters are below U+0590 and are controls or have a glyph here.
// Surrogates lie above that limit, so characters beyond U+FFFF fail as well; an empty line passes.
// plain_ remembers the answer per character: -1 unknown, 0 no, 1 yes.
bool Font::IsPlainLine(std::u16string_view line) const {
  std::lock_guard<std::mutex> hold(shapingLock_);
  if (plain_.empty()) plain_.assign(0x0590, -1);
  for (const char16_t c : line) {
    if (c >= 0x0590) return false;
    std::int8_t& known = plain_[c];
    if (known < 0) known = IsControl(c) || HasChar(c) ? 1 : 0;
    if (known == 0) return false;
  }
  return true;
}

void Font::LayOutLine(std::u16string_view line, LineLayout& out) const {
  // The old content is cleared first, so a caller can use one LineLayout for many lines.
  out.glyphs.clear();
  out.unitX.assign(line.size(), 0.0);
  out.unitAdvance.assign(line.size(), 0.0);
  out.width = 0;
  if (IsPlainLine(line)) {
    double pen = 0;
    out.glyphs.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
      const double advance = GetCharWidth(line[i]);
      out.glyphs.push_back({0, FT_Get_Char_Index(face_, line[i]), pen, 0});
      out.unitX[i] = pen;
      out.unitAdvance[i] = advance;
      pen += advance;
    }
    out.width = pen;
    return;
  }
  // Taken only now because IsPlainLine locks the same mutex, and std::mutex cannot be locked twice
  // by one thread.
  std::lock_guard<std::mutex> hold(shapingLock_);
  LayOutComplexLine(line, out);
}

// The caller must hold shapingLock_. Works on whole characters: decodes the line, gives each a
// face, shapes the runs in visual order, then spreads the places found back over the UTF-16 units.
void Font::LayOutComplexLine(std::u16string_view line, LineLayout& out) const {
  if (!shaping_) {
    shaping_ = std::make_unique<Platform::ShapingFaces>();
    ownShapingFace_ = shaping_->OpenFace(path_, 0);
  }
  Platform::ShapingFaces& shaping = *shaping_;

  // The characters, and the unit each begins at.
  std::u32string chars;
  std::vector<std::size_t> unitOf;
  chars.reserve(line.size());
  unitOf.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    unitOf.push_back(i);
    // D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = U+1F600. A surrogate without its partner stays
    // a character of its own.
    if (IsHighSurrogate(line[i]) && i + 1 < line.size() && IsLowSurrogate(line[i + 1])) {
      chars.push_back(0x10000 + ((static_cast<char32_t>(line[i]) - 0xD800) << 10) + (line[i + 1] - 0xDC00));
      ++i;
    } else {
      chars.push_back(line[i]);
    }
  }
  const std::size_t n = chars.size();

  // The face of each character: a shaping face's number, or kOwn for this font unshaped
  // (HarfBuzz cannot take its file).
  constexpr int kOwn = -1;
  const int own = ownShapingFace_ >= 0 ? ownShapingFace_ : kOwn;
  std::vector<int> source(n, own);
  for (std::size_t k = 0; k < n; ++k) {
    const char32_t c = chars[k];
    const int before = k > 0 ? source[k - 1] : own;
    // Tested before this font, so that a mark stays in the face of its letter even when this font
    // has the mark too.
    if (k > 0 && before != own && before >= 0 && JoinsPrevious(c) && shaping.Covers(before, c)) {
      source[k] = before;
    } else if (IsControl(c) || HasChar(c)) {
      source[k] = own;
    } else if (k > 0 && before != own && before >= 0 && shaping.Covers(before, c)) {
      source[k] = before;  // a run stays in one face while it can, so that it shapes whole
    } else {
      const int found = shaping.FaceFor(c);
      // When no face has the character it falls back to this font, which shows its missing-glyph
      // sign.
      source[k] = found >= 0 ? found : own;
    }
  }
  // Blanks and punctuation between two characters of one installed face take that face too,
  // when it has them: a run of Arabic words then joins and shapes whole, and the words of a
  // script keep the spacing of its own font.
  for (std::size_t k = 0; k < n;) {
    if (source[k] != own || !IsCommonScript(chars[k])) {
      ++k;
      continue;
    }
    std::size_t end = k;
    while (end < n && source[end] == own && IsCommonScript(chars[end])) ++end;
    // With this font as 0, faces 3 3 0 3 3 become 3 3 3 3 3. Blanks at either end of the line or
    // between two different faces stay in this font.
    if (k > 0 && end < n && source[k - 1] != own && source[k - 1] == source[end]) {
      bool covered = true;
      for (std::size_t j = k; j < end && covered; ++j) covered = shaping.Covers(source[end], chars[j]);
      if (covered)
        for (std::size_t j = k; j < end; ++j) source[j] = source[end];
    }
    k = end;
  }
  // Slots are added for new shaping faces and start as null; GetShowingFace fills them when asked.
  if (showingFaces_.size() < shaping.Count()) showingFaces_.resize(shaping.Count(), nullptr);
  const auto faceNumber = [&](int shapingFace) {
    // Shifts shaping faces up by one to keep 0 for this font; GetShowingFace takes the one off
    // again.
    return shapingFace == kOwn || shapingFace == ownShapingFace_ ? 0 : shapingFace + 1;
  };

  const Platform::BidiLine bidi = Platform::OrderLine(chars);
  // The characters' places, in em: left edge and width.
  std::vector<double> charX(n, 0.0), charAdvance(n, 0.0);
  double pen = 0;
  for (std::size_t pos = 0; pos < n;) {
    // A run: visual neighbours that are logical neighbours in one face and at one level.
    const std::size_t first = static_cast<std::size_t>(bidi.order[pos]);
    std::size_t end = pos + 1;
    int step = 0;
    while (end < n) {
      const std::size_t k = static_cast<std::size_t>(bidi.order[end]);
      const std::size_t previous = static_cast<std::size_t>(bidi.order[end - 1]);
      const int thisStep = k == previous + 1 ? 1 : previous == k + 1 ? -1 : 0;
      if (thisStep == 0 || (step != 0 && thisStep != step) || source[k] != source[first] ||
          bidi.levels[k] != bidi.levels[first])
        break;
      step = thisStep;
      ++end;
    }
    // A run of one character has no step, so its level decides: odd means right to left.
    const bool rtl = step < 0 || (step == 0 && (bidi.levels[first] & 1) != 0);
    // Shape takes the text in reading order, so the run must start at its lowest index, which
    // stands last in a right-to-left run.
    const std::size_t low = rtl ? static_cast<std::size_t>(bidi.order[end - 1]) : first;
    const std::size_t count = end - pos;
    const int runSource = source[first];
    const std::int32_t number = faceNumber(runSource);
    if (runSource == kOwn) {
      // This font unshaped: one glyph per character, brackets mirrored inside right-to-left text.
      for (std::size_t v = pos; v < end; ++v) {
        const std::size_t k = static_cast<std::size_t>(bidi.order[v]);
        const char32_t c = rtl ? Platform::MirroredChar(chars[k]) : chars[k];
        const double advance = AdvanceOf(c);
        out.glyphs.push_back({0, FT_Get_Char_Index(face_, c), pen, 0});
        charX[k] = pen;
        charAdvance[k] = advance;
        pen += advance;
      }
    } else {
      const std::vector<Platform::ShapingFaces::Glyph> glyphs =
          shaping.Shape(runSource, std::u32string_view(chars).substr(low, count), rtl);
      // Each cluster's extent: from the leftmost pen position of its glyphs, their advances summed.
      std::map<std::uint32_t, std::pair<double, double>> clusters;
      for (const Platform::ShapingFaces::Glyph& glyph : glyphs) {
        // The offsets move the glyph alone; the pen goes on by the advance.
        out.glyphs.push_back({number, glyph.glyph, pen + glyph.offsetX, glyph.offsetY});
        auto [it, added] = clusters.try_emplace(glyph.cluster, pen, 0.0);
        it->second.first = std::min(it->second.first, pen);
        it->second.second += glyph.advance;
        pen += glyph.advance;
      }
      // A cluster without advance (a mark HarfBuzz left apart) shares the advance of the one
      // before it in reading order, so that no character is given an empty place.
      for (auto it = clusters.begin(); it != clusters.end();) {
        if (it != clusters.begin() && it->second.second <= 0) {
          // Erasing the entry lets the cluster before it reach up to the next one, so the division
          // below covers these characters too.
          auto before = std::prev(it);
          before->second.first = std::min(before->second.first, it->second.first);
          it = clusters.erase(it);
        } else {
          ++it;
        }
      }
      for (auto it = clusters.begin(); it != clusters.end(); ++it) {
        // Cluster numbers count from the start of the run, hence low + j below. The last cluster
        // reaches to the end of the run.
        const std::size_t from = it->first;
        const std::size_t to =
            std::min<std::size_t>(std::next(it) == clusters.end() ? count : std::next(it)->first, count);
        if (from >= to) continue;
        // A ligature of two characters, 1.0 wide at 3.0, gives each 0.5: they stand at 3.0 and 3.5
        // left to right, at 3.5 and 3.0 right to left.
        const double share = it->second.second / static_cast<double>(to - from);
        for (std::size_t j = from; j < to; ++j) {
          const std::size_t place = rtl ? to - 1 - j : j - from;
          charX[low + j] = it->second.first + share * static_cast<double>(place);
          charAdvance[low + j] = share;
        }
      }
    }
    pos = end;
  }
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t unit = unitOf[k];
    // A surrogate pair splits its character's width: 1.0 at 2.0 becomes 0.5 at 2.0 and 0.5 at 2.5.
    // Such a value comes from a pair alone, so unit + 1 exists.
    if (chars[k] > 0xFFFF) {
      out.unitX[unit] = charX[k];
      out.unitAdvance[unit] = charAdvance[k] / 2;
      out.unitX[unit + 1] = charX[k] + charAdvance[k] / 2;
      out.unitAdvance[unit + 1] = charAdvance[k] / 2;
    } else {
      out.unitX[unit] = charX[k];
      out.unitAdvance[unit] = charAdvance[k];
    }
  }
  out.width = pen;
}

// The face remains the Font's and is closed by its destructor. Null means an unknown number or a
// file that cannot be opened; after a failed opening the slot stays null and the next call tries
// again.
FT_Face Font::GetShowingFace(std::int32_t face) const {
  if (face == 0) return face_;
  std::lock_guard<std::mutex> hold(shapingLock_);
  if (face < 0 || !shaping_ || static_cast<std::size_t>(face) > shaping_->Count()) return nullptr;
  if (showingFaces_.size() < shaping_->Count()) showingFaces_.resize(shaping_->Count(), nullptr);
  FT_Face& showing = showingFaces_[static_cast<std::size_t>(face - 1)];
  if (!showing) {
    FT_Face opened = nullptr;
    if (FT_New_Face(library_, shaping_->File(face - 1).c_str(), shaping_->Index(face - 1), &opened) == 0)
      showing = opened;
  }
  return showing;
}

// Rewrites the name step by step, each step seeing the result of the one before, then asks the
// collection for a match and finally falls back to standard faces.
void Font::ResolveName(FontCollector& collection, const std::string& requested, std::string& faceName,
                       std::string& path) {
  path.clear();
  faceName.clear();
  std::string name = requested;

  // Five blanks take the place of the five letters, so the name keeps its length.
  if (Contains(name, "Extra") && !Contains(name, "MT")) name.replace(name.find("Extra"), 5, "     ");
  ReplaceWhole(name, {{"Times-Roman", "Times New Roman"},
                      {"Times-Bold", "Times New Roman Bold"},
                      {"Times-Italic", "Times New Roman Italic"},
                      {"Times-BoldItalic", "Times New Roman Bold Italic"}});
  if (Contains(name, "Condensed") || Contains(name, "Narrow")) {
    // The family is dropped and just the style words are kept: "Helvetica-Condensed-BoldOblique"
    // becomes "Arial Narrow Bold Italic".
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
  // The numbered variants are tested first, because their names contain "Wingdings" as well.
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
  // Keys run from the closest style to the plainest: a bold italic sans name tries Arial Bold
  // Italic, Arial Italic, Arial Bold, then Arial.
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
  // As a last resort the first collected font is taken. Without any, path stays empty and the
  // constructor throws ERR_UNKNOWN.
  if (!collection.GetFonts().empty()) {
    faceName = collection.GetFonts().front().name;
    path = collection.GetFonts().front().path;
  }
}

}  // namespace Velmora::Fenn
