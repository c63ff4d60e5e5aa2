/*
 * Opens files and reads whole files into memory, reporting failures as thrown Errors. The UTF-16
 * overloads convert the path to UTF-8 and pass it on to the others, which do the work.
 */
#include "textlib/file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "textlib/error.h"
#include "textlib/strings.h"

namespace Velmora::Fenn {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

}  // namespace

std::FILE* FileOpen(const std::string& path, const char* mode) {
  // The handle is never meant to reach a child process.
  std::string fullMode = mode ? mode : "rb";
  // Asks fopen for close-on-exec: "rb" becomes "rbe".
  if (fullMode.find('e') == std::string::npos) fullMode += 'e';
  std::FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), fullMode.c_str());
  // errno is saved at once, before fstat or fclose can change it.
  int err = path.empty() ? ENOENT : errno;
  // fopen accepts a folder for reading; its "size" would then be meaningless.
  struct stat info {};
  // fstat asks about the handle already open, so the answer concerns the very file that will be
  // read.
  if (f && fstat(fileno(f), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(f);
    f = nullptr;
    err = EISDIR;
  }
  if (!f) {
    throw Error(ERR_FILE_OPEN, "Velmora::Fenn::FileOpen", __LINE__, static_cast<std::int64_t>(err), path);
  }
  return f;
}

std::FILE* FileOpen(std::u16string_view path, const char* mode) { return FileOpen(U16ToU8(path), mode); }

std::int32_t FileGetContent(std::unique_ptr<std::uint8_t[]>& buffer, const std::string& path) {
  static constexpr const char* kFunction = "Velmora::Fenn::FileGetContent";
  if (path.empty()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  buffer.reset();
  // From here the handle is closed on every way out, including the throws below.
  std::unique_ptr<std::FILE, FileCloser> file(FileOpen(path, "rb"));
  if (std::fseek(file.get(), 0, SEEK_END) != 0) throw Error(ERR_FILE_IO, kFunction, __LINE__, errno);
  const long size = std::ftell(file.get());
  if (size == 0) throw Error(ERR_WRONG_FORMAT, kFunction, __LINE__);
  if (size < 0) throw Error(ERR_FILE_IO, kFunction, __LINE__, errno);
  // The size is returned as an int32, so 2147483647 bytes is the most that fits; a larger size is
  // reported as the secondary code.
  if (size > std::numeric_limits<std::int32_t>::max()) throw Error(ERR_FILE_IO, kFunction, __LINE__, size);
  if (std::fseek(file.get(), 0, SEEK_SET) != 0) throw Error(ERR_FILE_IO, kFunction, __LINE__, errno);
  // Not zeroed first: the read fills every byte, or the content is refused.
  std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[static_cast<std::size_t>(size)]);
  if (std::fread(bytes.get(), 1, static_cast<std::size_t>(size), file.get()) !=
      static_cast<std::size_t>(size))
    throw Error(ERR_FILE_IO, kFunction, __LINE__);
  // The caller's buffer is filled only after a complete read, so a failure leaves it empty.
  buffer = std::move(bytes);
  return static_cast<std::int32_t>(size);
}

std::int32_t FileGetContent(std::unique_ptr<std::uint8_t[]>& buffer, std::u16string_view path) {
  if (path.empty()) throw Error(ERR_WRONG_PARAM, "Velmora::Fenn::FileGetContent", __LINE__);
  return FileGetContent(buffer, U16ToU8(path));
}

}  // namespace Velmora::Fenn
