#pragma once
// Start-up and shut-down of the whole PDF library, the data folders it reads its resource
// files from (predefined CMaps in "CMaps", colour profiles in "ICCs", font files in "Fonts"),
// the handler it asks for a missing predefined CMap, and the colour-profile choices every
// document's colour management builds its working profiles from.
//
// All of this state is process-wide and guarded by one non-recursive lock. A resource
// lookup holds it across the handler's call, so a handler must not call back into any
// function declared here.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/error.h"
#include "pdf/string.h"

namespace Velmora::Mosk {

// Asked by the library for a resource file that no data folder holds. The library never
// deletes a handler: the caller keeps it alive for as long as the library may be started.
class MissingResourceHandler {
 public:
  // `relativePath` is the path as the lookup was given it ("CMaps/90ms-RKSJ-H"). True when
  // the handler has put the file in place, so that a second search may find it.
  virtual bool GetMissingResource(const String& relativePath) = 0;

 protected:
  ~MissingResourceHandler() = default;
};

}  // namespace Velmora::Mosk

namespace Velmora::Mosk::DAL {

// The handler in force until a caller gives one: it never provides anything.
class MissingResourceHandlerStub final : public MissingResourceHandler {
 public:
  bool GetMissingResource(const String&) override { return false; }
  static MissingResourceHandlerStub& Instance();
};

// Output format codes the profile choices pair with.
inline constexpr std::int32_t kFormatGray = 20;
inline constexpr std::int32_t kFormatRGB = 30;
inline constexpr std::int32_t kFormatCMYK = 40;

// Starts the library. The first call checks its arguments before anything changes: an empty
// `dataDirs` is ERR_UNKNOWN, choices other than gray 1 or 2, RGB 3 to 5 and CMYK 6 are
// ERR_WRONG_PARAM. It then starts the typed-object layer with `tempPath` (its error is
// returned as it came) and records the data folders (empty entries left out, each stored
// ending in "/"), the handler (null keeps the one in force) and the choices. A refused call
// changes nothing. Later calls only count, without looking at their arguments. `unused` is
// consulted by nothing. Never throws: the result is an empty record on success.
Error Initialize(const std::vector<std::string>& dataDirs, std::string_view tempPath,
                 MissingResourceHandler* handler, std::int32_t grayChoice, std::int32_t rgbChoice,
                 std::int32_t cmykChoice, bool unused);

// Counts down; the last call stops the typed-object layer and forgets the data folders.
// ERR_NOT_INITIALIZED when not started; a refusal of the typed layer is returned and leaves
// the library started. The handler and the choices are kept. Never throws.
Error UnInitialize();

// The number of data folders; ERR_INCONSISTENCY when there is no folder list.
std::uint32_t GetDataDirPathsNum();
// A copy of data folder `index`, ending in "/"; ERR_INCONSISTENCY when there is no folder
// list, ERR_WRONG_PARAM for an index past the end.
String GetDataDirPath(std::uint32_t index);

// The full path of the resource file `relativePath` in the first data folder that holds it.
// Only "<folder>/<file>" is looked up, with the folder "CMaps", "ICCs" or "Fonts" and a file
// name of letters, digits and "._+-" (not starting with one of ".+-", at most 127 bytes);
// anything else is ERR_OBJECT_NOT_FOUND at once, without touching the file system. When no
// folder holds the file and `askHandler` is set, the handler is asked once, and only for a
// predefined CMap name; when it answers true the folders are searched once more. Not found:
// ERR_OBJECT_NOT_FOUND. No folder list: ERR_INCONSISTENCY.
String GetResourceFullPath(std::string_view relativePath, bool askHandler);

// True when `relativePath` has the form GetResourceFullPath accepts.
bool IsValidResourcePath(std::string_view relativePath);

// True when `name` is one of the predefined CMaps the data folder is made from.
bool IsPredefinedCMapName(std::string_view name);
// Every predefined CMap name, in ascending byte order.
const std::vector<std::string_view>& GetPredefinedCMapNames();

// The profile choices in force (1, 3 and 6 until a start-up stores others).
std::int32_t GetDefaultGrayProfile();
std::int32_t GetDefaultRGBProfile();
std::int32_t GetDefaultCMYKProfile();

// True for format 20 with choice 1 or 2, format 30 with 3, 4 or 5, format 40 with 6.
bool IsValidProfileChoice(std::int32_t format, std::int32_t choice);

// For tests and diagnostics: how many searches of the data folders lookups have made since
// the process started.
std::uint64_t GetResourceSearchCount();

}  // namespace Velmora::Mosk::DAL
