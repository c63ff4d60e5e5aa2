// Completing a save: the header rewrite, the cross-reference section (a classic table with
// its trailer, or a cross-reference stream) and the file end; moving a document onto
// another byte stream.
#include <algorithm>
#include <string>

#include "pdf/cos/decimaltext.h"
#include "pdf/cos/document.h"
#include "pdf/cos/readerwriter.h"
#include "pdf/error.h"
#include "pdf/limits.h"

namespace Velmora::Mosk::COS {

namespace {

constexpr const char* kFinalize = "Velmora::Mosk::COS::Document::Finalize";
constexpr const char* kCRTSave = "Velmora::Mosk::COS::Document::CRTSave";
constexpr const char* kSwitchStream = "Velmora::Mosk::COS::Document::SwitchStream";
constexpr const char* kReplaceStream = "Velmora::Mosk::COS::Document::ReplaceStream";

// The largest byte offset or number a ten-digit classic table field can hold.
constexpr std::uint64_t kMaxClassicField = 9'999'999'999ull;

// Bytes a cross-reference stream field needs for `value`: one, plus one for each further
// eight significant bits.
int BytesFor(std::uint64_t value) {
  int bytes = 1;
  while (value > 0xFF) {
    value >>= 8;
    ++bytes;
  }
  return bytes;
}

void AppendBigEndian(String& data, std::uint64_t value, int width) {
  for (int i = width - 1; i >= 0; --i) data.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A run of changed entries: first index (= object number) and count.
struct Run {
  std::uint64_t first;
  std::uint64_t count;
};

}  // namespace

bool Document::IsValidID(const ObjectPtr& value) {
  if (!value) return true;
  if (!value->IsArray() || value->GetArray().GetCount() != 2) return false;
  for (std::uint32_t i = 0; i < 2; ++i) {
    const ObjectPtr& id = value->GetArray().Get(i);
    if (!id || !id->IsString() || id->GetString().empty() ||
        id->GetString().size() > Limits::kMaxFileIdLength) {
      return false;
    }
  }
  return true;
}

void Document::ClearUndoSteps() { undoSteps_.clear(); }

void Document::ClearRedoSteps() { redoSteps_.clear(); }

bool Document::Finalize() {
  if (!modified_) return false;
  if (stream_->IsReadOnly()) throw Error(ERR_FILE_READ_ONLY, kFinalize, __LINE__);
  if (!rootPresent_) {
    throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, kFinalize, __LINE__, 0,
                "the document catalog was never written");
  }
  if (!infoPresent_) {
    WriteIndirectObjectInternal(infoNumber_, infoGeneration_, *MakeDefaultInfo());
    infoPresent_ = true;
  }
  if (headerRewrite_) {
    RewriteHeader();
    headerRewrite_ = false;
  }
  WriteMovedStreams();
  FlushObjectStream();
  CRTSave();
  String end = "\r\nstartxref ";
  AppendDecimal(end, static_cast<std::uint64_t>(lastXRefPosition_));
  end += "\r\n%%EOF\r\n";
  Append(end);
  modified_ = false;
  undoSteps_.clear();
  redoSteps_.clear();
  return true;
}

void Document::RewriteHeader() {
  // Bytes before "%PDF-" are only replaced when they can take the whole new header; the
  // rest of them becomes a comment, so the old header line and the first object keep
  // their places. A shorter prefix stays as it is.
  const std::int64_t original = stream_->FindString("%PDF-");
  const String header = MakeHeader(format_.version);
  const auto length = static_cast<std::int64_t>(header.size());
  if (original < length) return;
  String bytes = header;
  const std::int64_t rest = original - length;
  if (rest == 1) {
    bytes += ' ';
  } else if (rest >= 2) {
    bytes += '%';
    bytes.append(static_cast<std::size_t>(rest - 2), ' ');
    bytes += '\n';
  }
  stream_->PutChars(0, bytes);
}

void Document::CRTSave() {
  // A classic table cannot say that an object sits in an object stream: a changed entry
  // of that kind (a rebuilt file's object-stream members) needs a cross-reference stream
  // whatever the format flags say.
  const bool asStream = (format_.version >= 5 && format_.objectStreams) ||
                        std::any_of(table_.begin(), table_.end(), [](const XRefEntry& e) {
                          return e.IsInUse() && e.IsChanged() && e.container != 0;
                        });

  // The cross-reference stream lists itself: its number is taken now, and its entry
  // points at the end of the output, where it will be written.
  std::uint64_t streamNumber = 0;
  std::uint16_t streamGeneration = 0;
  if (asStream) {
    CRTGetFreeEntry(streamNumber, streamGeneration, false, false);
    CRTSetObjPos(streamNumber, streamGeneration, static_cast<std::uint64_t>(stream_->GetSize()));
    AddContainer(streamNumber);
  }

  // Numbers handed out but never written are given up.
  for (XRefEntry& entry : table_) {
    if (entry.IsInUse() && entry.container == 0 && entry.position == 0) {
      entry.generation = static_cast<std::uint16_t>(entry.generation + 1);
      entry.flags = XRefEntry::kChanged;
    }
  }

  // The table must run in increasing order without duplicates.
  for (std::size_t i = 1; i < table_.size(); ++i) {
    if (table_[i].objectNumber <= table_[i - 1].objectNumber) {
      throw Error(ERR_INCONSISTENCY, kCRTSave, __LINE__, static_cast<std::int64_t>(table_[i].objectNumber));
    }
  }
  if (table_.empty() || table_.front().objectNumber != 0) throw Error(ERR_INCONSISTENCY, kCRTSave, __LINE__);

  // Missing numbers become free entries, so that the table covers every number below its
  // size; a table whose numbers are far apart (a hostile file can name object
  // 9,999,999,999) is left with its gaps, which readers take as free entries too.
  const std::uint64_t last = table_.back().objectNumber;
  const std::uint64_t missing = last + 1 - table_.size();
  if (missing != 0 && missing <= Limits::kMaxFilledXRefGaps) {
    XRefEntryList filled;
    filled.reserve(static_cast<std::size_t>(last + 1));
    std::uint64_t expected = 0;
    for (const XRefEntry& entry : table_) {
      for (; expected < entry.objectNumber; ++expected) filled.push_back(XRefEntry{0, expected, 0, 0, 0});
      filled.push_back(entry);
      expected = entry.objectNumber + 1;
    }
    table_.swap(filled);
  }

  // Link the free list: each free entry names the next one, the last names object 0.
  XRefEntry* previous = nullptr;
  for (XRefEntry& entry : table_) {
    if (entry.IsInUse()) continue;
    if (previous) {
      entry.flags |= XRefEntry::kChanged;
      if (previous->position != entry.objectNumber) {
        previous->position = entry.objectNumber;
        previous->flags |= XRefEntry::kChanged;
      }
    }
    previous = &entry;
  }
  if (previous && previous->position != 0) {
    previous->position = 0;
    previous->flags |= XRefEntry::kChanged;
  }

  // Runs of consecutive changed entries, in table order.
  std::vector<Run> runs;
  for (std::size_t i = 0; i < table_.size(); ++i) {
    if (!table_[i].IsChanged()) continue;
    const std::uint64_t number = table_[i].objectNumber;
    if (!runs.empty() && runs.back().first + runs.back().count == number &&
        table_[i - 1].objectNumber + 1 == number && table_[i - 1].IsChanged()) {
      ++runs.back().count;
    } else {
      runs.push_back(Run{number, 1});
    }
  }

  ObjectPtr trailer = asStream ? Object::NewStream(String()) : Object::NewDictionary();
  Dictionary& keys = trailer->GetDictionary();
  if (asStream) keys.Set("Type", Object::NewName("XRef"));
  if (lastXRefPosition_ != -1) keys.Set("Prev", Object::NewInteger(lastXRefPosition_));
  keys.Set("Size", Object::NewInteger(static_cast<std::int64_t>(table_.back().objectNumber + 1)));
  keys.Set("Root", Object::NewReference(static_cast<std::int64_t>(rootNumber_), rootGeneration_));
  if (encrypt_) keys.Set("Encrypt", encryptReference_ ? encryptReference_ : encrypt_);
  keys.Set("Info", Object::NewReference(static_cast<std::int64_t>(infoNumber_), infoGeneration_));
  if (!id0_.empty()) {
    ObjectPtr id = Object::NewArray();
    id->GetArray().PushBack(Object::NewString(id0_));
    id->GetArray().PushBack(Object::NewString(id1_));
    keys.Set("ID", id);
  }

  // Positions as the file counts them (see offsetBase_).
  const auto written = [&](std::uint64_t position) {
    const auto base = static_cast<std::uint64_t>(offsetBase_);
    return position >= base ? position - base : position;
  };

  // Entries are found by number: after the gaps were filled that is their index, and
  // otherwise runs never span a gap.
  const auto entryAt = [&](std::uint64_t number) -> const XRefEntry& {
    return table_[static_cast<std::size_t>(FindEntry(number))];
  };

  if (asStream) {
    int w2 = 1;
    int w3 = 1;
    for (const XRefEntry& entry : table_) {
      const std::uint64_t field2 = !entry.IsInUse()         ? entry.position
                                   : entry.container != 0 ? entry.container
                                                          : written(entry.position);
      const std::uint64_t field3 =
          entry.IsInUse() && entry.container != 0 ? (entry.position & 0xFFFFFFFFu) : entry.generation;
      w2 = std::max(w2, BytesFor(field2));
      w3 = std::max(w3, BytesFor(field3));
    }
    ObjectPtr index = Object::NewArray();
    String data;
    for (const Run& run : runs) {
      index->GetArray().PushBack(Object::NewInteger(static_cast<std::int64_t>(run.first)));
      index->GetArray().PushBack(Object::NewInteger(static_cast<std::int64_t>(run.count)));
      data.reserve(data.size() + static_cast<std::size_t>(run.count) * static_cast<std::size_t>(1 + w2 + w3));
      for (std::uint64_t n = run.first; n < run.first + run.count; ++n) {
        const XRefEntry& entry = entryAt(n);
        if (!entry.IsInUse()) {
          data.push_back(0);
          AppendBigEndian(data, entry.position, w2);
          AppendBigEndian(data, entry.generation, w3);
        } else if (entry.container == 0) {
          data.push_back(1);
          AppendBigEndian(data, written(entry.position), w2);
          AppendBigEndian(data, entry.generation, w3);
        } else {
          data.push_back(2);
          AppendBigEndian(data, entry.container, w2);
          AppendBigEndian(data, entry.position & 0xFFFFFFFFu, w3);
        }
      }
    }
    keys.Set("Index", index);
    ObjectPtr widths = Object::NewArray();
    widths->GetArray().PushBack(Object::NewInteger(1));
    widths->GetArray().PushBack(Object::NewInteger(w2));
    widths->GetArray().PushBack(Object::NewInteger(w3));
    keys.Set("W", widths);
    trailer->SetStreamData(std::move(data));
    if (format_.compressObjectStreams) EncodeIndirectObjectInternal(0, 0, *trailer, 3, false, 0, {});
    const std::int64_t position = stream_->GetSize();
    // Written where its own entry says it stands.
    CRTSetObjPos(streamNumber, streamGeneration, static_cast<std::uint64_t>(position));
    WriteCRTOrObjectStream(streamNumber, streamGeneration, *trailer, false);
    lastXRefPosition_ = static_cast<std::int64_t>(written(static_cast<std::uint64_t>(position)));
  } else {
    String text = "xref\r\n";
    for (const Run& run : runs) {
      AppendDecimal(text, run.first);
      text += ' ';
      AppendDecimal(text, run.count);
      text += "\r\n";
      for (std::uint64_t n = run.first; n < run.first + run.count; ++n) {
        const XRefEntry& entry = entryAt(n);
        const std::uint64_t field = entry.IsInUse() ? written(entry.position) : entry.position;
        if (field > kMaxClassicField) {
          throw Error(ERR_PDF_UNSUPPORTED_FEATURE, kCRTSave, __LINE__, static_cast<std::int64_t>(n),
                      "a position beyond ten digits needs a cross-reference stream");
        }
        AppendDecimal(text, field, 10);
        text += ' ';
        AppendDecimal(text, entry.generation, 5);
        text += entry.IsInUse() ? " n\r\n" : " f\r\n";
      }
    }
    text += "trailer\r\n";
    StartLine();
    const std::int64_t position = stream_->GetSize();
    Append(text);
    ReaderWriter writer(stream_, this, format_.version, strict_);
    writer.SetWritePos(stream_->GetSize());
    writer.WriteObject(*trailer);
    lastXRefPosition_ = static_cast<std::int64_t>(written(static_cast<std::uint64_t>(position)));
  }

  for (XRefEntry& entry : table_) entry.flags &= static_cast<std::uint8_t>(~XRefEntry::kChanged);
}

void Document::SwitchStream(IO::InputStreamPtr stream) {
  if (stream == stream_) return;
  if (!stream || stream->GetSize() != 0 || stream->IsReadOnly()) {
    throw Error(ERR_WRONG_PARAM, kSwitchStream, __LINE__);
  }
  const std::int64_t size = stream_->GetSize();
  constexpr std::int64_t kBlock = 256 * 1024;
  String block(static_cast<std::size_t>(std::min(size, kBlock)), '\0');
  for (std::int64_t at = 0; at < size;) {
    const auto count = static_cast<std::uint64_t>(std::min<std::int64_t>(kBlock, size - at));
    stream_->GetChars(at, count, block.data());
    stream->PutChars(at, block.data(), count);
    at += static_cast<std::int64_t>(count);
  }
  stream_ = std::move(stream);
}

void Document::ReplaceStream(IO::InputStreamPtr stream) {
  if (!stream || stream->GetSize() != stream_->GetSize())
    throw Error(ERR_WRONG_PARAM, kReplaceStream, __LINE__);
  stream_ = std::move(stream);
}

}  // namespace Velmora::Mosk::COS
