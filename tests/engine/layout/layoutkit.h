#pragma once
// What the layout tests share: text tokens built from a word and its box, with their
// characters spread evenly over the box, and the text of a token list.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"

namespace Velmora::Tolk::Testing {

// Baseline first, then left, right and top.
struct TokenSpec {
  std::u16string text;
  float baseline, left, right, top;
  double averageHeight = 10;
  float charWidth = 5;
  std::int32_t font = 5;
};

// A text token holding `spec.text`, characters spread evenly from left to right.
inline Token* MakeTextToken(const TokenSpec& spec) {
  auto* token = new Token(Token::kText, spec.left, spec.baseline, spec.right, spec.top, false);
  const std::size_t n = spec.text.size();
  for (std::size_t i = 0; i < n; ++i) {
    token->PushBackChar(spec.text[i], spec.font, spec.left + (spec.right - spec.left) * float(i) / float(n),
                        false);
  }
  token->isBlank = n == 0;
  token->averageHeight = spec.averageHeight;
  token->charWidth = spec.charWidth;
  token->fontIndex = spec.font;
  return token;
}

// Appends tokens to the analyser's list, linked both ways and through previousKept as token
// creation links them.
inline void AppendTokens(Tokenizer& analyser, const std::vector<Token*>& tokens) {
  Token* last = analyser.firstToken;
  while (last && last->next) last = last->next;
  for (Token* token : tokens) {
    token->previous = last;
    token->previousKept = last;
    if (last) {
      last->next = token;
    } else {
      analyser.firstToken = token;
    }
    last = token;
    analyser.currentToken = token;
  }
}

// The tokens' texts in list order, "|" between them, blank ones in brackets.
inline std::u16string ListText(const Tokenizer& analyser) {
  std::u16string out;
  for (const Token* t = analyser.firstToken; t; t = t->next) {
    if (!out.empty()) out += u'|';
    out += t->isBlank ? u"[" + t->text + u"]" : t->text;
  }
  return out;
}

// Whether next, previous and previousKept agree along the list.
inline bool LinksAgree(const Tokenizer& analyser) {
  const Token* before = nullptr;
  for (const Token* t = analyser.firstToken; t; t = t->next) {
    if (t->previous != before || t->previousKept != before) return false;
    before = t;
  }
  return true;
}

}  // namespace Velmora::Tolk::Testing
