#pragma once
// The PDF file structure over one byte stream: header and version, the cross-reference
// table that maps object numbers to byte positions or to places in object streams, the
// trailer values (Root, Info, Encrypt, file identifiers), the structural objects that
// ordinary reads must not see, the encryption settings and the cross-reference undo steps.
//
// Topics live in separate files: document.cpp (construction, opening, trailer),
// document_xref.cpp (table operations, undo steps), document_load.cpp (cross-reference
// sections, the Prev chain, the rebuild of a damaged file), document_read.cpp (indirect
// objects and object streams), document_filters.cpp (filter chains) and
// document_crypt.cpp (enciphering and deciphering object data), document_write.cpp (writing
// objects and object streams) and document_save.cpp (cross-reference sections, the file
// end, moving onto another stream).
//
// While a file is being opened, entries are found through a hash index; once it is open
// the table is sorted by object number and searched by bisection, so no look-up by number
// scans the table.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdf/cos/encodingsettings.h"
#include "pdf/cos/object.h"
#include "pdf/cos/objectresolver.h"
#include "pdf/cos/objectstream.h"
#include "pdf/cos/pdfformat.h"
#include "pdf/cos/xrefentry.h"
#include "pdf/error.h"
#include "pdf/io/inputstream.h"
#include "pdf/memory.h"
#include "pdf/string.h"

namespace Velmora::Mosk::COS {

class SecurityHandler;
class ReaderWriter;

// What the creator of a file structure decides about it.
struct DocumentOptions {
  // Keep decoded object streams (in temporary files) for later reads.
  bool cacheObjectStreams = true;
  // Hand out free numbers again once the table is full.
  bool reuseFreeNumbers = true;
  // Members after which an object stream is written.
  std::uint16_t objectStreamLimit = 200;
  std::uint16_t smallObjectStreamLimit = 100;
};

class Document : public ObjectResolver, public Memory::MemCountable {
 public:
  // Highest object number handed out or claimed through CRTGetFreeEntry.
  static constexpr std::uint64_t kMaxObjectNumber = 9'999'999'999ull;

  using ObjectIdList = std::vector<std::pair<std::uint64_t, std::uint16_t>,
                                   Memory::Allocator<std::pair<std::uint64_t, std::uint16_t>>>;

  // A new, empty file written to `stream`, which must be writable and empty. Empty
  // identifiers make two random 16-byte ones; otherwise both must be 16 bytes. A Root or
  // Info number of 0 allocates one, any other is claimed.
  Document(bool strict, const String& id0, const PDFFormat& format, std::uint64_t rootNumber,
           std::uint16_t rootGeneration, std::uint64_t infoNumber, std::uint16_t infoGeneration,
           const String& id1, std::uint32_t undoDepth, const DocumentOptions& options,
           IO::InputStreamPtr stream, std::shared_ptr<SecurityHandler> securityHandler);

  // Opens the PDF file in `stream`: header, cross-reference sections along the Prev
  // chain (rebuilt from the bytes in lenient mode when they are damaged), version,
  // encryption.
  Document(const DocumentOptions& options, IO::InputStreamPtr stream, bool strict,
           std::shared_ptr<SecurityHandler> securityHandler, std::uint32_t undoDepth);

  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document() override;

  // ---- Cross-reference table (document_xref.cpp) ----

  // Adds an entry read from a file; the first entry for a number stays unless
  // `overwrite`, which copies the new generation and position into it.
  void CRTAddEntry(const XRefEntry& entry, bool overwrite);
  // The entry of `objectNumber` in `list`; ERR_OBJECT_NOT_FOUND when absent.
  static XRefEntry& CRTGetEntry(XRefEntryList& list, std::uint64_t objectNumber);
  // The in-use entry with both; ERR_OBJECT_NOT_FOUND otherwise.
  const XRefEntry& CRTGetObjEntry(std::uint64_t objectNumber, std::uint16_t generation) const;
  void CRTSetObjPos(std::uint64_t objectNumber, std::uint16_t generation, std::uint64_t position);
  void CRTSetObjContainer(std::uint64_t objectNumber, std::uint16_t generation, std::uint64_t container,
                          std::uint32_t index);
  // Where the object stored directly at `position` ends at the latest: the position of the
  // next object the table places directly in the file, or the stream's size. The positions
  // are sorted once per table and then kept up as objects are written, so each call is one
  // binary search.
  std::int64_t NextObjectOffset(std::uint64_t position) const;
  // With `claim`, takes the given number and generation; otherwise allocates the lowest
  // missing number, then the next after the last, then (with `reuseAllowed` and the reuse
  // option) a free entry. Numbers of structural objects (object streams, cross-reference
  // streams, an Encrypt reference) are never handed out, also where the table has no entry
  // for them.
  void CRTGetFreeEntry(std::uint64_t& objectNumber, std::uint16_t& generation, bool reuseAllowed, bool claim);
  // Runs `change` (calls of CRTGetFreeEntry and CRTFreeEntry) outside the undo steps and
  // leaves the modified flag as it was: for numbers given to what the file already holds in
  // another form, whose entries are written by the next save that writes anything.
  void RunUnrecorded(const std::function<void()>& change);
  void CRTFreeEntry(std::uint64_t objectNumber, std::uint16_t generation);
  // Takes Root, Encrypt, Info and ID from the first trailer read; returns /Prev (-1 when
  // absent) and sets `xrefStm` to /XRefStm (-1 when absent).
  std::int64_t CRTReadTrailerDic(const Object& trailer, std::int64_t& xrefStm);

  // ---- Undo steps of the table (document_xref.cpp) ----

  void RecordEntryChange(const XRefEntry& entry);
  std::uint32_t TakeSnapshot();
  std::uint32_t Undo(bool keepRedo);
  std::uint32_t Redo();

  // ---- Reading (document_read.cpp) ----

  // `allowStructural`: object streams, cross-reference streams and an Encrypt reference
  // may be read; `skipStrings`: strings come back empty and stream data is not read;
  // `decrypt`: directly stored objects are deciphered.
  ObjectPtr ReadIndirectObjectInternal(std::uint64_t objectNumber, std::uint16_t generation,
                                       bool allowStructural, bool skipStrings, bool decrypt);
  // ObjectResolver::ReadIndirectObjectOrDefault (number, generation) reads through
  // DoReadIndirectObject: the object, deciphered, or the default catalog or information
  // dictionary in place of an unreadable Root or Info. In lenient mode any other in-use
  // object that cannot be read (its entry leads elsewhere, its bytes are damaged) reads as
  // null, as a reference to a missing object does, and is counted in
  // GetUnreadableObjectCount; strict mode keeps the error.
  using ObjectResolver::ReadIndirectObjectOrDefault;
  // The object a reference points to; another kind of object is ERR_WRONG_PARAM.
  ObjectPtr ReadIndirectObject(const Object& reference);
  ObjectPtr ReadIndirectObject(const ObjectPtr& reference);
  bool HasIndirectObject(std::uint64_t objectNumber, std::uint16_t generation) const;
  // Lenient reading: a stream written inside a dictionary of this file becomes an object
  // of its own under a new number, the same one each time that dictionary is read. It reads
  // as the file holds it until it is written, and the next save writes it if nothing has.
  // Past Limits::kMaxMovedStreams of them (or while the table loads) the entry is dropped.
  ObjectPtr MoveDirectStream(std::int64_t position, ObjectPtr stream) override;
  std::size_t GetMovedStreamCount() const { return movedStreams_.size(); }
  bool IsMovedStream(std::uint64_t objectNumber) const { return movedByNumber_.count(objectNumber) != 0; }
  bool CheckIfIndirectObjectExists(const Object& reference) const;
  // Every in-use object but the structural ones, ascending by number.
  void GetIndirectObjectList(ObjectIdList& list) const;
  void DeleteIndirectObject(std::uint64_t objectNumber, std::uint16_t generation);
  // Removes, in place, references to objects that do not exist: array elements become
  // null, dictionary entries go.
  void RemoveDanglingReferences(Object& object) const;

  static ObjectPtr MakeDefaultCatalog();
  static ObjectPtr MakeDefaultInfo();

  // ---- Writing (document_write.cpp) ----

  // Appends a new or changed indirect object, which must be in use and not structural
  // (ERR_OBJECT_NOT_FOUND, secondary code the number). The catalog gets /Type /Catalog
  // and the document's /Version, the information dictionary this library as /Producer,
  // in a copy: `object` itself is never changed.
  void WriteIndirectObject(std::uint64_t objectNumber, std::uint16_t generation, const Object& object);
  // The same without the catalog and information checks. Small objects go into the
  // current object stream when the format asks for object streams; the rest is written
  // directly, enciphered for an encrypted document.
  void WriteIndirectObjectInternal(std::uint64_t objectNumber, std::uint16_t generation,
                                   const Object& object);
  // Writes an object stream (`encrypt` set) or a cross-reference stream directly.
  void WriteCRTOrObjectStream(std::uint64_t objectNumber, std::uint16_t generation, Object& stream,
                              bool encrypt);
  // Starts a new current object stream under a new number.
  void OpenObjectStream();
  // Writes the current object stream when it has members.
  void FlushObjectStream();

  // ---- Saving (document_save.cpp) ----

  // Completes a save: the default information dictionary when none was written, the
  // header rewrite, the current object stream, the cross-reference section and the file
  // end; the undo and redo steps are emptied. False, writing nothing, when nothing was
  // changed. ERR_FILE_READ_ONLY, or ERR_OBJ_NOT_SUPPORTED_OPERATION without a catalog.
  bool Finalize();
  // Appends the cross-reference section of the entries changed since the last one.
  void CRTSave();
  // Moves the document onto `stream`, which must be empty and writable (ERR_WRONG_PARAM),
  // copying every byte of the current stream into it. The current stream itself is
  // allowed and does nothing.
  void SwitchStream(IO::InputStreamPtr stream);
  // Takes `stream`, which holds the very bytes of the current one (the same file opened
  // again after it was renamed into place), as the document's stream. ERR_WRONG_PARAM for
  // an empty pointer or another size.
  void ReplaceStream(IO::InputStreamPtr stream);
  // True for no value, or for an array of exactly two strings of 1 to
  // Limits::kMaxFileIdLength bytes each.
  static bool IsValidID(const ObjectPtr& value);
  // Drop the cross-reference undo or redo steps.
  void ClearUndoSteps();
  void ClearRedoSteps();

  // ---- Filter chains (document_filters.cpp) ----

  // Runs the whole /Filter chain; true when one ran (the filter keys are then gone).
  bool DecodeIndirectObject(Object& stream);
  // Chooses and applies one filter for a stream that has none; true when one was applied.
  // An image decoded from JPEG 2000 with its opacity inside ("SMaskInData" 1 or 2) holds the
  // opacity as one more sample after the colour of each pixel. Encoded as JPEG 2000 it keeps
  // it there; encoded any other way (or left unencoded) the opacity moves into a new image
  // object written here, which becomes the image's /SMask and takes the image's /Matte, and
  // "SMaskInData" goes.
  bool EncodeIndirectObject(Object& stream);
  // Applies the filter of `filterCode` (0 ASCIIHex … 9 Crypt) and puts it in front of the
  // chain; false only for empty data. `withOpacity` (JPEG 2000 only) codes the opacity
  // sample of each pixel with the colour.
  bool EncodeIndirectObjectInternal(std::uint8_t bitsPerComponent, std::int32_t height, Object& stream,
                                    std::int32_t filterCode, bool image, std::int32_t width,
                                    std::string_view colorSpace, bool withOpacity = false);
  // When the file holds object (`number`, `generation`) as a stream with a /Filter chain whose
  // data decodes, under `stream`'s entries, to exactly `stream`'s data, `stream` (decoded,
  // without a /Filter) takes that encoded data and chain back and true is returned: the
  // file's own encoding is kept instead of encoding anew. Entries `stream` has and the file's
  // dictionary lacks must be ones decoding adds with the same values (a JPEG 2000 image's
  // colour space and bits); they are dropped again. False, with `stream` unchanged, in every
  // other case, a chain that fails to decode included.
  bool KeepFileEncoding(std::uint64_t number, std::uint16_t generation, Object& stream);
  // The number of colour components of an image stream whose samples hold its opacity after
  // the colour of each pixel (above); 0 for any other stream.
  std::uint32_t ColourComponentsWithOpacity(const Object& stream);

  // ---- Object data encryption (document_crypt.cpp) ----

  // Deciphers every string and stream inside an object just read as `objectNumber`
  // `generation`; nothing happens for a file without /Encrypt.
  void DecryptObjectData(Object& object, std::uint64_t objectNumber, std::uint16_t generation);
  // Enciphers every string and stream of an object about to be written.
  void EncryptObjectData(Object& object, std::uint64_t objectNumber, std::uint16_t generation);

  // ---- State ----

  bool IsStrict() const { return strict_; }
  bool IsModified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }
  const PDFFormat& GetFormat() const { return format_; }
  PDFFormat& GetFormat() { return format_; }
  std::int64_t GetLastXRefPosition() const { return lastXRefPosition_; }
  // What the positions in the file's cross-reference data count from: 0, or where "%PDF-"
  // stands in a file whose sections are only found when their positions are counted from
  // there (bytes put before the header of a finished file).
  std::int64_t GetOffsetBase() const { return offsetBase_; }
  bool NeedsHeaderRewrite() const { return headerRewrite_; }
  // True when the table was rebuilt from the file's bytes while opening.
  bool WasRebuilt() const { return rebuilt_; }
  // In-use objects that read as null in lenient mode because they could not be read.
  std::uint64_t GetUnreadableObjectCount() const { return unreadableObjects_; }
  // Faults lenient mode read past while opening, each as the error strict mode raises for
  // it (an /Encrypt that is no dictionary, or names no object, leaves the file unencrypted).
  const std::vector<Error>& GetWarnings() const { return warnings_; }
  std::uint32_t GetDocumentId() const { return documentId_; }

  std::uint64_t GetRootNumber() const { return rootNumber_; }
  std::uint16_t GetRootGeneration() const { return rootGeneration_; }
  bool HasRoot() const { return rootPresent_; }
  std::uint64_t GetInfoNumber() const { return infoNumber_; }
  std::uint16_t GetInfoGeneration() const { return infoGeneration_; }
  bool HasInfo() const { return infoPresent_; }
  const String& GetFirstId() const { return id0_; }
  const String& GetSecondId() const { return id1_; }

  const ObjectPtr& GetEncryptObject() const { return encrypt_; }
  bool IsEncrypted() const { return encrypt_ != nullptr; }
  std::uint8_t GetCryptMethod() const { return cryptMethod_; }
  const String& GetDocumentKey() const { return documentKey_; }
  const ObjectPtr& GetCryptFilters() const { return cryptFilters_; }
  const String& GetStmF() const { return stmF_; }
  const String& GetStrF() const { return strF_; }
  const String& GetEFF() const { return eff_; }
  const std::shared_ptr<SecurityHandler>& GetSecurityHandler() const { return securityHandler_; }

  const IO::InputStreamPtr& GetStream() const { return stream_; }
  const XRefEntryList& GetTable() const { return table_; }
  // Object streams, cross-reference streams and an Encrypt reference, ascending.
  const std::vector<std::uint64_t, Memory::Allocator<std::uint64_t>>& GetContainers() const {
    return containers_;
  }
  bool IsContainer(std::uint64_t objectNumber) const;
  const DocumentOptions& GetOptions() const { return options_; }
  EncodingSettings& GetEncodingSettings() { return encoding_; }
  const EncodingSettings& GetEncodingSettings() const { return encoding_; }
  std::uint32_t GetUndoDepth() const { return undoDepth_; }
  std::size_t GetUndoStepCount() const { return undoSteps_.size(); }
  std::size_t GetRedoStepCount() const { return redoSteps_.size(); }
  // Decoded object streams kept so far.
  std::size_t GetObjectStreamCacheSize() const { return objectStreamCache_.size(); }

  // The header a new file starts with: "%PDF-1.x", CR LF, "%", four high bytes, CR LF.
  static String MakeHeader(std::int32_t version);

 protected:
  ObjectPtr DoReadIndirectObject(std::int64_t objectNumber, std::uint16_t generation) override;

 private:
  // Moves the opacity samples of `image` (ColourComponentsWithOpacity gave `colourComponents`)
  // into a new soft-mask image object, written to the file.
  void MoveOpacityToSoftMask(Object& image, std::uint32_t colourComponents);

  struct UndoStep {
    XRefEntryList saved;
    bool modified = false;
  };
  using UndoStepList = std::vector<UndoStep, Memory::Allocator<UndoStep>>;

  // The object stream the writer is filling; readable before it is written.
  struct CurrentObjectStream {
    std::uint64_t number = 0;
    std::uint16_t generation = 0;
    ObjectPtr stream;
    std::uint16_t count = 0;
    String offsets;
  };

  // document.cpp
  void ReleaseId() noexcept;
  void OpenFile();
  void ReadVersion(std::int32_t headerVersion);
  void SetUpEncryption();

  // document_load.cpp
  void CRTLoad();
  std::int64_t CRTLoadNormal(std::int64_t position);
  std::int64_t CRTLoadXRefStream(std::int64_t position);
  void CRTLoadDamaged();
  // Whether a cross-reference section starts right at `position`: the keyword "xref" or the
  // header "number generation obj" of a cross-reference stream.
  bool SectionStartsAt(std::int64_t position);
  // Lenient mode: whether the sampled entries of the sections just loaded (the catalog and
  // the first and last few objects each section stores directly) find the header of their
  // own object at their position.
  bool SampledEntriesLeadToTheirObjects() const;
  // Whether "number generation obj" stands at the entry's position.
  bool EntryLeadsToItsObject(const XRefEntry& entry) const;
  // Notes the numbers of one section's objects stored directly, in section order, for the
  // check above: the first and the last kEntrySamples of them.
  void SampleSection(const std::vector<std::uint64_t>& numbers);
  // Adds the members of the object streams a rebuild found, where no object of the same
  // number stands directly in the file. Runs once the table is sorted and decryption is
  // set up, since object streams may be enciphered.
  void RebuildObjectStreamMembers();
  // Room for `count` more entries, never more than `remainingBytes` / `bytesPerEntry` can hold.
  void ReserveEntries(std::int64_t count, std::int64_t remainingBytes, std::int64_t bytesPerEntry);
  void FinishTable();

  // document_xref.cpp
  // The lowest number with no entry in the table that is not a structural object's, and the
  // table index it would take; a number beyond kMaxObjectNumber when there is none.
  std::pair<std::uint64_t, std::size_t> LowestMissingNumber() const;
  // The position of `objectNumber` in the table, or -1.
  std::int64_t FindEntry(std::uint64_t objectNumber) const;
  XRefEntry* FindObjEntry(std::uint64_t objectNumber, std::uint16_t generation);
  void AddContainer(std::uint64_t objectNumber);
  // Drops the sorted object positions; NextObjectOffset builds them again from the table.
  void ForgetObjectOffsets();
  // Adds the position an object was just written at to the sorted object positions.
  void AddObjectOffset(std::uint64_t position);
  void InsertEntry(std::size_t index, const XRefEntry& entry);
  static void CopyEntryState(XRefEntry& target, const XRefEntry& source);

  // document_write.cpp
  // Appends `bytes` at the end of the stream.
  void Append(std::string_view bytes);
  // Ends the output's last line when it has no line end.
  void StartLine();
  // The stream size after the last Append and the byte it ended with, so that StartLine
  // need not read the output back after each object.
  std::int64_t appendedEnd_ = -1;
  char appendedLast_ = 0;

  // document_save.cpp
  // Puts a new header over the bytes before "%PDF-" when they can hold it.
  void RewriteHeader();

  // document_read.cpp
  ObjectPtr ReadDirectObject(const XRefEntry& entry, std::uint64_t objectNumber, std::uint16_t generation,
                             bool skipStrings, bool decrypt);
  ObjectPtr ReadObjectStreamMember(const XRefEntry& entry, std::uint64_t objectNumber);
  // The decoded object stream `container`, from the cache or read and decoded now.
  ObjectStreamPtr LoadObjectStream(std::uint64_t container);
  void RemoveDanglingReferencesAt(Object& object, int depth) const;

  // Settings.
  bool strict_ = false;
  bool trailerRead_ = false;
  // The newest section's position as the file gives it (counted from offsetBase_).
  std::int64_t lastXRefPosition_ = -1;
  // Where "%PDF-" stands, and what the cross-reference data's positions count from. The
  // table holds positions in the stream: offsetBase_ is added to every position read from a
  // section and taken off every position a save writes, so that an update counts its
  // positions the way the sections before it do.
  std::int64_t headerPosition_ = 0;
  std::int64_t offsetBase_ = 0;

  // The table, and while loading the index from number to position in it.
  XRefEntryList table_;
  bool loading_ = false;
  // What the lenient "endstream" searches of cross-reference streams may look at while the
  // table loads: a few times the file. A /Prev chain of damaged sections would otherwise scan
  // on to the end of the file once each; when it is spent the sections fail and the file is
  // rebuilt.
  std::int64_t loadSearchBudget_ = 0;
  std::unordered_map<std::uint64_t, std::uint32_t> loadIndex_;
  // Object numbers whose entries the lenient load checks before it trusts the sections.
  std::vector<std::uint64_t> loadSamples_;
  std::uint64_t unreadableObjects_ = 0;
  std::vector<Error> warnings_;
  // The positions of the objects stored directly in the file, ascending, for
  // NextObjectOffset; built when first asked for. An object moved or freed since leaves its
  // old position in the list: its old header is still in the stream, which is only ever
  // appended to, so it still bounds the object before it.
  mutable std::vector<std::uint64_t, Memory::Allocator<std::uint64_t>> objectOffsets_;
  mutable bool objectOffsetsBuilt_ = false;

  std::uint64_t rootNumber_ = 0;
  std::uint16_t rootGeneration_ = 0;
  bool rootPresent_ = false;
  ObjectPtr encrypt_;
  // The trailer's Encrypt reference once encrypt_ holds the dictionary it points to: an
  // update's trailer names that same object again rather than a direct copy, which would
  // leave the old object unmarked and read like an ordinary, enciphered one.
  ObjectPtr encryptReference_;
  std::uint64_t infoNumber_ = 0;
  std::uint16_t infoGeneration_ = 0;
  bool infoPresent_ = false;
  String id0_;
  String id1_;
  IO::InputStreamPtr stream_;
  bool modified_ = false;
  // Set while RunUnrecorded runs: entry changes go into no undo step.
  bool unrecorded_ = false;
  PDFFormat format_;
  bool headerRewrite_ = false;
  bool rebuilt_ = false;
  std::uint32_t documentId_ = 0;
  std::vector<std::uint64_t, Memory::Allocator<std::uint64_t>> containers_;
  CurrentObjectStream currentObjectStream_;
  // Streams met inside dictionaries, by the file position of their value: the number each
  // was given, and the object whose key deciphers it in an encrypted file.
  struct MovedStream {
    std::uint64_t number = 0;
    std::uint16_t generation = 0;
    std::uint64_t from = 0;
    std::uint16_t fromGeneration = 0;
    ObjectPtr stream;
  };
  std::map<std::int64_t, MovedStream> movedStreams_;
  std::unordered_map<std::uint64_t, std::int64_t> movedByNumber_;
  // The object ReadDirectObject is reading, for MoveDirectStream.
  std::uint64_t readingNumber_ = 0;
  std::uint16_t readingGeneration_ = 0;
  // Writes the moved streams the output does not hold yet.
  void WriteMovedStreams();
  std::vector<ObjectStreamPtr, Memory::Allocator<ObjectStreamPtr>> objectStreamCache_;
  // Object streams being read one inside the other: a member read must never need the
  // object stream it sits in.
  std::vector<std::uint64_t, Memory::Allocator<std::uint64_t>> openObjectStreams_;
  DocumentOptions options_;
  EncodingSettings encoding_;

  // Encryption.
  String documentKey_;
  std::uint8_t cryptMethod_ = 0;
  ObjectPtr cryptFilters_;
  String stmF_ = "Identity";
  String strF_ = "Identity";
  String eff_ = "Identity";
  std::shared_ptr<SecurityHandler> securityHandler_;

  // Undo.
  std::uint32_t undoDepth_ = 0;
  UndoStepList undoSteps_;
  UndoStepList redoSteps_;
};

}  // namespace Velmora::Mosk::COS
