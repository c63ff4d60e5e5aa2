/*
 * Checks how the type setter breaks text into lines, places them and writes them as PDF text
 * operators. Each test starts from one valid settings object, changes a few values, builds a
 * setter and compares its stream, line boxes or columns with numbers worked out by hand. That
 * works because a stub font gives every byte a fixed width and counts how often it is asked, so no
 * expected position depends on real font metrics. The other tests cover number formatting,
 * settings that must be refused, and very large or odd input.
 */
#include "pdf/dal/typesetter.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/pdf/dal/dal_testsupport.h"
#include "tests/pdf/errorof.h"
#include "tests/pdf/fonts/fonttestutil.h"

namespace Velmora::Mosk::DAL::Helpers {
namespace {

// A font of fixed widths: "i" and the space a quarter, "W" a whole, every other byte a half.
class FixedWidthFont : public BasicFont {
 public:
  using BasicFont::BasicFont;
  std::int32_t GetCharCodeSize(std::string_view) override { return 1; }
  // The cast to unsigned char matters for bytes from 128 up: where char is signed, 0x80 would
  // otherwise widen to 0xFF80.
  std::uint16_t GetUCS2Code(std::string_view code) override { return static_cast<unsigned char>(code[0]); }
  // Takes one UTF-16 unit and keeps its low byte, the inverse of GetUCS2Code for 0 to 255. The
  // text must not be empty.
  std::int32_t GetCharCode(std::u16string_view text, Mosk::String& code) override {
    code.assign(1, static_cast<char>(text[0]));
    return 1;
  }
  // Widths are fractions of the font size: at size 10, "a" advances 5, "W" 10 and a space 2.5. An
  // empty code makes at() throw.
  double GetWidth(std::string_view code) override {
    ++queries;
    const char c = code.at(0);
    return c == 'i' || c == ' ' ? 0.25 : c == 'W' ? 1.0 : 0.5;
  }
  bool IsHorizontal() override { return true; }
  std::uint32_t GetGID(std::string_view) override { return 0; }
  // Number of widths asked for since the font was made; HostileTexts reads it to see how far the
  // layout went.
  int queries = 0;
};

// Gives each test a fresh font, and so a width count of its own.
class TypeSetterTest : public Testing::DalTest {
 protected:
  void SetUp() override {
    DalTest::SetUp();
    // The font is built inside ErrorOf so that an Error raised on the way is reported by the
    // assertion below with its text. The widths come from the stub, whatever the font file says.
    const Error e = QuarlinTest::ErrorOf([&] {
      kit_ = std::make_unique<QuarlinTest::FontKit>();
      font_ = kit_->Make<FixedWidthFont>(kit_->Font("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"),
                                         QuarlinTest::kFixtureFonts + "threemaps.ttf");
    });
    ASSERT_TRUE(e.IsEmpty()) << e.ToString();
  }
  // Releases in the reverse order of SetUp: the font before the kit that made it, and both before
  // the base class cleans up.
  void TearDown() override {
    font_.reset();
    kit_.reset();
    DalTest::TearDown();
  }

  // A box of 100 x 40 with margins of 2 (a column 96 wide), Helvetica-like settings of size
  // 10 and leading 12, top left, multi-line.
  TypeSetter::Settings Base() {
    // The text stays empty and multi-line stays on unless a test changes them. The first baseline
    // is height - top margin - font size = 40 - 2 - 10 = 28, and the next is one leading lower, at
    // 16.
    TypeSetter::Settings settings;
    settings.width = 100;
    settings.height = 40;
    settings.topMargin = settings.bottomMargin = settings.leftMargin = settings.rightMargin = 2;
    settings.SetFont(font_);
    settings.fontName = "F1";
    settings.fontSize = 10;
    settings.leading = 12;
    return settings;
  }

  // Declared before font_, so that the font also goes first when the members are destroyed.
  std::unique_ptr<QuarlinTest::FontKit> kit_;
  std::shared_ptr<FixedWidthFont> font_;
};

// What every stream starts with under Base(): font and size, black fill, leading. The space before
// each line feed is part of the exact comparison.
const std::string kHead = "BT \n/F1 10 Tf \n0 0 0 rg \n12 TL \n";

// One shown line. Coordinates are passed as strings because their formatting is compared too, and
// the text goes in as given, so the caller writes the escapes.
std::string Show(const std::string& x, const std::string& y, const std::string& text) {
  return "1 0 0 1 " + x + " " + y + " Tm \n(" + text + ") Tj \n";
}

// One layout and its expected result. Vertical runs 0 top, 1 middle, 2 bottom; horizontal runs 0
// left, 1 centre, 2 right. Boxes are listed in line order.
struct LayoutCase {
  const char* name;
  std::string text;
  bool multiline;
  double height;
  double width;
  int vertical;
  int horizontal;
  std::string stream;  // without kHead
  std::vector<TypeSetter::Box> boxes;
};

// Alignment shares out the room left over. One line of leading 12 in the inner height of 36 leaves
// 24, so the middle baseline is 28 - 12 = 16 and the bottom one 28 - 24 = 4. Across, a text 15
// wide in the column of 96 starts at 2 + 81 / 2 = 42.5 when centred and at 98 - 15 = 83 when
// right-aligned. A box spans the whole column whatever the alignment, from the baseline up by the
// font size.
TEST_F(TypeSetterTest, GoldenLayouts) {
  const std::vector<LayoutCase> cases = {
      {"empty multi-line", "", true, 40, 100, 0, 0, Show("2", "28", "") + "ET \n", {{2, 28, 98, 38}}},
      {"empty single-line", "", false, 40, 100, 0, 0, "ET \n", {}},
      {"word then break, multi-line",
       "abc\n",
       true,
       40,
       100,
       0,
       0,
       Show("2", "28", "abc") + Show("2", "16", "") + "ET \n",
       {{2, 28, 98, 38}, {2, 16, 98, 26}}},
      {"word then break, single-line",
       "abc\n",
       false,
       40,
       100,
       0,
       0,
       Show("2", "28", "abc") + "ET \n",
       {{2, 28, 98, 38}}},
      {"leading spaces dropped",
       "  ab\n \tcd",
       true,
       40,
       100,
       0,
       0,
       Show("2", "28", "ab") + Show("2", "16", "cd") + "ET \n",
       {{2, 28, 98, 38}, {2, 16, 98, 26}}},
      {"leading spaces kept",
       "  ab\n \tcd",
       false,
       40,
       100,
       0,
       0,
       Show("2", "28", "  ab") + Show("2", "16", " \tcd") + "ET \n",
       {{2, 28, 98, 38}, {2, 16, 98, 26}}},
      // Inner height 6, below the leading of 12.
      {"short box, one line fits",
       "ab cd",
       true,
       10,
       100,
       0,
       0,
       Show("2", "-2", "ab cd") + "ET \n",
       {{2, -2, 98, 8}}},
      {"short box, a break shows nothing", "ab\ncd", true, 10, 100, 0, 0, "ET \n", {}},
      // Inner height 24: two lines; the last line is never checked.
      {"three lines in a box of two",
       "a\nb\nc",
       true,
       28,
       100,
       0,
       0,
       Show("2", "16", "a") + Show("2", "4", "b") + Show("2", "-8", "c") + "ET \n",
       {{2, 16, 98, 26}, {2, 4, 98, 14}, {2, -8, 98, 2}}},
      {"four lines in a box of two",
       "a\nb\nc\nd",
       true,
       28,
       100,
       0,
       0,
       Show("2", "16", "a") + Show("2", "4", "b") + "ET \n",
       {{2, 16, 98, 26}, {2, 4, 98, 14}}},
      // Column 20 wide: a 5, W 10, i 2.5; "aWi" is 17.5 and the next W would make 27.5.
      {"wide word split between bytes",
       "aWiWa",
       true,
       100,
       24,
       0,
       0,
       Show("2", "88", "aWi") + Show("2", "76", "Wa") + "ET \n",
       {{2, 88, 22, 98}, {2, 76, 22, 86}}},
      // Words break when they would exceed the width, whitespace when it would reach it.
      {"words and spaces at the width",
       "aaaa aaaa",
       true,
       100,
       24,
       0,
       0,
       Show("2", "88", "aaaa") + Show("2", "76", "aaaa") + "ET \n",
       {{2, 88, 22, 98}, {2, 76, 22, 86}}},
      {"middle baseline", "ab", true, 40, 100, 1, 0, Show("2", "16", "ab") + "ET \n", {{2, 16, 98, 26}}},
      {"bottom baseline", "ab", true, 40, 100, 2, 0, Show("2", "4", "ab") + "ET \n", {{2, 4, 98, 14}}},
      {"bottom baseline, two lines",
       "ab\ncd",
       true,
       40,
       100,
       2,
       0,
       Show("2", "16", "ab") + Show("2", "4", "cd") + "ET \n",
       {{2, 16, 98, 26}, {2, 4, 98, 14}}},
      // "ab  " is 15 wide, trailing spaces included.
      {"centred with trailing spaces",
       "ab  ",
       true,
       40,
       100,
       0,
       1,
       Show("42.5", "28", "ab  ") + "ET \n",
       {{2, 28, 98, 38}}},
      {"right with trailing spaces",
       "ab  ",
       false,
       40,
       100,
       0,
       2,
       Show("83", "28", "ab  ") + "ET \n",
       {{2, 28, 98, 38}}},
      {"escapes",
       "a(b)c\\d",
       false,
       40,
       100,
       0,
       0,
       Show("2", "28", "a\\(b\\)c\\\\d") + "ET \n",
       {{2, 28, 98, 38}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    TypeSetter::Settings settings = Base();
    settings.height = c.height;
    settings.width = c.width;
    settings.SetText(String(c.text.data(), c.text.size()));
    settings.SetMultiline(c.multiline);
    settings.SetVerticalAlignment(c.vertical);
    settings.SetHorizontalAlignment(c.horizontal);
    TypeSetter setter(settings);
    EXPECT_EQ(ToStdString(setter.Generate_FormXObjectString()), kHead + c.stream);
    const TypeSetter::BoxList boxes = setter.GetLineBoxes();
    // Must be an ASSERT, since the loop below indexes both lists with the same i.
    ASSERT_EQ(boxes.size(), c.boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_EQ(boxes[i].x1, c.boxes[i].x1) << i;
      EXPECT_EQ(boxes[i].y1, c.boxes[i].y1) << i;
      EXPECT_EQ(boxes[i].x2, c.boxes[i].x2) << i;
      EXPECT_EQ(boxes[i].y2, c.boxes[i].y2) << i;
    }
    // Asked twice, the same text.
    const std::string again = ToStdString(setter.Generate_FormXObjectString());
    EXPECT_EQ(again, ToStdString(setter.Generate_FormXObjectString()));
  }
}

// With one column of this height, the four lines of GoldenLayouts lose "c" and "d"; here they go
// to the top of the second column, which starts at 2 + 46 + 4 = 52.
TEST_F(TypeSetterTest, ColumnsTakeTheLinesThatDoNotFit) {
  TypeSetter::Settings settings = Base();
  settings.height = 28;  // two lines a column
  settings.columnCount = 2;
  settings.columnGap = 4;        // columns (96 - 4) / 2 = 46 wide
  settings.SetMultiline(false);  // no effect with two columns
  EXPECT_TRUE(settings.IsMultiline());
  settings.SetText("a\nb\nc\nd");
  TypeSetter setter(settings);
  EXPECT_EQ(ToStdString(setter.Generate_FormXObjectString()),
            kHead + Show("2", "16", "a") + Show("2", "4", "b") + Show("52", "16", "c") +
                Show("52", "4", "d") + "ET \n");
  const TypeSetter::BoxList boxes = setter.GetLineBoxes();
  ASSERT_EQ(boxes.size(), 4u);
  // Boxes run column by column, so index 2 is "c", the first line of the second column, ending at
  // 52 + 46 = 98.
  EXPECT_EQ(boxes[2].x1, 52);
  EXPECT_EQ(boxes[2].x2, 98);
}

// Rounding keeps plain notation: 1234.5 becomes 1230, never 1.23e+03.
TEST_F(TypeSetterTest, NumbersHaveThreeSignificantDigits) {
  const std::pair<double, const char*> numbers[] = {{8, "8"},         {9.6, "9.6"},     {0.7, "0.7"},
                                                    {2.3456, "2.35"}, {123.456, "123"}, {1234.5, "1230"}};
  for (const auto& [value, text] : numbers) {
    TypeSetter::Settings settings = Base();
    settings.fontSize = value;
    // An empty single-line text lays out no line, so the size shows up only in the Tf operator;
    // multi-line would add an empty line placed according to the size.
    settings.SetMultiline(false);
    TypeSetter setter(settings);
    EXPECT_EQ(ToStdString(setter.Generate_FormXObjectString()),
              std::string("BT \n/F1 ") + text + " Tf \n0 0 0 rg \n12 TL \nET \n");
  }
}

TEST_F(TypeSetterTest, SettingsAndTheirChecks) {
  TypeSetter::Settings defaults;
  // 0x10 for multi-line plus 0x05 for both alignments at 0, as the cases with flags 0x10 and 0x05
  // below bear out.
  EXPECT_EQ(defaults.flags, 0x15);
  EXPECT_EQ(defaults.GetVerticalAlignment(), 0);
  EXPECT_EQ(defaults.GetHorizontalAlignment(), 0);
  EXPECT_TRUE(defaults.IsMultiline());
  // Out of range, so it is held at 2, the highest alignment.
  defaults.SetHorizontalAlignment(7);
  defaults.SetVerticalAlignment(1);
  EXPECT_EQ(defaults.GetHorizontalAlignment(), 2);
  EXPECT_EQ(defaults.GetVerticalAlignment(), 1);
  // Cleared flags read back as alignment 3, outside 0 to 2, which is why the "alignment cleared"
  // case below is invalid.
  defaults.flags = 0;
  EXPECT_EQ(defaults.GetHorizontalAlignment(), 3);
  EXPECT_EQ(defaults.GetVerticalAlignment(), 3);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each entry spoils one aspect of a valid Base(), several exactly at the limit: margins of 20 +
  // 20 use up the height of 40, and a gap of 48 is half of the 96 left between the margins. Flags
  // are written directly because SetMultiline(false) has no effect with two columns.
  const std::vector<std::pair<const char*, std::function<void(TypeSetter::Settings&)>>> invalid = {
      {"no width", [](auto& s) { s.width = 0; }},
      {"no height", [](auto& s) { s.height = -1; }},
      {"margins fill the height", [](auto& s) { s.topMargin = s.bottomMargin = 20; }},
      {"negative margin", [](auto& s) { s.leftMargin = -1; }},
      {"margins fill the width", [](auto& s) { s.leftMargin = s.rightMargin = 50; }},
      {"no column", [](auto& s) { s.columnCount = 0; }},
      {"gap as wide as a column", [](auto& s) { s.columnCount = 2, s.columnGap = 48; }},
      {"no font", [](auto& s) { s.SetFont(nullptr); }},
      {"size 0", [](auto& s) { s.fontSize = 0; }},
      {"leading 0", [](auto& s) { s.leading = 0; }},
      {"colour above 1", [](auto& s) { s.color[1] = 1.5; }},
      {"alignment cleared", [](auto& s) { s.flags = 0x10; }},
      {"columns without multi-line", [](auto& s) { s.columnCount = 2, s.flags = 0x05; }},
      {"NaN size", [=](auto& s) { s.fontSize = nan; }},
      {"infinite width", [=](auto& s) { s.width = inf; }},
  };
  for (const auto& [name, change] : invalid) {
    SCOPED_TRACE(name);
    TypeSetter::Settings settings = Base();
    // Shows that the refusal below comes from the change alone.
    ASSERT_TRUE(settings.IsValid());
    change(settings);
    EXPECT_FALSE(settings.IsValid());
    const Error e = QuarlinTest::ErrorOf([&] { TypeSetter setter(settings); });
    EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
    // The qualified name is compared as text, so renaming or moving Init means changing this line.
    EXPECT_EQ(e.GetFunction(), std::string("Velmora::Mosk::DAL::Helpers::TypeSetter::Init"));
  }
}

// Hostile text: a megabyte stops at the first line that finds no room, every byte value
// passes into a well-formed literal, and extreme sizes draw or refuse without NaN.
TEST_F(TypeSetterTest, HostileTexts) {
  TypeSetter::Settings settings = Base();
  settings.width = 100;
  settings.height = 20;
  std::string big(1'000'000, 'a');
  // Words of seven letters, 35 wide, with a space of 2.5 after each: two fit the column of 96, a
  // third would reach 110.
  for (std::size_t i = 7; i < big.size(); i += 8) big[i] = ' ';
  settings.SetText(String(big.data(), big.size()));
  TypeSetter setter(settings);
  EXPECT_EQ(setter.GetColumns()[0].lines.size(), 1u);  // inner height 16 holds one line of 12
  // The layout stopped at the overflow: only the first lines' words were measured.
  EXPECT_LT(font_->queries, 1'000);

  std::string all;
  // An int counter, because a char could never reach 256 and the loop would not end.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (const bool multiline : {true, false}) {
    TypeSetter::Settings bytes = Base();
    // Tall enough for all the lines: 256 bytes are roughly 1300 wide, some 14 lines, and the inner
    // height of 996 has room for 83.
    bytes.height = 1000;
    bytes.SetMultiline(multiline);
    // The explicit length matters, as the first byte is zero.
    bytes.SetText(String(all.data(), all.size()));
    TypeSetter each(bytes);
    const std::string stream = ToStdString(each.Generate_FormXObjectString());
    // Every byte but the line feed and the blanks of dropped runs shows, ( ) \ escaped.
    std::size_t shown = 0;
    for (const auto& line : each.GetColumns()[0].lines) shown += line.text.size();
    EXPECT_GE(shown, 250u);
    EXPECT_NE(stream.find("\\(\\)"), std::string::npos);
    EXPECT_NE(stream.find("[\\\\]"), std::string::npos);
  }

  for (const double size : {1e30, 0.0000001}) {
    TypeSetter::Settings extreme = Base();
    extreme.fontSize = size;
    extreme.leading = 1.2 * size;
    // The text itself contains none of the strings searched for below.
    extreme.SetText("Hello 42");
    TypeSetter layout(extreme);
    const std::string stream = ToStdString(layout.Generate_FormXObjectString());
    EXPECT_EQ(stream.find("nan"), std::string::npos);
    EXPECT_EQ(stream.find("inf"), std::string::npos);
    // PDF numbers have no exponent form, so a reader could not parse one.
    EXPECT_EQ(stream.find("e+"), std::string::npos) << stream;  // no exponent
    EXPECT_EQ(stream.find("e-"), std::string::npos) << stream;
  }
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Helpers
