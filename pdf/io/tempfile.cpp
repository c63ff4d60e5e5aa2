#include "pdf/io/tempfile.h"

#include "pdf/error.h"
#include "pdf/io/filesystem.h"

namespace Velmora::Mosk::IO {

namespace {

constexpr File::Names kTempFileNames{
    "Velmora::Mosk::IO::TempFile::GetChar",    "Velmora::Mosk::IO::TempFile::GetChars",
    "Velmora::Mosk::IO::TempFile::FindString", "Velmora::Mosk::IO::TempFile::PutChar",
    "Velmora::Mosk::IO::TempFile::PutChars",   "Velmora::Mosk::IO::TempFile::Resize",
    "Velmora::Mosk::IO::TempFile::Seek",       "Velmora::Mosk::IO::TempFile::TempFile",
};

String NewTempPath(std::string_view kind, std::string_view extension) {
  String path;
  GetTempFilePath(kind, path, extension);
  return path;
}

String NewTempPath(std::u16string_view kind, std::u16string_view extension) {
  String path;
  GetTempFilePath(kind, path, extension);
  return path;
}

}  // namespace

// Only this user may read what the library swaps out (it can hold decrypted content).
TempFile::TempFile(std::string_view kind, std::string_view extension)
    : File(NewTempPath(kind, extension), 0600, kTempFileNames) {}

TempFile::TempFile(std::u16string_view kind, std::u16string_view extension)
    : File(NewTempPath(kind, extension), 0600, kTempFileNames) {}

TempFile::~TempFile() {
  try {
    RemoveFile(path_);
  } catch (...) {
    // Already gone or not removable: nothing a destructor can do about it.
  }
}

}  // namespace Velmora::Mosk::IO
