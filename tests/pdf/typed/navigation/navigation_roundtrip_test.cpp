// The outline, file-specification and embedded-file classes through the round-trip kit:
// every such object of the corpus and of the typed fixtures is written, rebuilt and written
// again to the same value, keeping every key of the source but those left out by design.
#include <gtest/gtest.h>

#include "pdf/typed/navigation/dictionaryfilespecification.h"
#include "pdf/typed/navigation/dictionaryoutline.h"
#include "pdf/typed/readers.h"
#include "pdf/typed/streamfile.h"
#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

const std::vector<std::string> kFolders = {"samples", "pdfium", "pdfminer", "text"};

TEST(NavigationRoundTripTest, OutlineItems) {
  Testing::CorpusOptions options;
  options.folders = kFolders;
  options.defaults = {"F"};  // 0 is not written
  options.classify = [](ObjectStore*, const COS::ObjectPtr& value) {
    return value->IsDictionary() && value->GetDictionary().Contains("Title") &&
           value->GetDictionary().Contains("Parent");
  };
  const Testing::CorpusReport report = Testing::RunCorpus<Dictionary_Outline>(options);
  if (report.files == 0) GTEST_SKIP() << "no corpus";
  EXPECT_GT(report.objects, 20);
}

TEST(NavigationRoundTripTest, FileSpecificationsAndEmbeddedFiles) {
  Testing::CorpusOptions options;
  options.folders = kFolders;
  options.classify = [](ObjectStore* document, const COS::ObjectPtr& value) {
    return value->IsDictionary() && CheckDictionaryType(document, value, "Filespec", false, false);
  };
  Testing::CorpusReport report = Testing::RunCorpus<Dictionary_FileSpecification>(options);
  if (report.files == 0) GTEST_SKIP() << "no corpus";
  EXPECT_GT(report.objects, 3);

  options.classify = [](ObjectStore* document, const COS::ObjectPtr& value) {
    return value->IsStream() && CheckDictionaryType(document, value, "EmbeddedFile", false, false);
  };
  report = Testing::RunCorpus<Stream_File>(options);
  EXPECT_GT(report.objects, 3);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
