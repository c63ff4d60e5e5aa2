#pragma once
// The map from a font's character codes to Unicode text, read from a ToUnicode stream or, as
// a usecmap parent, from a predefined CMap. Its reading is tolerant: text the strict pass
// cannot read is read again from the first mapping section on.
#include <cstdint>
#include <memory>
#include <string_view>

#include "pdf/fonts/basiccmap.h"
#include "pdf/fonts/bfmappings.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {
class Stream_Font_ToUnicode;
}  // namespace Velmora::Mosk::Sarn

namespace Velmora::Mosk::DAL::Helpers {

class ToUnicodeCMap : public BasicCMap {
 public:
  ToUnicodeCMap() = default;

  // Reads CMap text; falls back to LoadDamaged when the strict pass fails.
  // ERR_PDF_RESOURCE_DAMAGED when both fail.
  void Load(const IO::InputStreamPtr& stream);
  // The same over the decoded bytes of a ToUnicode stream.
  void Load(const Mosk::String& decodedBytes);
  // The same over the data of a typed ToUnicode stream, pinned while it is read. An empty
  // handle is ERR_WRONG_PARAM.
  void Load(const Sarn::SwapablePtr<Sarn::Stream_Font_ToUnicode>& stream);
  // The lenient pass alone: reads from the first code space or mapping section, ignoring
  // usecmap.
  void LoadDamaged(const IO::InputStreamPtr& stream);
  // A predefined CMap: "Adobe-Identity-UCS2" from memory, any other name from the data
  // folders. Empty name: ERR_WRONG_PARAM; not found: ERR_OBJECT_NOT_FOUND.
  void LoadStandard(std::string_view name);

  // The Unicode text of the code at the start of `bytes`, and in `codeLength` the number of
  // bytes it takes. `codeLength` in: 0, or the only code length bf chars are taken at.
  // ERR_CANNOT_MAP_CHARACTER when nothing in the chain maps it; `codeLength` is then the
  // length of the code space range that holds it, when one does.
  void CharCode2Unicode(std::string_view bytes, std::int32_t& codeLength, WString& unicode) const;
  // The same lookup answering false, instead of ERR_CANNOT_MAP_CHARACTER, when nothing in the
  // chain maps the code: a simple font asks for each of its 256 codes when it is loaded, and
  // most of them are unmapped (the other errors are still thrown).
  bool FindUnicode(std::string_view bytes, std::int32_t& codeLength, WString& unicode) const;
  // The code whose destination `text` starts with, and the number of units it covers.
  void Unicode2CharCode(std::u16string_view text, std::int32_t& units, Mosk::String& code) const;

  // Replaces the usecmap parent; a parent whose chain leads back here or grows too long is
  // ERR_PDF_RESOURCE_DAMAGED.
  void SetUseCMap(std::shared_ptr<ToUnicodeCMap> parent);
  const std::shared_ptr<ToUnicodeCMap>& GetUseCMap() const { return parent_; }
  const BFMappings& GetMappings() const { return mappings_; }

  // Internal: the loads with the chain of predefined CMaps being loaded.
  void Load(const IO::InputStreamPtr& stream, CMapLoadChain& chain);
  void LoadStandard(std::string_view name, CMapLoadChain& chain);

 private:
  void FirstPass(const IO::InputStreamPtr& stream, CMapLoadChain& chain);

  BFMappings mappings_;
  std::shared_ptr<ToUnicodeCMap> parent_;
};

}  // namespace Velmora::Mosk::DAL::Helpers
