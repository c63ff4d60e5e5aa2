// The conversion engine's page input over every page of every file of the shared corpus, each
// file opened once and each page drawn once for all the checks that build on the drawing:
//   - the drawing (vector graphics wanted as shapes, as for a writer that redraws them) ends
//     in a result or an error, with its drawing state emptied; the selected tokens are cut into
//     words, and the graphic lines are looked at for underlines;
//   - the page structure is built plain and in spreadsheet mode, and its rows and table cells
//     are looked up as the tools print them;
//   - the paragraph sequence and the document writer's paragraphs are built;
//   - with form fields taken as control tokens (the page drawn again for that when it has
//     fields), the content analyser runs and the page's objects, controls and links are read.
// A page may end in an error, though not an unknown one in its drawing; nothing crashes, hangs
// or makes a sanitizer report, and a sanitizer's report names the page and stage it met. It
// runs file by file in the corpus slices.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/document/page.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/basiccontentanalyzer.h"
#include "engine/input/controltoken.h"
#include "engine/input/pdfdraw.h"
#include "engine/input/pdfpage.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"
#include "pdf/dal/document.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/dal/dal_testsupport.h"

// Set by the sanitizers' runtime when it is linked in: told before a report ends the process.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)());

namespace Velmora::Mosk::DAL {
namespace {

// The page being walked, for a sanitizer's report ("file page n stage").
char pageWalkWhere[1024] = "";

void PageWalkNameThePage() { std::fprintf(stderr, "page walk: the report above met %s\n", pageWalkWhere); }

void PageWalkAt(const std::string& file, std::uint32_t page, const char* stage) {
  std::snprintf(pageWalkWhere, sizeof pageWalkWhere, "%s page %u (%s)", file.c_str(), page, stage);
}

// The passwords the corpus's sources give: in qpdf's names ("U=view"), after "-pw-", and the
// few others.
std::vector<std::string> PageWalkPasswords(const std::string& stem) {
  std::vector<std::string> out = {""};
  for (const char* key : {"U=", "O="}) {
    const std::size_t at = stem.find(key);
    if (at == std::string::npos) continue;
    const std::size_t end = stem.find(',', at);
    out.push_back(stem.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2));
  }
  const std::size_t suffix = stem.rfind("-pw-");
  if (suffix != std::string::npos) out.push_back(stem.substr(suffix + 4));
  for (const char* known : {"foo", "usersecret", "test", "ELXRTQWS", "abc", "\xC3\xA6\xC3\xB8\xC3\xA5",
                            "Hello", "p\xC3\xA4ssw\xC3\xB6rt"})
    out.emplace_back(known);
  return out;
}

class PageWalkCorpusTest : public Testing::DalTest {
 protected:
  // The file opened with the first password that fits; null when it does not open.
  static std::shared_ptr<Document> OpenWithCorpusPassword(const std::filesystem::path& path) {
    for (const std::string& password : PageWalkPasswords(path.stem().string())) {
      try {
        return std::shared_ptr<Document>(Open(path, false, password));
      } catch (const Error& error) {
        if (error.GetCode() != ERR_PDF_WRONG_PASSWORD && error.GetCode() != ERR_PDF_NO_SEC_HANDLER)
          return nullptr;
      }
    }
    return nullptr;
  }
};

bool PageWalkLive(const Tolk::Token& t) { return t.kind == Tolk::Token::kText && t.isSelected; }

// The words of the selected, non-blank text tokens: runs of characters between spaces.
std::int64_t PageWalkWords(const Tolk::Tokenizer* analyser) {
  std::int64_t words = 0;
  for (const Tolk::Token* token = analyser ? analyser->firstToken : nullptr; token; token = token->next) {
    if (token->kind != Tolk::Token::kText || token->isBlank || !token->isSelected) continue;
    bool inWord = false;
    for (const char16_t c : token->text) {
      if (c != u' ' && !inWord) ++words;
      inWord = c != u' ';
    }
  }
  return words;
}

// The row of every live token and the cell of every table token, looked up as pdflayout -lines
// -tables looks them up to print them; answers the cells found.
std::int64_t PageWalkCells(Tolk::Tokenizer& analyser) {
  Tolk::LineSorter& rows = *analyser.rows;
  std::int64_t found = 0;
  for (const Tolk::Token* t = analyser.firstToken; t; t = t->next) {
    if (PageWalkLive(*t)) rows.GetLineWithValue(Tolk::LayoutCoordinate(t->baseline));
  }
  for (std::size_t t = 0; t < analyser.tableColumns.size() && analyser.tableColumns[t]; ++t) {
    const auto table = static_cast<std::int32_t>(t);
    Tolk::LineSorter& columns = *analyser.tableColumns[t]->left;
    std::int32_t first = -1, index = 0;
    for (const Tolk::Line& row : *rows.lines) {
      if (!row.isParagraphRow && row.blockIndex == table && first < 0) first = index;
      ++index;
    }
    std::map<std::pair<std::int32_t, std::int32_t>, int> cells;
    for (const Tolk::Token* token = analyser.firstToken; token; token = token->next) {
      if (!PageWalkLive(*token) || token->isParagraphLine || token->blockIndex != table) continue;
      const std::int32_t row = rows.GetClosestLineIndex(Tolk::LayoutCoordinate(token->baseline), 0) - first + 1;
      const std::int32_t column =
          columns.GetClosestLineIndex(Tolk::LayoutCoordinate((double(token->textRight) + token->left) * 0.5),
                                      token->isNumber ? 1 : 0) + 1;
      ++cells[{row, column}];
    }
    found += static_cast<std::int64_t>(cells.size());
  }
  return found;
}

std::int64_t PageWalkEntries(const Tolk::Token* head) {
  std::int64_t entries = 0;
  for (const Tolk::Token* t = head; t; t = t->next) entries += t->kind == Tolk::Token::kText ? 1 : 0;
  return entries;
}

QUARLIN_CORPUS_CHECK_F(PageWalkCorpusTest, EveryPageEndsClean, "samples", "pdfium", "text", "pdfminer", "qpdf",
                       "jbig2", "encrypted") {
  if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(PageWalkNameThePage);
  const std::string name = file.Folder() + "/" + file.Name();
  PageWalkAt(name, 0, "open");
  const std::shared_ptr<Document> pdf = OpenWithCorpusPassword(file.Path());
  if (!pdf) return;
  std::unique_ptr<Tolk::PDF::Document> document;
  try {
    document = std::make_unique<Tolk::PDF::Document>(Tolk::Options(), pdf, 0, nullptr);
    document->SelectAllPages();
  } catch (const Tolk::Error&) {
    return;
  } catch (const Error&) {
    return;
  }
  document->vectorGraphicsAsShapes = true;
  Tolk::PDF::Draw& draw = *document->GetPDFDrawer();
  for (std::uint32_t n = 1; n <= document->GetNumberOfPages(); ++n) {
    Velmora::Testing::CorpusTally("pages");
    PageWalkAt(name, n, "drawing");
    std::shared_ptr<Tolk::Page> page;
    try {
      draw.DrawSelectedPage(n, false, false, nullptr, 1);
      EXPECT_EQ(draw.GetStateStackSize(), 0u) << name << " page " << n;
      if (draw.GetSkippedOperators() > 0) Velmora::Testing::CorpusTally("withOperatorsLeftOut");
      document->MarkAllSelectedTokens(n);
      page = document->GetPage(n);
      if (page->HorGraphicLineCount > 0 || page->VertGraphicLineCount > 0)
        Velmora::Testing::CorpusTally("withGraphicLines");
      if (!page->shapes->empty()) Velmora::Testing::CorpusTally("withShapes");
      Velmora::Testing::CorpusTally("words", PageWalkWords(page->tokenizer.get()));
      PageWalkAt(name, n, "underlines");
      if (page->tokenizer) page->tokenizer->DetectUnderlinesFromLines(page->tokenizer->firstToken, page);
      if (!page->lineSuppressions.empty()) Velmora::Testing::CorpusTally("withUnderlines");
      Velmora::Testing::CorpusTally("analysed");
    } catch (const Tolk::Error& error) {
      EXPECT_NE(error.GetCode(), Tolk::ERR_UNKNOWN) << name << " page " << n << ": " << error.ToString();
      Velmora::Testing::CorpusTally("errors");
    } catch (const Error&) {
      Velmora::Testing::CorpusTally("errors");
    }
    // The stages on the drawn page: a failure of one is the page's error for that stage, as the
    // layout tool reports it, and the next stage still runs.
    Tolk::Tokenizer* analyser = page ? page->tokenizer.get() : nullptr;
    const auto stage = [&](const char* what, const auto& run) {
      PageWalkAt(name, n, what);
      try {
        run();
      } catch (const Tolk::Error&) {
        Velmora::Testing::CorpusTally(std::string(what) + "-errors");
      } catch (const Error&) {
        Velmora::Testing::CorpusTally(std::string(what) + "-errors");
      } catch (const std::exception&) {
        Velmora::Testing::CorpusTally(std::string(what) + "-errors");
      }
    };
    if (analyser) {
      stage("structure", [&] {
        for (const bool spreadsheet : {false, true}) {
          analyser->BuildPageStructure(spreadsheet, false);
          Velmora::Testing::CorpusTally("cells", PageWalkCells(*analyser));
        }
      });
      stage("sequence", [&] {
        analyser->BuildPageStructure(false, false);
        Velmora::Testing::CorpusTally("entries", PageWalkEntries(analyser->BuildParagraphs(false, page)));
      });
      stage("paragraphs", [&] {
        analyser->BuildPageStructure(false, true);
        Velmora::Testing::CorpusTally("entries", PageWalkEntries(analyser->BuildParagraphsForDocument(true, page)));
      });
    }
    if (page) {
      stage("objects", [&] {
        // A page with form fields is analysed afresh with its fields as control tokens; the
        // analysis of any other page stands as it is.
        if (page->tokenizer && page->tokenizer->hasFormFields) page->ResetAnalysis(true, true);
        draw.DrawSelectedPage(n, false, false, nullptr, 2);
        document->MarkAllSelectedTokens(n);
        Tolk::PDF::BasicContentAnalyzer analyzer(document->GetPdfDocument());
        analyzer.Analyze(document->GetPDFPage(n)->GetPageDictionary());
        if (analyzer.hasImages) Velmora::Testing::CorpusTally("withImages");
        for (const Tolk::Token* token = page->tokenizer ? page->tokenizer->firstToken : nullptr; token;
             token = token->next) {
          if (token->isBlank) continue;
          if (token->kind == Tolk::Token::kObject) Velmora::Testing::CorpusTally("objects");
          if (dynamic_cast<const Tolk::ControlToken*>(token)) Velmora::Testing::CorpusTally("controls");
        }
        Velmora::Testing::CorpusTally("links", static_cast<std::int64_t>(page->linkAreas.size()));
      });
    }
    document->GetPage(n)->ResetAnalysis(true, true);
  }
  pageWalkWhere[0] = '\0';
}

QUARLIN_CORPUS_TOTALS(PageWalkCorpusTotals) {
  if (!Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "the shared corpus is absent";
  const std::string check = "PageWalkCorpusTest.EveryPageEndsClean";
  EXPECT_GT(totals.Get(check, "words"), 100000);
  EXPECT_GT(totals.Get(check, "cells"), 0);
  EXPECT_GT(totals.Get(check, "entries"), 0);
  EXPECT_GT(totals.Get(check, "objects"), 0);
  EXPECT_EQ(totals.Get(check, "analysed") + totals.Get(check, "errors"), totals.Get(check, "pages"));
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
