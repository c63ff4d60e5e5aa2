// The typed operator list: CTM tracking, compatibility sections, malformed operators,
// saving, CalcCTMCache.
#include "pdf/content/operators.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/content/operator_graphics.h"
#include "pdf/content/operator_image.h"
#include "pdf/content/operator_text.h"
#include "pdf/cos/filters/filter.h"
#include "pdf/cos/filters/flate.h"
#include "tests/pdf/content/contenttestutil.h"
#include "tests/pdf/errorof.h"

namespace content_operators_test {
using namespace Velmora::Mosk;
using namespace Velmora::Mosk::Sarn;
using namespace Velmora::Mosk::Sarn::Content;
using namespace Velmora::Mosk::Sarn::Content::Testing;
using QuarlinTest::ErrorOf;

namespace {

class TypedOperatorsTest : public StartedTest {};

std::vector<std::int32_t> Ids(const Operators& list) {
  std::vector<std::int32_t> ids;
  for (const Operator* op : list.operators) ids.push_back(op->GetId());
  return ids;
}

Operator* At(Operators& list, std::size_t index) { return *std::next(list.operators.begin(), index); }

TEST_F(TypedOperatorsTest, TracksTheCTMIntoPaintingOperators) {
  auto list = LoadList("q 2 0 0 2 10 10 cm 0 0 m 1 1 l S Q");
  EXPECT_EQ(Ids(*list), (std::vector<std::int32_t>{kOperator_q, kOperator_cm, kOperator_m, kOperator_l,
                                                   kOperator_S, kOperator_Q}));
  EXPECT_EQ(At(*list, 4)->GetCTMCache()->GetMatrix(), Matrix(2, 0, 0, 2, 10, 10));
  EXPECT_TRUE(list->GetCurrentCTM().IsIdentity());
  EXPECT_EQ(list->GetSavedCTMCount(), 0u);

  list = LoadList("1 0 0 1 5 0 cm 1 0 0 1 0 7 cm BT (a) Tj ET");
  EXPECT_EQ(At(*list, 3)->GetCTMCache()->GetMatrix(), Matrix(1, 0, 0, 1, 5, 7));

  // An unmatched Q is kept and changes nothing.
  list = LoadList("Q 1 0 0 1 3 3 cm Q f");
  EXPECT_EQ(Ids(*list)[0], kOperator_Q);
  EXPECT_EQ(At(*list, 3)->GetCTMCache()->GetMatrix(), Matrix(1, 0, 0, 1, 3, 3));
}

TEST_F(TypedOperatorsTest, CompatibilitySections) {
  EXPECT_EQ(LoadList("EX")->GetCompatibilityDepth(), 0u);
  EXPECT_EQ(LoadList("BX BX EX")->GetCompatibilityDepth(), 1u);

  // Strict mode refuses unknown operators outside a section only.
  Operators strict(DefaultEncoding(), 7);
  strict.SetStrict(true);
  EXPECT_EQ(ErrorOf([&] { strict.Load(COS::Testing::Stream("q foo Q")); }).GetCode(),
            ERR_PDF_STREAM_CORRUPTED);
  EXPECT_EQ(strict.operators.size(), 1u);
  EXPECT_EQ(ErrorOf([&] { strict.Load(COS::Testing::Stream("BX foo EX")); }).GetCode(), ERR_SUCCESS);
  EXPECT_EQ(strict.operators.size(), 3u);
  EXPECT_EQ(ErrorOf([&] { strict.Load(COS::Testing::Stream("3 J")); }).GetCode(), ERR_PDF_SYNTAX);

  auto lenient = LoadList("1 foo /x bar");
  EXPECT_EQ(SaveText(*lenient), "1 foo /x bar ");
  EXPECT_EQ(lenient->GetMalformedCount(), 0u);
}

// Bad operands among good ones: the good ones keep their ids and caches, the bad ones are
// kept as read, counted, and written back byte for byte.
TEST_F(TypedOperatorsTest, MalformedOperatorsAreKeptAsRead) {
  const std::string content =
      "q 2 0 0 2 0 0 cm 3 J 9 Tr 1 0 0 1 5 cm [ 1 2 ] /x d 0 0 m 4 4 l S "
      "/x 1 2 Td BI /W 1 /H 1 /CS /G /F /AHx ID zz>\r\nEI 1 0 0 1 7 7 cm f Q ";
  auto list = LoadList(content);
  EXPECT_EQ(list->GetMalformedCount(), 6u);
  constexpr std::int32_t U = kOperatorUndocumented;
  EXPECT_EQ(Ids(*list),
            (std::vector<std::int32_t>{kOperator_q, kOperator_cm, U, U, U, U, kOperator_m, kOperator_l,
                                       kOperator_S, U, U, kOperator_cm, kOperator_f, kOperator_Q}));
  for (const Operator* op : list->operators) {
    if (op->GetId() == kOperatorUndocumented) {
      EXPECT_TRUE(static_cast<const Operator_Undocumented*>(op)->malformed);
    }
  }
  // The five-number cm is not applied; the good ones are.
  EXPECT_EQ(At(*list, 8)->GetCTMCache()->GetMatrix(), Matrix(2, 0, 0, 2, 0, 0));
  EXPECT_EQ(At(*list, 12)->GetCTMCache()->GetMatrix(), Matrix(2, 0, 0, 2, 14, 14));
  EXPECT_EQ(SaveText(*list), content);
}

// An inline image that cannot be drawn as read (a size below 1 or beyond the pixel limit,
// raw samples without BitsPerComponent or ColorSpace) is one malformed operator written back
// as read; so is sc or SC with an operand count no colour space takes. The rest of the
// content stays.
TEST_F(TypedOperatorsTest, UndrawableInlineImagesAndColourCountsCostThemselvesOnly) {
  const std::string images[] = {
      "BI /W 0 /H 2 /BPC 8 /CS /G ID xy\r\nEI ",
      "BI /W -3 /H 2 /BPC 8 /CS /G ID xy\r\nEI ",
      "BI /W 65536 /H 65536 /BPC 8 /CS /G ID xy\r\nEI ",
      "BI /W 2 /H 1 /CS /G ID xy\r\nEI ",
      "BI /W 2 /H 1 /BPC 8 ID xy\r\nEI ",
      "BI /W 2 /BPC 8 /CS /G /F /AHx ID 7879>\r\nEI ",
  };
  for (const std::string& image : images) {
    SCOPED_TRACE(image);
    const std::string content = "q 0 0 1 rg " + image + "0 0 5 5 re f Q ";
    auto list = LoadList(content);
    EXPECT_EQ(list->GetMalformedCount(), 1u);
    EXPECT_EQ(Ids(*list), (std::vector<std::int32_t>{kOperator_q, kOperator_rg, kOperatorUndocumented,
                                                     kOperator_re, kOperator_f, kOperator_Q}));
    EXPECT_EQ(SaveText(*list), content);
  }
  // A mask needs neither; a drawable image stays typed.
  EXPECT_EQ(LoadList("BI /IM true /W 9 /H 1 ID ab\r\nEI ")->GetMalformedCount(), 0u);
  const std::string colours = "/DeviceGray cs 1 2 sc 0 0 1 0 0 SC 0.5 sc 0 0 5 5 re f ";
  auto list = LoadList(colours);
  EXPECT_EQ(list->GetMalformedCount(), 2u);
  EXPECT_EQ(SaveText(*list), colours);
}

TEST_F(TypedOperatorsTest, SavePrintsEveryOperatorOnce) {
  auto list = LoadList("q 1 0 0 1 0 0 cm /F1 12 Tf Q");
  for (Operator*& op : list->operators) {
    delete op;
    op = new Operator_Null();
  }
  EXPECT_EQ(SaveText(*list), "");

  // Saving over a longer stream leaves nothing of it.
  list = LoadList("q Q");
  String old("0 0 1 rg 10 10 100 100 re f");
  list->Save(std::make_shared<IO::StringBuffer>(&old));
  EXPECT_EQ(ToStdString(old), "q Q ");
  EXPECT_EQ(ErrorOf([&] { list->Save(nullptr); }).GetCode(), ERR_WRONG_PARAM);

  // A second Load starts afresh.
  list->Load(COS::Testing::Stream("f"));
  EXPECT_EQ(Ids(*list), std::vector<std::int32_t>{kOperator_f});
}

TEST_F(TypedOperatorsTest, InlineImagesAreHeldDecodedAndCompressedOnSave) {
  std::string samples(64 * 3, '\0');
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>(i % 7);
  String compressed(samples.data(), samples.size());
  COS::Filter::FlateEncode(compressed);
  const std::string content =
      "q BI /W 8 /H 8 /BPC 8 /CS /RGB /F /Fl ID " + ToStdString(compressed) + "\nEI Q";
  auto list = LoadList(content);
  ASSERT_EQ(list->operators.size(), 3u);
  ASSERT_EQ(At(*list, 1)->GetId(), kOperator_BI_ID_EI);
  const auto& image = static_cast<const Operator_BI_ID_EI&>(*At(*list, 1));
  EXPECT_EQ(ToStdString(image.data), samples);

  const std::string saved = SaveText(*list);
  EXPECT_NE(saved.find("/F"), std::string::npos);  // compressed again
  auto again = LoadList(saved);
  ASSERT_EQ(again->operators.size(), 3u);
  ASSERT_EQ(At(*again, 1)->GetId(), kOperator_BI_ID_EI);
  // 8-bit RGB may go through JPEG: the size survives, the samples nearly.
  EXPECT_EQ(static_cast<const Operator_BI_ID_EI&>(*At(*again, 1)).data.size(), samples.size());

  // Lossless settings give the samples back exactly.
  COS::EncodingSettings lossless = DefaultEncoding();
  lossless.imageCompressionMode = 0;
  Operators exact(lossless, 7);
  exact.Load(COS::Testing::Stream(content));
  String bytes;
  exact.Save(std::make_shared<IO::StringBuffer>(&bytes));
  auto reread = LoadList(ToStdString(bytes));
  EXPECT_EQ(ToStdString(static_cast<const Operator_BI_ID_EI&>(*At(*reread, 1)).data), samples);

  // Parameters no encoder takes: written as ASCIIHex, read back the same.
  auto odd = LoadList("BI /W 2 /H 1 /BPC 3 /CS /G ID \x01\x02 EI");
  ASSERT_EQ(At(*odd, 0)->GetId(), kOperator_BI_ID_EI);
  const std::string oddSaved = SaveText(*odd);
  EXPECT_NE(oddSaved.find("/AHx"), std::string::npos);
  EXPECT_EQ(ToStdString(static_cast<const Operator_BI_ID_EI&>(*At(*LoadList(oddSaved), 0)).data), "\x01\x02");
}

// Decoding an inline image is bounded like any stream: reaching the limit ends the load.
TEST(TypedOperatorsLimitTest, InlineImageDecodingObeysTheDecodedSizeLimit) {
  // The limit is checked as the shared decode buffer grows: a small buffer, a larger image.
  ASSERT_EQ(COS::Initialize({}, 1 << 16).GetCode(), 0);
  constexpr std::size_t kSize = 1 << 20;
  String compressed(kSize, 'x');
  COS::Filter::FlateEncode(compressed);
  const std::string content = "q BI /W " + std::to_string(kSize) + " /H 1 /BPC 8 /CS /G /F /Fl ID " +
                              ToStdString(compressed) + "\nEI Q";
  COS::Filter::SetMaxOutputSizeForTesting(kSize / 2);
  const Error e = ErrorOf([&] { LoadList(content); });
  COS::Filter::SetMaxOutputSizeForTesting(0);
  EXPECT_EQ(e.GetCode(), ERR_NOT_ENOUGH_RESOURCES);
  EXPECT_NE(e.ToMultiLineString().find("Limits::kMaxDecodedStreamSize"), std::string::npos)
      << e.ToMultiLineString();
  EXPECT_EQ(ErrorOf([&] { LoadList(content); }).GetCode(), ERR_SUCCESS);
  COS::UnInitialize();
}

TEST_F(TypedOperatorsTest, CalcCTMCacheReplaysFromTheStart) {
  auto list = LoadList("q 1 0 0 1 3 4 cm Q 1 0 0 1 1 1 cm 0 0 m f");
  auto m = std::next(list->operators.begin(), 4);
  auto f = std::next(m);
  list->CalcCTMCache(m);  // no cache: nothing happens
  static_cast<CTMCachingOperator*>(*f)->ctmCache = Transformation();
  list->CalcCTMCache(f);
  EXPECT_EQ((*f)->GetCTMCache()->GetMatrix(), Matrix(1, 0, 0, 1, 1, 1));
  EXPECT_EQ(ErrorOf([&] { list->CalcCTMCache(list->operators.end()); }).GetCode(), ERR_WRONG_PARAM);

  // An inserted operator gets its cache on request.
  auto inserted = list->operators.insert(f, new Operator_S());
  list->CalcCTMCache(inserted);
  EXPECT_EQ((*inserted)->GetCTMCache()->GetMatrix(), Matrix(1, 0, 0, 1, 1, 1));
}

TEST_F(TypedOperatorsTest, NoInfinityFromFiniteOperands) {
  auto list =
      LoadList("1 0 0 1 0 0 cm 1" + std::string(200, '0') + ".0 0 0 1" + std::string(200, '0') +
               ".0 0 0 cm 1" + std::string(200, '0') + ".0 0 0 1" + std::string(200, '0') + ".0 0 0 cm f");
  const Matrix ctm = At(*list, list->operators.size() - 1)->GetCTMCache()->GetMatrix();
  EXPECT_TRUE(ctm.IsFinite());
  // A number too long to be finite makes its operator malformed.
  list = LoadList("1" + std::string(400, '0') + ".0 0 0 1 0 0 cm");
  EXPECT_EQ(list->GetMalformedCount(), 1u);
}

}  // namespace
}  // namespace content_operators_test
