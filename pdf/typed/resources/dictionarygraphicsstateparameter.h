#pragma once
// A graphics-state parameter dictionary (Type ExtGState), the operand of the gs operator.
// Every parameter is a typed pointer, empty when the key is absent or its value unusable.
// A key whose value may be of several kinds (BG2, UCR2, TR, TR2, HT, BM, SMask) has one
// member per kind, each offered the same value: the function, array, halftone, soft-mask
// and name members take disjoint kinds, so at most one of them is set, except BM, whose
// stub member keeps whatever it is given (a name by reference sets both). Names are kept
// as stored (Default, Identity, None or any other). No parameter has a default here and
// no range is checked.
//
// Directly stored soft masks, halftones, functions and D or Font pairs are built while
// the dictionary is read, and a failure among them fails the whole dictionary; referenced
// ones are built on first use.
#include "pdf/typed/array.h"
#include "pdf/typed/boolean.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/fixedarray2.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/number.h"
#include "pdf/typed/stub.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Font;
class Dictionary_SoftMask;
class Function;
class Halftone;

class Dictionary_GraphicsStateParameter : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_GraphicsStateParameter, DictionaryBase)
 public:
  using DashPattern = FixedArray2<SwapablePtr<Array<SwapablePtr<Number>>>, SwapablePtr<Number>>;
  using FontAndSize = FixedArray2<SwapablePtr<Dictionary_Font>, SwapablePtr<Number>>;
  using FunctionArray = Array<SwapablePtr<Function>>;

  // Every member empty: written as Type ExtGState alone.
  Dictionary_GraphicsStateParameter() = default;

  SwapablePtr<Number> LW;
  SwapablePtr<Integer> LC;
  SwapablePtr<Integer> LJ;
  SwapablePtr<Number> ML;
  SwapablePtr<DashPattern> D;  // [dash-array phase]
  SwapablePtr<Sarn::Name> RI;
  SwapablePtr<Boolean> OP;
  SwapablePtr<Boolean> op;
  SwapablePtr<Integer> OPM;
  SwapablePtr<FontAndSize> Font;  // [font size]
  SwapablePtr<Function> BG;
  SwapablePtr<Function> BG2Function;
  SwapablePtr<Sarn::Name> BG2Name;
  SwapablePtr<Function> UCR;
  SwapablePtr<Function> UCR2Function;
  SwapablePtr<Sarn::Name> UCR2Name;
  SwapablePtr<Function> TRFunction;
  SwapablePtr<FunctionArray> TRFunctions;  // one per colour component; the count is not checked
  SwapablePtr<Sarn::Name> TRName;
  SwapablePtr<Function> TR2Function;
  SwapablePtr<FunctionArray> TR2Functions;
  SwapablePtr<Sarn::Name> TR2Name;
  SwapablePtr<Halftone> HT;
  SwapablePtr<Sarn::Name> HTName;
  SwapablePtr<Number> FL;
  SwapablePtr<Number> SM;
  SwapablePtr<Boolean> SA;
  SwapablePtr<Sarn::Name> BM;
  SwapablePtr<Stub> BMValue;  // the blend mode as stored (a name, an array of names, a reference)
  SwapablePtr<Dictionary_SoftMask> SMask;
  SwapablePtr<Sarn::Name> SMaskName;
  SwapablePtr<Number> CA;
  SwapablePtr<Number> ca;
  SwapablePtr<Boolean> AIS;
  SwapablePtr<Boolean> TK;
};

}  // namespace Velmora::Mosk::Sarn
