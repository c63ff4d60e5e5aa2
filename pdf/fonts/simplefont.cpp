/*
 * Settles which base encoding a single-byte font uses and supplies the steps that turn a byte code
 * into a glyph name, a width and a Unicode value. The constructor here picks baseEncoding_ but
 * leaves codes_ zeroed for a derived constructor to fill; the queries then read it by the first
 * byte of the code. UnicodeOf also fills texts_, which GetUnicodeText reads when the ToUnicode map
 * has no answer. The way from Unicode to a code goes through the ToUnicode map when there is one
 * and otherwise scans codes_.
 */
#include "pdf/fonts/simplefont.h"

#include <cmath>

#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/dictionaryencoding.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryfontdescriptor.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL::Helpers {
namespace {

constexpr const char* kSimplefontConstructor = "Velmora::Mosk::DAL::Helpers::SimpleFont::SimpleFont";

using Util::Contains;

// The value the glyph lists give `name`, else the value it spells ("uni0041"); 0 for neither.
std::uint16_t ListedValue(std::string_view name, bool dingbats) {
  std::uint16_t value = 0;
  // The order decides when lists disagree: the ZapfDingbats list goes first, but for such fonts
  // only. A miss sets value to 0, so nothing carries over to the next list.
  if ((dingbats && GlyphName2Code(name, ZapfDingbatsGlyphListTable, value)) ||
      GlyphName2Code(name, GlyphListTable, value) || GlyphName2Code(name, SymbolExtraGlyphListTable, value) ||
      GlyphName2Code(name, ExtraGlyphListTable, value))
    return value;
  std::uint32_t spelled = 0;
  // Values beyond 16 bits do not fit the result, so "u1F600" counts as naming nothing.
  if (UnicodeOfGlyphName(name, spelled) && spelled <= 0xFFFF) return static_cast<std::uint16_t>(spelled);
  return 0;
}

// The characters of a name made of glyph names joined by underscores, a variant suffix
// after a period left out: "f_f_i" gives "ffi", "T_h.alt" "Th". False for a name without an
// underscore, an empty part or a part that names no character.
bool ComponentLetters(std::string_view name, bool dingbats, WString& letters) {
  name = name.substr(0, name.find('.'));
  if (name.find('_') == std::string_view::npos) return false;
  letters.clear();
  for (;;) {
    const std::size_t end = name.find('_');
    const std::uint16_t value = ListedValue(name.substr(0, end), dingbats);
    // Also ends the walk for an empty part, as in "f__i", since an empty name has no value.
    // letters may then hold the parts already read.
    if (value == 0) return false;
    letters.push_back(static_cast<char16_t>(value));
    if (end == std::string_view::npos) return true;
    name.remove_prefix(end + 1);
  }
}

}  // namespace

SimpleFont::SimpleFont(CMapsPtr cmaps, std::string_view systemFontName, std::string_view systemFontPath,
                       UseCounterPtr useCounter, const FontDictionaryPtr& font, FreeType::LibraryPtr library)
    : BasicFont(std::move(cmaps), systemFontName, systemFontPath, std::move(useCounter), font, std::move(library)) {
  // Keeps the font dictionary in memory while references into it, such as name, are in use.
  Sarn::Memory::AutoLockPtr lock(font_);
  const String& name = font_->EncodingName;
  if (!name.empty() && name != "NULL" && name != "null") {
    if (name == "MacRomanEncoding") {
      baseEncoding_ = kMacRoman;
    } else if (name == "WinAnsiEncoding") {
      baseEncoding_ = kWinAnsi;
    } else if (name == "MacExpertEncoding") {
      baseEncoding_ = kMacExpert;
    } else if (name == "PDFDocEncoding") {
      baseEncoding_ = kPDFDoc;
    } else if (name == "StandardEncoding" || name == "SymbolSetEncoding") {
      baseEncoding_ = kStandard;
    } else {
      throw Error(ERR_PDF_SYNTAX, kSimplefontConstructor, __LINE__, 0, std::string(name.data(), name.size()));
    }
    return;
  }
  String base;
  if (font_->EncodingDictionary.IsNotNull() && font_->EncodingDictionary->BaseEncoding.IsNotNull())
    base = font_->EncodingDictionary->BaseEncoding->Value;
  // StandardEncoding as a base is handled like a missing one: a ZapfDingbats font gets its own
  // table, a font neither embedded nor symbolic gets the standard one, and the rest keep kBuiltIn,
  // for which BaseEncodingTable gives null.
  if (base.empty() || base == "StandardEncoding") {
    if (Contains(baseFontName_, "ZapfDingbats")) {
      baseEncoding_ = kZapfDingbats;
    } else if (!embedded_) {
      if (!Symbolic()) baseEncoding_ = kStandard;
    }
    return;
  }
  if (base == "MacRomanEncoding") {
    baseEncoding_ = kMacRoman;
  } else if (base == "WinAnsiEncoding") {
    baseEncoding_ = kWinAnsi;
  } else if (base == "MacExpertEncoding") {
    baseEncoding_ = kMacExpert;
  } else {
    throw Error(ERR_PDF_SYNTAX, kSimplefontConstructor, __LINE__, 0, std::string(base.data(), base.size()));
  }
}

const NameCodeTable* SimpleFont::BaseEncodingTable(bool withPDFDoc) const {
  switch (baseEncoding_) {
    case kStandard:
      return &StandardEncodingTable;
    case kMacRoman:
      return &MacRomanEncodingTable;
    case kWinAnsi:
      return &WinAnsiEncodingTable;
    case kMacExpert:
      return &MacExpertEncodingTable;
    case kPDFDoc:
      return withPDFDoc ? &PDFDocEncodingTable : nullptr;
    case kZapfDingbats:
      return &ZapfDingbatsEncodingTable;
    default:
      return nullptr;
  }
}

bool SimpleFont::HasDifference(std::uint8_t code, String& name) const {
  if (font_->EncodingDictionary.IsNull() || font_->EncodingDictionary->Differences.IsNull()) return false;
  const auto& differences = font_->EncodingDictionary->Differences->Differences;
  const auto found = differences.find(code);
  if (found == differences.end()) return false;
  name = found->second;
  return true;
}

String SimpleFont::NameOf(std::uint8_t code, bool withPDFDoc) const {
  String name;
  // A difference ends the search whatever name it gives, so one to ".notdef" hides the base
  // encoding's name for that code.
  if (HasDifference(code, name)) return name;
  if (const NameCodeTable* table = BaseEncodingTable(withPDFDoc)) {
    if (Code2GlyphName(*table, code, name)) return name;
    name.clear();
  }
  if (code > 32 && baseEncoding_ == kWinAnsi) return "bullet";
  return String();
}

double SimpleFont::WidthOf(std::uint8_t code, std::int32_t glyph, bool useAdvance) {
  const auto& widths = font_->Widths;
  const std::uint8_t first = font_->FirstChar;
  const std::uint8_t last = font_->LastChar;
  double width = 0;
  // Widths starts at FirstChar: with FirstChar 32, code 65 reads entry 33. The size check covers
  // an array shorter than the FirstChar to LastChar range, whose missing codes go on to
  // MissingWidth.
  if (!widths.empty() && first <= last && first <= code && code <= last &&
      static_cast<std::size_t>(code - first) < widths.size()) {
    width = widths[code - first];
  } else if (descriptor_.IsNotNull() && descriptor_->MissingWidth.IsNotNull()) {
    width = descriptor_->MissingWidth->ToDouble();
  } else if (useAdvance && glyph != 0 && face_) {
    // GetGlyphHorAdvance answers in ems and the widths are in thousandths of one, so 0.5 becomes
    // 500.
    width = face_->GetGlyphHorAdvance(static_cast<std::uint32_t>(glyph)) * 1000;
  }
  return std::isfinite(width) ? width : 0;
}

std::uint16_t SimpleFont::UnicodeOf(std::uint8_t code, const String& name,
                                    std::uint16_t (*extraRule)(const String& name)) {
  std::uint16_t value = 0;
  if (toUnicode_) {
    const char byte = static_cast<char>(code);
    std::int32_t length = 1;
    WString text;
    if (toUnicode_->FindUnicode(std::string_view(&byte, 1), length, text)) {
      // Several characters are folded into one where a single character stands for them; otherwise
      // the first one becomes the value.
      if (text.size() == 1) {
        value = text[0];
      } else if (!UnicodeMultipleToSingle(std::u16string_view(text.data(), text.size()), value)) {
        value = text[0];
      }
    }
  }
  // Reached when the ToUnicode map has no entry for the code or gives 0.
  if (value == 0 && !name.empty() && name != ".notdef") {
    const bool dingbats = Contains(baseFontName_, "ZapfDingbats");
    value = ListedValue(name, dingbats);
    if (value != 0) return value;
    WString letters;
    if (ComponentLetters(name, dingbats, letters)) {
      if (!UnicodeMultipleToSingle(std::u16string_view(letters.data(), letters.size()), value)) {
        // The first letter must be read before the move gives letters away. If "T_h" has no single
        // character, the value is 'T' and texts_ keeps "Th".
        value = letters[0];
        texts_[code] = std::move(letters);
      }
    } else if (extraRule != nullptr) {
      value = extraRule(name);
    }
  }
  // A code whose name leads nowhere, or that has no name, stands for itself, so 0x41 gives 'A';
  // ".notdef" keeps 0.
  if (value == 0 && name != ".notdef") value = code;
  return value;
}

std::int32_t SimpleFont::GetCharCodeSize(std::string_view) {
  Stamp();
  return 1;
}

std::uint16_t SimpleFont::GetUCS2Code(std::string_view code) {
  if (code.empty()) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::SimpleFont::GetUCS2Code", __LINE__);
  Stamp();
  // The cast matters where char is signed: byte 0xE9 would otherwise become index -23.
  return codes_[static_cast<std::uint8_t>(code[0])].unicode;
}

double SimpleFont::GetWidth(std::string_view code) {
  if (code.empty()) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::SimpleFont::GetWidth", __LINE__);
  Stamp();
  return codes_[static_cast<std::uint8_t>(code[0])].width;
}

std::uint32_t SimpleFont::GetGID(std::string_view code) {
  if (code.empty()) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::SimpleFont::GetGID", __LINE__);
  Stamp();
  return static_cast<std::uint32_t>(codes_[static_cast<std::uint8_t>(code[0])].glyph);
}

bool SimpleFont::GetUnicodeText(std::string_view code, WString& text) {
  if (code.empty()) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::SimpleFont::GetUnicodeText", __LINE__);
  Stamp();
  // The ToUnicode map's letters come first, as they do for the single value.
  if (BasicFont::GetUnicodeText(code.substr(0, 1), text)) return true;
  // UnicodeOf adds an entry only where the letters of a name have no single character, so a code
  // without one has no text to add to its single value.
  const auto found = texts_.find(static_cast<std::uint8_t>(code[0]));
  if (found == texts_.end()) return false;
  text = found->second;
  return true;
}

bool SimpleFont::IsHorizontal() {
  Stamp();
  return true;
}

std::int32_t SimpleFont::GetCharCode(std::u16string_view text, String& code) {
  static const char* const kFunction = "Velmora::Mosk::DAL::Helpers::SimpleFont::GetCharCode";
  if (text.empty()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  Stamp();
  code.clear();
  // With a ToUnicode map codes_ is not consulted: a character it does not map throws from
  // Unicode2CharCode, and units may exceed 1 when one code stands for several characters.
  if (toUnicode_) {
    std::int32_t units = 0;
    toUnicode_->Unicode2CharCode(text, units, code);
    return units;
  }
  // The code the font dictionary's encoding gives the character comes first: an embedded
  // program's own character map may put the same glyph at other codes too (a space at 9 and
  // 13 as well as 32), which other readers show through the encoding as something else.
  int fallback = -1;
  // Only the first unit of text is matched, hence the result 1. toUnicode_ is null here, so
  // IsEncoded depends on NameOf alone. The scan goes upwards, so the lowest encoded code wins and,
  // failing that, the lowest other one.
  for (int c = 0; c < 256; ++c) {
    if (codes_[c].unicode != text[0]) continue;
    if (IsEncoded(static_cast<std::uint8_t>(c))) {
      code.assign(1, static_cast<char>(c));
      return 1;
    }
    if (fallback < 0) fallback = c;
  }
  if (fallback >= 0) {
    code.assign(1, static_cast<char>(fallback));
    return 1;
  }
  throw Error(ERR_CANNOT_MAP_CHARACTER, kFunction, __LINE__, text[0]);
}

}  // namespace Velmora::Mosk::DAL::Helpers
