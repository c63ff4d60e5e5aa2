#include "pdf/fonts/bfmappings.h"

#include "pdf/io/membuffer.h"

namespace Velmora::Mosk::DAL::Helpers {

const std::string_view kAdobeIdentityUCS2Text =
    "%!PS-Adobe-3.0 Resource-CMap\n"
    "/CIDInit /ProcSet findresource begin\n"
    "12 dict begin\n"
    "begincmap\n"
    "/CIDSystemInfo 3 dict dup begin\n"
    "  /Registry (Adobe) def\n"
    "  /Ordering (Adobe_Identity_0) def\n"
    "  /Supplement 0 def\n"
    "end def\n"
    "/CMapName /Adobe-Identity-UCS2 def\n"
    "/CMapType 1 def\n"
    "1 begincodespacerange\n"
    "<0000> <FFFF>\n"
    "endcodespacerange\n"
    "1 beginbfrange\n"
    "<0000> <FFFF> <0000>\n"
    "endbfrange\n"
    "endcmap\n"
    "CMapName currentdict /CMap defineresource pop\n"
    "end\n"
    "end\n";

void BFMappings::Clear() {
  chars_.clear();
  ranges_.clear();
  Index();
}

void BFMappings::Index() {
  charIndex_.Build(chars_);
  rangeIndex_.Build(ranges_);
  charUnicodeIndex_.Clear();
  for (std::uint32_t i = 0; i < chars_.size(); ++i) charUnicodeIndex_.Add(chars_[i].GetUnicode(), i);
  rangeUnicodeIndex_.Build(ranges_);
}

namespace {

// Adds one entry made by `make`; an entry its constructor refuses (an empty code or
// destination, ends out of order) is left out and the rest of the map stays.
template <class Make>
void AddEntry(Make&& make) {
  try {
    make();
  } catch (const Error& e) {
    if (e.GetCode() == ERR_NOT_ENOUGH_MEMORY || e.GetCode() == ERR_NOT_ENOUGH_RESOURCES) throw;
  }
}

}  // namespace

void BFMappings::ReadCharSection(CMapTextReader& reader) {
  for (;;) {
    COS::ObjectPtr a = reader.Next();
    if (TextOf(*a) == "endbfchar") return;
    COS::ObjectPtr b = reader.Next();
    AddEntry([&] { chars_.emplace_back(TextOf(*a), TextOf(*b)); });
  }
}

void BFMappings::ReadRangeSection(CMapTextReader& reader) {
  for (;;) {
    COS::ObjectPtr a = reader.Next();
    if (TextOf(*a) == "endbfrange") return;
    COS::ObjectPtr b = reader.Next();
    COS::ObjectPtr c = reader.Next();
    // Ends of different lengths end the section; the main loop skips what is left of it.
    if (a->GetText().size() != b->GetText().size()) return;
    if (c->IsArray()) {
      // Element i maps low + i; elements past the high code are left out, and codes past
      // the last element stay unmapped.
      String code = a->GetText();
      for (const COS::ObjectPtr& e : c->GetArray()) {
        AddEntry([&] { chars_.emplace_back(std::string_view(code.data(), code.size()), TextOf(*e)); });
        if (code == b->GetText()) break;
        AdjustCode(code, 1);
      }
    } else {
      AddEntry([&] { ranges_.emplace_back(TextOf(*a), TextOf(*b), TextOf(*c)); });
    }
  }
}

const BFChar* BFMappings::FindChar(std::string_view bytes, std::size_t length) const {
  const std::uint32_t i = charIndex_.FindPrefix(chars_, bytes, length);
  return i == kNoEntry ? nullptr : &chars_[i];
}

const BFRange* BFMappings::FindRange(std::string_view bytes) const {
  const std::uint32_t i = rangeIndex_.Find(ranges_, bytes);
  return i == kNoEntry ? nullptr : &ranges_[i];
}

const BFChar* BFMappings::FindCharOfUnicode(std::u16string_view text) const {
  const std::uint32_t i = charUnicodeIndex_.Find(text);
  return i == kNoEntry ? nullptr : &chars_[i];
}

const BFRange* BFMappings::FindRangeOfUnicode(std::u16string_view text) const {
  const std::uint32_t i = rangeUnicodeIndex_.Find(ranges_, text);
  return i == kNoEntry ? nullptr : &ranges_[i];
}

IO::InputStreamPtr OpenUnicodeCMapText(std::string_view name, const char* function) {
  if (name == "Adobe-Identity-UCS2") {
    return std::allocate_shared<IO::ConstMemBuffer>(Memory::Allocator<IO::ConstMemBuffer>(),
                                                    kAdobeIdentityUCS2Text.data(), kAdobeIdentityUCS2Text.size());
  }
  return OpenPredefinedCMap(name, function);
}

}  // namespace Velmora::Mosk::DAL::Helpers
