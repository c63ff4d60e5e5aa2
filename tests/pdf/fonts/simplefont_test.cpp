// The font helper base and the simple fonts: encodings, names, Unicode values, widths,
// symbolic fonts, ligatures, use stamps, font programs and Type 3 glyph procedures.
#include "pdf/content/operators.h"
// clang-format off
#include "pdf/fonts/simplefont.h"
// clang-format on

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "pdf/fonts/fonttruetype.h"
#include "pdf/fonts/fonttype1.h"
#include "pdf/fonts/fonttype3.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/errorof.h"
#include "tests/pdf/fonts/fonttestutil.h"

namespace Velmora::Mosk::DAL::Helpers {
namespace {

using QuarlinTest::Code;
using QuarlinTest::CodeOf;
using QuarlinTest::ErrorOf;
using QuarlinTest::FontKit;
using QuarlinTest::kFixtureFonts;

using QuarlinTest::kThreeMaps;

// Each case builds a font from dictionary text and reads the number of its base encoding, or
// expects making it to fail.
TEST(SimpleFontTest, BaseEncodingKinds) {
  struct Case {
    const char* entries;  // Encoding and more, inside the font dictionary
    const char* descriptor;  // font descriptor entries, or null for none
    // A negative value is the expected error code with its sign turned, so one column serves both
    // outcomes.
    std::int32_t kind;       // or -error
  };
  // Without an Encoding, Flags 4 gives 0 where Flags 32 gives 1. ZapfDingbats gives 6, even behind
  // a subset prefix and against a BaseEncoding of StandardEncoding. PDFDocEncoding is accepted as
  // the Encoding name but is a syntax error as a BaseEncoding, and the name /null acts like an
  // absent entry where /Foo fails.
  const Case cases[] = {
      {"/BaseFont /Helvetica /Encoding /SymbolSetEncoding", nullptr, 1},
      {"/BaseFont /Helvetica /Encoding /WinAnsiEncoding", nullptr, 3},
      {"/BaseFont /Helvetica /Encoding /MacRomanEncoding", nullptr, 2},
      {"/BaseFont /Helvetica /Encoding /MacExpertEncoding", nullptr, 4},
      {"/BaseFont /Helvetica /Encoding /PDFDocEncoding", nullptr, 5},
      {"/BaseFont /Helvetica /Encoding /Foo", nullptr, -ERR_PDF_SYNTAX},
      {"/BaseFont /Helvetica /Encoding /null", nullptr, 1},
      {"/BaseFont /Helvetica", nullptr, 1},
      {"/BaseFont /Helvetica", "/Flags 32", 1},
      {"/BaseFont /Helvetica", "/Flags 4", 0},
      {"/BaseFont /Symbol", nullptr, 0},
      {"/BaseFont /ZapfDingbats", nullptr, 6},
      {"/BaseFont /ABCDEF+ZapfDingbats /Encoding << /BaseEncoding /StandardEncoding >>", nullptr, 6},
      {"/BaseFont /Helvetica /Encoding << /BaseEncoding /WinAnsiEncoding >>", nullptr, 3},
      {"/BaseFont /Helvetica /Encoding << /BaseEncoding /MacExpertEncoding >>", nullptr, 4},
      {"/BaseFont /Helvetica /Encoding << /BaseEncoding /PDFDocEncoding >>", nullptr, -ERR_PDF_SYNTAX},
      {"/BaseFont /Helvetica /Encoding << /Differences [65 /B] >>", nullptr, 1},
  };
  for (const Case& c : cases) {
    FontKit kit;
    std::string text = std::string("<< /Type /Font /Subtype /Type1 ") + c.entries;
    if (c.descriptor) text += std::string(" /FontDescriptor << /Type /FontDescriptor /Type /FontDescriptor ") + c.descriptor + " >>";
    const auto font = kit.Font(text + " >>");
    if (c.kind < 0) {
      // The error comes from making the font, so there is no helper to ask for an encoding.
      EXPECT_EQ(CodeOf([&] { kit.Make<SimpleFont>(font, kThreeMaps); }), -c.kind) << c.entries;
      continue;
    }
    EXPECT_EQ(kit.Make<FontType1>(font, kThreeMaps)->GetBaseEncoding(), c.kind) << c.entries;
  }
  // An embedded program keeps the font's own encoding.
  FontKit kit;
  kit.PutStream(5, Velmora::Testing::ReadFile(kThreeMaps));
  const auto embedded = kit.Make<FontTrueType>(
      kit.Font("<< /Type /Font /Subtype /TrueType /BaseFont /Helvetica /FontDescriptor << /Type /FontDescriptor /Flags 32 /FontFile2 5 0 R >> >>"));
  EXPECT_TRUE(embedded->IsEmbedded());
  // The same Flags 32 gave 1 above for a font that is not embedded.
  EXPECT_EQ(embedded->GetBaseEncoding(), 0);
}

TEST(SimpleFontTest, SymbolicNamesAndFlags) {
  struct Case {
    const char* baseFont;
    const char* descriptor;
    bool symbolic;
  };
  // A name containing Symbol or ZapfDingbats makes the font symbolic even with Flags 32, wherever
  // in the name it stands. Other names follow the flags, and without a descriptor Arial is not
  // symbolic.
  const Case cases[] = {{"ABCDEF+Symbol", "/Flags 32", true},
                        {"Arial", "/Flags 32", false},
                        {"Arial", "/Flags 4", true},
                        {"Arial", nullptr, false},
                        {"MyZapfDingbatsBold", "/Flags 32", true}};
  for (const Case& c : cases) {
    FontKit kit;
    std::string text = std::string("<< /Type /Font /Subtype /TrueType /BaseFont /") + c.baseFont;
    if (c.descriptor) text += std::string(" /FontDescriptor << /Type /FontDescriptor ") + c.descriptor + " >>";
    EXPECT_EQ(kit.Make<FontTrueType>(kit.Font(text + " >>"), kThreeMaps)->IsSymbolic(), c.symbolic) << c.baseFont;
  }
}

TEST(SimpleFontTest, Ligatures) {
  std::uint16_t single = 0;
  EXPECT_TRUE(BasicFont::UnicodeMultipleToSingle(u"ffi", single));
  EXPECT_EQ(single, 0xFB03);
  // A value no ligature has, to show that a failed lookup leaves the output as it was.
  single = 7;
  EXPECT_FALSE(BasicFont::UnicodeMultipleToSingle(u"ft", single));
  EXPECT_EQ(single, 7);
  // The whole text has to match; starting with "ffi" is not enough.
  EXPECT_FALSE(BasicFont::UnicodeMultipleToSingle(u"ffix", single));
  EXPECT_EQ(CodeOf([&] { BasicFont::UnicodeMultipleToSingle(u"", single); }), ERR_WRONG_PARAM);
  WString text = u"old";
  EXPECT_TRUE(BasicFont::UnicodeSingleToMultiple(0xFB06, text));
  EXPECT_EQ(ToU16String(text), u"st");
  // In this direction a failed lookup clears the output, whereas UnicodeMultipleToSingle leaves
  // its output untouched.
  EXPECT_FALSE(BasicFont::UnicodeSingleToMultiple(0xFB05, text));
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(CodeOf([&] { BasicFont::UnicodeSingleToMultiple(0, text); }), ERR_WRONG_PARAM);
}

TEST(SimpleFontTest, NamesAndUnicodeValues) {
  FontKit kit;
  // The Differences array numbers its names upward from 40, so /.notdef is 40, /uniE000 41, /C0065
  // 42, /ffi 43 and /A 44. The other codes keep their WinAnsi names.
  const auto font = kit.Make<FontType1>(kit.Font(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding /WinAnsiEncoding "
      "/Differences [40 /.notdef /uniE000 /C0065 /ffi /A] >> /FontDescriptor << /Type /FontDescriptor /Flags 32 >> >>"),
      kThreeMaps);
  struct Case {
    int code;
    const char* name;
    std::uint16_t unicode;
  };
  // Code 127 reads as bullet. Code 31 has no name, so its Unicode value is the code itself. The
  // digits of uniE000 are hexadecimal, but those of C0065 are decimal: 65 is the letter A, where
  // hexadecimal would give 101.
  const Case cases[] = {{127, "bullet", 0x2022}, {31, "", 31},       {0x41, "A", 0x41},
                        {40, ".notdef", 0},      {41, "uniE000", 0xE000}, {42, "C0065", 65},
                        {43, "ffi", 0xFB03},     {44, "A", 0x41},     {0x80, "Euro", 0x20AC}};
  for (const Case& c : cases) {
    EXPECT_EQ(font->GetCharName(Code(c.code)), c.name) << c.code;
    EXPECT_EQ(font->GetUCS2Code(Code(c.code)), c.unicode) << c.code;
  }
  // .notdef has glyph 0; a name the program has its glyph; nothing found: the code itself.
  EXPECT_EQ(font->GetGID(Code(40)), 0u);
  EXPECT_EQ(font->GetGID(Code(0x41)), 1u);
  EXPECT_EQ(font->GetGID(Code(0x80)), 3u);
  // Code 0x2A is named C0065, which the program does not have. Its Unicode value is that of A, yet
  // the glyph is not looked up through it.
  EXPECT_EQ(font->GetGID(Code(0x2A)), 0x2Au);
  // Codes of a simple font are one byte long, so only the first of the two bytes counts.
  EXPECT_EQ(font->GetCharCodeSize("AB"), 1);
  EXPECT_TRUE(font->IsHorizontal());

  // The first code with the Unicode value wins: 42 (C0065) comes before 44 and 65.
  String code;
  // Returns 1 because one character of the two is taken; the caller would go on with the B. The
  // code written is 42, an asterisk.
  EXPECT_EQ(font->GetCharCode(u"AB", code), 1);
  EXPECT_EQ(code, "*");
  EXPECT_EQ(CodeOf([&] { font->GetCharCode(u"\u4e2d", code); }), ERR_CANNOT_MAP_CHARACTER);
  // The unary plus turns each lambda, which captures nothing, into a plain function pointer;
  // without it the list would mix unrelated types and the loop would not compile.
  for (auto call : {+[](SimpleFont& f) { f.GetUCS2Code(""); }, +[](SimpleFont& f) { f.GetWidth(""); },
                    +[](SimpleFont& f) { f.GetGID(""); }, +[](SimpleFont& f) {
                      String out;
                      f.GetCharCode(u"", out);
                    }})
    EXPECT_EQ(CodeOf([&] { call(*font); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { font->GetCharName(""); }), ERR_WRONG_PARAM);
  // Glyph procedures belong to Type 3 fonts, so a Type 1 font refuses even a valid code.
  EXPECT_EQ(CodeOf([&] { font->GetCharProc("A"); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);
}

// An embedded OpenType CFF program whose Macintosh cmap puts the space glyph at 9 and 13 as
// well as 32, under WinAnsiEncoding: the codes read as spaces all three, and a space is
// written as 32, the code the encoding gives it, though 9 comes first.
TEST(SimpleFontTest, TheEncodingsCodeBeforeOtherCodesOfTheSameGlyph) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is missing";
  const Velmora::Testing::ScratchFolder folder;
  const std::filesystem::path otf = folder / "cffspace.otf";
  Velmora::Testing::RunCommand("/usr/bin/python3 " +
                               Velmora::Testing::ShellQuote(std::filesystem::path(QUARLIN_SOURCE_DIR) /
                                                            "tests/fixtures/make_cffspaceform.py") +
                               " " + Velmora::Testing::ShellQuote(otf));
  const std::string program = Velmora::Testing::ReadFile(otf);
  // The script's result is judged by the file it leaves: nothing to read means the font could not
  // be made here, and the test is skipped.
  if (program.empty()) GTEST_SKIP() << "python3-fonttools or fonts-adf-gillius is missing";
  FontKit kit;
  kit.PutStream(5, program, "<< /Subtype /OpenType >>");
  // Widths counts from FirstChar 9, so its first entry belongs to code 9, its fifth to 13 and its
  // last to 32. All three are 300, so the width cannot tell the spaces apart.
  const auto font = kit.Make<FontType1>(kit.Font(
      "<< /Type /Font /Subtype /Type1 /BaseFont /GilliusADF-Regular /Encoding /WinAnsiEncoding /FirstChar 9 "
      "/LastChar 32 /Widths [300 0 0 0 300 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 300] "
      "/FontDescriptor << /Type /FontDescriptor /Flags 32 /FontFile3 5 0 R >> >>"));
  ASSERT_TRUE(font->IsEmbedded());
  for (const int space : {9, 13, 32}) EXPECT_EQ(font->GetUCS2Code(Code(space)), 0x20) << space;
  String code;
  EXPECT_EQ(font->GetCharCode(u" ", code), 1);
  EXPECT_EQ(code, " ");
  // An ordinary letter still gets its usual code.
  EXPECT_EQ(font->GetCharCode(u"a", code), 1);
  EXPECT_EQ(code, "a");
}

TEST(SimpleFontTest, GlyphsNamedByTheirComponents) {
  FontKit kit;
  // The names take the codes from 50 on: f_f_i is 50, T_h 52, f_t.alt 53, uni0054_h 54, T_foo 55,
  // f__i 56, the lone underscore 57 and s_t 58. In f_t.alt the suffix is dropped before the split,
  // and uni0054 reads as T. T_foo fails on foo, f__i on its empty middle part.
  const auto font = kit.Make<FontType1>(
      kit.Font("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [50 /f_f_i /f_l "
               "/T_h /f_t.alt /uni0054_h /T_foo /f__i /_ /s_t] >> /FontDescriptor << /Type /FontDescriptor /Flags 32 >> >>"),
      kThreeMaps);
  struct Case {
    int code;
    std::uint16_t unicode;
    const char16_t* text;  // GetUnicodeText's answer, or null for none
  };
  // Components with a ligature character give it; others the first letter, the code keeping all
  // of them; a part that names nothing leaves the name unread (the code itself).
  const Case cases[] = {{50, 0xFB03, nullptr}, {51, 0xFB02, nullptr}, {52, u'T', u"Th"}, {53, u'f', u"ft"},
                        {54, u'T', u"Th"},     {55, 55, nullptr},     {56, 56, nullptr}, {57, 57, nullptr},
                        {58, 0xFB06, nullptr}, {0x41, 0x41, nullptr}};
  for (const Case& c : cases) {
    EXPECT_EQ(font->GetUCS2Code(Code(c.code)), c.unicode) << c.code;
    // Preset so that a false answer can be seen to leave the text alone. That is the answer for
    // the ligature characters too, where GetUCS2Code already gives the complete value.
    WString text = u"kept";
    EXPECT_EQ(font->GetUnicodeText(Code(c.code), text), c.text != nullptr) << c.code;
    EXPECT_EQ(ToU16String(text), c.text ? c.text : u"kept") << c.code;
  }
  WString text;
  EXPECT_EQ(CodeOf([&] { font->GetUnicodeText("", text); }), ERR_WRONG_PARAM);
}

TEST(SimpleFontTest, WidthsMissingWidthAndAdvances) {
  FontKit kit;
  // FirstChar 32 and three widths cover the codes 32 to 34, although LastChar says 40.
  const auto withMissing = kit.Make<FontTrueType>(
      kit.Font("<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding /FirstChar 32 "
               "/LastChar 40 /Widths [250 300 350] /FontDescriptor << /Type /FontDescriptor /Flags 32 /MissingWidth 111 >> >>"),
      kThreeMaps);
  // The second entry, 300 thousandths of an em.
  EXPECT_DOUBLE_EQ(withMissing->GetWidth(Code(33)), 0.3);
  // Code 35 lies within FirstChar and LastChar but past the end of Widths, and 31 lies before
  // FirstChar; both take MissingWidth.
  EXPECT_DOUBLE_EQ(withMissing->GetWidth(Code(35)), 0.111);
  EXPECT_DOUBLE_EQ(withMissing->GetWidth(Code(31)), 0.111);

  const auto advances = kit.Make<FontTrueType>(
      kit.Font("<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding /FirstChar 32 "
               "/LastChar 40 /Widths [250 300 350] /FontDescriptor << /Type /FontDescriptor /Flags 32 >> >>",
               2),
      kThreeMaps);
  // Without a MissingWidth, a code outside Widths takes the advance of its glyph in the font
  // program, here that of A.
  EXPECT_DOUBLE_EQ(advances->GetWidth(Code(0x41)), 1229.0 / 2048);
  EXPECT_EQ(advances->GetWidth(Code(0x43)), 0.0);  // no glyph, no width

  // FirstChar above LastChar leaves no code in range. Code 40 would otherwise take the first
  // width, 0.25, but gets MissingWidth.
  const auto reversed = kit.Make<FontTrueType>(
      kit.Font("<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding /FirstChar 40 "
               "/LastChar 32 /Widths [250 300 350] /FontDescriptor << /Type /FontDescriptor /Flags 32 /MissingWidth 111 >> >>",
               3),
      kThreeMaps);
  EXPECT_DOUBLE_EQ(reversed->GetWidth(Code(40)), 0.111);
}

// Both fonts come from one kit, so their stamps can be compared with each other: whichever was
// used last has the greater one.
TEST(SimpleFontTest, UseStampsGrowInOrderOfUse) {
  FontKit kit;
  const auto a = kit.Make<FontTrueType>(kit.Font("<< /Type /Font /Subtype /TrueType /BaseFont /A >>", 1), kThreeMaps);
  const auto b = kit.Make<FontTrueType>(kit.Font("<< /Type /Font /Subtype /TrueType /BaseFont /B >>", 2), kThreeMaps);
  a->GetWidth("A");
  const std::uint64_t first = a->GetLastUse();
  b->GetGID("A");
  EXPECT_GT(b->GetLastUse(), first);
  a->GetFontName();
  EXPECT_GT(a->GetLastUse(), b->GetLastUse());
  const std::uint64_t before = a->GetLastUse();
  // A call that fails is no use of the font and leaves the stamp alone. The equality below also
  // shows that GetLastUse does not advance what it reports.
  EXPECT_EQ(CodeOf([&] { a->GetCharName("A"); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);
  EXPECT_EQ(a->GetLastUse(), before);
  String name, path;
  a->GetSystemFontInfo(name, path);
  EXPECT_EQ(name, "Installed");
  // The path is the one handed to Make, here also the file the face was read from.
  EXPECT_EQ(ToStdString(path), kThreeMaps);
}

TEST(SimpleFontTest, FontProgramsAndNames) {
  FontKit kit;
  const std::string program = Velmora::Testing::ReadFile(kThreeMaps);
  kit.PutStream(5, program);
  // The first 40 bytes only, so the program begins like a font but lacks its tables.
  kit.PutStream(6, program.substr(0, 40));
  kit.PutStream(7, "not a font");

  // Embedded, and named after the program when the dictionary names nothing.
  const auto embedded = kit.Make<FontTrueType>(
      kit.Font("<< /Type /Font /Subtype /TrueType /FontDescriptor << /Type /FontDescriptor /Flags 32 /FontFile2 5 0 R >> >>", 1));
  // No installed path was passed to Make, so the face can only come from stream 5.
  EXPECT_TRUE(embedded->IsEmbedded());
  EXPECT_EQ(embedded->GetFontName(), "ThreeMaps-Regular");
  ASSERT_NE(embedded->GetFace(), nullptr);

  // A truncated or foreign program gives way to the installed font.
  for (int stream : {6, 7}) {
    const auto fallback = kit.Make<FontTrueType>(
        kit.Font("<< /Type /Font /Subtype /TrueType /FontDescriptor << /Type /FontDescriptor /Flags 32 /FontFile2 " +
                     std::to_string(stream) + " 0 R >> >>",
                 10 + stream),
        kFixtureFonts + "maconly.ttf");
    EXPECT_FALSE(fallback->IsEmbedded());
    EXPECT_EQ(fallback->GetFace()->GetPostScriptName(), "MacOnly-Regular");
    // The name does not come from the substitute: the face is MacOnly-Regular, but a dictionary
    // without any name is called Times-Roman.
    EXPECT_EQ(fallback->GetFontName(), "Times-Roman");
  }

  // No usable program and no installed file: the file layer's error, and no helper.
  const auto orphan = kit.Font("<< /Type /Font /Subtype /TrueType /FontDescriptor << /Type /FontDescriptor /Flags 32 /FontFile2 7 0 R >> >>", 20);
  // Stream 7 is unusable, so the installed path is tried next. A missing file and an empty path
  // fail with the same code.
  EXPECT_EQ(CodeOf([&] { kit.Make<FontTrueType>(orphan, kFixtureFonts + "missing.ttf"); }), ERR_FILE_OPEN);
  EXPECT_EQ(CodeOf([&] { kit.Make<FontTrueType>(orphan, ""); }), ERR_FILE_OPEN);

  // Names: BaseFont, else the descriptor's FontName; a subset prefix stays.
  EXPECT_EQ(BasicFont::GetBaseFontName(kit.Font("<< /Type /Font /Subtype /Type1 /FontDescriptor << /Type /FontDescriptor /Flags 32 /FontName /ABCDEF+Foo >> >>", 21)),
            "ABCDEF+Foo");
  EXPECT_EQ(CodeOf([&] { BasicFont::GetBaseFontName(FontDictionaryPtr()); }), ERR_WRONG_PARAM);
  // A BaseFont is not enough here: this Type0 dictionary has no DescendantFonts and is refused as
  // damaged.
  EXPECT_EQ(CodeOf([&] { BasicFont::GetBaseFontName(kit.Font("<< /Type /Font /Subtype /Type0 /BaseFont /X >>", 22)); }),
            ERR_PDF_RESOURCE_DAMAGED);

  // Empty arguments.
  const auto font = kit.Font("<< /Type /Font /Subtype /TrueType /BaseFont /A >>", 30);
  // The constructor is called directly so that a single pointer can be null at a time: the
  // counter, then the library, then the dictionary.
  EXPECT_EQ(CodeOf([&] { FontTrueType(kit.cmaps, "", kThreeMaps, nullptr, font, kit.library); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { FontTrueType(kit.cmaps, "", kThreeMaps, kit.counter, font, nullptr); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { FontTrueType(kit.cmaps, "", kThreeMaps, kit.counter, FontDictionaryPtr(), kit.library); }),
            ERR_WRONG_PARAM);
}

// Makes Type 3 fonts whose codes A, B and C are named box, box2 and tri. The first two names share
// stream 5, and Widths covers only A and B.
class Type3Test : public ::testing::Test {
 protected:
  std::shared_ptr<FontType3> Make(const std::string& matrix, const std::string& widths = "[500 600]") {
    // Raising next first gives every dictionary made in a test its own number, from 11 up, above
    // the 5 and 6 of the streams.
    return kit.Make<FontType3>(kit.Font(
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix " + matrix +
        " /FirstChar 65 /LastChar 66 /Widths " + widths +
        " /Encoding << /Differences [65 /box /box2 /tri] >> /CharProcs << /box 5 0 R /box2 5 0 R /tri 6 0 R >> >>",
        ++next));
  }
  // Stream 5 holds three well-formed operators: d1, re and f. Stream 6 opens with a J whose
  // operand 3 is outside the line cap styles 0 to 2, and so has one malformed operator.
  void SetUp() override {
    kit.PutStream(5, "500 0 0 0 500 500 d1 0 0 500 500 re f");
    kit.PutStream(6, "3 J 500 0 d0 0 0 m 500 0 l 250 500 l f");
  }
  FontKit kit;
  std::int64_t next = 10;
};

TEST_F(Type3Test, ProceduresParseOnceAndKeepMalformedOperators) {
  const auto font = Make("[0.001 0 0 0.001 0 0]");
  const GlyphProcedurePtr a = font->GetCharProc("A");
  // The same pointer for two glyph names shows that the parsed procedure is shared by stream.
  EXPECT_EQ(a, font->GetCharProc("B"));
  EXPECT_EQ(a->operators.size(), 3u);
  const GlyphProcedurePtr c = font->GetCharProc("C");
  // The bad J does not make the procedure fail; it is counted and the glyph can still be had.
  EXPECT_EQ(c->GetMalformedCount(), 1u);
  const Error missing = ErrorOf([&] { font->GetCharProc("D"); });
  // Differences ends at C, so D has no procedure; the code asked for is the secondary code.
  EXPECT_EQ(missing.GetCode(), ERR_OBJECT_NOT_FOUND);
  EXPECT_EQ(missing.GetSecondaryCode(), 'D');
  EXPECT_EQ(CodeOf([&] { font->GetCharProc(""); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { font->GetFace(); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);
  EXPECT_EQ(CodeOf([&] { font->GetGID("A"); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);
  EXPECT_FALSE(font->IsEmbedded());
  EXPECT_EQ(font->GetUCS2Code("C"), 'C');  // "tri" is no glyph-list name
}

TEST_F(Type3Test, WidthsThroughTheFontMatrix) {
  struct Case {
    const char* matrix;
    const char* widths;
    double width;
  };
  // A width and a matrix entry of 10^200 each: their product is past the range of doubles.
  const std::string huge = "1" + std::string(200, '0');
  // These strings need names of their own, because the cases keep only pointers into them and
  // would otherwise point at destroyed temporaries.
  const std::string hugeMatrix = "[" + huge + " 0 0 1 0 0]";
  const std::string hugeWidths = "[" + huge + " 1]";
  // The width is scaled by the matrix and loses its sign: 500 times -0.001 gives 0.5. A zero
  // matrix gives 0, and equal entries of 0.01 give 5 although the matrix has no inverse. For the
  // huge pair the product would be 10^400, far above the largest double, about 1.8 times 10^308,
  // and the answer is 0.
  const Case cases[] = {{"[0.001 0 0 0.001 0 0]", "[500 600]", 0.5},
                        {"[-0.001 0 0 0.001 0 0]", "[500 600]", 0.5},
                        {"[0 0 0 0 0 0]", "[500 600]", 0.0},
                        {"[0.01 0.01 0.01 0.01 0 0]", "[500 600]", 5.0},
                        {hugeMatrix.c_str(), hugeWidths.c_str(), 0.0}};
  for (const Case& c : cases) {
    const auto font = Make(c.matrix, c.widths);
    EXPECT_DOUBLE_EQ(font->GetWidth("A"), c.width) << c.matrix;
    // Goes over all byte values, as codes without a width or a glyph must give a finite number
    // too. With the huge matrix, B has width 1 and reaches 10^200, which still fits.
    for (int code = 0; code < 256; ++code) EXPECT_TRUE(std::isfinite(font->GetWidth(Code(code))));
  }
}

TEST_F(Type3Test, EmptyCharProcsIsDamaged) {
  // The dictionary has a FontMatrix but no CharProcs, and the error comes while the font is made,
  // not at the first request for a glyph.
  EXPECT_EQ(CodeOf([&] {
              kit.Make<FontType3>(kit.Font("<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] >>"));
            }),
            ERR_PDF_RESOURCE_DAMAGED);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Helpers
