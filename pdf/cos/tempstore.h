#pragma once
// The swap store: serialized untyped objects kept in temporary files, one record per
// object number, so that the typed-object store and its undo steps can drop objects from
// memory and take them back later.
//
// A record is the object's text exactly as the serializer writes it, nothing before or
// after. Records are placed first-fit into the store's files, so the space of removed
// records is reused before a file grows; a file never grows past kMaxFileEnd. The store
// keeps each file's last record and a bound on the largest gap between records, so that a
// record no gap can hold goes behind a file's last record without a walk over the records:
// a store that only grows, as when many objects are swapped out in turn, places each record
// in constant time.
//
// The files can hold decrypted content of encrypted documents: they are private temporary
// files (0600, in the library's private folder), made by the first write, removed when the
// store ends: a store only read never touches the disk. A store is move-only: two stores
// placing records independently into one file would overwrite each other's records.
// Records move between stores by byte copy (TransferObject).
//
// No lock: a store is used by the thread that uses its owner.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "pdf/cos/object.h"
#include "pdf/memory.h"
#include "pdf/string.h"

namespace Velmora::Mosk::IO {
class TempFile;
}

namespace Velmora::Mosk::COS {

class TempStore : public Memory::MemCountable {
 public:
  // The last byte a record may occupy in a file (positions stay below 2^31).
  static constexpr std::int64_t kMaxFileEnd = 2'147'483'647;
  // A record names its file with 8 bits.
  static constexpr std::size_t kMaxFiles = 256;

  struct Record {
    std::uint64_t objectNumber = 0;
    std::uint16_t generation = 0;
    std::uint8_t fileIndex = 0;
    std::int64_t position = 0;
    std::int64_t length = 0;
  };

  // An empty store without files: the first write makes one, and fails with ERR_FILE_CREATE
  // (or ERR_NOT_INITIALIZED before the file layer's start-up) when it cannot be made.
  TempStore();
  // The same with files capped at `maxFileEnd` bytes instead of kMaxFileEnd; for tests
  // that need several files without writing gigabytes. Must be at least 1.
  explicit TempStore(std::int64_t maxFileEnd);
  // A moved-from store holds nothing and, like a new one, makes a file when written to.
  TempStore(TempStore&& other) noexcept;
  TempStore& operator=(TempStore&& other) noexcept;
  TempStore(const TempStore&) = delete;
  TempStore& operator=(const TempStore&) = delete;
  // Closes and removes the store's files.
  virtual ~TempStore();

  // Parses the record of `objectNumber` `generation` back into an object; with `forget`
  // the record is removed afterwards. ERR_WRONG_PARAM for number 0 or generation 65535,
  // ERR_OBJECT_NOT_FOUND without such a record.
  ObjectPtr ReadIndirectObject(std::uint64_t objectNumber, std::uint16_t generation, bool forget);

  // Serializes `object` into a record, replacing any record of the same object number
  // whatever its generation. ERR_WRONG_PARAM for number 0, generation 65535, an empty
  // pointer or a token. The old record is removed first: after a failure the store holds
  // no record of the number.
  void WriteIndirectObject(std::uint64_t objectNumber, std::uint16_t generation, const ObjectPtr& object);

  // Removes a record; its space becomes free. ERR_WRONG_PARAM for number 0 or generation
  // 65535, ERR_OBJECT_NOT_FOUND without such a record.
  void DeleteIndirectObject(std::uint64_t objectNumber, std::uint16_t generation);

  // Copies the record of `source` byte for byte into this store, replacing any record of
  // the same object number here; `source` keeps its record. ERR_WRONG_PARAM for number 0
  // or generation 65535, ERR_OBJECT_NOT_FOUND (changing nothing) when `source` has no
  // such record.
  void TransferObject(const TempStore& source, std::uint64_t objectNumber, std::uint16_t generation);

  bool HasIndirectObject(std::uint64_t objectNumber, std::uint16_t generation) const;

  // Drops every record; the files stay for reuse.
  void Clear() noexcept;

  // For diagnostics and tests.
  std::size_t GetRecordCount() const noexcept { return records_.size(); }
  std::size_t GetFileCount() const noexcept { return files_.size(); }
  // The records in file order, then position order.
  std::vector<Record> GetRecords() const;
  // The path of file `index`; ERR_OUT_OF_RANGE for a file the store does not have.
  String GetFilePath(std::size_t index) const;

 private:
  using RecordList = std::list<Record, Memory::Allocator<Record>>;
  using FilePtr = std::shared_ptr<IO::TempFile>;

  void AddFile();
  // Finds room for `length` bytes: sets `fileIndex` and `position`, and returns the list
  // position the record is to be inserted in front of. Adds a file when none has room.
  RecordList::iterator Place(std::int64_t length, std::uint8_t& fileIndex, std::int64_t& position);
  // Writes `bytes` into a new record of `objectNumber` `generation`.
  void Store(std::uint64_t objectNumber, std::uint16_t generation, const String& bytes);
  const Record* Find(std::uint64_t objectNumber, std::uint16_t generation) const;
  void Remove(std::uint64_t objectNumber) noexcept;
  // The end of file `f`'s last record, 0 for a file without records.
  std::int64_t FileEnd(std::size_t f) const;
  // The list position behind file `f`'s records: where a record placed behind them goes.
  RecordList::iterator BehindFile(std::size_t f);

  std::int64_t maxFileEnd_ = kMaxFileEnd;
  RecordList records_;
  // Object number to its record; a store holds at most one record per number.
  std::unordered_map<std::uint64_t, RecordList::iterator, std::hash<std::uint64_t>,
                     std::equal_to<std::uint64_t>,
                     Memory::Allocator<std::pair<const std::uint64_t, RecordList::iterator>>>
      index_;
  std::vector<FilePtr, Memory::Allocator<FilePtr>> files_;
  // Each file's last record, when it has records.
  struct FileTail {
    bool used = false;
    RecordList::iterator last;
  };
  std::vector<FileTail, Memory::Allocator<FileTail>> tails_;
  // At least the length of every gap in front of a record: no gap holds a longer record.
  std::int64_t gapBound_ = 0;
};

}  // namespace Velmora::Mosk::COS
