#include "engine/input/textdraw.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <string_view>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/progressmonitor.h"
#include "engine/document/textdocument.h"
#include "engine/input/textfont.h"
#include "engine/layout/charnormalise.h"
#include "engine/layout/tokenizer.h"
#include "textlib/document.h"
#include "textlib/font.h"

namespace Velmora::Tolk::Text {

Draw::Draw(Document* document_) : Velmora::Tolk::Draw(document_), textDocument(document_) {}

Draw::~Draw() = default;

std::shared_ptr<ImageConverter> Draw::DrawThePage(std::uint32_t pageNumber, std::int32_t mode, bool, bool,
                                                  bool, std::int32_t, ProgressMonitor* progress) {
  const std::shared_ptr<Velmora::Tolk::Page> target = textDocument->GetPage(pageNumber);
  if (target->tokenizer && target->tokenizer->tokensDone) return {};
  StartDrawing(pageNumber);
  const std::shared_ptr<Tokenizer> analyser = page->tokenizer;
  // The glyphs go straight to the analyser line by line: the collection stays
  // empty, and the page pass only finishes the tokens.
  glyphs = std::make_unique<GlyphSorter>();

  const Fenn::Document& source = *textDocument->GetTextDocument();
  const std::u16string& text = source.GetContentOfPage(static_cast<std::int32_t>(pageNumber));
  const auto left = static_cast<float>(source.GetLeft());
  const auto top = static_cast<float>(source.GetTop());
  const auto gap = static_cast<float>(source.GetLineGap());
  const auto size = static_cast<float>(source.GetFontSize());
  const std::shared_ptr<Font>& font = textDocument->GetTextFont();
  const Options& options = textDocument->GetOptions();
  const auto length = static_cast<std::int32_t>(
      std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
  ProgressMonitorWrapper wrapper(progress, 0, length, 0, 4, 1000);

  // Each line goes in at the advances the page drawing gives its characters (installed fonts
  // for what the document's font lacks), left to right; a line with right-to-left text goes
  // in as it was typed (see below).
  const Fenn::Font& textFont = *source.GetFont();
  Fenn::Font::LineLayout layout;
  std::vector<std::size_t> shown;
  std::vector<double> feedX;
  std::int64_t line = 1;
  for (std::size_t start = 0; start < text.size(); ++line) {
    std::size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    // The baseline where the page draws it: the first a font size below the top, each next one
    // a font size and the gap lower.
    const auto y = static_cast<float>(top + double(size) + (double(size) + gap) * double(line - 1));
    // A long line is laid out piece by piece, so that what is kept for it stays small.
    double offset = 0;
    for (std::size_t piece = start; piece < end;) {
      std::size_t pieceEnd = std::min(end, piece + Fenn::Font::kMaxLaidOutUnits);
      if (pieceEnd < end && text[pieceEnd - 1] >= 0xD800 && text[pieceEnd - 1] <= 0xDBFF) --pieceEnd;
      textFont.LayOutLine(std::u16string_view(text).substr(piece, pieceEnd - piece), layout);
      shown.resize(pieceEnd - piece);
      std::iota(shown.begin(), shown.end(), std::size_t(0));
      feedX.assign(layout.unitX.begin(), layout.unitX.end());
      if (!std::is_sorted(layout.unitX.begin(), layout.unitX.end())) {
        // A line with text shown right to left goes in whole in typed order, each unit at its
        // shown advance from the line's left edge: the writers and the search take a text
        // file's lines as typed, so a line that mixes right-to-left words with numbers or Latin
        // words keeps its words' order.
        // The analyser keeps where each unit is drawn, for the boxes the user meets.
        double x = 0;
        for (std::size_t unit = 0; unit < shown.size(); ++unit) {
          feedX[unit] = x;
          x += layout.unitAdvance[unit];
          analyser->shownPlaces.Add(y, static_cast<float>(left + (offset + feedX[unit]) * size),
                                    static_cast<float>(left + (offset + layout.unitX[unit]) * size),
                                    static_cast<float>(layout.unitAdvance[unit] * size));
        }
      }
      for (const std::size_t unit : shown) {
        const char16_t ch = text[piece + unit];
        // A NUL carries no text: it goes in as the other codes without text do.
        const std::uint16_t read = ch == 0 ? std::uint16_t(u' ') : std::uint16_t(ch);
        const std::uint16_t code =
            ReplaceInvalidUnicodeChar(ch == 0 ? 0 : font->GetUnicodeValue(read), options);
        // The advance is that of the character as shown, whatever code it is read as.
        const double x = left + (offset + feedX[unit]) * size;
        const double advance = layout.unitAdvance[unit] * size;
        analyser->CreateTokens(code, static_cast<float>(x), y, static_cast<float>(advance), size, 0xff000000,
                               font, 0, nullptr, 0xff000000, 0, 0, 0, 0, 0, 0, nullptr, -1, 0, 0, 0);
      }
      offset += layout.width;
      piece = pieceEnd;
      wrapper.SetProgress(static_cast<std::int32_t>(std::min<std::size_t>(piece, std::size_t(length))));
    }
    start = end + 1;
  }
  CompletePageTokenizationProcess(mode);
  return {};
}

}  // namespace Velmora::Tolk::Text
