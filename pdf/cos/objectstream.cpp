/*
 * Keeps a decoded object stream readable and finds its members by number. Both constructors put
 * the data behind data_ and parse the number and offset pairs at its start; an lvalue string goes
 * to a temporary file, an rvalue stays in memory_. FindMember then searches an index built from
 * those pairs.
 */
#include "pdf/cos/objectstream.h"

#include "pdf/cos/readerwriter.h"
#include "pdf/error.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/io/tempfile.h"

namespace Velmora::Mosk::COS {

namespace {
const char* const kObjectstreamConstructor = "Velmora::Mosk::COS::ObjectStream::ObjectStream";
}  // namespace

ObjectStream::ObjectStream(std::uint64_t container, const String& data, std::uint64_t first)
    : container_(container), first_(first) {
  if (container == 0) throw Error(ERR_WRONG_PARAM, kObjectstreamConstructor, __LINE__);
  data_ = std::make_shared<IO::TempFile>("osm", "cos");
  if (!data.empty()) data_->PutChars(0, data);
  offsets_ = ParseOffsets(data_, first_);
}

ObjectStream::ObjectStream(std::uint64_t container, String&& data, std::uint64_t first)
    : container_(container), first_(first), memory_(std::move(data)) {
  if (container == 0) throw Error(ERR_WRONG_PARAM, kObjectstreamConstructor, __LINE__);
  // The buffer gets the address of memory_, which the initializer list has already filled.
  data_ = std::make_shared<IO::ConstStringBuffer>(&memory_);
  offsets_ = ParseOffsets(data_, first_);
}

ObjectStream::~ObjectStream() = default;

std::int64_t ObjectStream::FindMember(std::uint64_t objectNumber) const {
  if (byNumber_.empty()) {
    // Walks backwards so that the earliest pair is written last and wins: with pairs for 7, 9 and
    // 7, object 7 ends at index 0. This const method fills the map, so first calls must not run
    // concurrently.
    for (std::size_t i = offsets_.size(); i-- > 0;) byNumber_[offsets_[i].first] = static_cast<std::uint32_t>(i);
  }
  const auto it = byNumber_.find(objectNumber);
  return it == byNumber_.end() ? -1 : static_cast<std::int64_t>(it->second);
}

ObjectStream::OffsetList ObjectStream::ParseOffsets(const IO::InputStreamPtr& head, std::uint64_t limit) {
  OffsetList offsets;
  if (!head || head->GetSize() == 0) return offsets;
  ReaderWriter reader(head, nullptr, ReaderWriter::kDefaultVersion, false);
  try {
    for (;;) {
      // Tested once per pair, before its number; the offset that follows is read without another
      // test.
      if (static_cast<std::uint64_t>(reader.GetReadPos()) >= limit) break;
      const ObjectPtr number = reader.ReadObjectTry();
      if (!number || !number->IsNumber()) break;
      const ObjectPtr offset = reader.ReadObjectTry();
      if (!offset || !offset->IsNumber()) break;
      const std::int64_t n = number->ToInt();
      const std::int64_t o = offset->ToInt();
      // Must come before the casts below, which would turn a negative value into a huge one.
      if (n < 0 || o < 0) break;
      offsets.emplace_back(static_cast<std::uint64_t>(n), static_cast<std::uint64_t>(o));
    }
  } catch (const Error&) {
    // A damaged head ends the list; members past it are not found.
  }
  return offsets;
}

}  // namespace Velmora::Mosk::COS
