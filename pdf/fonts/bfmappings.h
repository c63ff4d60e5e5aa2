#pragma once
// The code-to-Unicode part shared by ToUnicode and CID-to-Unicode CMaps: bf chars and bf
// ranges in definition order with their indexes, and the reading of their sections.
#include <cstdint>
#include <string_view>

#include "pdf/fonts/basiccmap.h"

namespace Velmora::Mosk::DAL::Helpers {

class BFMappings {
 public:
  void Clear();
  // Builds the indexes; called once the sections are read.
  void Index();

  // Reads the section after "beginbfchar" / "beginbfrange".
  void ReadCharSection(CMapTextReader& reader);
  void ReadRangeSection(CMapTextReader& reader);

  // The first bf char whose code begins `bytes` (with `length` not 0: of that length).
  const BFChar* FindChar(std::string_view bytes, std::size_t length) const;
  // The first bf range that contains `bytes`.
  const BFRange* FindRange(std::string_view bytes) const;
  // The first bf char whose destination is `text`, and the first bf range that holds it.
  const BFChar* FindCharOfUnicode(std::u16string_view text) const;
  const BFRange* FindRangeOfUnicode(std::u16string_view text) const;

  const CMapVector<BFChar>& GetChars() const { return chars_; }
  const CMapVector<BFRange>& GetRanges() const { return ranges_; }

 private:
  CMapVector<BFChar> chars_;
  CMapVector<BFRange> ranges_;
  CharIndex<BFChar> charIndex_;
  RangeIndex<BFRange> rangeIndex_;
  UnicodeIndex charUnicodeIndex_;
  UnicodeRangeIndex<BFRange> rangeUnicodeIndex_;
};

// The CIDSystemInfo and ToUnicode-style main loop shared by the two bf CMap kinds: reads
// `reader` up to "endcmap", calling `onUseCMap` with the name before a "usecmap" when
// `useCMap` is set.
template <class OnUseCMap>
void ReadBFText(CMapTextReader& reader, CMapVector<CSRange>& codeSpace, BFMappings& mappings, bool useCMap,
                OnUseCMap&& onUseCMap) {
  COS::ObjectPtr previous;
  for (;;) {
    COS::ObjectPtr x = reader.Next();
    const std::string_view text = TextOf(*x);
    if (text == "usecmap") {
      if (useCMap && previous && previous->IsName()) onUseCMap(TextOf(*previous));
    } else if (text == "endcmap") {
      return;
    } else if (text == "begincodespacerange") {
      ReadCodeSpaceSection(reader, codeSpace);
    } else if (text == "beginbfchar") {
      mappings.ReadCharSection(reader);
    } else if (text == "beginbfrange") {
      mappings.ReadRangeSection(reader);
    }
    previous = std::move(x);
  }
}

// The text of the built-in "Adobe-Identity-UCS2".
extern const std::string_view kAdobeIdentityUCS2Text;

// The text of the CID-to-Unicode CMap `name`: the built-in identity map, or the predefined file.
IO::InputStreamPtr OpenUnicodeCMapText(std::string_view name, const char* function);

}  // namespace Velmora::Mosk::DAL::Helpers
