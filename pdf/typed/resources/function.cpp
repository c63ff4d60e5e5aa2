/*
 * Reads a function object of one of four types, checks it and writes it back. The constructor
 * takes FunctionType, Domain and Range first, since the number of inputs (m) and outputs (n) they
 * give fixes the list lengths tested in the branch for the type. Optional lists that do not fit
 * are emptied and their file values carried in Unmodelled, where SaveSerialize finds them again
 * through SetList and SetKept. Keys the type does not use are copied there too and appended on
 * saving.
 */
#include "pdf/typed/resources/function.h"

#include <limits>
#include <string_view>

#include "pdf/error.h"
#include "pdf/typed/readers.h"
#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

namespace {

constexpr const char* kFunctionConstructor = "Velmora::Mosk::Sarn::Function::Function";

// The caller passes its own line, so the error points at the test that failed and not at this
// helper.
[[noreturn]] void RefuseFunction(int line, std::string description = {}) {
  throw Error(ERR_PDF_SYNTAX, kFunctionConstructor, line, 0, std::move(description));
}

// The keys a function of `type` reads; the others are carried over unmodelled.
bool IsModelled(std::int32_t type, std::string_view key) {
  if (key == "FunctionType" || key == "Domain" || key == "Range") return true;
  switch (type) {
    // Encode counts for sampled and stitching functions alike but fills a different member in
    // each, SampledEncode or StitchingEncode.
    case Function::kSampled:
      return key == "Size" || key == "BitsPerSample" || key == "Order" || key == "Encode" || key == "Decode";
    case Function::kExponential:
      return key == "C0" || key == "C1" || key == "N";
    case Function::kStitching:
      return key == "Functions" || key == "Bounds" || key == "Encode";
    // A PostScript function has no keys beyond the three common ones; its program is the stream
    // data.
    default:
      return false;
  }
}

// A list written only when it holds something; an empty one writes the file's value it
// carries instead, if any, at the key's place.
void SetList(COS::Dictionary& out, std::string_view key, const List<double>& values,
             const UnmodelledKeys& kept) {
  // This overload gives null for an empty list, unlike the one taking a count and a pointer, which
  // gives [].
  if (COS::ObjectPtr array = MakeArrayOfDouble(values)) {
    out.Set(key, std::move(array));
  } else if (COS::ObjectPtr carried = kept.GetCarried().Get(key)) {
    // A copy is written, so the carried value stays available for a later save.
    out.Set(key, carried->Clone());
  }
}

// C0 or C1: left out at its default (the one value `single`); when empty, the file's value
// it carries, else [] (an empty list read as such).
void SetKept(COS::Dictionary& out, std::string_view key, const List<double>& values, double single,
             const UnmodelledKeys& kept) {
  // With C0 the default is 0, so [0] is left out; with C1 it is 1, so [0] is written.
  if (values.size() == 1 && values[0] == single) return;
  if (values.empty()) {
    if (COS::ObjectPtr carried = kept.GetCarried().Get(key)) {
      out.Set(key, carried->Clone());
      return;
    }
  }
  out.Set(key, MakeArrayOfDouble(static_cast<std::uint32_t>(values.size()), values.data()));
}

}  // namespace

Function::Function(ObjectStore* document, const COS::ObjectPtr& value) : CommonProperties(kSwapEarly, value) {
  // The value must not be null. This test comes first because the entries below are taken from its
  // dictionary.
  if (!value->IsDictionary() && !value->IsStream()) RefuseFunction(__LINE__);
  const bool isStream = value->IsStream();
  const COS::Dictionary& entries = value->GetDictionary();

  COS::ObjectPtr entry = entries.Get("FunctionType");
  if (!entry) RefuseFunction(__LINE__, "FunctionType missing");
  // Read at 64 bits and compared before narrowing: 4294967298 would turn into 2 if it were cast
  // first.
  std::int64_t type = 0;
  GetInteger(document, type, true, entry);
  if (type != kSampled && type != kExponential && type != kStitching && type != kPostScript)
    RefuseFunction(__LINE__, "FunctionType " + std::to_string(type));
  FunctionType = static_cast<std::int32_t>(type);

  entry = entries.Get("Domain");
  if (!entry) RefuseFunction(__LINE__, "Domain missing");
  GetArrayOfDoubleT1(document, Domain, true, entry);
  // Domain holds a low and high pair per input, so [0 1 0 1] gives m = 2 and an odd length has no
  // meaning.
  if (Domain.empty() || Domain.size() % 2 != 0) RefuseFunction(__LINE__, "Domain length");
  const std::size_t m = Domain.size() / 2;

  std::size_t n = 0;
  if ((entry = entries.Get("Range"))) {
    GetArrayOfDoubleT1(document, Range, true, entry);
    if (Range.empty() || Range.size() % 2 != 0) RefuseFunction(__LINE__, "Range length");
    n = Range.size() / 2;
  } else if (FunctionType == kSampled || FunctionType == kPostScript) {
    // These two types take their number of outputs from Range. For the other two it is optional,
    // and n stays 0 without it.
    RefuseFunction(__LINE__, "Range missing");
  }

  // A list read leniently that does not fit is emptied, and its value carried, so that
  // the function is written back as it was read.
  auto readFitting = [&](std::string_view key, List<double>& out, std::size_t expected) {
    COS::ObjectPtr listed = entries.Get(key);
    // Only an absent key returns false and lets the caller fill in the default. A list that does
    // not fit returns true although it is emptied; a default put there would be written in place
    // of the carried value.
    if (!listed) return false;
    if (!GetArrayOfDoubleT1(document, out, false, listed) || out.size() != expected) {
      out.clear();
      Unmodelled.Carry(key, listed);
    }
    return true;
  };

  // C0 and C1 are kept as read, whatever their length; one that is not an array of
  // numbers is left empty and its value carried.
  auto readKept = [&](std::string_view key, List<double>& out, double single) {
    COS::ObjectPtr listed = entries.Get(key);
    if (!listed) {
      // An absent key gets its default as a real element, so an empty list can only mean an
      // unusable value or [].
      out.assign(1, single);
    } else if (!GetArrayOfDoubleT1(document, out, false, listed)) {
      out.clear();
      Unmodelled.Carry(key, listed);
    }
  };

  switch (FunctionType) {
    case kSampled: {
      if (!isStream) RefuseFunction(__LINE__, "a sampled function must be a stream");
      if (!(entry = entries.Get("Size"))) RefuseFunction(__LINE__, "Size missing");
      List<std::int64_t> size;
      GetArrayOfIntegerT1(document, size, true, entry);
      // One size per input dimension, matching the pairs in Domain.
      if (size.size() != m) RefuseFunction(__LINE__, "Size length");
      Size.reserve(m);
      for (const std::int64_t s : size) {
        // Below 1 the default Encode (0 .. Size - 1) would be meaningless.
        if (s < 1 || s > std::numeric_limits<std::uint32_t>::max())
          RefuseFunction(__LINE__, "Size " + std::to_string(s));
        // The range test above makes this cast exact.
        Size.push_back(static_cast<std::uint32_t>(s));
      }
      if (!(entry = entries.Get("BitsPerSample"))) RefuseFunction(__LINE__, "BitsPerSample missing");
      // Tested at full width: 264 is no 8.
      std::int64_t bits = 0;
      GetInteger(document, bits, true, entry);
      if (!IsSampleWidth(bits)) RefuseFunction(__LINE__, "BitsPerSample " + std::to_string(bits));
      BitsPerSample = static_cast<std::uint8_t>(bits);
      if ((entry = entries.Get("Order"))) {
        // An Order that is not the integer 1 or 3 counts as 1, the default.
        if (!GetInteger(document, Order, false, entry) || (Order != 1 && Order != 3)) Order = 1;
      }
      // The default maps each input onto its whole row of samples: sizes 4 and 3 give [0 3 0 2].
      if (!readFitting("Encode", SampledEncode, 2 * m)) {
        SampledEncode.reserve(2 * m);
        for (const std::uint32_t s : Size) {
          SampledEncode.push_back(0);
          SampledEncode.push_back(static_cast<double>(s - 1));
        }
      }
      // By default the samples are spread over Range, which has the same 2 * n length.
      if (!readFitting("Decode", Decode, 2 * n)) Decode = Range;
      Data = value->GetStreamData();
      break;
    }
    case kExponential: {
      if (isStream) RefuseFunction(__LINE__, "an exponential function must be a dictionary");
      readKept("C0", C0, 0.0);
      readKept("C1", C1, 1.0);
      if (!(entry = entries.Get("N"))) RefuseFunction(__LINE__, "N missing");
      GetDouble(document, N, true, entry);
      break;
    }
    case kStitching: {
      if (isStream) RefuseFunction(__LINE__, "a stitching function must be a dictionary");
      if (!(entry = entries.Get("Functions"))) RefuseFunction(__LINE__, "Functions missing");
      // The sub-functions are loaded before the other lists, because their number k fixes the
      // lengths of Bounds and Encode.
      Functions.Fill(document, true, entry);
      const std::size_t k = Functions.size();
      if (!(entry = entries.Get("Bounds"))) RefuseFunction(__LINE__, "Bounds missing");
      GetArrayOfDoubleT1(document, Bounds, true, entry);
      // k == 0 is tested first, as k - 1 would wrap around in unsigned arithmetic. Three
      // sub-functions need two bounds, and one needs none.
      if (k == 0 || Bounds.size() != k - 1) RefuseFunction(__LINE__, "Bounds length");
      if (!(entry = entries.Get("Encode"))) RefuseFunction(__LINE__, "Encode missing");
      GetArrayOfDoubleT1(document, StitchingEncode, true, entry);
      if (StitchingEncode.size() != 2 * k) RefuseFunction(__LINE__, "Encode length");
      break;
    }
    default:  // kPostScript
      if (!isStream) RefuseFunction(__LINE__, "a PostScript calculator function must be a stream");
      Data = value->GetStreamData();
      break;
  }

  for (const COS::Dictionary::Entry& e : entries) {
    // What counts as modelled depends on the type: a Size in an exponential function is not read
    // above, so it is kept here.
    if (IsModelled(FunctionType, e.GetKey())) continue;
    // Keys that describe how the stream was encoded are not carried, because saving makes a new
    // stream from Data.
    if (isStream && UnmodelledKeys::IsStreamEncodingKey(e.GetKey())) continue;
    Unmodelled.GetEntries().Set(e.GetKey(), e.GetValue()->Clone());
  }
}

COS::ObjectPtr Function::SaveSerialize() const {
  // Must name the same two types for which the constructor demands a stream.
  const bool isStream = FunctionType == kSampled || FunctionType == kPostScript;
  COS::ObjectPtr out = isStream ? COS::Object::NewStream(Data) : COS::Object::NewDictionary();
  COS::Dictionary& entries = out->GetDictionary();
  entries.Set("FunctionType", MakeInteger(FunctionType));
  entries.Set("Domain", MakeArrayOfDouble(static_cast<std::uint32_t>(Domain.size()), Domain.data()));
  // A function read without Range has an empty list and nothing carried, so the key stays absent.
  SetList(entries, "Range", Range, Unmodelled);
  switch (FunctionType) {
    case kSampled:
      entries.Set("Size", MakeArrayOfInteger(Size));
      entries.Set("BitsPerSample", MakeInteger(BitsPerSample));
      if (Order != 1) entries.Set("Order", MakeInteger(Order));
      // A default filled in by the constructor is written out like a list from the file, even
      // where the key was absent.
      SetList(entries, "Encode", SampledEncode, Unmodelled);
      SetList(entries, "Decode", Decode, Unmodelled);
      break;
    case kExponential:
      SetKept(entries, "C0", C0, 0.0, Unmodelled);
      SetKept(entries, "C1", C1, 1.0, Unmodelled);
      entries.Set("N", MakeDouble(N));
      break;
    case kStitching:
      entries.Set("Functions", Functions.SaveSerialize());
      // Written also when empty: a single sub-function has no bounds, and the key is required.
      entries.Set("Bounds", MakeArrayOfDouble(static_cast<std::uint32_t>(Bounds.size()), Bounds.data()));
      entries.Set("Encode", MakeArrayOfDouble(static_cast<std::uint32_t>(StitchingEncode.size()),
                                              StitchingEncode.data()));
      break;
    // Nothing to add for a PostScript function: its program went into the stream when out was
    // made.
    default:
      break;
  }
  Unmodelled.AppendTo(entries);
  return out;
}

// Takes 64 bits so that the constructor can test the number before narrowing it to eight.
bool Function::IsSampleWidth(std::int64_t bits) {
  switch (bits) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 12:
    case 16:
    case 24:
    case 32:
      return true;
    default:
      return false;
  }
}

// Looks only at the kind of object, so the constructor may still refuse an accepted value, for
// instance over a missing Domain. Null gives false.
bool Function::Accepts(ObjectStore*, const COS::ObjectPtr& value) {
  return value && (value->IsDictionary() || value->IsStream());
}

}  // namespace Velmora::Mosk::Sarn
