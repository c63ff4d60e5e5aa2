#include "pdf/dal/unicodetext.h"

#include <algorithm>
#include <cmath>

#include "pdf/content/operator_text.h"
#include "pdf/core/core.h"
#include "pdf/util.h"
#include "pdf/content/operators.h"
#include "pdf/error.h"
#include "pdf/fonts/fonts.h"
#include "pdf/fonts/simplefont.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/document.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/dictionarycidfont.h"
#include "pdf/typed/resources/dictionarycidsysteminfo.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "platform/textshaping.h"

namespace Velmora::Mosk::DAL::Helpers {

namespace {

using Glyph = TypeSetter::Glyph;

Glyph::Kind KindOf(char32_t c) {
  return c == ' ' || c == '\t' || c == 0x3000 ? Glyph::kBlank : Glyph::kLetter;
}

}  // namespace

UnicodeText::UnicodeText(BasicFontPtr font, FallbackFonts& fallbacks) : font_(std::move(font)), fallbacks_(fallbacks) {}

const UnicodeText::Encoded& UnicodeText::Encode(char32_t c) {
  if (const auto found = encoded_.find(c); found != encoded_.end()) return found->second;
  Encoded encoded;
  if (font_ && c < 0x10000) {
    const char16_t unit = static_cast<char16_t>(c);
    try {
      Mosk::String code;
      const std::int32_t units = font_->GetCharCode(std::u16string_view(&unit, 1), code);
      // An embedded program must hold the glyph as well; a subset often lacks it.
      encoded.known = units == 1 && !code.empty() &&
                      (!font_->IsEmbedded() || c == ' ' || font_->GetGID(code) != 0);
      // A font left to the reader is read through its encoding alone: a code that only
      // the installed stand-in's own character map fills shows something else there.
      if (encoded.known && !font_->IsEmbedded())
        if (const auto* simple = dynamic_cast<const SimpleFont*>(font_.get()); simple != nullptr)
          encoded.known = simple->IsEncoded(static_cast<std::uint8_t>(code[0]));
      if (encoded.known) encoded.code = std::move(code);
    } catch (const Error&) {
      encoded.known = false;
    }
    // Printable ASCII is written as its byte, as it always was, when the encoding has no
    // exact place for it (Standard encoding's quoteright at the apostrophe's code).
    if (!encoded.known && c >= 0x20 && c < 0x7F && dynamic_cast<const SimpleFont*>(font_.get()) != nullptr) {
      encoded.code.assign(1, static_cast<char>(c));
      encoded.known = true;
    }
    // A symbolic font maps no Unicode: its codes are the bytes, as they always were.
    if (!encoded.known && c < 0x100) {
      try {
        if (font_->IsSymbolic()) {
          encoded.code.assign(1, static_cast<char>(c));
          encoded.known = true;
        }
      } catch (const Error&) {
      }
    }
    if (encoded.known) {
      try {
        encoded.width = font_->GetWidth(encoded.code);
      } catch (const Error&) {
        encoded.known = false;
      }
      // A font left to the reader whose widths give a letter beyond ASCII no advance does not
      // hold it (its producer listed only the glyphs it used): readers would draw it on top of
      // the next letter, so a fallback face writes it. Combining marks have no advance anyway.
      if (encoded.known && c >= 0x80 && !(c >= 0x300 && c < 0x370) && !(encoded.width > 0) &&
          !font_->IsEmbedded())
        encoded.known = false;
    }
  }
  return encoded_.emplace(c, std::move(encoded)).first->second;
}

std::uint32_t UnicodeText::Slot(int face) {
  for (std::size_t i = 0; i < faces_.size(); ++i)
    if (faces_[i] == face) return static_cast<std::uint32_t>(i + 1);
  faces_.push_back(face);
  usedGlyphs_.emplace_back();
  return static_cast<std::uint32_t>(faces_.size());
}

void UnicodeText::AppendBase(char32_t c, TypeSetter::GlyphList& out) {
  const Encoded* encoded = &Encode(c);
  if (!encoded->known) encoded = &Encode('?');
  if (!encoded->known) return;
  Glyph glyph;
  glyph.code = encoded->code;
  glyph.width = encoded->width;
  glyph.kind = KindOf(c);
  out.push_back(std::move(glyph));
}

void UnicodeText::AppendLine(std::u32string_view line, TypeSetter::GlyphList& out) {
  const std::size_t n = line.size();
  if (n == 0) return;
  // Which font shows each character: -1 the appearance's own, -2 none, else a fallback face.
  std::vector<int> face(n);
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t c = line[i];
    if (Encode(c).known) {
      face[i] = -1;
      continue;
    }
    // A face that shows the character before it is kept, so that shaped runs stay whole.
    if (i > 0 && face[i - 1] >= 0 && fallbacks_.Covers(face[i - 1], c)) {
      face[i] = face[i - 1];
      continue;
    }
    const int found = fallbacks_.FaceFor(c);
    face[i] = found >= 0 ? found : -2;
  }

  const Platform::BidiLine bidi = Platform::OrderLine(line);
  const auto& levels = bidi.levels;

  // Runs of one font and one level, in reading order; a right-to-left run is shaped as it is
  // shown and its glyphs turned back, so that the layout can break lines between them.
  for (std::size_t low = 0; low < n;) {
    const std::uint8_t level = levels[low];
    const bool rtl = (level & 1) != 0;
    const int runFace = face[low];
    std::size_t high = low + 1;
    while (high < n && face[high] == runFace && levels[high] == level) ++high;
    const std::size_t start = out.size();
    if (runFace >= 0) {
      const std::u32string_view run = line.substr(low, high - low);
      const std::uint32_t slot = Slot(runFace);
      for (const FallbackFonts::ShapedGlyph& shaped : fallbacks_.Shape(runFace, run, rtl)) {
        Glyph glyph;
        glyph.code.push_back(static_cast<char>((shaped.glyph >> 8) & 0xFF));
        glyph.code.push_back(static_cast<char>(shaped.glyph & 0xFF));
        // The shaped advance where shaping moved the glyph (a TJ adjustment makes up the
        // difference to its own width); its own width where they differ by rounding alone.
        const double adjustment = std::round((shaped.width - shaped.advance) * 1000.0);
        glyph.width = adjustment == 0 ? shaped.width : shaped.advance;
        glyph.adjustment = adjustment == 0 ? 0 : (shaped.width - shaped.advance) * 1000.0;
        glyph.font = slot;
        glyph.kind = shaped.cluster < run.size() ? KindOf(run[shaped.cluster]) : Glyph::kLetter;
        usedGlyphs_[slot - 1].insert(shaped.glyph);
        out.push_back(std::move(glyph));
      }
      if (rtl) std::reverse(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
    } else {
      for (std::size_t k = low; k < high; ++k) {
        char32_t c = line[k];
        // Brackets and the like take their mirrored form inside right-to-left text.
        if (rtl) c = Platform::MirroredChar(c);
        AppendBase(c, out);
      }
    }
    for (std::size_t g = start; g < out.size(); ++g) {
      out[g].level = level;
      out[g].paragraphLevel = bidi.paragraphLevel;
    }
    low = high;
  }
}

TypeSetter::GlyphList UnicodeText::Glyphs(std::u16string_view text) {
  const std::u32string wide = Util::U16ToU32(text);
  TypeSetter::GlyphList out;
  out.reserve(wide.size());
  std::size_t begin = 0;
  while (begin <= wide.size()) {
    std::size_t end = wide.find(U'\n', begin);
    if (end == std::u32string::npos) end = wide.size();
    AppendLine(std::u32string_view(wide).substr(begin, end - begin), out);
    if (end == wide.size()) break;
    Glyph lineBreak;
    lineBreak.kind = Glyph::kBreak;
    out.push_back(std::move(lineBreak));
    begin = end + 1;
  }
  return out;
}

std::vector<Mosk::String> UnicodeText::FallbackNames(
    const Sarn::Dictionary<Sarn::SwapablePtr<Sarn::Dictionary_Font>>& taken) const {
  std::vector<Mosk::String> names;
  std::uint32_t number = 0;
  for (std::size_t i = 0; i < faces_.size(); ++i) {
    Mosk::String name;
    do {
      name = "VelmFb" + ToString(std::to_string(++number));
    } while (taken.find(std::string_view(name)) != taken.end());
    names.push_back(std::move(name));
  }
  return names;
}

void UnicodeText::AddFonts(Sarn::Dictionary<Sarn::SwapablePtr<Sarn::Dictionary_Font>>& fonts,
                           const std::vector<Mosk::String>& names, Sarn::Document* document,
                           Fonts* drawn) {
  for (std::size_t i = 0; i < faces_.size() && i < names.size(); ++i) {
    const FontDictionaryPtr font = document != nullptr
                                       ? fallbacks_.DocumentFont(faces_[i], usedGlyphs_[i], *document)
                                       : fallbacks_.PreviewFont(faces_[i], usedGlyphs_[i]);
    if (document != nullptr && drawn != nullptr) drawn->Forget(font);
    fonts.insert_or_assign(names[i], font);
  }
}

void UnicodeText::AppendShowOperators(Sarn::Content::Operators& out, const TypeSetter::GlyphList& glyphs,
                                      const Mosk::String& baseName, const std::vector<Mosk::String>& fallbackNames,
                                      double fontSize, std::uint32_t& font) {
  namespace SarnContent = Sarn::Content;
  for (std::size_t begin = 0; begin < glyphs.size();) {
    const std::uint32_t runFont = glyphs[begin].font;
    std::size_t end = begin;
    bool adjusted = false;
    while (end < glyphs.size() && glyphs[end].font == runFont && glyphs[end].kind != Glyph::kBreak) {
      adjusted = adjusted || glyphs[end].adjustment != 0;
      ++end;
    }
    if (end == begin) {
      ++begin;  // a line break has no place inside one line's operators
      continue;
    }
    if (runFont != font) {
      const bool named = runFont != 0 && runFont <= fallbackNames.size();
      out.AddOperator(new SarnContent::Operator_Tf(named ? fallbackNames[runFont - 1] : baseName, fontSize));
      font = runFont;
    }
    if (adjusted) {
      auto* op = new SarnContent::Operator_TJ();
      for (std::size_t i = begin; i < end; ++i) {
        SarnContent::Operator_TJ::Element text;
        text.text = glyphs[i].code;
        op->elements.push_back(std::move(text));
        if (glyphs[i].adjustment != 0) {
          SarnContent::Operator_TJ::Element number;
          number.isNumber = true;
          number.number = glyphs[i].adjustment;
          op->elements.push_back(std::move(number));
        }
      }
      out.AddOperator(op);
    } else {
      Mosk::String codes;
      for (std::size_t i = begin; i < end; ++i) codes += glyphs[i].code;
      out.AddOperator(new SarnContent::Operator_Tj(std::move(codes), Sarn::Transformation(), false));
    }
    begin = end;
  }
}

ShownLines::ShownLines(Core& core, const FontDictionaryPtr& font, Mosk::String fontName)
    : fontName_(std::move(fontName)), text_(core.GetFonts().CacheFont(font), core.GetFallbackFonts()) {}

void ShownLines::Append(Sarn::Content::Operators& out, std::string_view utf8, double fontSize) {
  const WString wide = Util::U8ToU16(utf8);
  TypeSetter::GlyphList glyphs = text_.Glyphs(std::u16string_view(wide.data(), wide.size()));
  for (std::size_t begin = 0; begin < glyphs.size();) {
    std::size_t end = begin;
    while (end < glyphs.size() && glyphs[end].kind != TypeSetter::Glyph::kBreak) ++end;
    TypeSetter::ShowOrder(glyphs.data() + begin, end - begin);
    begin = end + 1;
  }
  // The names of fallback fonts met for the first time; none is the font's own name.
  Sarn::Dictionary<Sarn::SwapablePtr<Sarn::Dictionary_Font>> taken;
  taken.insert_or_assign(fontName_, FontDictionaryPtr());
  names_ = text_.FallbackNames(taken);
  UnicodeText::AppendShowOperators(out, glyphs, fontName_, names_, fontSize, font_);
}

void ShownLines::AddFonts(Sarn::Dictionary<Sarn::SwapablePtr<Sarn::Dictionary_Font>>& fonts, Core& core) {
  text_.AddFonts(fonts, names_, &core.GetDocument(), &core.GetFonts());
}

ShownLineReader::ShownLineReader(Core& core, Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources)
    : core_(core), resources_(std::move(resources)) {}

void ShownLineReader::Note(const Sarn::Content::Operator* op) {
  if (op != nullptr && op->GetId() == Sarn::Content::kOperator_Tf)
    fontName_ = static_cast<const Sarn::Content::Operator_Tf*>(op)->fontName;
}

void ShownLineReader::Decode(const Mosk::String& bytes, WString& out) {
  BasicFontPtr font;
  // Whether the font is CID-keyed over the Identity ordering, whose CIDs are glyph indexes
  // and name no characters.
  bool identity = false;
  if (resources_.IsNotNull()) {
    try {
      const Sarn::Memory::AutoLockPtr pin(resources_);
      const auto found = resources_->Font.find(std::string_view(fontName_));
      if (found != resources_->Font.end() && found->second.IsNotNull()) {
        font = core_.GetFonts().CacheFont(found->second);
        const Sarn::Memory::AutoLockPtr fontPin(found->second);
        const auto& descendants = found->second->DescendantFonts;
        if (found->second->FontType == Sarn::Dictionary_Font::kType0 && descendants.size() == 1 &&
            descendants.front().IsNotNull()) {
          const Sarn::Memory::AutoLockPtr descendantPin(descendants.front());
          const auto& info = descendants.front()->CIDSystemInfo;
          identity = info.IsNotNull() && std::string_view(info->Ordering.data(), info->Ordering.size()) == "Identity";
        }
      }
    } catch (const Error&) {
      font.reset();
    }
  }
  const bool simple = font == nullptr || dynamic_cast<SimpleFont*>(font.get()) != nullptr;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::string_view rest(bytes.data() + at, bytes.size() - at);
    const auto byte = static_cast<unsigned char>(rest[0]);
    std::size_t length = 1;
    // ASCII in a simple font is what was typed, as it was always written; a byte no font
    // explains is read as Latin-1.
    if (font == nullptr || (simple && byte >= 0x20 && byte < 0x7F)) {
      out += static_cast<char16_t>(byte);
    } else {
      try {
        length = static_cast<std::size_t>(std::max<std::int32_t>(1, font->GetCharCodeSize(rest)));
        length = std::min(length, rest.size());
        const std::string_view code = rest.substr(0, length);
        WString text;
        std::int32_t used = 0;
        const auto& map = font->GetToUnicode();
        if (map && map->FindUnicode(code, used, text)) {
          out += text;
        } else if (map && identity) {
          // A glyph the ToUnicode of an Identity font leaves out stands for no characters of its
          // own: one of several glyphs that show one cluster, whose text another carries.
        } else if (font->GetUnicodeText(code, text)) {
          out += text;
        } else if (const std::uint16_t unicode = font->GetUCS2Code(code); unicode != 0) {
          out += static_cast<char16_t>(unicode);
        } else if (simple) {
          out += static_cast<char16_t>(byte);
        }
      } catch (const Error&) {
        if (simple) out += static_cast<char16_t>(byte);
      }
    }
    at += length;
  }
}

Mosk::String ShownLineReader::Read(const OperatorList& ops, std::size_t& at) {
  namespace SarnContent = Sarn::Content;
  WString visual;
  bool shown = false;
  std::size_t i = at + 1;
  for (; i < ops.size() && ops[i] != nullptr; ++i) {
    const std::int32_t id = ops[i]->GetId();
    if (id == SarnContent::kOperator_Tf) {
      Note(ops[i]);
    } else if (id == SarnContent::kOperator_Tj) {
      Decode(static_cast<const SarnContent::Operator_Tj*>(ops[i])->text, visual);
      shown = true;
    } else if (id == SarnContent::kOperator_TJ) {
      for (const auto& element : static_cast<const SarnContent::Operator_TJ*>(ops[i])->elements)
        if (!element.isNumber) Decode(element.text, visual);
      shown = true;
    } else {
      break;
    }
  }
  if (!shown)
    throw Error(ERR_PDF_STRUCTURE, "Velmora::Mosk::DAL::Helpers::ShownLineReader::Read", __LINE__, 0,
                "Td not followed by Tj");
  at = i - 1;
  // Right-to-left runs were written turned round: the same reordering turns them back.
  std::u32string line = Util::U16ToU32(std::u16string_view(visual.data(), visual.size()));
  const Platform::BidiLine bidi = Platform::OrderLine(line);
  // Brackets inside right-to-left text were written mirrored.
  for (std::size_t k = 0; k < line.size(); ++k)
    if ((bidi.levels[k] & 1) != 0) line[k] = Platform::MirroredChar(line[k]);
  std::u32string logical;
  logical.reserve(line.size());
  for (const std::int32_t k : bidi.order) logical += line[static_cast<std::size_t>(k)];
  line = std::move(logical);
  const WString units = Util::U32ToU16(line);
  return Util::U16ToU8(std::u16string_view(units.data(), units.size()));
}

}  // namespace Velmora::Mosk::DAL::Helpers
