#pragma once
// A decoded object stream kept for later reads: its data in a temporary file ("osm", "cos")
// that is removed with the record, its /First offset, and the (object number, offset) pairs
// of its head, parsed once.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdf/io/inputstream.h"
#include "pdf/memory.h"
#include "pdf/string.h"

namespace Velmora::Mosk::COS {

class ObjectStream : public Memory::MemCountable {
 public:
  using OffsetPair = std::pair<std::uint64_t, std::uint64_t>;
  using OffsetList = std::vector<OffsetPair, Memory::Allocator<OffsetPair>>;

  // `container` 0 is ERR_WRONG_PARAM. Creates the temporary file and writes `data` to it.
  ObjectStream(std::uint64_t container, const String& data, std::uint64_t first);
  // The same record over `data` kept in memory: for reads that do not cache.
  ObjectStream(std::uint64_t container, String&& data, std::uint64_t first);
  ObjectStream(const ObjectStream&) = delete;
  ObjectStream& operator=(const ObjectStream&) = delete;
  ~ObjectStream();

  std::uint64_t GetContainer() const { return container_; }
  std::uint64_t GetFirst() const { return first_; }
  const IO::InputStreamPtr& GetData() const { return data_; }
  // The pairs read from the start of the data: at most as many as stand before /First.
  const OffsetList& GetOffsets() const { return offsets_; }
  // The index of the first pair naming `objectNumber`, or -1; an index is built on first use.
  std::int64_t FindMember(std::uint64_t objectNumber) const;

  // The (object number, offset) pairs at the start of `head`, read as long as both tokens
  // are numbers and they start before `limit`.
  static OffsetList ParseOffsets(const IO::InputStreamPtr& head, std::uint64_t limit);

 private:
  std::uint64_t container_;
  std::uint64_t first_;
  IO::InputStreamPtr data_;
  // The data of a record kept in memory.
  String memory_;
  OffsetList offsets_;
  mutable std::unordered_map<std::uint64_t, std::uint32_t> byNumber_;
};

using ObjectStreamPtr = std::shared_ptr<ObjectStream>;

}  // namespace Velmora::Mosk::COS
