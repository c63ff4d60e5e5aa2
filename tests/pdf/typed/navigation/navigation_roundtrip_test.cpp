// The outline, file-specification and embedded-file classes through the round-trip kit:
// every such object of the corpus and of the typed fixtures is written, rebuilt and written
// again to the same value, keeping every key of the source but those left out by design.
#include <gtest/gtest.h>

#include <filesystem>

#include "pdf/typed/navigation/dictionaryfilespecification.h"
#include "pdf/typed/navigation/dictionaryoutline.h"
#include "pdf/typed/readers.h"
#include "pdf/typed/streamfile.h"
#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

TEST(NavigationRoundTripTest, OutlineItems) {
  if (!std::filesystem::is_directory(QUARLIN_CORPUS_DIR)) GTEST_SKIP() << "no corpus";
  Testing::CorpusOptions options;
  options.folders = {"samples"};  // the outlines of pdfLaTeX, LibreOffice and others
  options.defaults = {"F"};  // 0 is not written
  options.classify = [](ObjectStore*, const COS::ObjectPtr& value) {
    return value->IsDictionary() && value->GetDictionary().Contains("Title") &&
           value->GetDictionary().Contains("Parent");
  };
  const Testing::CorpusReport report = Testing::RunCorpus<Dictionary_Outline>(options);
  if (report.files == 0) GTEST_SKIP() << "no corpus";
  EXPECT_GT(report.objects, 20);
}

// One pass over pdfium's files for both classes: opening them is the cost.
TEST(NavigationRoundTripTest, FileSpecificationsAndEmbeddedFiles) {
  Testing::CorpusOptions options;
  options.folders = {"pdfium"};  // its attachment files, sound and damaged
  const auto isSpecification = [](ObjectStore* document, const COS::ObjectPtr& value) {
    return value->IsDictionary() && CheckDictionaryType(document, value, "Filespec", false, false);
  };
  const auto isFile = [](ObjectStore* document, const COS::ObjectPtr& value) {
    return value->IsStream() && CheckDictionaryType(document, value, "EmbeddedFile", false, false);
  };
  int specifications = 0, files = 0;
  const Testing::CorpusReport report = Testing::RunCorpusWith(
      options,
      [&](ObjectStore* document, const COS::ObjectPtr& value) {
        return isSpecification(document, value) || isFile(document, value);
      },
      [&](ObjectStore* document, const COS::ObjectPtr& value) {
        if (value->IsStream()) {
          ++files;
          return Stream_File(document, value).SaveSerialize();
        }
        ++specifications;
        return Dictionary_FileSpecification(document, value).SaveSerialize();
      });
  if (report.files == 0) GTEST_SKIP() << "no corpus";
  EXPECT_GT(specifications, 3 * 2);  // each built twice
  EXPECT_GT(files, 3 * 2);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
