#pragma once
// The helper of composite (Type 0) fonts. The font's encoding CMap splits text into codes of
// one or more bytes and maps each to a CID of the single descendant CID font; the CID gives
// the glyph (through the CIDToGIDMap, or through Unicode for an installed font), the width
// (W and DW, or W2 and DW2 when writing vertically) and the Unicode value (ToUnicode, else
// the CID-to-Unicode map of the encoding's character collection). A CID past the end of a
// CIDToGIDMap stream has glyph 0. No per-code table is
// kept: every query goes through the CMaps the document's cache shares.
#include "pdf/fonts/basicfont.h"
#include "pdf/typed/resources/dictionarycidfont.h"

namespace Velmora::Mosk::DAL::Helpers {

class FontType0 : public BasicFont {
 public:
  FontType0(CMapsPtr cmaps, std::string_view systemFontName, std::string_view systemFontPath,
            UseCounterPtr useCounter, const FontDictionaryPtr& font, FreeType::LibraryPtr library);
  ~FontType0() override;

  std::int32_t GetCharCodeSize(std::string_view code) override;
  std::uint16_t GetUCS2Code(std::string_view code) override;
  std::int32_t GetCharCode(std::u16string_view text, String& code) override;
  double GetWidth(std::string_view code) override;
  bool IsHorizontal() override;
  std::uint32_t GetGID(std::string_view code) override;

  const std::shared_ptr<EncodingCMap>& GetEncoding() const { return encoding_; }
  // The CID-to-Unicode map of the font's character collection, built on first use (drawing
  // an embedded font never needs it); null when the collection has none, or when the font
  // names no usable collection (its CIDs then stand for themselves).
  const std::shared_ptr<CIDToUnicodeCMap>& GetCIDToUnicode();

 private:
  std::uint32_t CIDOf(std::string_view code) const;
  std::shared_ptr<EncodingCMap> MakeEncoding();
  std::shared_ptr<CIDToUnicodeCMap> MakeCIDToUnicode();
  // The glyph of an installed font's CID, through Unicode; `orCID` when neither map helps.
  std::uint32_t InstalledGlyph(std::string_view code, std::uint32_t cid, bool indexOfCID);

  Sarn::SwapablePtr<Sarn::Dictionary_CID_Font> descendant_;
  std::shared_ptr<EncodingCMap> encoding_;
  std::shared_ptr<CIDToUnicodeCMap> cidToUnicode_;
  bool cidToUnicodeMade_ = false;
  // The CIDToGIDMap stream's decoded bytes, read once; empty for Identity or none.
  String cidToGID_;
  bool hasCIDToGIDStream_ = false;
};

}  // namespace Velmora::Mosk::DAL::Helpers
