/*
 * Reads a PDF colour space from a file or an inline image and writes it back as a name or an
 * array. The constructors settle FamilyCode from the leading name; the one for files passes CIE,
 * Indexed, Separation and DeviceN arrays to a Read method that fills the family's members, while
 * the inline one handles its few forms itself. Wrong structure throws through RefuseColorSpace,
 * but optional CIE entries with out-of-range values are replaced. SaveSerialize switches on the
 * same code and omits CIE parameters equal to their defaults, so the result can be shorter than
 * what was read.
 */
#include "pdf/typed/resources/colorspace.h"

#include <algorithm>
#include <string_view>

#include "pdf/cos/classify.h"
#include "pdf/error.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/objectstore.h"
#include "pdf/typed/readers.h"
#include "pdf/typed/resources/dictionarycsdevicenattributes.h"
#include "pdf/typed/resources/streamiccprofile.h"
#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

namespace {

constexpr const char* kColorspaceConstructor = "Velmora::Mosk::Sarn::ColorSpace::ColorSpace";

// Callers pass their own __LINE__, so the error points at the check that failed and not at this
// helper.
[[noreturn]] void RefuseColorSpace(int line, std::string description = {}) {
  throw Error(ERR_PDF_SYNTAX, kColorspaceConstructor, line, 0, std::move(description));
}

constexpr std::array<double, 3> kUnit3{1, 1, 1};
constexpr std::array<double, 9> kIdentityMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr std::array<double, 4> kDefaultLabRange{-100, 100, -100, 100};

// Indexed by family code, so the order must match the constants in the class: entry 7 is Indexed
// because kIndexed is 7.
constexpr const char* kFamilyNames[] = {"DeviceGray", "DeviceRGB",  "DeviceCMYK", "CalGray",
                                        "CalRGB",     "Lab",        "ICCBased",   "Indexed",
                                        "Pattern",    "Separation", "DeviceN"};

// The device family of `name` (abbreviations allowed), or -1.
int DeviceFamily(std::string_view name) {
  if (COS::IsDeviceGray(name, true)) return ColorSpace::kDeviceGray;
  if (COS::IsDeviceRGB(name, true)) return ColorSpace::kDeviceRGB;
  if (COS::IsDeviceCMYK(name, true)) return ColorSpace::kDeviceCMYK;
  return -1;
}

// `value`, or what it refers to (one level); null when a reference does not resolve. Only
// dictionaries and arrays are wanted here, so a stream is fetched without its data.
COS::ObjectPtr Followed(ObjectStore* document, const COS::ObjectPtr& value) {
  // A null value passes straight through, which lets callers hand over the result of a dictionary
  // look-up without testing it first.
  if (!value || !value->IsReference()) return value;
  if (document == nullptr) return nullptr;
  COS::ObjectPtr target;
  const Error status = document->FetchHeader(value, target);
  return status.GetCode() == ERR_SUCCESS ? target : nullptr;
}

// The numbers of an array of exactly `count` elements into out[0 .. count-1]; false at the
// first element that is not a number, those before it having been stored.
bool ReadNumbers(const COS::ObjectPtr& value, double* out, std::uint32_t count) {
  // The length must match exactly. An array of another length is turned down before anything is
  // stored, so the caller's defaults survive it.
  if (!value || !value->IsArray() || value->GetArray().GetCount() != count) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const COS::ObjectPtr& element = value->GetArray().Get(i);
    if (!element->IsNumber()) return false;
    out[i] = element->ToDouble();
  }
  return true;
}

// The comparison is exact, which suits its use: untouched parameters are copies of these same
// constants. A value that is merely close, such as 1.0001 against 1, counts as different and gets
// written.
template <std::size_t N>
bool Equal(const double* values, const std::array<double, N>& expected) {
  for (std::size_t i = 0; i < N; ++i) {
    if (values[i] != expected[i]) return false;
  }
  return true;
}

// The kinds a base or alternate space may be given as.
bool IsSpaceValue(const COS::ObjectPtr& value) {
  return value->IsName() || value->IsArray() || value->IsReference();
}

// An Indexed hival: a number whose low 32 bits, unsigned, are at most 255.
std::uint8_t ReadHiVal(const COS::ObjectPtr& value) {
  if (!value->IsNumber()) RefuseColorSpace(__LINE__, "Indexed hival is not a number");
  // A negative number becomes a large unsigned one and fails the same test: -1 turns into
  // 4294967295 and is refused.
  const auto hival = static_cast<std::uint32_t>(static_cast<std::uint64_t>(value->ToInt()));
  if (hival > 255) RefuseColorSpace(__LINE__, "Indexed hival " + std::to_string(hival) + " above 255");
  return static_cast<std::uint8_t>(hival);
}

}  // namespace

ColorSpace::ColorSpace(std::uint32_t family) : CommonProperties(kSwapNormal), FamilyCode(family) {
  // FamilyCode is already set here, but the throw ends construction, so no object with an unknown
  // code comes out of this constructor.
  if (family > kDeviceN) throw Error(ERR_WRONG_PARAM, kColorspaceConstructor, __LINE__);
  SetInitialParameters();
}

// Chooses by FamilyCode, which must be set before the call. BlackPoint is not touched, as its
// member initialiser already gives zeros; the families without CIE parameters fall to the default
// case and change nothing.
void ColorSpace::SetInitialParameters() {
  switch (FamilyCode) {
    case kCalGray:
      WhitePoint = kUnit3;
      CIEParameters[0] = 1;
      break;
    case kCalRGB:
      WhitePoint = kUnit3;
      std::copy(kUnit3.begin(), kUnit3.end(), CIEParameters.begin());
      std::copy(kIdentityMatrix.begin(), kIdentityMatrix.end(), CIEParameters.begin() + 3);
      break;
    case kLab:
      WhitePoint = kUnit3;
      std::copy(kDefaultLabRange.begin(), kDefaultLabRange.end(), CIEParameters.begin());
      break;
    default:
      break;
  }
}

// The value must not be null. A bare name is enough just for the device families and Pattern; a
// name such as CalRGB standing alone is refused, because that family needs the parameters an array
// carries.
ColorSpace::ColorSpace(ObjectStore* document, const COS::ObjectPtr& value)
    : CommonProperties(kSwapNormal, value) {
  if (value->IsName()) {
    const int device = DeviceFamily(value->GetText());
    if (device >= 0) {
      FamilyCode = static_cast<std::uint32_t>(device);
    } else if (value->GetText() == "Pattern") {
      FamilyCode = kPattern;
    } else {
      RefuseColorSpace(__LINE__, "unknown colour space name");
    }
    return;
  }
  if (!value->IsArray()) RefuseColorSpace(__LINE__, "a colour space is a name or an array");
  const COS::Array& elements = value->GetArray();
  if (elements.IsEmpty()) RefuseColorSpace(__LINE__, "empty colour space array");
  const COS::ObjectPtr& head = elements.Get(0);
  if (!head->IsName()) RefuseColorSpace(__LINE__, "colour space family is not a name");
  const std::string_view name = head->GetText();
  const std::uint32_t count = elements.GetCount();

  // A device family may also come wrapped in an array. Elements after the name are ignored, and
  // saving gives the bare name: [/DeviceRGB] is written as /DeviceRGB.
  if (const int device = DeviceFamily(name); device >= 0) {
    FamilyCode = static_cast<std::uint32_t>(device);
  } else if (name == "CalGray" || name == "CalRGB" || name == "Lab") {
    // The code has to be set before ReadCIE runs, since both the defaults and the choice of
    // entries to read depend on it.
    FamilyCode = name == "CalGray" ? kCalGray : name == "CalRGB" ? kCalRGB : kLab;
    ReadCIE(document, value);
  } else if (name == "ICCBased") {
    if (count < 2 || !elements.Get(1)->IsReference()) RefuseColorSpace(__LINE__, "ICCBased needs a profile stream");
    FamilyCode = kICCBased;
    ICCProfile = GetSwapablePtr<Stream_ICC_Profile>(document, elements.Get(1));
  } else if (COS::IsIndexed(name)) {
    ReadIndexed(document, elements);
  } else if (name == "Pattern") {
    // One element means a pattern space without an underlying space, and PatternBase stays null. A
    // second element names the space that supplies the colour of uncoloured patterns.
    if (count > 2) RefuseColorSpace(__LINE__, "Pattern with more than one underlying space");
    FamilyCode = kPattern;
    if (count == 2) PatternBase = GetSwapablePtr<ColorSpace>(document, elements.Get(1), false);
  } else if (name == "Separation") {
    ReadSeparation(document, elements);
  } else if (name == "DeviceN") {
    ReadDeviceN(document, elements);
  } else {
    RefuseColorSpace(__LINE__, "unknown colour space family");
  }
}

void ColorSpace::ReadCIE(ObjectStore* document, const COS::ObjectPtr& array) {
  const COS::Array& elements = array->GetArray();
  if (elements.GetCount() < 2) RefuseColorSpace(__LINE__, "CIE colour space without its dictionary");
  // The dictionary, and each of its entries, may be given by reference (one level).
  COS::ObjectPtr dictionary = elements.Get(1);
  // Just one level is followed, so a reference that leads to another reference fails the
  // dictionary test below and is refused.
  if (dictionary->IsReference()) dictionary = Followed(document, dictionary);
  if (!dictionary || !dictionary->IsDictionary()) RefuseColorSpace(__LINE__, "CIE colour space dictionary");
  const COS::Dictionary& entries = dictionary->GetDictionary();
  auto entry = [&](std::string_view key) { return Followed(document, entries.Get(key)); };

  // Defaults go in first, so an optional entry that is absent leaves a usable value behind.
  SetInitialParameters();
  COS::ObjectPtr white = entry("WhitePoint");
  if (!ReadNumbers(white, WhitePoint.data(), 3)) RefuseColorSpace(__LINE__, "WhitePoint");
  // WhitePoint is the one required entry, so bad values throw here. Y must be exactly 1 and X and
  // Z positive: [0.9505 1 1.089] passes, [0.9505 0.99 1.089] does not. The negated comparisons
  // also refuse NaN.
  if (!(WhitePoint[0] > 0) || WhitePoint[1] != 1 || !(WhitePoint[2] > 0))
    RefuseColorSpace(__LINE__, "WhitePoint values");

  if (COS::ObjectPtr black = entry("BlackPoint"); black && ReadNumbers(black, BlackPoint.data(), 3)) {
    // One negative component discards the whole point: [0.1 -0.1 0] becomes [0 0 0].
    if (BlackPoint[0] < 0 || BlackPoint[1] < 0 || BlackPoint[2] < 0) BlackPoint = {0, 0, 0};
  }
  // Lists the keys this family reads into members. Slots a family leaves unfilled stay empty and
  // are passed over in the loop at the end; otherwise an entry with an empty key would count as
  // known and be lost.
  std::array<std::string_view, 4> modelled{"WhitePoint", "BlackPoint"};
  switch (FamilyCode) {
    case kCalGray:
      modelled[2] = "Gamma";
      if (COS::ObjectPtr gamma = entry("Gamma"); gamma && gamma->IsNumber()) {
        CIEParameters[0] = gamma->ToDouble();
        if (!(CIEParameters[0] > 0)) CIEParameters[0] = 0;
      }
      break;
    case kCalRGB:
      modelled[2] = "Gamma";
      modelled[3] = "Matrix";
      if (COS::ObjectPtr gamma = entry("Gamma"); gamma && ReadNumbers(gamma, CIEParameters.data(), 3)) {
        // The triple stands or falls as one: [2.2 0 2.2] becomes [1 1 1], not a mixture of file
        // values and defaults.
        if (!(CIEParameters[0] > 0) || !(CIEParameters[1] > 0) || !(CIEParameters[2] > 0))
          std::copy(kUnit3.begin(), kUnit3.end(), CIEParameters.begin());
      }
      // The nine numbers go in after the gamma triple, at indices 3 to 11. A Matrix of the wrong
      // length leaves the identity in place.
      if (COS::ObjectPtr matrix = entry("Matrix")) ReadNumbers(matrix, CIEParameters.data() + 3, 9);
      break;
    default:  // kLab
      modelled[2] = "Range";
      if (COS::ObjectPtr range = entry("Range"); range && ReadNumbers(range, CIEParameters.data(), 4)) {
        // A reversed pair resets both pairs: [-128 127 50 -50] becomes [-100 100 -100 100]. Equal
        // bounds are accepted.
        if (CIEParameters[1] < CIEParameters[0] || CIEParameters[3] < CIEParameters[2])
          std::copy(kDefaultLabRange.begin(), kDefaultLabRange.end(), CIEParameters.begin());
      }
      break;
  }
  for (const COS::Dictionary::Entry& e : entries) {
    bool known = false;
    for (std::string_view key : modelled) known = known || (!key.empty() && e.GetKey() == key);
    // What is kept here depends on the key alone. A Gamma whose value was rejected still counts as
    // known, so it is not carried along and does not return when the space is saved.
    if (!known) CIEOtherEntries.Set(e.GetKey(), e.GetValue()->Clone());
  }
}

void ColorSpace::ReadIndexed(ObjectStore* document, const COS::Array& elements) {
  // This is a minimum: elements after the fourth are ignored and are not written back.
  if (elements.GetCount() < 4) RefuseColorSpace(__LINE__, "Indexed needs a base, hival and lookup");
  FamilyCode = kIndexed;
  if (!IsSpaceValue(elements.Get(1))) RefuseColorSpace(__LINE__, "Indexed base");
  IndexedBase = GetSwapablePtr<ColorSpace>(document, elements.Get(1), false);
  HiVal = ReadHiVal(elements.Get(2));
  const COS::ObjectPtr& lookup = elements.Get(3);
  if (lookup->IsReference()) {
    // The kind of object behind the reference shows only on loading, so a stream is tried first
    // and a string second. A string found this way is held as bytes, and saving writes it from
    // those bytes without the reference.
    LookupStream = GetObject<Stream>(document, lookup, true);
    if (LookupStream.IsNull()) GetString(document, LookupBytes, true, lookup);
  } else if (lookup->IsString()) {
    LookupBytes = lookup->GetText();
  } else {
    RefuseColorSpace(__LINE__, "Indexed lookup is neither a string nor a stream");
  }
}

void ColorSpace::ReadSeparation(ObjectStore* document, const COS::Array& elements) {
  if (elements.GetCount() < 4) RefuseColorSpace(__LINE__, "Separation needs a name, alternate and tint transform");
  FamilyCode = kSeparation;
  if (!elements.Get(1)->IsName()) RefuseColorSpace(__LINE__, "Separation colorant is not a name");
  ColorantName = elements.Get(1)->GetText();
  if (!IsSpaceValue(elements.Get(2))) RefuseColorSpace(__LINE__, "Separation alternate space");
  SeparationAlternate = GetSwapablePtr<ColorSpace>(document, elements.Get(2), false);
  SeparationTintTransform = GetSwapablePtr<Function>(document, elements.Get(3), false);
  // Without this copy the saved array would have three elements, and the count check above would
  // refuse it on the next read.
  if (SeparationTintTransform.IsNull()) CarriedTintTransform = elements.Get(3)->Clone();
}

void ColorSpace::ReadDeviceN(ObjectStore* document, const COS::Array& elements) {
  if (elements.GetCount() < 4) RefuseColorSpace(__LINE__, "DeviceN needs names, alternate and tint transform");
  FamilyCode = kDeviceN;
  const COS::ObjectPtr& names = elements.Get(1);
  if (!names->IsArray() || names->GetArray().IsEmpty()) RefuseColorSpace(__LINE__, "DeviceN without colorant names");
  ColorantNames.reserve(names->GetArray().GetCount());
  for (const COS::ObjectPtr& colorant : names->GetArray()) {
    if (!colorant->IsName()) RefuseColorSpace(__LINE__, "DeviceN colorant is not a name");
    // Order and duplicates are kept, because each colorant corresponds by position to one input of
    // the tint transform.
    ColorantNames.push_back(colorant->GetText());
  }
  if (!IsSpaceValue(elements.Get(2))) RefuseColorSpace(__LINE__, "DeviceN alternate space");
  DeviceNAlternate = GetSwapablePtr<ColorSpace>(document, elements.Get(2), false);
  const COS::ObjectPtr& tint = elements.Get(3);
  // Stricter than ReadSeparation: a tint transform of another kind is refused outright, so there
  // is no carried copy for DeviceN.
  if (!tint->IsReference() && !tint->IsDictionary()) RefuseColorSpace(__LINE__, "DeviceN tint transform");
  DeviceNTintTransform = GetSwapablePtr<Function>(document, tint, false);
  if (elements.GetCount() > 4) {
    const COS::ObjectPtr& attributes = elements.Get(4);
    // Attributes are optional, so an element of another kind is ignored instead of making the
    // colour space fail.
    if (attributes->IsReference() || attributes->IsDictionary())
      DeviceNAttributes = GetSwapablePtr<Dictionary_CS_DeviceN_Attributes>(document, attributes);
  }
}

ColorSpace::ColorSpace(const COS::ObjectPtr& value) : CommonProperties(kSwapNormal) {
  if (!value) throw Error(ERR_WRONG_PARAM, kColorspaceConstructor, __LINE__);
  if (value->IsName()) {
    const int device = DeviceFamily(value->GetText());
    // Narrower than the constructor for files: Pattern is refused here too, as DeviceFamily knows
    // only the three device spaces.
    if (device < 0) RefuseColorSpace(__LINE__, "inline image colour space name");
    FamilyCode = static_cast<std::uint32_t>(device);
    return;
  }
  if (!value->IsArray()) RefuseColorSpace(__LINE__, "a colour space is a name or an array");
  const COS::Array& elements = value->GetArray();
  if (elements.IsEmpty()) RefuseColorSpace(__LINE__, "empty colour space array");
  if (!elements.Get(0)->IsName()) RefuseColorSpace(__LINE__, "colour space family is not a name");
  const std::string_view name = elements.Get(0)->GetText();
  if (const int device = DeviceFamily(name); device >= 0) {
    FamilyCode = static_cast<std::uint32_t>(device);
    return;
  }
  if (!COS::IsIndexed(name)) RefuseColorSpace(__LINE__, "inline image colour space family");
  if (elements.GetCount() < 4) RefuseColorSpace(__LINE__, "Indexed needs a base, hival and lookup");
  FamilyCode = kIndexed;
  if (!IsSpaceValue(elements.Get(1))) RefuseColorSpace(__LINE__, "Indexed base");
  // The base goes through this same constructor, and the pointer takes over the new object. A
  // reference gets past IsSpaceValue but is refused there, being neither a name nor an array, so
  // no document is needed.
  IndexedBase = SwapablePtr<ColorSpace>(new ColorSpace(elements.Get(1)));
  HiVal = ReadHiVal(elements.Get(2));
  const COS::ObjectPtr& lookup = elements.Get(3);
  if (lookup->IsReference() || !lookup->IsString()) RefuseColorSpace(__LINE__, "inline Indexed lookup is not a string");
  LookupBytes = lookup->GetText();
}

COS::ObjectPtr ColorSpace::SaveSerialize() const {
  // FamilyCode is public and may have been changed since construction; the test keeps it inside
  // kFamilyNames.
  if (FamilyCode > kDeviceN)
    throw Error(ERR_INCONSISTENCY, "Velmora::Mosk::Sarn::ColorSpace::SaveSerialize", __LINE__);
  // Relies on the three device codes being the lowest. Pattern is above them, so a space read from
  // the bare name /Pattern is saved as [/Pattern].
  if (FamilyCode <= kDeviceCMYK) return MakeName(kFamilyNames[FamilyCode]);
  COS::ObjectPtr out = COS::Object::NewArray();
  COS::Array& elements = out->GetArray();
  elements.PushBack(MakeName(kFamilyNames[FamilyCode]));
  // A null pointer adds no element. This is how a Pattern without an underlying space and a
  // DeviceN without attributes come out with their optional last element absent.
  auto push = [&](const Memory::SwapablePtrBase& pointer) {
    if (pointer.IsNotNull()) elements.PushBack(MakeObject(pointer));
  };
  switch (FamilyCode) {
    case kCalGray:
    case kCalRGB:
    case kLab: {
      COS::ObjectPtr dictionary = COS::Object::NewDictionary();
      COS::Dictionary& entries = dictionary->GetDictionary();
      entries.Set("WhitePoint", MakeArrayOfDouble(3, WhitePoint.data()));
      // Values equal to the default are left out, here and for Gamma, Matrix and Range below;
      // ReadCIE puts the same defaults back when the entry is missing.
      if (!Equal(BlackPoint.data(), std::array<double, 3>{0, 0, 0}))
        entries.Set("BlackPoint", MakeArrayOfDouble(3, BlackPoint.data()));
      if (FamilyCode == kCalGray) {
        if (CIEParameters[0] != 1) entries.Set("Gamma", MakeDouble(CIEParameters[0]));
      } else if (FamilyCode == kCalRGB) {
        if (!Equal(CIEParameters.data(), kUnit3))
          entries.Set("Gamma", MakeArrayOfDouble(3, CIEParameters.data()));
        if (!Equal(CIEParameters.data() + 3, kIdentityMatrix))
          entries.Set("Matrix", MakeArrayOfDouble(9, CIEParameters.data() + 3));
      } else if (!Equal(CIEParameters.data(), kDefaultLabRange)) {
        entries.Set("Range", MakeArrayOfDouble(4, CIEParameters.data()));
      }
      for (const COS::Dictionary::Entry& e : CIEOtherEntries) {
        // The modelled members take precedence: an entry a caller added to the public
        // CIEOtherEntries under a key already written is dropped.
        if (!entries.Contains(e.GetKey())) entries.Set(e.GetKey(), e.GetValue()->Clone());
      }
      elements.PushBack(std::move(dictionary));
      break;
    }
    case kICCBased:
      push(ICCProfile);
      break;
    case kIndexed:
      push(IndexedBase);
      elements.PushBack(MakeInteger(HiVal));
      // The stream wins if both forms are set, so replacing the table with bytes also requires
      // clearing LookupStream.
      if (LookupStream.IsNotNull())
        elements.PushBack(MakeObject(LookupStream));
      else
        elements.PushBack(MakeString(LookupBytes));
      break;
    case kPattern:
      push(PatternBase);
      break;
    case kSeparation:
      elements.PushBack(MakeName(ColorantName));
      push(SeparationAlternate);
      // A typed tint transform set after reading takes the place of the carried one, which need
      // not be cleared.
      if (SeparationTintTransform.IsNotNull())
        elements.PushBack(MakeObject(SeparationTintTransform));
      else if (CarriedTintTransform)
        elements.PushBack(CarriedTintTransform->Clone());
      break;
    // The range check and the early return for device families leave kDeviceN as the only code
    // that gets here.
    default:  // kDeviceN
      elements.PushBack(MakeArrayOfName(ColorantNames));
      push(DeviceNAlternate);
      push(DeviceNTintTransform);
      push(DeviceNAttributes);
      break;
  }
  return out;
}

// Looks at the kind alone. An unknown name or an empty array is accepted here and then throws in
// the constructor; a reference is turned down, as nothing is resolved.
bool ColorSpace::Accepts(ObjectStore*, const COS::ObjectPtr& value) {
  return value && (value->IsName() || value->IsArray());
}

}  // namespace Velmora::Mosk::Sarn
