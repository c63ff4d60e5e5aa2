#pragma once
// Colour helpers shared by the document's colour management, the sample converters and
// the image conversion: the ICC profiles conversions work with (built-in working spaces,
// profiles of the CIE-based PDF spaces, the CMYK profile of the data folder), one-off
// conversions through Little CMS 2 transforms, and the special colorant names of
// Separation and DeviceN spaces. None keeps state between calls.
//
// Every transform uses the relative colorimetric intent and the Little CMS double pixel
// formats: gray and RGB run 0..1, CMYK 0..100, Lab L* 0..100 with signed a* and b*. Little
// CMS never prints; its failures are ERR_WRONG_PARAM here.
#include <lcms2.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "pdf/string.h"
#include "pdf/typed/list.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::DAL {

using Profile = cmsHPROFILE;

// Where a reader may find a ready transform instead of making one (the colour manager keeps
// the transforms between its own fixed profiles). Get answers null when it holds none for
// the pair; a transform it answers stays its own, and is used by one call at a time or was
// made without Little CMS's one-pixel cache.
class TransformSource {
 public:
  virtual cmsHTRANSFORM Get(Profile source, cmsUInt32Number sourceFormat, Profile target,
                            cmsUInt32Number targetFormat) = 0;

 protected:
  ~TransformSource() = default;
};

// `value` clamped into low..high; a NaN passes through. high below low is ERR_WRONG_PARAM.
double Clip(double value, double low, double high);
// 8 or 16; any other depth is ERR_WRONG_PARAM.
std::uint8_t GetBPC(std::uint8_t bitsPerComponent);
// The double pixel format of a gray, RGB, CMYK or Lab profile; a null profile or another
// colour space is ERR_WRONG_PARAM.
cmsUInt32Number GetFormat(Profile profile);
// Components per pixel of a double pixel format (1, 3 or 4).
std::uint32_t GetFormatComponents(cmsUInt32Number format);

// Built-in profiles (D65 white); null when Little CMS fails. The caller closes them.
Profile CreateProfile_GrayGamma18();
Profile CreateProfile_GrayGamma22();
Profile CreateProfile_AdobeRGB1998();
Profile CreateProfile_AppleRGB();
// The CMYK profile "ISOcoated_v2_bas.ICC" of the data folder. A file that is not found or
// cannot be opened is ERR_MISSING_RESOURCE naming the file, in front of the lookup's
// ERR_OBJECT_NOT_FOUND or ERR_FILE_OPEN; one that holds no profile ERR_RESOURCE_DAMAGED.
Profile CreateProfile_CMYKISOcoated_v2_bas();
// The profile in the file `fileName` of the data folders' "ICCs" folder, or null when the
// file holds no profile. Not found: ERR_OBJECT_NOT_FOUND (ERR_INCONSISTENCY without data
// folders); unreadable: ERR_FILE_OPEN.
// The file is opened once per process and kept open; its parts are read as Little CMS
// first asks for them and kept, and later calls open the profile from them.
Profile OpenProfileFromDataFolder(std::string_view fileName);
// How many times OpenProfileFromDataFolder has opened a profile file (for tests).
std::uint64_t GetProfileFileReads();
// Profiles of the CIE-based spaces; ERR_WRONG_PARAM when Little CMS makes none.
Profile CreateProfile_CalGray(Sarn::SwapablePtr<Sarn::ColorSpace> space);
Profile CreateProfile_CalRGB(Sarn::SwapablePtr<Sarn::ColorSpace> space);
Profile CreateProfile_CalLab(Sarn::SwapablePtr<Sarn::ColorSpace> space);

// One colour from `source` (values in its double format) into `target`: gray and RGB
// results clipped into 0..1, CMYK results divided by 100 and clipped, Lab results as the
// transform gives them. ERR_WRONG_PARAM for a null argument or a failed transform.
void GetGrayColor(std::vector<double>& result, Profile target, Profile source, const double* values,
                  TransformSource* transforms = nullptr);
void GetRGBColor(std::vector<double>& result, Profile target, Profile source, const double* values,
                 TransformSource* transforms = nullptr);
void GetCMYKColor(std::vector<double>& result, Profile target, Profile source, const double* values,
                  TransformSource* transforms = nullptr);
void GetLABColor(std::vector<double>& result, Profile target, Profile source, const double* values,
                 TransformSource* transforms = nullptr);
// Into a target profile of `components` components: gray and RGB clipped into 0..1, CMYK
// divided by 100 and clipped, Lab as given.
void GetIccColor(std::uint32_t components, std::vector<double>& result, Profile source, const double* values,
                 Profile target, TransformSource* transforms = nullptr);
// `pixels` pixels between two profiles in their own double formats, unscaled and unclipped.
void GetColors(Profile source, Profile target, std::uint32_t pixels, const double* sourceValues,
               double* targetValues, TransformSource* transforms = nullptr);
// `count` values (whole pixels of the source only) into the target; CMYK results divided by
// 100, every result clipped into 0..1.
void GetColorArray(Profile source, std::uint32_t count, const double* sourceValues, Profile target,
                   double* targetValues, TransformSource* transforms = nullptr);

using ColorantNames = Sarn::List<Mosk::String>;
// True when every name is "None" (and for no names).
bool AreAllColorantsNone(const ColorantNames& names);
// The CMYK index of every name ("Cyan" 0, "Magenta" 1, "Yellow" 2, "Black" 3); false and an
// empty vector at the first other name.
bool GetProcessColorantIndices(const ColorantNames& names, std::vector<std::uint32_t>& indices);
// result = four zeros with result[indices[i]] = source[i].
void SpreadProcessColorants(const std::vector<std::uint32_t>& indices, const double* source,
                            std::vector<double>& result);
// The same for count / 4 pixels.
void SpreadProcessColorantsArray(std::uint32_t count, double* target, const double* source,
                                 const std::vector<std::uint32_t>& indices);
// The component value of a "None" separation: 1 for gray and RGB, 0 for CMYK.
double GetNoneColorValue(std::int32_t format);
// The "All" separation of tints t: 1 - t per component for gray and RGB, t for CMYK.
void FillAllSeparationArray(const double* tints, std::uint32_t pixels, std::int32_t format, double* target);
void FillNoneSeparationArray(std::int32_t format, double* target, std::uint32_t count);

}  // namespace Velmora::Mosk::DAL
