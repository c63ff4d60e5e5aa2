#pragma once
// The settings of a web-capture command. Its entries (G, C: settings of the capturing
// program) are not modelled; they are kept as read and written back unchanged.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_WebCapture_CommandSettings : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_WebCapture_CommandSettings, DictionaryBase)
};

}  // namespace Velmora::Mosk::Sarn
