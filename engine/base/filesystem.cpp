#include "engine/base/filesystem.h"

#include "engine/base/error.h"

namespace Velmora::Tolk {

namespace {
[[noreturn]] void Todo(const char* f) { throw Error(f, ERR_NOT_IMPLEMENTED, __LINE__); }
}  // namespace

void InitFileSystem(const std::vector<std::u16string>&, MissingResourceHandler*, const std::u16string&) {
  Todo("Velmora::Tolk::InitFileSystem");
}
void UnInitFileSystem() {}
std::u16string GetResourceFullPath(const std::u16string&) { Todo("Velmora::Tolk::GetResourceFullPath"); }
std::u16string GetTempFilePath(const std::u16string&, const std::u16string&) {
  Todo("Velmora::Tolk::GetTempFilePath");
}
std::u16string GetTempFolderPath() { Todo("Velmora::Tolk::GetTempFolderPath"); }
std::u16string GetModuleDirPath() { Todo("Velmora::Tolk::GetModuleDirPath"); }
bool FileDirExists(const std::u16string&) { Todo("Velmora::Tolk::FileDirExists"); }
void FileRemove(const std::u16string&) { Todo("Velmora::Tolk::FileRemove"); }
void FileCopy(const std::u16string&, const std::u16string&) { Todo("Velmora::Tolk::FileCopy"); }
std::FILE* FileOpen(const std::u16string&, const std::u16string&) { Todo("Velmora::Tolk::FileOpen"); }
void FileGetContent(const std::u16string&, std::string&) { Todo("Velmora::Tolk::FileGetContent"); }
void FileSetContent(const std::u16string&, const std::string&) { Todo("Velmora::Tolk::FileSetContent"); }
void CreateDir(const std::u16string&) { Todo("Velmora::Tolk::CreateDir"); }
std::u16string AppendTrailingDelimIfMissing(const std::u16string&) { Todo("Velmora::Tolk::A"); }
std::u16string GetFileDirPath(const std::u16string&) { Todo("Velmora::Tolk::GetFileDirPath"); }
std::u16string GetFileStemName(const std::u16string&) { Todo("Velmora::Tolk::GetFileStemName"); }
std::u16string GetFileExtension(const std::u16string&) { Todo("Velmora::Tolk::GetFileExtension"); }

}  // namespace Velmora::Tolk
