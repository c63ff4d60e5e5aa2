#include "pdf/cos/document.h"

#include <string>

#include "pdf/cos/readerwriter.h"
#include "pdf/cos/security/securityhandler.h"
#include "pdf/cos/startup.h"
#include "pdf/error.h"
#include "pdf/limits.h"
#include "platform/random.h"

namespace Velmora::Mosk::COS {

namespace {

const char* const kDocumentConstructor = "Velmora::Mosk::COS::Document::Document";
const char* const kReadTrailer = "Velmora::Mosk::COS::Document::CRTReadTrailerDic";

// Length of the identifiers made for a new file.
constexpr std::size_t kNewFileIdLength = 16;

// Identifiers given for a new file come from a file read before (a rewrite keeps them) and
// so may have any length a read /ID may have.
bool IsUsableFileId(const String& id) { return !id.empty() && id.size() <= Limits::kMaxFileIdLength; }

// The encryption values both constructors take from an Encrypt dictionary with crypt
// filters (V 4): the CF dictionary and the three filter names.
void ReadCryptFilterNames(const Object& dictionary, ObjectPtr& cryptFilters, String& stmF, String& strF,
                          String& eff, const char* function) {
  const Dictionary& entries = dictionary.GetDictionary();
  if (ObjectPtr cf = entries.Get("CF")) {
    if (!cf->IsDictionary()) throw Error(ERR_PDF_SYNTAX, function, __LINE__);
    cryptFilters = cf;
  }
  if (ObjectPtr value = entries.Get("StmF")) {
    if (!value->IsName()) throw Error(ERR_PDF_SYNTAX, function, __LINE__);
    stmF = value->GetName();
  }
  if (ObjectPtr value = entries.Get("StrF")) {
    if (!value->IsName()) throw Error(ERR_PDF_SYNTAX, function, __LINE__);
    strF = value->GetName();
  }
  if (ObjectPtr value = entries.Get("EFF")) {
    if (!value->IsName()) throw Error(ERR_PDF_SYNTAX, function, __LINE__);
    eff = value->GetName();
  } else {
    eff = stmF;
  }
}

}  // namespace

// ---- PDFFormat ----

PDFFormat::PDFFormat(const Document& document) : PDFFormat(document.GetFormat()) {}

std::string_view PDFFormat::VersionText(std::int32_t version) {
  static constexpr std::string_view kTexts[] = {"1.0", "1.1", "1.2", "1.3", "1.4", "1.5", "1.6", "1.7"};
  return version >= 0 && version <= 7 ? kTexts[version] : std::string_view();
}

bool PDFFormat::ParseVersion(std::string_view text, std::int32_t& version) {
  if (text.size() != 3 || text[0] != '1' || text[1] != '.' || text[2] < '0' || text[2] > '7') return false;
  version = text[2] - '0';
  return true;
}

// ---- Construction ----

String Document::MakeHeader(std::int32_t version) {
  String header = "%PDF-";
  header += PDFFormat::VersionText(version);
  header += "\r\n%\xE2\xE3\xCF\xD3\r\n";
  return header;
}

Document::Document(bool strict, const String& id0, const PDFFormat& format, std::uint64_t rootNumber,
                   std::uint16_t rootGeneration, std::uint64_t infoNumber, std::uint16_t infoGeneration,
                   const String& id1, std::uint32_t undoDepth, const DocumentOptions& options,
                   IO::InputStreamPtr stream, std::shared_ptr<SecurityHandler> securityHandler)
    : strict_(strict),
      stream_(std::move(stream)),
      modified_(true),
      format_(format),
      options_(options),
      securityHandler_(std::move(securityHandler)),
      undoDepth_(undoDepth) {
  if (!stream_ || stream_->IsReadOnly() || stream_->GetSize() != 0) {
    throw Error(ERR_WRONG_PARAM, kDocumentConstructor, __LINE__);
  }
  table_.reserve(5000);
  documentId_ = GetDocumentID();
  try {
    stream_->PutChars(0, MakeHeader(format_.version));
    table_.push_back(XRefEntry{XRefEntry::kChanged, 0, XRefEntry::kMaxGeneration, 0, 0});

    if (id0.empty() && id1.empty()) {
      // New file identifiers come from the system's CSPRNG.
      id0_.resize(kNewFileIdLength);
      id1_.resize(kNewFileIdLength);
      Platform::FillRandom(id0_.data(), kNewFileIdLength);
      Platform::FillRandom(id1_.data(), kNewFileIdLength);
    } else {
      if (!IsUsableFileId(id0) || !IsUsableFileId(id1)) {
        throw Error(ERR_WRONG_PARAM, kDocumentConstructor, __LINE__);
      }
      id0_ = id0;
      id1_ = id1;
    }

    if (securityHandler_) {
      ObjectPtr dictionary = Object::NewDictionary();
      securityHandler_->OnDocumentCreate(*dictionary, format_.version, id0_, id1_);
      const ObjectPtr v = dictionary->GetDictionary().Get("V");
      if (!v || !v->IsNumber()) throw Error(ERR_INCONSISTENCY, kDocumentConstructor, __LINE__);
      const std::int64_t method = v->ToInt();
      if (method < 1 || method > 4) throw Error(ERR_INCONSISTENCY, kDocumentConstructor, __LINE__);
      if ((method >= 3 && format_.version < 4) || (method == 4 && format_.version < 5)) {
        throw Error(ERR_PDF_UNSUPPORTED_FEATURE, kDocumentConstructor, __LINE__);
      }
      cryptMethod_ = static_cast<std::uint8_t>(method);
      if (method == 4) {
        ReadCryptFilterNames(*dictionary, cryptFilters_, stmF_, strF_, eff_, kDocumentConstructor);
      } else {
        securityHandler_->GetFileKey(documentKey_);
      }
      encrypt_ = dictionary;
    }

    const auto reserve = [&](std::uint64_t number, std::uint16_t generation, std::uint64_t& outNumber,
                             std::uint16_t& outGeneration) {
      if (number == 0) {
        CRTGetFreeEntry(number, generation, options_.reuseFreeNumbers, false);
      } else {
        if (generation == XRefEntry::kMaxGeneration)
          throw Error(ERR_WRONG_PARAM, kDocumentConstructor, __LINE__);
        CRTGetFreeEntry(number, generation, false, true);
      }
      outNumber = number;
      outGeneration = generation;
    };
    reserve(rootNumber, rootGeneration, rootNumber_, rootGeneration_);
    reserve(infoNumber, infoGeneration, infoNumber_, infoGeneration_);
  } catch (...) {
    ReleaseId();
    throw;
  }
}

Document::Document(const DocumentOptions& options, IO::InputStreamPtr stream, bool strict,
                   std::shared_ptr<SecurityHandler> securityHandler, std::uint32_t undoDepth)
    : strict_(strict),
      stream_(std::move(stream)),
      options_(options),
      securityHandler_(std::move(securityHandler)),
      undoDepth_(undoDepth) {
  if (!stream_ || stream_->GetSize() == 0) throw Error(ERR_WRONG_PARAM, kDocumentConstructor, __LINE__);
  documentId_ = GetDocumentID();
  try {
    OpenFile();
  } catch (...) {
    ReleaseId();
    throw;
  }
}

Document::~Document() {
  objectStreamCache_.clear();
  ReleaseId();
}

void Document::ReleaseId() noexcept {
  if (documentId_ != 0) ReleaseDocumentID(documentId_);
  documentId_ = 0;
}

void Document::OpenFile() {
  const std::int64_t header = stream_->FindString("%PDF-");
  if (header < 0) throw Error(ERR_PDF_STRUCTURE, kDocumentConstructor, __LINE__, 0, "no \"%PDF-\" header");
  if (header > 0) headerRewrite_ = true;
  headerPosition_ = header;
  char text[3] = {0, 0, 0};
  const std::int64_t size = stream_->GetSize();
  for (int i = 0; i < 3; ++i) {
    if (header + 5 + i < size) text[i] = stream_->GetChar(header + 5 + i);
  }
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (text[0] != '1' || text[1] != '.') {
    // "2.0" is a version of the format, only not one this library reads; anything else after
    // "%PDF-" is no version at all.
    const bool version = digit(text[0]) && text[1] == '.' && digit(text[2]);
    throw Error(version ? ERR_PDF_UNSUPPORTED_VERSION : ERR_PDF_SYNTAX, kDocumentConstructor, __LINE__, 0,
                "PDF version " + std::string(text, 3) + " in the header");
  }
  std::int32_t headerVersion = 0;
  if (!PDFFormat::ParseVersion(std::string_view(text, 3), headerVersion)) {
    throw Error(ERR_PDF_UNSUPPORTED_VERSION, kDocumentConstructor, __LINE__, 0,
                "PDF version " + std::string(text, 3) + " in the header");
  }
  // Reading the Root for its /Version needs a version for the parser; the header's
  // serves until the catalog has been seen.
  format_.version = headerVersion;

  CRTLoad();
  // Positions counted from the header stay right only while the header stays where it is.
  if (offsetBase_ != 0) headerRewrite_ = false;

  if (rootNumber_ == 0 || rootGeneration_ == XRefEntry::kMaxGeneration) {
    throw Error(ERR_PDF_STRUCTURE, kDocumentConstructor, __LINE__, 0,
                "the trailer names no document catalog");
  }
  rootPresent_ = true;

  if (!rebuilt_) {
    ReadVersion(headerVersion);
    if (encrypt_) SetUpEncryption();
  } else {
    // The catalog may sit in an object stream, whose members a rebuild only finds once the
    // object streams can be deciphered.
    if (encrypt_) SetUpEncryption();
    RebuildObjectStreamMembers();
    ReadVersion(headerVersion);
  }

  // A catalog the table does not hold keeps its number, so that nothing else is given it: it
  // reads as the default catalog.
  if (FindEntry(rootNumber_) < 0 && !IsContainer(rootNumber_)) {
    std::uint64_t number = rootNumber_;
    std::uint16_t generation = rootGeneration_;
    try {
      CRTGetFreeEntry(number, generation, false, true);
    } catch (const Error&) {
      // A number beyond what can be claimed: nothing else can be given it either.
    }
  }
  // A trailer /Info that names no object of the file (a wrong generation, a free number)
  // counts as none: the information dictionary gets a number of its own, so that a save
  // can write it.
  if (infoNumber_ != 0 && !HasIndirectObject(infoNumber_, infoGeneration_)) {
    infoNumber_ = 0;
    infoGeneration_ = 0;
  }
  if (infoNumber_ != 0) {
    infoPresent_ = true;
  } else {
    std::uint64_t number = 0;
    std::uint16_t generation = 0;
    CRTGetFreeEntry(number, generation, options_.reuseFreeNumbers, false);
    infoNumber_ = number;
    infoGeneration_ = generation;
  }
}

void Document::ReadVersion(std::int32_t headerVersion) {
  format_.version = 7;
  if (headerVersion < 4) {
    format_.version = headerVersion;
    return;
  }
  ObjectPtr catalog;
  try {
    catalog = ReadIndirectObjectInternal(rootNumber_, rootGeneration_, true, true, false);
  } catch (const Error&) {
    // A damaged catalog is read later as the default one; the header gives the version.
    if (strict_) throw;
    format_.version = headerVersion;
    return;
  }
  ObjectPtr version;
  if (catalog->IsDictionary() || catalog->IsStream()) version = catalog->GetDictionary().Get("Version");
  if (!version) {
    format_.version = headerVersion;
    return;
  }
  if (version->IsReference()) {
    version = ReadIndirectObjectInternal(static_cast<std::uint64_t>(version->GetObjectNumber()),
                                         version->GetGeneration(), false, true, false);
  }
  if (version->IsName()) {
    std::int32_t parsed = 0;
    if (!PDFFormat::ParseVersion(version->GetName(), parsed)) {
      throw Error(ERR_PDF_UNSUPPORTED_VERSION, kDocumentConstructor, __LINE__, 0,
                  "PDF version " + ToStdString(version->GetName()) + " in the catalog");
    }
    format_.version = parsed < headerVersion ? headerVersion : parsed;
  } else if (!version->IsNull() && strict_) {
    throw Error(ERR_PDF_SYNTAX, kDocumentConstructor, __LINE__);
  }
}

void Document::SetUpEncryption() {
  ObjectPtr dictionary = encrypt_;
  if (dictionary->IsReference()) {
    encryptReference_ = dictionary;
    try {
      dictionary = ReadIndirectObjectInternal(static_cast<std::uint64_t>(dictionary->GetObjectNumber()),
                                              dictionary->GetGeneration(), true, false, false);
    } catch (const Error& e) {
      if (strict_ || !e.HasCode(ERR_OBJECT_NOT_FOUND)) throw;
      dictionary = nullptr;
    }
  }
  if (!dictionary || !dictionary->IsDictionary()) {
    Error fault(ERR_PDF_SYNTAX, kDocumentConstructor, __LINE__, 0,
                "the encryption dictionary is not a dictionary");
    if (strict_) throw fault;
    // As other readers do, the file is read as unencrypted.
    warnings_.push_back(std::move(fault));
    encrypt_ = nullptr;
    encryptReference_ = nullptr;
    return;
  }
  encrypt_ = dictionary;
  if (!securityHandler_) {
    throw Error(ERR_PDF_NO_SEC_HANDLER, kDocumentConstructor, __LINE__, 0, "the file is encrypted");
  }
  if (ObjectPtr v = dictionary->GetDictionary().Get("V")) {
    if (!v->IsNumber()) throw Error(ERR_PDF_SYNTAX, kDocumentConstructor, __LINE__);
    const std::int64_t method = v->ToInt();
    if (method == 5 || method == 6) {
      // A method of the standard handler this library does not have, not a fault of the file.
      throw Error(ERR_PDF_INCOMPATIBLE_SEC_HANDLER, kDocumentConstructor, __LINE__, 0,
                  "AES-256 encryption (V " + std::to_string(method) + ") is not supported");
    }
    if (method < 1 || method > 4) {
      throw Error(ERR_PDF_SYNTAX, kDocumentConstructor, __LINE__, 0,
                  "encryption version V " + std::to_string(method) + " is not supported");
    }
    if (strict_ && ((method >= 3 && format_.version < 4) || (method == 4 && format_.version < 5))) {
      throw Error(ERR_PDF_UNSUPPORTED_FEATURE, kDocumentConstructor, __LINE__);
    }
    cryptMethod_ = static_cast<std::uint8_t>(method);
  }
  if (cryptMethod_ == 4) {
    ReadCryptFilterNames(*dictionary, cryptFilters_, stmF_, strF_, eff_, kDocumentConstructor);
    if (stmF_ != eff_) {
      throw Error(ERR_NOT_IMPLEMENTED, kDocumentConstructor, __LINE__, 0,
                  "embedded files with a crypt filter of their own are not supported");
    }
  }
  securityHandler_->OnDocumentOpen(*dictionary, format_.version, id0_, id1_, cryptMethod_);
  if (cryptMethod_ != 4) securityHandler_->GetFileKey(documentKey_);
}

// ---- Trailer ----

std::int64_t Document::CRTReadTrailerDic(const Object& trailer, std::int64_t& xrefStm) {
  xrefStm = -1;
  std::int64_t prev = -1;
  if (!trailer.IsDictionary() && !trailer.IsStream()) throw Error(ERR_PDF_STRUCTURE, kReadTrailer, __LINE__);
  const Dictionary& entries = trailer.GetDictionary();

  if (!trailerRead_) {
    if (rootNumber_ == 0) {
      if (ObjectPtr root = entries.Get("Root")) {
        if (!root->IsReference()) throw Error(ERR_PDF_STRUCTURE, kReadTrailer, __LINE__);
        rootNumber_ = static_cast<std::uint64_t>(root->GetObjectNumber());
        rootGeneration_ = root->GetGeneration();
      }
    }
    if (!encrypt_) {
      if (ObjectPtr encrypt = entries.Get("Encrypt")) {
        if (!encrypt->IsDictionary() && !encrypt->IsReference()) {
          Error fault(ERR_PDF_STRUCTURE, kReadTrailer, __LINE__, 0,
                      "the trailer's Encrypt is not a dictionary");
          if (strict_) throw fault;
          // Read as unencrypted, as other readers do.
          warnings_.push_back(std::move(fault));
        } else {
          if (encrypt->IsReference()) AddContainer(static_cast<std::uint64_t>(encrypt->GetObjectNumber()));
          encrypt_ = encrypt->Clone();
        }
      }
    }
    if (infoNumber_ == 0) {
      if (ObjectPtr info = entries.Get("Info")) {
        if (info->IsReference()) {
          infoNumber_ = static_cast<std::uint64_t>(info->GetObjectNumber());
          infoGeneration_ = info->GetGeneration();
        } else if (strict_) {
          throw Error(ERR_PDF_STRUCTURE, kReadTrailer, __LINE__);
        }
      }
    }
    if (id0_.empty()) {
      if (ObjectPtr id = entries.Get("ID")) {
        // Both strings are kept as read, whatever their length: the first goes whole into
        // the file key of an encrypted file.
        if (IsValidID(id)) {
          id0_ = id->GetArray().Get(0)->GetString();
          id1_ = id->GetArray().Get(1)->GetString();
        } else if (strict_) {
          throw Error(ERR_PDF_STRUCTURE, kReadTrailer, __LINE__, 0,
                      "the trailer /ID is not two strings of 1 to Limits::kMaxFileIdLength (" +
                          std::to_string(Limits::kMaxFileIdLength) + ") bytes");
        }
      }
    }
    trailerRead_ = true;
  }

  if (ObjectPtr value = entries.Get("Prev")) {
    if (value->IsNumber()) {
      prev = value->ToInt();
    } else if (strict_) {
      throw Error(ERR_PDF_SYNTAX, kReadTrailer, __LINE__);
    }
  }
  if (ObjectPtr value = entries.Get("XRefStm")) {
    if (value->IsNumber()) {
      xrefStm = value->ToInt();
    } else if (strict_) {
      throw Error(ERR_PDF_SYNTAX, kReadTrailer, __LINE__);
    }
  }
  return prev;
}

}  // namespace Velmora::Mosk::COS
