/*
 * Builds the width, Unicode value and glyph procedure of all 256 codes in the constructor, so that
 * GetCharProc is a plain table read by the code's first byte. The code leads to a glyph name, the
 * name to a CharProcs stream, and the stream to a parsed operator list. An error while parsing any
 * used stream leaves no helper at all.
 */
#include "pdf/fonts/fonttype3.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

#include "pdf/content/operators.h"
#include "pdf/error.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/stream.h"

namespace Velmora::Mosk::DAL::Helpers {

FontType3::FontType3(CMapsPtr cmaps, std::string_view systemFontName, std::string_view systemFontPath,
                     UseCounterPtr useCounter, const FontDictionaryPtr& font, FreeType::LibraryPtr library)
    : SimpleFont(std::move(cmaps), systemFontName, systemFontPath, std::move(useCounter), font, std::move(library)) {
  Sarn::Memory::AutoLockPtr lock(font_);
  if (font_->CharProcs.empty())
    throw Error(ERR_PDF_RESOURCE_DAMAGED, "Velmora::Mosk::DAL::Helpers::FontType3::FontType3", __LINE__);
  // |FontMatrix[0]| scales glyph units to text space; a product past the range of doubles
  // is no width at all.
  const double scale = std::fabs(font_->FontMatrix[0]);
  // Procedures already parsed, by the stream they came from: codes that share a glyph
  // share its list.
  std::map<std::pair<std::int64_t, std::uintptr_t>, GlyphProcedurePtr> parsed;
  COS::EncodingSettings inlineImages;
  inlineImages.imageCompressionMode = 1;
  inlineImages.imageQuality = 100;
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<std::uint8_t>(c);
    const String name = NameOf(code, false);
    CodeEntry& entry = codes_[code];
    // A width of 500 with FontMatrix[0] of 0.001 gives 0.5, and so does -0.001, since the sign is
    // dropped.
    const double width = WidthOf(code, 0, false) * scale;
    entry.width = std::isfinite(width) ? width : 0;
    entry.unicode = UnicodeOf(code, name);
    entry.glyph = 0;
    // Width and Unicode value are already stored here, so a code without a name or procedure still
    // measures and only has nothing to draw.
    if (name.empty()) continue;
    const auto found = font_->CharProcs.find(std::string_view(name.data(), name.size()));
    if (found == font_->CharProcs.end() || found->second.IsNull()) continue;
    // The -1 in the key of a direct stream keeps its address from being taken for the generation
    // of an indirect one.
    const Sarn::SwapablePtr<Sarn::Stream>& stream = found->second;
    // Indirect streams by object number, direct ones by address.
    const std::pair<std::int64_t, std::uintptr_t> identity =
        stream.IsIndirect() ? std::make_pair(stream.GetObjNum(), std::uintptr_t{stream.GetGenNum()})
                            : std::make_pair(std::int64_t{-1}, reinterpret_cast<std::uintptr_t>(&*stream));
    // The first visit inserts a null pointer, and filling it through this reference also fills the
    // map for later codes.
    GlyphProcedurePtr& procedure = parsed[identity];
    if (!procedure) {
      procedure = std::make_shared<Sarn::Content::Operators>(inlineImages, 7);
      // The buffer is given the address of this copy, so the copy must stay alive while Load
      // reads.
      const String data = stream->Data;
      procedure->Load(std::make_shared<IO::ConstStringBuffer>(&data));
    }
    procedures_[code] = procedure;
  }
}

FreeType::FacePtr FontType3::GetFace() {
  throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, "Velmora::Mosk::DAL::Helpers::FontType3::GetFace", __LINE__);
}

std::uint32_t FontType3::GetGID(std::string_view) {
  throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, "Velmora::Mosk::DAL::Helpers::FontType3::GetGID", __LINE__);
}

GlyphProcedurePtr FontType3::GetCharProc(std::string_view code) {
  static const char* const kFunction = "Velmora::Mosk::DAL::Helpers::FontType3::GetCharProc";
  if (code.empty()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  Stamp();
  const auto byte = static_cast<std::uint8_t>(code[0]);
  // A null entry means that the code has no name or that CharProcs has no stream for it; callers
  // get the error and never a null list.
  if (!procedures_[byte]) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__, byte);
  return procedures_[byte];
}

}  // namespace Velmora::Mosk::DAL::Helpers
