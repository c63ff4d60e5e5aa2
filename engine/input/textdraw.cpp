#include "engine/input/textdraw.h"

#include <algorithm>
#include <limits>

#include "engine/base/error.h"
#include "engine/base/progressmonitor.h"
#include "engine/document/textdocument.h"
#include "engine/input/textfont.h"
#include "engine/layout/charnormalise.h"
#include "engine/layout/tokenizer.h"
#include "textlib/document.h"

namespace Velmora::Tolk::Text {

Draw::Draw(Document* document_) : Velmora::Tolk::Draw(document_), textDocument(document_) {}

Draw::~Draw() = default;

std::shared_ptr<ImageConverter> Draw::DrawThePage(std::uint32_t pageNumber, std::int32_t mode, bool, bool,
                                                  bool, std::int32_t, ProgressMonitor* progress) {
  const std::shared_ptr<Velmora::Tolk::Page> target = textDocument->GetPage(pageNumber);
  if (target->tokenizer && target->tokenizer->tokensDone) return {};
  StartDrawing(pageNumber);
  const std::shared_ptr<Tokenizer> analyser = page->tokenizer;
  // The glyphs go straight to the analyser in the order of the text: the collection stays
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

  double x = left;
  std::int64_t line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    if (ch == u'\n') {
      ++line;
      x = left;
    } else {
      // A NUL carries no text: it goes in as the other codes without text do, a space wide.
      const std::uint16_t read = ch == 0 ? std::uint16_t(u' ') : std::uint16_t(ch);
      const std::uint16_t code =
          ReplaceInvalidUnicodeChar(ch == 0 ? 0 : font->GetUnicodeValue(read), options);
      // The advance is that of the character as read, whatever it is shown as.
      const double advance = font->GetCharWidth_(read) * size;
      const auto y = static_cast<float>(top + (double(size) + gap) * double(line));
      analyser->CreateTokens(code, static_cast<float>(x), y, static_cast<float>(advance), size, 0xff000000,
                             font, 0, nullptr, 0xff000000, 0, 0, 0, 0, 0, 0, nullptr, -1, 0, 0, 0);
      x += advance;
    }
    wrapper.SetProgress(static_cast<std::int32_t>(std::min<std::size_t>(i, std::size_t(length))));
  }
  CompletePageTokenizationProcess(mode);
  return {};
}

}  // namespace Velmora::Tolk::Text
