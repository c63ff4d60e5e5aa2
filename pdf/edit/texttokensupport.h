#pragma once
// What the text token's sources (texttoken.cpp, texttoken_edit.cpp) share: the replayed text
// state and the small operator tests both walk the content with.
#include <cstdint>

#include "pdf/content/operator.h"
#include "pdf/edit/texttoken.h"
#include "pdf/geometry/matrix.h"

namespace Velmora::Mosk::DAL {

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

namespace TextTokenSupport {

inline std::int32_t IdAt(Token::Position position) {
  const Sarn::Content::Operator* op = *position;
  return op ? op->GetId() : Sarn::Content::kOperatorNull;
}

inline bool IsTextShowingId(std::int32_t id) {
  return id >= Sarn::Content::kOperator_Tj && id <= Sarn::Content::kOperator_TJ;
}

inline bool StartsLine(std::int32_t id) {
  return id == Sarn::Content::kOperator_SingleQuote || id == Sarn::Content::kOperator_DoubleQuote;
}

// translation(tx, ty) applied before `m`.
inline Matrix Translated(double tx, double ty, const Matrix& m) { return Matrix(1, 0, 0, 1, tx, ty) * m; }

}  // namespace TextTokenSupport

}  // namespace Velmora::Mosk::DAL
