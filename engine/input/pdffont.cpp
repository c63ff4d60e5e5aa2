/*
 * Turns a PDF font dictionary and its library font into the name, style flags and installed face
 * names used for conversion, then answers questions about character codes. The constructor works
 * in a fixed order: name and descriptor flags first, then the face matching, which is handed this
 * object, then the corrections that compare the document name with the matched face. The code
 * queries reject empty input and turn library errors into fixed fallback values.
 */
#include "engine/input/pdffont.h"

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/input/fontenum.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/dictionarycidfont.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryfontdescriptor.h"

namespace Velmora::Tolk::PDF {

namespace {

bool Contains(std::u16string_view text, std::u16string_view part) {
  return text.find(part) != std::u16string_view::npos;
}

}  // namespace

Font::Font(const Options& options, Mosk::DAL::Helpers::FontDictionaryPtr dictionary_,
           Mosk::DAL::Helpers::BasicFontPtr basicFont_)
    : dictionary(std::move(dictionary_)), basicFont(std::move(basicFont_)) {
  if (dictionary.IsNull() || !basicFont)
    throw Error("Velmora::Tolk::PDF::Font::Font", ERR_WRONG_PARAM, __LINE__);

  {
    // The dictionary stays locked only while its fields are read; name and flags are members, so
    // the matching below runs without the lock.
    Mosk::Sarn::Memory::AutoLockPtr lock(dictionary);
    Mosk::Sarn::SwapablePtr<Mosk::Sarn::Dictionary_FontDescriptor> descriptor = dictionary->FontDescriptor;
    if (dictionary->FontType == Mosk::Sarn::Dictionary_Font::kType3) hasOwnSize = 0;
    // A composite font keeps its descriptor on the descendant font, so the first descendant's is
    // used. Without one the handle stays null and the flags keep their defaults.
    if (dictionary->FontType == Mosk::Sarn::Dictionary_Font::kType0) {
      descriptor = {};
      if (!dictionary->DescendantFonts.empty() && !dictionary->DescendantFonts[0].IsNull())
        descriptor = dictionary->DescendantFonts[0]->FontDescriptor;
    }

    name = StrToWStr(basicFont->GetFontName());
    if (name.empty()) name = u"Times New Roman";

    if (!descriptor.IsNull()) {
      const std::uint32_t flags = descriptor->Flags;
      isFixedPitch = (flags & 1) != 0;
      isSerif = (flags & 2) != 0;
      isScript = (flags & 8) != 0;
      isItalic = (flags & 64) != 0;
      // Bit 32 marks a nonsymbolic font, so the test is inverted: flags of 34 give serif and not
      // symbolic, flags of 4 give symbolic.
      isSymbolic = (flags & 32) == 0;
    }
  }

  // The best match is searched only when the name mapping returns false; the fallback names are
  // always searched.
  if (!FontEnum_MapFontName(name, options.GetKeepOrigFontNames(), systemFontName, systemFontName2,
                            systemFontName3))
    FontEnum_GetBestMatch(this, false, systemFontName, systemFontName2, systemFontName3);
  FontEnum_GetBestMatch(this, true, fallbackFontName, fallbackFontName2, fallbackFontName3);

  if (Contains(name, u"ZapfDingbats")) isSymbolic = 1;
  // Bold is set only when the matched face doesn't already carry the weight: "Arial-Bold" matched
  // to "Arial" sets it, matched to "Arial Bold" does not.
  if (Contains(name, u"Bold") && !Contains(systemFontName, u"Bold")) {
    isBold = 1;
  } else if (Contains(name, u"Semibold") && !Contains(systemFontName, u"Bold")) {
    // The search is case-sensitive, so "Semibold" isn't caught by the "Bold" test above.
    isBold = 1;
  } else if (Contains(name, u"Black") && !Contains(systemFontName, u"Black")) {
    isBold = 1;
  }
}

Font::~Font() = default;

std::int32_t Font::GetCharCodeSize(std::string_view codes) const {
  if (codes.empty()) throw Error("Velmora::Tolk::PDF::Font::GetCharCodeSize", ERR_WRONG_PARAM, __LINE__);
  try {
    return basicFont->GetCharCodeSize(codes);
  } catch (const Mosk::Error&) {
    return 0;
  }
}

double Font::GetCharWidth_(std::string_view codes) const {
  if (codes.empty()) throw Error("Velmora::Tolk::PDF::Font::GetCharWidth_", ERR_WRONG_PARAM, __LINE__);
  try {
    return basicFont->GetWidth(codes);
  } catch (const Mosk::Error&) {
    return 1.0;
  }
}

std::uint16_t Font::GetUnicodeValue(std::string_view codes) const {
  if (codes.empty()) throw Error("Velmora::Tolk::PDF::Font::GetUnicodeValue", ERR_WRONG_PARAM, __LINE__);
  std::uint16_t value = 0;
  try {
    value = basicFont->GetUCS2Code(codes);
  } catch (const Mosk::Error&) {
    return 0;
  }
  const std::int32_t kind = basicFont->GetFontType();
  if (kind != Mosk::Sarn::Dictionary_Font::kType1 && kind != Mosk::Sarn::Dictionary_Font::kMMType1)
    return value;
  // Two fonts whose glyph names are known to carry the wrong value; no other font needs its
  // glyph names read.
  const bool calibri = name == u"DENBOP+Calibri";
  // This matches any name containing the text, subset prefix included, while the other font must
  // match exactly.
  const bool mathPi = Contains(name, u"MathematicalPi-One");
  if (!calibri && !mathPi) return value;
  const Mosk::String glyphName = basicFont->GetCharName(codes);
  if (calibri && glyphName == "g882") value = 45;
  if (mathPi && glyphName == "H11004") value = 247;
  return value;
}

bool Font::GetUnicodeText(std::string_view codes, Mosk::WString& text) const {
  if (codes.empty()) throw Error("Velmora::Tolk::PDF::Font::GetUnicodeText", ERR_WRONG_PARAM, __LINE__);
  try {
    return basicFont->GetUnicodeText(codes, text);
  } catch (const Mosk::Error&) {
    return false;
  }
}

}  // namespace Velmora::Tolk::PDF
