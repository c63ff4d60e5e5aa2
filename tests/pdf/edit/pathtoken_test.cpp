/*
 * Checks how a vector token reads and changes the colours and matrix of the painting operator it
 * stands for, by running small content strings and comparing what the operator list prints
 * afterwards. The fixture opens a content with optional resources, hands out tokens by index, and
 * the edits go straight into the shared operator list. Successful edits are compared with an
 * expected print, refused ones with an error code plus an untouched list. Tests that undo take a
 * snapshot before changing the list, because that is the state the undo returns to.
 */
#include "pdf/edit/pathtoken.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "pdf/edit/vectortoken.h"
#include "pdf/error.h"
#include "tests/pdf/edit/painttokentestutil.h"

namespace Velmora::Mosk::DAL {
namespace {

using QuarlinTest::CodeOf;

// The tint function of /Sep is the indirect object 10, so a page using these resources also needs
// kTint to supply it.
constexpr const char* kSpaces =
    "/ColorSpace << /Sep [/Separation /Spot /DeviceCMYK 10 0 R] /Cal [/CalRGB << /WhitePoint [0.9505 1 "
    "1.089] >>] "
    "/Pat [/Pattern] >>";
// An exponential function with N 1 is linear between C0 and C1: a tint of 0.5 gives CMYK 0 0.5 0
// 0.
const std::map<std::uint64_t, std::string> kTint{
    {10, "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>"}};

// Adds nothing to its base; it gives these tests a suite name of their own.
class PathTokenTest : public Testing::PaintTokenTest {};

// Each case: a page, one colour edit on one vector token, and what the content prints then.
// Undoing the edit's step gives back the content as it was.
TEST_F(PathTokenTest, SetsColoursInTheSmallestWay) {
  struct Case {
    // Names the failing case through SCOPED_TRACE, since all cases share the same assertions.
    const char* name;
    const char* content;
    // Counts painting operators from 0, so 1 picks the second `re f` of a content.
    std::int32_t token;
    std::function<void(PathToken&)> edit;
    const char* expected;
  };
  // The first setter argument goes with the number of components: 20 takes one, 30 three, 40 four.
  // In the CIE case /Cal needs three, so gray 0 becomes `0 0 0 scn`, added after the old
  // one-number scn.
  const Case cases[] = {
      {"gray rewritten in place", "0.2 G 0 0 m 10 10 l S", 0,
       [](PathToken& t) { t.SetStrokeColor(20, 1, {0.7}); }, "0.7 G\n0 0 m\n10 10 l\nS\n"},
      {"shared red left alone, the token wrapped", "1 0 0 RG 0 0 m 10 0 l S 0 10 m 10 10 l S", 0,
       [](PathToken& t) {
         // Rewriting the RG would also turn the second line blue, so q/Q confines the change. SCN
         // is enough inside the pair because RG has already selected DeviceRGB.
         t.SetStrokeColor(30, 3, {0, 0, 1});
       },
       "1 0 0 RG\nq\n0 0 1 SCN\n0 0 m\n10 0 l\nS\nQ\n0 10 m\n10 10 l\nS\n"},
      {"own rg rewritten", "0.6 0.8 1 rg 0 0 10 10 re f 0.6 0.8 1 rg 20 0 10 10 re f", 1,
       [](PathToken& t) {
         // The second rg reaches just this token and can be overwritten; the equal one before it
         // belongs to token 0 and stays.
         t.SetFillColor(30, 3, {1, 0, 0});
       },
       "0.6 0.8 1 rg\n0 0 10 10 re\nf\n1 0 0 rg\n20 0 10 10 re\nf\n"},
      {"gray space given RGB: a new rg", "0.5 g 0 0 10 10 re f", 0,
       [](PathToken& t) {
         // No q/Q is needed here, as nothing painted later would inherit the new rg.
         t.SetFillColor(30, 3, {1, 0, 0});
       },
       "0.5 g\n1 0 0 rg\n0 0 10 10 re\nf\n"},
      {"no colour at all, gray given", "0 0 10 10 re f", 0, [](PathToken& t) { t.SetFillColor(20, 1, {1}); },
       "1 scn\n0 0 10 10 re\nf\n"},
      {"separation given gray", "/Sep cs 0.5 scn 0 0 10 10 re f", 0,
       [](PathToken& t) { t.SetFillColor(20, 1, {0}); }, "/Sep cs\n0.5 scn\n0 g\n0 0 10 10 re\nf\n"},
      {"separation given CMYK", "/Sep cs 0.5 scn 0 0 10 10 re f", 0,
       [](PathToken& t) {
         t.SetFillColor(40, 6, {0, 0, 0, 1});
       },
       "/Sep cs\n0.5 scn\n0 0 0 1 k\n0 0 10 10 re\nf\n"},
      {"CIE space, a count that does not fit: a new scn", "/Cal cs 0.5 scn 0 0 10 10 re f", 0,
       [](PathToken& t) { t.SetFillColor(20, 1, {0}); }, "/Cal cs\n0.5 scn\n0 0 0 scn\n0 0 10 10 re\nf\n"},
      {"stroke beside a shared fill: only the stroke", "1 0 0 rg 0 0 1 RG 0 0 10 10 re B 0 0 5 5 re f", 0,
       [](PathToken& t) {
         // B uses both colours, but the following f uses the fill alone. The RG can therefore be
         // rewritten in place while the shared rg is kept.
         t.SetStrokeColor(30, 3, {0, 1, 0});
       },
       "1 0 0 rg\n0 1 0 RG\n0 0 10 10 re\nB\n0 0 5 5 re\nf\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenPage(c.content, kSpaces, kTint);
    // The baseline is the printed form, not c.content, because printing lays the operators out
    // anew.
    const std::string before = Text();
    TheContent().TakeSnapshot();
    auto token = Vector(c.token);
    c.edit(*token);
    // The expected string goes through the same printer, so its line breaks and spacing do not
    // matter.
    EXPECT_EQ(Text(), Testing::PrintedText(std::string_view(c.expected)));
    TheContent().Undo(false);
    EXPECT_EQ(Text(), before);
  }
}

TEST_F(PathTokenTest, ReadsTheColourInForce) {
  // Three stroke colours compete: the red ends with its Q, and the later CS and SC replace the
  // blue.
  OpenPage("0 0 1 RG q 1 0 0 RG Q /Cal CS 0.1 0.2 0.3 SC 0 0 10 10 re B", kSpaces, kTint);
  auto token = Vector(0);
  Content::Position spaceAt;
  Content::Position colorAt;
  PathToken::SpacePtr space;
  std::vector<double> components;
  // The space and the components can come from different operators, hence two positions.
  token->GetStrokeColor(spaceAt, colorAt, space, components);
  EXPECT_EQ(space->FamilyCode, Sarn::ColorSpace::kCalRGB);
  EXPECT_EQ(components, (std::vector<double>{0.1, 0.2, 0.3}));
  EXPECT_EQ((*spaceAt)->GetId(), Sarn::Content::kOperator_CS);
  EXPECT_EQ((*colorAt)->GetId(), Sarn::Content::kOperator_SC);
  // Nothing sets the fill: DeviceGray black, found nowhere.
  token->GetFillColor(spaceAt, colorAt, space, components);
  EXPECT_EQ(space->FamilyCode, Sarn::ColorSpace::kDeviceGray);
  EXPECT_EQ(components, std::vector<double>{0});
  EXPECT_EQ(spaceAt, TheContent().GetOperators().operators.end());
  EXPECT_EQ(colorAt, TheContent().GetOperators().operators.end());
  // This overload converts to the requested format: the default gray 0 comes back as three zeros.
  token->GetFillColor(30, 3, components);
  EXPECT_EQ(components, (std::vector<double>{0, 0, 0}));

  // The block before the token does not reach it.
  OpenPage("0 0 1 RG q 1 0 0 RG Q 0 0 m 5 5 l S");
  Vector(0)->GetStrokeColor(30, 3, components);
  // Stops the test before the indexing below could run past a shorter vector.
  ASSERT_EQ(components.size(), 3u);
  EXPECT_NEAR(components[0], 0, 1e-3);
  EXPECT_NEAR(components[2], 1, 1e-3);
}

TEST_F(PathTokenTest, RefusedEditsChangeNothing) {
  struct Case {
    const char* name;
    const char* content;
    const char* resources;
    std::function<void(PathToken&)> call;
    std::int32_t code;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"pattern by name", "/Pattern cs /P0 scn 0 0 10 10 re f", kSpaces,
       [](PathToken& t) {
         t.SetFillColor(30, 3, {1, 0, 0});
       },
       ERR_PDF_UNSUPPORTED_FEATURE},
      {"pattern read", "/Pattern cs /P0 scn 0 0 10 10 re f", kSpaces,
       [](PathToken& t) {
         std::vector<double> c;
         t.GetFillColor(30, 3, c);
       },
       ERR_PDF_UNSUPPORTED_FEATURE},
      {"pattern space under another name", "/Pat cs /P0 scn 0 0 10 10 re f", kSpaces,
       [](PathToken& t) {
         // /Pat has to be resolved through the resources before it turns out to be a pattern
         // space, unlike /Pattern, which is named directly.
         t.SetFillColor(30, 3, {1, 0, 0});
       },
       ERR_PDF_UNSUPPORTED_FEATURE},
      {"named space without resources", "/Cal cs 0 0 10 10 re f", "",
       [](PathToken& t) {
         // With no resources at all the lookup fails differently from a name missing in an
         // existing /ColorSpace map, which the next case covers.
         t.SetFillColor(30, 3, {1, 0, 0});
       },
       ERR_PDF_STRUCTURE},
      {"name missing from the map", "/Nope cs 0 0 10 10 re f", kSpaces,
       [](PathToken& t) {
         t.SetFillColor(30, 3, {1, 0, 0});
       },
       ERR_PDF_STREAM_CORRUPTED},
      {"too few components", "1 0 0 rg 0 0 10 10 re f", kSpaces,
       [](PathToken& t) {
         t.SetFillColor(30, 3, {1, 0});
       },
       ERR_WRONG_PARAM},
      {"unknown format", "1 0 0 rg 0 0 10 10 re f", kSpaces,
       [](PathToken& t) {
         t.SetFillColor(50, 3, {1, 0, 0});
       },
       ERR_WRONG_PARAM},
      {"not finite", "1 0 0 rg 0 0 10 10 re f", kSpaces,
       [nan](PathToken& t) {
         t.SetStrokeColor(30, 3, {1, nan, 0});
       },
       ERR_WRONG_PARAM},
      {"profile choice of another format", "1 0 0 rg 0 0 10 10 re f", kSpaces,
       [](PathToken& t) {
         // The three components suit format 30, but 1 is the choice used with format 20, so the
         // pair is refused.
         t.SetFillColor(30, 1, {1, 0, 0});
       },
       ERR_WRONG_PARAM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenPage(c.content, c.resources, kTint);
    const std::string before = Text();
    auto token = Vector(0);
    EXPECT_EQ(CodeOf([&] { c.call(*token); }), c.code);
    EXPECT_EQ(Text(), before);
    // Catches an edit that would print the same text yet still mark the content as changed.
    EXPECT_FALSE(TheContent().IsModified());
  }
}

TEST_F(PathTokenTest, ResetMakesBlackOnlyWhereNeeded) {
  // Black counts in whichever space it is written: `0 0 0 RG` and `0 g` both already satisfy the
  // reset, and there is no cm to neutralise.
  OpenPage("0 0 0 RG 0 g 0 0 10 10 re B");
  Vector(0)->ResetPropertiesToDefaults();
  EXPECT_FALSE(TheContent().IsModified());

  // Here the red stroke and the cm need work, while the black fill must be left as it is.
  OpenPage("1 0 0 RG 0 g 2 0 0 2 5 5 cm 0 0 10 10 re B");
  Vector(0)->ResetPropertiesToDefaults();
  std::vector<double> stroke;
  Vector(0)->GetStrokeColor(30, 3, stroke);
  EXPECT_EQ(stroke, (std::vector<double>{0, 0, 0}));
  Matrix m;
  Vector(0)->GetTransformationMatrix(m);
  // The cm is kept and rewritten to the identity rather than removed, as the printed text below
  // shows.
  EXPECT_EQ(m, Matrix());
  EXPECT_EQ(Text(), Testing::PrintedText(std::string_view("0 0 0 RG 0 g 1 0 0 1 0 0 cm 0 0 10 10 re B")));
}

TEST_F(PathTokenTest, UndoneTokenIsNull) {
  OpenPage("0 0 10 10 re f");
  TheContent().TakeSnapshot();
  TheContent().InsertOperator(TheContent().GetOperators().operators.end(), Testing::MakeOperator("S"));
  // The appended S is the second painting operator, after f at index 0. The undo then removes it
  // while this token object lives on, so both reading and writing must report the loss.
  auto inserted = Vector(1);
  TheContent().Undo(false);
  std::vector<double> c;
  EXPECT_EQ(CodeOf([&] { inserted->GetFillColor(30, 3, c); }), ERR_OBJECT_NOT_FOUND);
  EXPECT_EQ(CodeOf([&] { inserted->SetFillColor(30, 3, {1, 0, 0}); }), ERR_OBJECT_NOT_FOUND);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
