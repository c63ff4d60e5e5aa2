#include "pdf/content/graphicsstatewalk.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "pdf/error.h"
#include "pdf/typed/number.h"
#include "pdf/typed/resources/dictionarygraphicsstateparameter.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "tests/pdf/content/contenttestutil.h"

namespace Velmora::Mosk::DAL {
namespace {

namespace Walk = GraphicsStateWalk;
using Sarn::Content::Testing::LoadList;

class GraphicsStateWalkTest : public Sarn::Content::Testing::StartedTest {
 protected:
  // Resources with two graphics states: LW sets the line width, Alpha the fill alpha.
  static Walk::ResourceHandle MakeResources() {
    Walk::ResourceHandle resources(new Sarn::Dictionary_Resource());
    Walk::ExtGStateHandle lw(new Sarn::Dictionary_GraphicsStateParameter());
    lw->LW = Sarn::SwapablePtr<Sarn::Number>(new Sarn::Number(4.0));
    Walk::ExtGStateHandle alpha(new Sarn::Dictionary_GraphicsStateParameter());
    alpha->ca = Sarn::SwapablePtr<Sarn::Number>(new Sarn::Number(0.5));
    resources->ExtGState.emplace(String("LW"), lw);
    resources->ExtGState.emplace(String("Alpha"), alpha);
    return resources;
  }

  // The lookup the document model does: a missing name fails.
  static Walk::ExtGStateHandle Map(const std::string& name, Walk::ResourceHandle resources) {
    const auto found = resources->ExtGState.find(String(name.data(), name.size()));
    if (found == resources->ExtGState.end()) throw Error(ERR_PDF_STREAM_CORRUPTED, "Map", __LINE__);
    return found->second;
  }

  // The index of a position in the list; -1 for the end.
  static int IndexOf(Walk::OperatorList& list, Walk::Position position) {
    return position == list.end() ? -1 : static_cast<int>(std::distance(list.begin(), position));
  }

  static Walk::Position At(Walk::OperatorList& list, int index) { return std::next(list.begin(), index); }

  Walk::ResourceGetter resources_ = [] { return MakeResources(); };
  Walk::ResourceGetter none_ = [] { return Walk::ResourceHandle(); };
};

// The walk backwards finds the changer at the start's level: blocks closed before the start
// are stepped over, a q that opened the start's block is passed, and a gs counts for the
// line width only when its dictionary holds LW.
TEST_F(GraphicsStateWalkTest, FindsTheNearestChangerAtTheStartsLevel) {
  struct Case {
    const char* content;
    int start;  // -1: the end of the list
    std::uint64_t parameter;
    int expected;  // -1: none
  };
  const Case cases[] = {
      {"1 0 0 1 5 5 cm q 2 0 0 2 0 0 cm Q /Im Do", 4, Walk::kParamCTM, 0},
      {"1 0 0 1 5 5 cm q 2 0 0 2 0 0 cm /Im Do Q", 3, Walk::kParamCTM, 2},
      {"1 0 0 1 5 5 cm q q Q /Im Do Q", 4, Walk::kParamCTM, 0},
      {"q /Im Do Q", -1, Walk::kParamCTM, -1},
      {"1 0 0 1 5 5 cm /Im Do", -1, Walk::kParamCTM, 0},
      {"3 w /Alpha gs 0 0 m 1 1 l S", 4, Walk::kParamLineWidth, 0},
      {"3 w /LW gs 0 0 m 1 1 l S", 4, Walk::kParamLineWidth, 1},
      {"1 0 0 RG 0 0 1 rg 0 0 m 1 1 l S", 4, Walk::kParamStrokeColor, 0},
      {"1 0 0 RG 0 0 1 rg 0 0 m 1 1 l S", 4, Walk::kParamFillColorSpace, 1},
      {"BT 2 Tc 1 2 (a) \" ET", 3, Walk::kParamCharSpacing, 2},
      {"BT /F1 9 Tf 5 TL 0 0 TD (a) Tj ET", 4, Walk::kParamLeading, 3},
  };
  for (const Case& c : cases) {
    auto ops = LoadList(c.content);
    auto& list = ops->operators;
    const Walk::Position start = c.start < 0 ? list.end() : At(list, c.start);
    EXPECT_EQ(IndexOf(list, Walk::FindParamChangingOp(list, start, c.parameter, resources_, &Map)), c.expected)
        << c.content;
  }
}

TEST_F(GraphicsStateWalkTest, FindRefusesParametersNoOperatorSets) {
  auto ops = LoadList("/Im Do");
  for (const std::uint64_t parameter : {std::uint64_t{0x1000}, std::uint64_t{0}, std::uint64_t{0x82},
                                        Walk::kParamTextPosition, Walk::kParamSmoothness}) {
    try {
      Walk::FindParamChangingOp(ops->operators, ops->operators.begin(), parameter, resources_, &Map);
      ADD_FAILURE() << parameter;
    } catch (const Error& error) {
      EXPECT_EQ(error.GetCode(), ERR_WRONG_PARAM);
      EXPECT_EQ(static_cast<std::uint64_t>(error.GetSecondaryCode()), parameter);
    }
  }
}

// Every gs at the start's level is looked up, whatever the parameter: a missing name fails
// through the lookup, and a content without resources is a structure error.
TEST_F(GraphicsStateWalkTest, FindLooksUpEveryGsAtItsLevel) {
  auto ops = LoadList("1 0 0 1 5 5 cm /Missing gs /Im Do");
  auto& list = ops->operators;
  try {
    Walk::FindParamChangingOp(list, list.end(), Walk::kParamCTM, resources_, &Map);
    ADD_FAILURE();
  } catch (const Error& error) {
    EXPECT_EQ(error.GetCode(), ERR_PDF_STREAM_CORRUPTED);
  }
  try {
    Walk::FindParamChangingOp(list, list.end(), Walk::kParamCTM, none_, &Map);
    ADD_FAILURE();
  } catch (const Error& error) {
    EXPECT_EQ(error.GetCode(), ERR_PDF_STRUCTURE);
  }
  // Inside a block that closed before the start, the gs is never met.
  auto closed = LoadList("1 0 0 1 5 5 cm q /Missing gs Q /Im Do");
  EXPECT_EQ(IndexOf(closed->operators, Walk::FindParamChangingOp(closed->operators, closed->operators.end(),
                                                                 Walk::kParamCTM, none_, &Map)),
            0);
}

// The forward pass answers for every position what the walk backwards answers from it: over
// nested and unbalanced blocks, setters inside and outside them, gs that change the parameter
// or not, and the text operators that set spacing themselves. A gs the lookup refuses fails
// the pass, though walks from before it or past a block holding it succeed.
TEST_F(GraphicsStateWalkTest, ForwardPassAgreesWithEveryWalk) {
  const char* const contents[] = {
      "1 0 0 1 5 5 cm q 2 0 0 2 0 0 cm q Q /Im Do Q /Im Do q 3 0 0 3 0 0 cm",
      "Q 1 0 0 1 5 5 cm Q /Im Do q Q Q 2 0 0 2 0 0 cm",
      "3 w q /LW gs 0 0 m 1 1 l S Q /Alpha gs 0 0 m S q 5 w",
      "BT /F1 9 Tf 2 Tc (a) Tj q 1 2 (b) \" Q 3 Tw (c) ' ET BT (d) Tj 4 Tz 5 TL (e) Tj ET",
      "",
  };
  const std::uint64_t parameters[] = {
      Walk::kParamCTM,  Walk::kParamLineWidth, Walk::kParamCharSpacing, Walk::kParamWordSpacing,
      Walk::kParamFont, Walk::kParamLeading,   Walk::kParamStrokeColor, Walk::kParamHorizontalScaling};
  for (const char* content : contents) {
    auto ops = LoadList(content);
    auto& list = ops->operators;
    for (const std::uint64_t parameter : parameters) {
      const std::vector<Walk::Position> setters =
          Walk::FindParamChangingOps(list, parameter, resources_, &Map);
      ASSERT_EQ(setters.size(), list.size()) << content;
      int index = 0;
      for (auto it = list.begin(); it != list.end(); ++it, ++index) {
        EXPECT_EQ(IndexOf(list, setters[index]),
                  IndexOf(list, Walk::FindParamChangingOp(list, it, parameter, resources_, &Map)))
            << content << " at " << index << " for " << parameter;
      }
    }
  }
  auto refused = LoadList("1 0 0 1 5 5 cm q /Missing gs Q /Im Do");
  EXPECT_THROW(Walk::FindParamChangingOps(refused->operators, Walk::kParamCTM, resources_, &Map), Error);
  EXPECT_EQ(
      IndexOf(refused->operators, Walk::FindParamChangingOp(refused->operators, refused->operators.end(),
                                                            Walk::kParamCTM, resources_, &Map)),
      0);
  EXPECT_THROW(Walk::FindParamChangingOps(refused->operators, 0x1000, resources_, &Map), Error);
}

TEST_F(GraphicsStateWalkTest, SafetyWalkFollowsSetsUsesAndSavedStates) {
  struct Case {
    const char* content;
    std::uint64_t mask;
    bool expected;
  };
  const Case cases[] = {
      // The block's w empties the mask and the rest of the block is skipped; its Q restores
      // the mask and the last stroke uses the pending width.
      {"q 3 w 0 0 m 1 1 l S Q 0 0 m 1 1 l S", Walk::kParamLineWidth, false},
      // An inner q/Q is tracked while skipping: only the outer Q restores the mask.
      {"q 3 w q Q Q 0 0 m 1 1 l S", Walk::kParamLineWidth, false},
      {"q 3 w q 1 w Q 0 0 m 1 1 l S Q", Walk::kParamLineWidth, true},
      // The end of the start's own block ends the walk.
      {"0 0 m 1 1 l S", Walk::kParamLineWidth, false},
      {"Q 0 0 m 1 1 l S", Walk::kParamLineWidth, true},
      {"0 0 m 1 1 l f", Walk::kParamLineWidth, false},
      {"0 0 m 1 1 l n", Walk::kParamLineWidth, true},
      {"/Im Do", Walk::kParamLineWidth, true},
      {"/Im Do", Walk::kParamCTM, false},
      {"2 0 0 2 0 0 cm /Im Do", Walk::kParamCTM, false},
      {"0 g 0 0 m 1 1 l f", Walk::kParamFillColor, true},
      {"0 G 0 0 m 1 1 l f", Walk::kParamFillColor, false},
      {"0 0 m 1 1 l S", Walk::kParamFillColor, true},
      // gs: a dictionary clears the bits of its entries; a missing name clears nothing.
      {"/LW gs 0 0 m 1 1 l S", Walk::kParamLineWidth, true},
      {"/Alpha gs 0 0 m 1 1 l S", Walk::kParamLineWidth, false},
      {"/Missing gs 0 0 m 1 1 l S", Walk::kParamLineWidth, false},
      {"q /LW gs Q 0 0 m 1 1 l S", Walk::kParamLineWidth, false},
      // Text: a pending leading makes Td and T* move the text position.
      {"BT 0 0 Td (a) Tj ET", Walk::kParamLeading, false},
      {"BT 5 TL 0 0 Td (a) Tj ET", Walk::kParamLeading, true},
      {"BT T* (a) Tj ET", Walk::kParamLeading, false},
      {"(a) Tj", Walk::kParamLeading, true},
      {"(a) '", Walk::kParamLeading, false},
      {"1 0 0 1 0 0 Tm (a) Tj", Walk::kParamTextPosition, true},
      // The double quote tests its mask before it sets the spacings.
      {"1 2 (a) \" (b) Tj", Walk::kParamCharSpacing, true},
      {"1 2 (a) \"", Walk::kParamLeading, false},
      {"1 Tc [(a) 5 (b)] TJ", Walk::kParamCharSpacing, true},
      {"[(a)] TJ", Walk::kParamWordSpacing, false},
  };
  for (const Case& c : cases) {
    auto ops = LoadList(c.content);
    auto& list = ops->operators;
    EXPECT_EQ(Walk::IsParamSafeToChange(list, list.begin(), list.end(), c.mask, false, resources_), c.expected)
        << c.content;
  }
}

TEST_F(GraphicsStateWalkTest, SafetyWalkIgnoresOrStopsAtTheToken) {
  auto ops = LoadList("/Im1 Do /Im2 Do");
  auto& list = ops->operators;
  const Walk::Position first = list.begin();
  const Walk::Position second = std::next(first);
  EXPECT_TRUE(Walk::IsParamSafeToChange(list, first, first, Walk::kParamCTM, true, resources_));
  EXPECT_FALSE(Walk::IsParamSafeToChange(list, first, first, Walk::kParamCTM, false, resources_));
  EXPECT_TRUE(Walk::IsParamSafeToChange(list, second, second, Walk::kParamCTM, false, resources_));
  EXPECT_TRUE(Walk::IsParamSafeToChange(list, list.end(), second, Walk::kParamCTM, false, resources_));
  EXPECT_TRUE(Walk::IsParamSafeToChange(list, first, list.end(), 0, false, resources_));

  auto gs = LoadList("/Alpha gs 0 0 m 1 1 l S");
  try {
    Walk::IsParamSafeToChange(gs->operators, gs->operators.begin(), gs->operators.end(), Walk::kParamLineWidth, false,
                              none_);
    ADD_FAILURE();
  } catch (const Error& error) {
    EXPECT_EQ(error.GetCode(), ERR_PDF_STRUCTURE);
  }
}

TEST_F(GraphicsStateWalkTest, ExtGStateMaskHasOneBitPerEntry) {
  Sarn::Dictionary_GraphicsStateParameter state;
  EXPECT_EQ(Walk::ExtGStateMask(state), 0u);
  state.LW = Sarn::SwapablePtr<Sarn::Number>(new Sarn::Number(1.0));
  state.SM = Sarn::SwapablePtr<Sarn::Number>(new Sarn::Number(0.1));
  state.CA = Sarn::SwapablePtr<Sarn::Number>(new Sarn::Number(0.1));
  EXPECT_EQ(Walk::ExtGStateMask(state), Walk::kParamLineWidth | Walk::kParamSmoothness | Walk::kParamStrokeAlpha);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
