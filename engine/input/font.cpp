/*
 * Gives the font base class its out-of-line virtual destructor.
 */
#include "engine/input/font.h"

namespace Velmora::Tolk {

Font::~Font() = default;

}  // namespace Velmora::Tolk
