/*
 * Checks how a Section and its column lines are read, written and edited. Sections built in memory
 * are saved into an XML document and read back or compared as text, while a table of small XML
 * bodies drives the current reader and the two older-form readers through good and bad input. The
 * remaining tests cover missing elements, the removal of close lines, ordering and the parsing of
 * number lists. Refusals are told apart by error code and, in the table, also by a secondary code
 * that carries the offending value.
 */
#include "engine/document/section.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/xml.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/base/codeof.h"

namespace Velmora::Tolk::Testing {
namespace {

using Lines = std::vector<VertLine>;

// Widens char by char, one UTF-16 unit for each byte, so it is right for ASCII only: a multi-byte
// UTF-8 character would come out as several wrong ones.
std::u16string SectionWide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The first "Section" element of `xml` (a document with root "Tolk").
XML::Node SectionNode(XML::Doc& doc, const std::string& body) {
  // The document comes from the caller and so still exists when the returned node is read.
  doc.Load("<Tolk>" + body + "</Tolk>");
  return doc.GetRootNode().GetNode(u"Section");
}

// A random section that keeps every rule a loaded one keeps, with a key column of any value
// while the mode is not 2.
Section RandomSection(std::mt19937& random) {
  // Both bounds are included, so pick(0, count - 1) can give each index. The output of the
  // distribution may differ between standard libraries even with an equal seed.
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  Section section(pick(0, 2000));
  const int count = pick(1, 6);
  std::int32_t pos = 0;
  for (int i = 0; i < count; ++i) {
    // The first line is at 0 and each later one at least 1 further, as the reader demands: steps
    // of 150 and 1 give 0, 150, 151.
    section.VertLines.push_back(VertLine{pos, pick(0, 2), 0});
    pos += pick(1, 200);
  }
  section.HorLinesCalcMode = pick(0, 2);
  // In mode 2 the key column must name an existing line, so 3 lines allow 0 to 2. In the other
  // modes it may point past the lines, which shows that the reader ignores it.
  section.HorLinesCalcKeyColumn = section.HorLinesCalcMode == 2 ? pick(0, count - 1) : pick(0, 5);
  section.HorLinesShift = pick(-50, 50);
  return section;
}

TEST(SectionTest, RandomSectionsReadBackAsWritten) {
  const bool lint = Velmora::Testing::HaveTool("xmllint");
  Velmora::Testing::ScratchFolder folder;
  std::mt19937 random(20261214);
  std::vector<Section> written;
  // The sections are made before the loop, so both passes write the same ones.
  for (int i = 0; i < 200; ++i) written.push_back(RandomSection(random));
  for (bool all : {false, true}) {
    SCOPED_TRACE(all ? "all" : "not all");
    XML::Doc doc(u"Tolk");
    for (const Section& section : written) ASSERT_TRUE(section.Save(doc.GetRootNode(), all));
    const std::string path = (folder / (all ? "all.xml" : "some.xml")).string();
    doc.Save(SectionWide(path));
    if (lint) {
      // xmllint with --noout only parses, and exit status 0 means the file is well-formed XML. The
      // path is quoted because the shell reads the command.
      EXPECT_EQ(std::system(("xmllint --noout " + Velmora::Testing::ShellQuote(path)).c_str()), 0);
    }
    const XML::Doc read(SectionWide(path), XML::Doc::FromFile{});
    std::vector<XML::Node> nodes;
    read.GetRootNode().EnumerateNodes(nodes, u"Section");
    // Asserted, as the loop below uses the index of a node to look up the section that was
    // written.
    ASSERT_EQ(nodes.size(), written.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      Section expected = written[i];
      // A key column survives reading in mode 2 alone: mode 1 with key 4 comes back as mode 1 with
      // key 0.
      if (expected.HorLinesCalcMode != 2) expected.HorLinesCalcKeyColumn = 0;
      // Starts from a top of 7, so that a top left alone by Load shows up as a difference.
      Section loaded(7);
      ASSERT_TRUE(loaded.Load(nodes[i]));
      EXPECT_EQ(loaded, expected) << "section " << i;
    }
  }
}

TEST(SectionTest, WritingLeavesOutDefaultsUnlessAll) {
  Section section(120);
  // The 5 in the third field of the first line has no counterpart in the expected text: the field
  // is not saved.
  section.VertLines = {{0, kColumnDefault, 5}, {150, kColumnText, 0}, {400, kColumnSkip, 0}};
  XML::Doc some(u"Tolk");
  section.Save(some.GetRootNode(), false);
  // The whole text is compared, which fixes the order of the elements, the tabs, the CRLF line
  // ends and the absence of a final line break. A Default column is written as its position alone.
  EXPECT_EQ(
      some.SaveToString(),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Tolk>\r\n\t<Section>\r\n\t\t<PosTop>120</PosTop>\r\n"
      "\t\t<VertLine>\r\n\t\t\t<Pos>0</Pos>\r\n\t\t</VertLine>\r\n"
      "\t\t<VertLine>\r\n\t\t\t<Pos>150</Pos>\r\n\t\t\t<ColumnType>Text</ColumnType>\r\n\t\t</VertLine>\r\n"
      "\t\t<VertLine>\r\n\t\t\t<Pos>400</Pos>\r\n\t\t\t<ColumnType>Skip</ColumnType>\r\n\t\t</VertLine>\r\n"
      "\t</Section>\r\n</Tolk>");
  XML::Doc all(u"Tolk");
  section.Save(all.GetRootNode(), true);
  const std::string text = all.SaveToString();
  // With all set, values equal to their defaults are written too. Only their presence is checked
  // here, not their place.
  for (const char* part :
       {"<ColumnType>Default</ColumnType>", "<HorLinesCalcMode>0</HorLinesCalcMode>",
        "<HorLinesCalcKeyColumn>0</HorLinesCalcKeyColumn>", "<HorLinesShift>0</HorLinesShift>"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
  // Writing into an empty node throws, unlike Load, which answers false for one.
  EXPECT_EQ(CodeOf([&] { section.Save(XML::Node(), false); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { VertLine::Save(XML::Node(), section.VertLines[0], true); }), ERR_WRONG_PARAM);
}

// Without a type the element has no ColumnType, which the reader takes as type 0, Default.
std::string SectionLineXml(int pos, const char* type = nullptr) {
  std::string xml = "<VertLine><Pos>" + std::to_string(pos) + "</Pos>";
  if (type) xml += std::string("<ColumnType>") + type + "</ColumnType>";
  return xml + "</VertLine>";
}

TEST(SectionTest, LoadingTable) {
  enum Form { kCurrent, kClient, kServer };
  struct Case {
    const char* what;
    Form form;
    std::string body;
    // With 0 the row must load and the fields below are compared. With another value the row must
    // throw, and only the two codes are compared.
    std::int32_t code;
    // Names what was wrong where there is a value to name: 80 for a repeated position, -4 for a
    // negative one, 2 for two types given to three lines.
    std::int64_t secondary;
    // Lines are expected in rising position, whatever their order in the file. Two lines at 0 are
    // accepted when one is skipped: the skipped one stays at 0 and the other moves to 2.
    Lines lines;
    std::int32_t top = 0;
    std::int32_t mode = 0;
    std::int32_t key = 0;
  } const cases[] = {
      {"no PosTop", kCurrent, SectionLineXml(0) + SectionLineXml(90), 0, 0, {{0, 0, 0}, {90, 0, 0}}},
      {"lines out of order",
       kCurrent,
       "<PosTop>40</PosTop>" + SectionLineXml(300, "Skip") + SectionLineXml(0) + SectionLineXml(150, "Text"),
       0,
       0,
       {{0, 0, 0}, {150, 1, 0}, {300, 2, 0}},
       40},
      {"equal positions",
       kCurrent,
       SectionLineXml(0) + SectionLineXml(80) + SectionLineXml(80, "Text"),
       ERR_WRONG_FORMAT,
       80,
       {}},
      {"smallest position 5", kCurrent, SectionLineXml(5) + SectionLineXml(80), ERR_WRONG_FORMAT, 5, {}},
      {"no column line", kCurrent, "<PosTop>3</PosTop>", ERR_WRONG_FORMAT, 0, {}},
      {"negative top", kCurrent, "<PosTop>-1</PosTop>" + SectionLineXml(0), ERR_WRONG_FORMAT, -1, {}},
      {"negative position", kCurrent, SectionLineXml(0) + SectionLineXml(-4), ERR_WRONG_FORMAT, -4, {}},
      {"unknown column type", kCurrent, SectionLineXml(0, "Number"), ERR_WRONG_FORMAT, 0, {}},
      {"mode 3",
       kCurrent,
       SectionLineXml(0) + "<HorLinesCalcMode>3</HorLinesCalcMode>",
       ERR_WRONG_FORMAT,
       3,
       {}},
      {"key column past the lines",
       kCurrent,
       SectionLineXml(0) + SectionLineXml(50) +
           "<HorLinesCalcMode>2</HorLinesCalcMode><HorLinesCalcKeyColumn>2</HorLinesCalcKeyColumn>",
       ERR_WRONG_FORMAT,
       2,
       {}},
      {"key column read in mode 2",
       kCurrent,
       SectionLineXml(0) + SectionLineXml(50) +
           "<HorLinesCalcMode>2</HorLinesCalcMode><HorLinesCalcKeyColumn>1</HorLinesCalcKeyColumn>",
       0,
       0,
       {{0, 0, 0}, {50, 0, 0}},
       0,
       2,
       1},
      {"key column ignored in mode 1",
       kCurrent,
       SectionLineXml(0) +
           "<HorLinesCalcMode>1</HorLinesCalcMode><HorLinesCalcKeyColumn>9</HorLinesCalcKeyColumn>",
       0,
       0,
       {{0, 0, 0}},
       0,
       1,
       0},
      {"second line at 0 beside a skipped one",
       kCurrent,
       SectionLineXml(0, "Skip") + SectionLineXml(0) + SectionLineXml(10, "Text"),
       0,
       0,
       {{0, 2, 0}, {2, 0, 0}, {10, 1, 0}}},
      {"older form",
       kClient,
       "<aVLines>0 150 400</aVLines><aVLineTypes>D @ -</aVLineTypes>",
       0,
       0,
       {{0, 0, 0}, {150, 1, 0}, {400, 2, 0}}},
      {"older form, two spaces", kServer, "<aVLines>0  150</aVLines>", 0, 0, {{0, 0, 0}, {150, 0, 0}}},
      {"older form, comma", kClient, "<aVLines>0,150</aVLines>", ERR_WRONG_FORMAT, 0, {}},
      {"older form, no positions", kClient, "<aVLines>  </aVLines>", ERR_WRONG_FORMAT, 0, {}},
      {"older form, two types for three lines",
       kServer,
       "<aVLines>0 150 400</aVLines><aVLineTypes>D @</aVLineTypes>",
       ERR_WRONG_FORMAT,
       2,
       {}},
      {"older form, unknown type token",
       kClient,
       "<aVLines>400 0 150</aVLines><aVLineTypes>- x @</aVLineTypes>",
       0,
       0,
       {{0, 2, 0}, {150, 0, 0}, {400, 1, 0}}},
      {"older form, first not at 0", kServer, "<aVLines>20 150</aVLines>", ERR_WRONG_FORMAT, 20, {}},
      {"older form, equal positions", kClient, "<aVLines>0 150 150</aVLines>", ERR_WRONG_FORMAT, 150, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XML::Doc doc;
    const XML::Node node = SectionNode(doc, "<Section>" + c.body + "</Section>");
    // The top of 55 must not survive: rows without PosTop expect 0.
    Section section(55);
    try {
      // The older readers sort the positions first and then hand out the types in list order. So
      // "400 0 150" with "- x @" gives 0 Skip, 150 Default for the unknown x, and 400 Text.
      const bool read = c.form == kCurrent  ? section.Load(node)
                        : c.form == kClient ? section.Load_7_0_CL(node)
                                            : section.Load_7_0_Server(node);
      EXPECT_TRUE(read);
      // Reached only when nothing was thrown, so a row that expects an error fails here.
      EXPECT_EQ(c.code, 0) << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(), c.code) << e.ToString();
      EXPECT_EQ(e.GetSecondaryCode(), c.secondary) << e.ToString();
      // What a failed load leaves in the section is not checked.
      continue;
    }
    EXPECT_EQ(section.VertLines, c.lines);
    EXPECT_EQ(section.PosTop, c.top);
    EXPECT_EQ(section.HorLinesCalcMode, c.mode);
    EXPECT_EQ(section.HorLinesCalcKeyColumn, c.key);
  }
}

TEST(SectionTest, ReadersWithoutAnElement) {
  Section section(30);
  EXPECT_FALSE(section.Load(XML::Node()));
  // Load returns before it touches the section when there is no element, so the top stays 30.
  EXPECT_EQ(section.PosTop, 30);
  // The older reader treats the same empty node as a caller's error and throws.
  EXPECT_EQ(CodeOf([&] { section.Load_7_0_CL(XML::Node()); }), ERR_WRONG_PARAM);
  XML::Doc doc;
  // An older-form element without "aVLines" reads nothing and leaves the section cleared.
  section.VertLines.push_back(VertLine{0, kColumnSkip, 0});
  EXPECT_FALSE(section.Load_7_0_Server(SectionNode(doc, "<Section><aVLineTypes>D</aVLineTypes></Section>")));
  // Holds only if both the pushed line and the top of 30 are gone, so here, unlike with Load
  // above, an answer of false does not mean that the section is unchanged.
  EXPECT_EQ(section, Section());
}

TEST(SectionTest, SmallOperations) {
  Section section(0);
  section.VertLines = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {50, 0, 0}};
  section.HorLinesCalcMode = 2;
  section.HorLinesCalcKeyColumn = 3;
  // Of the positions 0, 1, 2 and 50 only 1 goes. The line at 2 stays: it is 2 away from the line
  // kept at 0, though only 1 from the removed one.
  section.RemoveCloseVertLines();
  EXPECT_EQ(section.VertLines, (Lines{{0, 0, 0}, {2, 1, 0}, {50, 0, 0}}));
  // The removed line lay left of the key column: the key-column calculation ends.
  EXPECT_EQ(section.HorLinesCalcMode, 0);
  // The number itself stays, although it now lies past the three lines left. It has a meaning only
  // in mode 2, which has just ended.
  EXPECT_EQ(section.HorLinesCalcKeyColumn, 3);

  EXPECT_EQ(CodeOf([] { Section(-1); }), ERR_WRONG_PARAM);
  // A section without lines is neither skipped nor a table, so the question throws instead of
  // giving an answer.
  EXPECT_EQ(CodeOf([] { Section().IsSkipped(); }), ERR_INCONSISTENCY);
  const auto skipped = Section::MakeSkippedSection(70);
  EXPECT_EQ(skipped->PosTop, 70);
  EXPECT_EQ(skipped->VertLines, (Lines{{0, kColumnSkip, 0}}));
  EXPECT_TRUE(skipped->IsSkipped());
  EXPECT_FALSE(section.IsSkipped());
  EXPECT_TRUE(Section::Compare(std::make_shared<Section>(0), skipped));
  // Equal tops throw rather than compare as false, so an ordering by Compare cannot pass over two
  // sections at one top.
  EXPECT_EQ(CodeOf([&] { Section::Compare(skipped, Section::MakeSkippedSection(70)); }), ERR_WRONG_FORMAT);
  // Position alone decides: two lines at 4 are refused even though their types differ.
  EXPECT_EQ(CodeOf([] { VertLine::Compare({4, 0, 0}, {4, 2, 0}); }), ERR_WRONG_FORMAT);

  std::vector<std::int32_t> values{9};
  // The old content, 9, is replaced, and spaces at the ends or in runs add no entries.
  StrToArr(u" 3  -4 17 ", values);
  EXPECT_EQ(values, (std::vector<std::int32_t>{3, -4, 17}));
  EXPECT_EQ(CodeOf([&] { StrToArr(u"3 4x", values); }), ERR_WRONG_FORMAT);
  // A space separates numbers but a tab does not. In the same way, trailing letters as in "4x"
  // make the whole text fail instead of being cut off.
  EXPECT_EQ(CodeOf([&] { StrToArr(u"3\t4", values); }), ERR_WRONG_FORMAT);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
