#pragma once
// Owning file classes through which the writers create their files, so that a conversion that
// fails or is cancelled half-way leaves neither a partial output file nor a temporary file.
//
// Files are created exclusively: never over, nor through, anything already at the path (a file
// or symbolic link that appears after the existence test makes the creation fail too).
//
// Without `binary` a file is written in text mode: every line feed passed to Write is stored as
// CR LF, as the writers' line ends are meant to appear in the output. With `binary` bytes go
// through unchanged.
#include <cstddef>
#include <cstdio>
#include <string>

namespace Velmora::Tolk {

// Creates the file at `path` for writing (and reading with `read`), failing with null and errno
// EEXIST when anything is there already: a file, a folder, or a symbolic link, dangling or not,
// so nothing is ever written through a link planted after an existence test. A temporary file
// gets mode 0600, any other 0666 less the umask. The stream is close-on-exec. ERR_WRONG_PARAM
// for a path that is not valid UTF-16 or holds U+0000.
std::FILE* FileCreateNew(const std::u16string& path, bool read, bool temporary);

class File {
 public:
  // Creates (create: write must be set, nothing may be at the path; mode 0666 less the umask)
  // or opens an existing file (not truncated: writing starts at the beginning). Throws
  // ERR_WRONG_PARAM for bad switches, ERR_FILE_CREATE / ERR_FILE_OPEN when the file cannot be
  // had (secondary code errno, description the path in UTF-8). A constructed File is open.
  File(const std::u16string& path, bool create, bool read, bool write, bool binary);
  // Closes a file still open and, when this object created it, removes it. Never throws.
  ~File();

  File(const File&) = delete;
  File& operator=(const File&) = delete;

  const std::u16string& GetPath() const { return path_; }
  // The open stream; ERR_OBJ_NOT_SUPPORTED_OPERATION when closed.
  std::FILE* GetHandle() const;
  // Writes `count` bytes and answers `count`. ERR_OBJ_NOT_SUPPORTED_OPERATION when closed or
  // not opened for writing, ERR_FILE_IO (errno) on a short write.
  std::size_t Write(const void* bytes, std::size_t count);
  // Closes the stream and keeps the file. A close that fails to store buffered bytes throws
  // ERR_FILE_IO (errno); a file this object created is then removed, as it is incomplete.
  // Closing twice is harmless.
  void Close();

 private:
  std::u16string path_;
  bool create_;
  bool read_;
  bool write_;
  bool binary_;
  std::FILE* handle_ = nullptr;
};

// A new file in the engine's temporary folder (GetTempFilePath), mode 0600, opened for writing.
// It is removed when the object goes away, whether or not it was closed before.
class TempFile {
 public:
  // ERR_FILE_CREATE (errno, path in UTF-8) when the file cannot be created; the codes of
  // GetTempFilePath pass through.
  TempFile(const std::u16string& prefix, const std::u16string& extension, bool binary);
  ~TempFile();

  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::u16string& GetPath() const { return path_; }
  std::size_t Write(const void* bytes, std::size_t count);
  // As File::Close; the file itself stays until the object is destroyed.
  void Close();

 private:
  std::u16string path_;
  bool binary_;
  std::FILE* handle_ = nullptr;
};

// Removes the file it has been handed when it goes away.
class FileAutoRemove {
 public:
  FileAutoRemove() = default;
  ~FileAutoRemove();

  FileAutoRemove(const FileAutoRemove&) = delete;
  FileAutoRemove& operator=(const FileAutoRemove&) = delete;

  // Removes the file attached before, then attaches `path` whatever follows; ERR_WRONG_PARAM
  // when `path` is empty or nothing is there. Attaching an empty path thus lets go of a file.
  bool Attach(const std::u16string& path);
  // Lets go of the attached file without removing it (a complete output is kept).
  void Detach() { path_.clear(); }
  const std::u16string& GetPath() const { return path_; }

 private:
  std::u16string path_;
};

}  // namespace Velmora::Tolk
