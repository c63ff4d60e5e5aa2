// Typed operators built from parsed ones: the checks of every class, what each writes
// back, the number text, the inline image's dictionary, cloning.
#include "pdf/content/operator.h"

#include <gtest/gtest.h>

#include <charconv>
#include <limits>
#include <memory>
#include <string>

#include "pdf/content/operator_colour.h"
#include "pdf/content/operator_graphics.h"
#include "pdf/content/operator_image.h"
#include "pdf/content/operator_markedcontent.h"
#include "pdf/content/operator_text.h"
#include "tests/pdf/content/contenttestutil.h"
#include "tests/pdf/errorof.h"

namespace content_operator_test {
using namespace Velmora::Mosk;
using namespace Velmora::Mosk::Sarn;
using namespace Velmora::Mosk::Sarn::Content;
using namespace Velmora::Mosk::Sarn::Content::Testing;
using QuarlinTest::ErrorOf;

namespace {

// Turns content-stream text into typed operators and checks both the class chosen and the text
// written back. ParseOne yields an untyped operator, Operator::Create picks the class whose
// constructor checks the operands, and Written or SaveSerialize leads back to text. Failures are
// caught through ErrorOf and compared by error code, with ERR_SUCCESS standing for no exception.
// Later tests skip the parser and build operators from values, or clone them to see what a copy
// shares with its source.
class OperatorTest : public StartedTest {};

// Wraps the raw pointer from Operator::Create so that the caller owns the operator. The defaults,
// not strict and version 7, match the direct Create calls in the tables, so a test passes other
// values only when the version is its subject.
std::unique_ptr<Operator> CreateFrom(std::string_view text, bool strict = false, std::int32_t version = 7) {
  return std::unique_ptr<Operator>(Operator::Create(ParseOne(text), strict, version));
}

// Values are rounded at the sixth decimal and trailing zeros dropped: 0.1234567 gives 0.123457,
// and 1.5 stays 1.5. A negative value that rounds to zero loses its sign too, so -1e-7 gives 0 and
// not -0. Infinity and NaN have no PDF notation and come out as 0.
TEST(FormatRealTest, FixedNotationWithAtMostSixDecimals) {
  const struct {
    double value;
    std::string text;
  } cases[] = {
      {0.5, "0.5"},
      {2, "2"},
      {1.5, "1.5"},
      {1000000, "1000000"},
      {0.1234567, "0.123457"},
      {1e-7, "0"},
      {-1e-7, "0"},
      {-0.0000004, "0"},
      {-0.0, "0"},
      {-2.5, "-2.5"},
      {123456789.1234567, "123456789.123457"},
      {std::numeric_limits<double>::infinity(), "0"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToStdString(FormatReal(c.value)), c.text) << c.value;
  // The largest magnitudes print all their integer digits, exactly.
  for (const double huge : {1e300, -std::numeric_limits<double>::max()}) {
    const std::string text = ToStdString(FormatReal(huge));
    // 1e300 has 301 integer digits. The largest double has 309, and its minus sign makes 310
    // characters.
    EXPECT_EQ(text.size(), huge > 0 ? 301u : 310u);
    double back = 0;
    // Reading the text back must give the identical double, which shows that the digits are the
    // value's own and not padding after the first seventeen or so.
    std::from_chars(text.data(), text.data() + text.size(), back);
    EXPECT_EQ(back, huge);
  }
}

// Each parsed operator: the error code its constructor throws (0: none) and, when it is
// built, what it writes back.
TEST_F(OperatorTest, OperandChecksAndWrittenForm) {
  // Several rows pin a conversion rather than a plain round trip. Integer operands drop their
  // fraction, so 2.7 J writes 2, and the operand of i also keeps only its low eight bits: 300 -
  // 256 = 44. F is written as f, and dictionary keys come out sorted, /A before /B. SC takes one,
  // three or four numbers but not two. A name that matches no operator, such as bt or BTx, is no
  // error: it is kept as undocumented along with its operands.
  const struct {
    const char* content;
    std::int32_t id;  // the class built, or the error code expected when negative
    const char* written;
  } cases[] = {
      {"q", kOperator_q, "q "},
      {"1 q", -ERR_PDF_SYNTAX, ""},
      {"Q", kOperator_Q, "Q "},
      {"1.50000 0 0 1 0 0 cm", kOperator_cm, "1.5 0 0 1 0 0 cm "},
      {"1 0 0 1 0 cm", -ERR_PDF_SYNTAX, ""},
      {"1 0 0 1 0 /x cm", -ERR_PDF_SYNTAX, ""},
      {"0.25 w", kOperator_w, "0.25 w "},
      {"w", -ERR_PDF_SYNTAX, ""},
      {"1 2 w", -ERR_PDF_SYNTAX, ""},
      {"/a w", -ERR_PDF_SYNTAX, ""},
      {"2.7 J", kOperator_J, "2 J "},
      {"3 J", -ERR_PDF_SYNTAX, ""},
      {"1.0 j", kOperator_j, "1 j "},
      {"-1 j", -ERR_PDF_SYNTAX, ""},
      {"10 M", kOperator_M, "10 M "},
      {"[3 2] 0.5 d", kOperator_d, "[ 3 2 ] 0.5 d "},
      {"[] 0 d", kOperator_d, "[ ] 0 d "},
      {"[3 /x] 0 d", -ERR_PDF_SYNTAX, ""},
      {"[3] /p d", -ERR_PDF_SYNTAX, ""},
      {"/Saturation ri", kOperator_ri, "/Saturation ri "},
      {"/Foo ri", -ERR_PDF_SYNTAX, ""},
      {"0.5 i", kOperator_i, "0 i "},
      {"300 i", kOperator_i, "44 i "},
      {"/GS1 gs", kOperator_gs, "/GS1 gs "},
      {"1 2 m", kOperator_m, "1 2 m "},
      {"1 2 l", kOperator_l, "1 2 l "},
      {"1 2 3 4 5 6 c", kOperator_c, "1 2 3 4 5 6 c "},
      {"1 2 3 /x 5 6 c", -ERR_PDF_SYNTAX, ""},
      {"1 2 3 4 v", kOperator_v, "1 2 3 4 v "},
      {"1 2 3 4 y", kOperator_y, "1 2 3 4 y "},
      {"h", kOperator_h, "h "},
      {"0 0 612 792 re", kOperator_re, "0 0 612 792 re "},
      {"S", kOperator_S, "S "},
      {"s", kOperator_s, "s "},
      {"F", kOperator_f, "f "},
      {"f*", kOperator_f_star, "f* "},
      {"B", kOperator_B, "B "},
      {"B*", kOperator_B_star, "B* "},
      {"b", kOperator_b, "b "},
      {"b*", kOperator_b_star, "b* "},
      {"n", kOperator_n, "n "},
      {"1 n", -ERR_PDF_SYNTAX, ""},
      {"W", kOperator_W, "W "},
      {"W*", kOperator_W_star, "W* "},
      {"BT", kOperator_BT, "BT "},
      {"ET", kOperator_ET, "ET "},
      {"1 Tc", kOperator_Tc, "1 Tc "},
      {"1 Tw", kOperator_Tw, "1 Tw "},
      {"90 Tz", kOperator_Tz, "90 Tz "},
      {"14 TL", kOperator_TL, "14 TL "},
      {"/F1 12 Tf", kOperator_Tf, "/F1 12 Tf "},
      {"12 /F1 Tf", -ERR_PDF_SYNTAX, ""},
      {"7 Tr", kOperator_Tr, "7 Tr "},
      {"9 Tr", -ERR_PDF_SYNTAX, ""},
      {"-1 Tr", -ERR_PDF_SYNTAX, ""},
      {"3 Ts", kOperator_Ts, "3 Ts "},
      {"1 2 Td", kOperator_Td, "1 2 Td "},
      {"1 2 TD", kOperator_TD, "1 2 TD "},
      {"1 0 0 1 72 720 Tm", kOperator_Tm, "1 0 0 1 72 720 Tm "},
      {"T*", kOperator_T_star, "T* "},
      {"(a) Tj", kOperator_Tj, "(a) Tj "},
      {"/a Tj", -ERR_PDF_SYNTAX, ""},
      {"(a) '", kOperator_SingleQuote, "(a) ' "},
      {"1 2 (a) \"", kOperator_DoubleQuote, "1 2 (a) \" "},
      {"[(a) -250 (b)] TJ", kOperator_TJ, "[ (a) -250 (b) ] TJ "},
      {"[] TJ", kOperator_TJ, "[ ] TJ "},
      {"[(a) /n] TJ", -ERR_PDF_SYNTAX, ""},
      {"500 0 d0", kOperator_d0, "500 0 d0 "},
      {"500 0 0 0 400 600 d1", kOperator_d1, "500 0 0 0 400 600 d1 "},
      {"/DeviceRGB CS", kOperator_CS, "/DeviceRGB CS "},
      {"/Cs1 cs", kOperator_cs, "/Cs1 cs "},
      {"0.5 SC", kOperator_SC, "0.5 SC "},
      {"1 2 SC", -ERR_PDF_SYNTAX, ""},
      {"1 2 3 4 SC", kOperator_SC, "1 2 3 4 SC "},
      {"1 0 0 sc", kOperator_sc, "1 0 0 sc "},
      {"/P1 scn", kOperator_scn, "/P1 scn "},
      {"0.5 0.2 0.1 /P1 SCN", kOperator_SCN, "0.5 0.2 0.1 /P1 SCN "},
      {"/P1 0.5 scn", -ERR_PDF_SYNTAX, ""},
      {"scn", -ERR_PDF_SYNTAX, ""},
      {"0.5 G", kOperator_G, "0.5 G "},
      {"0.5 g", kOperator_g, "0.5 g "},
      {"1 0 0 RG", kOperator_RG, "1 0 0 RG "},
      {"1 0 0 rg", kOperator_rg, "1 0 0 rg "},
      {"0 0 0 1 K", kOperator_K, "0 0 0 1 K "},
      {"0 0 0 1 k", kOperator_k, "0 0 0 1 k "},
      {"/Sh1 sh", kOperator_sh, "/Sh1 sh "},
      {"/Im1 Do", kOperator_Do, "/Im1 Do "},
      {"/Tag MP", kOperator_MP, "/Tag MP "},
      {"/Span <</MCID 3>> BDC", kOperator_BDC, "/Span << /MCID 3 >> BDC "},
      {"/OC /oc1 BDC", kOperator_BDC, "/OC /oc1 BDC "},
      {"/Tag 3 DP", -ERR_PDF_SYNTAX, ""},
      {"/Tag <</B 2 /A 1>> DP", kOperator_DP, "/Tag << /A 1 /B 2 >> DP "},
      {"/Span BMC", kOperator_BMC, "/Span BMC "},
      {"EMC", kOperator_EMC, "EMC "},
      {"BX", kOperator_BX, "BX "},
      {"EX", kOperator_EX, "EX "},
      {"1 (x) [/a] PS", kOperatorUndocumented, "1 (x) [ /a ] PS "},
      {"bt", kOperatorUndocumented, "bt "},
      {"BTx", kOperatorUndocumented, "BTx "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const UntypedOperator parsed = ParseOne(c.content);
    // One column serves both outcomes, which works only while operator ids are not negative and
    // error codes are positive.
    if (c.id < 0) {
      // The delete frees the operator if Create unexpectedly succeeds; the code comparison below
      // then reports the failure without a leak.
      const Error e = ErrorOf([&] { delete Operator::Create(parsed, false, 7); });
      EXPECT_EQ(e.GetCode(), -c.id);
      // The constructor names itself: "…::Operator_X::Operator_X".
      const std::string function = e.GetFunction();
      // With start position 0, rfind can match only at the beginning, so this is a prefix test. It
      // shows that the error came from an operator's constructor and not from Create itself.
      EXPECT_EQ(function.rfind("Velmora::Mosk::Sarn::Content::Operator_", 0), 0u) << function;
      continue;
    }
    std::unique_ptr<Operator> op(Operator::Create(parsed, false, 7));
    ASSERT_TRUE(op);
    EXPECT_EQ(op->GetId(), c.id);
    EXPECT_EQ(Written(*op), c.written);
    // The virtual getter and the static lookup by id must agree for every row. A new class that
    // holds a cache needs both.
    EXPECT_EQ(op->GetCTMCache() != nullptr, Operator::CarriesCTMCache(c.id));
    // A clone is of the same class and writes the same.
    std::unique_ptr<Operator> copy(op->Clone());
    EXPECT_EQ(copy->GetId(), c.id);
    EXPECT_EQ(Written(*copy), c.written);
  }
}

TEST_F(OperatorTest, ConstructorsCheckTheirName) {
  // The operands are six numbers, valid for cm, so the name is the one thing wrong. That is a
  // caller's mistake and gives ERR_WRONG_PARAM, where bad operands give ERR_PDF_SYNTAX.
  const Error e = ErrorOf([] { Operator_cm(ParseOne("1 0 0 1 0 0 Tm")); });
  EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
  EXPECT_STREQ(e.GetFunction(), "Velmora::Mosk::Sarn::Content::Operator_cm::Operator_cm");
  // Operator_f accepts two names, f and F, so this must not throw.
  EXPECT_EQ(ErrorOf([] { Operator_f(ParseOne("F")); }).GetCode(), ERR_SUCCESS);
  EXPECT_EQ(ErrorOf([] { Operator_BI_ID_EI(ParseOne("/x Do")); }).GetCode(), ERR_WRONG_PARAM);
}

TEST_F(OperatorTest, StrictModeChecksTheVersion) {
  const struct {
    const char* content;
    std::int32_t lowest;
  } cases[] = {{"1 w", 3},   {"/DeviceGray CS", 1}, {"/DeviceGray cs", 1}, {"1 SC", 1},     {"1 sc", 1},
               {"1 SCN", 2}, {"1 scn", 2},          {"/T /P DP", 2},       {"/T /P BDC", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    // Each row is tried on both sides of its limit. For 1 w the limit is 3: strict mode refuses
    // version 2 and accepts 3, and without strict mode even version 0 passes.
    EXPECT_EQ(ErrorOf([&] { CreateFrom(c.content, true, c.lowest - 1); }).GetCode(),
              ERR_PDF_UNSUPPORTED_FEATURE);
    EXPECT_EQ(ErrorOf([&] { CreateFrom(c.content, true, c.lowest); }).GetCode(), ERR_SUCCESS);
    EXPECT_EQ(ErrorOf([&] { CreateFrom(c.content, false, 0); }).GetCode(), ERR_SUCCESS);
  }
  // The count is checked before the version.
  EXPECT_EQ(ErrorOf([] { CreateFrom("1 2 SC", true, 0); }).GetCode(), ERR_PDF_SYNTAX);
}

// The inline image's dictionary: full or abbreviated keys read, abbreviated keys written
// in a fixed order, device names written short.
TEST_F(OperatorTest, InlineImageKeys) {
  // The rows also settle what happens when entries compete or are missing. With both /Width 3 and
  // /W 2 the full key wins, giving /W 3. An image mask without /BPC gets 1, while an empty /D and
  // a false /IM are not written. Inside an Indexed array the names are written in full, /I /RGB
  // becoming /Indexed /DeviceRGB, and the hex string 616263646566 comes out as (abcdef): two
  // colours of three bytes.
  const struct {
    // A C string ends at its first zero byte, so the image data in these rows must not contain
    // one.
    const char* content;
    std::int32_t code;
    const char* written;
  } cases[] = {
      {"BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\x02 EI", 0, "BI /BPC 8 /CS /G /H 1 /W 2 ID \x01\x02\r\nEI "},
      {"BI /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Decode [1 0 1 0 1 0]"
       " /Interpolate true /Intent /Perceptual ID abcdef EI",
       0, "BI /BPC 8 /CS /RGB /H 1 /W 2 /D [ 1 0 1 0 1 0 ] /Intent /Perceptual /I true ID abcdef\r\nEI "},
      {"BI /Width 3 /W 2 /H 1 /CS /CalCMYK /BPC 8 ID abcdefgh EI", 0,
       "BI /BPC 8 /CS /CMYK /H 1 /W 3 ID abcdefgh\r\nEI "},
      {"BI /W 8 /H 1 /IM true /D [] ID \xff EI", 0, "BI /BPC 1 /H 1 /W 8 /IM true ID \xff\r\nEI "},
      {"BI /W 8 /H 1 /IM false /BPC 1 /CS /CS0 ID \xff EI", 0, "BI /BPC 1 /CS /CS0 /H 1 /W 8 ID \xff\r\nEI "},
      {"BI /W 1 /H 1 /BPC 8 /CS [/I /RGB 1 <616263646566>] ID \x01 EI", 0,
       "BI /BPC 8 /CS [ /Indexed /DeviceRGB 1 (abcdef) ] /H 1 /W 1 ID \x01\r\nEI "},
      {"BI /W 1 /H 1 /CS [/CalRGB <<>>] /F /AHx ID 01> EI", ERR_PDF_SYNTAX, ""},
      {"BI /W 1 /H 1 /BPC 8 /CS [/DeviceRGB] ID \x01\x02\x03 EI", ERR_PDF_SYNTAX, ""},
      {"BI /W 1 /H 1 /CS 3 /F /AHx ID 01> EI", ERR_PDF_SYNTAX, ""},
      {"BI /W 1 /H 1 /IM 1 /F /AHx ID 01> EI", ERR_PDF_SYNTAX, ""},
      {"BI /W /x /H 1 /F /AHx ID 01> EI", ERR_PDF_SYNTAX, ""},
      {"BI /W 1 /H 1 /Intent (x) /F /AHx ID 01> EI", ERR_PDF_SYNTAX, ""},
      {"BI /W 1 /H 1 /D 3 /F /AHx ID 01> EI", ERR_PDF_SYNTAX, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    UntypedOperator parsed;
    // Parsing is checked on its own first. Every row must parse, so an error code expected below
    // can come only from the typed constructor.
    const Error parseError = ErrorOf([&] { parsed = ParseOne(c.content); });
    ASSERT_EQ(parseError.GetCode(), ERR_SUCCESS) << parseError.ToString();
    if (c.code != 0) {
      EXPECT_EQ(ErrorOf([&] { delete Operator::Create(parsed, false, 7); }).GetCode(), c.code);
      continue;
    }
    std::unique_ptr<Operator> op(Operator::Create(parsed, false, 7));
    ASSERT_EQ(op->GetId(), kOperator_BI_ID_EI);
    UntypedOperator out;
    op->SaveSerialize(out);
    std::string text;
    // Printed without compression, as SaveSerialize leaves it.
    COS::Content::Operators codec;
    codec.GetOperators().push_back(out);
    String saved;
    // The buffer writes into saved through its address, so saved has to outlive the save.
    codec.Save(std::make_shared<IO::StringBuffer>(&saved));
    EXPECT_EQ(ToStdString(saved), c.written);
  }

  // Sizes are kept as read, even when they make no sense.
  std::unique_ptr<Operator> odd = CreateFrom("BI /W -3 /H 4294967297 /BPC 264 /F /AHx ID 78> EI");
  const auto& image = static_cast<const Operator_BI_ID_EI&>(*odd);
  // A negative width passes through unchanged. The other two are narrowed: 4294967297 is 2^32 + 1
  // and leaves 1 in the height, and 264 is 256 + 8 and leaves 8 bits per component.
  EXPECT_EQ(image.width, -3);
  EXPECT_EQ(image.height, 1);
  EXPECT_EQ(image.bitsPerComponent, 8);
  // Copies share the colour space.
  std::unique_ptr<Operator> indexed = CreateFrom("BI /W 1 /H 1 /BPC 8 /CS [/I /G 0 <00>] ID x EI");
  std::unique_ptr<Operator> copy(indexed->Clone());
  EXPECT_EQ(static_cast<const Operator_BI_ID_EI&>(*copy).colorSpace,
            static_cast<const Operator_BI_ID_EI&>(*indexed).colorSpace);
}

TEST_F(OperatorTest, SpecialOperatorsAndCopies) {
  const Operator_Null null;
  // The target starts with a name and an operand so that the test can tell clearing from leaving
  // alone: the null operator must remove both.
  UntypedOperator out(String("junk"));
  out.AddOperand(COS::Object::NewInteger(1));
  null.SaveSerialize(out);
  EXPECT_TRUE(out.GetName().empty());
  EXPECT_EQ(out.GetOperandCount(), 0u);
  EXPECT_EQ(Written(null), "");
  EXPECT_EQ(std::unique_ptr<Operator>(null.Clone())->GetId(), kOperatorNull);

  Transformation tm;
  tm.translateX = 5;
  // The matrix and flag given here fill the text cache only. The CTM cache keeps its identity
  // default, and the clone must carry both states over without mixing them.
  const Operator_Tj tj(String("hi"), tm, true);
  std::unique_ptr<Operator> tjCopy(tj.Clone());
  const auto& copied = static_cast<const Operator_Tj&>(*tjCopy);
  EXPECT_EQ(copied.tmCtmCache.translateX, 5);
  EXPECT_TRUE(copied.tmCtmCacheValid);
  EXPECT_TRUE(copied.ctmCache.GetMatrix().IsIdentity());

  // Inline properties are deep copies; a copy owns its own.
  std::unique_ptr<Operator> bdc = CreateFrom("/Span <</MCID 3 /Alt (x)>> BDC");
  std::unique_ptr<Operator> bdcCopy(bdc->Clone());
  auto& original = static_cast<Operator_BDC&>(*bdc);
  const auto& copy = static_cast<const Operator_BDC&>(*bdcCopy);
  // An assertion that stops the test, because at() below throws when a key is absent.
  ASSERT_EQ(copy.properties.size(), 2u);
  // Both entries hold the number 3, so they can differ only as pointers: the clone has an object
  // of its own.
  EXPECT_NE(copy.properties.at(String("MCID")), original.properties.at(String("MCID")));
  std::unique_ptr<Operator> named = CreateFrom("/OC /oc1 BDC");
  std::unique_ptr<Operator> namedCopy(named->Clone());
  // Properties given by name leave the map empty; the name is held apart, without its slash.
  EXPECT_TRUE(static_cast<const Operator_BDC&>(*namedCopy).properties.empty());
  EXPECT_EQ(ToStdString(static_cast<const Operator_BDC&>(*namedCopy).propertiesName), "oc1");
}

TEST_F(OperatorTest, ValueConstructors) {
  // The last operand, -0.0000001, rounds to zero and must be written without a minus sign.
  EXPECT_EQ(Written(Operator_cm(Matrix(2, 0, 0, 2, 10.5, -0.0000001))), "2 0 0 2 10.5 0 cm ");
  EXPECT_EQ(Written(Operator_re(1, 2, 3, 4)), "1 2 3 4 re ");
  EXPECT_EQ(Written(Operator_d(RealList{3, 1}, 0)), "[ 3 1 ] 0 d ");
  EXPECT_EQ(Written(Operator_Tf(String("F1"), 9.5)), "/F1 9.5 Tf ");
  EXPECT_EQ(Written(Operator_scn(RealList{}, String("P0"))), "/P0 scn ");
  Operator_TJ tj;
  // The flag that opens each element selects which member is written: false takes the string, true
  // the number. The unused member is ignored.
  tj.elements.push_back({false, 0, String("ab")});
  tj.elements.push_back({true, -120, String()});
  EXPECT_EQ(Written(tj), "[ (ab) -120 ] TJ ");
}

}  // namespace
}  // namespace content_operator_test
