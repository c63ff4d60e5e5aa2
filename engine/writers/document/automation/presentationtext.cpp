/*
 * Writes the text of tokens into PowerPoint and Publisher text ranges. PutTokenTextPubPPT cuts a
 * token into runs at font changes and around characters above 255, writes each run and lets
 * PutFontPubPPT format the range just written. The caller's `currentFont` links successive calls,
 * so that a token without text still has a font for its tabs and line ending. TokenToPub takes a
 * separate path: it makes one text box per token and sets the font itself.
 */
#include "engine/writers/document/automation/presentationtext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/base/bidiorder.h"
#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/fontstyles.h"
#include "engine/base/options.h"
#include "engine/base/texthelpers.h"
#include "engine/document/document.h"
#include "engine/layout/fonttracker.h"
#include "engine/layout/token.h"
#include "engine/writers/document/pdf2document.h"

namespace Velmora::Tolk {

namespace {

// The record of a font index; indices below 2 have none.
FontDataPtr PresentationFont(Document& document, std::int32_t index) {
  if (index < 2) return {};
  return document.GetFontTracker().GetFont(static_cast<std::uint32_t>(index));
}

// 0x00RRGGBB as the applications take it, red in the low byte.
std::int32_t PresentationColour(std::uint32_t colour) {
  // The outer bytes swap and the middle one stays: 0x00FF8040 becomes 0x004080FF.
  return static_cast<std::int32_t>(((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF));
}

bool PresentationEndsWith(const std::u16string& text, std::u16string_view tail) {
  // The size test must come first; for a shorter text the unsigned subtraction would wrap around.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::int32_t PresentationFontAt(const Token& token, std::size_t i) {
  // `charFonts` may be shorter than the text. The missing entries read as 0, an index for which
  // PresentationFont has no record.
  return i < token.charFonts.size() ? token.charFonts[i] : 0;
}

}  // namespace

void PutFontPubPPT(PublisherTextRange* publisherRange, PowerPointTextRange* powerPointRange, std::int32_t fontIndex,
                   double scale, Document* document) {
  if (!document) throw Error("Velmora::Tolk::`anonymous-namespace'::PutFontPubPPT", ERR_WRONG_PARAM, __LINE__);
  // These stay empty for a range that was not given, so each use below repeats the test of the
  // range pointer.
  PublisherFont publisherFont;
  OfficeObject publisherColour;
  PowerPointFont powerPointFont;
  PowerPointColorFormat powerPointColour;
  if (publisherRange) {
    publisherFont = publisherRange->Font();
    publisherColour = publisherFont.Colour();
  }
  if (powerPointRange) {
    powerPointFont = powerPointRange->Font();
    powerPointColour = powerPointFont.Color();
  }
  if (const FontDataPtr font = PresentationFont(*document, fontIndex)) {
    // Down to a multiple of 0.5, unless the next multiple is less than 0.2 away.
    const double rounded = std::trunc(2 * font->size + 0.4) / 2;
    // Publisher gets the rounded size: 11.7 gives trunc(23.8) / 2 = 11.5, and 11.9 gives
    // trunc(24.2) / 2 = 12.
    if (publisherRange) publisherFont.SetSize(Variant::R8(rounded));
    std::u16string name = font->name;
    std::u16string powerPointName = name;
    if (powerPointRange) {
      // Small, squeezed Arial changes to the narrow face and gets part of the scale back: size 10
      // at scale 0.8 becomes Arial Narrow at 0.86 * 10 + 0.1 = 8.7. The name still carries its
      // style words here, so "Arial Bold" does not qualify.
      if (scale < 0.9 && name == u"Arial" && rounded < 11) {
        powerPointName = u"Arial Narrow";
        scale += 0.06;
      }
      powerPointFont.SetSize(static_cast<float>(scale * font->size + 0.1));
    }
    const auto stripStyle = [](std::u16string& text, std::u16string_view word) {
      if (!PresentationEndsWith(text, word)) return false;
      text.resize(text.size() - word.size());
      return true;
    };
    // Italic has to be stripped before bold: in "Arial Bold Italic" the word Bold ends the name
    // only once Italic is gone. `name` and `powerPointName` are stripped alike because they may
    // already differ in the family.
    const bool italic = stripStyle(name, u" Italic");
    stripStyle(powerPointName, u" Italic");
    if (publisherRange) publisherFont.SetItalic(italic);
    if (powerPointRange) powerPointFont.SetItalic(italic);
    const bool bold = stripStyle(name, u" Bold");
    stripStyle(powerPointName, u" Bold");
    if (publisherRange) publisherFont.SetBold(bold);
    if (powerPointRange) powerPointFont.SetBold(bold);
    if (publisherRange) publisherFont.SetName(name == u"Arial Unicode MS" ? std::u16string(u"Arial") : name);
    if (powerPointRange) powerPointFont.SetName(powerPointName);
    const std::int32_t colour = PresentationColour(font->colour);
    if (publisherRange) PublisherFont::SetColour(publisherColour, colour);
    if (powerPointRange) powerPointColour.SetRGB(colour);
  }
  // Stands outside the font block, so an index without a font still sets the scale. Values below
  // 60 are raised to 60; 85 stays 85.
  if (publisherRange) publisherFont.SetScale(static_cast<std::int32_t>(std::max(scale, 60.0)));
}

void PutTokenTextPubPPT(Document* document, Token& token, PublisherTextRange* publisherRange,
                        PowerPointTextRange* powerPointRange, std::int32_t& currentFont, bool newLine,
                        std::int32_t tabCount, bool addSpace, bool lineEnd, bool paragraphEnd, double scale) {
  if (!document)
    throw Error("Velmora::Tolk::`anonymous-namespace'::PutTokenTextPubPPT", ERR_WRONG_PARAM, __LINE__);
  std::u16string text = token.text;
  if (powerPointRange) {
    scale = token.scale;
    if (document->GetOptions().GetReverseArabicInRtfPPT() && document->GetDocumentKind() != Document::kTextDocument)
      text = ShownLineInReadingOrder(text);
  }
  const std::size_t n = text.size();
  // In PowerPoint a vertical tab breaks the line without ending the paragraph. With a Publisher
  // range present the newline is used instead.
  const char16_t lineBreak = powerPointRange && !publisherRange ? u'\v' : u'\n';
  std::u16string prefix;
  if (newLine) prefix.push_back(lineBreak);
  // A negative count would turn into a huge unsigned length, hence the floor of 0.
  prefix.append(static_cast<std::size_t>(std::max(tabCount, 0)), u'\t');

  // Writes `run` at the end of each range given and gives it font `font`.
  const auto writeRun = [&](const std::u16string& run, std::int32_t font, bool publisher, bool powerPoint) {
    if (publisherRange && publisher) {
      PublisherTextRange target = publisherRange->Characters(1, static_cast<std::int32_t>(run.size()) + 1);
      target.SetText(run);
      PutFontPubPPT(&target, nullptr, font, scale, document);
    }
    if (powerPointRange && powerPoint) {
      // Start length + 1 with count 0 is the empty range behind the last character, so setting its
      // text appends and leaves earlier runs alone.
      PowerPointTextRange target = powerPointRange->Characters(powerPointRange->GetLength() + 1, 0);
      target.SetText(run);
      PutFontPubPPT(nullptr, &target, font, scale, document);
    }
  };

  // A token without text keeps the font of the previous call for its prefix and ending.
  if (n > 0) currentFont = PresentationFontAt(token, 0);
  std::size_t runStart = 0;
  bool symbol = false;
  bool firstRun = true;
  // The extra pass at i == n writes the last run together with the blank and the ending; for an
  // empty token it is the only pass.
  for (std::size_t i = 0; i <= n; ++i) {
    if (i < n && text[i] > 255) symbol = true;
    // With "ab" in font 5 and "c" in font 7, i = 2 writes "ab" in 5 and i = 3 writes "c" in 7. The
    // test i > runStart avoids empty runs at the start and right after a symbol.
    if (i == n || (i > runStart && (PresentationFontAt(token, i) != currentFont || symbol))) {
      // At the end `runStart` may equal n, after a closing symbol or in an empty token, so the
      // font comes from `currentFont` and not from a character.
      const std::int32_t runFont = i < n ? PresentationFontAt(token, runStart) : currentFont;
      if (i < n) currentFont = PresentationFontAt(token, i);
      std::u16string run = firstRun ? prefix : std::u16string();
      run.append(text, runStart, i - runStart);
      if (i == n) {
        if (addSpace) run.push_back(u' ');
        if (lineEnd) {
          // A paragraph end takes precedence: it writes a carriage return with or without
          // `lineEnd`, and the newline is left for a plain line end.
          run.push_back(paragraphEnd ? u'\r' : u'\n');
        } else if (paragraphEnd) {
          run.push_back(u'\r');
        }
      }
      writeRun(run, runFont, true, true);
      firstRun = false;
      runStart = i;
    }
    if (i < n && symbol) {
      // No run has been written before a symbol in first place, so the prefix would otherwise be
      // held back until after it. Clearing `firstRun` keeps it from being written twice.
      if (i == 0 && !prefix.empty()) {
        // The line break and tabs go before the symbol on their own.
        if (publisherRange) publisherRange->Characters(1, static_cast<std::int32_t>(prefix.size()) + 1).SetText(prefix);
        if (powerPointRange) writeRun(prefix, currentFont, false, true);
        firstRun = false;
      } else if (powerPointRange) {
        if (i == 0) {
          writeRun(u"", currentFont, false, true);
        } else if (PresentationFontAt(token, i - 1) != PresentationFontAt(token, i)) {
          writeRun(u" ", currentFont, false, true);
        }
      }
      const auto code = static_cast<std::int32_t>(text[i]);
      if (publisherRange) {
        PublisherTextRange target = publisherRange->Characters(1, 1);
        target.InsertSymbol(u"Symbol", code);
        PutFontPubPPT(&target, nullptr, currentFont, scale, document);
      }
      if (powerPointRange) {
        std::u16string fontName;
        if (const FontDataPtr font = PresentationFont(*document, currentFont))
          fontName = U8ToU16(GetFontNameWithoutStyles("Bold Italic", U16ToU8(font->name)));
        // Taken before the insertion, so that length + 1 afterwards addresses exactly the inserted
        // character, which then gets the font.
        const std::int32_t length = powerPointRange->GetLength();
        powerPointRange->Characters(length + 1, 0).InsertSymbol(fontName, code);
        PowerPointTextRange inserted = powerPointRange->Characters(length + 1, 1);
        PutFontPubPPT(nullptr, &inserted, currentFont, scale, document);
      }
      // The symbol is used up, so the next run starts behind it in that character's font. After a
      // closing symbol `currentFont` stays as it is, and the ending is written in it.
      runStart = i + 1;
      if (runStart < n) currentFont = PresentationFontAt(token, runStart);
      symbol = false;
    }
  }
}

void PDF2Document::TokenToPub(Token& token) {
  FontDataPtr font;
  if (!token.text.empty()) font = PresentationFont(*document, PresentationFontAt(token, 0));
  // Without a font record the average height of the token stands in for the size.
  const double size = font ? font->size : token.averageHeight;
  const auto left = static_cast<std::int32_t>(token.left);
  const auto top = static_cast<std::int32_t>(token.top);
  // Smaller text gets a proportionally higher box. Size 6 with 8 between top and baseline gives h
  // = 12, and a token 50 wide gets a box of 62. From size 20 on only half of h is added to the
  // width.
  double f = size <= 7 ? 1.5 : size < 15 ? 1.4 : size < 50 ? 1.2 : 1.0;
  if (font && font->name == u"Arial Unicode MS") f = 1.5;
  const auto h = static_cast<std::int32_t>(std::abs(double(token.top) - token.baseline) * f);
  const std::int32_t width = static_cast<std::int32_t>(double(token.right) - token.left) + (size < 20 ? h : h / 2);
  PublisherShapes shapes(publisherShapes.shapes);
  PublisherShape box = shapes.AddTextbox(Variant::I4(left), Variant::I4(top), Variant::I4(width), Variant::I4(h));
  PublisherTextFrame frame = box.TextFrame();
  PublisherTextRange range = frame.TextRange();
  range.SetText(token.text);
  PublisherFont publisherFont = range.Font();
  publisherFont.SetSize(Variant::I4(static_cast<std::int32_t>(size)));
  const double natural = GetTokenTextWidth(token);
  // Very narrow text is left unscaled, which also keeps the divisor away from 0. A token 45 wide
  // whose text measures 50 gets 90 per cent; results under 60 are raised to 60.
  if (natural > 5) {
    const auto percent = static_cast<std::int32_t>(std::abs(double(token.right) - token.left) * 100 / natural);
    publisherFont.SetScale(std::max(percent, 60));
  }
  OfficeObject colour = publisherFont.Colour();
  // Without a record Publisher's own font name and colour remain.
  if (font) {
    publisherFont.SetName(font->name);
    PublisherFont::SetColour(colour, PresentationColour(font->colour));
  }
}

}  // namespace Velmora::Tolk
