/*
 * Converts colours between PDF colour spaces and the gray, RGB or CMYK output profile of a choice.
 * The three public overloads check their arguments and pass bare pointers to Forward, ForwardArray
 * or Reverse, which validate the space, pin it and switch on its family. Device, Cal and Lab
 * spaces end in a copy or a Little CMS conversion; Indexed, Separation and DeviceN colours are
 * first rewritten in their base or alternate space and sent through the same method one level
 * deeper. ICCBased spaces use their embedded profile, or else recurse into the Alternate or a
 * device space. CMYK is 0..1 in PDF values but 0..100 for the profiles, so it is scaled just
 * before a conversion.
 */
#include "pdf/colour/colors.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "pdf/colour/colorssupport.h"
#include "pdf/error.h"
#include "pdf/library/startup.h"
#include "pdf/limits.h"
#include "pdf/typed/autolockptr.h"

// The colour manager's conversions of single colours and of colour arrays, forward into an
// output profile and back from it.

namespace Velmora::Mosk::DAL {

namespace {

using ColorsSupport::Checked;
using ColorsSupport::CheckNested;
using ColorsSupport::Clamp;
using ColorsSupport::DeviceSpace;
using ColorsSupport::IccRange;
using ColorsSupport::kConvert;
using ColorsSupport::LookupOf;
using ColorsSupport::OwnedProfile;
using Sarn::ColorSpace;
using Sarn::ColorSpaceCheck;
using Sarn::ICCProfileCheck;

// The range of component i of `space` that a lookup byte spans.
void ComponentRange(const ColorSpace& space, std::uint32_t components, std::uint32_t i, double& lo, double& hi) {
  lo = 0.0;
  hi = 1.0;
  if (space.FamilyCode == ColorSpace::kLab) {
    if (i == 0) hi = 100.0;
    else {
      // The parameters hold the a* range in entries 0 and 1 and the b* range in 2 and 3, so
      // component 2 reads entries 2 and 3.
      lo = space.CIEParameters[2 * (i - 1)];
      hi = space.CIEParameters[2 * (i - 1) + 1];
    }
  } else if (space.FamilyCode == ColorSpace::kICCBased) {
    IccRange(space, components, i, lo, hi);
  }
}

// The base colour of index `value`: the index rounded and clamped into 0..hival (NaN 0),
// bytes past the table's real length read as 0, each scaled into the base's range.
void IndexedEntry(const ColorSpace& space, const ColorSpaceCheck& check, const ColorSpace& base,
                  const Mosk::String& lookup, double value, double* out) {
  // Halves round up: 2.4 becomes 2 and 2.5 becomes 3. NaN is replaced first, because it would pass
  // both limit tests below and has no defined conversion to an integer.
  double index = std::isnan(value) ? 0.0 : std::floor(value + 0.5);
  if (index < 0) index = 0;
  if (index > space.HiVal) index = space.HiVal;
  // With a base of three components, index 5 starts at byte 15.
  const std::uint64_t start = static_cast<std::uint64_t>(index) * check.baseComponents;
  for (std::uint32_t i = 0; i < check.baseComponents; ++i) {
    const std::uint64_t at = start + i;
    // Both limits are tested: the length that validation reported and the size of the string
    // actually at hand.
    const unsigned byte =
        at < check.lookupBytes && at < lookup.size() ? static_cast<unsigned char>(lookup[at]) : 0u;
    double lo = 0, hi = 1;
    ComponentRange(base, check.baseComponents, i, lo, hi);
    // Byte 0 gives lo and byte 255 gives hi; for a range of -100..100, byte 51 gives -100 + 51 *
    // 200 / 255 = -60.
    out[i] = lo + byte * (hi - lo) / 255.0;
  }
}

}  // namespace

// ---- Forward, one colour ----

bool Colors::ConvertColor(const SpacePtr& space, const std::vector<double>& input, std::int32_t format,
                          std::int32_t choice, std::vector<double>& result, const FunctionPtr&,
                          const FunctionPtr&) const {
  // Cleared before anything can throw, so a failed call does not leave an old colour behind.
  // `input` must therefore be a different vector, or it would be emptied too.
  result.clear();
  if (space.IsNull()) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, 0, "empty colour space");
  if (input.empty()) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, 0, "no input");
  if (!IsValidProfileChoice(format, choice))
    throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, choice, "profile choice for the output format");
  // Forward reads through a bare pointer and cannot check the length, so the exact count is
  // enforced here.
  if (input.size() != GetNumberOfComponents(space))
    throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, static_cast<std::int64_t>(input.size()), "input size");
  Forward(space, input.data(), format, choice, result, 0);
  return true;
}

// Converts one colour. `input` must hold as many values as the space has components. `depth` is 0
// for the caller's space and grows by one with each nested space, which lets Checked bound the
// nesting.
void Colors::Forward(const SpacePtr& space, const double* input, std::int32_t format, std::int32_t choice,
                     std::vector<double>& result, int depth) const {
  const ColorSpaceCheck check = Checked(space, depth);
  // The copied handle and its pin last for the whole call, because `s` and the references taken
  // from it are used until the nested conversion returns.
  const SpacePtr held = space;
  Sarn::Memory::AutoLockPtr pin(held);
  const ColorSpace& s = *held;
  // Fetched before the switch, so even a colour that is merely copied fails when the target
  // profile cannot be made.
  const Profile target = TargetProfile(choice);
  const std::uint32_t outComponents = GetNumberOfComponents(format);
  switch (s.FamilyCode) {
    case ColorSpace::kDeviceGray:
      // Source and target are the same profile here, so the value is copied without rounding or
      // clamping. The same shortcut serves RGB below.
      if (format == kFormatGray && choice == grayChoice_) result.assign(input, input + 1);
      else ReadColor(format, result, target, WorkingGray(), input);
      return;
    case ColorSpace::kDeviceRGB:
      if (format == kFormatRGB && choice == rgbChoice_) result.assign(input, input + 3);
      else ReadColor(format, result, target, WorkingRgb(), input);
      return;
    case ColorSpace::kDeviceCMYK: {
      if (format == kFormatCMYK && cmykChoice_ == 6) {
        result.assign(input, input + 4);
        return;
      }
      // The profiles take ink in percent: 0.25 becomes 25.
      const double scaled[4] = {input[0] * 100, input[1] * 100, input[2] * 100, input[3] * 100};
      ReadColor(format, result, target, WorkingCmyk(), scaled);
      return;
    }
    case ColorSpace::kCalGray:
    case ColorSpace::kCalRGB: {
      // Made from the space's own parameters and closed at the end of the case. Get does not know
      // this profile, so no transform made from it is kept.
      const OwnedProfile profile(s.FamilyCode == ColorSpace::kCalGray ? CreateProfile_CalGray(held)
                                                                       : CreateProfile_CalRGB(held));
      ReadColor(format, result, target, profile.get(), input);
      return;
    }
    case ColorSpace::kLab: {
      const OwnedProfile profile(CreateProfile_CalLab(held));
      // Only a* and b* have a range in the space; L* goes through as given.
      const double lab[3] = {input[0], Clamp(input[1], s.CIEParameters[0], s.CIEParameters[1]),
                             Clamp(input[2], s.CIEParameters[2], s.CIEParameters[3])};
      ReadColor(format, result, target, profile.get(), lab);
      return;
    }
    case ColorSpace::kICCBased: {
      const std::uint32_t n = check.components;
      if (check.profile.source == ICCProfileCheck::kProfile) {
        // Embedded can still return null after a favourable check, and control then falls to the
        // alternatives below.
        if (const std::shared_ptr<void> profile = Embedded(s, n)) {
          double values[4];
          for (std::uint32_t i = 0; i < n; ++i) {
            double lo = 0, hi = 1;
            IccRange(s, n, i, lo, hi);
            // Clamping comes before scaling because the Range is in the space's units: with 0..1
            // and four components, 1.2 becomes 1 and then 100.
            values[i] = Clamp(input[i], lo, hi) * (n == 4 ? 100.0 : 1.0);
          }
          ReadColor(format, result, target, profile.get(), values);
          return;
        }
      }
      // No usable profile: the Alternate space, else the device space of N.
      const auto& stream = s.ICCProfile;
      if (check.profile.source != ICCProfileCheck::kDevice && stream->Alternate.IsNotNull()) {
        const ColorSpaceCheck alternate = Sarn::ValidateColorSpace(stream->Alternate);
        // The same input values are passed on, so an Alternate with another component count cannot
        // stand in.
        if (alternate.usable && alternate.components == n) {
          CheckNested(alternate, false);
          Forward(stream->Alternate, input, format, choice, result, depth + 1);
          return;
        }
      }
      Forward(DeviceSpace(n), input, format, choice, result, depth + 1);
      return;
    }
    case ColorSpace::kIndexed: {
      const ColorSpaceCheck base = Checked(s.IndexedBase, depth + 1);
      CheckNested(base, false);
      Sarn::Memory::AutoLockPtr basePin(s.IndexedBase);
      // The table may be a string or a stream. A stream's pin must last beyond this test, until
      // the entry has been read, hence the pointer declared outside it.
      std::unique_ptr<Sarn::Memory::AutoLockPtr> lookupPin;
      if (s.LookupStream.IsNotNull()) lookupPin = std::make_unique<Sarn::Memory::AutoLockPtr>(s.LookupStream);
      std::vector<double> entry(check.baseComponents);
      IndexedEntry(s, check, *s.IndexedBase, LookupOf(s), input[0], entry.data());
      // The index has become a full colour of the base space, so the base's own case does the
      // rest.
      Forward(s.IndexedBase, entry.data(), format, choice, result, depth + 1);
      return;
    }
    case ColorSpace::kSeparation:
    case ColorSpace::kDeviceN: {
      const bool separation = s.FamilyCode == ColorSpace::kSeparation;
      const SpacePtr& alternate = separation ? s.SeparationAlternate : s.DeviceNAlternate;
      // "All" addresses every colorant, so the alternate space and the tint transform are not
      // consulted. A tint of 0.3 gives 0.3 for each ink in CMYK, and 0.7 for each component in
      // gray or RGB, where higher values are lighter.
      if (separation && s.ColorantName == "All") {
        result.assign(outComponents, format == kFormatCMYK ? input[0] : 1.0 - input[0]);
        return;
      }
      // "None" leaves no mark: the result is a fixed value of the format, whatever the tint.
      if (separation && s.ColorantName == "None") {
        result.assign(outComponents, GetNoneColorValue(format));
        return;
      }
      const ColorSpaceCheck under = Checked(alternate, depth + 1);
      CheckNested(under, true);
      if (!separation) {
        std::vector<std::uint32_t> indices;
        // When the colorants are process inks over DeviceCMYK, their tints go straight to the
        // matching CMYK components and the tint transform is not run.
        if (under.family == ColorSpace::kDeviceCMYK && GetProcessColorantIndices(s.ColorantNames, indices)) {
          std::vector<double> cmyk;
          SpreadProcessColorants(indices, input, cmyk);
          Forward(alternate, cmyk.data(), format, choice, result, depth + 1);
          return;
        }
        if (AreAllColorantsNone(s.ColorantNames)) {
          result.assign(outComponents, GetNoneColorValue(format));
          return;
        }
      }
      // Only the tint transform needs the evaluator, so a manager without one still handles the
      // cases above.
      if (!functions_) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, 0, "no function evaluator");
      const FunctionPtr& tint = separation ? s.SeparationTintTransform : s.DeviceNTintTransform;
      // The transform must take exactly one input per colorant. More outputs than the alternate
      // needs are allowed, since the nested call reads just the first ones: a Separation over CMYK
      // needs one input and at least four outputs.
      if (GetFuncM(tint) != check.components || GetFuncN(tint) < under.components)
        throw Error(ERR_PDF_STRUCTURE, kConvert, __LINE__, 0, "tint transform does not fit the spaces");
      std::vector<double> in(input, input + check.components), out;
      functions_->Execute(tint, in, out);
      Forward(alternate, out.data(), format, choice, result, depth + 1);
      return;
    }
    default:
      throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, s.FamilyCode, "colour space family");
  }
}

// ---- Forward, arrays ----

bool Colors::ConvertColor(const double* input, std::uint32_t count, std::int32_t format, std::int32_t choice,
                          double* output, std::uint32_t capacity, const SpacePtr& space, const FunctionPtr&,
                          const FunctionPtr&) const {
  if (space.IsNull()) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, 0, "empty colour space");
  if (!input) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, 0, "no input");
  if (!IsValidProfileChoice(format, choice))
    throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, choice, "profile choice for the output format");
  if (!output) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, 0, "no output");
  const std::uint32_t components = GetNumberOfComponents(space);
  // Seven values of a three-component space are refused, because the last colour would be
  // incomplete.
  if (count % components != 0) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, count, "count not whole colours");
  const std::uint32_t pixels = count / components;
  // A count of zero passes the remainder test above, so it is caught here.
  if (pixels == 0) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, 0, "no colours");
  // Capacity counts values, not bytes. The product is formed in 64 bits, since 2,000,000,000
  // colours of four components would wrap in 32 and seem to fit.
  if (capacity < std::uint64_t{pixels} * GetNumberOfComponents(format))
    throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, capacity, "output capacity");
  ForwardArray(space, input, pixels, format, choice, output, 0);
  return true;
}

// Takes the same decisions as Forward, but once for the whole array, so that each level makes one
// pass and the profile is set up once. `output` needs room for `pixels` colours of the format and
// is written only at the last level; the levels before it work in their own vectors.
void Colors::ForwardArray(const SpacePtr& space, const double* input, std::uint32_t pixels, std::int32_t format,
                          std::int32_t choice, double* output, int depth) const {
  const ColorSpaceCheck check = Checked(space, depth);
  const SpacePtr held = space;
  Sarn::Memory::AutoLockPtr pin(held);
  const ColorSpace& s = *held;
  const Profile target = TargetProfile(choice);
  const std::uint32_t outComponents = GetNumberOfComponents(format);
  const std::uint32_t n = check.components;
  const std::uint64_t values = std::uint64_t{pixels} * n;
  const std::uint64_t outValues = std::uint64_t{pixels} * outComponents;
  // Hands the whole array to Little CMS in one call. `in` must already be in the units of the
  // source profile, so CMYK is scaled before it gets here.
  auto convert = [&](Profile source, const double* in) {
    GetColorArray(source, static_cast<std::uint32_t>(values), in, target, output, Cache());
  };
  switch (s.FamilyCode) {
    case ColorSpace::kDeviceGray:
      if (format == kFormatGray && choice == grayChoice_) std::copy(input, input + values, output);
      else convert(WorkingGray(), input);
      return;
    case ColorSpace::kDeviceRGB:
      if (format == kFormatRGB && choice == rgbChoice_) std::copy(input, input + values, output);
      else convert(WorkingRgb(), input);
      return;
    case ColorSpace::kDeviceCMYK: {
      if (format == kFormatCMYK && cmykChoice_ == 6) {
        std::copy(input, input + values, output);
        return;
      }
      // The caller's array is const, so the percentages go into a copy.
      std::vector<double> scaled(input, input + values);
      for (double& v : scaled) v *= 100.0;
      convert(WorkingCmyk(), scaled.data());
      return;
    }
    case ColorSpace::kCalGray:
    case ColorSpace::kCalRGB: {
      const OwnedProfile profile(s.FamilyCode == ColorSpace::kCalGray ? CreateProfile_CalGray(held)
                                                                       : CreateProfile_CalRGB(held));
      convert(profile.get(), input);
      return;
    }
    case ColorSpace::kLab: {
      const OwnedProfile profile(CreateProfile_CalLab(held));
      std::vector<double> lab(input, input + values);
      // Colours lie one after another, so colour p has its a* at 3p + 1 and its b* at 3p + 2. L*
      // stays as given.
      for (std::uint64_t p = 0; p < pixels; ++p) {
        lab[3 * p + 1] = Clamp(lab[3 * p + 1], s.CIEParameters[0], s.CIEParameters[1]);
        lab[3 * p + 2] = Clamp(lab[3 * p + 2], s.CIEParameters[2], s.CIEParameters[3]);
      }
      convert(profile.get(), lab.data());
      return;
    }
    case ColorSpace::kICCBased: {
      // Clamped before the source is chosen, so the embedded profile, the Alternate and the device
      // space all receive values inside the Range.
      std::vector<double> clamped(input, input + values);
      for (std::uint64_t v = 0; v < values; ++v) {
        double lo = 0, hi = 1;
        // The remainder tells which component a value belongs to: with n = 3, value 7 is component
        // 1 of the third colour.
        IccRange(s, n, static_cast<std::uint32_t>(v % n), lo, hi);
        clamped[v] = Clamp(clamped[v], lo, hi);
      }
      if (check.profile.source == ICCProfileCheck::kProfile) {
        if (const std::shared_ptr<void> profile = Embedded(s, n)) {
          // The scaling stays inside this branch because the fallbacks below expect PDF values of
          // 0..1 and scale CMYK themselves.
          if (n == 4)
            for (double& v : clamped) v *= 100.0;
          convert(profile.get(), clamped.data());
          return;
        }
      }
      const auto& stream = s.ICCProfile;
      if (check.profile.source != ICCProfileCheck::kDevice && stream->Alternate.IsNotNull()) {
        const ColorSpaceCheck alternate = Sarn::ValidateColorSpace(stream->Alternate);
        // The component count must match, as the array is passed on with its layout unchanged.
        if (alternate.usable && alternate.components == n) {
          CheckNested(alternate, false);
          ForwardArray(stream->Alternate, clamped.data(), pixels, format, choice, output, depth + 1);
          return;
        }
      }
      ForwardArray(DeviceSpace(n), clamped.data(), pixels, format, choice, output, depth + 1);
      return;
    }
    case ColorSpace::kIndexed: {
      const ColorSpaceCheck base = Checked(s.IndexedBase, depth + 1);
      CheckNested(base, false);
      Sarn::Memory::AutoLockPtr basePin(s.IndexedBase);
      std::unique_ptr<Sarn::Memory::AutoLockPtr> lookupPin;
      if (s.LookupStream.IsNotNull()) lookupPin = std::make_unique<Sarn::Memory::AutoLockPtr>(s.LookupStream);
      const Mosk::String& lookup = LookupOf(s);
      // Each index grows into a full base colour: four pixels over an RGB base need twelve values.
      std::vector<double> entries(std::size_t{pixels} * check.baseComponents);
      for (std::uint32_t p = 0; p < pixels; ++p)
        IndexedEntry(s, check, *s.IndexedBase, lookup, input[p], entries.data() + std::size_t{p} * check.baseComponents);
      ForwardArray(s.IndexedBase, entries.data(), pixels, format, choice, output, depth + 1);
      return;
    }
    case ColorSpace::kSeparation:
    case ColorSpace::kDeviceN: {
      const bool separation = s.FamilyCode == ColorSpace::kSeparation;
      const SpacePtr& alternate = separation ? s.SeparationAlternate : s.DeviceNAlternate;
      // Settled from the tints alone, before the alternate space is looked at, as in Forward.
      if (separation && s.ColorantName == "All") {
        FillAllSeparationArray(input, pixels, format, output);
        return;
      }
      if (separation && s.ColorantName == "None") {
        FillNoneSeparationArray(format, output, static_cast<std::uint32_t>(outValues));
        return;
      }
      const ColorSpaceCheck under = Checked(alternate, depth + 1);
      CheckNested(under, true);
      if (!separation) {
        std::vector<std::uint32_t> indices;
        // This route is tried before the evaluator is required, so DeviceN spaces of process inks
        // convert without one.
        if (under.family == ColorSpace::kDeviceCMYK && GetProcessColorantIndices(s.ColorantNames, indices)) {
          std::vector<double> cmyk(std::size_t{pixels} * 4);
          SpreadProcessColorantsArray(pixels * 4, cmyk.data(), input, indices);
          ForwardArray(alternate, cmyk.data(), pixels, format, choice, output, depth + 1);
          return;
        }
        if (AreAllColorantsNone(s.ColorantNames)) {
          FillNoneSeparationArray(format, output, static_cast<std::uint32_t>(outValues));
          return;
        }
      }
      if (!functions_) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, 0, "no function evaluator");
      const FunctionPtr& tint = separation ? s.SeparationTintTransform : s.DeviceNTintTransform;
      // This is also the distance between neighbouring colours in `evaluated`, which can be larger
      // than the alternate's component count.
      const std::uint32_t tintOutputs = GetFuncN(tint);
      if (GetFuncM(tint) != n || tintOutputs < under.components)
        throw Error(ERR_PDF_STRUCTURE, kConvert, __LINE__, 0, "tint transform does not fit the spaces");
      std::vector<double> evaluated(std::size_t{pixels} * tintOutputs);
      // One call evaluates the function for the whole array, giving `tintOutputs` values per
      // colour.
      functions_->Execute(tint, input, static_cast<std::uint32_t>(values), evaluated.data(),
                          static_cast<std::uint32_t>(evaluated.size()));
      // Extra outputs beyond the alternate's components are left out.
      std::vector<double> colours(std::size_t{pixels} * under.components);
      // Closes the gaps that extra outputs leave between colours. With five outputs over a CMYK
      // alternate, the second colour moves from position 5 to position 4; without this step each
      // later colour would be read shifted.
      for (std::uint32_t p = 0; p < pixels; ++p)
        for (std::uint32_t c = 0; c < under.components; ++c)
          colours[std::size_t{p} * under.components + c] = evaluated[std::size_t{p} * tintOutputs + c];
      ForwardArray(alternate, colours.data(), pixels, format, choice, output, depth + 1);
      return;
    }
    default:
      throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, s.FamilyCode, "colour space family");
  }
}

// ---- Reverse ----

bool Colors::ConvertColor(std::int32_t format, std::int32_t choice, const std::vector<double>& input,
                          const SpacePtr& space, std::vector<double>& result, const FunctionPtr&,
                          const FunctionPtr&) const {
  // As in the forward form, `input` must not be the same vector as `result`.
  result.clear();
  if (!IsValidProfileChoice(format, choice))
    throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, choice, "profile choice for the output format");
  if (input.empty()) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, 0, "no input");
  if (space.IsNull()) throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, 0, "empty colour space");
  const std::uint32_t family = space->FamilyCode;
  // An index, a pattern or a tint cannot be worked out from an output colour here, so these
  // families are refused before any profile is made.
  if (family == ColorSpace::kIndexed || family == ColorSpace::kPattern || family == ColorSpace::kSeparation ||
      family == ColorSpace::kDeviceN)
    throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, family, "special colour space as the target");
  if (input.size() != GetNumberOfComponents(format))
    throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, static_cast<std::int64_t>(input.size()), "input size");
  Reverse(format, choice, input.data(), space, result, 0);
  return true;
}

// Runs the other way round: the profile of `choice` is now the source and the space supplies the
// target. ICCBased is the one family that recurses, when it falls back on its Alternate or a
// device space.
void Colors::Reverse(std::int32_t format, std::int32_t choice, const double* input, const SpacePtr& space,
                     std::vector<double>& result, int depth) const {
  const ColorSpaceCheck check = Checked(space, depth);
  const SpacePtr held = space;
  Sarn::Memory::AutoLockPtr pin(held);
  const ColorSpace& s = *held;
  const Profile source = TargetProfile(choice);
  double values[4] = {input[0], 0, 0, 0};
  const std::uint32_t inComponents = GetNumberOfComponents(format);
  // Only the copy is scaled. `input` keeps its 0..1 values for the plain copies and the nested
  // calls below, which would otherwise scale CMYK a second time.
  for (std::uint32_t i = 0; i < inComponents; ++i) values[i] = input[i] * (format == kFormatCMYK ? 100.0 : 1.0);
  switch (s.FamilyCode) {
    case ColorSpace::kDeviceGray:
      if (format == kFormatGray && choice == grayChoice_) result.assign(input, input + 1);
      else GetGrayColor(result, WorkingGray(), source, values, Cache());
      return;
    case ColorSpace::kDeviceRGB:
      if (format == kFormatRGB && choice == rgbChoice_) result.assign(input, input + 3);
      else GetRGBColor(result, WorkingRgb(), source, values, Cache());
      return;
    case ColorSpace::kDeviceCMYK:
      if (format == kFormatCMYK && cmykChoice_ == 6) result.assign(input, input + 4);
      else GetCMYKColor(result, WorkingCmyk(), source, values, Cache());
      return;
    case ColorSpace::kCalGray: {
      const OwnedProfile profile(CreateProfile_CalGray(held));
      // No transform source is passed, because this profile is closed at the end of the case and a
      // transform made from it must not be kept.
      GetGrayColor(result, profile.get(), source, values);
      return;
    }
    case ColorSpace::kCalRGB: {
      const OwnedProfile profile(CreateProfile_CalRGB(held));
      GetRGBColor(result, profile.get(), source, values);
      return;
    }
    case ColorSpace::kLab: {
      const OwnedProfile profile(CreateProfile_CalLab(held));
      GetLABColor(result, profile.get(), source, values);
      // Into the space's own ranges.
      result[1] = Clamp(result[1], s.CIEParameters[0], s.CIEParameters[1]);
      result[2] = Clamp(result[2], s.CIEParameters[2], s.CIEParameters[3]);
      return;
    }
    case ColorSpace::kICCBased: {
      const std::uint32_t n = check.components;
      if (check.profile.source == ICCProfileCheck::kProfile) {
        if (const std::shared_ptr<void> profile = Embedded(s, n)) {
          // The helper gets the kept-transform source here because the embedded profile may itself
          // be a kept one.
          GetIccColor(n, result, source, values, profile.get(), Cache());
          // Gray, RGB and CMYK results run 0..1 and are spread over the Range; Lab results
          // are in L*a*b* units already and are kept inside it.
          const bool lab = GetFormat(profile.get()) == TYPE_Lab_DBL;
          for (std::uint32_t i = 0; i < n; ++i) {
            double lo = 0, hi = 1;
            IccRange(s, n, i, lo, hi);
            // With a Range of -1..1, a result of 0.5 becomes -1 + 0.5 * 2 = 0. A Lab result of 120
            // in a range of -100..100 is cut to 100 instead of being spread.
            result[i] = lab ? Clamp(result[i], lo, hi) : lo + result[i] * (hi - lo);
          }
          return;
        }
      }
      const auto& stream = s.ICCProfile;
      if (check.profile.source != ICCProfileCheck::kDevice && stream->Alternate.IsNotNull()) {
        const ColorSpaceCheck alternate = Sarn::ValidateColorSpace(stream->Alternate);
        if (alternate.usable && alternate.components == n) {
          // The public method tested only the outer family, which was ICCBased, so the Alternate's
          // family needs the same test before it becomes the target.
          const std::uint32_t family = alternate.family;
          if (family == ColorSpace::kIndexed || family == ColorSpace::kPattern || family == ColorSpace::kSeparation ||
              family == ColorSpace::kDeviceN)
            throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, family, "special colour space as the target");
          Reverse(format, choice, input, stream->Alternate, result, depth + 1);
          return;
        }
      }
      // The nested call starts from the unscaled input and looks up the source profile again by
      // `choice`.
      Reverse(format, choice, input, DeviceSpace(n), result, depth + 1);
      return;
    }
    default:
      throw Error(ERR_WRONG_PARAM, kConvert, __LINE__, s.FamilyCode, "special colour space as the target");
  }
}

}  // namespace Velmora::Mosk::DAL
