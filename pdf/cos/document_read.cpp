// Reading indirect objects from their place in the file or from object streams, the
// cache of decoded object streams, and the small queries on the table.
#include <algorithm>
#include <string>

#include "pdf/cos/document.h"
#include "pdf/cos/readerwriter.h"
#include "pdf/error.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/limits.h"

namespace Velmora::Mosk::COS {

namespace {

// Every error thrown by the three read functions and by LoadObjectStream carries this one name, so
// only the line number tells the throwing place apart.
const char* const kReadInternal = "Velmora::Mosk::COS::Document::ReadIndirectObjectInternal";

// Errors that tell of damaged bytes or of a table that leads astray: any but those of the
// system (memory, files, start-up, a missing security handler).
bool IsDamage(const Error& error) {
  // Codes are compared as numbers here: the whole run from ERR_FILE_OPEN to
  // ERR_MM_OUT_OF_RESOURCES counts as system trouble, so a new code placed inside that run is
  // treated the same way. A code outside it counts as damage unless the switch names it.
  const std::int32_t code = error.GetCode();
  if (code >= ERR_FILE_OPEN && code <= ERR_MM_OUT_OF_RESOURCES) return false;
  switch (code) {
    case ERR_UNKNOWN:
    case ERR_NOT_ENOUGH_MEMORY:
    case ERR_NOT_INITIALIZED:
    case ERR_NOT_ENOUGH_RESOURCES:
    case ERR_ABORTED:
    case ERR_PDF_NO_SEC_HANDLER:
    case ERR_PDF_WRONG_PASSWORD:
      return false;
    default:
      return true;
  }
}

// Null tokens, tokens that are not numbers and numbers ToInt cannot convert all compare as
// unequal, so the caller needs just one test. A negative number turns into a huge unsigned one: -1
// becomes 2^64-1 and matches no generation.
bool IsNumberEqual(const ObjectPtr& token, std::uint64_t value) {
  if (!token || !token->IsNumber()) return false;
  try {
    return static_cast<std::uint64_t>(token->ToInt()) == value;
  } catch (const Error&) {
    return false;
  }
}

}  // namespace

// Looks the entry up and picks one of three sources: a stream held in memory after a move, a place
// in the file, or a member of an object stream. Failures leave as exceptions; DoReadIndirectObject
// decides which of them become a default or null. skipStrings has an effect only on objects read
// from their place in the file.
ObjectPtr Document::ReadIndirectObjectInternal(std::uint64_t objectNumber, std::uint16_t generation,
                                               bool allowStructural, bool skipStrings, bool decrypt) {
  if (objectNumber == 0 || generation == XRefEntry::kMaxGeneration) {
    throw Error(ERR_WRONG_PARAM, kReadInternal, __LINE__);
  }
  // Object stream containers are hidden from ordinary callers and look like missing objects.
  // LoadObjectStream passes allowStructural to get at them.
  if (!allowStructural && IsContainer(objectNumber))
    throw Error(ERR_OBJECT_NOT_FOUND, kReadInternal, __LINE__);
  const XRefEntry entry = CRTGetObjEntry(objectNumber, generation);
  // Zero for both container and position is the mark of an entry made by MoveDirectStream that has
  // no bytes of its own in the file yet.
  if (entry.container == 0 && entry.position == 0 && !movedByNumber_.empty()) {
    // A stream moved out of a dictionary and not written yet.
    const auto found = movedByNumber_.find(objectNumber);
    if (found != movedByNumber_.end()) {
      // MoveDirectStream fills both maps together, so a position found by number is expected to be
      // a key of movedStreams_; at() throws if that ever stops being true.
      const MovedStream& moved = movedStreams_.at(found->second);
      if (moved.generation == generation) {
        // The caller gets a copy, since decrypting or editing the kept stream would spoil later
        // reads and WriteMovedStreams.
        ObjectPtr copy = moved.stream->Clone();
        // The key depends on the object the bytes were read from, not on the new number. A stream
        // found inside object 7 and moved to number 40 is still decrypted as part of 7.
        if (decrypt) DecryptObjectData(*copy, moved.from, moved.fromGeneration);
        return copy;
      }
    }
  }
  if (entry.container == 0) return ReadDirectObject(entry, objectNumber, generation, skipStrings, decrypt);
  return ReadObjectStreamMember(entry, objectNumber);
}

// Expects the form "12 0 obj" at the entry's position and checks number, generation and keyword
// before reading the value, so a table entry that points at another object is noticed rather than
// returned as the wrong one.
ObjectPtr Document::ReadDirectObject(const XRefEntry& entry, std::uint64_t objectNumber,
                                     std::uint16_t generation, bool skipStrings, bool decrypt) {
  if (entry.position >= static_cast<std::uint64_t>(stream_->GetSize())) {
    throw Error(ERR_PDF_STRUCTURE, kReadInternal, __LINE__);
  }
  ReaderWriter reader(stream_, this, format_.version, strict_);
  reader.SetReadPos(static_cast<std::int64_t>(entry.position));
  // A stream whose length must be found again ends before the next object at the latest.
  reader.SetStreamSearchLimit(NextObjectOffset(entry.position));
  reader.SetMoveDirectStreams(!strict_ && !loading_);
  // A /Length read on the way reads another object: the one being read is restored after.
  struct Reading {
    // References to the document's own fields, with the old values copied beside them. The
    // destructor puts them back on every way out, exceptions included.
    std::uint64_t& number;
    std::uint16_t& generation;
    std::uint64_t oldNumber;
    std::uint16_t oldGeneration;
    ~Reading() {
      number = oldNumber;
      generation = oldGeneration;
    }
  } reading{readingNumber_, readingGeneration_, readingNumber_, readingGeneration_};
  // MoveDirectStream takes these as the origin of a stream it moves, so they must be set before
  // the reader meets any value.
  readingNumber_ = objectNumber;
  readingGeneration_ = generation;
  const ObjectPtr number = reader.ReadObjectTry();
  if (!IsNumberEqual(number, objectNumber)) throw Error(ERR_PDF_STRUCTURE, kReadInternal, __LINE__);
  const ObjectPtr gen = reader.ReadObjectTry();
  if (!IsNumberEqual(gen, generation)) throw Error(ERR_PDF_STRUCTURE, kReadInternal, __LINE__);
  const ObjectPtr keyword = reader.ReadObjectTry();
  if (!keyword || !keyword->IsToken() || keyword->GetText() != "obj") {
    throw Error(ERR_PDF_STRUCTURE, kReadInternal, __LINE__);
  }
  ObjectPtr object = reader.ReadObject(skipStrings, true);
  // Done before the caller sees the object, so that what it receives holds no reference to an
  // object the table does not list as in use.
  RemoveDanglingReferences(*object);
  // Only strict mode insists on the closing keyword; a lenient read accepts the object without
  // looking at what follows it.
  if (strict_) {
    const ObjectPtr end = reader.ReadObjectTry();
    if (!end || !end->IsToken() || end->GetText() != "endobj") {
      throw Error(ERR_PDF_STRUCTURE, kReadInternal, __LINE__);
    }
  }
  // Strings and streams are decrypted under the number and generation just verified. Members of
  // object streams skip this step, because their container was decrypted as a whole.
  if (decrypt) DecryptObjectData(*object, objectNumber, generation);
  return object;
}

// Finds the member's offset in the table of number and offset pairs, then reads the bare value
// there. The offsets come either from the object stream being filled by the writer or from a
// loaded one.
ObjectPtr Document::ReadObjectStreamMember(const XRefEntry& entry, std::uint64_t objectNumber) {
  if (strict_ && format_.version < 5) {
    throw Error(ERR_PDF_STRUCTURE, kReadInternal, __LINE__, 0, "an object stream in a file before PDF 1.5");
  }
  // For a compressed entry the position is no file offset: its low 32 bits hold the index of the
  // member within the container.
  const std::uint64_t index = entry.position & 0xFFFFFFFFu;
  const std::uint64_t container = entry.container;

  IO::InputStreamPtr data;
  std::uint64_t first = 0;
  ObjectStream::OffsetList currentOffsets;
  const ObjectStream::OffsetList* offsets = nullptr;
  // Holding the stream here keeps the offsets pointer valid even if reading the member makes the
  // cache drop this object stream.
  ObjectStreamPtr objectStream;
  // Number 0 means that no object stream is being filled. In this branch first stays 0, because
  // the objects have a buffer of their own with no offsets in front.
  if (currentObjectStream_.number != 0 && container == currentObjectStream_.number) {
    // The object stream the writer is filling: offsets and objects are still apart.
    const auto head = std::make_shared<IO::ConstStringBuffer>(&currentObjectStream_.offsets);
    currentOffsets = ObjectStream::ParseOffsets(head, currentObjectStream_.offsets.size());
    offsets = &currentOffsets;
    data = std::make_shared<IO::ConstStringBuffer>(&currentObjectStream_.stream->GetStreamData());
  } else {
    objectStream = LoadObjectStream(container);
    offsets = &objectStream->GetOffsets();
    data = objectStream->GetData();
    first = objectStream->GetFirst();
  }
  std::uint64_t member = index;
  // Say the entry gives index 2 for object 12 and the offsets are (10, 0) and (12, 17). Index 2 is
  // past the end, so the search finds object 12 at member 1 and offset 17 is used. Strict mode
  // takes the index as it stands.
  if (!strict_ && (member >= offsets->size() || (*offsets)[member].first != objectNumber)) {
    // Writers that number members wrongly are common: lenient mode looks the object up.
    if (objectStream) {
      const std::int64_t found = objectStream->FindMember(objectNumber);
      if (found >= 0) member = static_cast<std::uint64_t>(found);
    } else {
      const auto it = std::find_if(offsets->begin(), offsets->end(),
                                   [&](const ObjectStream::OffsetPair& p) { return p.first == objectNumber; });
      if (it != offsets->end()) member = static_cast<std::uint64_t>(it - offsets->begin());
    }
  }
  // Repeated after the search, since the object may not be in this container at all; in strict
  // mode this is the only check of the index.
  if (member >= offsets->size() || (*offsets)[member].first != objectNumber) {
    throw Error(ERR_PDF_SYNTAX, kReadInternal, __LINE__, 0,
                "object " + std::to_string(objectNumber) + " is not member " + std::to_string(index) +
                    " of object stream " + std::to_string(container));
  }
  // Offsets count from the first object: with first 20 and offset 35 the value starts at 55. A sum
  // smaller than first means that the 64-bit addition wrapped around.
  const std::uint64_t position = first + (*offsets)[member].second;
  if (position < first || position >= static_cast<std::uint64_t>(data->GetSize())) {
    throw Error(ERR_PDF_STRUCTURE, kReadInternal, __LINE__);
  }
  // Members have no "12 0 obj" header, so the value is read at once.
  ReaderWriter reader(data, this, format_.version, strict_);
  reader.SetReadPos(static_cast<std::int64_t>(position));
  ObjectPtr object = reader.ReadObject(false, false);
  RemoveDanglingReferences(*object);
  return object;
}

// Returns the decoded object stream from the cache, or reads, decrypts and decodes it. Loading can
// call itself through references met on the way, so openObjectStreams_ lists the containers now
// being loaded.
ObjectStreamPtr Document::LoadObjectStream(std::uint64_t container) {
  for (auto it = objectStreamCache_.rbegin(); it != objectStreamCache_.rend(); ++it) {
    if ((*it)->GetContainer() == container) return *it;
  }
  // Reading a container may need another object, for instance its length. If that object lies in
  // the same container, the load would recurse without end; the list of open containers stops it
  // here.
  if (std::find(openObjectStreams_.begin(), openObjectStreams_.end(), container) !=
      openObjectStreams_.end()) {
    throw Error(ERR_PDF_STRUCTURE, kReadInternal, __LINE__, 0,
                "object stream " + std::to_string(container) + " is needed to read itself");
  }
  if (openObjectStreams_.size() >= static_cast<std::size_t>(Limits::kMaxIndirectReadDepth)) {
    throw Error(ERR_PDF_STRUCTURE, kReadInternal, __LINE__, 0,
                "object streams nested deeper than Limits::kMaxIndirectReadDepth");
  }
  openObjectStreams_.push_back(container);
  struct Pop {
    std::vector<std::uint64_t, Memory::Allocator<std::uint64_t>>& open;
    // Pops on every exit, exceptions included. A number left behind would make a later load of the
    // same container look like a loop.
    ~Pop() { open.pop_back(); }
  } pop{openObjectStreams_};

  // Generation 0 is fixed, since an object stream has no other. Decryption happens here, once for
  // all members.
  ObjectPtr stream = ReadIndirectObjectInternal(container, 0, true, false, true);
  if (!stream->IsStream()) throw Error(ERR_PDF_STRUCTURE, kReadInternal, __LINE__);
  const Dictionary& entries = stream->GetDictionary();
  if (strict_) {
    ObjectPtr type = entries.Get("Type");
    if (!type) throw Error(ERR_PDF_SYNTAX, kReadInternal, __LINE__);
    if (type->IsReference()) {
      type = ReadIndirectObjectInternal(static_cast<std::uint64_t>(type->GetObjectNumber()),
                                        type->GetGeneration(), false, false, false);
    }
    if (!type->IsName("ObjStm")) throw Error(ERR_PDF_SYNTAX, kReadInternal, __LINE__);
  }
  DecodeIndirectObject(*stream);
  // Fetched again after decoding. Only a number is accepted, so a First that is still a reference
  // is refused.
  const ObjectPtr firstValue = stream->GetDictionary().Get("First");
  if (!firstValue || !firstValue->IsNumber()) throw Error(ERR_PDF_STRUCTURE, kReadInternal, __LINE__);
  // Starts at -1 so that a failed conversion and a negative value meet the same test below.
  std::int64_t first = -1;
  try {
    first = firstValue->ToInt();
  } catch (const Error&) {
  }
  if (first < 0) throw Error(ERR_PDF_STRUCTURE, kReadInternal, __LINE__);

  String data = stream->GetStreamData();
  stream.reset();
  if (options_.cacheObjectStreams) {
    try {
      // The data is passed without a move, because the fallback below still needs it if this
      // attempt throws.
      auto cached = std::allocate_shared<ObjectStream>(Memory::Allocator<ObjectStream>(), container, data,
                                                       static_cast<std::uint64_t>(first));
      // The oldest loaded stream sits at the front and goes first. A cache hit does not change the
      // order, so this is first in, first out, not least recently used.
      if (objectStreamCache_.size() >= static_cast<std::size_t>(Limits::kMaxCachedObjectStreams)) {
        objectStreamCache_.erase(objectStreamCache_.begin());
      }
      objectStreamCache_.push_back(cached);
      return cached;
    } catch (...) {
      // Without a temporary file the read goes on from memory.
    }
  }
  // Reached with caching switched off or after a failure above. The result is not cached, so the
  // next read of a member decodes the container again.
  return std::allocate_shared<ObjectStream>(Memory::Allocator<ObjectStream>(), container, std::move(data),
                                            static_cast<std::uint64_t>(first));
}

// Turns failures of the internal read into usable values where it can. The catalog and info tests
// come before the lenient one, so those two objects get their defaults in strict mode too.
ObjectPtr Document::DoReadIndirectObject(std::int64_t objectNumber, std::uint16_t generation) {
  const auto number = static_cast<std::uint64_t>(objectNumber);
  try {
    return ReadIndirectObjectInternal(number, generation, false, false, true);
  } catch (const Error& error) {
    if (rootNumber_ != 0 && number == rootNumber_ && generation == rootGeneration_)
      return MakeDefaultCatalog();
    if (infoNumber_ != 0 && number == infoNumber_ && generation == infoGeneration_) return MakeDefaultInfo();
    // An object the table lists but whose bytes cannot be read is, for a lenient reader, as
    // good as missing: it reads as null, as a reference to a missing object does.
    if (!strict_ && IsDamage(error) && HasIndirectObject(number, generation)) {
      // HasIndirectObject has confirmed that the table lists the object, so this counts damaged
      // objects only; references to unlisted ones are thrown on.
      ++unreadableObjects_;
      return Object::NewNull();
    }
    throw;
  }
}

ObjectPtr Document::ReadIndirectObject(const Object& reference) {
  if (!reference.IsReference()) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::COS::Document::ReadIndirectObject", __LINE__,
                static_cast<std::int64_t>(reference.GetKind()));
  }
  return ReadIndirectObjectOrDefault(reference.GetObjectNumber(), reference.GetGeneration());
}

ObjectPtr Document::ReadIndirectObject(const ObjectPtr& reference) {
  if (!reference) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::COS::Document::ReadIndirectObject", __LINE__);
  return ReadIndirectObject(*reference);
}

// Gives a stream found directly inside another object a number of its own and returns a reference
// to put in its place. A null result means that the stream was not moved: while loading, with no
// object being read, at the limit, or without a usable table.
ObjectPtr Document::MoveDirectStream(std::int64_t position, ObjectPtr stream) {
  if (!stream || !stream->IsStream() || loading_ || readingNumber_ == 0) return nullptr;
  // Streams are known by file position, so reading the owner a second time gives the same
  // reference instead of a new number.
  const auto known = movedStreams_.find(position);
  if (known != movedStreams_.end()) {
    return Object::NewReference(static_cast<std::int64_t>(known->second.number), known->second.generation);
  }
  if (movedStreams_.size() >= Limits::kMaxMovedStreams || table_.empty() || table_.front().objectNumber != 0)
    return nullptr;
  // A number no entry has, taken without an undo record: the stream belongs to the file as
  // read, whatever is undone later.
  const auto [number, index] = LowestMissingNumber();
  if (number > kMaxObjectNumber) return nullptr;
  XRefEntry entry;
  entry.flags = XRefEntry::kInUse | XRefEntry::kChanged;
  entry.objectNumber = number;
  // The index comes from LowestMissingNumber together with the number, so no other change to the
  // table may come between the two calls.
  InsertEntry(index, entry);
  MovedStream moved;
  moved.number = number;
  moved.from = readingNumber_;
  moved.fromGeneration = readingGeneration_;
  moved.stream = std::move(stream);
  movedStreams_.emplace(position, std::move(moved));
  // Maps the number back to the position, which is the key of movedStreams_;
  // ReadIndirectObjectInternal goes through both.
  movedByNumber_.emplace(number, position);
  return Object::NewReference(static_cast<std::int64_t>(number), 0);
}

// Gives the moved streams that are still only in memory a place in the output, under the numbers
// they were given.
void Document::WriteMovedStreams() {
  for (const auto& [position, moved] : movedStreams_) {
    const std::int64_t index = FindEntry(moved.number);
    if (index < 0) continue;
    const XRefEntry& entry = table_[static_cast<std::size_t>(index)];
    // Skips numbers that were freed, reused under another generation or already given a place, so
    // that a newer object is not overwritten by the old stream.
    if (!entry.IsInUse() || entry.generation != moved.generation || entry.container != 0 || entry.position != 0)
      continue;
    ObjectPtr copy = moved.stream->Clone();
    // The kept bytes are as they were read, so they are decrypted under their first owner before
    // being written under the new number.
    if (encrypt_ && securityHandler_) DecryptObjectData(*copy, moved.from, moved.fromGeneration);
    WriteIndirectObjectInternal(moved.number, moved.generation, *copy);
  }
}

// Besides free and missing entries, object stream containers also count as absent.
// RemoveDanglingReferences relies on this answer, so a reference to a container is removed like
// one to a missing object.
bool Document::HasIndirectObject(std::uint64_t objectNumber, std::uint16_t generation) const {
  if (objectNumber == 0 || generation == XRefEntry::kMaxGeneration) return false;
  const std::int64_t index = FindEntry(objectNumber);
  if (index < 0) return false;
  const XRefEntry& entry = table_[static_cast<std::size_t>(index)];
  if (!entry.IsInUse() || entry.generation != generation) return false;
  return !IsContainer(objectNumber);
}

bool Document::CheckIfIndirectObjectExists(const Object& reference) const {
  if (!reference.IsReference()) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::COS::Document::CheckIfIndirectObjectExists", __LINE__,
                static_cast<std::int64_t>(reference.GetKind()));
  }
  return HasIndirectObject(static_cast<std::uint64_t>(reference.GetObjectNumber()),
                           reference.GetGeneration());
}

void Document::GetIndirectObjectList(ObjectIdList& list) const {
  list.clear();
  if (table_.empty()) return;
  list.reserve(table_.size());
  for (const XRefEntry& entry : table_) {
    if (entry.IsInUse() && !IsContainer(entry.objectNumber))
      list.emplace_back(entry.objectNumber, entry.generation);
  }
}

// The catalog and the info dictionary in use cannot be deleted, and containers are reported as not
// found. The document is marked modified only once CRTFreeEntry has returned without throwing.
void Document::DeleteIndirectObject(std::uint64_t objectNumber, std::uint16_t generation) {
  static const char* const kFunction = "Velmora::Mosk::COS::Document::DeleteIndirectObject";
  if (objectNumber == 0 || generation == XRefEntry::kMaxGeneration)
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  if ((objectNumber == rootNumber_ && generation == rootGeneration_) ||
      (objectNumber == infoNumber_ && generation == infoGeneration_)) {
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  }
  if (IsContainer(objectNumber)) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  CRTFreeEntry(objectNumber, generation);
  modified_ = true;
}

void Document::RemoveDanglingReferences(Object& object) const { RemoveDanglingReferencesAt(object, 0); }

// Walks direct values only and does not follow references, so objects that refer to each other
// cannot make it loop; the depth limit guards the stack against deeply nested values.
void Document::RemoveDanglingReferencesAt(Object& object, int depth) const {
  if (depth > Limits::kMaxNestingDepth) {
    throw Error(ERR_INCONSISTENCY, "Velmora::Mosk::COS::Document::RemoveDanglingReferences", __LINE__, 0,
                "values nested deeper than Limits::kMaxNestingDepth");
  }
  const auto exists = [this](const Object& reference) { return CheckIfIndirectObjectExists(reference); };
  if (object.IsArray()) {
    Array& elements = object.GetArray();
    for (std::uint32_t i = 0; i < elements.GetCount(); ++i) {
      Object& element = *elements.Get(i);
      if (element.IsReference()) {
        // Arrays keep their length, because elements are known by index: with object 9 missing, [5
        // 0 R 9 0 R] becomes [5 0 R null].
        if (!exists(element)) elements.Set(i, Object::NewNull());
      } else if (element.IsArray() || element.IsDictionary() || element.IsStream()) {
        RemoveDanglingReferencesAt(element, depth + 1);
      }
    }
  } else if (object.IsDictionary() || object.IsStream()) {
    Dictionary& entries = object.GetDictionary();
    // The index moves on only when an entry is kept. After a removal the same index is looked at
    // again, or the entry now standing there would be skipped.
    for (std::uint32_t i = 0; i < entries.GetCount();) {
      Object& value = *entries[i].GetValue();
      if (value.IsReference() && !exists(value)) {
        // Copied first, because removing the entry may destroy the key it holds. Dropping the
        // entry loses nothing, since in PDF a null value in a dictionary means the same as no
        // entry.
        const String key = entries[i].GetKey();
        entries.Remove(key);
        continue;
      }
      if (value.IsArray() || value.IsDictionary() || value.IsStream())
        RemoveDanglingReferencesAt(value, depth + 1);
      ++i;
    }
  }
}

// Stands in for a catalog that cannot be read. Pages is present but null, so callers must be ready
// for a document without a page tree. Each call builds a new object and leaves the table alone.
ObjectPtr Document::MakeDefaultCatalog() {
  ObjectPtr catalog = Object::NewDictionary();
  catalog->GetDictionary().Set("Type", Object::NewName("Catalog"));
  catalog->GetDictionary().Set("Pages", Object::NewNull());
  return catalog;
}

// Built anew for each failed read of the info dictionary and not stored in the document, so
// changes to the result do not show up in a later read.
ObjectPtr Document::MakeDefaultInfo() {
  ObjectPtr info = Object::NewDictionary();
  info->GetDictionary().Set("Producer", Object::NewString(GetLibraryVersion()));
  return info;
}

}  // namespace Velmora::Mosk::COS
