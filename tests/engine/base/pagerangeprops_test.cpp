/*
 * Checks how page range settings turn split modes into stored fields, how they are saved and read
 * back, and which input the readers refuse. Settings pass through an XML document in memory for
 * the element form and the 7.0 readers, or through plain name and value texts. ExpectError
 * compares errors, SavedVars shows what Save wrote, and LoadFrom feeds Load a hand-written
 * element.
 */
#include "engine/base/pagerangeprops.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/base/error.h"

namespace base_pagerangeprops_test {
using namespace Velmora::Tolk;
using Velmora::Tolk::XML::Doc;
using Velmora::Tolk::XML::Node;

namespace {

// The code, the secondary value and the function name must all match. A mismatch is recorded
// without stopping the test, and an exception of another type passes through to the caller.
void ExpectError(const std::function<void()>& call, int code, std::int64_t secondary, const char* function) {
  try {
    call();
    ADD_FAILURE() << "no error, expected code " << code;
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), code) << e.ToString();
    EXPECT_EQ(e.GetSecondaryCode(), secondary) << e.ToString();
    EXPECT_STREQ(e.GetFunction(), function);
  }
}

// The names of the vars a saved "PageRangeProps" element holds, in order, with their texts.
std::string SavedVars(const PageRangeProps& props, bool all) {
  Doc doc(u"r");
  props.Save(doc.GetRootNode(), all);
  std::vector<Node> vars;
  doc.GetRootNode().GetNode(u"PageRangeProps").EnumerateNodes(vars, u"");
  std::string out;
  for (Node& var : vars) {
    std::u16string name = var.GetName();
    std::string text;
    doc.GetRootNode().GetNode(u"PageRangeProps").GetVar(name, text);
    // Each name is narrowed unit by unit, which is right only for ASCII names such as these.
    out += std::string(name.begin(), name.end()) + "=" + text + " ";
  }
  return out;
}

// The text goes into the document as raw XML. An Error from Load passes out to the caller, which
// is how ExpectError gets to see it.
PageRangeProps LoadFrom(const std::string& inner, PageRangeProps start = PageRangeProps(false)) {
  Doc doc;
  doc.Load("<r><PageRangeProps>" + inner + "</PageRangeProps></r>");
  start.Load(doc.GetRootNode());
  return start;
}

}  // namespace

TEST(TolkPageRangeProps, SplitModes) {
  // Modes 2, 3 and 4 share the stored value 1 and differ only in the spaces count: 0, 1 and 2.
  // Modes 1 and 0 are stored as 2 and 0.
  struct Row {
    int mode;
    int stored;
    int spaces;
  } rows[] = {{3, 1, 1}, {2, 1, 0}, {4, 1, 2}, {1, 2, 2}, {0, 0, 2}};
  // Applied in sequence: modes 0 and 1 keep the spaces count of the mode before.
  PageRangeProps p(true);
  for (const Row& row : rows) {
    p.SetSplitMode(row.mode);
    EXPECT_EQ(p.SplitMode, row.stored);
    EXPECT_EQ(p.NumOfSpacesToCutTokens, row.spaces);
    EXPECT_EQ(p.GetSplitMode(), row.mode);
  }
  ExpectError([&] { p.SetSplitMode(5); }, ERR_WRONG_PARAM, 5, "Velmora::Tolk::PageRangeProps::SetSplitMode");
  // Writing the fields directly builds a pair that stands for no mode. The secondary value names
  // the culprit: 7 is the spaces count, and later 9 is the split mode, reported although the count
  // is still 7.
  p.SplitMode = 1;
  p.NumOfSpacesToCutTokens = 7;
  ExpectError([&] { p.GetSplitMode(); }, ERR_INCONSISTENCY, 7, "Velmora::Tolk::PageRangeProps::GetSplitMode");
  p.SplitMode = 9;
  ExpectError([&] { p.GetSplitMode(); }, ERR_INCONSISTENCY, 9, "Velmora::Tolk::PageRangeProps::GetSplitMode");
}

TEST(TolkPageRangeProps, SaveWritesOnlyWhatLoadCannotAssume) {
  EXPECT_EQ(SavedVars(PageRangeProps(false), false),
            "UseHeader=false UseFooter=false ShowFirstHeader=false ShowLastFooter=false ");
  // A true UseFooter is left out, while the other three flags are written even when true.
  // Positions, shift and split fields at their defaults are left out as well.
  EXPECT_EQ(SavedVars(PageRangeProps(true), false),
            "UseHeader=true ShowFirstHeader=true ShowLastFooter=true ");
  EXPECT_EQ(
      SavedVars(PageRangeProps(true), true),
      "UseHeader=true UseFooter=true ShowFirstHeader=true ShowLastFooter=true HeaderPos=12 FooterPos=12 "
      "ShiftEvenPages=0 SplitMode=0 NumOfSpacesToCutTokens=1 ");

  // Whatever is left out reads back as it was.
  PageRangeProps p(false);
  p.UseHeader = true;
  p.HeaderPos = 10;
  p.FooterPos = 700;
  p.ShiftEvenPages = -30;
  // Stored as split mode 1 with 2 spaces, so both fields differ from the defaults 0 and 1.
  p.SetSplitMode(4);
  for (bool all : {false, true}) {
    for (const PageRangeProps& source : {PageRangeProps(false), p}) {
      Doc doc(u"r");
      source.Save(doc.GetRootNode(), all);
      // Starts with its flags on, while the sources have theirs off except for UseHeader in p, so
      // equality depends on what was saved and loaded.
      PageRangeProps back(true);
      EXPECT_TRUE(back.Load(doc.GetRootNode()));
      EXPECT_EQ(back, source);
    }
  }
}

TEST(TolkPageRangeProps, LoadChecks) {
  // The footer stays at its default 12, so a header at 20 lies past it and the element is refused.
  ExpectError([] { LoadFrom("<HeaderPos>20</HeaderPos>"); }, ERR_WRONG_FORMAT, 0,
              "Velmora::Tolk::PageRangeProps::Load");
  // Equal positions are no error but switch both off. Absent flags read as true, as the load
  // without the band check shows, so false here comes from the positions.
  PageRangeProps equal = LoadFrom("<HeaderPos>30</HeaderPos><FooterPos>30</FooterPos>");
  EXPECT_FALSE(equal.UseHeader);
  EXPECT_FALSE(equal.UseFooter);
  // The highest shift accepted is 200; the refused value 201 comes back as the secondary code.
  // Negative shifts are allowed.
  ExpectError([] { LoadFrom("<ShiftEvenPages>201</ShiftEvenPages>"); }, ERR_OUT_OF_RANGE, 201,
              "Velmora::Tolk::PageRangeProps::Load");
  EXPECT_EQ(LoadFrom("<ShiftEvenPages>200</ShiftEvenPages>").ShiftEvenPages, 200);
  EXPECT_EQ(LoadFrom("<ShiftEvenPages>-50</ShiftEvenPages>").ShiftEvenPages, -50);

  // Without the band check (the option defaults), header 100 above footer 50 is kept.
  Doc doc;
  doc.Load("<r><PageRangeProps><HeaderPos>100</HeaderPos><FooterPos>50</FooterPos></PageRangeProps></r>");
  PageRangeProps p(false);
  EXPECT_TRUE(p.Load(doc.GetRootNode(), false));
  EXPECT_TRUE(p.UseHeader && p.UseFooter);
  EXPECT_EQ(p.HeaderPos, 100);
  EXPECT_EQ(p.FooterPos, 50);

  // A root without the element makes Load return false and keep the old values, whereas an empty
  // Node is an error.
  Doc none(u"r");
  PageRangeProps untouched(false);
  untouched.HeaderPos = 77;
  EXPECT_FALSE(untouched.Load(none.GetRootNode()));
  EXPECT_EQ(untouched.HeaderPos, 77);
  ExpectError([] { PageRangeProps(true).Load(Node()); }, ERR_WRONG_PARAM, 0,
              "Velmora::Tolk::PageRangeProps::Load");
}

TEST(TolkPageRangeProps, Version70Readers) {
  Doc doc;
  doc.Load(
      "<ExcelParams><YHLine1>40</YHLine1><XShiftEvenPages>5</XShiftEvenPages>"
      "<iVLinesSplit>1</iVLinesSplit><iKSpacesToCutTokens>2</iKSpacesToCutTokens></ExcelParams>");
  PageRangeProps client(false);
  // The header comes from YHLine1; with no YHLine2 the footer is off. Both show flags end up on
  // although the object started with them off. Split value 1 with 2 spaces gives mode 4.
  EXPECT_TRUE(client.Load_7_0_CL(doc.GetRootNode()));
  EXPECT_TRUE(client.UseHeader);
  EXPECT_EQ(client.HeaderPos, 40);
  EXPECT_FALSE(client.UseFooter);
  EXPECT_TRUE(client.ShowFirstHeader && client.ShowLastFooter);
  EXPECT_EQ(client.ShiftEvenPages, 5);
  EXPECT_EQ(client.GetSplitMode(), 4);

  // The server reader takes the same document but leaves shift and split mode at 0.
  PageRangeProps server(false);
  EXPECT_TRUE(server.Load_7_0_Server(doc.GetRootNode()));
  EXPECT_EQ(server.ShiftEvenPages, 0);
  EXPECT_EQ(server.SplitMode, 0);

  Doc bad;
  bad.Load("<Parameters><YHLine1>90</YHLine1><YHLine2>60</YHLine2></Parameters>");
  ExpectError([&] { PageRangeProps(true).Load_7_0_Server(bad.GetRootNode()); }, ERR_WRONG_FORMAT, 0,
              "Velmora::Tolk::PageRangeProps::Load_7_0_Server");
  ExpectError([] { PageRangeProps(true).Load_7_0_CL(Node()); }, ERR_WRONG_PARAM, 0,
              "Velmora::Tolk::PageRangeProps::Load_7_0_CL");
}

TEST(TolkPageRangeProps, NameAndValueForm) {
  std::vector<std::u16string> names, values;
  std::vector<bool> enabled{false}, isDefault;
  PageRangeProps p(true);
  p.FooterPos = -3;
  p.SaveToList(names, values, enabled, isDefault);
  ASSERT_EQ(names.size(), 9u);
  EXPECT_EQ(names[5], u"FooterPos");
  EXPECT_EQ(values[5], u"-3");
  EXPECT_EQ(values[0], u"true");
  EXPECT_EQ(enabled.size(), 10u);  // appended to, not emptied
  // No entry is marked as default, not even the eight properties still at their constructed
  // values.
  EXPECT_EQ(isDefault, std::vector<bool>(9, false));

  // The rows act on one object in turn, and code 0 means accepted. Booleans are read without
  // regard to case, but 1 is no boolean. An unknown name raises no error, and SplitMode takes -9
  // unchecked.
  struct Row {
    const char16_t* name;
    const char16_t* value;
    int code;
  } rows[] = {{u"HeaderPos", u"40", 0},
              {u"HeaderPos", u"40x", ERR_WRONG_PARAM},
              {u"UseFooter", u"FALSE", 0},
              {u"UseFooter", u"1", ERR_WRONG_PARAM},
              {u"Unknown", u"1", 0},
              {u"", u"1", ERR_WRONG_PARAM},
              {u"HeaderPos", u"", ERR_WRONG_PARAM},
              {u"ShiftEvenPages", u"201", ERR_OUT_OF_RANGE},
              {u"SplitMode", u"-9", 0}};
  for (const Row& row : rows) {
    // A refused value must leave the whole object as it was, so each row is compared with this
    // copy.
    PageRangeProps before = p;
    try {
      p.Load(row.name, row.value);
      EXPECT_EQ(row.code, 0) << (&row - rows);
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(), row.code) << (&row - rows);
      EXPECT_STREQ(e.GetFunction(), "Velmora::Tolk::PageRangeProps::Load");
      EXPECT_EQ(p, before);
    }
  }
  EXPECT_EQ(p.HeaderPos, 40);
  EXPECT_FALSE(p.UseFooter);
  EXPECT_EQ(p.SplitMode, -9);
}
}  // namespace base_pagerangeprops_test
