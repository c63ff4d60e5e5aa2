// The conversion engine's PDF document over every file of the shared corpus the library opens:
// its pages are the library's pages, object for object, or it ends in an error; nothing
// crashes or hangs. It lives among the library's corpus checks so that it runs file by file in
// their slices.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/pdfpage.h"
#include "pdf/dal/document.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Mosk::DAL {
namespace {

class ConversionDocumentCorpusTest : public Testing::DalTest {};

// The user password a corpus file's name gives ("…-pw-secret.pdf"), else none.
std::string ConversionCorpusPassword(const std::string& stem) {
  const std::string::size_type at = stem.rfind("-pw-");
  return at == std::string::npos ? "" : stem.substr(at + 4);
}

QUARLIN_CORPUS_CHECK_F(ConversionDocumentCorpusTest, PagesAreTheLibraryPages, "samples", "pdfium", "text",
                       "pdfminer", "qpdf", "jbig2", "encrypted") {
  std::shared_ptr<Document> pdf;
  std::vector<PageHandle> handles;
  try {
    pdf = std::shared_ptr<Document>(
        Open(file.Path(), false, ConversionCorpusPassword(file.Path().stem().string())));
    handles = pdf->GetPages();
  } catch (const Error&) {
    return;
  }
  Velmora::Testing::CorpusTally("opened");
  try {
    const Velmora::Tolk::PDF::Document document(Velmora::Tolk::Options(), pdf, 0, nullptr);
    ASSERT_EQ(document.GetNumberOfPages(), handles.size());
    for (std::uint32_t n = 1; n <= handles.size(); ++n) {
      EXPECT_EQ(document.GetPDFPage(n)->GetPageDictionary().GetRep(),
                handles[n - 1]->GetDictionary().GetRep())
          << "page " << n;
    }
    Velmora::Testing::CorpusTally("built");
  } catch (const Velmora::Tolk::Error&) {
    Velmora::Testing::CorpusTally("engine-errors");
  } catch (const Error&) {
    Velmora::Testing::CorpusTally("library-errors");
  }
}

QUARLIN_CORPUS_TOTALS(ConversionDocumentCorpusTotals) {
  if (!Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "the shared corpus is absent";
  const std::string check = "ConversionDocumentCorpusTest.PagesAreTheLibraryPages";
  EXPECT_GT(totals.Get(check, "built"), 0);
  EXPECT_EQ(
      totals.Get(check, "built") + totals.Get(check, "engine-errors") + totals.Get(check, "library-errors"),
      totals.Get(check, "opened"));
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
