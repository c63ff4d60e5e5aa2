#pragma once
// How a push button's icon is fitted into its widget (/IF of the appearance
// characteristics): when to scale, how, where to place the icon, and whether to ignore the
// border width.
#include <array>
#include <cstdint>

#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_IconFit : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_IconFit, DictionaryBase)
 public:
  enum ScaleWhen : std::uint8_t { kAlways = 0, kBigger, kSmaller, kNever };
  enum ScaleType : std::uint8_t { kAnamorphic = 0, kProportional };

  std::uint8_t SW = kAlways;
  std::uint8_t S = kProportional;
  // Horizontal and vertical placement, each 0 to 1; a pair outside that range reads as
  // the centre.
  std::array<double, 2> A{0.5, 0.5};
  bool FB = false;
};

}  // namespace Velmora::Mosk::Sarn
