#pragma once
// One laid-out unit of a page's text (normally a word), or a token standing for an object or a
// form field. A page's layout analyser owns its tokens in a list linked both ways.
#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::Tolk {

class Token {
 public:
  // 0 text, 1 an object drawn on the page, 2 a control token (a form field or another object
  // without text).
  enum Kind : std::int32_t { kText = 0, kObject = 1, kControl = 2 };

  Token() = default;
  virtual ~Token() = default;

  std::int32_t kind = kText;
  Token* next = nullptr;
  Token* previous = nullptr;
  // Carries nothing to write: no characters yet, or eliminated by the analysis. Skipped by
  // every consumer.
  bool isBlank = true;
  // Inside the part of the page chosen for conversion.
  bool isSelected = false;
  std::u16string text;
  // The left x of each character of `text`.
  std::vector<float> charX;
  // The box, y growing downwards; the baseline is its bottom. Each pair may come in either
  // order: readers that need it take the smaller and the larger.
  float left = 0;
  float right = 0;
  float top = 0;
  float baseline = 0;
  // 1-based text line and column of the token; -1 until the structure passes set them.
  std::int32_t lineIndex = -1;
  std::int32_t columnIndex = -1;
};

}  // namespace Velmora::Tolk
