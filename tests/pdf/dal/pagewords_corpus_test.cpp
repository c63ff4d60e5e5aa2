// What pdflayout -bbox does, over every page of every file of the shared corpus: each selected
// page is analysed for a writer (automatic rotation included), its tokens are marked selected
// and cut into words, or the page ends in an error; nothing crashes or hangs under the
// sanitizers. It runs file by file in the corpus slices.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/document/page.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/draw.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"
#include "pdf/dal/document.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Mosk::DAL {
namespace {

// The passwords the corpus's sources give: in qpdf's names ("U=view"), and the few others.
std::vector<std::string> PageWordsPasswords(const std::string& stem) {
  std::vector<std::string> out = {""};
  for (const char* key : {"U=", "O="}) {
    const std::size_t at = stem.find(key);
    if (at == std::string::npos) continue;
    const std::size_t end = stem.find(',', at);
    out.push_back(stem.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2));
  }
  for (const char* known : {"foo", "usersecret", "test", "ELXRTQWS", "abc", "\xC3\xA6\xC3\xB8\xC3\xA5",
                            "Hello", "p\xC3\xA4ssw\xC3\xB6rt"})
    out.emplace_back(known);
  return out;
}

class PageWordsCorpusTest : public Testing::DalTest {
 protected:
  // The file opened with the first password that fits; null when it does not open.
  static std::shared_ptr<Document> OpenWithCorpusPassword(const std::filesystem::path& path) {
    for (const std::string& password : PageWordsPasswords(path.stem().string())) {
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

QUARLIN_CORPUS_CHECK_F(PageWordsCorpusTest, EveryPageEndsInWordsOrAnError, "samples", "pdfium", "text",
                       "pdfminer", "qpdf", "jbig2", "encrypted") {
  const std::shared_ptr<Document> pdf = OpenWithCorpusPassword(file.Path());
  if (!pdf) return;
  std::unique_ptr<Velmora::Tolk::PDF::Document> document;
  try {
    document = std::make_unique<Velmora::Tolk::PDF::Document>(Velmora::Tolk::Options(), pdf, 0, nullptr);
    document->SelectAllPages();
  } catch (const Velmora::Tolk::Error&) {
    return;
  } catch (const Error&) {
    return;
  }
  const std::shared_ptr<Velmora::Tolk::Draw>& drawer = document->GetDrawer();
  for (std::uint32_t n = 1; n <= document->GetNumberOfPages(); ++n) {
    Velmora::Testing::CorpusTally("pages");
    try {
      drawer->DrawSelectedPage(n, false, false, nullptr, 1);
      document->MarkAllSelectedTokens(n);
      const std::shared_ptr<Velmora::Tolk::Page> page = document->GetPage(n);
      std::int64_t words = 0;
      for (const Velmora::Tolk::Token* token = page->tokenizer ? page->tokenizer->firstToken : nullptr; token;
           token = token->next) {
        if (token->kind != Velmora::Tolk::Token::kText || token->isBlank || !token->isSelected) continue;
        bool inWord = false;
        for (const char16_t c : token->text) {
          if (c != u' ' && !inWord) ++words;
          inWord = c != u' ';
        }
      }
      Velmora::Testing::CorpusTally("analysed");
      Velmora::Testing::CorpusTally("words", words);
    } catch (const Velmora::Tolk::Error& error) {
      EXPECT_NE(error.GetCode(), Velmora::Tolk::ERR_UNKNOWN) << "page " << n << ": " << error.ToString();
      Velmora::Testing::CorpusTally("errors");
    } catch (const Error&) {
      Velmora::Testing::CorpusTally("errors");
    }
    document->GetPage(n)->ResetAnalysis(true, true);
  }
}

QUARLIN_CORPUS_TOTALS(PageWordsCorpusTotals) {
  if (!Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "the shared corpus is absent";
  const std::string check = "PageWordsCorpusTest.EveryPageEndsInWordsOrAnError";
  EXPECT_GT(totals.Get(check, "words"), 100000);
  EXPECT_EQ(totals.Get(check, "analysed") + totals.Get(check, "errors"), totals.Get(check, "pages"));
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
