#pragma once
// A multi-language text array: (language, text) pairs, as in
// [ (en-US) (Intro) (fr) (Intro) ]. Pairs with a side of the wrong kind are dropped, as is
// an odd last element. Media clips hold their alternate texts (Alt) and floating windows
// their titles (TT) in one.
#include "pdf/typed/bytestring.h"
#include "pdf/typed/fixedarray2.h"
#include "pdf/typed/string.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

using MultiLanguageText = FixedArray2<SwapablePtr<String>, SwapablePtr<ByteString>>;

}  // namespace Velmora::Mosk::Sarn
