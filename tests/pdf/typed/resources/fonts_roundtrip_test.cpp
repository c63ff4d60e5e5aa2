// The font classes through the round-trip kit: every font, descriptor, CID font and
// embedded CMap of the corpus and of the typed fixtures (plain, object streams, AES) is
// written, rebuilt and written again to the same value, keeping every key of the source
// but those the class leaves out by design.
#include <gtest/gtest.h>

#include <filesystem>

#include "pdf/typed/readers.h"
#include "pdf/typed/resources/dictionarycidfont.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryfontdescriptor.h"
#include "pdf/typed/resources/streamcmap.h"
#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

const std::vector<std::string> kFolders = {"samples", "pdfium", "text", "pdfminer"};

bool SubtypeIs(ObjectStore* document, const COS::ObjectPtr& value, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (CheckDictionaryNameValue(document, value, "Subtype", name, false, false)) return true;
  }
  return false;
}

TEST(FontsRoundTripTest, FontDictionaries) {
  if (!std::filesystem::is_directory(QUARLIN_CORPUS_DIR)) GTEST_SKIP() << "no corpus";
  Testing::CorpusOptions options;
  options.folders = kFolders;
  // Written only beside widths, and for Type 3 fonts only.
  options.defaults = {"FirstChar", "LastChar", "FontBBox", "FontMatrix"};
  options.classify = [](ObjectStore* document, const COS::ObjectPtr& value) {
    return Dictionary_Font::Accepts(document, value) &&
           SubtypeIs(document, value, {"Type1", "MMType1", "TrueType", "Type3", "Type0"});
  };
  const Testing::CorpusReport report = Testing::RunCorpus<Dictionary_Font>(options);
  if (report.files == 0) GTEST_SKIP() << "no corpus";
  EXPECT_GT(report.objects, 400);
}

TEST(FontsRoundTripTest, DescriptorsCIDFontsAndCMaps) {
  if (!std::filesystem::is_directory(QUARLIN_CORPUS_DIR)) GTEST_SKIP() << "no corpus";
  Testing::CorpusOptions options;
  options.folders = kFolders;
  options.classify = [](ObjectStore* document, const COS::ObjectPtr& value) {
    return Dictionary_FontDescriptor::Accepts(document, value) && value->GetDictionary().Contains("Flags");
  };
  Testing::CorpusReport report = Testing::RunCorpus<Dictionary_FontDescriptor>(options);
  if (report.files == 0) GTEST_SKIP() << "no corpus";
  EXPECT_GT(report.objects, 300);

  options.defaults = {"DW", "DW2"};  // written only when they differ from 1000 and [ 880 -1000 ]
  options.classify = [](ObjectStore* document, const COS::ObjectPtr& value) {
    return Dictionary_CID_Font::Accepts(document, value) &&
           SubtypeIs(document, value, {"CIDFontType0", "CIDFontType2"}) &&
           value->GetDictionary().Contains("BaseFont");
  };
  report = Testing::RunCorpus<Dictionary_CID_Font>(options);
  EXPECT_GT(report.objects, 50);

  options.defaults = {"WMode"};  // written only when vertical
  options.classify = [](ObjectStore* document, const COS::ObjectPtr& value) {
    return Stream_CMap::Accepts(document, value) && value->GetDictionary().Contains("CMapName") &&
           value->GetDictionary().Contains("CIDSystemInfo");
  };
  report = Testing::RunCorpus<Stream_CMap>(options);
  EXPECT_GT(report.objects, 0);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
