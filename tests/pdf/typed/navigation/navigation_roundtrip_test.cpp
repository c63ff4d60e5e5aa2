// The outline, Filespec and embedded-file classes through the round-trip kit:
// every such object of the corpus and of the typed fixtures is written, rebuilt and written
// again to the same value, keeping every key of the source but those left out by design.
// Corpus checks, one file at a time.
#include <gtest/gtest.h>

#include "pdf/typed/navigation/dictionaryfileref.h"
#include "pdf/typed/navigation/dictionaryoutline.h"
#include "pdf/typed/readers.h"
#include "pdf/typed/streamfile.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

// The outlines of pdfLaTeX, LibreOffice and others.
QUARLIN_CORPUS_CHECK(NavigationRoundTripTest, OutlineItems, "samples", "data:typed") {
  Testing::CorpusOptions options;
  options.defaults = {"F"};  // 0 is not written
  options.classify = [](ObjectStore*, const COS::ObjectPtr& value) {
    return value->IsDictionary() && value->GetDictionary().Contains("Title") &&
           value->GetDictionary().Contains("Parent");
  };
  Testing::RunCorpusFile<Dictionary_Outline>(file, options);
}

// Both classes in one check over pdfium's attachment files, sound and damaged; each object
// built counts in "filedicts" or "embeddedfiles".
QUARLIN_CORPUS_CHECK(NavigationRoundTripTest, FilespecsAndEmbeddedFiles, "pdfium", "data:typed") {
  const auto isFileDictionary = [](ObjectStore* document, const COS::ObjectPtr& value) {
    return value->IsDictionary() && CheckDictionaryType(document, value, "Filespec", false, false);
  };
  const auto isFile = [](ObjectStore* document, const COS::ObjectPtr& value) {
    return value->IsStream() && CheckDictionaryType(document, value, "EmbeddedFile", false, false);
  };
  Testing::RunCorpusFileWith(
      file, {},
      [&](ObjectStore* document, const COS::ObjectPtr& value) {
        return isFileDictionary(document, value) || isFile(document, value);
      },
      [&](ObjectStore* document, const COS::ObjectPtr& value) {
        if (value->IsStream()) {
          Velmora::Testing::CorpusTally("embeddedfiles");
          return Stream_File(document, value).SaveSerialize();
        }
        Velmora::Testing::CorpusTally("filedicts");
        return Dictionary_Filespec(document, value).SaveSerialize();
      });
}

QUARLIN_CORPUS_TOTALS(NavigationRoundTrip) {
  if (Velmora::Testing::HaveCorpus()) {
    EXPECT_GT(totals.Get("NavigationRoundTripTest.OutlineItems", "objects"), 20);
  }
  const char* const check = "NavigationRoundTripTest.FilespecsAndEmbeddedFiles";
  EXPECT_GT(totals.Get(check, "filedicts"), 3 * 2);  // each built twice
  EXPECT_GT(totals.Get(check, "embeddedfiles"), 3 * 2);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
