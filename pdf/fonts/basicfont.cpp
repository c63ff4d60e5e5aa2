/*
 * Sets up the state that font helpers share and answers the queries that need nothing more. The
 * constructor settles the descriptor first, then the face, then the name and the ToUnicode map,
 * and the order matters because the face depends on the descriptor and the name may come from the
 * face. Later queries read these members, several of them stamping the shared use counter first. A
 * small ligature table, searched in both directions, also decides which ToUnicode texts count as
 * several characters.
 */
#include "pdf/fonts/basicfont.h"

#include "pdf/error.h"
#include "pdf/io/file.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/dictionarycidfont.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryfontdescriptor.h"
#include "pdf/typed/resources/streamfontfile.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL::Helpers {
namespace {

struct Ligature {
  char16_t single;
  char16_t sequence[4];  // ended by 0 when shorter
};

// The row whose single is 0 ends both searches and must stay last. A character without a row, such
// as U+FB05, is simply not found.
constexpr Ligature kLigatures[] = {
    {0xFB00, {u'f', u'f', 0, 0}}, {0xFB01, {u'f', u'i', 0, 0}},  {0xFB02, {u'f', u'l', 0, 0}},
    {0xFB03, {u'f', u'f', u'i', 0}}, {0xFB04, {u'f', u'f', u'l', 0}}, {0xFB06, {u's', u't', 0, 0}},
    {0, {0, 0, 0, 0}},
};

std::u16string_view SequenceOf(const Ligature& row) {
  std::size_t length = 0;
  while (length < 4 && row.sequence[length] != 0) ++length;
  // The view points into the row itself, so the row must outlive it; the table's rows are static.
  // The U+FB01 row gives length 2.
  return std::u16string_view(row.sequence, length);
}

using Util::Contains;

}  // namespace

BasicFont::BasicFont(CMapsPtr cmaps, std::string_view systemFontName, std::string_view systemFontPath,
                     UseCounterPtr useCounter, const FontDictionaryPtr& font, FreeType::LibraryPtr library)
    : font_(font),
      useCounter_(std::move(useCounter)),
      library_(std::move(library)),
      cmaps_(std::move(cmaps)),
      systemFontName_(systemFontName),
      systemFontPath_(systemFontPath) {
  static const char* const kFunction = "Velmora::Mosk::DAL::Helpers::BasicFont::BasicFont";
  // Tests the members because the pointer parameters have already been moved from.
  if (!useCounter_ || font_.IsNull() || !library_ || !cmaps_) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  // Stamp dereferences the counter, so it has to follow the check above.
  Stamp();
  Sarn::Memory::AutoLockPtr lock(font_);
  fontType_ = font_->FontType;

  if (fontType_ == Sarn::Dictionary_Font::kType0) {
    if (font_->DescendantFonts.size() != 1 || font_->DescendantFonts[0].IsNull())
      throw Error(ERR_PDF_RESOURCE_DAMAGED, kFunction, __LINE__);
    descriptor_ = font_->DescendantFonts[0]->FontDescriptor;
  } else {
    descriptor_ = font_->FontDescriptor;
  }

  // The embedded program; one FreeType or the file layer cannot read leaves the helper to
  // the installed font.
  if (descriptor_.IsNotNull() && fontType_ != Sarn::Dictionary_Font::kType3) {
    try {
      Sarn::Memory::AutoLockPtr descriptorLock(descriptor_);
      const bool trueTypeKind =
          fontType_ == Sarn::Dictionary_Font::kTrueType || fontType_ == Sarn::Dictionary_Font::kType0;
      // TrueType and Type 0 fonts try FontFile2 first and the others FontFile; FontFile3 is the
      // fallback for both, so a Type 0 font that has only FontFile3 still uses its embedded
      // program.
      const Sarn::SwapablePtr<Sarn::Stream_FontFile>& first =
          trueTypeKind ? descriptor_->FontFile2 : descriptor_->FontFile;
      const Sarn::SwapablePtr<Sarn::Stream_FontFile>& program = first.IsNotNull() ? first : descriptor_->FontFile3;
      if (program.IsNotNull()) {
        fontProgram_ = program->Data;
        face_ = std::make_shared<FreeType::Face>(fontProgram_.data(), fontProgram_.size(), library_);
        // Set last, so it is true only once the face exists.
        embedded_ = true;
      }
    } catch (...) {
      face_.reset();
      fontProgram_.clear();
      // clear alone may keep the capacity, so this asks for the memory of an unusable program to
      // be given back.
      fontProgram_.shrink_to_fit();
      embedded_ = false;
    }
  }

  // Type 3 is left out here and above, so this constructor leaves its face null.
  if (fontType_ != Sarn::Dictionary_Font::kType3 && !face_) {
    // An installed font is read as FreeType needs its parts: a page uses a few tables and
    // glyphs of a file of several hundred KB.
    face_ = std::make_shared<FreeType::Face>(std::string_view(systemFontPath_.data(), systemFontPath_.size()),
                                             library_, FreeType::Face::OnDemand{});
    // Prefers a Unicode charmap and settles for another; the second result is not checked. Only
    // the installed face gets a charmap here, not an embedded one.
    if (!face_->SetCharmap(FreeType::Face::kUnicode)) face_->SetCharmap(FreeType::Face::kAnyCharmap);
  }

  baseFontName_ = GetBaseFontName(font_);
  // Only an embedded face may supply the name, since an installed one can be a different font
  // standing in. The flag also guarantees that face_ is not null, which it is for Type 3.
  if (baseFontName_.empty() && embedded_) baseFontName_ = face_->GetPostScriptName();
  if (baseFontName_.empty()) baseFontName_ = "Times-Roman";

  toUnicode_ = MakeToUnicode();
}

BasicFont::~BasicFont() = default;

// The increment comes before the read, so a later stamp is larger: a counter at 7 becomes 8, and 8
// is stored.
void BasicFont::Stamp() { lastUse_ = ++*useCounter_; }

String BasicFont::GetBaseFontName(const FontDictionaryPtr& font) {
  static const char* const kFunction = "Velmora::Mosk::DAL::Helpers::BasicFont::GetBaseFontName";
  if (font.IsNull()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  Sarn::Memory::AutoLockPtr lock(font);
  if (font->FontType == Sarn::Dictionary_Font::kType0) {
    // Being static, this can meet a font no constructor has checked. It needs at least one
    // descendant and reads the first, while the constructor insists on exactly one.
    if (font->DescendantFonts.empty() || font->DescendantFonts[0].IsNull())
      throw Error(ERR_PDF_RESOURCE_DAMAGED, kFunction, __LINE__);
    const auto& descendant = font->DescendantFonts[0];
    String name = descendant->BaseFont;
    if (name.empty() && descendant->FontDescriptor.IsNotNull()) name = descendant->FontDescriptor->FontName;
    if (name.empty()) name = font->BaseFont;
    return name;
  }
  String name = font->BaseFont;
  if (name.empty() && font->FontDescriptor.IsNotNull()) name = font->FontDescriptor->FontName;
  return name;
}

std::int32_t BasicFont::GetFontType() {
  Stamp();
  return fontType_;
}

String BasicFont::GetFontName() {
  Stamp();
  return baseFontName_;
}

bool BasicFont::IsSymbolic() {
  Stamp();
  return Symbolic();
}

bool BasicFont::Symbolic() const {
  // The name outranks the flags: a font named Symbol is symbolic even with the Nonsymbolic bit set
  // or without a descriptor.
  if (Contains(baseFontName_, "ZapfDingbats") || Contains(baseFontName_, "Symbol")) return true;
  if (descriptor_.IsNull()) return false;
  return (descriptor_->Flags & Sarn::Dictionary_FontDescriptor::kNonsymbolic) == 0;
}

void BasicFont::GetSystemFontInfo(String& name, String& path) {
  Stamp();
  if (systemFontPath_.empty() && systemFontLookup_) {
    String foundName, foundPath;
    // Fills locals first, so a lookup that throws leaves the members unchanged and stays in place
    // for the next call.
    systemFontLookup_(foundName, foundPath);
    systemFontName_ = std::move(foundName);
    systemFontPath_ = std::move(foundPath);
    // Dropped even when no path was found, so the search is not repeated; later calls give the
    // stored result unless a new lookup is set.
    systemFontLookup_ = nullptr;
  }
  name = systemFontName_;
  path = systemFontPath_;
}

FreeType::FacePtr BasicFont::GetFace() {
  Stamp();
  return face_;
}

String BasicFont::GetCharName(std::string_view) {
  throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, "Velmora::Mosk::DAL::Helpers::BasicFont::GetCharName", __LINE__);
}

GlyphProcedurePtr BasicFont::GetCharProc(std::string_view) {
  throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, "Velmora::Mosk::DAL::Helpers::BasicFont::GetCharProc", __LINE__);
}

bool BasicFont::GetUnicodeText(std::string_view code, WString& text) {
  if (code.empty()) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::BasicFont::GetUnicodeText", __LINE__);
  if (!toUnicode_) return false;
  std::int32_t length = 0;
  // Collected in a local so that text stays untouched on each false return.
  WString found;
  if (!toUnicode_->FindUnicode(code, length, found) || found.size() < 2) return false;
  // A character outside the 16-bit range stays the one value GetUCS2Code gives, and letters
  // that a ligature character stands for stay that character.
  for (const char16_t unit : found) {
    // U+1D400 arrives as D835 DC00, two units but one character. A surrogate anywhere rejects the
    // whole text.
    if (unit >= 0xD800 && unit <= 0xDFFF) return false;
  }
  std::uint16_t single = 0;
  // "ffi" has the single value U+FB03 and is refused here, while "Th" has no row and goes through.
  if (UnicodeMultipleToSingle(std::u16string_view(found.data(), found.size()), single)) return false;
  text = std::move(found);
  return true;
}

bool BasicFont::UnicodeMultipleToSingle(std::u16string_view text, std::uint16_t& single) {
  if (text.empty())
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::BasicFont::UnicodeMultipleToSingle", __LINE__);
  for (const Ligature* row = kLigatures; row->single != 0; ++row) {
    // Compares the full length, so "ff" does not match the "ffi" row. On a miss, single keeps its
    // old value.
    if (SequenceOf(*row) == text) {
      single = row->single;
      return true;
    }
  }
  return false;
}

bool BasicFont::UnicodeSingleToMultiple(std::uint16_t single, WString& text) {
  if (single == 0)
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::BasicFont::UnicodeSingleToMultiple", __LINE__);
  // Cleared before the search, so a miss leaves text empty, not unchanged.
  text.clear();
  for (const Ligature* row = kLigatures; row->single != 0; ++row) {
    if (row->single == single) {
      const std::u16string_view sequence = SequenceOf(*row);
      text.assign(sequence.data(), sequence.size());
      return true;
    }
  }
  return false;
}

}  // namespace Velmora::Mosk::DAL::Helpers

namespace Velmora::Mosk::DAL::Helpers {

// Needs cmaps_, which the constructor has checked before it calls this as its last step.
std::shared_ptr<ToUnicodeCMap> BasicFont::MakeToUnicode() { return cmaps_->CreateToUnicodeCMaps(font_); }

}  // namespace Velmora::Mosk::DAL::Helpers
