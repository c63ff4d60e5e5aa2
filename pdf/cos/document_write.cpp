// Writing indirect objects at the end of the byte stream: directly between an object
// header line and "endobj", or as members of the object stream being filled, and writing
// object streams and cross-reference streams themselves.
#include <string>

#include "pdf/cos/decimaltext.h"
#include "pdf/cos/document.h"
#include "pdf/cos/readerwriter.h"
#include "pdf/error.h"
#include "pdf/io/stringbuffer.h"

namespace Velmora::Mosk::COS {

namespace {

constexpr const char* kDocumentWriteWrite = "Velmora::Mosk::COS::Document::WriteIndirectObject";
constexpr const char* kWriteInternal = "Velmora::Mosk::COS::Document::WriteIndirectObjectInternal";
constexpr const char* kWriteContainer = "Velmora::Mosk::COS::Document::WriteCRTOrObjectStream";

// Room reserved for the text of one object-stream member: most are a line or two.
constexpr std::size_t kMemberReserve = 1024;
// Stream data below this size is serialized with its object's text and written in one go;
// larger data goes to the stream directly rather than being copied first.
constexpr std::size_t kWholeObjectLimit = 64 * 1024;

// "n g obj" and a line end.
String ObjectHeader(std::uint64_t objectNumber, std::uint16_t generation) {
  String header;
  AppendDecimal(header, objectNumber);
  header += ' ';
  AppendDecimal(header, generation);
  header += " obj\r\n";
  return header;
}

constexpr std::string_view kObjectEnd = "\r\nendobj\r\n";

}  // namespace

void Document::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  stream_->PutChars(stream_->GetSize(), bytes);
  appendedEnd_ = stream_->GetSize();
  appendedLast_ = bytes.back();
}

void Document::StartLine() {
  // A file that ends in the middle of a line ("%%EOF" without a line end) would otherwise
  // have the next object's header line joined to its last line.
  const std::int64_t size = stream_->GetSize();
  if (size == 0) return;
  char last = appendedLast_;
  // One byte read, not a single-byte read that would fill a file's whole read cache.
  if (size != appendedEnd_) stream_->GetChars(size - 1, 1, &last);
  if (last != '\n' && last != '\r') Append("\r\n");
}

void Document::WriteIndirectObject(std::uint64_t objectNumber, std::uint16_t generation,
                                   const Object& object) {
  if (!HasIndirectObject(objectNumber, generation)) {
    throw Error(ERR_OBJECT_NOT_FOUND, kDocumentWriteWrite, __LINE__, static_cast<std::int64_t>(objectNumber));
  }
  const bool isRoot = objectNumber == rootNumber_ && generation == rootGeneration_;
  const bool isInfo = objectNumber == infoNumber_ && generation == infoGeneration_;

  // The caller's object is never changed: a value that needs an entry set is copied first.
  ObjectPtr copy;
  const auto writable = [&]() -> Dictionary& {
    if (!copy) copy = object.Clone();
    return copy->GetDictionary();
  };
  const bool hasEntries = object.IsDictionary() || object.IsStream();
  if (isRoot && hasEntries) {
    const ObjectPtr type = object.GetDictionary().Get("Type");
    if (!type || !type->IsName("Catalog")) writable().Set("Type", Object::NewName("Catalog"));
    const std::string_view versionText = format_.GetVersionText();
    const ObjectPtr version = object.GetDictionary().Get("Version");
    if (!versionText.empty() && (!version || !version->IsName(versionText))) {
      writable().Set("Version", Object::NewName(versionText));
    }
  }
  if (isInfo && hasEntries) {
    const std::string producer = GetLibraryVersion();
    const std::string_view producerText = producer;
    const ObjectPtr value = object.GetDictionary().Get("Producer");
    if (!value || !value->IsString() || std::string_view(value->GetText()) != producerText) {
      writable().Set("Producer", Object::NewString(producer));
    }
  }
  WriteIndirectObjectInternal(objectNumber, generation, copy ? *copy : object);
  if (isRoot) rootPresent_ = true;
  if (isInfo) infoPresent_ = true;
}

void Document::WriteIndirectObjectInternal(std::uint64_t objectNumber, std::uint16_t generation,
                                           const Object& object) {
  if (objectNumber == 0 || generation == XRefEntry::kMaxGeneration || object.IsReference()) {
    throw Error(ERR_WRONG_PARAM, kWriteInternal, __LINE__);
  }
  if (stream_->IsReadOnly()) throw Error(ERR_FILE_READ_ONLY, kWriteInternal, __LINE__);
  // The entry must exist before anything reaches the output.
  CRTGetObjEntry(objectNumber, generation);

  const bool isRoot = objectNumber == rootNumber_ && generation == rootGeneration_;
  if (format_.version >= 5 && format_.objectStreams && !object.IsStream() && generation == 0 && !isRoot) {
    if (currentObjectStream_.number == 0) OpenObjectStream();
    CurrentObjectStream& current = currentObjectStream_;

    String text;
    text.reserve(kMemberReserve);
    {
      ReaderWriter writer(std::make_shared<IO::StringBuffer>(&text), this, format_.version, strict_);
      writer.SetWritePos(0);
      writer.WriteObject(object);
    }
    const std::size_t offset = current.stream->GetStreamData().size();
    const std::size_t offsetsSize = current.offsets.size();
    // The stream is this document's own object: its data and offsets grow in place rather
    // than being copied for every member, and shrink back if anything fails. The entry was
    // found above, so setting it cannot fail once the text is in.
    String& data = const_cast<String&>(current.stream->GetStreamData());
    try {
      AppendDecimal(current.offsets, objectNumber);
      current.offsets += ' ';
      AppendDecimal(current.offsets, offset);
      current.offsets += ' ';
      data.append(text);
    } catch (...) {
      current.offsets.resize(offsetsSize);
      data.resize(offset);
      throw;
    }
    CRTSetObjContainer(objectNumber, generation, current.number, current.count);
    ++current.count;
    modified_ = true;
    if ((format_.smallObjectStreams && current.count >= options_.smallObjectStreamLimit) ||
        current.count >= options_.objectStreamLimit) {
      FlushObjectStream();
    }
    return;
  }

  StartLine();
  const std::int64_t position = stream_->GetSize();
  ObjectPtr enciphered;
  if (encrypt_ && securityHandler_) {
    enciphered = object.Clone();
    EncryptObjectData(*enciphered, objectNumber, generation);
  }
  const Object& written = enciphered ? *enciphered : object;
  if (!written.IsStream() || written.GetStreamData().size() < kWholeObjectLimit) {
    // Small objects, most of a file, reach the stream in one write.
    String text = ObjectHeader(objectNumber, generation);
    {
      ReaderWriter writer(std::make_shared<IO::StringBuffer>(&text), this, format_.version, strict_);
      writer.SetWritePos(static_cast<std::int64_t>(text.size()));
      writer.WriteObject(written);
    }
    text += kObjectEnd;
    Append(text);
  } else {
    Append(ObjectHeader(objectNumber, generation));
    ReaderWriter writer(stream_, this, format_.version, strict_);
    writer.SetWritePos(stream_->GetSize());
    writer.WriteObject(written);
    Append(kObjectEnd);
  }
  CRTSetObjPos(objectNumber, generation, static_cast<std::uint64_t>(position));
  modified_ = true;
}

void Document::WriteCRTOrObjectStream(std::uint64_t objectNumber, std::uint16_t generation, Object& stream,
                                      bool encrypt) {
  if (objectNumber == 0 || generation == XRefEntry::kMaxGeneration || stream.IsReference()) {
    throw Error(ERR_WRONG_PARAM, kWriteContainer, __LINE__);
  }
  if (stream_->IsReadOnly()) throw Error(ERR_FILE_READ_ONLY, kWriteContainer, __LINE__);
  CRTGetObjEntry(objectNumber, generation);
  StartLine();
  const std::int64_t position = stream_->GetSize();
  Append(ObjectHeader(objectNumber, generation));
  ReaderWriter writer(stream_, this, format_.version, strict_);
  writer.SetWritePos(stream_->GetSize());
  if (encrypt && encrypt_ && securityHandler_) EncryptObjectData(stream, objectNumber, generation);
  writer.WriteObject(stream);
  Append(kObjectEnd);
  CRTSetObjPos(objectNumber, generation, static_cast<std::uint64_t>(position));
  modified_ = true;
}

void Document::OpenObjectStream() {
  std::uint64_t number = 0;
  std::uint16_t generation = 0;
  // Object streams are read with generation 0, so a reused number with a higher
  // generation will not do: only new numbers are taken.
  CRTGetFreeEntry(number, generation, false, false);
  try {
    ObjectPtr stream = Object::NewStream(String());
    stream->GetDictionary().Set("Type", Object::NewName("ObjStm"));
    AddContainer(number);
    currentObjectStream_.number = number;
    currentObjectStream_.generation = generation;
    currentObjectStream_.stream = std::move(stream);
    currentObjectStream_.count = 0;
    currentObjectStream_.offsets.clear();
  } catch (...) {
    currentObjectStream_ = CurrentObjectStream();
    try {
      CRTFreeEntry(number, generation);
    } catch (...) {
    }
    throw;
  }
}

void Document::FlushObjectStream() {
  CurrentObjectStream& current = currentObjectStream_;
  if (current.number == 0 || current.offsets.empty()) return;
  // The stream is written from a copy, so that a failed write leaves the members
  // readable where their entries point.
  String data = current.offsets;
  data += current.stream->GetStreamData();
  ObjectPtr stream = Object::NewStream(std::move(data));
  Dictionary& entries = stream->GetDictionary();
  entries.Set("Type", Object::NewName("ObjStm"));
  entries.Set("N", Object::NewInteger(current.count));
  entries.Set("First", Object::NewInteger(static_cast<std::int64_t>(current.offsets.size())));
  if (format_.compressObjectStreams) EncodeIndirectObjectInternal(0, 0, *stream, 3, false, 0, {});
  WriteCRTOrObjectStream(current.number, current.generation, *stream, true);
  current = CurrentObjectStream();
}

}  // namespace Velmora::Mosk::COS
