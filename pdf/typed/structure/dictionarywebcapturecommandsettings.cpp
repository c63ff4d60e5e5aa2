/*
 * Defines the class with an empty key table, modelling no entry.
 */
#include "pdf/typed/structure/dictionarywebcapturecommandsettings.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_WebCapture_CommandSettings)

}  // namespace Velmora::Mosk::Sarn
