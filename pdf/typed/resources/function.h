#pragma once
// A PDF function of any of the four types: 0 sampled, 2 exponential interpolation,
// 3 stitching, 4 PostScript calculator. Types 0 and 4 are streams, whose data the object
// keeps (the samples, or the program text); types 2 and 3 are dictionaries. The
// constructor checks the structure (required keys, array lengths against each other) and
// fills in the standard defaults; it does not evaluate anything. Before an evaluator sizes
// anything from these members it asks ValidateFunction (pdf/typed/resources/validators.h).
#include <cstdint>

#include "pdf/string.h"
#include "pdf/typed/array.h"
#include "pdf/typed/commonproperties.h"
#include "pdf/typed/list.h"
#include "pdf/typed/unmodelledkeys.h"

namespace Velmora::Mosk::Sarn {

class Function : public CommonProperties {
 public:
  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::Function"; }

  static constexpr std::int32_t kSampled = 0;
  static constexpr std::int32_t kExponential = 2;
  static constexpr std::int32_t kStitching = 3;
  static constexpr std::int32_t kPostScript = 4;

  // A function dictionary or stream; every refused form is ERR_PDF_SYNTAX.
  Function(ObjectStore* document, const COS::ObjectPtr& value);
  // A stream for types 0 and 4, a dictionary for types 2 and 3.
  COS::ObjectPtr SaveSerialize() const override;
  // A dictionary or a stream.
  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);
  // True for the sample widths a sampled function may have: 1, 2, 4, 8, 12, 16, 24, 32.
  static bool IsSampleWidth(std::int64_t bits);

  std::int32_t FunctionType = 0;
  List<double> Domain;  // 2m numbers for m inputs
  List<double> Range;   // 2n numbers for n outputs; empty when absent (types 2 and 3)
  // Type 0.
  List<std::uint32_t> Size;  // one per input, each at least 1
  std::uint8_t BitsPerSample = 1;
  std::uint8_t Order = 1;  // 1 or 3
  // 2m and 2n numbers. Empty when the file's value did not fit: an evaluator then takes
  // the defaults (0 to Size - 1 per input, and Range); the file's value is carried in
  // Unmodelled and written back as it was, until the list is given values.
  List<double> SampledEncode;
  List<double> Decode;
  // Type 2. C0 and C1 are kept as read; whether their lengths agree is the validator's
  // business, so that a function rebuilds to the same state from its own output.
  List<double> C0;
  List<double> C1;
  double N = 0;
  // Type 3.
  Array<SwapablePtr<Function>> Functions;
  List<double> Bounds;
  List<double> StitchingEncode;
  // Types 0 and 4: the stream's decoded data.
  Mosk::String Data;

  // Entries of the function's dictionary that it does not model, written back after its own.
  UnmodelledKeys Unmodelled;
};

}  // namespace Velmora::Mosk::Sarn
