#include "pdf/edit/contenttoken.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>

#include "pdf/content/graphicsstatewalk.h"
#include "pdf/content/operator_graphics.h"
#include "pdf/content/operator_image.h"
#include "pdf/edit/imagetoken.h"
#include "pdf/error.h"
#include "tests/pdf/edit/tokentestutil.h"

namespace Velmora::Mosk::DAL {
namespace {

namespace Ops = Sarn::Content;

// A path token as the base sees it: the painting operator ends a run of construction
// operators. The geometry queries are not the base's.
class PathTestToken : public Token {
 public:
  PathTestToken(std::shared_ptr<Core> core, std::shared_ptr<Content> content, Position position)
      : Token(std::move(core), std::move(content), position, kVector) {}
  bool IsInside(double, double) const override { return false; }
  void GetBoundingRectangle(Rect&) const override {}
  void GetBoundingArea(Rect&, Matrix&) const override {}
};

// The text `content` prints once loaded and printed again: what a content holding it prints.
std::string Printed(const char* content) { return Testing::PrintedText(*Testing::LoadOps(content)); }

std::int32_t CodeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& error) {
    return error.GetCode();
  }
  return 0;
}

void ExpectMatrixNear(const Matrix& m, const Matrix& expected) {
  EXPECT_NEAR(m.a, expected.a, 1e-9);
  EXPECT_NEAR(m.b, expected.b, 1e-9);
  EXPECT_NEAR(m.c, expected.c, 1e-9);
  EXPECT_NEAR(m.d, expected.d, 1e-9);
  EXPECT_NEAR(m.e, expected.e, 1e-9);
  EXPECT_NEAR(m.f, expected.f, 1e-9);
}

class ContentTokenTest : public Testing::TokenTest {
 public:
  void SetUp() override {
    Testing::TokenTest::SetUp();
    Open("cases.pdf");
  }

  std::shared_ptr<ImageToken> Image(const std::shared_ptr<Content>& content, int nth = 0) {
    return std::make_shared<ImageToken>(core_, content, Find(*content, Ops::kOperator_Do, nth));
  }
};

// The rewrites of the edge-case table: each case is one page of the fixture, one edit, and
// the content it must print; undoing the step gives back the content as it was.
TEST_F(ContentTokenTest, RewritesTheContentAndUndoesTheRewrite) {
  struct Case {
    const char* name;
    std::uint32_t page;
    std::function<std::shared_ptr<Token>(ContentTokenTest&, const std::shared_ptr<Content>&)> token;
    std::function<void(Token&)> edit;
    const char* expected;
  };
  const auto firstImage = [](ContentTokenTest& test, const std::shared_ptr<Content>& content) {
    return std::static_pointer_cast<Token>(test.Image(content));
  };
  const auto lastStroke = [](ContentTokenTest& test, const std::shared_ptr<Content>& content) {
    auto& list = content->GetOperators().operators;
    auto it = list.end();
    while ((*--it)->GetId() != Ops::kOperator_S) {
    }
    return std::static_pointer_cast<Token>(std::make_shared<PathTestToken>(test.core_, content, it));
  };
  const Case cases[] = {
      // Nothing after the Do in its block uses the CTM: the cm is rewritten.
      {"cm rewritten", 1, firstImage, [](Token& t) { t.Translate(10, 0); },
       "q 200 0 0 100 60 60 cm /Im1 Do Q"},
      // The second Do would move too: a cm in image units goes in a new q/Q.
      {"q/Q inserted", 2, firstImage, [](Token& t) { t.Translate(10, 0); },
       "q 200 0 0 100 50 60 cm q 1 0 0 1 0.05 0 cm /Im1 Do Q /Im2 Do Q"},
      // A path with no cm before it and nothing after it: a cm before its first operator.
      {"cm before a path", 3, lastStroke, [](Token& t) { t.Translate(5, 5); }, "1 0 0 1 5 5 cm 0 0 m 100 0 l S"},
      // The image's cm sits in nested blocks under an outer cm, past graphics states that set
      // other parameters: the inner cm is rewritten for the product of both.
      {"nested cm rewritten", 4, firstImage, [](Token& t) { t.Translate(10, 0); },
       "q 1 0 0 1 10 20 cm q /LW gs 0 0 m 100 0 l S Q q 3 w q 1 w Q 0 0 m 50 50 l S Q "
       "q /Font gs q 200 0 0 100 60 60 cm /Im1 Do Q Q /Alpha gs 0 10 m 100 10 l S Q"},
      // The outer cm places the earlier strokes too: the last stroke gets a cm of its own,
      // without q/Q since nothing follows it in its block.
      {"cm inserted after nested blocks", 4, lastStroke, [](Token& t) { t.Translate(5, 5); },
       "q 1 0 0 1 10 20 cm q /LW gs 0 0 m 100 0 l S Q q 3 w q 1 w Q 0 0 m 50 50 l S Q "
       "q /Font gs q 200 0 0 100 50 60 cm /Im1 Do Q Q /Alpha gs 1 0 0 1 5 5 cm 0 10 m 100 10 l S Q"},
      {"reset to the identity", 1, firstImage, [](Token& t) { t.ResetPropertiesToDefaults(); },
       "q 1 0 0 1 0 0 cm /Im1 Do Q"},
      {"matrix set outright", 2, firstImage, [](Token& t) { t.SetTransformationMatrix(Matrix(100, 0, 0, 50, 0, 0)); },
       "q 200 0 0 100 50 60 cm q 0.5 0 0 0.5 -0.25 -0.6 cm /Im1 Do Q /Im2 Do Q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto content = ContentOf(c.page);
    const std::string before = Text(*content);
    core_->TakeSnapshot();
    auto token = c.token(*this, content);
    c.edit(*token);
    EXPECT_EQ(Text(*content), Printed(c.expected));
    EXPECT_TRUE(content->IsModified());
    // The token's cached transformation is in step with the content.
    Matrix cached;
    token->GetTransformationMatrix(cached);
    content->GetOperators().CalcCTMCache(token->GetPosition());
    Matrix replayed;
    token->GetTransformationMatrix(replayed);
    ExpectMatrixNear(cached, replayed);
    core_->Undo(false);
    EXPECT_EQ(Text(*content), before);
    EXPECT_FALSE(content->IsModified());
  }
}

// The undo step holds the moved operator with its old cached transformation.
TEST_F(ContentTokenTest, UndoRestoresTheCachedTransformation) {
  auto content = ContentOf(2);
  auto first = Image(content, 0);
  auto second = Image(content, 1);
  core_->TakeSnapshot();
  first->Translate(10, 0);
  double x = 0;
  double y = 0;
  first->GetTranslate(x, y);
  EXPECT_DOUBLE_EQ(x, 60);
  EXPECT_DOUBLE_EQ(y, 60);
  second->GetTranslate(x, y);
  EXPECT_DOUBLE_EQ(x, 50);
  core_->Undo(false);
  first->GetTranslate(x, y);
  EXPECT_DOUBLE_EQ(x, 50);
  EXPECT_DOUBLE_EQ(y, 60);
  double sx = 0;
  double sy = 0;
  first->GetScale(sx, sy);
  EXPECT_DOUBLE_EQ(sx, 200);
  EXPECT_DOUBLE_EQ(sy, 100);
}

TEST_F(ContentTokenTest, NeutralEditsRecordNothing) {
  auto content = ContentOf(1);
  const std::string before = Text(*content);
  core_->TakeSnapshot();
  auto token = Image(content);
  token->Translate(0, 0);
  token->TranslateX(0);
  token->Scale(1, 2, 1, 1);
  token->ScaleY(1, 2, 1);
  token->Rotate(3, 4, 0);
  token->Skew(3, 4, 0, 0);
  token->Shear(3, 4, 0, 0);
  token->SetTransformationMatrix(Matrix(200, 0, 0, 100, 50, 60));
  token->FlattenTransformation();
  EXPECT_FALSE(content->IsModified());
  EXPECT_EQ(Text(*content), before);
  // Flattening folded the components into the matrix part.
  EXPECT_DOUBLE_EQ(token->GetTranslateX(), 0);
  EXPECT_DOUBLE_EQ(token->GetScaleX(), 1);
  Matrix m;
  token->GetTransformationMatrix(m);
  ExpectMatrixNear(m, Matrix(200, 0, 0, 100, 50, 60));
}

// Pivot operations keep the pivot where it is on the page.
TEST_F(ContentTokenTest, PivotStaysFixed) {
  auto content = ContentOf(3);
  core_->TakeSnapshot();
  auto& list = content->GetOperators().operators;
  auto path = std::make_shared<PathTestToken>(core_, content, std::prev(list.end()));
  path->Rotate(10, 10, std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(path->GetRotate(), std::numbers::pi / 2);
  Matrix m;
  path->GetTransformationMatrix(m);
  double x = 0;
  double y = 0;
  m.Apply(10, 10, x, y);
  EXPECT_NEAR(x, 10, 1e-9);
  EXPECT_NEAR(y, 10, 1e-9);
  m.Apply(11, 10, x, y);  // a point right of the pivot turns to above it
  EXPECT_NEAR(x, 10, 1e-9);
  EXPECT_NEAR(y, 11, 1e-9);

  const struct {
    const char* name;
    std::function<void(Token&)> edit;
  } edits[] = {
      {"scale", [](Token& t) { t.Scale(120, 90, 0.5, 3); }},
      {"skew", [](Token& t) { t.Skew(120, 90, 0.2, -0.3); }},
      {"shear", [](Token& t) { t.Shear(120, 90, 0.4, 0.1); }},
      {"rotate", [](Token& t) { t.Rotate(120, 90, -1); }},
  };
  auto image = Image(ContentOf(1));
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.name);
    edit.edit(*image);
    image->GetTransformationMatrix(m);
    const Matrix inverse = m.Inverted();
    // The pivot is the same point of the image before and after.
    double u = 0;
    double v = 0;
    inverse.Apply(120, 90, u, v);
    EXPECT_NEAR(u, 0.35, 1e-9);
    EXPECT_NEAR(v, 0.3, 1e-9);
  }
}

TEST_F(ContentTokenTest, ShearFactorsBecomeSkewAngles) {
  auto image = Image(ContentOf(1));
  image->Shear(50, 60, 0.5, 0.25);
  EXPECT_DOUBLE_EQ(image->GetSkewX(), std::atan(0.25));
  EXPECT_DOUBLE_EQ(image->GetSkewY(), std::atan(0.5));
  double ax = 0;
  double ay = 0;
  image->GetSkew(ax, ay);
  EXPECT_DOUBLE_EQ(ax, std::atan(0.25));
}

// Edits that fail change nothing: not the content, not the undo step, not the token.
TEST_F(ContentTokenTest, FailedEditsChangeNothing) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::uint32_t page;
    std::function<void(Token&)> edit;
    std::int32_t code;
  };
  const Case cases[] = {
      {"gs naming a missing ExtGState", 6, [](Token& t) { t.Translate(10, 0); }, ERR_PDF_STREAM_CORRUPTED},
      {"gs without resources", 8, [](Token& t) { t.Translate(10, 0); }, ERR_PDF_STRUCTURE},
      {"NaN angle", 1, [](Token& t) { t.Rotate(0, 0, kNaN); }, ERR_WRONG_PARAM},
      {"NaN pivot", 1, [](Token& t) { t.Scale(kNaN, 0, 2, 2); }, ERR_WRONG_PARAM},
      {"infinite move", 1, [](Token& t) { t.Translate(kInf, 0); }, ERR_WRONG_PARAM},
      {"scale out of range", 1, [](Token& t) { t.Scale(0, 0, 1e307, 1); }, ERR_WRONG_PARAM},
      {"infinite matrix", 1, [](Token& t) { t.SetTransformationMatrix(Matrix(1, 0, 0, kInf, 0, 0)); },
       ERR_WRONG_PARAM},
      {"singular matrix set", 1, [](Token& t) { t.SetTransformationMatrix(Matrix(1, 2, 2, 4, 0, 0)); },
       ERR_WRONG_PARAM},
      {"scale to nothing", 1, [](Token& t) { t.ScaleX(0, 0, 0); }, ERR_WRONG_PARAM},
      {"move under a singular matrix", 5, [](Token& t) { t.Translate(10, 0); }, ERR_PDF_SYNTAX},
      {"turn under a singular matrix", 5, [](Token& t) { t.Rotate(0, 0, 1); }, ERR_WRONG_PARAM},
      {"update from a singular matrix", 1,
       [](Token& t) { t.UpdateCTMOps(Matrix(0, 0, 0, 0, 1, 1), Matrix()); }, ERR_PDF_SYNTAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto content = ContentOf(c.page);
    core_->TakeSnapshot();
    auto token = Image(content);
    const std::string before = Text(*content);
    const Sarn::Transformation cached = token->GetCTMCacheRef();
    EXPECT_EQ(CodeOf([&] { c.edit(*token); }), c.code);
    EXPECT_EQ(Text(*content), before);
    const Sarn::Transformation& now = token->GetCTMCacheRef();
    EXPECT_FALSE(content->IsModified());
    EXPECT_EQ(std::memcmp(&now, &cached, sizeof now), 0);
    core_->Undo(false);
  }
}

// A token whose inserting step was undone is null until the redo brings its operator back.
TEST_F(ContentTokenTest, TokenOnAnUndoneInsertionIsNull) {
  auto content = ContentOf(1);
  core_->TakeSnapshot();
  const auto doOp = Find(*content, Ops::kOperator_Do);
  content->InsertOperator(std::next(doOp), (*doOp)->Clone());
  auto token = std::make_shared<ImageToken>(core_, content, std::next(doOp));
  EXPECT_FALSE(token->IsNull());
  core_->Undo(true);
  EXPECT_TRUE(token->IsNull());
  Rect rect;
  Matrix m;
  double x = 0;
  const std::function<void()> calls[] = {
      [&] { token->Translate(1, 0); },
      [&] { token->Rotate(0, 0, 1); },
      [&] { token->SetTransformationMatrix(Matrix()); },
      [&] { token->ResetPropertiesToDefaults(); },
      [&] { token->FlattenTransformation(); },
      [&] { token->GetTranslateX(); },
      [&] { token->GetSkew(x, x); },
      [&] { token->GetTransformationMatrix(m); },
      [&] { token->GetBoundingRectangle(rect); },
      [&] { token->GetBoundingArea(rect, m); },
      [&] { token->IsInside(0, 0); },
      [&] { token->InsertQPair(); },
      [&] { token->GetCTMCacheRef(); },
      [&] { token->UpdateCTMOps(Matrix(), Matrix(2, 0, 0, 2, 0, 0)); },
  };
  for (const auto& call : calls) EXPECT_EQ(CodeOf(call), ERR_OBJECT_NOT_FOUND);
  core_->Redo();
  EXPECT_FALSE(token->IsNull());
  token->GetBoundingRectangle(rect);
  EXPECT_DOUBLE_EQ(rect.x1, 50);
}

TEST_F(ContentTokenTest, WalksThroughTheToken) {
  auto content = ContentOf(4);
  auto image = Image(content);
  auto& list = content->GetOperators().operators;
  const auto secondQ = std::next(list.begin(), 2);
  ASSERT_EQ((*secondQ)->GetId(), Ops::kOperator_q);
  // The width set in the blocks does not reach the last stroke; the font is used nowhere.
  EXPECT_FALSE(image->IsGSParmSafeToChange(secondQ, *image, GraphicsStateWalk::kParamLineWidth, false));
  EXPECT_TRUE(image->IsGSParmSafeToChange(secondQ, *image, GraphicsStateWalk::kParamFont, false));
  // Strokes before the image use the CTM, even when the walk would stop at the image.
  EXPECT_FALSE(image->IsGSParmSafeToChange(secondQ, *image, GraphicsStateWalk::kParamCTM, true));
  EXPECT_TRUE(image->IsGSParmSafeToChange(image->GetPosition(), *image, GraphicsStateWalk::kParamCTM, false));
  EXPECT_EQ(image->GetParamChangingOp(image->GetPosition(), GraphicsStateWalk::kParamCTM),
            std::prev(image->GetPosition()));
  EXPECT_EQ(CodeOf([&] { image->GetParamChangingOp(image->GetPosition(), GraphicsStateWalk::kParamRenderingIntent); }),
            ERR_WRONG_PARAM);
  // The line width at the last stroke is the outer block's: no gs or w at its level sets it.
  auto path = std::make_shared<PathTestToken>(core_, content, std::prev(list.end(), 2));
  EXPECT_EQ(path->GetParamChangingOp(path->GetPosition(), GraphicsStateWalk::kParamLineWidth), list.end());
  EXPECT_EQ(path->GetTokenFirstOp(), std::prev(list.end(), 4));
}

TEST_F(ContentTokenTest, WrongOperatorsAndKinds) {
  auto content = ContentOf(3);
  auto& list = content->GetOperators().operators;
  try {
    ImageToken token(core_, content, std::prev(list.end()));
    ADD_FAILURE();
  } catch (const Error& error) {
    EXPECT_EQ(error.GetCode(), ERR_WRONG_PARAM);
    EXPECT_EQ(error.GetSecondaryCode(), Ops::kOperator_S);
  }
  // A path token must end on a painting operator; a token on a cm keeps no transformation.
  auto onMove = std::make_shared<PathTestToken>(core_, content, list.begin());
  EXPECT_EQ(CodeOf([&] { onMove->GetTokenFirstOp(); }), ERR_INCONSISTENCY);
  EXPECT_EQ(CodeOf([&] { onMove->GetTranslateX(); }), ERR_INCONSISTENCY);
}


// Clipped images moved with their clips, over contents written by pikepdf (one case a page,
// image Im1 in every page's resources).
class ClipTokenTest : public Testing::TokenTest {
 public:
  static constexpr const char* kContents[] = {
      // 1: the clip of the image's own block; the stroke after that block is not clipped.
      "q 10 10 100 100 re W n q 200 0 0 100 0 0 cm /Im1 Do Q Q 0 0 m 50 50 l S",
      // 2: the clip drawn in the image's own space, after its cm.
      "q 200 0 0 100 0 0 cm 0 0 0.5 0.5 re W n /Im1 Do Q",
      // 3: two clips at two levels, one of lines and a curve, one even-odd.
      "q 0 0 m 300 0 l 300 300 0 300 0 300 c h W n q 10 10 100 100 re W* n 200 0 0 100 0 0 cm /Im1 Do Q Q",
      // 4: the clip also clips a stroke after the image.
      "q 10 10 100 100 re W n q 200 0 0 100 0 0 cm /Im1 Do Q 0 0 m 50 50 l S Q",
      // 5: the clipping path is filled too.
      "q 10 10 100 100 re W f q 200 0 0 100 0 0 cm /Im1 Do Q Q",
      // 6: the clip's block closes before the image.
      "q 10 10 100 100 re W n Q q 200 0 0 100 0 0 cm /Im1 Do Q",
      // 7: the image is placed by a singular matrix.
      "q 10 10 100 100 re W n q 0 0 0 0 0 0 cm /Im1 Do Q Q",
  };

  void SetUp() override {
    Testing::TokenTest::SetUp();
    std::string script =
        "import sys, pikepdf\n"
        "pdf = pikepdf.new()\n"
        "im = pdf.make_indirect(pikepdf.Stream(pdf, bytes([200, 30, 30]) * 8, Type=pikepdf.Name.XObject,\n"
        "    Subtype=pikepdf.Name.Image, Width=4, Height=2, ColorSpace=pikepdf.Name.DeviceRGB, BitsPerComponent=8))\n"
        "for content in sys.argv[2:]:\n"
        "    pdf.pages.append(pikepdf.Page(pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 400, 300],\n"
        "        Contents=pdf.make_stream(content.encode()),\n"
        "        Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im1=im)))))\n"
        "pdf.save(sys.argv[1])\n";
    std::string command = "/usr/bin/python3 -c " + Velmora::Testing::ShellQuote(script) + " " +
                          Velmora::Testing::ShellQuote(Path("clips.pdf"));
    for (const char* content : kContents) command += " " + Velmora::Testing::ShellQuote(content);
    int status = -1;
    const std::string made = Velmora::Testing::RunCommand(command + " 2>&1", &status);
    if (status != 0) GTEST_SKIP() << "pikepdf could not write the pages: " << made;
    core_ = std::make_shared<Core>(std::make_shared<IO::File>(Path("clips.pdf").string(), false, false), nullptr,
                                   DocumentOptions{});
  }
};

// A move of (10, 20) on the page: the clips that clip the image alone go with it, point for
// point in their own space; a clip shared with other drawing, one that paints, or one closed
// before the image stays. Undo gives back the content as it was.
TEST_F(ClipTokenTest, ClipsOfTheImageAloneMoveWithIt) {
  const struct {
    std::uint32_t page;
    std::int32_t moved;
    const char* expected;
  } cases[] = {
      {1, 1, "q 20 30 100 100 re W n q 200 0 0 100 10 20 cm /Im1 Do Q Q 0 0 m 50 50 l S"},
      {2, 1, "q 200 0 0 100 0 0 cm 0.05 0.2 0.5 0.5 re W n 1 0 0 1 0.05 0.2 cm /Im1 Do Q"},
      {3, 2,
       "q 10 20 m 310 20 l 310 320 10 320 10 320 c h W n q 20 30 100 100 re W* n 200 0 0 100 10 20 cm /Im1 Do Q Q"},
      {4, 0, "q 10 10 100 100 re W n q 200 0 0 100 10 20 cm /Im1 Do Q 0 0 m 50 50 l S Q"},
      {5, 0, "q 10 10 100 100 re W f q 200 0 0 100 10 20 cm /Im1 Do Q Q"},
      {6, 0, "q 10 10 100 100 re W n Q q 200 0 0 100 10 20 cm /Im1 Do Q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    auto content = ContentOf(c.page);
    const std::string before = Text(*content);
    core_->TakeSnapshot();
    ImageToken image(core_, content, Find(*content, Ops::kOperator_Do));
    EXPECT_EQ(image.TranslateWithClip(10, 20), c.moved);
    EXPECT_EQ(Text(*content), Printed(c.expected));
    core_->Undo(false);
    EXPECT_EQ(Text(*content), before);
  }
  // A move the image cannot take leaves its clip alone too.
  auto content = ContentOf(7);
  const std::string before = Text(*content);
  core_->TakeSnapshot();
  ImageToken image(core_, content, Find(*content, Ops::kOperator_Do));
  EXPECT_EQ(CodeOf([&] { image.TranslateWithClip(10, 20); }), ERR_PDF_SYNTAX);
  EXPECT_EQ(Text(*content), before);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
