#pragma once
// A stream over a file on disk. Single bytes are served from a 256 KiB read cache aligned
// on 256 KiB boundaries; block reads and all writes go straight to the file, so the stream
// never holds unwritten data.
#include <cstdint>
#include <string_view>

#include "pdf/io/inputstream.h"
#include "pdf/string.h"

namespace Velmora::Mosk::IO {

class File : public InputStream {
 public:
  static constexpr std::int64_t kCacheSize = 262'144;

  // With `create`, makes a new file for reading and writing (it must not exist yet:
  // ERR_FILE_CREATE otherwise); `readOnly` must then be false (ERR_WRONG_PARAM). Without
  // it, opens an existing regular file for reading, and for writing unless `readOnly`
  // (ERR_FILE_OPEN with the system's error number and the path otherwise).
  File(std::string_view path, bool create, bool readOnly);
  ~File() override;

  char GetChar(std::int64_t position) override;
  std::uint64_t GetChars(std::int64_t position, std::uint64_t count, void* buffer) override;
  using InputStream::GetChars;
  std::int64_t GetSize() const override { return size_; }
  void PutChar(std::int64_t position, char byte) override;
  void PutChars(std::int64_t position, const void* buffer, std::uint64_t count) override;
  using InputStream::PutChars;
  bool IsReadOnly() const override { return readOnly_; }
  bool Resize(std::int64_t newSize, char fill = 0) override;

  const String& GetPath() const { return path_; }

  // What the system says of the open file now, through the handle: which file it is (device
  // and inode, whatever name it goes by now), how long it is, when it was last written (in
  // nanoseconds) and how many names it has (0 once deleted).
  struct State {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;
    std::uint64_t links = 0;

    bool IsSameFile(const State& other) const { return device == other.device && inode == other.inode; }
  };
  // ERR_FILE_IO with the system's error number when the system does not answer.
  State GetState() const;
  // The same for whatever file `path` names now (following links); false, with errno set, when
  // it names none.
  static bool GetPathState(std::string_view path, State* state);

  // The qualified names a file-backed class reports its failures under.
  struct Names {
    const char* getChar;
    const char* getChars;
    const char* findString;
    const char* putChar;
    const char* putChars;
    const char* resize;
    const char* seek;
    const char* create;
  };

 protected:
  // Creates a new file with `mode`, exclusively, refusing a link at the path.
  File(std::string_view path, unsigned mode, const Names& names);

  const char* OpName(Op op) const override;

  String path_;

 private:
  void CreateFile(unsigned mode, const char* function, int line);
  void ReadAll(std::int64_t position, char* buffer, std::uint64_t count, Op op);
  void WriteAll(std::int64_t position, const char* buffer, std::uint64_t count, Op op);
  void InvalidateCache() { cacheStart_ = cacheEnd_ = -1; }

  const Names* names_;
  int fd_ = -1;
  std::int64_t size_ = 0;
  bool readOnly_ = false;
  char* cache_ = nullptr;  // kCacheSize bytes from the counting allocator, made on first use
  std::int64_t cacheStart_ = -1;
  std::int64_t cacheEnd_ = -1;
};

}  // namespace Velmora::Mosk::IO
