// Loading the cross-reference data of a file being opened: the sections along the Prev
// chain (classic tables, cross-reference streams, hybrid files) and, when they cannot be
// used in lenient mode, the rebuild of the table from the object headers in the file.
#include <algorithm>
#include <string>
#include <unordered_set>

#include "pdf/cos/classify.h"
#include "pdf/cos/document.h"
#include "pdf/cos/readerwriter.h"
#include "pdf/error.h"
#include "pdf/limits.h"

namespace Velmora::Mosk::COS {

namespace {

const char* const kDocumentLoadLoad = "Velmora::Mosk::COS::Document::CRTLoad";
const char* const kLoadNormal = "Velmora::Mosk::COS::Document::CRTLoadNormal";
const char* const kLoadXRefStream = "Velmora::Mosk::COS::Document::CRTLoadXRefStream";
const char* const kDocumentLoadLoadDamaged = "Velmora::Mosk::COS::Document::CRTLoadDamaged";

// The shortest classic entry line ("0 0 n" and a line end).
constexpr std::int64_t kMinClassicEntryBytes = 6;
// Byte width of one cross-reference stream field.
constexpr std::int64_t kMaxFieldWidth = 8;
// Objects stored directly whose entries are checked, from the start and from the end of
// each section, before a lenient load trusts the sections.
constexpr std::size_t kEntrySamples = 8;
// Bytes read at an entry's position to find its object header: digits of two numbers and
// the white space a writer may put around them.
constexpr std::size_t kHeaderProbeBytes = 64;

// A cross-reference subsection of `count` objects from `first` must stay within the object
// numbers a file may use.
void CheckSubsection(std::int64_t first, std::int64_t count, const char* function, int line) {
  const auto limit = static_cast<std::int64_t>(Limits::kMaxFileObjectNumber);
  if (first < 0 || count < 0 || first > limit || (count > 0 && count - 1 > limit - first)) {
    throw Error(ERR_PDF_SYNTAX, function, line, 0,
                "a cross-reference subsection from object " + std::to_string(first) +
                    " goes beyond Limits::kMaxFileObjectNumber");
  }
}

bool IsKeyword(const ObjectPtr& token, std::string_view keyword) {
  return token && token->IsToken() && token->GetText() == keyword;
}

bool IsNumberToken(const ObjectPtr& token) { return token && token->IsNumber(); }

// The integer value of a number, or ERR_PDF_SYNTAX naming `function` when it has none.
std::int64_t IntegerOf(const Object& number, const char* function, int line) {
  try {
    return number.ToInt();
  } catch (const Error&) {
    throw Error(ERR_PDF_SYNTAX, function, line);
  }
}

// The position of the last "trailer" keyword, starting before `before`, with white space on
// both sides, or -1. Reads
// the file backward in blocks, each byte once, however many false hits it holds.
std::int64_t FindLastTrailer(IO::InputStream& in, std::int64_t before) {
  static constexpr std::string_view kKeyword = "trailer";
  constexpr std::int64_t kBlock = 1 << 20;
  const auto span = static_cast<std::int64_t>(kKeyword.size()) + 2;  // with a byte on each side
  const std::int64_t size = in.GetSize();
  if (size < span) return -1;
  String block;
  // Candidate keyword starts s run from size - 8 down to 1; a block covers the bytes of
  // the starts [low, high] and one byte either side. Blocks grow from 256 bytes, so that a
  // keyword close to `before` costs little: the rebuild asks once per older trailer, and a
  // file of many trailers must not cost a whole large block each time.
  std::int64_t blockSize = 256;
  for (std::int64_t high = std::min(size - span + 1, before - 1); high >= 1;) {
    const std::int64_t low = std::max<std::int64_t>(1, high - blockSize + 1);
    const std::int64_t first = low - 1;
    const std::int64_t count = high - low + span;
    in.GetChars(first, static_cast<std::uint64_t>(count), block);
    for (std::int64_t s = high; s >= low; --s) {
      const std::int64_t at = s - first;
      if (block[static_cast<std::size_t>(at)] != 't') continue;
      if (std::string_view(block.data() + at, kKeyword.size()) != kKeyword) continue;
      if (IsWhiteSpace(block[static_cast<std::size_t>(at - 1)]) &&
          IsWhiteSpace(block[static_cast<std::size_t>(at) + kKeyword.size()])) {
        return s;
      }
    }
    high = low - 1;
    blockSize = std::min(blockSize * 2, kBlock);
  }
  return -1;
}

}  // namespace

void Document::ReserveEntries(std::int64_t count, std::int64_t remainingBytes, std::int64_t bytesPerEntry) {
  // A declared count is only a hint: never reserve more than the bytes left can describe.
  if (count <= 0 || remainingBytes <= 0 || bytesPerEntry <= 0) return;
  const std::uint64_t fit = static_cast<std::uint64_t>(remainingBytes / bytesPerEntry);
  const std::uint64_t wanted = std::min(static_cast<std::uint64_t>(count), fit);
  const std::uint64_t needed = table_.size() + wanted;
  if (needed > table_.capacity()) table_.reserve(std::max<std::uint64_t>(needed, table_.capacity() * 2));
}

void Document::CRTLoad() {
  loading_ = true;
  loadIndex_.clear();
  table_.clear();
  ForgetObjectOffsets();
  loadSearchBudget_ = 4 * stream_->GetSize() + (std::int64_t{1} << 20);
  loadSamples_.clear();

  const std::int64_t startxref = stream_->FindString("startxref", 0, -1, IO::InputStream::kBackward);
  bool damaged = false;
  // Sections that load but whose sampled entries miss their objects: kept, to be used after
  // all when the rebuild finds nothing better.
  bool entriesMissed = false;
  if (startxref < 0) {
    if (strict_) throw Error(ERR_PDF_STRUCTURE, kDocumentLoadLoad, __LINE__, 0, "no \"startxref\"");
    damaged = true;
  } else {
    ReaderWriter reader(stream_, this, format_.version, strict_);
    reader.SetReadPos(startxref);
    reader.ReadObject(false, false);
    ObjectPtr position;
    try {
      position = reader.ReadObjectTry();
    } catch (const Error&) {
      throw Error(ERR_PDF_SYNTAX, kDocumentLoadLoad, __LINE__);
    }
    if (!position) {
      // The file ends right after the keyword: cut off, like a missing "startxref".
      if (strict_) throw Error(ERR_PDF_SYNTAX, kDocumentLoadLoad, __LINE__);
      damaged = true;
    } else {
      if (!position->IsNumber()) throw Error(ERR_PDF_SYNTAX, kDocumentLoadLoad, __LINE__);
      lastXRefPosition_ = IntegerOf(*position, kDocumentLoadLoad, __LINE__);
      // Bytes put before the header of a finished file move everything after them: its
      // positions then hold when counted from the header. Only the newest section is
      // looked at; the rest of the chain is read the same way.
      offsetBase_ = 0;
      if (headerPosition_ > 0 && !SectionStartsAt(lastXRefPosition_) &&
          lastXRefPosition_ <= stream_->GetSize() - headerPosition_ &&
          SectionStartsAt(lastXRefPosition_ + headerPosition_)) {
        offsetBase_ = headerPosition_;
      }
      try {
        // Positions already read: a Prev chain that comes back to one is damage.
        std::unordered_set<std::int64_t> visited;
        std::int64_t p = lastXRefPosition_;
        while (p != -1) {
          if (!visited.insert(p).second) {
            throw Error(ERR_PDF_STRUCTURE, kDocumentLoadLoad, __LINE__, 0,
                        "the /Prev chain returns to the section at " + std::to_string(p));
          }
          p = CRTLoadNormal(p);
        }
        // A chain that ends early without having named a catalog is damage as well.
        if (rootNumber_ == 0 && !strict_) {
          throw Error(ERR_PDF_STRUCTURE, kDocumentLoadLoad, __LINE__, 0,
                      "the cross-reference sections name no catalog");
        }
        // So are sections that parse but whose positions miss their objects (a file with
        // bytes inserted or removed after it was written): a few of them are checked.
        if (!strict_ && !SampledEntriesLeadToTheirObjects()) entriesMissed = true;
      } catch (const Error&) {
        lastXRefPosition_ = -1;
        if (strict_) throw;
        damaged = true;
      }
    }
  }
  loadSamples_.clear();
  loadSamples_.shrink_to_fit();
  if (entriesMissed) {
    const XRefEntryList table = table_;
    const auto index = loadIndex_;
    const auto containers = containers_;
    const std::int64_t last = lastXRefPosition_;
    const std::int64_t base = offsetBase_;
    try {
      lastXRefPosition_ = -1;
      CRTLoadDamaged();
    } catch (const Error&) {
      table_ = table;
      loadIndex_ = index;
      containers_ = containers;
      lastXRefPosition_ = last;
      offsetBase_ = base;
      rebuilt_ = false;
    }
  } else if (damaged) {
    CRTLoadDamaged();
  }
  FinishTable();
}

void Document::SampleSection(const std::vector<std::uint64_t>& numbers) {
  if (strict_) return;
  const std::size_t count = numbers.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i < kEntrySamples || i + kEntrySamples >= count) loadSamples_.push_back(numbers[i]);
  }
}

bool Document::EntryLeadsToItsObject(const XRefEntry& entry) const {
  const std::int64_t size = stream_->GetSize();
  if (entry.position >= static_cast<std::uint64_t>(size)) return false;
  const auto at = static_cast<std::int64_t>(entry.position);
  const auto count = static_cast<std::uint64_t>(std::min<std::int64_t>(kHeaderProbeBytes, size - at));
  String bytes;
  stream_->GetChars(at, count, bytes);
  std::size_t p = 0;
  const auto skipWhiteSpace = [&] {
    const std::size_t from = p;
    while (p < bytes.size() && IsWhiteSpace(bytes[p])) ++p;
    return p > from;
  };
  // The decimal number at p, or none when it has no digits or more than 19.
  const auto number = [&](std::uint64_t& value) {
    const std::size_t from = p;
    value = 0;
    while (p < bytes.size() && IsDigit(bytes[p]) && p - from < 19) value = value * 10 + (bytes[p++] - '0');
    return p > from && (p == bytes.size() || !IsDigit(bytes[p]));
  };
  std::uint64_t n = 0, g = 0;
  skipWhiteSpace();
  if (!number(n) || n != entry.objectNumber || !skipWhiteSpace()) return false;
  if (!number(g) || g != entry.generation) return false;
  skipWhiteSpace();
  return std::string_view(bytes).substr(p, 3) == "obj";
}

bool Document::SampledEntriesLeadToTheirObjects() const {
  // Sections that leave out the catalog they name (an older section lost on the way) miss
  // as much as entries that lead elsewhere.
  if (rootNumber_ != 0) {
    const std::int64_t root = FindEntry(rootNumber_);
    if (root < 0 || !table_[static_cast<std::size_t>(root)].IsInUse()) return false;
  }
  std::vector<std::uint64_t> numbers = loadSamples_;
  if (rootNumber_ != 0) numbers.push_back(rootNumber_);
  for (const std::uint64_t n : numbers) {
    const std::int64_t index = FindEntry(n);
    if (index < 0) continue;
    const XRefEntry& entry = table_[static_cast<std::size_t>(index)];
    if (!entry.IsInUse() || entry.container != 0 || entry.position == 0 || IsContainer(n)) continue;
    if (!EntryLeadsToItsObject(entry)) return false;
  }
  return true;
}

void Document::FinishTable() {
  const std::int64_t zero = FindEntry(0);
  if (zero < 0) {
    CRTAddEntry(XRefEntry{XRefEntry::kChanged, 0, XRefEntry::kMaxGeneration, 0, 0}, false);
  } else {
    XRefEntry& entry = table_[static_cast<std::size_t>(zero)];
    if (entry.IsInUse() || entry.generation != XRefEntry::kMaxGeneration) {
      if (strict_)
        throw Error(ERR_PDF_STRUCTURE, kDocumentLoadLoad, __LINE__, 0, "object 0 is not the free-list head");
      entry = XRefEntry{XRefEntry::kChanged, 0, XRefEntry::kMaxGeneration, 0, 0};
    }
  }
  std::sort(table_.begin(), table_.end(),
            [](const XRefEntry& a, const XRefEntry& b) { return a.objectNumber < b.objectNumber; });
  ForgetObjectOffsets();
  loading_ = false;
  loadIndex_.clear();
  loadIndex_.rehash(0);
  for (const XRefEntry& entry : table_) {
    if (entry.container != 0) AddContainer(entry.container);
  }
}

bool Document::SectionStartsAt(std::int64_t position) {
  if (position < 0 || position >= stream_->GetSize()) return false;
  // Right at the position: white space before a section that stands a few bytes further on
  // (a shifted file's padding) does not count.
  const char first = stream_->GetChar(position);
  if (first != 'x' && !IsDigit(first)) return false;
  try {
    ReaderWriter reader(stream_, this, format_.version, false);
    reader.SetReadPos(position);
    const ObjectPtr first = reader.ReadObjectTry();
    if (IsKeyword(first, "xref")) return true;
    const ObjectPtr second = reader.ReadObjectTry();
    return IsNumberToken(first) && IsNumberToken(second) && IsKeyword(reader.ReadObjectTry(), "obj");
  } catch (const Error&) {
    return false;
  }
}

std::int64_t Document::CRTLoadNormal(std::int64_t filePosition) {
  const std::int64_t size = stream_->GetSize();
  const std::int64_t position =
      filePosition < 0 || filePosition >= size ? filePosition : filePosition + offsetBase_;
  if (position < 0 || position >= size) {
    throw Error(ERR_PDF_STRUCTURE, kLoadNormal, __LINE__, 0,
                "cross-reference position " + std::to_string(position) + " outside the file");
  }
  ReaderWriter reader(stream_, this, format_.version, strict_);
  reader.SetReadPos(position);
  if (!IsKeyword(reader.ReadObjectTry(), "xref")) return CRTLoadXRefStream(filePosition);

  std::uint64_t n = 0;
  std::int64_t lastOffset = -1;
  bool firstLine = true;
  std::vector<std::uint64_t> direct;
  ObjectPtr t1, t2, t3;
  for (;;) {
    t2.reset();
    t3.reset();
    t1 = reader.ReadObjectTry();
    if (!IsNumberToken(t1)) break;
    t2 = reader.ReadObjectTry();
    if (!IsNumberToken(t2)) break;
    const std::int64_t mark = reader.GetReadPos();
    t3 = reader.ReadObjectTry();
    if (IsNumberToken(t3)) {
      // t1 t2 opened a subsection; t3 is the first field of its first line.
      const std::int64_t first = IntegerOf(*t1, kLoadNormal, __LINE__);
      const std::int64_t count = IntegerOf(*t2, kLoadNormal, __LINE__);
      // A declared count sizes nothing (the lines are read as they come): the first number
      // is checked here, each further one as its line is read.
      CheckSubsection(first, 0, kLoadNormal, __LINE__);
      n = static_cast<std::uint64_t>(first);
      ReserveEntries(count, size - mark, kMinClassicEntryBytes);
      reader.SetReadPos(mark);
      continue;
    }
    const std::int64_t field1 = IntegerOf(*t1, kLoadNormal, __LINE__);
    const auto generation = static_cast<std::uint16_t>(IntegerOf(*t2, kLoadNormal, __LINE__));
    if ((IsKeyword(t3, "n") || IsKeyword(t3, "f")) && n > Limits::kMaxFileObjectNumber) {
      // More lines than the subsection declared, running past the numbers a file may use.
      CheckSubsection(static_cast<std::int64_t>(n), 1, kLoadNormal, __LINE__);
    }
    if (IsKeyword(t3, "n")) {
      if (n != 0) {
        if (field1 == lastOffset) {
          throw Error(ERR_PDF_SYNTAX, kLoadNormal, __LINE__, 0,
                      "two objects at offset " + std::to_string(field1));
        }
        if (field1 != 0) {
          CRTAddEntry(
              XRefEntry{XRefEntry::kInUse, n, generation, 0, static_cast<std::uint64_t>(field1) + static_cast<std::uint64_t>(offsetBase_)},
              false);
          direct.push_back(n);
          lastOffset = field1;
        } else if (strict_) {
          throw Error(ERR_PDF_SYNTAX, kLoadNormal, __LINE__, 0,
                      "object " + std::to_string(n) + " at offset 0");
        } else {
          CRTAddEntry(XRefEntry{XRefEntry::kChanged, n, generation, 0, 0}, false);
        }
      }
      ++n;
      firstLine = false;
    } else if (IsKeyword(t3, "f")) {
      if (firstLine && (n == 0 || generation == XRefEntry::kMaxGeneration)) {
        // The free-list head, also where a subsection wrongly starts at 1 with it.
        if (n != 0 && strict_) {
          throw Error(ERR_PDF_STRUCTURE, kLoadNormal, __LINE__, 0, "the table's first line is numbered 1");
        }
        n = 1;
      } else {
        if (n != 0) {
          CRTAddEntry(XRefEntry{0, n, generation, 0, static_cast<std::uint64_t>(field1)}, false);
        }
        ++n;
      }
      firstLine = false;
    } else if (IsKeyword(t3, "trailer")) {
      break;
    } else {
      const std::string text = t3 ? ToStdString(t3->GetText()) : std::string("end of file");
      throw Error(ERR_PDF_STRUCTURE, kLoadNormal, __LINE__, 0, text);
    }
  }
  SampleSection(direct);
  if (!IsKeyword(t1, "trailer") && !IsKeyword(t2, "trailer") && !IsKeyword(t3, "trailer")) return -1;

  const ObjectPtr trailer = reader.ReadObject(false, false);
  std::int64_t xrefStm = -1;
  const std::int64_t prev = CRTReadTrailerDic(*trailer, xrefStm);
  if (xrefStm != -1) CRTLoadXRefStream(xrefStm);
  return prev;
}

std::int64_t Document::CRTLoadXRefStream(std::int64_t filePosition) {
  const std::int64_t size = stream_->GetSize();
  const std::int64_t position =
      filePosition < 0 || filePosition >= size ? filePosition : filePosition + offsetBase_;
  if (position < 0 || position >= size) {
    throw Error(ERR_PDF_STRUCTURE, kLoadXRefStream, __LINE__, 0,
                "cross-reference position " + std::to_string(position) + " outside the file");
  }
  ReaderWriter reader(stream_, this, format_.version, strict_);
  reader.SetReadPos(position);
  reader.SetStreamSearchBudget(&loadSearchBudget_);
  const ObjectPtr number = reader.ReadObjectTry();
  const ObjectPtr generation = reader.ReadObjectTry();
  const ObjectPtr keyword = reader.ReadObjectTry();
  if (!IsNumberToken(number) || !IsNumberToken(generation) || !IsKeyword(keyword, "obj")) {
    throw Error(ERR_PDF_STRUCTURE, kLoadXRefStream, __LINE__, 0,
                "no cross-reference section at " + std::to_string(position));
  }
  format_.objectStreams = true;
  const std::int64_t ownNumber = IntegerOf(*number, kLoadXRefStream, __LINE__);
  if (ownNumber <= 0 || static_cast<std::uint64_t>(ownNumber) > Limits::kMaxFileObjectNumber) {
    throw Error(ERR_PDF_SYNTAX, kLoadXRefStream, __LINE__, 0,
                "a cross-reference stream numbered " + std::to_string(ownNumber) +
                    ", beyond Limits::kMaxFileObjectNumber or below 1");
  }
  // The stream's number is structural unless a newer section gives it to an ordinary
  // object: writers reuse the numbers of older cross-reference streams in their updates.
  // A newer entry that points at this very stream leaves it structural.
  {
    const std::int64_t newer = FindEntry(static_cast<std::uint64_t>(ownNumber));
    const XRefEntry* entry = newer >= 0 ? &table_[static_cast<std::size_t>(newer)] : nullptr;
    if (!entry || !entry->IsInUse() ||
        (entry->container == 0 && entry->position == static_cast<std::uint64_t>(position))) {
      AddContainer(static_cast<std::uint64_t>(ownNumber));
    }
  }

  const ObjectPtr stream = reader.ReadObject(false, false);
  if (!stream->IsStream()) throw Error(ERR_PDF_STRUCTURE, kLoadXRefStream, __LINE__);
  std::int64_t xrefStm = -1;
  const std::int64_t prev = CRTReadTrailerDic(*stream, xrefStm);
  if (xrefStm != -1) throw Error(ERR_PDF_UNSUPPORTED_FEATURE, kLoadXRefStream, __LINE__);
  if (DecodeIndirectObject(*stream)) format_.compressObjectStreams = true;

  const Dictionary& entries = stream->GetDictionary();
  if (strict_) {
    const ObjectPtr type = entries.Get("Type");
    if (!type || !type->IsName("XRef")) throw Error(ERR_PDF_SYNTAX, kLoadXRefStream, __LINE__);
  }
  const ObjectPtr sizeValue = entries.Get("Size");
  if (!sizeValue || !sizeValue->IsNumber()) throw Error(ERR_PDF_SYNTAX, kLoadXRefStream, __LINE__);
  const std::int64_t declaredSize = IntegerOf(*sizeValue, kLoadXRefStream, __LINE__);

  const ObjectPtr w = entries.Get("W");
  if (!w || !w->IsArray() || w->GetArray().GetCount() != 3)
    throw Error(ERR_PDF_SYNTAX, kLoadXRefStream, __LINE__);
  std::int64_t widths[3];
  for (std::uint32_t i = 0; i < 3; ++i) {
    const ObjectPtr& value = w->GetArray().Get(i);
    if (!value->IsNumber()) throw Error(ERR_PDF_SYNTAX, kLoadXRefStream, __LINE__);
    widths[i] = IntegerOf(*value, kLoadXRefStream, __LINE__);
    if (widths[i] < 0 || widths[i] > kMaxFieldWidth) {
      throw Error(ERR_PDF_SYNTAX, kLoadXRefStream, __LINE__, 0, "a /W width outside 0 to 8");
    }
  }
  const std::int64_t entryWidth = widths[0] + widths[1] + widths[2];

  std::vector<std::pair<std::uint64_t, std::uint64_t>> index;
  if (const ObjectPtr indexValue = entries.Get("Index")) {
    if (!indexValue->IsArray()) throw Error(ERR_PDF_SYNTAX, kLoadXRefStream, __LINE__);
    const Array& list = indexValue->GetArray();
    if (list.GetCount() == 0 || list.GetCount() % 2 != 0)
      throw Error(ERR_PDF_SYNTAX, kLoadXRefStream, __LINE__);
    for (std::uint32_t i = 0; i < list.GetCount(); i += 2) {
      if (!list.Get(i)->IsNumber() || !list.Get(i + 1)->IsNumber()) {
        throw Error(ERR_PDF_SYNTAX, kLoadXRefStream, __LINE__);
      }
      const std::int64_t first = IntegerOf(*list.Get(i), kLoadXRefStream, __LINE__);
      const std::int64_t count = IntegerOf(*list.Get(i + 1), kLoadXRefStream, __LINE__);
      if (first < 0 || count < 0) throw Error(ERR_PDF_SYNTAX, kLoadXRefStream, __LINE__);
      index.emplace_back(first, count);
    }
  } else {
    if (declaredSize < 0) throw Error(ERR_PDF_SYNTAX, kLoadXRefStream, __LINE__);
    index.emplace_back(0, static_cast<std::uint64_t>(declaredSize));
  }
  std::vector<std::uint64_t> direct;

  const String& data = stream->GetStreamData();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  const std::uint64_t length = data.size();
  std::uint64_t q = 0;
  const auto field = [&](std::int64_t width) {
    std::uint64_t value = 0;
    for (std::int64_t i = 0; i < width; ++i) value = (value << 8) | bytes[q++];
    return value;
  };
  for (const auto& [first, count] : index) {
    if (count == 0) continue;
    // Every entry must stand in the decoded data; the count never sizes anything alone.
    if (entryWidth == 0 || count > (length - q) / static_cast<std::uint64_t>(entryWidth)) {
      throw Error(ERR_PDF_STREAM_CORRUPTED, kLoadXRefStream, __LINE__, 0,
                  "the cross-reference stream holds fewer entries than /Index or /Size declare");
    }
    CheckSubsection(static_cast<std::int64_t>(first), static_cast<std::int64_t>(count), kLoadXRefStream, __LINE__);
    ReserveEntries(static_cast<std::int64_t>(count), static_cast<std::int64_t>(length - q), entryWidth);
    for (std::uint64_t k = 0; k < count; ++k) {
      const std::uint64_t n = first + k;
      const std::uint64_t type = widths[0] == 0 ? 1 : field(widths[0]);
      const std::uint64_t f2 = field(widths[1]);
      const std::uint64_t f3 = field(widths[2]);
      if (type > 2) {
        throw Error(ERR_PDF_SYNTAX, kLoadXRefStream, __LINE__, 0,
                    "cross-reference entry of type " + std::to_string(type));
      }
      if (n == 0) continue;
      const auto g = static_cast<std::uint16_t>(f3);
      if (type == 0) {
        CRTAddEntry(XRefEntry{0, n, g, 0, 0}, false);
      } else if (type == 1) {
        if (f2 != 0) {
          CRTAddEntry(XRefEntry{XRefEntry::kInUse, n, g, 0, f2 + static_cast<std::uint64_t>(offsetBase_)}, false);
          direct.push_back(n);
        } else if (strict_) {
          throw Error(ERR_PDF_SYNTAX, kLoadXRefStream, __LINE__, 0,
                      "object " + std::to_string(n) + " at offset 0");
        } else {
          CRTAddEntry(XRefEntry{XRefEntry::kChanged, n, g, 0, 0}, false);
        }
      } else {
        CRTAddEntry(XRefEntry{XRefEntry::kInUse, n, 0, f2, f3}, false);
      }
    }
  }
  SampleSection(direct);
  return prev;
}

// ---- Rebuild ----

void Document::CRTLoadDamaged() {
  rebuilt_ = true;
  offsetBase_ = 0;
  loading_ = true;
  loadIndex_.clear();
  table_.clear();
  ForgetObjectOffsets();
  // Sections read before the failure may have named cross-reference streams; in the
  // rebuilt table they are ordinary objects. An Encrypt reference stays structural.
  containers_.clear();
  if (encrypt_ && encrypt_->IsReference())
    AddContainer(static_cast<std::uint64_t>(encrypt_->GetObjectNumber()));

  IO::InputStream& in = *stream_;
  const std::int64_t size = in.GetSize();
  for (std::int64_t c = 0; c + 5 < size; ++c) {
    // " obj" followed by white space or the start of a dictionary, array or name.
    if (in.GetChar(c + 1) != 'o' || in.GetChar(c + 2) != 'b' || in.GetChar(c + 3) != 'j') continue;
    if (!IsWhiteSpace(in.GetChar(c))) continue;
    const char after = in.GetChar(c + 4);
    if (!IsWhiteSpace(after) && after != '<' && after != '[' && after != '/') continue;

    // Back over the generation and the object number: states 0 before the generation,
    // 1 in its digits, 2 between the numbers, 3 in the object number's digits.
    int state = 0;
    std::int64_t t = c;
    bool found = false;
    for (; t >= 0; --t) {
      const char b = in.GetChar(t);
      if (IsWhiteSpace(b)) {
        if (state == 1)
          state = 2;
        else if (state == 3) {
          found = true;
          break;
        }
      } else if (IsDigit(b)) {
        if (state == 0)
          state = 1;
        else if (state == 2)
          state = 3;
      } else {
        found = state == 3;
        break;
      }
    }
    if (!found && state == 3 && t < 0) found = true;  // the number starts the file
    if (!found) continue;

    const std::int64_t h = t + 1;
    std::int64_t p = h;
    // Numbers are checked at each digit, so that none wraps around; a header naming an
    // object beyond the numbers a file may use is no object of this file.
    std::uint64_t number = 0;
    while (p < c && IsDigit(in.GetChar(p)) && number <= Limits::kMaxFileObjectNumber)
      number = number * 10 + static_cast<std::uint64_t>(in.GetChar(p++) - '0');
    if (number > Limits::kMaxFileObjectNumber) continue;
    while (p < c && IsWhiteSpace(in.GetChar(p))) ++p;
    std::uint64_t generation = 0;
    while (p < c && IsDigit(in.GetChar(p))) {
      generation = generation * 10 + static_cast<std::uint64_t>(in.GetChar(p++) - '0');
    }
    CRTAddEntry(XRefEntry{XRefEntry::kInUse | XRefEntry::kChanged, number,
                          static_cast<std::uint16_t>(generation), 0, static_cast<std::uint64_t>(h)},
                true);
  }

  // Without a usable trailer the catalog is the dictionary of /Type /Catalog with a /Pages
  // entry among the objects found; of several (a file updated in place), the one written
  // last. Only headers and dictionaries are read: a stream's data is skipped.
  const auto findCatalog = [&]() -> bool {
    ReaderWriter reader(stream_, this, format_.version, false);
    const XRefEntry* found = nullptr;
    for (const XRefEntry& entry : table_) {
      if (!entry.IsInUse() || IsContainer(entry.objectNumber)) continue;
      if (found && entry.position < found->position) continue;
      try {
        reader.SetReadPos(static_cast<std::int64_t>(entry.position));
        for (int i = 0; i < 3; ++i) reader.ReadObject(false, false);
        const ObjectPtr object = reader.ReadObject(true, true);
        if (!object || !object->IsDictionary()) continue;
        const Dictionary& entries = object->GetDictionary();
        const ObjectPtr type = entries.Get("Type");
        if (type && type->IsName("Catalog") && entries.Contains("Pages")) found = &entry;
      } catch (const Error&) {
      }
    }
    if (!found) return false;
    rootNumber_ = found->objectNumber;
    rootGeneration_ = found->generation;
    return true;
  };

  std::int64_t s = FindLastTrailer(in, size);
  std::int64_t xrefStm = -1;
  if (s >= 0) {
    ReaderWriter reader(stream_, this, format_.version, false);
    // A trailer that does not parse (its dictionary never closed, the file cut short)
    // gives way to the one before it; when none parses, the objects name the catalog.
    for (; s >= 0; s = FindLastTrailer(in, s)) {
      try {
        reader.SetReadPos(s + 7);
        CRTReadTrailerDic(*reader.ReadObject(false, false), xrefStm);
        break;
      } catch (const Error&) {
        xrefStm = -1;
      }
    }
    // An update's trailer may lack /Root or /Info; an older trailer may still name them.
    while (s >= 0 && (rootNumber_ == 0 || infoNumber_ == 0) && (s = FindLastTrailer(in, s)) >= 0) {
      try {
        reader.SetReadPos(s + 7);
        const ObjectPtr older = reader.ReadObject(false, false);
        if (!older->IsDictionary()) continue;
        const ObjectPtr root = older->GetDictionary().Get("Root");
        if (rootNumber_ == 0 && root && root->IsReference()) {
          rootNumber_ = static_cast<std::uint64_t>(root->GetObjectNumber());
          rootGeneration_ = root->GetGeneration();
        }
        const ObjectPtr info = older->GetDictionary().Get("Info");
        if (infoNumber_ == 0 && info && info->IsReference()) {
          infoNumber_ = static_cast<std::uint64_t>(info->GetObjectNumber());
          infoGeneration_ = info->GetGeneration();
        }
      } catch (const Error&) {
      }
    }
    if (rootNumber_ == 0) findCatalog();
    return;
  }

  // A file whose sections are all cross-reference streams has no "trailer": the
  // dictionary of the last such stream in the file stands in for it. It is parsed as it
  // stands: its /Root may name an object the rebuilt table does not hold yet.
  ReaderWriter reader(stream_, this, format_.version, false);
  const auto readRaw = [&](const XRefEntry& entry) -> ObjectPtr {
    reader.SetReadPos(static_cast<std::int64_t>(entry.position));
    for (int i = 0; i < 3; ++i) reader.ReadObject(false, false);
    return reader.ReadObject(true, true);
  };
  const XRefEntry* last = nullptr;
  for (const XRefEntry& entry : table_) {
    if (last && entry.position < last->position) continue;
    try {
      const ObjectPtr object = readRaw(entry);
      const ObjectPtr type = object->IsStream() ? object->GetDictionary().Get("Type") : nullptr;
      if (type && type->IsName("XRef")) last = &entry;
    } catch (const Error&) {
    }
  }
  if (!last) {
    if (findCatalog()) return;
    throw Error(ERR_PDF_STRUCTURE, kDocumentLoadLoadDamaged, __LINE__, 0, "no trailer found");
  }
  AddContainer(last->objectNumber);
  CRTReadTrailerDic(*readRaw(*last), xrefStm);
}

void Document::RebuildObjectStreamMembers() {
  // Object streams among the rebuilt objects; their members were lost with the table.
  std::vector<std::uint64_t, Memory::Allocator<std::uint64_t>> streams;
  for (const XRefEntry& entry : table_) {
    if (!entry.IsInUse() || entry.generation != 0 || IsContainer(entry.objectNumber)) continue;
    try {
      const ObjectPtr object = ReadIndirectObjectInternal(entry.objectNumber, 0, true, true, false);
      const ObjectPtr type = object->IsStream() ? object->GetDictionary().Get("Type") : nullptr;
      if (type && type->IsName("ObjStm")) streams.push_back(entry.objectNumber);
    } catch (const Error&) {
    }
  }
  if (streams.empty()) return;

  XRefEntryList members;
  std::unordered_set<std::uint64_t> taken;
  for (const std::uint64_t container : streams) {
    ObjectStreamPtr objectStream;
    try {
      objectStream = LoadObjectStream(container);
    } catch (const Error&) {
      continue;
    }
    const ObjectStream::OffsetList& offsets = objectStream->GetOffsets();
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      const std::uint64_t n = offsets[i].first;
      // Objects stored directly in the file win over members of object streams.
      if (n == 0 || n > Limits::kMaxFileObjectNumber || FindEntry(n) >= 0 || !taken.insert(n).second) continue;
      members.push_back(XRefEntry{XRefEntry::kInUse | XRefEntry::kChanged, n, 0, container, i});
    }
    AddContainer(container);
  }
  table_.insert(table_.end(), members.begin(), members.end());
  std::sort(table_.begin(), table_.end(),
            [](const XRefEntry& a, const XRefEntry& b) { return a.objectNumber < b.objectNumber; });
}

}  // namespace Velmora::Mosk::COS
