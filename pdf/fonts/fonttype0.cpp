/*
 * Turns each code of a composite font into a CID through the encoding CMap, then takes the width
 * from the descendant font and the glyph or Unicode value from the CID. The constructor fetches
 * the descendant, the encoding and the CIDToGIDMap bytes once; the CID-to-Unicode map waits for
 * the first query that needs it. For Unicode values the font's own ToUnicode map is asked first,
 * while InstalledGlyph asks the collection's map first and ToUnicode only when there is none.
 */
#include "pdf/fonts/fonttype0.h"

#include <cmath>

#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/stream.h"

namespace Velmora::Mosk::DAL::Helpers {
namespace {

// One unit as it is; a known ligature as its single character; else the first unit. An
// empty text is ERR_WRONG_PARAM.
std::uint16_t Fold(const WString& text) {
  if (text.size() == 1) return text[0];
  std::uint16_t single = 0;
  if (BasicFont::UnicodeMultipleToSingle(std::u16string_view(text.data(), text.size()), single)) return single;
  return text[0];
}

// A NaN or an infinity becomes 0, so that GetWidth returns only finite numbers.
double Finite(double value) { return std::isfinite(value) ? value : 0; }

}  // namespace

FontType0::FontType0(CMapsPtr cmaps, std::string_view systemFontName, std::string_view systemFontPath,
                     UseCounterPtr useCounter, const FontDictionaryPtr& font, FreeType::LibraryPtr library)
    : BasicFont(std::move(cmaps), systemFontName, systemFontPath, std::move(useCounter), font, std::move(library)) {
  Sarn::Memory::AutoLockPtr lock(font_);
  descendant_ = font_->DescendantFonts[0];
  encoding_ = MakeEncoding();
  if (descendant_->CIDToGIDMapStream.IsNotNull()) {
    // Kept apart from the bytes: an empty stream is still a map, one in which every CID has glyph
    // 0, while no stream at all means that the CID is the glyph index.
    hasCIDToGIDStream_ = true;
    cidToGID_ = descendant_->CIDToGIDMapStream->Data;
  }
}

std::shared_ptr<EncodingCMap> FontType0::MakeEncoding() { return cmaps_->CreateEncodingCMaps(font_); }

std::shared_ptr<CIDToUnicodeCMap> FontType0::MakeCIDToUnicode() {
  Sarn::Memory::AutoLockPtr lock(font_);
  try {
    return cmaps_->CreateCIDToUnicodeCMaps(font_, encoding_);
  } catch (const Error& e) {
    // A descendant without a usable CIDSystemInfo names no collection: no map, as for a
    // collection that has none. The font still draws and measures.
    if (e.GetCode() != ERR_PDF_SYNTAX) throw;
  }
  return nullptr;
}

const std::shared_ptr<CIDToUnicodeCMap>& FontType0::GetCIDToUnicode() {
  // The flag, not the pointer, tells whether the map was tried, because null is a valid answer and
  // would otherwise be worked out on every call. If making the map throws, the flag stays false
  // and the next query tries again.
  if (!cidToUnicodeMade_) {
    cidToUnicode_ = MakeCIDToUnicode();
    cidToUnicodeMade_ = true;
  }
  return cidToUnicode_;
}

FontType0::~FontType0() {
  cidToUnicode_.reset();
  encoding_.reset();
}

std::uint32_t FontType0::CIDOf(std::string_view code) const {
  std::int32_t length = 0;
  std::uint32_t cid = 0;
  encoding_->CharCode2CID(code, length, cid);
  return cid;
}

std::int32_t FontType0::GetCharCodeSize(std::string_view code) {
  Stamp();
  return encoding_->GetCharCodeSize(code);
}

std::uint16_t FontType0::GetUCS2Code(std::string_view code) {
  Stamp();
  if (toUnicode_) {
    try {
      std::int32_t length = 0;
      WString text;
      toUnicode_->CharCode2Unicode(code, length, text);
      // Fold is inside the try too, so a code mapped to an empty text also falls through to its
      // CID.
      return Fold(text);
    } catch (...) {
      // Not in the ToUnicode map: the CID decides.
    }
  }
  const std::uint32_t cid = CIDOf(code);
  const auto& cidToUnicode = GetCIDToUnicode();
  // Without a collection the CID itself is the answer, cut to 16 bits.
  if (!cidToUnicode) return static_cast<std::uint16_t>(cid);
  WString text;
  cidToUnicode->CID2Unicode(cid, text);
  return Fold(text);
}

std::int32_t FontType0::GetCharCode(std::u16string_view text, String& code) {
  Stamp();
  code.clear();
  std::int32_t units = 0;
  // A ToUnicode map settles the answer alone: the CID route below is not tried when it finds
  // nothing.
  if (toUnicode_) {
    toUnicode_->Unicode2CharCode(text, units, code);
    return units;
  }
  std::int32_t cid = 0;
  if (const auto& cidToUnicode = GetCIDToUnicode()) {
    cidToUnicode->Unicode2CID(text, units, cid);
  } else if (!text.empty()) {
    // The first unit is taken as the CID and one unit is reported as used. Empty text leaves both
    // at 0, and the code of CID 0 is looked up.
    cid = text[0];
    units = 1;
  }
  encoding_->CID2CharCode(static_cast<std::uint32_t>(cid), code);
  return units;
}

double FontType0::GetWidth(std::string_view code) {
  Stamp();
  const std::uint32_t cid = CIDOf(code);
  // Widths are stored in thousandths: 500 gives 0.5. In vertical writing the result is the
  // vertical advance, so a DW2 second value of -1000 gives -1.
  if (encoding_->IsHorizontal()) return Finite(descendant_->GetWidth(cid) / 1000);
  if (const auto* metrics = descendant_->FindVerticalMetrics(cid)) return Finite(metrics->W1y / 1000);
  return Finite(descendant_->DW2[1] / 1000);
}

bool FontType0::IsHorizontal() {
  Stamp();
  return encoding_->IsHorizontal();
}

std::uint32_t FontType0::InstalledGlyph(std::string_view code, std::uint32_t cid, bool indexOfCID) {
  // With indexOfCID the CID is looked up as a character code in the face's current map; without it
  // the CID is itself the glyph index.
  const std::uint32_t fallback = indexOfCID ? face_->GetCharIndex(cid) : cid;
  if (const auto& cidToUnicode = GetCIDToUnicode()) {
    WString text;
    cidToUnicode->CID2Unicode(cid, text);
    return face_->GetCharIndex(Fold(text));
  }
  if (toUnicode_) {
    try {
      std::int32_t length = 0;
      WString text;
      toUnicode_->CharCode2Unicode(code, length, text);
      return face_->GetCharIndex(Fold(text));
    } catch (...) {
      return fallback;
    }
  }
  return fallback;
}

std::uint32_t FontType0::GetGID(std::string_view code) {
  if (code.empty()) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::FontType0::GetGID", __LINE__);
  Stamp();
  const std::uint32_t cid = CIDOf(code);
  if (descendant_->CIDFontType == Sarn::Dictionary_CID_Font::kCIDFontType2) {
    if (!embedded_) return InstalledGlyph(code, cid, false);
    if (!hasCIDToGIDStream_) return cid;
    // The bound in 64 bits, so that a CID of 2^31 or more cannot wrap into the map; a CID
    // past its end has no glyph.
    const std::uint64_t at = std::uint64_t{cid} * 2;
    // Each entry is two bytes, high byte first: CID 5 reads bytes 10 and 11, and 0x01 0x2C there
    // give glyph 300. A map of 10 bytes ends before that entry, so CID 5 gets 0.
    if (at + 2 > cidToGID_.size()) return 0;
    return (std::uint32_t{static_cast<std::uint8_t>(cidToGID_[at])} << 8) |
           static_cast<std::uint8_t>(cidToGID_[at + 1]);
  }
  if (embedded_) return cid;
  return InstalledGlyph(code, cid, true);
}

}  // namespace Velmora::Mosk::DAL::Helpers
