// Overprinting: a glyph drawn over characters already placed (bold by drawing twice, shadows,
// accents drawn apart from their letters, underscores and hyphens drawn over words, text over
// text) is compared with the current token and the tokens before it before the token decision
// sees it. It may be dropped (its font taking the character's place), merged into a character,
// inserted between two, blank the token under it, or make the token it joins an overlay of an
// earlier token; overlays are resolved when they are finished.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/document/document.h"
#include "engine/layout/charnormalise.h"
#include "engine/layout/fonttracker.h"
#include "engine/layout/tokenizer.h"

namespace Velmora::Tolk {

// The tokens the walk has left behind it, in the order of the previousKept chain (oldest
// first), and per cell of the page the positions of the tokens whose box meets it. Only a
// token whose box meets the glyph's start (x to x + width / 2) and reaches from above the
// glyph's baseline down to within half its height of it can stand under the glyph, and only a
// lone '*' may lie further up; every other token is passed over by the walk's first steps. The
// few newest tokens of the chain are walked directly: finishing a token may still move or join
// them. A token whose box or text changes later is entered again as it now is; entries that no
// longer fit only cost a visit, since every visited token is tested in full.
struct OverprintIndex {
  static constexpr double kTurnPi = 3.14159265359;
  static constexpr double kCell = 16;
  // Tokens over more cells than this, or without a finite box, are visited always.
  static constexpr std::int64_t kWideCells = 256;
  // Coordinates beyond this are not put in cells.
  static constexpr double kFar = 1e7;
  // Chain tokens this close to the current token stay out of the index.
  static constexpr std::size_t kRecent = 4;

  std::vector<Token*> chain;
  std::unordered_map<const Token*, std::uint32_t> position;
  std::unordered_map<std::int64_t, std::vector<std::uint32_t>> cells;
  // Visited always: tokens too large or without a finite box, and lone '*' tokens.
  std::vector<std::uint32_t> always;
  // The same for rotated glyphs, which meet a token only at the place of one of its characters
  // measured along the token's rotation (within a degree); the cells hold the box of those
  // places.
  std::unordered_map<std::int64_t, std::vector<std::uint32_t>> turnedCells;
  std::vector<std::uint32_t> turnedAlways;
  // Scratch of one query.
  std::vector<std::uint32_t> found;
  std::vector<Token*> recent;

  static std::int64_t Key(std::int64_t column, std::int64_t row) {
    return column * (std::int64_t(1) << 22) + row;
  }
  // The cells of [x0, x1] x [y0, y1]; false when there are too many or the span is not finite.
  static bool Span(double x0, double x1, double y0, double y1, std::int64_t (&out)[4]) {
    for (const double v : {x0, x1, y0, y1}) {
      if (!std::isfinite(v) || std::fabs(v) > kFar) return false;
    }
    out[0] = static_cast<std::int64_t>(std::floor(std::min(x0, x1) / kCell));
    out[1] = static_cast<std::int64_t>(std::floor(std::max(x0, x1) / kCell));
    out[2] = static_cast<std::int64_t>(std::floor(std::min(y0, y1) / kCell));
    out[3] = static_cast<std::int64_t>(std::floor(std::max(y0, y1) / kCell));
    return (out[1] - out[0] + 1) * (out[3] - out[2] + 1) <= kWideCells;
  }

  static void Fill(std::unordered_map<std::int64_t, std::vector<std::uint32_t>>& map,
                   const std::int64_t (&span)[4], std::uint32_t at) {
    for (std::int64_t c = span[0]; c <= span[1]; ++c) {
      for (std::int64_t r = span[2]; r <= span[3]; ++r) map[Key(c, r)].push_back(at);
    }
  }
  void Enter(std::uint32_t at) {
    const Token& t = *chain[at];
    if (t.text == u"*") always.push_back(at);
    std::int64_t span[4];
    if (t.top <= t.baseline && Span(t.left, t.gapRight, t.top, t.baseline, span)) {
      Fill(cells, span, at);
    } else {
      always.push_back(at);
    }
    EnterTurned(at);
  }
  void EnterTurned(std::uint32_t at) {
    const Token& t = *chain[at];
    if (t.charX.empty()) return;
    double s0 = 0, s1 = 0;
    for (std::size_t i = 0; i < t.charX.size(); ++i) {
      const double along = double(t.charX[i]) - t.left;
      s0 = i == 0 ? along : std::min(s0, along);
      s1 = i == 0 ? along : std::max(s1, along);
    }
    // A glyph's rotation differs from the token's by at most a degree, in whole degrees.
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool first = true;
    for (std::int64_t r = std::int64_t(t.rotation) - 1; r <= std::int64_t(t.rotation) + 1; ++r) {
      const double a = double(r) * kTurnPi / 180;
      for (const double along : {s0, s1}) {
        const double px = t.left + std::cos(a) * along, py = t.baseline - std::sin(a) * along;
        x0 = first ? px : std::min(x0, px);
        x1 = first ? px : std::max(x1, px);
        y0 = first ? py : std::min(y0, py);
        y1 = first ? py : std::max(y1, py);
        first = false;
      }
    }
    // Rounding of the places between the two ends.
    const double slack = 1e-3 * (1 + std::fabs(s0) + std::fabs(s1));
    std::int64_t span[4];
    if (Span(x0 - slack, x1 + slack, y0 - slack, y1 + slack, span)) {
      Fill(turnedCells, span, at);
    } else {
      turnedAlways.push_back(at);
    }
  }
  void Append(Token* token) {
    const auto at = static_cast<std::uint32_t>(chain.size());
    chain.push_back(token);
    position[token] = at;
    Enter(at);
  }
  // A token of the index whose box or text may have changed.
  void Touch(const Token* token) {
    const auto it = position.find(token);
    if (it != position.end()) Enter(it->second);
  }
  // The positions of the tokens that may stand under a glyph at x, y of the given width and
  // height, newest first; false when the glyph's span is too large to ask (every token is then
  // visited).
  bool Query(double x, double y, double width, double height) {
    std::int64_t span[4];
    found.clear();
    return Span(x, x + 0.5 * width, y - 0.51 * height, y, span) && Collect(cells, always, span);
  }
  // The same for a rotated glyph at x, y of the given height.
  bool QueryTurned(double x, double y, double height) {
    const double reach = 0.1 * (std::fabs(height) + 1) + 1e-3;
    std::int64_t span[4];
    found.clear();
    return Span(x - reach, x + reach, y - reach, y + reach, span) && Collect(turnedCells, turnedAlways, span);
  }
  bool Collect(const std::unordered_map<std::int64_t, std::vector<std::uint32_t>>& map,
               const std::vector<std::uint32_t>& extra, const std::int64_t (&span)[4]) {
    for (std::int64_t c = span[0]; c <= span[1]; ++c) {
      for (std::int64_t r = span[2]; r <= span[3]; ++r) {
        const auto it = map.find(Key(c, r));
        if (it != map.end()) found.insert(found.end(), it->second.begin(), it->second.end());
      }
    }
    found.insert(found.end(), extra.begin(), extra.end());
    std::sort(found.begin(), found.end(), std::greater<>());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return true;
  }
  // Brings the index up to the chain behind `current` and leaves in `recent` the newest
  // tokens, which the walk visits directly.
  void Follow(Token* current) {
    recent.clear();
    Token* anchor = chain.empty() ? nullptr : chain.back();
    Token* t = current->previousKept;
    while (t && t != anchor) {
      recent.push_back(t);
      t = t->previousKept;
    }
    if (t != anchor) {
      // The chain no longer ends in the index's newest token: the index is built anew.
      *this = OverprintIndex();
      for (Token* k = current->previousKept; k; k = k->previousKept) recent.push_back(k);
    }
    while (recent.size() > kRecent) {
      Append(recent.back());
      recent.pop_back();
    }
  }
};

namespace {

constexpr std::size_t kOverprintMaxChars = 999;
constexpr float kOverprintOffPage = -100000.0f;
constexpr double kOverprintPi = 3.14159265359;

double OverprintHeight(const Token& t) { return double(t.baseline) - t.top; }

bool OverprintHas(const std::u16string& text, char16_t c) { return text.find(c) != std::u16string::npos; }

void OverprintSetApart(Token& t) {
  t.isApart = true;
  t.isBlank = true;
  t.isSelected = false;
}

// The composed letter of a base and a grave, acute or circumflex accent; 0 when the pair is
// not one of them.
char16_t OverprintFrenchAccent(char16_t base, char16_t accent) {
  static constexpr char16_t kBases[] = u"AEIOUaeiou";
  static constexpr char16_t kComposed[10][3] = {
      {0xC0, 0xC1, 0xC2}, {0xC8, 0xC9, 0xCA}, {0xCC, 0xCD, 0xCE}, {0xD2, 0xD3, 0xD4}, {0xD9, 0xDA, 0xDB},
      {0xE0, 0xE1, 0xE2}, {0xE8, 0xE9, 0xEA}, {0xEC, 0xED, 0xEE}, {0xF2, 0xF3, 0xF4}, {0xF9, 0xFA, 0xFB}};
  int column;
  switch (accent) {
    case 0x0060:
      column = 0;
      break;
    case 0x00B4:
      column = 1;
      break;
    case 0x005E:
    case 0x02C6:
      column = 2;
      break;
    default:
      return 0;
  }
  for (int i = 0; i < 10; ++i) {
    if (kBases[i] == base) return kComposed[i][column];
  }
  return 0;
}

}  // namespace

std::int32_t Tokenizer::PositionClass(char16_t code, const Token& t, double y, double height) {
  if (t.isBlank || t.text.empty()) return 0;
  const double h = OverprintHeight(t);
  const bool v = code == u'-' ? y - 0.51 * height < t.baseline : y - height / 2 < t.baseline - 0.15 * h;
  if (v) {
    const double k = code == u'_' ? std::min(0.4 * height, 7.0) : std::min(height / 2, 7.0);
    const bool w = code == u'_' ? t.top + 0.1 * h < y - k : t.top + 0.15 * h < y - k;
    const bool clear = t.top + 0.1 * h < y - std::min(0.3 * height, 7.0);
    const bool low = t.baseline - 0.6 * h < y - 0.15 * height;
    // The text is read only when the answer depends on it.
    if (w || clear || low) {
      const bool hasHyphen = OverprintHas(t.text, u'-');
      if ((hasHyphen && w) || (!hasHyphen && clear) || (low && !OverprintHas(t.text, u'_'))) return 1;
    }
  }
  // Below the middle of a lone '*' that reaches down to the glyph: a large star under it. A
  // glyph wholly below the star (the next line of a list of '*' bullets) is not on it.
  if (t.text.size() == 1 && t.text[0] == u'*' && (double(t.top) + t.baseline) / 2 < y - 0.85 * height &&
      y - height < t.baseline)
    return 2;
  return 0;
}

void Tokenizer::BlankUnderscoreChain(Token* start, char16_t code, double x, double y) {
  double edge = x;
  for (Token* t = start; t; t = t->previousKept) {
    if (t->text.empty() || std::fabs(t->textRight - edge) > 1 || std::fabs(t->baseline - y) > 1 ||
        t->text.front() != code)
      break;
    const double left = t->left;
    if (std::all_of(t->text.begin(), t->text.end(), [code](char16_t c) { return c == code; })) {
      t->isBlank = true;
      t->isSelected = false;
      t->left = t->right = t->textRight = t->top = t->baseline = kOverprintOffPage;
    }
    edge = left;
  }
}

Tokenizer::Overprint Tokenizer::DetectOverprint(const GlyphParameters& glyph, const GlyphFacts& facts,
                                                Token*& overlaid) {
  overlaid = nullptr;
  const Options& options = document->GetOptions();
  if (!currentToken || !options.GetEliminateOverlapped()) return Overprint::kDecide;
  // A right-to-left mark is drawn over its letter on purpose; it joins the token.
  if (IsRightToLeftCombiningMark(glyph.code)) return Overprint::kDecide;
  if (glyph.rotation != 0) return OverprintRotated(glyph, facts);
  if (glyph.fromOcr && glyph.code != u'-') return Overprint::kDecide;

  const double x = glyph.x, w = glyph.width;
  Token* const current = currentToken;
  // One token against the glyph: the steps that decide whether it takes part, then the search.
  const auto visit = [&](Token* t, bool& done) -> Overprint {
    done = false;
    if (t->isBlank || t->text.size() > kOverprintMaxChars || x + 0.5 * w < t->left) return Overprint::kDecide;
    const bool isCurrent = t == current;
    const double m = std::min(double(t->charWidth), w);
    // The token reaches well past the glyph's start, or it is the current token and its last
    // character stands where the glyph does.
    const auto lastNear = [&](double share) {
      return isCurrent && !t->text.empty() && std::fabs(double(t->charX.back()) - x) < share * w;
    };
    bool reaches;
    if (t->gapRight > x + 0.8 * m) {
      reaches = true;
    } else if (t->gapRight > x + 0.6 * m) {
      reaches = lastNear(0.2);
    } else if (t->gapRight <= x + 0.6 * m) {
      reaches = lastNear(0.1);
    } else {
      reaches = false;
    }
    if (!reaches) return Overprint::kDecide;
    const std::int32_t c = PositionClass(glyph.code, *t, glyph.y, glyph.height);
    if (!(c == 1 || (c == 2 && !isCurrent))) return Overprint::kDecide;
    if (!isCurrent && !(t->averageHeight > 2 && t->averageHeight < 1000)) return Overprint::kDecide;
    const bool spaceOver = glyph.code == u' ' && (!isCurrent || x + w < t->gapRight - 0.2 * t->charWidth) &&
                           !(options.GetEliminateOverlappedLater() && t == current->overlaidToken);
    if (glyph.fromOcr || spaceOver || w > 100) {
      done = true;
      return Overprint::kDrop;
    }
    return isCurrent ? OverprintCurrent(t, glyph, facts, done)
                     : OverprintEarlier(t, glyph, facts, c, overlaid, done);
  };

  bool done = false;
  Overprint result = visit(current, done);
  if (done) {
    // The current token's text may have changed under what token creation knows of it.
    numberToken = nullptr;
    dotRunToken = nullptr;
    return result;
  }

  if (overprintWithoutIndex) {
    for (Token* t = current->previousKept; t; t = t->previousKept) {
      result = visit(t, done);
      if (done) return result;
    }
    return Overprint::kDecide;
  }
  // The chain behind the current token: its newest tokens directly, then those of the index
  // that may meet the glyph, newest first.
  if (!overprintIndex) overprintIndex = std::make_shared<OverprintIndex>();
  OverprintIndex& index = *overprintIndex;
  index.Follow(current);
  // Visits change tokens, never the index's lists.
  for (Token* r : index.recent) {
    result = visit(r, done);
    if (done) return result;
  }
  if (!index.Query(x, glyph.y, w, glyph.height)) {
    for (std::size_t i = index.chain.size(); i-- > 0;) {
      result = visit(index.chain[i], done);
      if (done) return result;
    }
    return Overprint::kDecide;
  }
  for (const std::uint32_t at : index.found) {
    result = visit(index.chain[at], done);
    if (done) return result;
  }
  return Overprint::kDecide;
}

Tokenizer::Overprint Tokenizer::OverprintRotated(const GlyphParameters& glyph, const GlyphFacts& facts) {
  if (glyph.fromOcr) return Overprint::kDecide;
  const double a = glyph.rotation * kOverprintPi / 180;
  const double cosA = std::cos(a), sinA = std::sin(a);
  Token* const current = currentToken;
  const auto visit = [&](Token* t) {
    if (!(t == current || (t->isBlank && t->isApart))) return false;
    const double h = OverprintHeight(*t);
    if (std::abs(std::int64_t(t->rotation) - glyph.rotation) > 1 || !(std::fabs(h - glyph.height) < 1) ||
        t->text.empty() || t->text.size() > kOverprintMaxChars)
      return false;
    for (std::size_t i = 0; i < t->text.size(); ++i) {
      if (t->text[i] != glyph.code) continue;
      const double along = double(t->charX[i]) - t->left;
      const double px = t->left + cosA * along, py = t->baseline - sinA * along;
      if (std::fabs(px - glyph.x) < 0.1 * h && std::fabs(py - glyph.y) < 0.1 * h) {
        t->charFonts[i] = facts.fontIndex;
        return true;
      }
    }
    return false;
  };
  if (visit(current)) return Overprint::kDrop;
  if (overprintWithoutIndex) {
    for (Token* t = current->previousKept; t; t = t->previousKept) {
      if (visit(t)) return Overprint::kDrop;
    }
    return Overprint::kDecide;
  }
  if (!overprintIndex) overprintIndex = std::make_shared<OverprintIndex>();
  OverprintIndex& index = *overprintIndex;
  index.Follow(current);
  for (Token* r : index.recent) {
    if (visit(r)) return Overprint::kDrop;
  }
  if (!index.QueryTurned(glyph.x, glyph.y, glyph.height)) {
    for (std::size_t i = index.chain.size(); i-- > 0;) {
      if (visit(index.chain[i])) return Overprint::kDrop;
    }
    return Overprint::kDecide;
  }
  for (const std::uint32_t at : index.found) {
    if (visit(index.chain[at])) return Overprint::kDrop;
  }
  return Overprint::kDecide;
}

Tokenizer::Overprint Tokenizer::OverprintEarlier(Token* t, const GlyphParameters& glyph,
                                                 const GlyphFacts& facts, std::int32_t positionClass,
                                                 Token*& overlaid, bool& done) {
  const Options& options = document->GetOptions();
  const double x = glyph.x, y = glyph.y, w = glyph.width, sg = facts.wholeSize;
  const char16_t code = glyph.code;
  Token* const current = currentToken;
  const double sT = std::clamp(std::trunc(t->averageHeight), 0.0, 1000.0);
  if ((sT >= 71 && sT <= 999 && sg < sT - 2) || positionClass == 2) {
    // Large text under the glyph.
    OverprintSetApart(*t);
    return Overprint::kDecide;
  }
  done = true;
  if (options.GetEliminateOverlappedLater() &&
      (t->right - x > 1.2 * t->charWidth ||
       (t == current->overlaidToken && t->right - x > 0.1 * t->charWidth))) {
    overlaid = t;
    if (current->overlaidToken && current->overlaidToken != t) return Overprint::kNewToken;
    if (current->overlaidToken == t) {
      const double distance = x - current->gapRight;
      if (std::fabs(distance) > 0.5 * current->charWidth &&
          !(distance < 0 && distance > -current->charWidth && !current->text.empty() &&
            current->text.back() == u'-' && code == u'-'))
        return Overprint::kNewToken;
    }
    return Overprint::kDecide;
  }

  FontTracker& fonts = document->GetFontTracker();
  const std::size_t n = t->text.size();
  const auto absorbUnderscore = [&] {
    BlankUnderscoreChain(current, u'_', x, y);
    underlineAbsorbed = true;
    return Overprint::kDrop;
  };
  for (std::size_t g = 0; g < n; ++g) {
    // The letter a mark stands over is not printed over the mark.
    if (IsRightToLeftCombiningMark(t->text[g])) continue;
    const double r = x - t->charX[g];
    const bool between = g > 0 && t->charX[g - 1] < x && x < t->charX[g];
    if (code == u'.' || !(std::fabs(r) <= 0.5 * w || between) ||
        !(g + 1 == n || !(std::fabs(x - t->charX[g + 1]) < std::fabs(r))))
      continue;
    const FontDataPtr record = fonts.GetFont(static_cast<std::uint32_t>(t->charFonts[g]));
    if (!record) continue;
    const double sd = std::trunc(record->size);
    const double tol = 0.2 * w < 1 ? 1 : 0.2 * w;
    const char16_t there = t->text[g];
    if (std::fabs(r) < tol && there == code) {
      if (sd + 2 < sg || options.GetShowOverlappedSameSize()) {
        t->isBlank = true;
        if (options.GetShowOverlappedSameSize()) t->isApart = true;
        t->isSelected = false;
        return Overprint::kNewToken;
      }
      t->charFonts[g] = facts.fontIndex;
      return Overprint::kDrop;
    }
    const bool toFour = !(std::fabs(r) < tol) && there != u' ' && there != u'_' && !between;
    if (!toFour && sg < sd + 2) {
      if (std::fabs(r) <= 0.5 * w) {
        if (code == u'_' && y > t->baseline - 1) return absorbUnderscore();
        t->text[g] = code;
        t->charFonts[g] = facts.fontIndex;
        if (code == u' ' && g + 1 == n) {
          while (!t->text.empty() && t->text.back() == u' ') t->RemoveLastChar();
          if (t->text.empty()) t->isBlank = true;
        }
        if (overprintIndex) overprintIndex->Touch(t);
        return Overprint::kDrop;
      }
      t->InsertChar(g, code, facts.fontIndex, static_cast<float>(x));
      if (overprintIndex) overprintIndex->Touch(t);
      return Overprint::kDrop;
    }
    if (code == u'_') return absorbUnderscore();
    OverprintSetApart(*t);
    return Overprint::kNewToken;
  }
  done = false;
  return Overprint::kDecide;
}

Tokenizer::Overprint Tokenizer::OverprintCurrent(Token* t, const GlyphParameters& glyph,
                                                 const GlyphFacts& facts, bool& done) {
  const Options& options = document->GetOptions();
  const double x = glyph.x, y = glyph.y, w = glyph.width, h = glyph.height, sg = facts.wholeSize;
  const char16_t code = glyph.code;
  FontTracker& fonts = document->GetFontTracker();
  const std::size_t n = t->text.size();
  const double share = code == u'I' || code == u'i' || code == u'l' ? 0.49 : 0.45;
  const double u = std::max(std::min(share * w, 0.2 * h), 0.35 * w);

  std::size_t d = n;
  FontDataPtr record;
  for (std::size_t g = 0; g < n; ++g) {
    // The letter a mark stands over is not printed over the mark.
    if (IsRightToLeftCombiningMark(t->text[g])) continue;
    const double r = x - t->charX[g];
    const double left = g == 0 ? double(t->left) : double(t->charX[g - 1]);
    const double right = g + 1 == n ? double(t->textRight) : double(t->charX[g + 1]);
    bool candidate =
        std::fabs(r) <= 0.5 * w && !(code == u'.' && g + 1 == n && t->text[g] != u'.' && t->text[g] != u' ');
    if (!candidate) candidate = left <= x && x <= right && std::fabs(r) < std::fabs(x - right);
    if (!candidate) continue;
    if ((g + 1 < n && std::fabs(double(t->charX[g + 1]) - x) < u) ||
        (g + 2 < n && std::fabs(double(t->charX[g + 2]) - x) < u))
      continue;
    // A marker of an invalid character over the same marker.
    if ((options.GetShowInvalidUnicodeChars() && code == 0x00A4 && t->text[g] == 0x00A4) ||
        (options.GetInvalidUnicodeCharsFromOCR() && code == 0x9FFF && t->text[g] == 0x9FFF)) {
      done = true;
      return Overprint::kDrop;
    }
    record = fonts.GetFont(static_cast<std::uint32_t>(t->charFonts[g]));
    if (record) {
      d = g;
      break;
    }
  }
  if (d == n) return Overprint::kDecide;

  const bool last = d + 1 == n;
  const double r = x - t->charX[d];
  const double sd = std::trunc(record->size);
  const char16_t there = t->text[d];
  // A small raised glyph after a final dot is no overprint.
  if (last && there == u'.' && 0.7 * sd > sg && y < t->baseline - 0.2 * sd) return Overprint::kDecide;
  done = true;
  if (options.GetUseFrenchAccent() && last && t->charX[d] <= x && t->textRight >= x + w) {
    if (const char16_t composed = OverprintFrenchAccent(there, code)) {
      t->text[d] = composed;
      return Overprint::kDrop;
    }
  }
  if (std::fabs(r) < u && there == code) {
    if (sd + 2 < sg || options.GetShowOverlappedSameSize()) {
      t->isBlank = true;
      if (options.GetShowOverlappedSameSize()) t->isApart = true;
      t->isSelected = false;
      return Overprint::kNewToken;
    }
    t->charFonts[d] = facts.fontIndex;
    return Overprint::kDrop;
  }
  if (std::fabs(r) >= 0.2 * w && there != u' ' && !(r < 0 && last && t->textRight < x + w)) {
    if (code == u'_') {
      BlankUnderscoreChain(t, u'_', x, y);
      underlineAbsorbed = true;
      return Overprint::kDrop;
    }
    if (code == 0x00A8 || (code == u' ' && last)) return Overprint::kDrop;
    // Different text over the token: it is set apart from the character the glyph stands on.
    DotLeader noTracker;
    t->Classify(noTracker, document);
    smallestGap = largestGap = -1;
    bool split = false;
    if (d > 0) {
      const FontDataPtr own = fonts.GetFont(static_cast<std::uint32_t>(t->charFonts[d]));
      if (own && std::fabs(std::trunc(own->size + 0.07) - sg) <= 1) {
        const float at = t->charX[d] > x ? t->charX[d - 1] : t->charX[d];
        if (Token::Split(t, at, false)) {
          Token* second = t->next;
          OverprintSetApart(*second);
          currentToken = second;
          split = true;
        }
      }
    }
    if (!split) OverprintSetApart(*t);
    return Overprint::kNewToken;
  }
  if (there == u' ' && last && std::fabs(sg - sd) > 2 && r > -0.1 * w && n > 1) {
    t->RemoveLastChar();
    done = false;
    return Overprint::kDecide;
  }
  const ComposedChar composed = ComposeAccentedChar(code, there, t->charFonts[d], facts.fontIndex);
  if (composed.composed || (sg < sd + 2 && sg <= 49)) {
    const char16_t now = composed.composed ? composed.code : code;
    t->text[d] = now;
    t->charFonts[d] = composed.composed ? composed.font : facts.fontIndex;
    if (there == u' ' && t->gapRight > t->textRight + 0.2 * w && now != u' ') t->textRight = t->gapRight;
    if (last && t->textRight < x + w) t->textRight = t->gapRight = static_cast<float>(x + w);
    return Overprint::kDrop;
  }
  if (code == u'_') {
    BlankUnderscoreChain(t, u'_', x, y);
    return Overprint::kDrop;
  }
  OverprintSetApart(*t);
  return Overprint::kNewToken;
}

void Tokenizer::UnlinkAndDelete(Token* token) {
  Token* before = token->previous;
  Token* after = token->next;
  if (before) {
    before->next = after;
  } else if (firstToken == token) {
    firstToken = after;
  }
  if (after) {
    after->previous = before;
    if (after->previousKept == token) after->previousKept = token->previousKept;
  }
  if (currentToken == token) currentToken = before;
  if (lastKeptToken == token) lastKeptToken = token->previousKept;
  delete token;
}

bool Tokenizer::SplitAndMerge(Token* t, Token* o) {
  if (!t || !o || o->text.empty() || !Token::Split(t, o->left, o->text.size() == 1)) return false;
  Token* p = t->next;
  MergeTokens(t, o);
  // Unlinks `gone`, which follows `keep`, and deletes it.
  const auto drop = [](Token* keep, Token* gone) {
    keep->next = gone->next;
    if (gone->next) {
      gone->next->previous = keep;
      gone->next->previousKept = keep;
    }
    delete gone;
  };
  if (Token::Split(p, o->right, false)) {
    Token* rest = p->next;
    MergeTokens(t, rest);
    drop(p, rest);
  } else if (p->right - o->right > o->right - p->left) {
    MergeTokens(t, p);
  }
  drop(t, p);
  UnlinkAndDelete(o);
  if (overprintIndex) overprintIndex->Touch(t);
  return true;
}

bool Tokenizer::ResolveOverlay(Token* o) {
  if (!o || !o->isOverlay || !o->overlaidToken || o->text.empty()) return false;
  Token* const t = o->overlaidToken;
  FontTracker& fonts = document->GetFontTracker();
  const auto lastAtOrLeft = [t](double v) {
    std::ptrdiff_t at = -1;
    for (std::size_t j = 0; j < t->charX.size(); ++j) {
      if (t->charX[j] <= v) at = static_cast<std::ptrdiff_t>(j);
    }
    return at;
  };
  const std::ptrdiff_t i = lastAtOrLeft(o->charX.front());
  const double e = o->right < -99000 ? double(o->charX.back()) + o->charWidth : double(o->right);
  const std::ptrdiff_t n = lastAtOrLeft(e);
  const auto underlineOverlay = [&] {
    for (std::int32_t& font : o->charFonts) font = fonts.GetUnderlinedFontIndex(font);
  };

  const bool underline =
      o->text.back() == u'_' &&
      std::all_of(o->text.begin(), o->text.end(), [](char16_t c) { return c == u'_' || c == u' '; });
  const bool strike = std::all_of(o->text.begin(), o->text.end(), [](char16_t c) { return c == u'-'; });
  if (underline || strike) {
    const double shift = strike ? 0.5 * t->averageHeight : 0;
    if (n >= 0 && std::fabs(shift + t->baseline - o->baseline) < 0.5 * t->averageHeight) {
      for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(i - 1, 0);
           k <= n && k < std::ptrdiff_t(t->charFonts.size()); ++k) {
        t->charFonts[std::size_t(k)] = fonts.GetUnderlinedFontIndex(t->charFonts[std::size_t(k)]);
      }
    }
    UnlinkAndDelete(o);
    return true;
  }

  if (!OverprintHas(t->text, u'-') && t->baseline - o->baseline > 0.4 * t->lastHeight) {
    // Text standing above the token.
    underlineOverlay();
    t->isBlank = true;
  } else if (o->text == u"." &&
             IsBetween((double(o->left) + o->right) / 2, double(t->left), double(t->right)) &&
             std::fabs(o->baseline - t->baseline) < 0.5 * t->lastHeight) {
    o->isBlank = false;
    if (SplitAndMerge(t, o)) return true;
    MergeTokens(t, o);
    UnlinkAndDelete(o);
    if (overprintIndex) overprintIndex->Touch(t);
    return true;
  }
  if (o->isBlank) return false;

  if (i >= 0 && i <= n && t->text[std::size_t(i)] == u'_') {
    bool allUnderscores = true;
    for (std::ptrdiff_t k = i; k < n; ++k) allUnderscores = allUnderscores && t->text[std::size_t(k)] == u'_';
    if (allUnderscores) underlineOverlay();
  }
  if (SplitAndMerge(t, o)) return true;
  if (Token::Split(t, o->right, false)) {
    Token* second = t->next;
    MergeTokens(o, second);
    t->next = second->next;
    if (second->next) {
      second->next->previous = t;
      second->next->previousKept = t;
    }
    delete second;
    *t = *o;
  } else if (t->right - o->left > o->left - t->left && t->right - o->right <= o->right - t->left) {
    *t = *o;
  } else {
    MergeTokens(t, o);
  }
  UnlinkAndDelete(o);
  if (overprintIndex) overprintIndex->Touch(t);
  return true;
}

}  // namespace Velmora::Tolk
