#include "pdf/cos/tempstore.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "pdf/cos/readerwriter.h"
#include "pdf/error.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/io/tempfile.h"

namespace Velmora::Mosk::COS {

namespace {

constexpr const char* kRead = "Velmora::Mosk::COS::TempStore::ReadIndirectObject";
constexpr const char* kTempstoreWrite = "Velmora::Mosk::COS::TempStore::WriteIndirectObject";
constexpr const char* kTempstoreDelete = "Velmora::Mosk::COS::TempStore::DeleteIndirectObject";
constexpr const char* kTransfer = "Velmora::Mosk::COS::TempStore::TransferObject";
constexpr const char* kConstruct = "Velmora::Mosk::COS::TempStore::TempStore";
constexpr const char* kFilePath = "Velmora::Mosk::COS::TempStore::GetFilePath";
constexpr const char* kPlace = "Velmora::Mosk::COS::TempStore::Place";

void CheckIdentity(std::uint64_t objectNumber, std::uint16_t generation, const char* function, int line) {
  if (objectNumber == 0 || generation == 65535) throw Error(ERR_WRONG_PARAM, function, line);
}

template <class T, class... Args>
std::shared_ptr<T> NewCounted(Args&&... args) {
  return std::allocate_shared<T>(Memory::Allocator<T>(), std::forward<Args>(args)...);
}

}  // namespace

TempStore::TempStore() : TempStore(kMaxFileEnd) {}

TempStore::TempStore(std::int64_t maxFileEnd) : maxFileEnd_(maxFileEnd) {
  if (maxFileEnd < 1 || maxFileEnd > kMaxFileEnd) throw Error(ERR_WRONG_PARAM, kConstruct, __LINE__);
}

TempStore::TempStore(TempStore&& other) noexcept
    : maxFileEnd_(other.maxFileEnd_),
      records_(std::move(other.records_)),
      index_(std::move(other.index_)),
      files_(std::move(other.files_)),
      tails_(std::move(other.tails_)),
      gapBound_(other.gapBound_) {
  other.Clear();
  other.files_.clear();
  other.tails_.clear();
}

TempStore& TempStore::operator=(TempStore&& other) noexcept {
  if (this != &other) {
    maxFileEnd_ = other.maxFileEnd_;
    records_ = std::move(other.records_);
    index_ = std::move(other.index_);
    files_ = std::move(other.files_);
    tails_ = std::move(other.tails_);
    gapBound_ = other.gapBound_;
    other.Clear();
    other.files_.clear();
    other.tails_.clear();
  }
  return *this;
}

TempStore::~TempStore() = default;

void TempStore::AddFile() {
  if (files_.size() >= kMaxFiles) {
    throw Error(ERR_NOT_ENOUGH_RESOURCES, kPlace, __LINE__, 0, "a swap store addresses at most 256 files");
  }
  files_.reserve(files_.size() + 1);
  tails_.reserve(files_.size() + 1);
  files_.push_back(NewCounted<IO::TempFile>("swp", "cos"));
  tails_.emplace_back();
}

std::int64_t TempStore::FileEnd(std::size_t f) const {
  return tails_[f].used ? tails_[f].last->position + tails_[f].last->length : 0;
}

TempStore::RecordList::iterator TempStore::BehindFile(std::size_t f) {
  // The list holds the files' records in file order: behind file f's records is behind the
  // last record of f or of the nearest file before it that has records.
  for (std::size_t g = f + 1; g-- > 0;)
    if (tails_[g].used) return std::next(tails_[g].last);
  return records_.begin();
}

// First fit over the files in index order: a gap in front of a file's first record,
// between two records, or behind its last record up to the cap; an empty file is filled
// from position 0. The list holds each file's records together and in position order, so
// one walk sees every gap. A record longer than the gap bound fits no gap in front of a
// record, so it goes behind the last record of the first file with room, found without
// the walk; a walk that passes every record makes the bound the largest gap it saw. A store
// without files (new or moved from) gets its first here.
TempStore::RecordList::iterator TempStore::Place(std::int64_t length, std::uint8_t& fileIndex,
                                                 std::int64_t& position) {
  if (length < 1 || length > maxFileEnd_) {
    throw Error(ERR_OUT_OF_RANGE, kPlace, __LINE__, length, "a record does not fit into one swap file");
  }
  if (length > gapBound_) {
    for (std::size_t f = 0; f < files_.size(); ++f) {
      const std::int64_t end = FileEnd(f);
      if (end <= maxFileEnd_ - length) {
        fileIndex = static_cast<std::uint8_t>(f);
        position = end;
        return BehindFile(f);
      }
    }
  } else {
    std::int64_t largest = 0;
    auto it = records_.begin();
    for (std::size_t f = 0; f < files_.size(); ++f) {
      std::int64_t end = 0;  // end of the previous record of file f
      for (; it != records_.end() && it->fileIndex == f; ++it) {
        if (it->position - end >= length) break;
        largest = std::max(largest, it->position - end);
        end = it->position + it->length;
      }
      const bool inFront = it != records_.end() && it->fileIndex == f;
      if (inFront || end <= maxFileEnd_ - length) {
        if (it == records_.end()) gapBound_ = largest;
        fileIndex = static_cast<std::uint8_t>(f);
        position = end;
        return it;
      }
    }
    gapBound_ = largest;
  }
  AddFile();
  fileIndex = static_cast<std::uint8_t>(files_.size() - 1);
  position = 0;
  return records_.end();
}

void TempStore::Store(std::uint64_t objectNumber, std::uint16_t generation, const String& bytes) {
  const auto length = static_cast<std::int64_t>(bytes.size());
  std::uint8_t fileIndex = 0;
  std::int64_t position = 0;
  const RecordList::iterator before = Place(length, fileIndex, position);
  files_[fileIndex]->PutChars(position, bytes.data(), bytes.size());
  const RecordList::iterator added =
      records_.insert(before, Record{objectNumber, generation, fileIndex, position, length});
  try {
    index_.emplace(objectNumber, added);
  } catch (...) {
    records_.erase(added);
    throw;
  }
  FileTail& tail = tails_[fileIndex];
  if (!tail.used || tail.last->position < position) tail = FileTail{true, added};
}

const TempStore::Record* TempStore::Find(std::uint64_t objectNumber, std::uint16_t generation) const {
  const auto found = index_.find(objectNumber);
  if (found == index_.end() || found->second->generation != generation) return nullptr;
  return &*found->second;
}

void TempStore::Remove(std::uint64_t objectNumber) noexcept {
  const auto found = index_.find(objectNumber);
  if (found == index_.end()) return;
  const RecordList::iterator record = found->second;
  const std::uint8_t file = record->fileIndex;
  const bool hasPrevious = record != records_.begin() && std::prev(record)->fileIndex == file;
  const std::int64_t previousEnd = hasPrevious ? std::prev(record)->position + std::prev(record)->length : 0;
  const RecordList::iterator next = std::next(record);
  if (next != records_.end() && next->fileIndex == file) {
    // The freed space joins the gaps on either side into one in front of the next record.
    gapBound_ = std::max(gapBound_, next->position - previousEnd);
  } else {
    tails_[file] = hasPrevious ? FileTail{true, std::prev(record)} : FileTail{};
  }
  records_.erase(record);
  index_.erase(found);
}

ObjectPtr TempStore::ReadIndirectObject(std::uint64_t objectNumber, std::uint16_t generation, bool forget) {
  CheckIdentity(objectNumber, generation, kRead, __LINE__);
  const Record* record = Find(objectNumber, generation);
  if (record == nullptr) throw Error(ERR_OBJECT_NOT_FOUND, kRead, __LINE__);
  ObjectPtr object;
  try {
    // The parser sees the record's bytes only, so a value can never run on into the
    // record behind it (a number followed by a neighbour's "0 R", say).
    String bytes;
    files_[record->fileIndex]->GetChars(record->position, static_cast<std::uint64_t>(record->length), bytes);
    ReaderWriter reader(NewCounted<IO::ConstStringBuffer>(&bytes), nullptr, ReaderWriter::kDefaultVersion,
                        false);
    object = reader.ReadObject(false, true);
  } catch (...) {
    RethrowAsError(kRead, __LINE__);
  }
  if (forget) Remove(objectNumber);
  return object;
}

void TempStore::WriteIndirectObject(std::uint64_t objectNumber, std::uint16_t generation,
                                    const ObjectPtr& object) {
  CheckIdentity(objectNumber, generation, kTempstoreWrite, __LINE__);
  if (!object || object->IsToken()) throw Error(ERR_WRONG_PARAM, kTempstoreWrite, __LINE__);
  Remove(objectNumber);
  try {
    String bytes;
    {
      ReaderWriter writer(NewCounted<IO::StringBuffer>(&bytes), nullptr, ReaderWriter::kDefaultVersion,
                          false);
      writer.SetWritePos(0);
      writer.WriteObject(*object);
    }
    Store(objectNumber, generation, bytes);
  } catch (...) {
    RethrowAsError(kTempstoreWrite, __LINE__);
  }
}

void TempStore::DeleteIndirectObject(std::uint64_t objectNumber, std::uint16_t generation) {
  CheckIdentity(objectNumber, generation, kTempstoreDelete, __LINE__);
  if (Find(objectNumber, generation) == nullptr)
    throw Error(ERR_OBJECT_NOT_FOUND, kTempstoreDelete, __LINE__);
  Remove(objectNumber);
}

void TempStore::TransferObject(const TempStore& source, std::uint64_t objectNumber,
                               std::uint16_t generation) {
  CheckIdentity(objectNumber, generation, kTransfer, __LINE__);
  const Record* record = source.Find(objectNumber, generation);
  if (record == nullptr) throw Error(ERR_OBJECT_NOT_FOUND, kTransfer, __LINE__);
  String bytes;
  source.files_[record->fileIndex]->GetChars(record->position, static_cast<std::uint64_t>(record->length),
                                             bytes);
  // The bytes are in hand before anything here changes, so transferring a record from
  // this very store works too.
  Remove(objectNumber);
  Store(objectNumber, generation, bytes);
}

bool TempStore::HasIndirectObject(std::uint64_t objectNumber, std::uint16_t generation) const {
  return Find(objectNumber, generation) != nullptr;
}

void TempStore::Clear() noexcept {
  index_.clear();
  records_.clear();
  for (FileTail& tail : tails_) tail = FileTail{};
  gapBound_ = 0;
}

std::vector<TempStore::Record> TempStore::GetRecords() const { return {records_.begin(), records_.end()}; }

String TempStore::GetFilePath(std::size_t index) const {
  if (index >= files_.size()) throw Error(ERR_OUT_OF_RANGE, kFilePath, __LINE__);
  return files_[index]->GetPath();
}

}  // namespace Velmora::Mosk::COS
