#include "pdf/dal/unicodetext.h"

#include <fribidi.h>

#include <cmath>
#include <numeric>

#include "pdf/content/operator_text.h"
#include "pdf/content/operators.h"
#include "pdf/error.h"
#include "pdf/fonts/simplefont.h"
#include "pdf/typed/document.h"
#include "pdf/typed/resources/dictionaryfont.h"

namespace Velmora::Mosk::DAL::Helpers {

namespace {

using Glyph = TypeSetter::Glyph;

Glyph::Kind KindOf(char32_t c) {
  return c == ' ' || c == '\t' || c == 0x3000 ? Glyph::kBlank : Glyph::kLetter;
}

bool IsRightToLeft(char32_t c) { return FRIBIDI_IS_RTL(fribidi_get_bidi_type(static_cast<FriBidiChar>(c))); }

// UTF-16 to UTF-32; a lone surrogate becomes U+FFFD.
std::u32string Widen(std::u16string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = text[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      out += 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (unit >= 0xD800 && unit < 0xE000) {
      out += 0xFFFD;
    } else {
      out += unit;
    }
  }
  return out;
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

  // The visual order: logical positions by visual place, and each position's level.
  std::vector<FriBidiStrIndex> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::vector<FriBidiLevel> levels(n, 0);
  bool bidi = false;
  for (const char32_t c : line) bidi = bidi || IsRightToLeft(c);
  if (bidi) {
    std::vector<FriBidiChar> chars(line.begin(), line.end());
    std::vector<FriBidiCharType> types(n);
    std::vector<FriBidiBracketType> brackets(n);
    fribidi_get_bidi_types(chars.data(), static_cast<FriBidiStrIndex>(n), types.data());
    fribidi_get_bracket_types(chars.data(), static_cast<FriBidiStrIndex>(n), types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), static_cast<FriBidiStrIndex>(n),
                                            &direction, levels.data()) == 0) {
      std::fill(levels.begin(), levels.end(), 0);
    } else {
      std::vector<FriBidiLevel> visual = levels;
      if (fribidi_reorder_line(0, types.data(), static_cast<FriBidiStrIndex>(n), 0, direction, visual.data(),
                               nullptr, order.data()) == 0)
        std::iota(order.begin(), order.end(), 0);
    }
  }

  // Runs of one font and one level whose characters lie side by side, in visual order.
  for (std::size_t v = 0; v < n;) {
    const std::size_t first = static_cast<std::size_t>(order[v]);
    const bool rtl = (levels[first] & 1) != 0;
    const int runFace = face[first];
    std::size_t w = v + 1;
    while (w < n) {
      const std::size_t at = static_cast<std::size_t>(order[w]);
      const std::size_t previous = static_cast<std::size_t>(order[w - 1]);
      if (face[at] != runFace || (levels[at] & 1) != (levels[first] & 1)) break;
      if (rtl ? at + 1 != previous : at != previous + 1) break;
      ++w;
    }
    const std::size_t low = rtl ? static_cast<std::size_t>(order[w - 1]) : first;
    const std::size_t high = rtl ? first : static_cast<std::size_t>(order[w - 1]);
    if (runFace >= 0) {
      const std::u32string_view run = line.substr(low, high - low + 1);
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
    } else {
      for (std::size_t k = v; k < w; ++k) {
        char32_t c = line[static_cast<std::size_t>(order[k])];
        // Brackets and the like take their mirrored form inside right-to-left text.
        FriBidiChar mirrored = 0;
        if (rtl && fribidi_get_mirror_char(static_cast<FriBidiChar>(c), &mirrored)) c = mirrored;
        AppendBase(c, out);
      }
    }
    v = w;
  }
}

TypeSetter::GlyphList UnicodeText::Glyphs(std::u16string_view text) {
  const std::u32string wide = Widen(text);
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
                           const std::vector<Mosk::String>& names, Sarn::Document* document) {
  for (std::size_t i = 0; i < faces_.size() && i < names.size(); ++i) {
    const FontDictionaryPtr font = document != nullptr
                                       ? fallbacks_.DocumentFont(faces_[i], usedGlyphs_[i], *document)
                                       : fallbacks_.PreviewFont(faces_[i], usedGlyphs_[i]);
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

}  // namespace Velmora::Mosk::DAL::Helpers
