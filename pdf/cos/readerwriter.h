#pragma once
// The PDF object lexer, parser and serializer: bytes of a byte stream to untyped values and
// back. One grammar for files, content streams, swap files and CMaps; single values only
// (the "n g obj" framing, cross-reference data and headers belong to the file structure).
//
// A ReaderWriter keeps a read position and a write position of its own; it is made for one
// task and dropped. Strict mode turns oddities into errors; lenient mode repairs what it
// can (stray "#" in names, wrong stream lengths found again by searching "endstream").
// That search stops at the end of the data, or earlier at a limit the caller sets (the file
// structure passes the position of the next object, so that one damaged stream costs the
// bytes up to its neighbour, not the rest of the file).
//
// Arrays and dictionaries nest at most Limits::kMaxNestingDepth deep, counting the
// outermost one; deeper input is ERR_PDF_SYNTAX, so no value this parser returns is
// deeper than the deep copy and the other walkers of values accept.
#include <cstdint>
#include <string_view>

#include "pdf/cos/object.h"
#include "pdf/cos/objectresolver.h"
#include "pdf/io/inputstream.h"
#include "pdf/memory.h"
#include "pdf/string.h"

namespace Velmora::Mosk::COS {

class ReaderWriter : public Memory::MemCountable {
 public:
  // PDF 1.0 to 1.7 as 0 to 7; readers with no file behind them pass kDefaultVersion.
  static constexpr std::int32_t kDefaultVersion = 7;

  // `document` may be null; it is used only to resolve a stream's /Length given as a
  // reference. An empty `stream` is ERR_WRONG_PARAM. Reading starts at 0, writing at the
  // end of the stream.
  ReaderWriter(IO::InputStreamPtr stream, ObjectResolver* document, std::int32_t version, bool strict);
  ReaderWriter(const ReaderWriter&) = delete;
  ReaderWriter& operator=(const ReaderWriter&) = delete;
  virtual ~ReaderWriter();

  // ERR_OUT_OF_RANGE unless 0 <= position < stream size.
  void SetReadPos(std::int64_t position);
  // ERR_OUT_OF_RANGE for a negative position; beyond the end is allowed.
  void SetWritePos(std::int64_t position);
  std::int64_t GetReadPos() const { return readPos_; }
  std::int64_t GetWritePos() const { return writePos_; }

  // Where lenient mode searches for "endstream" after a stream whose /Length is unusable,
  // the keyword must end at or before `limit`; a stream that finds none there fails as one
  // with no "endstream" at all. A negative limit (the default) is the end of the data. The
  // limit holds for every later read until it is set again.
  void SetStreamSearchLimit(std::int64_t limit) { searchLimit_ = limit; }
  std::int64_t GetStreamSearchLimit() const { return searchLimit_; }
  // Bytes those searches may look at in all, shared by every reader given the same counter
  // and taken from it as they search; a search that runs out finds nothing. Null (the
  // default) leaves them unbounded.
  void SetStreamSearchBudget(std::int64_t* budget) { searchBudget_ = budget; }
  // Lenient reading of the file's own bytes: a stream written inside a dictionary is handed
  // to the document's MoveDirectStream rather than dropped. Off by default (positions in
  // other data, such as an object stream's, are no file positions).
  void SetMoveDirectStreams(bool move) { moveDirectStreams_ = move; }

  const IO::InputStreamPtr& GetStream() const { return stream_; }
  ObjectResolver* GetDocument() const { return document_; }
  std::int32_t GetVersion() const { return version_; }
  bool IsStrict() const { return strict_; }

  // Reads one value at the read position and leaves the position just after it (a token's
  // terminating byte is not consumed). With `allowReference`, "n g R" reads as one
  // reference; array elements and dictionary values always allow them. With `skip`,
  // strings come back empty and a stream's data is not read. ERR_OBJECT_NOT_FOUND when
  // only white space and comments are left.
  ObjectPtr ReadObject(bool skip, bool allowReference);
  // ReadObject(false, false), but an empty pointer where ReadObject fails with
  // ERR_OBJECT_NOT_FOUND.
  ObjectPtr ReadObjectTry();

  // Writes `object` at the write position, every value followed by one space, and moves
  // the write position past it. On failure the bytes written so far stay in the stream.
  void WriteObject(const Object& object);

 private:
  // Takes the stream size for this read; a changed size drops the window.
  void StartRead();
  // Reading. `depth` counts the arrays and dictionaries around the value being read.
  ObjectPtr ReadObjectRecurse(bool skip, bool allowReference, int depth);
  ObjectPtr NameContext();
  ObjectPtr LiteralStringContext(bool skip);
  ObjectPtr HexStringContext(bool skip);
  ObjectPtr ArrayContext(bool skip, int depth);
  ObjectPtr DictonaryOrStreamContext(bool skip, int depth);
  void StreamContext(Object& object, bool skip);
  // The stream's /Length; 0 (search for "endstream") where lenient mode repairs a
  // missing or unusable one.
  std::int64_t StreamLength(const Object& object);
  // Reads the token that starts at the read position: a boolean, a number, null, a
  // reference (with `allowReference`, when "g R" follows) or a keyword.
  ObjectPtr TokenContext(bool allowReference);
  // True, with the read position after "R", when " g R" follows an object number.
  bool ReferenceLookAhead(std::int64_t& generation);
  std::int64_t SkipSpaceAndComments(std::int64_t position, bool& sawComment);
  void CheckNesting(const char* function, int line, int depth) const;

  // The byte at `position`, which must lie below the size taken when the read started;
  // anything else is the stream's own ERR_WRONG_PARAM.
  unsigned char ByteAt(std::int64_t position) {
    if (position >= windowStart_ && position < windowEnd_) {
      return static_cast<unsigned char>(window_[position - windowStart_]);
    }
    return Refill(position);
  }
  unsigned char Refill(std::int64_t position);
  // The byte at `position`, or -1 past the end of the data.
  int PeekByte(std::int64_t position) { return position < size_ ? ByteAt(position) : -1; }
  // The byte at the read position, consumed.
  unsigned char NextByte() { return ByteAt(readPos_++); }

  // Writing.
  void WriteObjectRecurse(const Object& object, int depth);
  void WriteName(std::string_view name);
  void WriteString(std::string_view bytes);
  void WriteEntries(const Dictionary& dictionary, bool skipLength, int depth);
  void Put(std::string_view bytes);
  void Put(char byte);
  void Flush();

  std::int64_t readPos_ = 0;
  std::int64_t writePos_ = 0;
  IO::InputStreamPtr stream_;
  ObjectResolver* document_ = nullptr;
  std::int32_t version_ = kDefaultVersion;
  bool strict_ = false;

  // The stream's size, taken when a read starts.
  std::int64_t size_ = 0;
  // The end of the lenient "endstream" search; negative for the end of the data.
  std::int64_t searchLimit_ = -1;
  std::int64_t* searchBudget_ = nullptr;
  bool moveDirectStreams_ = false;
  // Bytes for a token or a string while they are gathered; reused from value to value.
  String scratch_;
  // Serialized bytes not yet handed to the stream.
  String pending_;
  // A copy of the stream's bytes [windowStart_, windowEnd_), so that the lexer's byte
  // reads are not each a call into the stream. Dropped when this object writes or the
  // stream's size changes. The first copy is small, as most objects are; each further one
  // doubles up to kWindowSize.
  static constexpr std::int64_t kWindowSize = 4096;
  static constexpr std::int64_t kFirstWindowSize = 256;
  std::int64_t windowSize_ = kFirstWindowSize;
  std::int64_t windowStart_ = 0;
  std::int64_t windowEnd_ = 0;
  char window_[kWindowSize];
};

}  // namespace Velmora::Mosk::COS
