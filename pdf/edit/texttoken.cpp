#include "pdf/edit/texttoken.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "pdf/content/graphicsstatewalk.h"
#include "pdf/content/operator_graphics.h"
#include "pdf/content/operator_text.h"
#include "pdf/core/core.h"
#include "pdf/core/pagetree.h"
#include "pdf/error.h"
#include "pdf/fonts/fonts.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/number.h"
#include "pdf/typed/resources/dictionarygraphicsstateparameter.h"
#include "pdf/typed/resources/dictionaryresource.h"

namespace Velmora::Mosk::DAL {

namespace Ops = Sarn::Content;
namespace Walk = GraphicsStateWalk;

namespace {

#define TEXT_TOKEN_NAME(op) "Velmora::Mosk::DAL::TextToken::" op
constexpr const char* kTextToken = TEXT_TOKEN_NAME("TextToken");
constexpr const char* kGetTcRel = TEXT_TOKEN_NAME("GetTcRel");
constexpr const char* kGetTwRel = TEXT_TOKEN_NAME("GetTwRel");
constexpr const char* kGetThRel = TEXT_TOKEN_NAME("GetThRel");
constexpr const char* kGetTlRel = TEXT_TOKEN_NAME("GetTlRel");
constexpr const char* kGetTh = TEXT_TOKEN_NAME("GetTh");
constexpr const char* kGetFontInfoRel = TEXT_TOKEN_NAME("GetFontInfoRel");
constexpr const char* kGetFontInfo = TEXT_TOKEN_NAME("GetFontInfo");
constexpr const char* kGetTmInitOpRel = TEXT_TOKEN_NAME("GetTmInitOpRel");
constexpr const char* kGetTmRel = TEXT_TOKEN_NAME("GetTmRel");
constexpr const char* kGetTm = TEXT_TOKEN_NAME("GetTm");
constexpr const char* kGetTextWidthHeight = TEXT_TOKEN_NAME("GetTextWidthHeight");
constexpr const char* kGetTMCTMCacheRef = TEXT_TOKEN_NAME("GetTMCTMCacheRef");
constexpr const char* kResetPropertiesToDefaults = TEXT_TOKEN_NAME("ResetPropertiesToDefaults");
constexpr const char* kGetTransformationMatrix = TEXT_TOKEN_NAME("GetTransformationMatrix");
constexpr const char* kSetTransformationMatrix = TEXT_TOKEN_NAME("SetTransformationMatrix");
constexpr const char* kGetTranslateX = TEXT_TOKEN_NAME("GetTranslateX");
constexpr const char* kTranslateX = TEXT_TOKEN_NAME("TranslateX");
constexpr const char* kGetTranslateY = TEXT_TOKEN_NAME("GetTranslateY");
constexpr const char* kTranslateY = TEXT_TOKEN_NAME("TranslateY");
constexpr const char* kGetTranslate = TEXT_TOKEN_NAME("GetTranslate");
constexpr const char* kTranslate = TEXT_TOKEN_NAME("Translate");
constexpr const char* kGetRotate = TEXT_TOKEN_NAME("GetRotate");
constexpr const char* kRotate = TEXT_TOKEN_NAME("Rotate");
constexpr const char* kGetScaleX = TEXT_TOKEN_NAME("GetScaleX");
constexpr const char* kScaleX = TEXT_TOKEN_NAME("ScaleX");
constexpr const char* kGetScaleY = TEXT_TOKEN_NAME("GetScaleY");
constexpr const char* kScaleY = TEXT_TOKEN_NAME("ScaleY");
constexpr const char* kGetScale = TEXT_TOKEN_NAME("GetScale");
constexpr const char* kScale = TEXT_TOKEN_NAME("Scale");
constexpr const char* kGetSkewX = TEXT_TOKEN_NAME("GetSkewX");
constexpr const char* kGetSkewY = TEXT_TOKEN_NAME("GetSkewY");
constexpr const char* kSkewY = TEXT_TOKEN_NAME("SkewY");
constexpr const char* kGetSkew = TEXT_TOKEN_NAME("GetSkew");
constexpr const char* kSkew = TEXT_TOKEN_NAME("Skew");
constexpr const char* kShearX = TEXT_TOKEN_NAME("ShearX");
constexpr const char* kShearY = TEXT_TOKEN_NAME("ShearY");
constexpr const char* kShear = TEXT_TOKEN_NAME("Shear");
constexpr const char* kFlattenTransformation = TEXT_TOKEN_NAME("FlattenTransformation");
constexpr const char* kIsInside = TEXT_TOKEN_NAME("IsInside");
constexpr const char* kGetBoundingRectangle = TEXT_TOKEN_NAME("GetBoundingRectangle");
constexpr const char* kGetBoundingArea = TEXT_TOKEN_NAME("GetBoundingArea");
constexpr const char* kUpdateTMOps = TEXT_TOKEN_NAME("UpdateTMOps");
constexpr const char* kExcludeOpFromLinePar = TEXT_TOKEN_NAME("ExcludeOpFromLinePar");
constexpr const char* kGetLineFirstOp = TEXT_TOKEN_NAME("GetLineFirstOp");
constexpr const char* kGetLineLastOp = TEXT_TOKEN_NAME("GetLineLastOp");
constexpr const char* kGetParLastOp = TEXT_TOKEN_NAME("GetParLastOp");
#undef TEXT_TOKEN_NAME

std::int32_t IdAt(Token::Position position) {
  const Ops::Operator* op = *position;
  return op ? op->GetId() : Ops::kOperatorNull;
}

bool IsTextShowingId(std::int32_t id) { return id >= Ops::kOperator_Tj && id <= Ops::kOperator_TJ; }

bool StartsLine(std::int32_t id) { return id == Ops::kOperator_SingleQuote || id == Ops::kOperator_DoubleQuote; }

// translation(tx, ty) applied before `m`.
Matrix Translated(double tx, double ty, const Matrix& m) { return Matrix(1, 0, 0, 1, tx, ty) * m; }

void CheckFinite(std::initializer_list<double> values, const char* function) {
  for (const double value : values) {
    if (!std::isfinite(value)) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "a NaN or infinite argument");
  }
}

// The text offset, in the line matrix's own units, that moves a matrix with the linear
// part of `line` by the page-space amount (dx, dy).
void LineOffset(const Matrix& line, double dx, double dy, double& tx, double& ty) {
  const Matrix linear(line.a, line.b, line.c, line.d, 0, 0);
  if (linear.IsSingular() || !linear.IsFinite()) {
    tx = dx;
    ty = dy;
    return;
  }
  linear.Inverted().Apply(dx, dy, tx, ty);
}

Rect BoxBounds(const Matrix& m, const Rect& box) {
  const double xs[4] = {box.x1, box.x2, box.x2, box.x1};
  const double ys[4] = {box.y1, box.y1, box.y2, box.y2};
  Rect rect;
  for (int i = 0; i < 4; ++i) {
    double x = 0;
    double y = 0;
    m.Apply(xs[i], ys[i], x, y);
    if (i == 0 || x < rect.x1) rect.x1 = x;
    if (i == 0 || x > rect.x2) rect.x2 = x;
    if (i == 0 || y < rect.y1) rect.y1 = y;
    if (i == 0 || y > rect.y2) rect.y2 = y;
  }
  return rect;
}

}  // namespace

// The state of a text object replayed up to a position.
struct TextToken::TextState {
  Matrix tm;
  Matrix tlm;
  double tc = kDefaultCharSpacing;
  double tw = kDefaultWordSpacing;
  double th = kDefaultHorizontalScaling;
  double tl = kDefaultLeading;
  double tfs = 0;
  FontPtr font;
  Helpers::BasicFontPtr helper;
  bool horizontal = true;
};

// What the rewriting of the text positioning will do, decided before anything changes.
struct TextToken::LinePlan {
  // After the token: a Tm restoring the matrix the following text expects.
  bool insertAfter = false;
  Matrix afterMatrix;
  // On the next line: a Td whose offsets are replaced, or a Td inserted before the first
  // positioning operator.
  bool replaceTd = false;
  bool insertTd = false;
  Position nextLine;
  double tdX = 0;
  double tdY = 0;
  // The token's own Tm: rewritten at `init`, or inserted right before the token.
  bool replaceTm = false;
  Position init;
  Matrix tmMatrix;
};

TextToken::TextToken(std::shared_ptr<Core> core, std::shared_ptr<Content> content, Position position)
    : PathToken(std::move(core), std::move(content), position, kText) {
  IsNull();  // a missing operator is ERR_INCONSISTENCY
  const std::int32_t id = (*position)->GetId();
  if (!IsTextShowingId(id)) throw Error(ERR_WRONG_PARAM, kTextToken, __LINE__, id, "the operator shows no text");
  auto* op = static_cast<Ops::TextShowingOperator*>(*position);
  if (op->tmCtmCacheValid) return;
  const Matrix m = GetTm() * GetCTMCacheRef().GetMatrix();
  if (!m.IsFinite()) throw Error(ERR_PDF_SYNTAX, kTextToken, __LINE__, 0, "the text matrix is not finite");
  op->tmCtmCache.SetMatrix(m);
  op->tmCtmCacheValid = true;
}

// ---- text state ----

namespace {

// The operator at or before `position` that last set `parameter`, at the position's level.
Token::Position FindSetter(const Content& content, Token::Position position, std::uint64_t parameter) {
  auto& list = const_cast<Content&>(content).GetOperators().operators;
  const auto resources = [&content]() { return content.GetResources(); };
  return Walk::FindParamChangingOp(list, position, parameter, resources, &MapGSNameToGS);
}

}  // namespace

double TextToken::GetTcRel(Position position, Position& setter) const {
  CheckNotNull(kGetTcRel);
  setter = FindSetter(*GetContent(), position, Walk::kParamCharSpacing);
  if (setter == GetContent()->GetOperators().operators.end()) return kDefaultCharSpacing;
  if (IdAt(setter) == Ops::kOperator_DoubleQuote) return static_cast<const Ops::Operator_DoubleQuote*>(*setter)->characterSpacing;
  return static_cast<const Ops::Operator_Tc*>(*setter)->charSpacing;
}

double TextToken::GetTwRel(Position position, Position& setter) const {
  CheckNotNull(kGetTwRel);
  setter = FindSetter(*GetContent(), position, Walk::kParamWordSpacing);
  if (setter == GetContent()->GetOperators().operators.end()) return kDefaultWordSpacing;
  if (IdAt(setter) == Ops::kOperator_DoubleQuote) return static_cast<const Ops::Operator_DoubleQuote*>(*setter)->wordSpacing;
  return static_cast<const Ops::Operator_Tw*>(*setter)->wordSpacing;
}

double TextToken::GetThRel(Position position, Position& setter) const {
  CheckNotNull(kGetThRel);
  setter = FindSetter(*GetContent(), position, Walk::kParamHorizontalScaling);
  if (setter == GetContent()->GetOperators().operators.end()) return kDefaultHorizontalScaling;
  return static_cast<const Ops::Operator_Tz*>(*setter)->horizontalScaling;
}

double TextToken::GetTlRel(Position position, Position& setter) const {
  CheckNotNull(kGetTlRel);
  setter = FindSetter(*GetContent(), position, Walk::kParamLeading);
  if (setter == GetContent()->GetOperators().operators.end()) return kDefaultLeading;
  if (IdAt(setter) == Ops::kOperator_TD) return -static_cast<const Ops::Operator_TD*>(*setter)->ty;
  return static_cast<const Ops::Operator_TL*>(*setter)->leading;
}

double TextToken::GetTh() const {
  CheckNotNull(kGetTh);
  const auto& list = GetContent()->GetOperators().operators;
  Position setter;
  if (GetPosition() == list.begin()) return kDefaultHorizontalScaling;
  return GetThRel(std::prev(GetPosition()), setter);
}

double TextToken::GetFontInfoRel(Position position, FontPtr& font, Position& setter) const {
  CheckNotNull(kGetFontInfoRel);
  const Content& content = *GetContent();
  setter = FindSetter(content, position, Walk::kParamFont);
  if (setter == content.GetOperators().operators.end()) {
    throw Error(ERR_PDF_SYNTAX, kGetFontInfoRel, __LINE__, 0, "no font is in force");
  }
  const ResourcePtr resources = content.GetResources();
  if (resources.IsNull()) throw Error(ERR_INCONSISTENCY, kGetFontInfoRel, __LINE__, 0, "the content has no resources");
  if (IdAt(setter) == Ops::kOperator_Tf) {
    const auto* tf = static_cast<const Ops::Operator_Tf*>(*setter);
    font = MapFontNameToFont(std::string(tf->fontName.data(), tf->fontName.size()), resources);
    return tf->fontSize;
  }
  const auto& name = static_cast<const Ops::Operator_gs*>(*setter)->name;
  const auto state = MapGSNameToGS(std::string(name.data(), name.size()), resources);
  const Sarn::Memory::AutoLockPtr pin(state);
  if (state->Font.IsNull() || state->Font->empty()) {
    throw Error(ERR_INCONSISTENCY, kGetFontInfoRel, __LINE__, 0, "the graphics state sets no font");
  }
  const auto& [entryFont, size] = (*state->Font)[0];
  font = entryFont;
  return size->ToDouble();
}

double TextToken::GetFontInfo(FontPtr& font, Position& setter) const {
  CheckNotNull(kGetFontInfo);
  const auto& list = GetContent()->GetOperators().operators;
  if (GetPosition() == list.begin()) throw Error(ERR_PDF_SYNTAX, kGetFontInfo, __LINE__, 0, "no font is in force");
  return GetFontInfoRel(std::prev(GetPosition()), font, setter);
}

TextToken::Position TextToken::GetTmInitOpRel(Position position) const {
  CheckNotNull(kGetTmInitOpRel);
  auto& list = GetContent()->GetOperators().operators;
  if (list.empty()) throw Error(ERR_PDF_STRUCTURE, kGetTmInitOpRel, __LINE__, 0, "the content is empty");
  if (position == list.end()) --position;
  for (;; --position) {
    const std::int32_t id = IdAt(position);
    if (id == Ops::kOperator_BT || id == Ops::kOperator_Tm) return position;
    if (position == list.begin()) {
      throw Error(ERR_PDF_STRUCTURE, kGetTmInitOpRel, __LINE__, 0, "the text has no BT or Tm before it");
    }
  }
}

void TextToken::AdvanceTm(Matrix& tm, std::string_view text, bool horizontal, Helpers::BasicFont& helper,
                          double tfs, double tc, double tw, double th) {
  double advance = 0;
  while (!text.empty()) {
    std::size_t n = static_cast<std::size_t>(std::max<std::int32_t>(1, helper.GetCharCodeSize(text)));
    n = std::min(n, text.size());
    const std::string_view code = text.substr(0, n);
    const double spacing = n == 1 && code[0] == ' ' ? tw : 0;
    const double w = helper.GetWidth(code);
    advance += horizontal ? (w * tfs + tc + spacing) * th / 100 : w * tfs + tc + spacing;
    text.remove_prefix(n);
  }
  tm = horizontal ? Translated(advance, 0, tm) : Translated(0, advance, tm);
}

TextToken::TextState TextToken::Replay(Position position, const char* function) const {
  const Content& content = *GetContent();
  auto& list = const_cast<Content&>(content).GetOperators().operators;
  const Position init = GetTmInitOpRel(position);
  if (init == position) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "the position starts a text matrix");

  TextState s;
  if (IdAt(init) == Ops::kOperator_Tm) s.tm = s.tlm = static_cast<const Ops::Operator_Tm*>(*init)->matrix;
  Position setter;
  s.tc = GetTcRel(init, setter);
  s.tw = GetTwRel(init, setter);
  s.th = GetThRel(init, setter);
  s.tl = GetTlRel(init, setter);
  // A text object may set its font only after its BT: the replay then starts without one
  // and fails only if text is shown before a font is set.
  if (FindSetter(content, init, Walk::kParamFont) != list.end()) s.tfs = GetFontInfoRel(init, s.font, setter);

  ResourcePtr resources = content.GetResources();
  Helpers::Fonts& fonts = GetCore()->GetFonts();
  const auto useFont = [&](const FontPtr& font, double size) {
    s.font = font;
    s.tfs = size;
    s.helper = fonts.CacheFont(font);
    s.horizontal = s.helper->IsHorizontal();
  };
  if (s.font.IsNotNull()) useFont(s.font, s.tfs);
  const auto needFont = [&]() {
    if (!s.helper) throw Error(ERR_PDF_SYNTAX, function, __LINE__, 0, "text is shown before a font is set");
  };
  const auto nextLine = [&s]() {
    s.tlm = Translated(0, -s.tl, s.tlm);
    s.tm = s.tlm;
  };

  for (Position it = std::next(init); it != position && it != list.end(); ++it) {
    const Ops::Operator* op = *it;
    switch (IdAt(it)) {
      case Ops::kOperator_gs: {
        if (resources.IsNull()) throw Error(ERR_INCONSISTENCY, function, __LINE__, 0, "the content has no resources");
        const auto& name = static_cast<const Ops::Operator_gs*>(op)->name;
        const auto state = MapGSNameToGS(std::string(name.data(), name.size()), resources);
        const Sarn::Memory::AutoLockPtr pin(state);
        if (state->Font.IsNotNull() && !state->Font->empty()) {
          const auto& [font, size] = (*state->Font)[0];
          useFont(font, size->ToDouble());
        }
        break;
      }
      case Ops::kOperator_Tc:
        s.tc = static_cast<const Ops::Operator_Tc*>(op)->charSpacing;
        break;
      case Ops::kOperator_Tw:
        s.tw = static_cast<const Ops::Operator_Tw*>(op)->wordSpacing;
        break;
      case Ops::kOperator_Tz:
        s.th = static_cast<const Ops::Operator_Tz*>(op)->horizontalScaling;
        break;
      case Ops::kOperator_TL:
        s.tl = static_cast<const Ops::Operator_TL*>(op)->leading;
        break;
      case Ops::kOperator_Tf: {
        const auto* tf = static_cast<const Ops::Operator_Tf*>(op);
        if (resources.IsNull()) break;
        const Sarn::Memory::AutoLockPtr pin(resources);
        const auto found = resources->Font.find(std::string_view(tf->fontName.data(), tf->fontName.size()));
        if (found != resources->Font.end() && found->second.IsNotNull()) useFont(found->second, tf->fontSize);
        break;
      }
      case Ops::kOperator_Td: {
        const auto* td = static_cast<const Ops::Operator_Td*>(op);
        s.tlm = Translated(td->tx, td->ty, s.tlm);
        s.tm = s.tlm;
        break;
      }
      case Ops::kOperator_TD: {
        const auto* td = static_cast<const Ops::Operator_TD*>(op);
        s.tl = -td->ty;
        s.tlm = Translated(td->tx, td->ty, s.tlm);
        s.tm = s.tlm;
        break;
      }
      case Ops::kOperator_T_star:
        nextLine();
        break;
      case Ops::kOperator_Tj:
        needFont();
        AdvanceTm(s.tm, static_cast<const Ops::Operator_Tj*>(op)->text, s.horizontal, *s.helper, s.tfs, s.tc, s.tw,
                  s.th);
        break;
      case Ops::kOperator_SingleQuote:
        needFont();
        nextLine();
        AdvanceTm(s.tm, static_cast<const Ops::Operator_SingleQuote*>(op)->text, s.horizontal, *s.helper, s.tfs,
                  s.tc, s.tw, s.th);
        break;
      case Ops::kOperator_DoubleQuote: {
        needFont();
        const auto* dq = static_cast<const Ops::Operator_DoubleQuote*>(op);
        s.tw = dq->wordSpacing;
        s.tc = dq->characterSpacing;
        nextLine();
        AdvanceTm(s.tm, dq->text, s.horizontal, *s.helper, s.tfs, s.tc, s.tw, s.th);
        break;
      }
      case Ops::kOperator_TJ:
        needFont();
        for (const auto& element : static_cast<const Ops::Operator_TJ*>(op)->elements) {
          if (element.isNumber) {
            s.tm = s.horizontal ? Translated(-element.number / 1000 * s.tfs * s.th / 100, 0, s.tm)
                                : Translated(0, -element.number / 1000 * s.tfs, s.tm);
          } else {
            AdvanceTm(s.tm, element.text, s.horizontal, *s.helper, s.tfs, s.tc, s.tw, s.th);
          }
        }
        break;
      default:
        break;
    }
  }
  return s;
}

Matrix TextToken::GetTmRel(Position position) const {
  CheckNotNull(kGetTmRel);
  return Replay(position, kGetTmRel).tm;
}

Matrix TextToken::GetTm() const {
  CheckNotNull(kGetTm);
  const TextState s = Replay(GetPosition(), kGetTm);
  // A ' or " moves to the next line before it shows its text.
  if (StartsLine(IdAt(GetPosition()))) return Translated(0, -s.tl, s.tlm);
  return s.tm;
}

void TextToken::GetTextWidthHeight(double& width, double& height) const {
  CheckNotNull(kGetTextWidthHeight);
  const Rect box = GetTextBox();
  width = box.x2 - box.x1;
  height = box.y2 - box.y1;
}

Rect TextToken::GetTextBox() const {
  const Position position = GetPosition();
  Position setter;
  const double tc = GetTcRel(position, setter);
  const double tw = GetTwRel(position, setter);
  const double th = GetTh();
  FontPtr font;
  const double tfs = GetFontInfo(font, setter);
  const Helpers::BasicFontPtr helper = GetCore()->GetFonts().CacheFont(font);
  const bool horizontal = helper->IsHorizontal();

  const Ops::Operator* op = *position;
  std::vector<std::string_view> strings;
  const Ops::Operator_TJ* tj = nullptr;
  switch (IdAt(position)) {
    case Ops::kOperator_Tj:
      strings.push_back(static_cast<const Ops::Operator_Tj*>(op)->text);
      break;
    case Ops::kOperator_SingleQuote:
      strings.push_back(static_cast<const Ops::Operator_SingleQuote*>(op)->text);
      break;
    case Ops::kOperator_DoubleQuote:
      strings.push_back(static_cast<const Ops::Operator_DoubleQuote*>(op)->text);
      break;
    case Ops::kOperator_TJ:
      tj = static_cast<const Ops::Operator_TJ*>(op);
      break;
    default:
      throw Error(ERR_INCONSISTENCY, kGetTextWidthHeight, __LINE__, IdAt(position), "the operator shows no text");
  }

  // The advance along the writing direction, in text space.
  double advance = 0;
  const auto measure = [&](std::string_view text) {
    Matrix m;
    AdvanceTm(m, text, horizontal, *helper, tfs, tc, tw, th);
    advance += horizontal ? m.e : m.f;
  };
  if (tj) {
    for (const auto& element : tj->elements) {
      if (element.isNumber) {
        advance += horizontal ? -element.number / 1000 * tfs * th / 100 : -element.number / 1000 * tfs;
      } else {
        measure(element.text);
      }
    }
  } else {
    for (const std::string_view text : strings) measure(text);
  }

  Rect box;
  if (horizontal) {
    // From the baseline at the start to the font size above it.
    box.x1 = std::min(0.0, advance);
    box.x2 = std::max(0.0, advance);
    box.y1 = std::min(0.0, tfs);
    box.y2 = std::max(0.0, tfs);
  } else {
    // Vertical glyphs are centred on the writing line and advance downwards (a negative
    // displacement) from the start: one font size wide, as long as the displacement.
    const double half = std::fabs(tfs) / 2;
    box.x1 = -half;
    box.x2 = half;
    box.y1 = std::min(0.0, advance);
    box.y2 = std::max(0.0, advance);
  }
  return box;
}

// ---- the text-to-page cache and its components ----

Sarn::Transformation& TextToken::GetTMCTMCacheRef() {
  CheckNotNull(kGetTMCTMCacheRef);
  const Position position = GetPosition();
  if (!IsTextShowingId(IdAt(position))) {
    throw Error(ERR_INCONSISTENCY, kGetTMCTMCacheRef, __LINE__, IdAt(position), "the operator shows no text");
  }
  return static_cast<Ops::TextShowingOperator*>(*position)->tmCtmCache;
}

const Sarn::Transformation& TextToken::GetTMCTMCacheRef() const {
  return const_cast<TextToken*>(this)->GetTMCTMCacheRef();
}

void TextToken::GetTransformationMatrix(Matrix& matrix) const {
  CheckNotNull(kGetTransformationMatrix);
  matrix = GetTMCTMCacheRef().GetMatrix();
}

double TextToken::GetTranslateX() const {
  CheckNotNull(kGetTranslateX);
  return GetTMCTMCacheRef().translateX;
}

double TextToken::GetTranslateY() const {
  CheckNotNull(kGetTranslateY);
  return GetTMCTMCacheRef().translateY;
}

void TextToken::GetTranslate(double& x, double& y) const {
  CheckNotNull(kGetTranslate);
  const Sarn::Transformation& t = GetTMCTMCacheRef();
  x = t.translateX;
  y = t.translateY;
}

double TextToken::GetRotate() const {
  CheckNotNull(kGetRotate);
  return GetTMCTMCacheRef().rotation;
}

double TextToken::GetScaleX() const {
  CheckNotNull(kGetScaleX);
  return GetTMCTMCacheRef().scaleX;
}

double TextToken::GetScaleY() const {
  CheckNotNull(kGetScaleY);
  return GetTMCTMCacheRef().scaleY;
}

void TextToken::GetScale(double& x, double& y) const {
  CheckNotNull(kGetScale);
  const Sarn::Transformation& t = GetTMCTMCacheRef();
  x = t.scaleX;
  y = t.scaleY;
}

double TextToken::GetSkewX() const {
  CheckNotNull(kGetSkewX);
  return GetTMCTMCacheRef().skewX;
}

double TextToken::GetSkewY() const {
  CheckNotNull(kGetSkewY);
  return GetTMCTMCacheRef().skewY;
}

void TextToken::GetSkew(double& angleX, double& angleY) const {
  CheckNotNull(kGetSkew);
  const Sarn::Transformation& t = GetTMCTMCacheRef();
  angleX = t.skewX;
  angleY = t.skewY;
}

// ---- edits ----

namespace {

// The pivot in text space (ERR_WRONG_PARAM under a singular matrix).
void PivotInTextSpace(const Matrix& matrix, double px, double py, double& ux, double& uy, const char* function) {
  if (matrix.IsSingular()) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "the text is placed by a singular matrix");
  matrix.Inverted().Apply(px, py, ux, uy);
}

// Puts the pivot back where it was on the page.
void KeepTextPivot(Sarn::Transformation& next, double px, double py, double ux, double uy) {
  double x = 0;
  double y = 0;
  next.GetMatrix().Apply(ux, uy, x, y);
  next.translateX += px - x;
  next.translateY += py - y;
}

}  // namespace

void TextToken::ResetPropertiesToDefaults() {
  CheckNotNull(kResetPropertiesToDefaults);
  Matrix current;
  GetTransformationMatrix(current);
  if (current.IsIdentity()) return;
  SetTransformationMatrix(Matrix());
}

void TextToken::SetTransformationMatrix(const Matrix& matrix) {
  CheckNotNull(kSetTransformationMatrix);
  if (!matrix.IsFinite()) throw Error(ERR_WRONG_PARAM, kSetTransformationMatrix, __LINE__, 0, "a NaN or infinite matrix value");
  if (matrix.IsSingular()) throw Error(ERR_WRONG_PARAM, kSetTransformationMatrix, __LINE__, 0, "the matrix is singular");
  const Sarn::Transformation& cache = GetTMCTMCacheRef();
  if (matrix == cache.GetMatrix()) return;
  Sarn::Transformation next = cache;
  next.SetMatrix(matrix);
  CommitTransformation(next, kSetTransformationMatrix);
}

void TextToken::TranslateX(double dx) {
  CheckNotNull(kTranslateX);
  Translate(dx, 0);
}

void TextToken::TranslateY(double dy) {
  CheckNotNull(kTranslateY);
  Translate(0, dy);
}

void TextToken::Translate(double dx, double dy) {
  CheckNotNull(kTranslate);
  CheckFinite({dx, dy}, kTranslate);
  if (dx == 0 && dy == 0) return;
  Sarn::Transformation next = GetTMCTMCacheRef();
  next.translateX += dx;
  next.translateY += dy;
  CommitTransformation(next, kTranslate);
}

void TextToken::Rotate(double px, double py, double angle) {
  CheckNotNull(kRotate);
  CheckFinite({px, py, angle}, kRotate);
  if (angle == 0) return;
  Sarn::Transformation next = GetTMCTMCacheRef();
  double ux = 0;
  double uy = 0;
  PivotInTextSpace(next.GetMatrix(), px, py, ux, uy, kRotate);
  next.rotation += angle;
  KeepTextPivot(next, px, py, ux, uy);
  CommitTransformation(next, kRotate);
}

void TextToken::ScaleX(double px, double py, double factor) {
  CheckNotNull(kScaleX);
  Scale(px, py, factor, 1);
}

void TextToken::ScaleY(double px, double py, double factor) {
  CheckNotNull(kScaleY);
  Scale(px, py, 1, factor);
}

void TextToken::Scale(double px, double py, double factorX, double factorY) {
  CheckNotNull(kScale);
  CheckFinite({px, py, factorX, factorY}, kScale);
  if (factorX == 1 && factorY == 1) return;
  Sarn::Transformation next = GetTMCTMCacheRef();
  double ux = 0;
  double uy = 0;
  PivotInTextSpace(next.GetMatrix(), px, py, ux, uy, kScale);
  next.scaleX *= factorX;
  next.scaleY *= factorY;
  KeepTextPivot(next, px, py, ux, uy);
  CommitTransformation(next, kScale);
}

void TextToken::SkewX(double px, double py, double angle) { Skew(px, py, angle, 0); }

void TextToken::SkewY(double px, double py, double angle) {
  CheckNotNull(kSkewY);
  Skew(px, py, 0, angle);
}

void TextToken::Skew(double px, double py, double angleX, double angleY) {
  CheckNotNull(kSkew);
  CheckFinite({px, py, angleX, angleY}, kSkew);
  if (angleX == 0 && angleY == 0) return;
  Sarn::Transformation next = GetTMCTMCacheRef();
  double ux = 0;
  double uy = 0;
  PivotInTextSpace(next.GetMatrix(), px, py, ux, uy, kSkew);
  next.skewX += angleX;
  next.skewY += angleY;
  KeepTextPivot(next, px, py, ux, uy);
  CommitTransformation(next, kSkew);
}

void TextToken::ShearX(double px, double py, double factor) {
  CheckNotNull(kShearX);
  Shear(px, py, factor, 0);
}

void TextToken::ShearY(double px, double py, double factor) {
  CheckNotNull(kShearY);
  Shear(px, py, 0, factor);
}

void TextToken::Shear(double px, double py, double factorX, double factorY) {
  CheckNotNull(kShear);
  CheckFinite({px, py, factorX, factorY}, kShear);
  if (factorX == 0 && factorY == 0) return;
  Sarn::Transformation next = GetTMCTMCacheRef();
  double ux = 0;
  double uy = 0;
  PivotInTextSpace(next.GetMatrix(), px, py, ux, uy, kShear);
  next.skewX += std::atan(factorY);
  next.skewY += std::atan(factorX);
  KeepTextPivot(next, px, py, ux, uy);
  CommitTransformation(next, kShear);
}

void TextToken::FlattenTransformation() {
  CheckNotNull(kFlattenTransformation);
  GetTMCTMCacheRef().Compose();
}

TextToken::LinePlan TextToken::PlanTMUpdate(const Matrix& target, const char* function) const {
  if (!target.IsFinite()) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "the new matrix would not be finite");
  if (target.IsSingular()) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "the new matrix is singular");
  LinePlan plan = PlanLineExclusion(function);
  const Matrix ctm = GetCTMCacheRef().GetMatrix();
  if (!ctm.IsFinite() || ctm.IsSingular()) {
    throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "the text is placed by a singular matrix");
  }
  Matrix tm = target * ctm.Inverted();
  const Position position = GetPosition();
  // A ' or " moves down one line before it shows its text: its Tm must sit a line above.
  if (StartsLine(IdAt(position))) tm = Translated(0, Replay(position, function).tl, tm);
  if (!tm.IsFinite()) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "the new text matrix would not be finite");
  plan.tmMatrix = tm;
  plan.init = GetTmInitOpRel(position);
  plan.replaceTm = false;
  if (IdAt(plan.init) == Ops::kOperator_Tm) {
    // The Tm can be rewritten when nothing between it and the token positions or shows text.
    plan.replaceTm = true;
    for (Position it = std::next(plan.init); it != position; ++it) {
      const std::int32_t id = IdAt(it);
      if (id >= Ops::kOperator_Td && id <= Ops::kOperator_TJ) {
        plan.replaceTm = false;
        break;
      }
    }
  }
  return plan;
}

void TextToken::ApplyTMUpdate(const LinePlan& plan) {
  ApplyLineExclusion(plan);
  if (plan.replaceTm) {
    GetContent()->ReplaceOperator(plan.init, new Ops::Operator_Tm(plan.tmMatrix));
  } else {
    GetContent()->InsertOperator(GetPosition(), new Ops::Operator_Tm(plan.tmMatrix));
  }
}

void TextToken::CommitTransformation(const Sarn::Transformation& next, const char* function) {
  // Everything that can fail is read and decided first.
  const LinePlan plan = PlanTMUpdate(next.GetMatrix(), function);
  GetContent()->BackupOperator(GetPosition(), Content::kChanged);
  GetTMCTMCacheRef() = next;
  ApplyTMUpdate(plan);
}

void TextToken::UpdateTMOps() {
  CheckNotNull(kUpdateTMOps);
  ApplyTMUpdate(PlanTMUpdate(GetTMCTMCacheRef().GetMatrix(), kUpdateTMOps));
}

// ---- lines and paragraphs ----

TextToken::Position TextToken::GetLineFirstOp() const {
  CheckNotNull(kGetLineFirstOp);
  const auto& list = GetContent()->GetOperators().operators;
  Position result = GetPosition();
  // A ' or " starts its own line.
  if (StartsLine(IdAt(result))) return result;
  if (result == list.begin()) throw Error(ERR_PDF_STRUCTURE, kGetLineFirstOp, __LINE__, 0, "the line has no start");
  for (Position it = std::prev(result);; --it) {
    const std::int32_t id = IdAt(it);
    if ((id >= Ops::kOperator_Td && id <= Ops::kOperator_T_star) || id == Ops::kOperator_BT) return result;
    if (id == Ops::kOperator_Tj || id == Ops::kOperator_TJ) result = it;
    if (StartsLine(id)) return it;
    if (it == list.begin()) throw Error(ERR_PDF_STRUCTURE, kGetLineFirstOp, __LINE__, 0, "the line has no start");
  }
}

TextToken::Position TextToken::GetLineLastOp() const {
  CheckNotNull(kGetLineLastOp);
  const auto& list = GetContent()->GetOperators().operators;
  Position result = GetPosition();
  const auto fail = [] { throw Error(ERR_PDF_STRUCTURE, kGetLineLastOp, __LINE__, 0, "the line has no end"); };
  if (std::next(result) == list.end()) fail();
  for (Position it = std::next(result); it != list.end(); ++it) {
    const std::int32_t id = IdAt(it);
    if ((id >= Ops::kOperator_Td && id <= Ops::kOperator_T_star) || StartsLine(id) || id == Ops::kOperator_ET) {
      return result;
    }
    if (id == Ops::kOperator_Tj || id == Ops::kOperator_TJ) result = it;
    if (std::next(it) == list.end()) fail();
  }
  return result;
}

TextToken::Position TextToken::GetParLastOp() const {
  CheckNotNull(kGetParLastOp);
  const auto& list = GetContent()->GetOperators().operators;
  Position result = GetPosition();
  const auto fail = [] { throw Error(ERR_PDF_STRUCTURE, kGetParLastOp, __LINE__, 0, "the paragraph has no end"); };
  if (std::next(result) == list.end()) fail();
  for (Position it = std::next(result); it != list.end(); ++it) {
    const std::int32_t id = IdAt(it);
    if (id == Ops::kOperator_Tm || id == Ops::kOperator_ET) return result;
    if (IsTextShowingId(id)) result = it;
    if (std::next(it) == list.end()) fail();
  }
  return result;
}

TextToken::LinePlan TextToken::PlanLineExclusion(const char* function) const {
  LinePlan plan;
  const Position position = GetPosition();
  const Position first = GetLineFirstOp();
  const Position lineLast = GetLineLastOp();
  const Position parLast = GetParLastOp();
  if (parLast == position) return plan;

  // The matrix of the line's start, after the move to the next line of a ' or " that
  // begins it.
  const TextState atFirst = Replay(first, function);
  const Matrix start = StartsLine(IdAt(first)) ? Translated(0, -atFirst.tl, atFirst.tlm) : atFirst.tm;
  plan.insertAfter = true;
  if (lineLast == position) {
    plan.afterMatrix = start;
    return plan;
  }
  const Matrix after = Replay(std::next(position), function).tm;
  plan.afterMatrix = after;
  if (lineLast == parLast) return plan;

  // The next line starts from the line matrix, which the inserted Tm sets to `after`:
  // its first positioning operator must make up the difference to `start`.
  double dx = 0;
  double dy = 0;
  LineOffset(start, start.e - after.e, start.f - after.f, dx, dy);
  const auto& list = GetContent()->GetOperators().operators;
  for (Position it = std::next(lineLast); it != list.end(); ++it) {
    const std::int32_t id = IdAt(it);
    if (id == Ops::kOperator_Td) {
      const auto* td = static_cast<const Ops::Operator_Td*>(*it);
      plan.replaceTd = true;
      plan.nextLine = it;
      plan.tdX = td->tx + dx;
      plan.tdY = td->ty + dy;
      break;
    }
    if (id == Ops::kOperator_TD || id == Ops::kOperator_T_star || StartsLine(id)) {
      plan.insertTd = true;
      plan.nextLine = it;
      plan.tdX = dx;
      plan.tdY = dy;
      break;
    }
    if (id == Ops::kOperator_Tm || id == Ops::kOperator_ET || id == Ops::kOperator_BT) break;
  }
  if (!std::isfinite(plan.tdX) || !std::isfinite(plan.tdY) || !plan.afterMatrix.IsFinite()) {
    throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "the text positions would not be finite");
  }
  return plan;
}

void TextToken::ApplyLineExclusion(const LinePlan& plan) {
  Content& content = *GetContent();
  if (plan.insertAfter) content.InsertOperator(std::next(GetPosition()), new Ops::Operator_Tm(plan.afterMatrix));
  if (plan.replaceTd) content.ReplaceOperator(plan.nextLine, new Ops::Operator_Td(plan.tdX, plan.tdY));
  if (plan.insertTd) content.InsertOperator(plan.nextLine, new Ops::Operator_Td(plan.tdX, plan.tdY));
}

void TextToken::ExcludeOpFromLinePar() {
  CheckNotNull(kExcludeOpFromLinePar);
  ApplyLineExclusion(PlanLineExclusion(kExcludeOpFromLinePar));
}

// ---- geometry ----

bool TextToken::IsInside(double x, double y) const {
  CheckNotNull(kIsInside);
  const Rect box = GetTextBox();
  const Matrix m = GetTMCTMCacheRef().GetMatrix();
  if (m.IsSingular()) throw Error(ERR_WRONG_PARAM, kIsInside, __LINE__, 0, "the text is placed by a singular matrix");
  double u = 0;
  double v = 0;
  m.Inverted().Apply(x, y, u, v);
  return u >= box.x1 && u <= box.x2 && v >= box.y1 && v <= box.y2;
}

void TextToken::GetBoundingRectangle(Rect& rect) const {
  CheckNotNull(kGetBoundingRectangle);
  rect = BoxBounds(GetTMCTMCacheRef().GetMatrix(), GetTextBox());
}

void TextToken::GetBoundingArea(Rect& rect, Matrix& matrix) const {
  CheckNotNull(kGetBoundingArea);
  const Sarn::Transformation t = GetTMCTMCacheRef();
  matrix = t.ToMatrix();
  rect = BoxBounds(t.GetMatrixPart(), GetTextBox());
}

}  // namespace Velmora::Mosk::DAL
