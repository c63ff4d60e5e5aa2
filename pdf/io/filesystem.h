#pragma once
// The PDF library's temporary folder, unique temporary names in it, and the two
// file-system questions the library asks. Paths are UTF-8 library strings.
#include <string_view>

#include "pdf/string.h"

namespace Velmora::Mosk {

// Sets the temporary folder once (later calls change nothing until UnInitFileSystem) and
// seeds the name counter from the system's random source. A non-empty `folder` is taken as
// it is, with "/" appended when missing. An empty one selects the user's private folder:
// "mosk" under Platform::PrivateTempRoot(), created 0700 and owner-checked
// (ERR_DIR_GET_DEFAULT when no private root can be had, ERR_DIR_CREATE when the folder
// cannot be made safe).
void InitFileSystem(std::string_view folder);

// Forgets the temporary folder; the folder on disk and the counter stay as they are.
void UnInitFileSystem();

// The temporary folder, ending in "/", or empty before InitFileSystem.
String GetTempFolder();

// Sets `result` to a path in the temporary folder at which nothing exists yet:
// "mosk" + pid (8 hex digits) + "_" + `kind` + counter (8 hex digits) + "." + `extension`
// (no "." when the extension is empty). The file is not created. ERR_NOT_INITIALIZED
// without a folder; ERR_WRONG_PARAM when `kind` or `extension` holds "/", "\" or a NUL;
// ERR_NOT_ENOUGH_RESOURCES when every counter value is taken. Thread-safe: two calls
// never receive the same name.
void GetTempFilePath(std::string_view kind, String& result, std::string_view extension);
// The same with UTF-16 kind and extension.
void GetTempFilePath(std::u16string_view kind, String& result, std::u16string_view extension);

// Deletes the file at `path`; ERR_UNKNOWN when the system refuses.
void RemoveFile(std::string_view path);

// True when anything (file, folder, link) exists at `path`. A status query failing for
// another reason than a missing path throws ERR_UNKNOWN with the system's error number.
bool FileExists(std::string_view path);

}  // namespace Velmora::Mosk
