// The clean-up passes that run over a page's tokens after the last glyph: repeats of a token at
// the same place are blanked, the tokens of each line are put left to right and joined where
// they touch, and tokens are cut where a vertical rule of the page runs through them.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/texthelpers.h"
#include "engine/document/graphicline.h"
#include "engine/layout/tokenizer.h"

namespace Velmora::Tolk {

namespace {

bool OnOneLine(const Token& a, const Token& b) { return std::fabs(double(a.baseline) - b.baseline) < 1; }

bool SimilarHeights(const Token& a, const Token& b) {
  return std::fabs(a.averageHeight - b.averageHeight) < 1;
}

bool IsRepeatOf(const Token& n, const Token& c) {
  const double h = std::min(std::fabs(double(n.baseline) - n.top), std::fabs(double(c.baseline) - c.top));
  const double t = 0.3 * h;
  return std::fabs(double(c.left) - n.left) < t && std::fabs(double(c.right) - n.right) < t &&
         std::fabs(double(c.baseline) - n.baseline) < t && std::fabs(double(c.top) - n.top) < t &&
         std::abs(std::int64_t{c.rotation} - n.rotation) < 3;
}

}  // namespace

void Tokenizer::EliminateOverlappedTokens() {
  // Only tokens of equal text can repeat each other: each is compared with the later ones of
  // its text alone, in list order.
  std::unordered_map<std::u16string, std::vector<Token*>> byText;
  for (Token* token = firstToken; token; token = token->next) {
    if (token->kind == Token::kText && !token->isBlank) byText[token->text].push_back(token);
  }
  // Blanking touches only tokens of one text, so each group is walked on its own.
  for (auto& [text, same] : byText) {
    for (std::size_t i = 0; i < same.size(); ++i) {
      if (same[i]->isBlank) continue;
      for (std::size_t j = i + 1; j < same.size(); ++j) {
        if (!same[j]->isBlank && IsRepeatOf(*same[i], *same[j])) same[j]->isBlank = true;
      }
    }
  }
}

void Tokenizer::MergeAdjacentTokens() {
  // Tokens are joined and deleted here: the index of overprint detection no longer holds.
  overprintIndex.reset();
  // Order pass: a token that stands left of the one before it on the same line moves in front
  // of it, and on back while the line goes on.
  Token* p = nullptr;
  bool kept = true;
  Token* q = firstToken;
  while (q) {
    if (q->previousKept != p) kept = false;
    Token* r = q->next;
    if (r && !q->text.empty() && !r->text.empty() && OnOneLine(*q, *r) && SimilarHeights(*q, *r) &&
        r->left < q->left) {
      Token* const after = r->next;
      if (p) {
        p->next = r;
      } else {
        firstToken = r;
      }
      r->previous = p;
      q->next = after;
      if (after) {
        after->previous = q;
        if (kept) after->previousKept = q;
      }
      r->next = q;
      q->previous = r;
      if (kept) {
        r->previousKept = q->previousKept;
        q->previousKept = r;
      }
      if (currentToken == r) currentToken = q;
      // Step back along the list while the line goes on, so that r can move further left.
      if (p && OnOneLine(*p, *r)) {
        q = p;
        p = p->previous;
      } else {
        p = r;
      }
      continue;
    }
    p = q;
    q = r;
  }

  // Join pass: text tokens of one line that touch or overlap a little become one; an overlapping
  // one is moved right first, unless that would run it into the token after it. Object and
  // control tokens are never joined: the join would drop the picture or field they stand for.
  if (!firstToken) return;
  Token* s = firstToken->next;
  while (s) {
    Token* t = s->next;
    if (!t || s->kind != Token::kText || t->kind != Token::kText || s->text.empty() || t->text.empty() ||
        s->rotation != 0 || t->rotation != 0 || !OnOneLine(*s, *t) || !SimilarHeights(*s, *t)) {
      s = t;
      continue;
    }
    const double gap = double(t->left) - s->right;
    if (!(gap > -0.11 * s->averageHeight && gap < 0.4)) {
      s = t;
      continue;
    }
    if (gap < 0) {
      const float d = static_cast<float>(double(s->right) - t->left + 0.01);
      const Token* u = t->next;
      const bool collides = u && u->top <= t->baseline - 2 && t->top <= u->baseline - 2 &&
                            t->left <= u->right && t->right + d >= u->left;
      if (!collides) {
        t->left += d;
        t->right += d;
        t->textRight += d;
        t->gapRight += d;
        for (float& x : t->charX) x += d;
      }
    }
    if (!MergeTokens(s, t)) {
      s = t;
      continue;
    }
    s->next = t->next;
    if (t->next) {
      t->next->previous = s;
      t->next->previousKept = s;
    }
    if (currentToken == t) currentToken = s;
    if (lastKeptToken == t) lastKeptToken = s;
    delete t;
    s = s->next;
  }
}

void Tokenizer::SplitTokensAtVerticalRules(const std::vector<GraphicLine>& lines, std::int32_t count) {
  // A vertical x with the top-down span of its line; kept sorted by x, so that each token looks
  // only at the rules within its own extent.
  struct Rule {
    double x, top, bottom;
  };
  std::vector<Rule> rules;
  const std::size_t held = std::min(lines.size(), static_cast<std::size_t>(std::max(count, 0)));
  rules.reserve(held);
  for (std::size_t i = 0; i < held; ++i) {
    const GraphicLine& line = lines[i];
    if (!std::isfinite(line.position) || !std::isfinite(line.start) || !std::isfinite(line.end)) continue;
    rules.push_back({line.position, std::min(line.start, line.end), std::max(line.start, line.end)});
  }
  if (rules.empty()) return;
  std::sort(rules.begin(), rules.end(), [](const Rule& a, const Rule& b) { return a.x < b.x; });
  for (Token* token = firstToken; token; token = token->next) {
    if (token->kind != Token::kText || token->isBlank || token->rotation != 0 || token->text.size() < 2) continue;
    const double middle = (double(token->top) + token->baseline) * 0.5;
    // The first rule right of the token's left edge; after a cut the right part, which comes
    // next in the list, goes on from the rule that cut it.
    auto rule = std::upper_bound(rules.begin(), rules.end(), double(token->left),
                                 [](double x, const Rule& r) { return x < r.x; });
    for (; rule != rules.end() && rule->x < token->right; ++rule) {
      if (middle < rule->top || middle > rule->bottom) continue;
      // Both parts keep characters: the rule lies right of where the first one starts and left
      // of where the last one does (a rule through the last glyph cuts nothing off).
      const std::vector<float>& xs = token->charX;
      if (!std::is_sorted(xs.begin(), xs.end())) break;
      const auto after = std::upper_bound(xs.begin(), xs.end(), float(rule->x));
      if (after == xs.begin() || after == xs.end()) continue;
      if (!Token::Split(token, static_cast<float>(rule->x), true)) continue;
      // Blanks the cut left at the end of the first part go, and its right edge with them.
      while (token->text.size() > 1 && IsSpaceChar(token->text.back())) token->RemoveLastChar();
      if (currentToken == token) currentToken = token->next;
      if (lastKeptToken == token) lastKeptToken = token->next;
      // Each part is a word of its own now: its number, date and web address are its own text's.
      for (Token* part : {token, token->next}) {
        if (part->isBlank) continue;
        part->linkCount = 0;
        for (TokenLink& link : part->links) link = TokenLink();
        DotLeader noTracker;
        part->Classify(noTracker, document);
      }
      break;
    }
  }
}

}  // namespace Velmora::Tolk
