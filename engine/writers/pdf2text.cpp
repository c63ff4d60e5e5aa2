/*
 * Turns the selected tokens of a document into column-aligned plain text, all within the
 * constructor. The constructor collects the pages with a selection, fixes the newline and
 * encoding, opens the output file if a path is given, and then runs the page loop. For each page
 * the loop draws, marks the selected tokens, builds the layout and walks the resulting token list,
 * padding with spaces up to each column start. All output passes through one write routine, which
 * either appends to the caller's string or encodes for the file, so line and column logic is the
 * same for both.
 */
#include "engine/writers/pdf2text.h"

#include <algorithm>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/filesystem.h"
#include "engine/base/options.h"
#include "engine/base/progressmonitor.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/draw.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"

namespace Velmora::Tolk {

namespace {

constexpr const char* kTextFunction = "Velmora::Tolk::PDF2Text::PDF2Text";

}  // namespace

std::string_view PDF2Text::ByteOrderMark(std::int32_t encoding) {
  switch (encoding) {
    case 3:
      return "\xEF\xBB\xBF";
    case 4:
      return "\xFF\xFE";
    case 5:
      return "\xFE\xFF";
    default:
      return {};
  }
}

std::string PDF2Text::Encode(std::u16string_view text, std::int32_t encoding) {
  std::string bytes;
  if (encoding == 1 || encoding == 2) {
    // A NUL has no bytes of its own in the 8-bit forms: the text ends there.
    const std::size_t end = text.find(u'\0');
    if (end != std::u16string_view::npos) text = text.substr(0, end);
    WStrToStr(text, bytes, true);
    // Latin-1 bytes above 127 have no 7-bit form, so 0xE9 becomes "?" while 0x41 stays.
    if (encoding == 1) {
      for (char& c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
      }
    }
  } else if (encoding == 3) {
    U16ToU8(text, bytes);
  } else {
    // Each UTF-16 unit gives two bytes: 0x0041 becomes 41 00 in encoding 4 and 00 41 otherwise.
    // Surrogate pairs are written unit by unit, keeping their order.
    bytes.reserve(2 * text.size());
    const bool little = encoding == 4;
    for (const char16_t unit : text) {
      const char low = static_cast<char>(unit & 0xFF);
      const char high = static_cast<char>(unit >> 8);
      bytes += little ? low : high;
      bytes += little ? high : low;
    }
  }
  return bytes;
}

std::vector<std::int64_t> PDF2Text::ColumnStarts(const std::vector<std::int32_t>& widths) {
  // Entries 0 and 1 are both zero and widths[0] is not read, as columns count from 1. Widths {0,
  // 5, 8} give {0, 0, 8, 19}; empty widths still give two entries, so the last one can be read.
  std::vector<std::int64_t> starts(std::max<std::size_t>(widths.size(), 1) + 1, 0);
  for (std::size_t m = 2; m < starts.size(); ++m) starts[m] = starts[m - 1] + widths[m - 1] + 3;
  return starts;
}

PDF2Text::PDF2Text(const std::u16string& path, std::u16string& text, Document* document, ProgressMonitor* monitor)
    : document_(document), text_(&text), monitor_(monitor) {
  if (!document_) throw Error(kTextFunction, ERR_WRONG_PARAM, __LINE__);
  std::vector<std::uint32_t> pages;
  for (const auto& [number, rects] : document_->GetSelection()) {
    // A page entry without rectangles does not count as selected.
    if (!rects.empty()) pages.push_back(number);
  }
  if (pages.empty()) throw Error(kTextFunction, ERR_NO_SELECTION, __LINE__);

  const Options& options = document_->GetOptions();
  newLine_ = options.GetConv2TextNewLineFormat() == 2 ? u"\n" : u"\r\n";
  encoding_ = options.GetConv2TextFileEncoding();
  if (!path.empty()) {
    // An existing output is never replaced; the exclusive creation below also refuses one that
    // appears after this test.
    if (FileDirExists(path)) throw Error(kTextFunction, ERR_FILE_SAVE, __LINE__, 0, U16ToU8(path));
    // Created only after the document and selection checks, so those errors leave no file behind.
    file_ = std::make_unique<File>(path, true, false, true, true);
  }
  try {
    Convert(pages);
  } catch (...) {
    // Marks left behind would let the next conversion take tokens outside its selection.
    try {
      document_->UnmarkAllTokens();
    } catch (...) {
    }
    // The caller gets the conversion's own error, even when clearing the marks failed too.
    throw;
  }
}

// A file still open here belongs to a failed run: the file object removes it.
PDF2Text::~PDF2Text() = default;

void PDF2Text::WriteString(std::u16string_view text) {
  if (!file_) {
    text_->append(text);
    return;
  }
  std::string bytes;
  if (!bomWritten_) {
    bytes = ByteOrderMark(encoding_);
    bomWritten_ = true;
  }
  bytes += Encode(text, encoding_);
  if (!bytes.empty()) file_->Write(bytes.data(), bytes.size());
}

void PDF2Text::Convert(const std::vector<std::uint32_t>& pages) {
  const std::shared_ptr<Draw>& drawer = document_->GetDrawer();
  if (!drawer) throw Error(kTextFunction, ERR_INCONSISTENCY, __LINE__, 0, "the document has no page drawer");
  ProgressMonitorWrapper progress(monitor_, 0, static_cast<std::int32_t>(pages.size()), 0, PROGRESS_MSG_OPERATION,
                                  1);
  // The separator waits until another page follows, and a page without text adds none of its own.
  bool previousPageWrote = false;
  std::int32_t k = 0;
  for (const std::uint32_t number : pages) {
    ++k;
    if (previousPageWrote) {
      // Ends the page's last line and leaves one empty line between pages.
      WriteString(newLine_);
      WriteString(newLine_);
    }
    previousPageWrote = false;
    const std::shared_ptr<Page> page = document_->GetPage(number);
    drawer->DrawSelectedPage(number, true, false, monitor_, 1);
    // Must precede the token loop, which skips tokens not marked as selected.
    document_->MarkAllSelectedTokens(number);
    if (page->IsOCRPage()) progress.SetMessage();
    if (!page->tokenizer) throw Error(kTextFunction, ERR_INCONSISTENCY, __LINE__, number);
    Tokenizer& analyser = *page->tokenizer;
    analyser.BuildPageStructure(false, false);
    const Token* first = analyser.BuildParagraphs(false, page);
    const std::vector<std::int64_t> starts = ColumnStarts(analyser.columnTextWidths);

    // Counts the UTF-16 units written on the current line, padding included.
    std::int64_t position = 0;
    std::int32_t lastLine = -1;
    for (const Token* token = first; token; token = token->next) {
      if (!token->isSelected || token->kind != Token::kText) continue;
      if (lastLine != -1 && lastLine != token->lineIndex) {
        WriteString(newLine_);
        position = 0;
      }
      // Columns the widths do not reach count as empty ones.
      const auto column = static_cast<std::int64_t>(std::max(token->columnIndex, 1));
      const auto known = static_cast<std::int64_t>(starts.size()) - 1;
      // With starts {0, 0, 8, 19}, column 5 lies two past the last known column 3 and starts at 19
      // + 3 * 2 = 25.
      const std::int64_t start = column <= known ? starts[static_cast<std::size_t>(column)]
                                                 : starts.back() + 3 * (column - known);
      // Text already at or past the start gets no padding, so further tokens of the same column
      // follow directly.
      if (position < start) {
        WriteString(std::u16string(static_cast<std::size_t>(start - position), u' '));
        position = start;
      }
      WriteString(token->text);
      position += static_cast<std::int64_t>(token->text.size());
      lastLine = token->lineIndex;
      previousPageWrote = true;
    }
    progress.SetProgress(k);
    // Comes after the last use of the page's tokens and column widths.
    page->ResetAnalysis(true, true);
  }
  WriteString(newLine_);
  if (file_) {
    // Closing comes before the release, since a file object released while open removes its file.
    file_->Close();
    file_.reset();
  }
  document_->UnmarkAllTokens();
}

}  // namespace Velmora::Tolk
