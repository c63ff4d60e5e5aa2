// Every structure element, optional-content group and configuration holder, output intent,
// metadata stream and signature of the corpus and of the typed fixtures (plain,
// object-stream and AES forms) is built, written, rebuilt and written again the same,
// losing none of its keys.
#include <gtest/gtest.h>

#include "pdf/typed/standin.h"
#include "pdf/typed/structure/dictionaryocproperty.h"
#include "pdf/typed/structure/dictionarypdfxoutputintent.h"
#include "pdf/typed/structure/dictionarysignature.h"
#include "pdf/typed/structure/dictionarystructuretreeroot.h"
#include "pdf/typed/structure/streammetadata.h"
#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

// Objects whose /Type is `type`, for T.
template <class T>
Testing::CorpusReport RunOnType(const char* type, std::vector<std::string> folders = {"samples", "pdfium"}) {
  Testing::CorpusOptions options;
  options.folders = std::move(folders);
  options.classify = [type](ObjectStore* document, const COS::ObjectPtr& value) {
    return T::Accepts(document, value) && StandInTests::TypeIs(document, value, type);
  };
  return Testing::RunCorpus<T>(options);
}

TEST(StructureRoundTripTest, StructureAndOptionalContent) {
  const Testing::CorpusReport elements = RunOnType<Dictionary_StructureElement>("StructElem");
  if (elements.files == 0) GTEST_SKIP() << "no corpus";
  EXPECT_GT(elements.objects, 10);
  EXPECT_GT(RunOnType<Dictionary_StructureTreeRoot>("StructTreeRoot").objects, 0);
  EXPECT_GT(RunOnType<Dictionary_OC_Group>("OCG").objects, 3);
  EXPECT_GT(RunOnType<Dictionary_PDF_X_OutputIntent>("OutputIntent").objects, 0);
  EXPECT_GT(RunOnType<Stream_Metadata>("Metadata").objects, 0);
  EXPECT_GT(RunOnType<Dictionary_Signature>("Sig", {"samples", "pdfium", "qpdf"}).objects, 0);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
