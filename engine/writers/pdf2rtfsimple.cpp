/*
 * Writes the selected text of a document as RTF, either straight to the wanted path or to a
 * temporary file that Microsoft Word then opens and saves. The constructor does the whole job: it
 * draws the selected pages, analyses them, writes the head with its font and colour tables and
 * only then the pages. The two passes share the list of first tokens by page, and the block
 * writers share an output buffer that also remembers the font last set. A block writer returns the
 * last token it consumed, or null when the page is finished, and this drives the walk in
 * WritingPass.
 */
#include "engine/writers/pdf2rtfsimple.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "engine/base/bidiorder.h"
#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/numbertext.h"
#include "engine/base/options.h"
#include "engine/base/progressmonitor.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/draw.h"
#include "engine/layout/columnparagraphs.h"
#include "engine/layout/fonttracker.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/document/automation/automation.h"
#include "engine/writers/document/pdf2document.h"
#include "engine/writers/spreadsheet/worksheetcells.h"
#include "engine/writers/writertext.h"

namespace Velmora::Tolk {

namespace {

constexpr const char* kSimpleFunction = "Velmora::Tolk::PDF2RTFOrMSWordAutoSimple::PDF2RTFOrMSWordAutoSimple";
// RTF paper sizes stay within 22 inches.
constexpr std::int64_t kSimpleMaxTwips = 31680;
// The text width the table cells share: 6 inches.
constexpr std::int64_t kSimpleTableTwips = 8640;

void SimpleAppend(std::string& out, std::int64_t value) { out += std::to_string(value); }

bool SimpleIsBlockToken(const Token* t) { return t->isSelected && t->kind == Token::kText; }

// Whether `t` belongs to the line block being written: a column-paragraph block or a table.
bool SimpleInLineBlock(const Token* t, std::int32_t block, bool columnParagraph) {
  // `t` must not be null; the callers test that first. Column paragraphs and tables can follow
  // each other in the list, so the kind has to match as well as the block index.
  return SimpleIsBlockToken(t) && !t->isParagraphLine && t->blockIndex == block &&
         (t->columnParagraphIndex > 0) == columnParagraph;
}

// Decides whether a space must follow a line. After a hyphen there is none, and mode 0 of the text
// writer drops the hyphen itself, so "exam-" and "ple" join to "example".
bool SimpleEndsWithSpaceOrHyphen(const std::u16string& text) {
  return !text.empty() && (text.back() == u' ' || text.back() == u'-');
}

// Alignments after which indented lines start new paragraphs: none, left and justified.
bool SimpleTabsAllowed(std::int32_t alignment) { return alignment == 0 || alignment == 1 || alignment == 4; }

// A failing call of the Word automation, told apart from the writer's own errors.
struct SimpleWordCallFailed {
  // The number of the call that failed, passed on as the detail of the error raised in the
  // constructor.
  std::int32_t id;
};

}  // namespace

// Lists the fonts from index 2 up to the first index without a record. Each font has its own
// colour entry, even if colours repeat: entry 0 is the automatic colour, so font 2 has colour 1,
// and SetRunFont counts on this shift by one.
void PDF2RTFOrMSWordAutoSimple::WriteDocumentHead(Output& writer, FontTracker& fonts) {
  std::string& out = writer.rtf;
  out += "{\\rtf1{\\fonttbl";
  std::uint32_t end = 2;
  for (; fonts.GetFont(end); ++end) {
    out += "\n{\\f";
    SimpleAppend(out, end);
    out += ' ';
    out += RtfFontName(fonts.GetFont(end)->name);
    out += ";}";
  }
  // The font SetRunFont falls back to for characters without a record.
  out += "\n{\\f1000000 Times New Roman;}\n}{\\colortbl;";
  for (std::uint32_t i = 2; i < end; ++i) {
    std::uint32_t colour = fonts.GetFont(i)->colour & 0xFFFFFF;
    // White text on the white page of a word processor would not be seen.
    if (colour == 0xFFFFFF) colour = 0;
    out += "\n\\red";
    SimpleAppend(out, (colour >> 16) & 0xFF);
    out += "\\green";
    SimpleAppend(out, (colour >> 8) & 0xFF);
    out += "\\blue";
    SimpleAppend(out, colour & 0xFF);
    out += ';';
  }
  out += "\n}\\viewkind1\\viewscale100\\ul0\\nosupersub\\cf2\\f3\\fs20";
}

void PDF2RTFOrMSWordAutoSimple::WritePageSetup(Output& writer, std::int64_t width, std::int64_t height,
                                               bool landscape) {
  if (landscape && width > height) writer.rtf += "\\landscape";
  writer.rtf += "\\paperw";
  // RTF measures in twips, 20 to a point: a page 612 points wide gives 12240. From 1584 points on
  // the limit applies.
  SimpleAppend(writer.rtf, std::min(20 * width, kSimpleMaxTwips));
  writer.rtf += "\\paperh";
  SimpleAppend(writer.rtf, std::min(20 * height, kSimpleMaxTwips));
}

// Alignment 0 and unknown values write nothing, so the default set by \pard stays. The space
// behind each word ends it before the text begins.
void PDF2RTFOrMSWordAutoSimple::SetParagraphAlignment(Output& writer, const Token* token) {
  if (!token)
    throw Error("Velmora::Tolk::PDF2RTFOrMSWordAutoSimple::SetParagraphAlignment", ERR_WRONG_PARAM, __LINE__);
  switch (token->alignment) {
    case 4:
      writer.rtf += "\\qj ";
      break;
    case 2:
      writer.rtf += "\\qc ";
      break;
    case 1:
      writer.rtf += "\\ql ";
      break;
    case 3:
      writer.rtf += "\\qr ";
      break;
    default:
      break;
  }
}

// Writes nothing if the font is already set. Whoever opens a group or starts a page must therefore
// reset currentFont, or the run would rely on formatting that is no longer in force.
void PDF2RTFOrMSWordAutoSimple::SetRunFont(Output& writer, std::int32_t font) {
  if (font == writer.currentFont) return;
  std::string& out = writer.rtf;
  const FontDataPtr record =
      writer.fonts && font >= 2 ? writer.fonts->GetFont(static_cast<std::uint32_t>(font)) : nullptr;
  if (!record) {
    // A character whose font has no record: the table's fallback font, automatic colour.
    out += "\\ul0\\nosupersub\\cf0\\f1000000\\fs24\\b0\\i0 ";
    writer.currentFont = font;
    return;
  }
  // Type smaller than 9 points is raised to 9. RTF counts half points: 7 points are written as
  // \fs18, and 10.7 points as \fs21.
  const double size = std::max(record->size, 9.0);
  out += "\\ul0\\nosupersub\\cf";
  SimpleAppend(out, font - 1);
  out += "\\f";
  SimpleAppend(out, font);
  out += "\\fs";
  SimpleAppend(out, static_cast<std::int64_t>(2 * size));
  if (record->isUnderlined == 1) out += "\\ul";
  out += record->isBold ? "\\b" : "\\b0";
  // The space ends the last control word: the run's text follows it directly.
  out += record->isItalic ? "\\i " : "\\i0 ";
  writer.currentFont = font;
}

// Writes one token as RTF. Mode 0 is for flowing text and drops a hyphen at the end; other modes
// keep it and put the token in a group of its own, as table cells need.
void PDF2RTFOrMSWordAutoSimple::GetTokenFontPaddedText_Word_RTF(const Token* token, Output& writer,
                                                                std::int32_t mode) {
  if (!token)
    throw Error("Velmora::Tolk::PDF2RTFOrMSWordAutoSimple::GetTokenFontPaddedText_Word_RTF", ERR_WRONG_PARAM,
                __LINE__);
  // Copies, because putting the text in reading order rearranges characters and fonts together
  // while the token must stay as it is.
  std::u16string text = token->text;
  std::vector<std::int32_t> fonts = token->charFonts;
  std::size_t count = text.size();
  if (mode == 0) {
    if (count > 0 && text[count - 1] == u'-') --count;
  } else {
    writer.rtf += '{';
    // Formatting set inside a group ends with it, so the first run has to set its font again even
    // if the previous cell used the same one.
    writer.currentFont = 0;
  }
  if (writer.readingOrder) PutShownTextInReadingOrder(text, count, fonts);
  for (std::size_t k = 0; k < count; ++k) {
    const std::int32_t font = k < fonts.size() ? fonts[k] : token->fontIndex;
    std::string& out = writer.rtf;
    if (font != writer.currentFont) {
      SetRunFont(writer, font);
    } else if (k == 0) {
      // Without a run change the token follows whatever the block writer put before it, which
      // may have been handed to the file already.
      EndControlWord(writer);
    }
    const char16_t c = text[k];
    // These three characters have a meaning in RTF and need a backslash before them.
    if (c == u'{' || c == u'}' || c == u'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == 0) {
      out += 'X';
    } else if (c < 0xFF) {
      out += static_cast<char>(c);
    } else {
      out += "\\u";
      SimpleAppend(out, static_cast<std::int16_t>(c));
      out += '?';
    }
  }
  if (mode != 0) writer.rtf += '}';
}

// Without the space, text right after \pard would be read as part of the control word: "\pardabc".
// When the buffer is empty, the flag kept by Flush tells how the part already handed over ended.
void PDF2RTFOrMSWordAutoSimple::EndControlWord(Output& writer) {
  if (writer.rtf.empty() ? writer.handedOpenWord : RtfEndsInControlWord(writer.rtf)) writer.rtf += ' ';
}

// Writes one block of paragraph lines as flowing text and breaks it into paragraphs by
// indentation. CalcParagraphBounds must have run for this block, as the left edge and width come
// from the bounds.
Token* PDF2RTFOrMSWordAutoSimple::Word_RTF_Paragraph(Output& writer, Token* first) {
  if (!first)
    throw Error("Velmora::Tolk::PDF2RTFOrMSWordAutoSimple::Word_RTF_Paragraph", ERR_WRONG_PARAM, __LINE__);
  writer.rtf += "\\par\\pard";
  SetParagraphAlignment(writer, first);
  const float minLeft = writer.bounds.minLeft;
  const auto width = static_cast<std::int64_t>(writer.bounds.maxRight - minLeft);
  // A line counts as indented when it starts more than 3.7 percent of the text width to the right
  // of the edge: with an edge of 72 and a width of 400, beyond 86.8.
  const double threshold = minLeft + 0.037 * static_cast<double>(width);
  const bool tabs = SimpleTabsAllowed(first->alignment);
  const bool frames = writer.options && writer.options->GetWordLineSpacingForFrames();
  const bool europ = writer.options && writer.options->GetEuropNumbers();
  bool indentedRun = false;
  bool runContinued = false;
  Token* t = first;
  Token* last = nullptr;
  for (; t && SimpleIsBlockToken(t) && t->isParagraphLine && t->blockIndex == writer.paragraphBlock; t = t->next) {
    // A number alone at the end of the page is taken for a page number, unless it is written
    // as an amount (digit groups and a decimal comma).
    if (!t->next && t->isNumber &&
        !(HasDecimalComma(t->text) && ClassifySpaceGroupedNumber(t->text, europ) != 0)) {
      // Nothing follows this token, so null ends the page without the number being written.
      return nullptr;
    }
    // Only lines in the first column can be indented; a token further right would pass the
    // threshold merely by its place.
    const bool indented = t->columnIndex == 1 && t->left > threshold;
    if (indented) {
      // One indented line is the first line of a paragraph. A second in a row means a whole
      // indented block, which stays together, and the next line back at the edge then starts a new
      // paragraph.
      if (indentedRun) {
        runContinued = true;
      } else {
        if (tabs) {
          if (t == first) {
            writer.rtf += "\t";
          } else if (frames) {
            writer.rtf += "\\par\\tx";
            // The tab stop is measured from the left edge in twips: 36 points give 720.
            SimpleAppend(writer.rtf, static_cast<std::int64_t>((t->left - minLeft) * 20));
            writer.rtf += "\\tab ";
          } else {
            writer.rtf += "\\par\t";
          }
        }
        indentedRun = true;
        runContinued = false;
      }
    } else {
      if (runContinued && t->columnIndex == 1 && tabs) writer.rtf += "\\par ";
      indentedRun = runContinued = false;
    }
    GetTokenFontPaddedText_Word_RTF(t, writer, 0);
    if (!SimpleEndsWithSpaceOrHyphen(t->text)) writer.rtf += ' ';
    last = t;
  }
  // Null if the list ended with this block, otherwise the last token written, from which the
  // caller moves on.
  return t ? last : nullptr;
}

// Writes nothing, but enters in paragraphEnds the tokens after which WriteColumnParagraphs has to
// end a paragraph. It looks at three consecutive lines at a time (r, q, p), so a column of two
// lines gets no entries.
void PDF2RTFOrMSWordAutoSimple::BreakColumnParagraphs(Output& writer, Token* first, std::int32_t column) {
  if (!first)
    throw Error("Velmora::Tolk::PDF2RTFOrMSWordAutoSimple::BreakColumnParagraphs", ERR_WRONG_PARAM, __LINE__);
  std::vector<const Token*> lines;
  for (const Token* t = first; t && SimpleInLineBlock(t, writer.lineBlock, true); t = t->next) {
    if (t->columnIndex == column) lines.push_back(t);
  }
  auto bottom = [](const Token* t) { return static_cast<std::int64_t>(t->baseline); };
  auto inkWidth = [](const Token* t) { return static_cast<double>(t->right) - t->left; };
  // Larger than any usual line distance, so the comparison with the gap before r cannot succeed
  // until there is such a gap.
  std::int64_t g0 = 100000;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const Token* p = lines[i];
    const Token* q = lines[i - 1];
    const Token* r = lines[i - 2];
    const std::int64_t g1 = bottom(q) - bottom(r);
    const std::int64_t g2 = bottom(p) - bottom(q);
    // A clear drop in height from q to p, as from a heading to its text, ends the paragraph at q.
    if (q->averageHeight - p->averageHeight > 1.5) writer.paragraphEnds.insert(q);
    // Index 0 counts as unknown here and does not make a font change.
    if (q->fontIndex != 0 && p->fontIndex != 0 && q->fontIndex != p->fontIndex) writer.paragraphEnds.insert(q);
    // A line much shorter than its neighbour is taken for the end of a paragraph: q with 250
    // points before p with 400 ends one, as 0.75 * 400 = 300. The next test does the same for a
    // short p.
    if (0.75 * inkWidth(p) > inkWidth(q)) writer.paragraphEnds.insert(q);
    if (0.75 * inkWidth(q) > inkWidth(p)) writer.paragraphEnds.insert(p);
    // Compares the gap between r and q with the gaps after and before it. Gaps of 12, 20 and 12
    // end the paragraph at r, since 1.44 * 12 = 17.28 is less than 20.
    if (1.44 * static_cast<double>(g2) < static_cast<double>(g1) ||
        1.44 * static_cast<double>(g0) < static_cast<double>(g1))
      writer.paragraphEnds.insert(r);
    g0 = g1;
  }
}

// Writes a block of side-by-side columns as flowing text, group by group. `first` must belong to
// writer.lineBlock, which the caller sets just before; otherwise there are no members to return.
Token* PDF2RTFOrMSWordAutoSimple::WriteColumnParagraphs(Output& writer, Token* first) {
  if (!first)
    throw Error("Velmora::Tolk::PDF2RTFOrMSWordAutoSimple::WriteColumnParagraphs", ERR_WRONG_PARAM, __LINE__);
  writer.paragraphEnds.clear();
  const std::int32_t block = writer.lineBlock;
  std::vector<Token*> members;
  Token* t = first;
  for (; t && SimpleInLineBlock(t, block, true); t = t->next) members.push_back(t);
  std::int32_t columns = std::max(writer.bounds.maxColumn, 0);
  // The bounds may know fewer columns than the tokens name; without this the counts would be
  // indexed past their end.
  for (const Token* m : members) columns = std::max(columns, m->columnIndex);
  std::vector<std::int64_t> counts(static_cast<std::size_t>(columns) + 1, 0);
  for (const Token* m : members) {
    if (m->columnIndex >= 1 && !m->isBlank && !m->text.empty()) ++counts[static_cast<std::size_t>(m->columnIndex)];
  }
  const std::int64_t most = *std::max_element(counts.begin(), counts.end());

  // A column holding more than half the lines of the fullest one starts a group; the columns
  // up to the next start belong to it. Columns before the first start join the first group, so
  // that their text is not lost; paragraph ends and indentation are still read from the column
  // that starts the group.
  std::vector<std::int32_t> starts;
  for (std::int32_t c = 1; c <= columns; ++c) {
    // With 20, 3 and 18 lines, columns 1 and 3 start groups, and column 2 goes with column 1. If
    // the block holds nothing but blank tokens, the highest count is 0, no group starts and no
    // text is written.
    if (2 * counts[static_cast<std::size_t>(c)] > most) starts.push_back(c);
  }
  for (std::size_t g = 0; g < starts.size(); ++g) {
    const std::int32_t s = starts[g];
    const std::int32_t from = g == 0 ? 1 : s;
    const std::int32_t to = g + 1 < starts.size() ? starts[g + 1] - 1 : columns;
    // Entries gather over all groups of the block. They are token addresses, so those of one
    // column do not touch another.
    BreakColumnParagraphs(writer, first, s);

    std::vector<std::int64_t> lefts, rights;
    for (const Token* m : members) {
      if (m->columnIndex < from || m->columnIndex > to) continue;
      lefts.push_back(static_cast<std::int64_t>(m->left));
      rights.push_back(static_cast<std::int64_t>(m->right));
    }
    if (lefts.empty()) continue;
    std::sort(lefts.begin(), lefts.end());
    std::sort(rights.begin(), rights.end());
    // Sorted positions make the width estimate less open to single odd lines: with ten lines, the
    // ninth left edge and the fifth right edge are taken. Both factors are below 1, so the index
    // stays inside the list.
    const std::int64_t h = lefts[static_cast<std::size_t>(0.8 * static_cast<double>(lefts.size()))];
    const std::int64_t r = rights[static_cast<std::size_t>(0.4 * static_cast<double>(rights.size()))];
    const std::int64_t w = r - h;
    const std::vector<float>& columnLeft = writer.bounds.columnLeft;
    // The left edge comes from the bounds if they cover the column, otherwise from the leftmost
    // token in it.
    float sLeft = 100000;
    if (static_cast<std::size_t>(s) < columnLeft.size()) {
      sLeft = columnLeft[static_cast<std::size_t>(s)];
    } else {
      for (const Token* m : members) {
        if (m->columnIndex == s) sLeft = std::min(sLeft, m->left);
      }
    }
    const double threshold = static_cast<double>(static_cast<std::int64_t>(sLeft)) + 0.037 * static_cast<double>(w);

    bool indentedRun = false, runContinued = false, paragraphEnded = false, written = false;
    for (const Token* m : members) {
      if (m->columnIndex < from || m->columnIndex > to) continue;
      // Only the column that starts the group changes the indentation state; tokens of the other
      // columns simply follow in the text.
      if (m->columnIndex == s) {
        if (m->left > threshold) {
          if (indentedRun) {
            runContinued = true;
          } else {
            // The very first line needs just the tab. Later ones start a paragraph, unless the
            // line before has already ended one.
            if (!written) {
              writer.rtf += "\t";
            } else if (!paragraphEnded) {
              writer.rtf += "\\par\t";
            }
            indentedRun = true;
            runContinued = false;
          }
        } else {
          if (runContinued && !paragraphEnded) writer.rtf += "\\par ";
          indentedRun = runContinued = false;
        }
      }
      GetTokenFontPaddedText_Word_RTF(m, writer, 0);
      written = true;
      // Two \par leave an empty line between paragraphs, and the flag keeps the next line from
      // adding another break.
      if (writer.paragraphEnds.count(m)) {
        writer.rtf += "\\par\\par ";
        paragraphEnded = true;
      } else {
        paragraphEnded = false;
        if (!SimpleEndsWithSpaceOrHyphen(m->text)) writer.rtf += ' ';
      }
    }
  }
  writer.paragraphEnds.clear();
  return t ? members.back() : nullptr;
}

// Writes the block as a table with one row for each line index. The tokens must come sorted by
// line and then by column, as cells are written in list order. Mode 1 of the text writer keeps the
// font of each cell inside its group.
Token* PDF2RTFOrMSWordAutoSimple::WriteTableBlock(Token* first, Output& writer) {
  if (!first)
    throw Error("Velmora::Tolk::PDF2RTFOrMSWordAutoSimple::WriteTableBlock", ERR_WRONG_PARAM, __LINE__);
  const std::int32_t block = writer.lineBlock;
  // Every cell of a row needs a boundary: a column the bounds missed widens the table.
  std::int64_t columns = std::max(writer.bounds.maxColumn, 1);
  Token* t = first;
  Token* last = nullptr;
  for (; t && SimpleInLineBlock(t, block, false); t = t->next) {
    columns = std::max<std::int64_t>(columns, t->columnIndex);
    last = t;
  }
  const Token* end = t;
  std::string& out = writer.rtf;
  auto rowEnd = [&out, columns]() {
    out += "\n{\\trowd\\trautofit1\\intbl";
    for (std::int64_t k = 1; k <= columns; ++k) {
      out += "\n\\cltxlrtb\\clftsWidth1\\cellx";
      // The right edges of equally wide cells: three columns give 2880, 5760 and 8640 twips.
      SimpleAppend(out, kSimpleTableTwips * k / columns);
    }
    out += "\n\\row}";
  };
  out += "\\par\\pard{";
  std::int32_t row = -1;
  std::int64_t cells = 0;
  for (Token* m = first; m != end; m = m->next) {
    if (m->lineIndex != row) {
      if (row != -1) {
        // A row must have as many cells as it has boundaries, so the missing ones at its end are
        // added before it is closed.
        for (; cells < columns; ++cells) out += "\n\\cell\n";
        rowEnd();
      }
      out += "\n\n\\trowd\\trautofit1\\intbl";
      row = m->lineIndex;
      cells = 0;
    }
    // Fills the columns skipped since the last token: with one cell written and a token in column
    // 4, columns 2 and 3 become empty cells.
    for (; cells < m->columnIndex - 1; ++cells) out += "\n{}\\cell";
    // A second token in the same column takes a cell of its own: after two cells, another token of
    // column 2 raises the count to 3.
    cells = std::max<std::int64_t>(cells + 1, m->columnIndex);
    GetTokenFontPaddedText_Word_RTF(m, writer, 1);
    out += "\\cell";
  }
  // The last row has no following line to close it, so this is done here.
  for (; cells < columns; ++cells) out += "\n{}\\cell";
  rowEnd();
  out += "\n\n}";
  return end ? last : nullptr;
}

// Reads the whole number at the start of a version text: "16.0" gives 16. A text without digits
// gives 0, which RunWord rejects as too old.
std::int32_t PDF2RTFOrMSWordAutoSimple::MajorVersion(const std::u16string& version) {
  std::size_t k = 0;
  while (k < version.size() && (version[k] == u' ' || version[k] == u'\t')) ++k;
  bool negative = false;
  if (k < version.size() && (version[k] == u'+' || version[k] == u'-')) negative = version[k++] == u'-';
  std::int64_t value = 0;
  for (; k < version.size() && version[k] >= u'0' && version[k] <= u'9'; ++k) {
    // The limit keeps a long row of digits from overflowing.
    value = std::min<std::int64_t>(value * 10 + (version[k] - u'0'), 1000000);
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

// Runs the whole conversion, so the output is complete once the object exists. The arguments are
// checked first, before Word is started or a file is created.
PDF2RTFOrMSWordAutoSimple::PDF2RTFOrMSWordAutoSimple(Document* document, std::int32_t mode,
                                                     const std::u16string& path, ProgressMonitor* monitor)
    : document_(document), mode_(mode), path_(path), monitor_(monitor) {
  if (!document_) throw Error(kSimpleFunction, ERR_WRONG_PARAM, __LINE__);
  bool anything = false;
  for (const auto& [number, rects] : document_->GetSelection()) anything = anything || !rects.empty();
  if (!anything) throw Error(kSimpleFunction, ERR_NO_SELECTION, __LINE__);
  if (path_.empty()) throw Error(kSimpleFunction, ERR_WRONG_PARAM, __LINE__);
  if (mode_ != 0 && mode_ != 2) throw Error(kSimpleFunction, ERR_WRONG_PARAM, __LINE__, mode_);
  const Options& options = document_->GetOptions();
  // Mode 2 falls back to writing RTF straight to the path when the options rule out the Word
  // automation.
  useWord_ = mode_ == 2 && !options.GetNoWordAuto();
  out_.fonts = &document_->GetFontTracker();
  out_.options = &options;
  out_.readingOrder =
      options.GetReverseArabicInRtfPPT() && document_->GetDocumentKind() != Document::kTextDocument;

  if (useWord_) {
    // Word is asked for before anything is drawn or written: without it the conversion cannot
    // end well.
    word_ = std::make_unique<DispatchDriver>();
    if (!word_->CreateDispatch("Word.Application"))
      throw Error(kSimpleFunction, ERR_MS_OFFICE_MISSING, __LINE__, 0, "Microsoft Word is not installed");
    wordAlive_ = true;
  }
  // If a constructor throws, the destructor of its object does not run. Each handler therefore
  // calls CleanUp itself, or Word would stay open and the tokens marked. Errors of the engine pass
  // unchanged; anything else becomes an Error with the page number or the failed call.
  try {
    if (useWord_) {
      temp_ = std::make_unique<TempFile>(u"tmp", u"rtf", false);
    } else {
      file_ = std::make_unique<File>(path_, true, false, true, false);
    }
    Convert();
  } catch (const Platform::ErrorChain&) {
    // Errors of the engine and of the PDF and text libraries go on as they are.
    CleanUp();
    throw;
  } catch (const std::bad_alloc&) {
    CleanUp();
    throw Error(kSimpleFunction, ERR_NOT_ENOUGH_MEMORY, __LINE__, pageNumber_);
  } catch (const SimpleWordCallFailed& failed) {
    CleanUp();
    throw Error(kSimpleFunction, ERR_UNKNOWN, __LINE__, failed.id, "a call of the Microsoft Word automation failed");
  } catch (...) {
    CleanUp();
    throw Error(kSimpleFunction, ERR_UNKNOWN, __LINE__, pageNumber_);
  }
}

// Unfinished output (the file not closed, or the temporary RTF) goes with its file object.
PDF2RTFOrMSWordAutoSimple::~PDF2RTFOrMSWordAutoSimple() = default;

// Runs while another error is being handled, so it must not throw. Word is told to quit before the
// temporary file it may have open is given up.
void PDF2RTFOrMSWordAutoSimple::CleanUp() noexcept {
  QuitWord();
  try {
    document_->UnmarkAllTokens();
  } catch (...) {
  }
  currentPage_.reset();
  firsts_.clear();
  file_.reset();
  temp_.reset();
}

void PDF2RTFOrMSWordAutoSimple::Flush() {
  // Returning here keeps handedOpenWord as it was, since nothing new has been handed over.
  if (out_.rtf.empty()) return;
  if (file_) {
    file_->Write(out_.rtf.data(), out_.rtf.size());
  } else {
    temp_->Write(out_.rtf.data(), out_.rtf.size());
  }
  // Has to be read before the buffer is cleared; EndControlWord needs it for the first text of the
  // next block.
  out_.handedOpenWord = RtfEndsInControlWord(out_.rtf);
  out_.rtf.clear();
}

// The order matters: drawing, marking, analysis, head, pages. The head holds the font table for
// the whole output, so a font the tracker received after it was written would have no entry.
void PDF2RTFOrMSWordAutoSimple::Convert() {
  const Options& options = document_->GetOptions();
  const std::int32_t method1 = options.GetFormConversionMethod1();
  formKind_ = (method1 == 3 || (method1 == 2 && options.GetFormConversionMethod2() == 3)) ? 3 : 1;
  const std::shared_ptr<Draw>& drawer = document_->GetDrawer();
  if (!drawer) throw Error(kSimpleFunction, ERR_INCONSISTENCY, __LINE__, 0, "the document has no page drawer");

  std::vector<std::uint32_t> selected;
  for (const auto& [number, rects] : document_->GetSelection()) {
    if (!rects.empty()) selected.push_back(number);
  }
  drawer->DrawSelectedPages(selected, false, monitor_, formKind_, [&](std::uint32_t number) {
    // Kept up to date so that an error can name the page being worked on.
    pageNumber_ = number;
    document_->imagesToBkgrnd = options.GetImagesToBkgrnd();
  });
  document_->MarkAllSelectedTokens(0);

  const std::uint32_t pageCount = document_->GetNumberOfPages();
  // Eight steps for a page: four in the analysis pass and four in the writing pass.
  ProgressMonitorWrapper progress(monitor_, 0, 8 * static_cast<std::int32_t>(pageCount), 0, PROGRESS_MSG_OPERATION,
                                  1);
  // Points to a local object, so it is reset before this method returns.
  progress_ = &progress;
  AnalysisPass(pageCount);
  WriteDocumentHead(out_, document_->GetFontTracker());
  Flush();
  WritingPass(pageCount);
  progress.SetProgress(8 * static_cast<std::int32_t>(pageCount));
  // Closes the group that WriteDocumentHead opened.
  out_.rtf += "}\n";
  Flush();
  if (file_) {
    file_->Close();
    file_.reset();
  } else {
    // The file is closed first, so that its content is complete when Word opens it.
    temp_->Close();
    RunWord();
  }
  document_->UnmarkAllTokens();
  firsts_.clear();
  currentPage_.reset();
  progress_ = nullptr;
}

void PDF2RTFOrMSWordAutoSimple::AnalysisPass(std::uint32_t pageCount) {
  const Options& options = document_->GetOptions();
  // Indexed by page number, so slot 0 stays unused. Pages without a selection keep null.
  firsts_.assign(pageCount + 1, nullptr);
  for (std::uint32_t n = 1; n <= pageCount; ++n) {
    pageNumber_ = n;
    currentPage_ = document_->GetPage(n);
    currentPage_->CreateTokenizer();
    progress_->SetProgress(4 * static_cast<std::int32_t>(n) - 4);
    if (currentPage_->IsOCRPage()) progress_->SetMessage();
    if (!document_->IsAnythingSelectedOnPage(n)) continue;
    Tokenizer& analyser = *currentPage_->tokenizer;
    out_.currentFont = 0;
    document_->imagesToBkgrnd = options.GetImagesToBkgrnd();
    analyser.BuildPageStructure(false, false);
    analyser.BuildParagraphs(false, currentPage_);
    // Text set in side-by-side columns is relinked column by column and marked, so that it is
    // written as flowing text rather than as a table.
    analyser.columnParagraphs.clear();
    if (analyser.firstSequenceToken && !options.GetNoColPars()) {
      BuildColumnParagraphs(analyser, currentPage_);
      for (Token* t = analyser.firstSequenceToken; t; t = t->next) t->isMarked = false;
    }
    // Taken after the column paragraphs are built, as relinking may put another token first.
    firsts_[n] = analyser.firstSequenceToken;
    out_.paragraphBlock = out_.lineBlock = -1;
    document_->ClearCache();
  }
}

void PDF2RTFOrMSWordAutoSimple::WritingPass(std::uint32_t pageCount) {
  const Options& options = document_->GetOptions();
  for (std::uint32_t n = 1; n <= pageCount; ++n) {
    pageNumber_ = n;
    currentPage_ = document_->GetPage(n);
    currentPage_->CreateTokenizer();
    // The writing pass continues where the analysis ended: with 10 pages, page 1 has base 44 and
    // reports 40 to 43.
    const auto base = 4 * static_cast<std::int32_t>(pageCount + n);
    progress_->SetProgress(base - 4);
    if (currentPage_->IsOCRPage()) progress_->SetMessage();
    if (!document_->IsAnythingSelectedOnPage(n)) continue;
    out_.currentFont = 0;
    document_->imagesToBkgrnd = options.GetImagesToBkgrnd();
    progress_->SetProgress(base - 3);
    WritePageSetup(out_, currentPage_->GetWidth(true), currentPage_->GetHeight(true), options.GetLandscape());
    out_.paragraphBlock = out_.lineBlock = -1;
    document_->ClearCache();
    progress_->SetProgress(base - 2);

    Tokenizer& analyser = *currentPage_->tokenizer;
    // Columns are numbered from 1, so one more slot is needed than there are columns.
    const std::size_t columns =
        std::max(static_cast<std::size_t>(std::max(analyser.columnCount, 0)) + 1, analyser.columnTextWidths.size());
    out_.bounds.columnLeft.assign(columns, 0);
    out_.bounds.columnRight.assign(columns, 0);
    out_.bounds.columnTop.assign(columns, 0);
    for (Token* t = firsts_[n]; t;) {
      Token* last = t;
      if (t->isSelected) {
        if (t->kind == Token::kText) {
          // The block writers read the left edge, the width and the columns from these bounds, so
          // this has to come before them.
          CalcParagraphBounds(out_.bounds, t);
          if (t->isParagraphLine) {
            out_.paragraphBlock = t->blockIndex;
            last = Word_RTF_Paragraph(out_, t);
          } else {
            out_.lineBlock = t->blockIndex;
            last = t->columnParagraphIndex > 0 ? WriteColumnParagraphs(out_, t) : WriteTableBlock(t, out_);
          }
        }
        out_.rtf += "\\par\\pard";
        // Handing over after each block keeps the buffer down to the size of one block.
        Flush();
      }
      if (!last) break;
      t = last->next;
    }
    progress_->SetProgress(base - 1);
  }
}

void PDF2RTFOrMSWordAutoSimple::QuitWord() noexcept {
  if (!wordAlive_ || !word_) return;
  // Cleared before the call, so that a failing quit is not tried a second time.
  wordAlive_ = false;
  try {
    word_->InvokeHelper(1105, CallKind::kMethod, {Variant::I2(0), Variant::Missing(), Variant::Missing()});
  } catch (...) {
  }
}

// Lets Word open the temporary RTF and save it under the wanted path. The version decides which
// calls are made and how many arguments they take; arguments without a value are passed as
// missing.
void PDF2RTFOrMSWordAutoSimple::RunWord() {
  const Variant missing = Variant::Missing();
  const Variant zero = Variant::I2(0);
  auto call = [](DispatchDriver& object, std::int32_t id, CallKind kind, const std::vector<Variant>& arguments) {
    try {
      return object.InvokeHelper(id, kind, arguments);
    } catch (...) {
      // Turns any failure into one type that carries the call's number, so that the constructor
      // can report it.
      throw SimpleWordCallFailed{id};
    }
  };
  call(*word_, 23, CallKind::kPropertyPut, {Variant::Bool(false)});
  const Variant version = call(*word_, 47, CallKind::kPropertyGet, {});
  // An answer that is not a text counts as an empty version, which gives 0 and so ends in the
  // error below.
  const std::int32_t major = MajorVersion(version.type == Variant::kBstr ? version.text : std::u16string());
  if (major < 8) throw Error(kSimpleFunction, ERR_MS_OFFICE_OLD, __LINE__, major, "Microsoft Word is too old");
  if (major >= 12) {
    // The application that read the version is quit; a second one does the work.
    wordAlive_ = false;
    call(*word_, 1105, CallKind::kMethod, {missing, missing, missing});
    word_ = std::make_unique<DispatchDriver>();
    if (!word_->CreateDispatch("Word.Application"))
      throw Error(kSimpleFunction, ERR_MS_OFFICE_MISSING, __LINE__, 0, "Microsoft Word is not installed");
    wordAlive_ = true;
  }
  DispatchDriver documents;
  const Variant collection = call(*word_, 6, CallKind::kPropertyGet, {});
  if (collection.type != Variant::kDispatch || !collection.dispatch) throw SimpleWordCallFailed{6};
  documents.AttachDispatch(collection.dispatch);

  const Variant openName = Variant::Bstr(temp_->GetPath());
  Variant opened;
  if (major <= 11) {
    opened = call(documents, 12, CallKind::kMethod,
                  {openName, zero, zero, zero, missing, missing, zero, missing, missing, missing});
  } else {
    std::vector<Variant> arguments{openName, zero, zero, zero, missing, missing, zero};
    arguments.resize(16, missing);
    opened = call(documents, 19, CallKind::kMethod, arguments);
  }
  if (opened.type != Variant::kDispatch || !opened.dispatch) throw SimpleWordCallFailed{major <= 11 ? 12 : 19};
  DispatchDriver saved;
  saved.AttachDispatch(opened.dispatch);

  const Variant saveName = Variant::Bstr(path_);
  const Variant format = Variant::I4(major >= 12 ? 12 : 0);
  if (major <= 9) {
    std::vector<Variant> arguments{saveName, format, zero};
    arguments.resize(11, missing);
    call(saved, 102, CallKind::kMethod, arguments);
  } else {
    std::vector<Variant> arguments{saveName, format, zero};
    arguments.resize(16, missing);
    call(saved, 376, CallKind::kMethod, arguments);
  }
  // For versions up to 11 the document is closed by a call of its own before the application
  // quits.
  if (major <= 11) call(saved, 1105, CallKind::kMethod, {zero, missing, missing});
  wordAlive_ = false;
  call(*word_, 1105, CallKind::kMethod, {zero, missing, missing});
  // The document is released before the collection it came from, and the application last.
  saved.ReleaseDispatch();
  documents.ReleaseDispatch();
  word_.reset();
}

}  // namespace Velmora::Tolk
