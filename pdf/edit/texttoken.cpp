/*
 * Works out the text state, matrix and box of one text-showing operator. Spacing, scaling, leading
 * and font come from the last operator that set them, found through a cache kept in the content.
 * Replay starts at the nearest BT or Tm and runs the operators up to the token to get its text
 * matrix, which the constructor multiplies by the CTM and caches in the operator. The geometry
 * methods then map the box measured in text space through that cached matrix.
 */
#include "pdf/edit/texttoken.h"

// The text token's construction, the text state and matrices read back from the page, and its
// measured box. The edits that rewrite the text positioning stand in texttoken_edit.cpp.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pdf/content/graphicsstatewalk.h"
#include "pdf/content/operator_graphics.h"
#include "pdf/content/operator_text.h"
#include "pdf/core/core.h"
#include "pdf/core/pagetree.h"
#include "pdf/edit/texttokensupport.h"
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

// Adjacent string literals are joined by the compiler, so each constant is one plain string.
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
constexpr const char* kTexttokenIsInside = TEXT_TOKEN_NAME("IsInside");
constexpr const char* kTexttokenGetBoundingRectangle = TEXT_TOKEN_NAME("GetBoundingRectangle");
constexpr const char* kTexttokenGetBoundingArea = TEXT_TOKEN_NAME("GetBoundingArea");
#undef TEXT_TOKEN_NAME

using TextTokenSupport::IdAt;
using TextTokenSupport::IsTextShowingId;
using TextTokenSupport::StartsLine;
using TextTokenSupport::Translated;

Rect BoxBounds(const Matrix& m, const Rect& box) {
  // The corners go round the box and each is mapped by itself, because under a rotation or skew
  // any of the four may be the outermost one.
  const double xs[4] = {box.x1, box.x2, box.x2, box.x1};
  const double ys[4] = {box.y1, box.y1, box.y2, box.y2};
  Rect rect;
  for (int i = 0; i < 4; ++i) {
    double x = 0;
    double y = 0;
    m.Apply(xs[i], ys[i], x, y);
    // The first corner sets all four limits, so the starting contents of rect do not matter.
    if (i == 0 || x < rect.x1) rect.x1 = x;
    if (i == 0 || x > rect.x2) rect.x2 = x;
    if (i == 0 || y < rect.y1) rect.y1 = y;
    if (i == 0 || y > rect.y2) rect.y2 = y;
  }
  return rect;
}

}  // namespace

TextToken::TextToken(std::shared_ptr<Core> core, std::shared_ptr<Content> content, Position position)
    : PathToken(std::move(core), std::move(content), position, kText) {
  IsNull();  // a missing operator is ERR_INCONSISTENCY
  const std::int32_t id = (*position)->GetId();
  // This check has to come before the cast below, which is valid for text-showing operators only.
  if (!IsTextShowingId(id)) throw Error(ERR_WRONG_PARAM, kTextToken, __LINE__, id, "the operator shows no text");
  auto* op = static_cast<Ops::TextShowingOperator*>(*position);
  // The product is computed once per operator; a further token on the same operator skips the
  // replay.
  if (op->tmCtmCacheValid) return;
  // Text space is mapped by the text matrix first and by the CTM second, so the order of the
  // factors matters.
  const Matrix m = GetTm() * GetCTMCacheRef().GetMatrix();
  // The check precedes the assignment, so a matrix that is not finite is never marked valid in the
  // cache.
  if (!m.IsFinite()) throw Error(ERR_PDF_SYNTAX, kTextToken, __LINE__, 0, "the text matrix is not finite");
  op->tmCtmCache.SetMatrix(m);
  op->tmCtmCacheValid = true;
}

// ---- text state ----

namespace {

// The setters of the text-state parameters for every operator of a content, each found by
// one forward pass over the list when first asked for: measuring every text run of a page
// walks back from each run to the setter of its spacing, scaling and font, which is the
// start of the list for a parameter the page never sets. Kept in the content while neither
// the list nor the document changes.
struct SetterCache {
  // These two stamps record the state the cache was built in. The positions stored below are list
  // iterators, so a cache from before an edit must not be used.
  std::uint64_t changeCount = 0;
  std::uint64_t documentStamp = 0;
  // Each operator's place in the list, by the address of its list entry.
  std::unordered_map<const Ops::Operator* const*, std::size_t> places;
  // For each parameter, the setter in force at every place in the list, indexed by the numbers in
  // places.
  std::unordered_map<std::uint64_t, std::vector<Token::Position>> setters;
  // Parameters whose pass failed (a gs it could not look up): those are walked for.
  std::unordered_set<std::uint64_t> walked;
};

// The operator at or before `position` that last set `parameter`, at the position's level.
Token::Position FindSetter(const Content& content, Token::Position position, std::uint64_t parameter) {
  // The const is cast away to get positions of the list's ordinary iterator type; nothing is
  // changed through it.
  auto& list = const_cast<Content&>(content).GetOperators().operators;
  const auto resources = [&content]() { return content.GetResources(); };
  const auto walk = [&] {
    return Walk::FindParamChangingOp(list, position, parameter, resources, &MapGSNameToGS);
  };
  // The end position has no entry whose address could be looked up, so it is always walked for.
  if (position == list.end()) return walk();
  // This is a reference to the content's own slot, so the assignment below stores the new cache
  // there. The cast from void is unchecked, so the slot must hold nothing but a SetterCache.
  std::shared_ptr<void>& slot = content.GetTokenCache();
  auto cache = std::static_pointer_cast<SetterCache>(slot);
  // Either stamp differing is enough to start afresh. The document's stamp counts as well because
  // a gs is resolved through resources, which can change while the operator list does not.
  if (!cache || cache->changeCount != content.GetChangeCount() ||
      cache->documentStamp != content.GetDocumentChangeStamp()) {
    cache = std::make_shared<SetterCache>();
    cache->changeCount = content.GetChangeCount();
    cache->documentStamp = content.GetDocumentChangeStamp();
    cache->places.reserve(list.size());
    std::size_t place = 0;
    // The key is the address of the list entry and not the operator pointer in it, so the position
    // alone is enough to find its place.
    for (auto it = list.begin(); it != list.end(); ++it) cache->places.emplace(&*it, place++);
    slot = cache;
  }
  if (cache->walked.count(parameter) != 0) return walk();
  auto found = cache->setters.find(parameter);
  if (found == cache->setters.end()) {
    try {
      found = cache->setters
                  .emplace(parameter, Walk::FindParamChangingOps(list, parameter, resources, &MapGSNameToGS))
                  .first;
    } catch (const Error&) {
      // Remembering the failure saves repeating a full pass that would fail again. The walk may
      // still succeed, as it need not reach the gs that stopped the pass.
      cache->walked.insert(parameter);
      return walk();
    }
  }
  const auto place = cache->places.find(&*position);
  // A position missing from the map, or beyond the recorded setters, is answered by the walk
  // instead of an index out of range.
  if (place == cache->places.end() || place->second >= found->second.size()) return walk();
  return found->second[place->second];
}

}  // namespace

double TextToken::GetTcRel(Position position, Position& setter) const {
  CheckNotNull(kGetTcRel);
  // The search includes the operator at position itself. Passing the token's own position
  // therefore lets a " operator report the spacing it sets for its own string.
  setter = FindSetter(*GetContent(), position, Walk::kParamCharSpacing);
  if (setter == GetContent()->GetOperators().operators.end()) return kDefaultCharSpacing;
  // Two kinds of operator set this value and keep it in different fields; once " is ruled out, the
  // setter is cast to Tc.
  if (IdAt(setter) == Ops::kOperator_DoubleQuote) return static_cast<const Ops::Operator_DoubleQuote*>(*setter)->characterSpacing;
  return static_cast<const Ops::Operator_Tc*>(*setter)->charSpacing;
}

double TextToken::GetTwRel(Position position, Position& setter) const {
  CheckNotNull(kGetTwRel);
  setter = FindSetter(*GetContent(), position, Walk::kParamWordSpacing);
  if (setter == GetContent()->GetOperators().operators.end()) return kDefaultWordSpacing;
  // As with character spacing, " carries its own word spacing, and any other setter is read as a
  // Tw.
  if (IdAt(setter) == Ops::kOperator_DoubleQuote) return static_cast<const Ops::Operator_DoubleQuote*>(*setter)->wordSpacing;
  return static_cast<const Ops::Operator_Tw*>(*setter)->wordSpacing;
}

double TextToken::GetThRel(Position position, Position& setter) const {
  CheckNotNull(kGetThRel);
  setter = FindSetter(*GetContent(), position, Walk::kParamHorizontalScaling);
  if (setter == GetContent()->GetOperators().operators.end()) return kDefaultHorizontalScaling;
  // The result is a percentage, so users of it divide by 100.
  return static_cast<const Ops::Operator_Tz*>(*setter)->horizontalScaling;
}

double TextToken::GetTlRel(Position position, Position& setter) const {
  CheckNotNull(kGetTlRel);
  setter = FindSetter(*GetContent(), position, Walk::kParamLeading);
  if (setter == GetContent()->GetOperators().operators.end()) return kDefaultLeading;
  // TD sets the leading to the negative of its vertical move: "0 -14 TD" gives a leading of 14.
  if (IdAt(setter) == Ops::kOperator_TD) return -static_cast<const Ops::Operator_TD*>(*setter)->ty;
  return static_cast<const Ops::Operator_TL*>(*setter)->leading;
}

double TextToken::GetTh() const {
  CheckNotNull(kGetTh);
  const auto& list = GetContent()->GetOperators().operators;
  Position setter;
  // An operator that opens the list has no predecessor, and std::prev on it would be invalid.
  if (GetPosition() == list.begin()) return kDefaultHorizontalScaling;
  return GetThRel(std::prev(GetPosition()), setter);
}

// Finds the font and returns its size. The setter is either a Tf, which names a font in the
// resources, or a gs, whose graphics state holds the font and size as a pair.
double TextToken::GetFontInfoRel(Position position, FontPtr& font, Position& setter) const {
  CheckNotNull(kGetFontInfoRel);
  const Content& content = *GetContent();
  setter = FindSetter(content, position, Walk::kParamFont);
  // PDF has no default font, so unlike the spacings this is an error and not a fallback value.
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
  // The list is tested before its first element is read, since a graphics state need not contain a
  // font.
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
  // With no operator before the token there can be no font, which is the same error as a search
  // that finds none.
  if (GetPosition() == list.begin()) throw Error(ERR_PDF_SYNTAX, kGetFontInfo, __LINE__, 0, "no font is in force");
  return GetFontInfoRel(std::prev(GetPosition()), font, setter);
}

TextToken::Position TextToken::GetTmInitOpRel(Position position) const {
  CheckNotNull(kGetTmInitOpRel);
  auto& list = GetContent()->GetOperators().operators;
  if (list.empty()) throw Error(ERR_PDF_STRUCTURE, kGetTmInitOpRel, __LINE__, 0, "the content is empty");
  // The end position holds no operator, so the search starts from the last one; the check for an
  // empty list above makes this step valid.
  if (position == list.end()) --position;
  for (;; --position) {
    const std::int32_t id = IdAt(position);
    if (id == Ops::kOperator_BT || id == Ops::kOperator_Tm) return position;
    // The start of the list is tested after the operator there has been examined, so a BT that
    // opens the content is found and the position never moves before the first entry.
    if (position == list.begin()) {
      throw Error(ERR_PDF_STRUCTURE, kGetTmInitOpRel, __LINE__, 0, "the text has no BT or Tm before it");
    }
  }
}

// Moves tm past a string, one character code at a time. With a width of 0.5, size 12, character
// spacing 1 and scaling 100, a horizontal code advances by (0.5 * 12 + 1) * 100 / 100 = 7. Scaling
// affects horizontal writing only.
void TextToken::AdvanceTm(Matrix& tm, std::string_view text, bool horizontal, Helpers::BasicFont& helper,
                          double tfs, double tc, double tw, double th) {
  double advance = 0;
  while (!text.empty()) {
    // At least one byte is consumed each round, or a code size of zero would loop for ever, and
    // never more than remain, so a truncated last code ends the string.
    std::size_t n = static_cast<std::size_t>(std::max<std::int32_t>(1, helper.GetCharCodeSize(text)));
    n = std::min(n, text.size());
    const std::string_view code = text.substr(0, n);
    // PDF applies word spacing to the single-byte code 32 only; a space inside a longer code gets
    // none.
    const double spacing = n == 1 && code[0] == ' ' ? tw : 0;
    const double w = helper.GetWidth(code);
    advance += horizontal ? (w * tfs + tc + spacing) * th / 100 : w * tfs + tc + spacing;
    text.remove_prefix(n);
  }
  tm = horizontal ? Translated(advance, 0, tm) : Translated(0, advance, tm);
}

// Rebuilds the text state in force just before position. It takes the parameters as they stand at
// the nearest BT or Tm, then applies each operator after that in list order. The operator at
// position is not applied, so callers account for its own effect.
TextToken::TextState TextToken::Replay(Position position, const char* function) const {
  const Content& content = *GetContent();
  auto& list = const_cast<Content&>(content).GetOperators().operators;
  const Position init = GetTmInitOpRel(position);
  if (init == position) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "the position starts a text matrix");

  TextState s;
  // After a Tm, both the text matrix and the line matrix equal its operand; after a BT they keep
  // the values TextState starts with.
  if (IdAt(init) == Ops::kOperator_Tm) s.tm = s.tlm = static_cast<const Ops::Operator_Tm*>(*init)->matrix;
  Position setter;
  // Spacing, scaling and leading outlive a text object, so their setters may stand long before its
  // BT.
  s.tc = GetTcRel(init, setter);
  s.tw = GetTwRel(init, setter);
  s.th = GetThRel(init, setter);
  s.tl = GetTlRel(init, setter);
  // A text object may set its font only after its BT: the replay then starts without one
  // and fails only if text is shown before a font is set.
  if (FindSetter(content, init, Walk::kParamFont) != list.end()) s.tfs = GetFontInfoRel(init, s.font, setter);

  ResourcePtr resources = content.GetResources();
  Helpers::Fonts& fonts = GetCore()->GetFonts();
  // The size, helper and writing direction all follow the font, so they are renewed together here.
  // A stale helper would measure later strings with the wrong widths.
  const auto useFont = [&](const FontPtr& font, double size) {
    s.font = font;
    s.tfs = size;
    s.helper = fonts.CacheFont(font);
    s.horizontal = s.helper->IsHorizontal();
  };
  if (s.font.IsNotNull()) useFont(s.font, s.tfs);
  const auto needFont = [&]() {
    // The helper is empty until a font has been set, so each showing operator calls this before
    // dereferencing it.
    if (!s.helper) throw Error(ERR_PDF_SYNTAX, function, __LINE__, 0, "text is shown before a font is set");
  };
  // A new line is counted from the start of the current line and not from where the last string
  // ended, which is why the line matrix moves and the text matrix is reset to it.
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
        // A graphics state without a font leaves the present one in force.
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
        // A name not found in the resources leaves the previous font and size unchanged.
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
        // TD acts as a TL followed by a Td, so the leading it sets also governs later T* and '
        // operators: "0 -14 TD" moves down 14 and makes each following T* do the same.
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
        // The line move comes before the string, so the advance is counted from the new line's
        // start.
        nextLine();
        AdvanceTm(s.tm, static_cast<const Ops::Operator_SingleQuote*>(op)->text, s.horizontal, *s.helper, s.tfs,
                  s.tc, s.tw, s.th);
        break;
      case Ops::kOperator_DoubleQuote: {
        needFont();
        const auto* dq = static_cast<const Ops::Operator_DoubleQuote*>(op);
        // Both spacings are stored in the state before the string is measured, and they stay in
        // force for the operators after it.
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
            // Numbers in a TJ are thousandths of the font size and are subtracted: 250 at size 12
            // and scaling 100 moves by -250 / 1000 * 12 = -3, back towards the start.
            s.tm = s.horizontal ? Translated(-element.number / 1000 * s.tfs * s.th / 100, 0, s.tm)
                                : Translated(0, -element.number / 1000 * s.tfs, s.tm);
          } else {
            AdvanceTm(s.tm, element.text, s.horizontal, *s.helper, s.tfs, s.tc, s.tw, s.th);
          }
        }
        break;
      // Other operators leave this state alone. BT and Tm cannot turn up here, as the replay
      // starts at the last one before position.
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

// Measures the token's string in text space, with the start of the text at the origin. It does not
// use the text matrix; callers map the box themselves.
Rect TextToken::GetTextBox() const {
  const Position position = GetPosition();
  Position setter;
  // The spacings are looked up at the token itself, so that a " measures with its own values.
  // Scaling and font are looked up before it, since no text-showing operator sets them.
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
  // Each string is measured from a fresh matrix, so its translation is the advance of that string
  // alone.
  const auto measure = [&](std::string_view text) {
    Matrix m;
    AdvanceTm(m, text, horizontal, *helper, tfs, tc, tw, th);
    advance += horizontal ? m.e : m.f;
  };
  if (tj) {
    for (const auto& element : tj->elements) {
      if (element.isNumber) {
        // This is the same adjustment as in Replay. The two must agree, or the box would end
        // somewhere other than where the next string starts.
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
    // The minimum and maximum keep the box in order when the advance or the size is negative. An
    // advance of 40 at size 12 gives 0 to 40 by 0 to 12; a size of -12 gives -12 to 0 in height.
    box.x2 = std::max(0.0, advance);
    box.y1 = std::min(0.0, tfs);
    box.y2 = std::max(0.0, tfs);
  } else {
    // Vertical glyphs are centred on the writing line and advance downwards (a negative
    // displacement) from the start: one font size wide, as long as the displacement.
    const double half = std::fabs(tfs) / 2;
    // At size 12 with an advance of -30 the box runs from -6 to 6 across and from -30 to 0 down.
    box.x1 = -half;
    box.x2 = half;
    box.y1 = std::min(0.0, advance);
    box.y2 = std::max(0.0, advance);
  }
  return box;
}

// ---- geometry ----

bool TextToken::IsInside(double x, double y) const {
  CheckNotNull(kTexttokenIsInside);
  const Rect box = GetTextBox();
  const Matrix m = GetTMCTMCacheRef().GetMatrix();
  if (m.IsSingular())
    throw Error(ERR_WRONG_PARAM, kTexttokenIsInside, __LINE__, 0, "the text is placed by a singular matrix");
  double u = 0;
  double v = 0;
  // The page point is taken back into text space, where the box is upright, so rotated text is
  // tested against its true outline and not its page bounds. Points on the edges count as inside.
  m.Inverted().Apply(x, y, u, v);
  return u >= box.x1 && u <= box.x2 && v >= box.y1 && v <= box.y2;
}

void TextToken::GetBoundingRectangle(Rect& rect) const {
  CheckNotNull(kTexttokenGetBoundingRectangle);
  rect = BoxBounds(GetTMCTMCacheRef().GetMatrix(), GetTextBox());
}

void TextToken::GetBoundingArea(Rect& rect, Matrix& matrix) const {
  CheckNotNull(kTexttokenGetBoundingArea);
  // Both results come from one copy of the transformation. The matrix of its components goes to
  // the caller, while its matrix part shapes the box, so the rectangle has to be mapped by the
  // returned matrix to land on the page.
  const Sarn::Transformation t = GetTMCTMCacheRef();
  matrix = t.ToMatrix();
  rect = BoxBounds(t.GetMatrixPart(), GetTextBox());
}

}  // namespace Velmora::Mosk::DAL
