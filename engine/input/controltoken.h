#pragma once
// A token standing for an interactive form field: its control type and style, the group of an
// option button, and the texts the writers show on the control (captions, the appearance state,
// or the options of a choice field). Page input makes one for every eligible widget of a page.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/layout/token.h"

namespace Velmora::Tolk {

class ControlToken : public Token {
 public:
  enum ControlType : std::int32_t { kButton = 1, kTextField = 2, kChoice = 3 };
  // Button styles.
  static constexpr std::uint8_t kPushButton = 1, kCheckBox = 2, kRadioButton = 4;
  // Text field style.
  static constexpr std::uint8_t kMultiLine = 2;
  // Choice field style bits.
  static constexpr std::uint8_t kCombo = 1, kEditable = 2, kSorted = 4;

  // The box in the page's top-down space. Never blank; its right, laid-text and gap edges
  // coincide.
  ControlToken(std::int32_t controlType, std::uint8_t style, float left, float baseline, float right, float top)
      : Token(kControl, left, baseline, right, top, false), controlType(controlType), style(style) {
    this->right = textRight = gapRight = right;
    isBlank = false;
    scale = 0.0;
  }
  ~ControlToken() override = default;

  std::int32_t controlType = 0;
  std::uint8_t style = 0;
  // Check boxes and radio buttons: the 1-based number of the widget's parent field among the
  // page's parent fields in order of first appearance; 0 without a parent, and for the others.
  std::int32_t selection = 0;
  // Push button: the normal and the down caption. Check box and radio button: the appearance
  // state ("Off" unchecked). Choice field: one text per option. Text field: none.
  std::vector<std::u16string> texts;
};

}  // namespace Velmora::Tolk
