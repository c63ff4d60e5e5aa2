// The conversion engine's PDF page drawer over every page of every file of the shared corpus the
// library opens: the analysis walk of each page ends in a result or an error, with its drawing
// state emptied, and nothing crashes or hangs. The walk makes the page's vector shapes too,
// as for a writer that redraws them, and looks for underlines among the graphic lines. It runs
// file by file in the corpus slices.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/document/page.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/pdfdraw.h"
#include "engine/layout/tokenizer.h"
#include "pdf/dal/document.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Mosk::DAL {
namespace {

class PageDrawerCorpusTest : public Testing::DalTest {};

std::string PageDrawerCorpusPassword(const std::string& stem) {
  const std::string::size_type at = stem.rfind("-pw-");
  return at == std::string::npos ? "" : stem.substr(at + 4);
}

QUARLIN_CORPUS_CHECK_F(PageDrawerCorpusTest, AnalysisWalkEndsOnEveryPage, "samples", "pdfium", "text", "pdfminer",
                       "qpdf", "jbig2", "encrypted") {
  std::shared_ptr<Document> pdf;
  try {
    pdf = std::shared_ptr<Document>(Open(file.Path(), false, PageDrawerCorpusPassword(file.Path().stem().string())));
  } catch (const Error&) {
    return;
  }
  std::unique_ptr<Velmora::Tolk::PDF::Document> document;
  try {
    document = std::make_unique<Velmora::Tolk::PDF::Document>(Velmora::Tolk::Options(), pdf, 0, nullptr);
  } catch (const Velmora::Tolk::Error&) {
    return;
  } catch (const Error&) {
    return;
  }
  Velmora::Tolk::PDF::Draw& draw = *document->GetPDFDrawer();
  document->vectorGraphicsAsShapes = true;
  for (std::uint32_t n = 1; n <= document->GetNumberOfPages(); ++n) {
    Velmora::Testing::CorpusTally("pages");
    try {
      draw.DrawThePage(n, 1, false, true, false, 1, nullptr);
      EXPECT_EQ(draw.GetStateStackSize(), 0u) << "page " << n;
      Velmora::Testing::CorpusTally("walked");
      if (draw.GetSkippedOperators() > 0) Velmora::Testing::CorpusTally("withOperatorsLeftOut");
      const std::shared_ptr<Velmora::Tolk::Page> page = document->GetPage(n);
      if (page->HorGraphicLineCount > 0 || page->VertGraphicLineCount > 0) {
        Velmora::Testing::CorpusTally("withGraphicLines");
      }
      if (!page->shapes->empty()) Velmora::Testing::CorpusTally("withShapes");
      if (page->tokenizer) page->tokenizer->DetectUnderlinesFromLines(page->tokenizer->firstToken, page);
      if (!page->lineSuppressions.empty()) Velmora::Testing::CorpusTally("withUnderlines");
    } catch (const Velmora::Tolk::Error& error) {
      EXPECT_NE(error.GetCode(), Velmora::Tolk::ERR_UNKNOWN) << "page " << n << ": " << error.ToString();
      Velmora::Testing::CorpusTally("engine-errors");
    } catch (const Error&) {
      Velmora::Testing::CorpusTally("library-errors");
    }
    document->GetPage(n)->ResetAnalysis(true, true);
  }
}

QUARLIN_CORPUS_TOTALS(PageDrawerCorpusTotals) {
  if (!Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "the shared corpus is absent";
  const std::string check = "PageDrawerCorpusTest.AnalysisWalkEndsOnEveryPage";
  EXPECT_GT(totals.Get(check, "walked"), 0);
  EXPECT_EQ(totals.Get(check, "walked") + totals.Get(check, "engine-errors") + totals.Get(check, "library-errors"),
            totals.Get(check, "pages"));
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
