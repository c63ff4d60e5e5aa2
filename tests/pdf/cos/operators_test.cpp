/*
 * Exercises the content-stream operator list end to end: text is loaded into operators, operators
 * are written back as bytes, and inline images are decoded and encoded in place. An inline image
 * is one operator named "BI ID EI", whose operand 0 is its dictionary and operand 1 its data
 * string. Most checks compare the text form from DescribeList or DescribeOperator, so a mismatch
 * shows operands and names at once. Load, Save and the decode and encode calls report failure by
 * throwing, which ErrorOf captures, while WriteOperator returns its Error. The fixture initializes
 * the library before a test body runs and shuts it down afterwards.
 */
#include "pdf/cos/operators.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "pdf/cos/filters/flate.h"
#include "pdf/cos/readerwriter.h"
#include "pdf/cos/startup.h"
#include "pdf/io/membuffer.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/limits.h"
#include "tests/pdf/cos/operatorstestutil.h"
#include "tests/pdf/cos/readerwriter_testutil.h"

namespace cos_operators_test {
using namespace Velmora::Mosk;
using namespace Velmora::Mosk::COS;
using namespace Velmora::Mosk::COS::Content;
using namespace Velmora::Mosk::COS::Testing;
using namespace std::string_view_literals;

namespace {

class OperatorsTest : public ::testing::Test {
 protected:
  // A fatal assertion here makes GoogleTest skip the test body, so no test runs on a library that
  // failed to start. TearDown still runs in that case.
  void SetUp() override { ASSERT_EQ(Initialize().GetCode(), 0); }
  void TearDown() override { UnInitialize(); }
};

// Stops after `limit` operators.
class FirstOperators : public Operators {
 public:
  explicit FirstOperators(int limit) : limit_(limit) {}
  bool OnOperatorCreated(Operator& op) override {
    // The base call comes first because it stores the operator. The one that uses up the limit is
    // therefore still in the list.
    Operators::OnOperatorCreated(op);
    // With a limit of 2 the first operator leaves 1 and returns true, and the second leaves 0 and
    // returns false.
    return --limit_ > 0;
  }

 private:
  int limit_;
};

struct LoadCase {
  std::string_view input;
  std::string expected;  // DescribeList of the result, or "E" and the error code
};

TEST_F(OperatorsTest, LoadsOperatorsAndInlineImages) {
  // How the data ends depends on what the dictionary tells. With 2 x 1 samples of 8-bit gray the
  // size is 2 bytes, so "abEI" gives "ab". Adding /Fl makes the encoded size unknown, so the same
  // text needs white space before "EI" and fails with 23. The single blank after "ID" is a
  // separator and not data, which is why "ID \nEI" with a one-byte image yields the newline itself
  // as its sample.
  const std::vector<LoadCase> cases = {
      {"q 1 0 0 1 10 20 cm Q", "q | num:1 num:0 num:0 num:1 num:10 num:20 cm | Q"},
      {"/F1 12 Tf", "name:F1 num:12 Tf"},
      {"1 2", ""},
      {"[(a) -20 (b)] TJ % comment\nET", "[str:a num:-20 str:b] TJ | ET"},
      // The expected size of an unfiltered image accepts the first "EI" at once.
      {"BI /W 2 /H 1 /BPC 8 /CS /G ID abEI Q", "{W=num:2 H=num:1 BPC=num:8 CS=name:G} str:ab BI ID EI | Q"},
      {"BI /W 2 /H 1 /BPC 8 /CS /G /F /Fl ID abEI Q", "E23"},
      {"BI /F /AHx ID41>EI Q", "{F=name:AHx} str:41> BI ID EI | Q"},
      {"BI /F /AHx ID 41 42>\nEI Q", "{F=name:AHx} str:41 42> BI ID EI | Q"},
      // ASCII85 data must end with "~>" before "EI" (directly, or one or two blanks apart).
      {"BI /F /A85 ID 9jqo^EI ~>EI Q", "{F=name:A85} str:9jqo^EI ~> BI ID EI | Q"},
      {"BI /F /A85 ID 9jqo^~> \nEI Q", "{F=name:A85} str:9jqo^~> BI ID EI | Q"},
      // Binary data: "EI" needs white space on both sides.
      {"BI /F /Fl ID xEI yy\nEI Q", "{F=name:Fl} str:xEI yy BI ID EI | Q"},
      {"BI /F /Fl ID x EIQ EI Q", "{F=name:Fl} str:x EIQ BI ID EI | Q"},
      {"BI /F /Fl ID EI Q", "{F=name:Fl} str: BI ID EI | Q"},
      {"BI /W 1 /H 1 /BPC 8 /CS /G ID zEI", "{W=num:1 H=num:1 BPC=num:8 CS=name:G} str:z BI ID EI"},
      {"BI /IM true /W 9 /H 2 /F [] ID abcd\nEI", "{IM=bool:true W=num:9 H=num:2 F=[]} str:abcd BI ID EI"},
      // Mask size: ceil(9 / 8) x 2 = 4 bytes.
      {"BI /IM true /W 9 /H 2 ID ab\ncdEI", "{IM=bool:true W=num:9 H=num:2} str:ab\\x0acd BI ID EI"},
      {"BI /W 1 /H 1 /BPC 8 /CS [/I /RGB 1 <00>] ID \nEI",
       "{W=num:1 H=num:1 BPC=num:8 CS=[name:I name:RGB num:1 str:\\x00]} str:\\x0a BI ID EI"},
      // Null values and entries whose key is not a name are dropped.
      {"BI /D null 5 6 /F /Fl ID x\nEI", "{F=name:Fl} str:x BI ID EI"},
      // A comment holding "I" before "ID" does not move the data start.
      {"BI /F /Fl % I I\nID xy\nEI", "{F=name:Fl} str:xy BI ID EI"},
      {"1 BI /F /Fl ID x\nEI", "E20"},
      {"BI /F 1 ID x\nEI", "E20"},
      // An image that could not be drawn as read (no height, no usable colour space, a
      // width below 1, more pixels than the limit) is still read up to its EI: the typed
      // layer keeps it as a malformed operator.
      {"BI /W 1 ID x\nEI", "{W=num:1} str:x BI ID EI"},
      {"BI /W 1 /H 1 /BPC 8 /CS 1 ID x\nEI", "{W=num:1 H=num:1 BPC=num:8 CS=num:1} str:x BI ID EI"},
      {"BI /W 1 /H 1 /IM 1 ID x\nEI", "{W=num:1 H=num:1 IM=num:1} str:x BI ID EI"},
      {"BI /W -1 /H 1 /BPC 8 /CS /G ID x\nEI", "{W=num:-1 H=num:1 BPC=num:8 CS=name:G} str:x BI ID EI"},
      {"BI /W 65536 /H 65536 /BPC 8 /CS /G ID x\nEI",
       "{W=num:65536 H=num:65536 BPC=num:8 CS=name:G} str:x BI ID EI"},
      {"BI /W ID x\nEI", "E20"},
      {"BI /F /Fl /W 1", "E6"},
      {"BI /F /Fl ID xEI", "E23"},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE("input: " + Escaped(c.input));
    Operators list;
    const Error e = ErrorOf([&] { list.Load(Stream(c.input)); });
    // A count of zero means nothing was thrown. On failure only the code is compared, so operators
    // delivered before the error don't show up in this table.
    EXPECT_EQ(e.GetCount() ? "E" + std::to_string(e.GetCode()) : DescribeList(list), c.expected);
  }
}

TEST_F(OperatorsTest, LoadEdges) {
  Operators list;
  EXPECT_EQ(ErrorOf([&] { list.Load(nullptr); }).GetCode(), ERR_WRONG_PARAM);
  list.Load(Stream(""));
  EXPECT_TRUE(list.GetOperators().empty());

  // Operators delivered before a failure stay; loading again appends.
  const Error e = ErrorOf([&] { list.Load(Stream("q 1 0 0 rg 2 BI ID x EI")); });
  EXPECT_EQ(e.GetCode(), ERR_PDF_SYNTAX);
  EXPECT_EQ(std::string_view(e.GetFunction()), "Velmora::Mosk::COS::Content::Operators::Load");
  EXPECT_EQ(DescribeList(list), "q | num:1 num:0 num:0 rg");
  list.Load(Stream("Q"));
  EXPECT_EQ(DescribeList(list), "q | num:1 num:0 num:0 rg | Q");

  // A hook returning false ends loading without an error, inline images included.
  FirstOperators first(2);
  first.Load(Stream("q BI /F /Fl ID x\nEI Q"));
  EXPECT_EQ(DescribeList(first), "q | {F=name:Fl} str:x BI ID EI");
}

struct WriteCase {
  Operator op;
  std::string expected;  // the bytes, or "E" and the error code
};

// Takes the operands by value, so their pointers can be moved into the operator. Their order in
// the vector is the order in which they are written.
Operator Make(std::string_view name, std::vector<ObjectPtr> operands) {
  Operator op{String(name)};
  for (ObjectPtr& o : operands) op.AddOperand(std::move(o));
  return op;
}

ObjectPtr Dict(std::string_view text) { return Parse(text); }

TEST_F(OperatorsTest, WritesOperators) {
  const ObjectPtr empty;
  std::vector<WriteCase> cases;
  cases.push_back({Make("Tj", {Object::NewString("a(b")}), "(a\\(b) Tj "});
  cases.push_back(
      {Make("rg", {Object::NewNumber("0"), Object::NewNumber(".5"), Object::NewInteger(1)}), "0 .5 1 rg "});
  cases.push_back({Make("Q", {}), "Q "});
  cases.push_back(
      {Make("BI ID EI", {Dict("<< /F /AHx >>"), Object::NewString("41>")}), "BI /F /AHx ID 41>\r\nEI "});
  // The parser drops null entries; an encoded image holds one and writes it.
  const ObjectPtr withNull = Dict("<< /W 1 /F /DCT >>");
  // Set directly on the parsed dictionary, because a null in the source text would not survive
  // parsing.
  withNull->GetDictionary().Set("DP", Object::NewNull());
  cases.push_back({Make("BI ID EI", {withNull, Object::NewString("\xff\xd8")}),
                   "BI /W 1 /F /DCT /DP null ID \xff\xd8\r\nEI "});
  cases.push_back({Make("BI ID EI", {Dict("<< /F 3 >>"), Object::NewString("x")}), "E20"});
  // An image needs its dictionary first and its data string second. Swapped operands and a missing
  // data string give the same code, while a filter entry of the wrong type, as in the row above,
  // gives another.
  cases.push_back({Make("BI ID EI", {Object::NewString("x"), Dict("<< >>")}), "E8"});
  cases.push_back({Make("BI ID EI", {Dict("<< >>")}), "E8"});

  Operators list;
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(std::string(c.op.GetName().data(), c.op.GetName().size()));
    // Declared before the stream that writes into it, so the buffer is never left pointing at a
    // destroyed string. A new one per case keeps the expected bytes free of earlier output.
    String bytes;
    auto stream = std::make_shared<IO::StringBuffer>(&bytes);
    // Works on the same stream that WriteOperator receives, so what either of them writes ends up
    // in `bytes`. There is no resolver, and strict mode is off.
    ReaderWriter writer(stream, nullptr, 7, false);
    const Error e = list.WriteOperator(*stream, writer, c.op);
    if (e.GetCount() != 0) {
      EXPECT_EQ("E" + std::to_string(e.GetCode()), c.expected);
      EXPECT_EQ(std::string_view(e.GetFunction()), "Velmora::Mosk::COS::Content::Operators::WriteOperator");
    } else {
      // Built with an explicit length, so the comparison doesn't depend on a terminating zero. The
      // image case with \xff\xd8 also shows that data bytes are written unescaped.
      EXPECT_EQ(std::string(bytes.data(), bytes.size()), c.expected);
    }
  }

  // An empty operand cannot be added through the operator's interface, nor copied.
  Operator hole{String("Tj")};
  // Goes around AddOperand to plant the empty pointer. The writer has to notice it itself and
  // return an error instead of dereferencing it.
  const_cast<ObjectList&>(hole.GetOperands()).push_back(nullptr);
  String bytes;
  auto stream = std::make_shared<IO::StringBuffer>(&bytes);
  ReaderWriter writer(stream, nullptr, 7, false);
  EXPECT_EQ(list.WriteOperator(*stream, writer, hole).GetCode(), ERR_INCONSISTENCY);
}

TEST_F(OperatorsTest, SaveLeavesNoOldTail) {
  Operators list;
  list.Load(Stream("q 1 0 0 1 0 0 cm Q"));
  // Removes the cm operator at index 1, leaving q and Q, which save as the four bytes "q Q ".
  list.GetOperators().erase(list.GetOperators().begin() + 1);

  String grown("0 0 1 rg 10 10 100 100 re f BT /F1 12 Tf (old text) Tj ET");
  list.Save(std::make_shared<IO::StringBuffer>(&grown));
  EXPECT_EQ(std::string(grown.data(), grown.size()), "q Q ");

  // A fixed window cannot shrink: its old bytes turn into spaces.
  char fixed[] = "0 0 1 rg 10 10 100 100 re f";
  // The window leaves out the literal's terminating zero, so that byte stays in place and `fixed`
  // can still be read as a C string below.
  auto window = std::make_shared<IO::MemBuffer>(fixed, sizeof fixed - 1);
  list.Save(window);
  // The array is 28 bytes with its zero, so the window is 27. Four bytes of output leave 23 to
  // blank, which is 28 - 5.
  EXPECT_EQ(std::string(fixed), "q Q " + std::string(sizeof fixed - 5, ' '));
  Operators again;
  // Loads from the stream that was just written, without the caller moving its position back. The
  // padding is plain white space and adds no operators.
  again.Load(window);
  EXPECT_EQ(DescribeList(again), "q | Q");

  EXPECT_EQ(ErrorOf([&] { list.Save(nullptr); }).GetCode(), ERR_WRONG_PARAM);
  list.GetOperators().push_back(Make("BI ID EI", {Object::NewString("x")}));
  // WriteOperator's returned error reaches the caller of Save as a thrown one, still carrying
  // WriteOperator's name as the failing function.
  const Error e = ErrorOf([&] { list.Save(Stream("")); });
  EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
  EXPECT_EQ(std::string_view(e.GetFunction()), "Velmora::Mosk::COS::Content::Operators::WriteOperator");
}

// Data that could be mistaken for an end, every byte value, and ends of line at the edges.
TEST_F(OperatorsTest, SaveAndLoadAgainGivesTheSameList) {
  std::string everyByte;
  // The counter is an int because a char could not reach 256 and the loop would not end. The
  // result fills the 256 x 1 image of 8-bit samples below exactly.
  for (int i = 0; i < 256; ++i) everyByte += static_cast<char>(i);
  // The gray images rely on their computed size. In the one of width 3 the data is "\rEI", so the
  // first "EI" is samples and only the second ends the image. In the one of width 4 both line ends
  // are data.
  const std::vector<std::string> contents = {
      "q 1 0 0 1 10 20 cm /Im1 Do Q BT /F1 12 Tf [(a\\)b) -3.5 <00ff>] TJ (line\\nfeed\\r) ' ET",
      "BI /W 4 /H 1 /BPC 8 /CS /G ID \r\n\r\nEI Q",
      "BI /W 3 /H 1 /BPC 8 /CS /G ID \rEI\nEI Q",
      "BI /W 256 /H 1 /BPC 8 /CS /G ID " + everyByte + "\nEI /P <</MCID 3>> BDC EMC",
      "BI /F /Fl ID ab\r\nEI BI /F /AHx ID  41 >  EI BI /F [/A85 /Fl] ID\n9jqo^~>\n\nEI",
      "BI /IM true /W 8 /H 1 /D [1 0] ID \n\nEI",
      // ASCIIHex data read up to the second "EI" ends in "EI" itself.
      "BI /W 2 /H 1 /BPC 8 /CS /G /F /AHx ID 0fff> EIEI Q",
  };
  for (const std::string& content : contents) {
    SCOPED_TRACE("content: " + Escaped(content));
    Operators first;
    first.Load(Stream(content));
    String saved;
    first.Save(std::make_shared<IO::StringBuffer>(&saved));
    Operators second;
    second.Load(std::make_shared<IO::StringBuffer>(&saved));
    // The two lists are compared, not the bytes, since saving uses its own spacing: it puts "\r\n"
    // before an image's EI whatever the source had there. The saved bytes are printed on a
    // mismatch.
    EXPECT_EQ(DescribeList(second), DescribeList(first)) << Escaped(std::string(saved.data(), saved.size()));
  }
}

Operator Image(std::string_view dictionary, std::string_view data) {
  return Make("BI ID EI", {Parse(dictionary), Object::NewString(data)});
}

// Reads operand 1, the image data, and copies it by length so that zero bytes inside it are kept.
std::string Data(const Operator& op) {
  const String& s = op.GetOperand(1)->GetString();
  return std::string(s.data(), s.size());
}

TEST_F(OperatorsTest, DecodesInlineImageFilters) {
  Operators list;
  // PNG predictor rows of 3 bytes: one "None" row, one "Sub" row.
  String deflated(
      "\x00"
      "abc"
      "\x01\x01\x01\x01",
      8);
  // Encodes in place. The 8 bytes are two rows of a tag and 3 samples. The length is passed
  // because the first byte is zero, and the literal is split because "\x00abc" would read the
  // letters as further hex digits.
  Filter::FlateEncode(deflated);
  Operator flate = Image("<< /W 3 /H 2 /F /Fl /DP << /Predictor 15 /Columns 3 >> /BPC 8 >>",
                         std::string_view(deflated.data(), deflated.size()));
  EXPECT_TRUE(list.DecodeOperator(flate));
  // Tag 0 copies "abc". Tag 1 adds the sample to the left, so 1, 1, 1 becomes 1, 2, 3.
  EXPECT_EQ(Data(flate), "abc\x01\x02\x03");
  // Filter and parameters are removed once applied, or a second decode would run on plain samples.
  // The other entries stay.
  EXPECT_EQ(Describe(*flate.GetOperand(0)), "{W=num:3 H=num:2 BPC=num:8}");

  // Filters run in array order. The hex text becomes 02 61 62 63 FE 7A 80; then 02 copies the next
  // 3 bytes, FE (254) repeats 7A 257 - 254 = 3 times, and 80 ends the data. The long key names are
  // accepted and removed as well.
  Operator chain = Image("<< /Filter [/AHx /RL] /DecodeParms [null null] >>", "02 61 62 63 FE 7A 80>");
  EXPECT_TRUE(list.DecodeOperator(chain));
  EXPECT_EQ(Data(chain), "abczzz");
  EXPECT_EQ(Describe(*chain.GetOperand(0)), "{}");

  // Having no filter, or no data to run one on, is not an error: the call returns false.
  Operator plain = Image("<< /W 1 >>", "x");
  EXPECT_FALSE(list.DecodeOperator(plain));
  Operator nothing = Image("<< /F /AHx >>", "");
  EXPECT_FALSE(list.DecodeOperator(nothing));

  struct Failure {
    Operator op;
    std::int32_t code;
  };
  // In the last row the first filter succeeds and turns "41>" into "A", and the second one then
  // fails. The image must still hold "41>", so results of a partly decoded chain may not be
  // stored.
  const std::vector<Failure> failures = {
      {Make("Do", {Object::NewName("Im1")}), ERR_OBJ_NOT_SUPPORTED_OPERATION},
      {Make("BI ID EI", {Object::NewString("x")}), ERR_WRONG_PARAM},
      {Image("<< /F [/AHx /AHx] /DP << >> >>", "41>"), ERR_PDF_SYNTAX},
      {Image("<< /F [/AHx 1] >>", "41>"), ERR_PDF_SYNTAX},
      {Image("<< /F /JBIG2Decode >>", "41>"), ERR_PDF_SYNTAX},
      {Image("<< /F [/AHx /A85] >>", "41>"), ERR_PDF_STREAM_CORRUPTED},
  };
  for (const Failure& f : failures) {
    // Decoding changes its argument, so it gets a copy, and the table entry serves as the
    // reference for the check that nothing changed.
    Operator op = f.op;
    const Error e = ErrorOf([&] { list.DecodeOperator(op); });
    EXPECT_EQ(e.GetCode(), f.code) << DescribeOperator(f.op);
    // A failure leaves the image as it was.
    EXPECT_EQ(DescribeOperator(op), DescribeOperator(f.op));
  }

  // Flate came with PDF 1.2.
  Operators old(1);
  // Strictness is consulted when decoding, so one list can be switched between calls. The refused
  // attempt leaves `early` intact, which lets the lenient call below decode the same operator.
  old.SetStrict(true);
  Operator early = Image("<< /F /Fl >>", std::string_view(deflated.data(), deflated.size()));
  EXPECT_EQ(ErrorOf([&] { old.DecodeOperator(early); }).GetCode(), ERR_PDF_OBJECT_DAMAGED);
  old.SetStrict(false);
  EXPECT_TRUE(old.DecodeOperator(early));
}

std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  // Multiplying by 7 alone would repeat after 256 bytes, and the i / 13 term shifts that pattern.
  // For i = 40 the value is 280 + 3 = 283, stored as 27.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 13) & 0xFF);
  return s;
}

TEST_F(OperatorsTest, EncodesWithTheChosenFilterAndDecodesBack) {
  struct Case {
    std::string dictionary;
    EncodingSettings settings;
    std::int32_t version;
    std::string filters;  // F and DP afterwards; "-" when nothing was applied
    bool lossless = true;
  };
  // `jpeg` keeps the default settings, and the others change one field each.
  EncodingSettings jpeg, lossless, none, armour, skipBilevel;
  lossless.imageCompressionMode = 0;
  none.imageCompressionMode = 2;
  armour.ascii85 = 1;
  skipBilevel.skipBilevelImages = 1;
  // Under default settings 8-bit RGB and CMYK go to DCT, 1-bit gray to CCF, and 4-bit, indexed and
  // mask images to Fl. In mode 0 gray takes Fl, or LZW at version 1, which has no Flate. With
  // ascii85 set, A85 stands in front because it is the first filter to undo. The CCF parameters
  // repeat the image's size: 16 columns and 4 rows.
  const std::vector<Case> cases = {
      {"<< /W 8 /H 4 /BPC 8 /CS /RGB >>", jpeg, 7, "F=name:DCT DP=null", false},
      {"<< /W 8 /H 4 /BPC 8 /CS /RGB >>", armour, 7, "F=[name:A85 name:DCT] DP=[null null]", false},
      {"<< /W 8 /H 4 /BPC 8 /CS /DeviceCMYK >>", jpeg, 7, "F=name:DCT DP=null", false},
      {"<< /W 8 /H 4 /BPC 8 /CS /G >>", lossless, 7, "F=name:Fl DP=null"},
      {"<< /W 8 /H 4 /BPC 8 /CS /G >>", lossless, 1, "F=name:LZW DP=null"},
      {"<< /W 8 /H 4 /BPC 4 /CS /RGB >>", jpeg, 7, "F=name:Fl DP=null"},
      {"<< /W 8 /H 4 /BPC 8 /CS [/I /RGB 1 <000000ffffff>] >>", jpeg, 7, "F=name:Fl DP=null"},
      {"<< /W 8 /H 4 /BPC 8 /CS /G >>", none, 7, "-"},
      {"<< /W 8 /H 4 /BPC 8 /CS /G >>", armour, 7, "F=[name:A85 name:DCT] DP=[null null]", false},
      {"<< /W 16 /H 4 /IM true >>", jpeg, 7, "F=name:Fl DP=null"},
      {"<< /W 16 /H 4 /BPC 1 /CS /G >>", jpeg, 7,
       "F=name:CCF DP={K=num:-1 Columns=num:16 Rows=num:4 BlackIs1=bool:true}"},
      {"<< /W 13 /H 4 /BPC 1 /CS /G >>", skipBilevel, 7, "-"},
      {"<< /W 8 /H 4 /BPC 16 /CS /G >>", lossless, 5, "F=name:Fl DP=null"},
      // An earlier "F" alone stays in the chain.
      {"<< /W 8 /H 4 /BPC 8 /CS /G /F /AHx >>", lossless, 7, "F=[name:Fl name:AHx] DP=[null null]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dictionary + " version " + std::to_string(c.version));
    Operators list(c.version);
    // 256 bytes are enough for the largest image in the table, 8 x 4 CMYK with 128 bytes.
    const std::string samples = Pattern(64 * 4);
    std::string raw = samples;
    if (c.dictionary.find("/AHx") != std::string::npos) {
      raw.clear();
      // Writes the high digit and then the low one, so the data really is what the existing /AHx
      // entry claims and decoding the whole chain can return the samples.
      for (unsigned char b : samples) raw += "0123456789abcdef"[b >> 4], raw += "0123456789abcdef"[b & 15];
    }
    Operator op = Image(c.dictionary, raw);
    const bool applied = list.EncodeOperator(op, c.settings);
    const std::string entries = Describe(*op.GetOperand(0));
    if (c.filters == "-") {
      EXPECT_FALSE(applied);
      EXPECT_EQ(Data(op), raw);
      EXPECT_EQ(entries.find("F="), std::string::npos);
      continue;
    }
    EXPECT_TRUE(applied);
    // A substring search, because `entries` also holds the size and colour entries. It does
    // require F and DP to stand next to each other in this order.
    EXPECT_NE(entries.find(c.filters), std::string::npos) << entries;

    // Written and read back it is the same image, and decoding restores the samples.
    Operators reread(c.version);
    String saved;
    reread.GetOperators().push_back(op);
    reread.Save(std::make_shared<IO::StringBuffer>(&saved));
    Operators parsed(c.version);
    parsed.Load(std::make_shared<IO::StringBuffer>(&saved));
    ASSERT_EQ(parsed.GetOperators().size(), 1u);
    // Reading drops the null parameters; the data comes back byte for byte.
    EXPECT_TRUE(Data(parsed.GetOperators()[0]) == Data(op));
    Operator decoded = parsed.GetOperators()[0];
    EXPECT_TRUE(list.DecodeOperator(decoded));
    if (c.lossless) {
      // Compares the common prefix, as the lengths may differ: the 16 x 4 bilevel image decodes to
      // 2 x 4 = 8 bytes, while `samples` has 256. For DCT rows it is only checked that decoding
      // succeeds, since their samples change.
      EXPECT_EQ(Data(decoded).substr(0, samples.size()), samples.substr(0, Data(decoded).size()));
    }
  }
}

TEST_F(OperatorsTest, EncodeRefusals) {
  struct Case {
    std::string dictionary;
    std::int32_t code;
    std::int32_t version = 7;
  };
  // The data is 64 bytes, and 8 x 4 samples of 8-bit gray need 32, so those rows fail for their
  // entries and not for lack of data. The 16-bit row needs exactly 64 and is refused because of
  // version 4. The last two rows claim 800 x 4 x 3 = 9600 and 8000 / 8 x 4 = 4000 bytes.
  const std::vector<Case> cases = {
      {"<< /H 4 /BPC 8 /CS /G >>", ERR_PDF_OBJECT_DAMAGED},
      {"<< /W -8 /H 4 /BPC 8 /CS /G >>", ERR_PDF_OBJECT_DAMAGED},
      {"<< /W 8 /H (4) /BPC 8 /CS /G >>", ERR_PDF_OBJECT_DAMAGED},
      {"<< /W 8 /H 4 /BPC 3 /CS /G >>", ERR_PDF_OBJECT_DAMAGED},
      {"<< /W 8 /H 4 /BPC 16 /CS /G >>", ERR_PDF_UNSUPPORTED_FEATURE, 4},
      {"<< /W 8 /H 4 /BPC 8 >>", ERR_PDF_OBJECT_DAMAGED},
      {"<< /W 8 /H 4 /BPC 8 /CS /Pattern >>", ERR_PDF_OBJECT_DAMAGED},
      {"<< /W 8 /H 4 /BPC 8 /CS /CS0 >>", ERR_PDF_OBJECT_DAMAGED},
      {"<< /W 8 /H 4 /BPC 8 /CS [] >>", ERR_PDF_OBJECT_DAMAGED},
      {"<< /W 8 /H 4 /IM true /CS /G >>", ERR_PDF_OBJECT_DAMAGED},
      {"<< /W 8 /H 4 /IM 1 /BPC 1 /CS /G >>", ERR_PDF_OBJECT_DAMAGED},
      // More samples claimed than the data holds.
      {"<< /W 800 /H 4 /BPC 8 /CS /RGB >>", ERR_PDF_OBJECT_DAMAGED},
      {"<< /W 8000 /H 4 /BPC 1 /CS /G >>", ERR_PDF_OBJECT_DAMAGED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dictionary);
    Operators list(c.version);
    Operator op = Image(c.dictionary, Pattern(64));
    const Operator before = op;
    EXPECT_EQ(ErrorOf([&] { list.EncodeOperator(op, {}); }).GetCode(), c.code);
    EXPECT_EQ(DescribeOperator(op), DescribeOperator(before));
  }
  Operators list;
  // Under default settings an image that already has a /Filter is left alone and reported with
  // false, as is one with empty data. Only an operator that isn't an image raises an error.
  Operator filtered = Image("<< /W 8 /H 4 /BPC 8 /CS /G /Filter /AHx >>", Pattern(64));
  EXPECT_FALSE(list.EncodeOperator(filtered, {}));
  Operator empty = Image("<< /W 8 /H 4 /BPC 8 /CS /G >>", "");
  EXPECT_FALSE(list.EncodeOperator(empty, {}));
  Operator notImage = Make("Tj", {Object::NewString("x")});
  EXPECT_EQ(ErrorOf([&] { list.EncodeOperator(notImage, {}); }).GetCode(), ERR_OBJ_NOT_SUPPORTED_OPERATION);
}

TEST_F(OperatorsTest, PrependsToAnExistingChain) {
  struct Case {
    std::string dictionary;
    std::int32_t code;
    std::string expected;  // the dictionary afterwards, or "E" and the error code
    std::int32_t version = 7;
  };
  // The new filter goes to the front, and a single name grows into an array. The parameters grow
  // with it, null standing for a filter that has none, so both arrays keep equal length. Long key
  // names come back as F and DP. Parameters without a filter, or one parameter entry for two
  // filters, can't be paired up and give 21.
  const std::vector<Case> cases = {
      {"<< /W 1 >>", Operators::kRunLength, "{W=num:1 F=name:RL DP=null}"},
      {"<< /Filter /AHx /DecodeParms null >>", Operators::kASCII85, "{F=[name:A85 name:AHx] DP=[null null]}"},
      {"<< /F /Fl /DecodeParams << /Predictor 1 >> >>", Operators::kASCIIHex,
       "{F=[name:AHx name:Fl] DP=[null {Predictor=num:1}]}"},
      {"<< /F [/Fl /RL] >>", Operators::kLZW, "{F=[name:LZW name:Fl name:RL] DP=[null null null]}"},
      {"<< /F [/RL] /DP [<< >>] >>", Operators::kASCIIHex, "{F=[name:AHx name:RL] DP=[null {}]}"},
      {"<< /DP << >> >>", Operators::kASCIIHex, "E21"},
      {"<< /F /Fl /DP 1 >>", Operators::kASCIIHex, "E21"},
      {"<< /F [/Fl /RL] /DP [null] >>", Operators::kASCIIHex, "E21"},
      {"<< /F 1 >>", Operators::kASCIIHex, "E21"},
      {"<< >>", Operators::kFlate, "E24", 1},
      {"<< >>", Operators::kCCITTFax, "E5"},
      {"<< >>", Operators::kDCT, "E5"},
      {"<< >>", 9, "E8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dictionary + " code " + std::to_string(c.code));
    Operators list(c.version);
    Operator op = Image(c.dictionary, "xyz");
    const Operator before = op;
    // The inner expectation is reached only when the call returns, so rows that expect an error
    // are judged by the code alone.
    const Error e =
        ErrorOf([&] { EXPECT_TRUE(list.EncodeOperatorInternal({}, op, c.code, false, 0, 0, 0, {})); });
    if (e.GetCount() != 0) {
      EXPECT_EQ("E" + std::to_string(e.GetCode()), c.expected);
      EXPECT_EQ(DescribeOperator(op), DescribeOperator(before));
    } else {
      EXPECT_EQ(Describe(*op.GetOperand(0)), c.expected);
      // Proves that the data was encoded along with the dictionary: kASCIIHex, for one, turns
      // these 3 bytes into hex digits.
      EXPECT_NE(Data(op), "xyz");
    }
  }
}

}  // namespace
}  // namespace cos_operators_test
