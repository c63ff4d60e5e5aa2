#include "pdf/typed/resources/dictionaryfont.h"

#include "pdf/error.h"
#include "pdf/typed/customkey.h"
#include "pdf/typed/resources/dictionarycidfont.h"
#include "pdf/typed/resources/dictionaryencoding.h"
#include "pdf/typed/resources/dictionaryfontdescriptor.h"
#include "pdf/typed/resources/streamcmap.h"
#include "pdf/typed/resources/streamfonttounicode.h"

namespace Velmora::Mosk::Sarn {

namespace {

constexpr const char* kFontTypeNames[] = {"Type1", "MMType1", "TrueType", "Type3", "Type0"};

// Any other name, CIDFontType0 and CIDFontType2 among them, is refused: descendant fonts
// are read only through a Type 0 font. An empty name is taken as TrueType.
bool ReadFontType(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  Mosk::String name;
  GetName(document, name, true, value);
  auto& type = *static_cast<std::int32_t*>(member);
  if (name.empty()) {
    type = Dictionary_Font::kTrueType;
    return true;
  }
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(kFontTypeNames)); ++i) {
    if (name == kFontTypeNames[i]) {
      type = i;
      return true;
    }
  }
  throw Error(ERR_PDF_OBJECT_DAMAGED, "Velmora::Mosk::Sarn::Dictionary_Font::Dictionary_Font", __LINE__);
}

COS::ObjectPtr WriteFontType(const void* member, const MemberInfo&) {
  const std::int32_t type = *static_cast<const std::int32_t*>(member);
  if (type < 0 || type >= static_cast<std::int32_t>(std::size(kFontTypeNames))) return nullptr;
  return MakeName(kFontTypeNames[type]);
}

// FirstChar and LastChar: the low eight bits of an integer; written only beside widths.
template <std::uint8_t Dictionary_Font::*Code>
bool ReadCode(ObjectStore* document, void* object, const COS::ObjectPtr& value, const MemberInfo&) {
  return GetInteger(document, static_cast<Dictionary_Font*>(object)->*Code, false, value);
}

template <std::uint8_t Dictionary_Font::*Code>
COS::ObjectPtr WriteCode(const void* object, const MemberInfo&) {
  const auto& font = *static_cast<const Dictionary_Font*>(object);
  return font.Widths.empty() ? nullptr : MakeInteger(font.*Code);
}

// FontBBox and FontMatrix: read for every font, written for Type 3 fonts only, zeros
// included.
template <std::size_t N, std::array<double, N> Dictionary_Font::*Box>
bool ReadBox(ObjectStore* document, void* object, const COS::ObjectPtr& value, const MemberInfo&) {
  auto& box = static_cast<Dictionary_Font*>(object)->*Box;
  return GetArrayOfDoubleT2(document, box.data(), N, false, value);
}

template <std::size_t N, std::array<double, N> Dictionary_Font::*Box>
COS::ObjectPtr WriteBox(const void* object, const MemberInfo&) {
  const auto& font = *static_cast<const Dictionary_Font*>(object);
  if (font.FontType != Dictionary_Font::kType3) return nullptr;
  return MakeArrayOfDouble(static_cast<std::uint32_t>(N), (font.*Box).data());
}

// DescendantFonts: an array of exactly one CID font. Like a container's element, a direct
// CID font that cannot be built leaves the list empty rather than failing the font.
bool ReadDescendants(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  auto& list = *static_cast<List<SwapablePtr<Dictionary_CID_Font>>*>(member);
  const COS::ObjectPtr array = ResolveReference(document, false, value);
  if (!array || !array->IsArray() || array->GetArray().GetCount() != 1) return false;
  SwapablePtr<Dictionary_CID_Font> font;
  try {
    font = GetSwapablePtr<Dictionary_CID_Font>(document, array->GetArray().Get(0));
  } catch (const Error&) {
    return false;
  }
  if (font.IsNull()) return false;
  list.push_back(std::move(font));
  return true;
}

COS::ObjectPtr WriteDescendants(const void* member, const MemberInfo&) {
  const auto& list = *static_cast<const List<SwapablePtr<Dictionary_CID_Font>>*>(member);
  if (list.size() != 1) return nullptr;
  COS::ObjectPtr out = COS::Object::NewArray();
  out->GetArray().PushBack(MakeObject(list.front()));
  return out;
}

constexpr MemberCodec kFontTypeCodec{&ReadFontType, &WriteFontType};
constexpr MemberCodec kFirstCharCodec{&ReadCode<&Dictionary_Font::FirstChar>,
                                      &WriteCode<&Dictionary_Font::FirstChar>};
constexpr MemberCodec kLastCharCodec{&ReadCode<&Dictionary_Font::LastChar>,
                                     &WriteCode<&Dictionary_Font::LastChar>};
constexpr MemberCodec kFontBBoxCodec{&ReadBox<4, &Dictionary_Font::FontBBox>,
                                     &WriteBox<4, &Dictionary_Font::FontBBox>};
constexpr MemberCodec kFontMatrixCodec{&ReadBox<6, &Dictionary_Font::FontMatrix>,
                                       &WriteBox<6, &Dictionary_Font::FontMatrix>};
// A DescendantFonts value that gives no CID font is carried as read.
constexpr MemberCodec kDescendantsCodec{&ReadDescendants, &WriteDescendants, true};

}  // namespace

// The loader wants /Type /Font; the constructor does not look at it.
SARN_DEFINE_TYPED(Dictionary_Font, Fixed("Type", "Font", kRequired),
                  CustomKey<&Self::FontType>("Subtype", kFontTypeCodec, kStrict | kRequired),
                  NameKey<&Self::BaseFont>("BaseFont"), NameKey<&Self::EncodingName>("Encoding"),
                  Key<&Self::EncodingDictionary>("Encoding"), Key<&Self::EncodingCMap>("Encoding", kCheck),
                  Key<&Self::ToUnicode>("ToUnicode"), NameKey<&Self::ResourceName>("Name"),
                  ObjectKey<Self>("FirstChar", kFirstCharCodec), ObjectKey<Self>("LastChar", kLastCharCodec),
                  Key<&Self::Widths>("Widths"), Key<&Self::FontDescriptor>("FontDescriptor"),
                  CustomKey<&Self::DescendantFonts>("DescendantFonts", kDescendantsCodec),
                  ObjectKey<Self>("FontBBox", kFontBBoxCodec),
                  ObjectKey<Self>("FontMatrix", kFontMatrixCodec), Key<&Self::CharProcs>("CharProcs"),
                  Key<&Self::Resources>("Resources"))

}  // namespace Velmora::Mosk::Sarn
