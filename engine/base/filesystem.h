#pragma once
// The engine's small file system: resource lookup, the engine's private temporary folder with
// unique temporary names, the program folder, and path and file operations on wide (UTF-16)
// paths with "/" as the separator. Folder paths the engine keeps end in "/".
// Everything here throws Velmora::Tolk::Error.
#include <cstdio>
#include <string>
#include <vector>

namespace Velmora::Tolk {

class MissingResourceHandler;

// Set up and clear the process-wide file-system state; called by Initialize and UnInitialize.
// InitFileSystem throws ERR_INCONSISTENCY when the state is set already, ERR_UNKNOWN when the
// default temporary folder or the program folder cannot be had. The default temporary folder
// is the user's private temporary root, then "Velmora Inc", "Tolk" and "8.0", each 0700 and
// owned by the user; a given folder is taken as it is.
void InitFileSystem(const std::vector<std::u16string>& resourceFolders, MissingResourceHandler* handler,
                    const std::u16string& tempFolder);
// Removes every entry of the temporary folder whose name begins with this process's prefix
// (links as links, folders with their contents), then forgets the whole state. Never throws.
void UnInitFileSystem();

// The handler given to the first Initialize, or a stub that answers false. The engine keeps it
// for the application and never calls it.
MissingResourceHandler* GetMissingResourceHandler();

// The first resource folder holding `name` (relative, "/"-separated, not beginning or ending
// in "/"). ERR_NOT_INITIALIZED without resource folders, ERR_WRONG_PARAM for a bad name,
// ERR_MISSING_RESOURCE when no folder has it.
std::u16string GetResourceFullPath(const std::u16string& name);

// A temporary path nothing occupies yet: the temporary folder, "tolk", the process id in eight
// lower-case hex digits, "_", `prefix`, a counter in eight hex digits and, when `extension` is
// not empty, "." and `extension`. Nothing is created. ERR_NOT_INITIALIZED before start-up,
// ERR_WRONG_PARAM when the prefix or extension holds "/" or "\", ERR_NOT_ENOUGH_RESOURCES
// when every name is taken.
std::u16string GetTempFilePath(const std::u16string& prefix, const std::u16string& extension);

// The engine's temporary folder, ending in "/"; ERR_NOT_INITIALIZED before start-up.
std::u16string GetTempFolderPath();

// The folder of the running program, ending in "/"; ERR_NOT_INITIALIZED before start-up.
std::u16string GetModuleDirPath();

// Path and file operations. Each throws ERR_WRONG_PARAM for an empty path, and for a path that
// is not valid UTF-16.

// True when anything (file, folder, link, even a dangling one) is at the path.
bool FileDirExists(const std::u16string& path);
// Removes the file, link or empty folder; a missing path is not an error.
void FileRemove(const std::u16string& path);
// Copies the file, replacing an existing destination.
void FileCopy(const std::u16string& source, const std::u16string& destination);
// fopen with a mode such as u"rb", u"wb", u"w+"; the descriptor is close-on-exec. Null on failure
// (errno tells why).
std::FILE* FileOpen(const std::u16string& path, const std::u16string& mode);
// Reads the whole file into `bytes`. ERR_FILE_OPEN, ERR_WRONG_FORMAT for an empty file,
// ERR_FILE_IO for a failed seek or short read.
void FileGetContent(const std::u16string& path, std::string& bytes);
// Creates the file (exclusively: never over or through an existing entry) and writes `bytes`.
// ERR_FILE_SAVE when the path exists, ERR_FILE_CREATE when it cannot be created, ERR_FILE_IO
// on a short write (the file is then removed).
void FileSetContent(const std::u16string& path, const std::string& bytes);
// Creates the folder and missing parents; an existing folder is fine, anything else there is
// ERR_FILE_IO.
void CreateDir(const std::u16string& path);
std::u16string AppendTrailingDelimIfMissing(const std::u16string& path);
// Everything up to and including the last "/"; empty when there is none.
std::u16string GetFileDirPath(const std::u16string& path);
// The file name without folder and last extension, and the last extension without its dot.
// ERR_OBJ_NOT_SUPPORTED_OPERATION for a path ending in "/".
std::u16string GetFileStemName(const std::u16string& path);
std::u16string GetFileExtension(const std::u16string& path);

}  // namespace Velmora::Tolk
