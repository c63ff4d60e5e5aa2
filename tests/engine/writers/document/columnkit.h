#pragma once
// What the column-section writer's tests share: fixture chains of tokens in column sections,
// written as the page walk writes them (the driver's paragraph marks first), into the RTF, DOCX,
// ODT and PPTX bodies of a one-page conversion, or through Publisher and PowerPoint.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/base/options.h"
#include "engine/layout/columnparagraphs.h"
#include "engine/layout/rowcolumn.h"
#include "engine/writers/document/pdf2document.h"
#include "tests/common/rtfscan.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

// Font indices of the fixture: Liberation Serif 12, Times New Roman 12, Liberation Serif 24 and 36.
constexpr std::int32_t kSerif = 2;
constexpr std::int32_t kSerif24 = 4;
constexpr std::int32_t kSerif36 = 5;

// One token of a chain: its text, box and line, the column section it lies in (0 none) with its
// column and mark. `right` 0: 6 points per character; `lineBaseline` 0: the token's bottom.
struct ColTok {
  std::u16string text;
  float left = 72;
  float bottom = 100;
  std::int32_t line = 1;
  std::int32_t section = 1;
  std::int32_t column = 1;
  std::int32_t mark = 0;
  float right = 0;
  double size = 12;
  std::int32_t font = kSerif;
  std::int32_t lineBaseline = 0;
  std::int32_t group = 0;
};

// The first-line column index of each token follows from the chain: 1 for the first token of
// its line.
inline void ColLink(std::vector<std::unique_ptr<Token>>& tokens, const std::vector<ColTok>& defs) {
  for (std::size_t i = 0; i < defs.size(); ++i) {
    const ColTok& d = defs[i];
    WriterTokenDef def;
    def.text = d.text;
    def.font = d.font;
    def.left = d.left;
    def.top = d.bottom - static_cast<float>(d.size);
    def.baseline = d.bottom;
    def.right = d.right;
    def.line = d.line;
    def.block = d.group;
    def.size = d.size;
    tokens.emplace_back(MakeFixtureToken(def));
    Token& t = *tokens.back();
    t.isSelected = true;
    t.columnParagraphIndex = d.section;
    t.paragraphColumn = d.column;
    t.columnParagraphMark = d.mark;
    if (d.lineBaseline != 0) t.linePosition = d.lineBaseline;
    if (i > 0) {
      t.previous = tokens[i - 1].get();
      t.previous->next = &t;
    }
    t.columnIndex = (!t.previous || t.previous->lineIndex != t.lineIndex) ? 1 : t.previous->columnIndex + 1;
  }
}

constexpr const char* kColSuffix = "-colline";

// A token's text without the suffix of the fixture lines.
inline std::string ColName(const Token& t) {
  std::string text = U16ToU8(t.text);
  if (text.ends_with(kColSuffix)) text.resize(text.size() - std::string(kColSuffix).size());
  return text;
}

struct ColOutcome {
  std::string rtf, docx, odt, odtStyles, odtSections, pptx;
  // The last token of each call, "none" at the end of the list.
  std::vector<std::string> returned;
  std::vector<std::string> breaks;
  bool frameMode = false;
  std::int32_t currentY = 0;
};

using ColSetup = std::function<void(PDF2Document&, std::vector<std::unique_ptr<Token>>&)>;

struct ColRun {
  std::int32_t mode = 0;
  Options options;
  // Column records in twips; one of two columns (72-288, 324-540 points) when empty.
  std::vector<ColumnParagraph> records;
  ColSetup setup;
  bool flowing = false;
  // Publisher layout 2 or 3 (mode 13); PowerPoint is mode 17. The writer gets the page's shapes
  // (and layout 3 its story) from the automation server.
  std::int32_t publisher = 0;
};

inline ColumnParagraph ColTwoColumns() { return ColumnParagraph{{{1440, 4320}, {6480, 4320}}}; }

// Writes the chain as the page walk does: the marks of the driver first, then paragraph after
// paragraph through its writer. Margins, text top and the vertical state start at 0.
inline ColOutcome ColWrite(const std::filesystem::path& out, const ColRun& run, const std::vector<ColTok>& defs) {
  FixtureDocument document({PageSpec{}}, run.options);
  document.SetDrawer(std::make_shared<TokenDrawer>(&document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{}));
  document.SelectAllPages();
  AddFixtureFont(document, {u"Liberation Serif", 12});
  AddFixtureFont(document, {u"Times New Roman", 12});
  AddFixtureFont(document, {u"Liberation Serif", 24});
  AddFixtureFont(document, {u"Liberation Serif", 36});
  ColOutcome outcome;
  RecordingSteps steps({{"writePageText", [&](PDF2Document& w) {
                           std::vector<std::unique_ptr<Token>> tokens;
                           ColLink(tokens, defs);
                           if (!w.page->tokenizer) w.page->CreateTokenizer();
                           Tokenizer& analyser = *w.page->tokenizer;
                           analyser.columnParagraphs =
                               run.records.empty() ? std::vector<ColumnParagraph>{ColTwoColumns()} : run.records;
                           w.rtfBody.Clear();
                           w.marginLeft = w.marginRight = w.marginTop = w.marginBottom = w.pageTopOffset = 0;
                           w.targetY = w.currentY = w.lastLineY = 0;
                           w.carriedDescent = 0;
                           w.flowingDocument = run.flowing;
                           w.firstTokenWritten = tokens.front().get();
                           if (w.presentationKind == 2) {
                             ASSERT_TRUE(w.powerPointShapes.shapes.CreateDispatch("PowerPointShapes"));
                           } else if (run.publisher != 0) {
                             ASSERT_TRUE(w.publisherShapes.shapes.CreateDispatch("PublisherShapes"));
                             if (run.publisher == 3) {
                               ASSERT_TRUE(w.publisherShapes.textRange.CreateDispatch("PublisherStory"));
                             }
                           }
                           if (run.setup) run.setup(w, tokens);
                           // The driver's marks, over the page's chain.
                           Token* saved = analyser.firstSequenceToken;
                           analyser.firstSequenceToken = tokens.front().get();
                           w.MarkColumnParagraphBreaks();
                           analyser.firstSequenceToken = saved;
                           for (const auto& t : tokens)
                             if (t->paragraphBreak) outcome.breaks.push_back(ColName(*t));
                           for (Token* t = tokens.front().get(); t;) {
                             w.paragraphBounds = {};
                             CalcParagraphBounds(w.paragraphBounds, t);
                             Token* last = nullptr;
                             if (t->columnParagraphIndex > 0) {
                               last = w.WriteColumnSectionParagraph(t, w.variant, run.publisher, w.presentationKind,
                                                                    w.docx);
                             } else {
                               w.currentParagraphGroup = t->blockIndex;
                               last = w.WriteFlowingParagraph(t, w.variant, run.publisher, w.presentationKind, w.docx);
                             }
                             outcome.returned.push_back(last ? ColName(*last) : "none");
                             t = last ? last->next : nullptr;
                           }
                           outcome.rtf = w.rtfBody.MemoryText();
                           EXPECT_EQ(Velmora::Testing::RtfControlWordReport(outcome.rtf), "");
                           outcome.docx = w.GetDocxStream().MemoryText();
                           outcome.odt = w.GetOdtStream().MemoryText();
                           outcome.odtStyles = w.odtParagraphStyles;
                           outcome.odtSections = w.odtSectionStyles;
                           outcome.pptx = w.pptxSlide.MemoryText();
                           outcome.frameMode = w.frameMode;
                           outcome.currentY = w.currentY;
                           // The chain is the test's.
                           w.firstTokenWritten = nullptr;
                           w.firstFrameToken = nullptr;
                           analyser.columnParagraphs.clear();
                         }}});
  // Each call its own file: a conversion does not write over an existing output.
  static int calls = 0;
  std::filesystem::path file = out;
  file.replace_filename(std::to_string(++calls) + "-" + out.filename().string());
  try {
    PDF2Document(&document, run.mode, U8ToU16(file.string()), nullptr);
  } catch (const Error& e) {
    ADD_FAILURE() << e.ToString();
  }
  return outcome;
}

// Lines of `count` tokens over a column: line l (from `firstLine`) at bottom `top` + l × `pitch`,
// tokens "<prefix><l>" (one per line) or "<prefix><l>_<k>", `width` points each, 3 points apart.
inline std::vector<ColTok> ColLines(const std::string& prefix, std::int32_t lines, float left, float top, float pitch,
                             std::int32_t column = 1, std::int32_t firstLine = 1, float width = 200,
                             std::int32_t perLine = 1) {
  std::vector<ColTok> out;
  for (std::int32_t l = 0; l < lines; ++l) {
    for (std::int32_t k = 0; k < perLine; ++k) {
      std::string name = prefix + std::to_string(firstLine + l);
      if (perLine > 1) name += "_" + std::to_string(k);
      // Words of ten characters or more: two short one-token lines would make two paragraphs.
      name += kColSuffix;
      ColTok t;
      t.text = U8ToU16(name);
      t.left = left + static_cast<float>(k) * (width + 3);
      t.right = t.left + width;
      t.bottom = top + pitch * static_cast<float>(l);
      t.line = firstLine + l;
      t.column = column;
      out.push_back(t);
    }
  }
  return out;
}

// The marks of a two-column section over `first` and `second`.
inline std::vector<ColTok> ColSection(std::vector<ColTok> first, std::vector<ColTok> second) {
  first.front().mark = 1;
  second.front().mark = 2;
  second.back().mark = 3;
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

inline std::string ColText(const std::string& body, const std::regex& pattern, int group = 0) {
  std::smatch m;
  return std::regex_search(body, m, pattern) ? m[group].str() : "";
}

inline std::size_t ColCount(const std::string& body, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = body.find(what); at != std::string::npos; at = body.find(what, at + what.size())) ++n;
  return n;
}

}  // namespace Velmora::Tolk::Testing
