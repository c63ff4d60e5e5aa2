// Every structure element and root, optional-content group, output intent, metadata stream
// and signature of the corpus and of the typed fixtures (plain, object-stream and AES
// forms) is built as its class, written, rebuilt and written again the same, losing none
// of its keys. A corpus check, one file at a time.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "pdf/error.h"
#include "pdf/typed/standin.h"
#include "pdf/typed/structure/dictionaryocgroup.h"
#include "pdf/typed/structure/dictionarypdfxoutputintent.h"
#include "pdf/typed/structure/dictionarysignature.h"
#include "pdf/typed/structure/dictionarystructuretreeroot.h"
#include "pdf/typed/structure/streammetadata.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

template <class T>
COS::ObjectPtr Rewrite(ObjectStore* document, const COS::ObjectPtr& value) {
  return T(document, value).SaveSerialize();
}

using Rewriter = COS::ObjectPtr (*)(ObjectStore* document, const COS::ObjectPtr& value);

// The classes by the /Type of the objects they are tried on.
const std::map<std::string, std::pair<Testing::Classifier, Rewriter>>& Classes() {
  static const std::map<std::string, std::pair<Testing::Classifier, Rewriter>> classes = {
      {"StructElem", {&Dictionary_StructureElement::Accepts, &Rewrite<Dictionary_StructureElement>}},
      {"StructTreeRoot", {&Dictionary_StructureTreeRoot::Accepts, &Rewrite<Dictionary_StructureTreeRoot>}},
      {"OCG", {&Dictionary_OC_Group::Accepts, &Rewrite<Dictionary_OC_Group>}},
      {"OutputIntent", {&Dictionary_PDF_X_OutputIntent::Accepts, &Rewrite<Dictionary_PDF_X_OutputIntent>}},
      {"Metadata", {&Stream_Metadata::Accepts, &Rewrite<Stream_Metadata>}},
      {"Sig", {&Dictionary_Signature::Accepts, &Rewrite<Dictionary_Signature>}},
  };
  return classes;
}

// The class entry of `value`'s /Type; null when it has none of them.
const std::pair<Testing::Classifier, Rewriter>* ClassOf(ObjectStore* document, const COS::ObjectPtr& value) {
  if (!value->IsDictionary() && !value->IsStream()) return nullptr;
  for (const auto& [type, entry] : Classes()) {
    if (StandInTests::TypeIs(document, value, type) && entry.first(document, value)) return &entry;
  }
  return nullptr;
}

// Each object tried counts under its /Type ("StructElem", "OCG", …).
QUARLIN_CORPUS_CHECK(StructureRoundTripTest, StructureOptionalContentIntentsMetadataAndSignatures, "samples",
                     "pdfium", "data:typed") {
  Testing::RunCorpusFileWith(
      file, {},
      [&](ObjectStore* document, const COS::ObjectPtr& value) {
        if (ClassOf(document, value) == nullptr) return false;
        Velmora::Testing::CorpusTally(ToStdString(value->GetDictionary().Get("Type")->GetText()));
        return true;
      },
      [](ObjectStore* document, const COS::ObjectPtr& value) {
        const auto* entry = ClassOf(document, value);
        if (entry == nullptr) throw Error(ERR_INCONSISTENCY, "written with another /Type", __LINE__);
        return entry->second(document, value);
      });
}

QUARLIN_CORPUS_TOTALS(StructureRoundTrip) {
  if (!Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "no corpus";
  const auto found = [&](const char* type) {
    return totals.Get("StructureRoundTripTest.StructureOptionalContentIntentsMetadataAndSignatures", type);
  };
  EXPECT_GT(found("StructElem"), 10);
  EXPECT_GT(found("StructTreeRoot"), 0);
  EXPECT_GT(found("OCG"), 3);
  EXPECT_GT(found("OutputIntent"), 0);
  EXPECT_GT(found("Metadata"), 0);
  EXPECT_GT(found("Sig"), 0);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
