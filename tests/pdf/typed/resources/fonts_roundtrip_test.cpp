// The font classes through the round-trip kit: every font, descriptor, CID font and
// embedded CMap of the corpus and of the typed fixtures (plain, object streams, AES) is
// written, rebuilt and written again to the same value, keeping every key of the source
// but those the class leaves out by design. Corpus checks, one file at a time.
#include <gtest/gtest.h>

#include <filesystem>

#include "pdf/typed/readers.h"
#include "pdf/typed/resources/dictionarycidfont.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryfontdescriptor.h"
#include "pdf/typed/resources/streamcmap.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

bool SubtypeIs(ObjectStore* document, const COS::ObjectPtr& value, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (CheckDictionaryNameValue(document, value, "Subtype", name, false, false)) return true;
  }
  return false;
}

#define FONT_FOLDERS "samples", "pdfium", "text", "pdfminer", "data:typed"

QUARLIN_CORPUS_CHECK(FontsRoundTripTest, FontDictionaries, FONT_FOLDERS) {
  Testing::CorpusOptions options;
  // Written only beside widths, and for Type 3 fonts only.
  options.defaults = {"FirstChar", "LastChar", "FontBBox", "FontMatrix"};
  options.classify = [](ObjectStore* document, const COS::ObjectPtr& value) {
    return Dictionary_Font::Accepts(document, value) &&
           SubtypeIs(document, value, {"Type1", "MMType1", "TrueType", "Type3", "Type0"});
  };
  Testing::RunCorpusFile<Dictionary_Font>(file, options);
}

QUARLIN_CORPUS_CHECK(FontsRoundTripTest, Descriptors, FONT_FOLDERS) {
  Testing::CorpusOptions options;
  options.classify = [](ObjectStore* document, const COS::ObjectPtr& value) {
    return Dictionary_FontDescriptor::Accepts(document, value) && value->GetDictionary().Contains("Flags");
  };
  Testing::RunCorpusFile<Dictionary_FontDescriptor>(file, options);
}

QUARLIN_CORPUS_CHECK(FontsRoundTripTest, CIDFonts, FONT_FOLDERS) {
  Testing::CorpusOptions options;
  options.defaults = {"DW", "DW2"};  // written only when they differ from 1000 and [ 880 -1000 ]
  options.classify = [](ObjectStore* document, const COS::ObjectPtr& value) {
    return Dictionary_CID_Font::Accepts(document, value) &&
           SubtypeIs(document, value, {"CIDFontType0", "CIDFontType2"}) &&
           value->GetDictionary().Contains("BaseFont");
  };
  Testing::RunCorpusFile<Dictionary_CID_Font>(file, options);
}

QUARLIN_CORPUS_CHECK(FontsRoundTripTest, CMaps, FONT_FOLDERS) {
  Testing::CorpusOptions options;
  options.defaults = {"WMode"};  // written only when vertical
  options.classify = [](ObjectStore* document, const COS::ObjectPtr& value) {
    return Stream_CMap::Accepts(document, value) && value->GetDictionary().Contains("CMapName") &&
           value->GetDictionary().Contains("CIDSystemInfo");
  };
  Testing::RunCorpusFile<Stream_CMap>(file, options);
}

QUARLIN_CORPUS_TOTALS(FontsRoundTrip) {
  if (!Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "no corpus";
  EXPECT_GT(totals.Get("FontsRoundTripTest.FontDictionaries", "objects"), 400);
  EXPECT_GT(totals.Get("FontsRoundTripTest.Descriptors", "objects"), 300);
  EXPECT_GT(totals.Get("FontsRoundTripTest.CIDFonts", "objects"), 50);
  EXPECT_GT(totals.Get("FontsRoundTripTest.CMaps", "objects"), 0);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
