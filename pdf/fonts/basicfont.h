#pragma once
// The common base of the font helpers. One helper stands for one font dictionary of a
// document and answers, for the character codes of that font, what text drawing and text
// extraction ask: how many bytes a code takes, which Unicode character it shows, which glyph
// draws it, how wide it is, its glyph name or Type 3 glyph procedure.
//
// The constructor finds the font descriptor, opens the font program (the embedded one, or
// else the installed font file the caller names) as a FreeType face, settles the font's
// name and reads its ToUnicode CMap. A damaged embedded program is passed over for the
// installed file; a missing or unreadable installed file fails the constructor.
//
// Every query on the text path stamps the helper's last use from a counter that all helpers
// of a document share; the document's font cache drops the least recently used helper first.
// A helper takes no lock: the helpers of one document are used by one thread at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "pdf/fonts/cmaps.h"
#include "pdf/fonts/freetype.h"
#include "pdf/memory.h"
#include "pdf/string.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {
class Dictionary_Font;
class Dictionary_FontDescriptor;
namespace Content {
class Operators;
}
}  // namespace Velmora::Mosk::Sarn

namespace Velmora::Mosk::DAL::Helpers {

using UseCounterPtr = std::shared_ptr<std::uint64_t>;
using CMapsPtr = std::shared_ptr<CMaps>;
using FontDictionaryPtr = Sarn::SwapablePtr<Sarn::Dictionary_Font>;
using GlyphProcedurePtr = std::shared_ptr<Sarn::Content::Operators>;

class BasicFont : public Memory::MemCountable, public std::enable_shared_from_this<BasicFont> {
 public:
  // `cmaps`: the document's CMap cache; `systemFontName` and `systemFontPath`: the installed
  // font chosen for this font (the path may be empty when the font embeds a usable
  // program); `useCounter`: the counter shared by the document's helpers. An empty
  // counter, font or library is ERR_WRONG_PARAM; a Type 0 font without exactly one
  // descendant ERR_PDF_RESOURCE_DAMAGED.
  BasicFont(CMapsPtr cmaps, std::string_view systemFontName, std::string_view systemFontPath,
            UseCounterPtr useCounter, const FontDictionaryPtr& font, FreeType::LibraryPtr library);
  virtual ~BasicFont();
  BasicFont(const BasicFont&) = delete;
  BasicFont& operator=(const BasicFont&) = delete;

  // The number of bytes of the code at the start of `code`.
  virtual std::int32_t GetCharCodeSize(std::string_view code) = 0;
  // The Unicode value of the code at the start of `code`; 0 when unknown.
  virtual std::uint16_t GetUCS2Code(std::string_view code) = 0;
  // Writes the code of the character(s) at the start of `text`; gives how many UTF-16 units
  // that code stands for.
  virtual std::int32_t GetCharCode(std::u16string_view text, Mosk::String& code) = 0;
  // The advance of the code at the start of `code`, in text space units (glyph units / 1000).
  virtual double GetWidth(std::string_view code) = 0;
  virtual bool IsHorizontal() = 0;
  // The installed font chosen for this font. A helper made without one (its font embeds a
  // usable program) asks the lookup given by SetSystemFontLookup on the first call.
  virtual void GetSystemFontInfo(Mosk::String& name, Mosk::String& path);
  // Gives the helper a way to find its installed font when first asked for it, for helpers
  // made without one; a helper that has one ignores it.
  void SetSystemFontLookup(std::function<void(Mosk::String& name, Mosk::String& path)> lookup) {
    systemFontLookup_ = std::move(lookup);
  }
  // The font program's face; null when there is none.
  virtual FreeType::FacePtr GetFace();
  // The glyph index in the face of the code at the start of `code`.
  virtual std::uint32_t GetGID(std::string_view code) = 0;
  // The glyph name of a code; ERR_OBJ_NOT_SUPPORTED_OPERATION for helpers without names.
  virtual Mosk::String GetCharName(std::string_view code);
  // The glyph procedure of a Type 3 code; ERR_OBJ_NOT_SUPPORTED_OPERATION for other fonts.
  virtual GlyphProcedurePtr GetCharProc(std::string_view code);
  // True, with its characters in `text`, when the code at the start of `code` stands for
  // several characters that no single Unicode value does (the ToUnicode map's "Th" or a
  // cluster of an Indic script, a glyph named by its components as "T_h"); GetUCS2Code then
  // gives the first of them. False, `text` untouched, otherwise.
  virtual bool GetUnicodeText(std::string_view code, WString& text);

  // 0 Type1, 1 MMType1, 2 TrueType, 3 Type3, 4 Type0.
  std::int32_t GetFontType();
  Mosk::String GetFontName();
  // True for a name with "ZapfDingbats" or "Symbol" in it, else when the descriptor's
  // Flags lack the Nonsymbolic bit; false without a descriptor.
  bool IsSymbolic();
  bool IsEmbedded() const { return embedded_; }
  // The font dictionary this helper stands for.
  const FontDictionaryPtr& GetFontDictionary() const { return font_; }
  std::uint64_t GetLastUse() const { return lastUse_; }
  const std::shared_ptr<ToUnicodeCMap>& GetToUnicode() const { return toUnicode_; }

  // BaseFont, else the descriptor's FontName (for a Type 0 font those of its descendant,
  // then its own BaseFont); a subset prefix is kept.
  static Mosk::String GetBaseFontName(const FontDictionaryPtr& font);
  // The ligature character whose letters are exactly `text` ("ffi" gives U+FB03).
  static bool UnicodeMultipleToSingle(std::u16string_view text, std::uint16_t& single);
  // The letters of the ligature character `single`, replacing `text`.
  static bool UnicodeSingleToMultiple(std::uint16_t single, WString& text);

 protected:
  void Stamp();
  // The font's ToUnicode CMap chain from the document's CMap cache; null when it has none.
  std::shared_ptr<ToUnicodeCMap> MakeToUnicode();
  // IsSymbolic without stamping.
  bool Symbolic() const;
  const Mosk::String& BaseFontName() const { return baseFontName_; }

  FontDictionaryPtr font_;
  Sarn::SwapablePtr<Sarn::Dictionary_FontDescriptor> descriptor_;
  UseCounterPtr useCounter_;
  std::uint64_t lastUse_ = 0;
  FreeType::LibraryPtr library_;
  CMapsPtr cmaps_;
  Mosk::String systemFontName_;
  Mosk::String systemFontPath_;
  std::function<void(Mosk::String& name, Mosk::String& path)> systemFontLookup_;
  Mosk::String fontProgram_;
  FreeType::FacePtr face_;
  bool embedded_ = false;
  Mosk::String baseFontName_;
  std::shared_ptr<ToUnicodeCMap> toUnicode_;
  std::int32_t fontType_ = 0;
};

using BasicFontPtr = std::shared_ptr<BasicFont>;

}  // namespace Velmora::Mosk::DAL::Helpers
