// Enciphering and deciphering the strings and streams of one indirect object.
//
// Files of crypt method 1 and 2 use RC4 with the document key for everything. Files of
// method 4 name crypt filters: StrF for strings, StmF for streams, EFF for embedded file
// streams, each looked up in the Encrypt dictionary's /CF (the name "Identity" means no
// cipher at all). A stream may also name its own crypt filter as the first filter of its
// /Filter chain; reading takes that filter out of the chain, since the decoders after it
// see plain data.
#include "pdf/cos/document.h"
#include "pdf/cos/security/securityalgorithms.h"
#include "pdf/cos/security/securityhandler.h"
#include "pdf/error.h"
#include "pdf/limits.h"

namespace Velmora::Mosk::COS {

namespace {

constexpr const char* kDecrypt = "Velmora::Mosk::COS::Document::DecryptObjectData";
constexpr const char* kEncrypt = "Velmora::Mosk::COS::Document::EncryptObjectData";
constexpr std::string_view kIdentity = "Identity";

// Overwrites key bytes before the string lets its storage go.
void Wipe(String& s) {
  volatile char* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

// A null value stands for an absent one.
ObjectPtr Present(ObjectPtr value) { return value && !value->IsNull() ? value : nullptr; }

// The crypt filter a Crypt entry of a /Filter chain names through its parameters: /Name
// of the parameter dictionary, "Identity" without one.
String CryptFilterName(const ObjectPtr& params, const char* function) {
  if (!params) return String(kIdentity);
  if (!params->IsDictionary()) throw Error(ERR_PDF_SYNTAX, function, __LINE__);
  const ObjectPtr name = params->GetDictionary().Get("Name");
  if (!name) return String(kIdentity);
  if (!name->IsName()) throw Error(ERR_PDF_SYNTAX, function, __LINE__);
  return name->GetName();
}

// One walk over one object, in one direction.
class CryptWalk {
 public:
  CryptWalk(Document& document, std::uint64_t objectNumber, std::uint16_t generation, bool decrypt)
      : document_(document),
        objectNumber_(objectNumber),
        generation_(generation),
        decrypt_(decrypt),
        function_(decrypt ? kDecrypt : kEncrypt) {}

  void Treat(Object& object, int depth) {
    if (depth > Limits::kMaxNestingDepth) {
      throw Error(ERR_PDF_STRUCTURE, function_, __LINE__, 0,
                  "values nested deeper than Limits::kMaxNestingDepth");
    }
    switch (object.GetKind()) {
      case ObjectKind::Array:
        for (const ObjectPtr& element : object.GetArray()) Treat(*element, depth + 1);
        break;
      case ObjectKind::Dictionary:
        for (const auto& entry : object.GetDictionary()) Treat(*entry.GetValue(), depth + 1);
        break;
      case ObjectKind::Stream:
        for (const auto& entry : object.GetDictionary()) Treat(*entry.GetValue(), depth + 1);
        TreatStreamData(object);
        break;
      case ObjectKind::String:
        TreatString(object);
        break;
      default:
        break;
    }
  }

 private:
  void TreatString(Object& string) {
    if (string.GetText().empty()) return;
    String text = string.GetText();
    if (Cipher(
            text, [&] { return document_.GetStrF(); }, string))
      string.SetText(std::move(text));
  }

  void TreatStreamData(Object& stream) {
    if (stream.GetStreamData().empty()) return;
    // A file that keeps its metadata in the clear (/EncryptMetadata false) leaves the XMP
    // data of /Type /Metadata streams as it is, in both directions.
    const std::shared_ptr<SecurityHandler>& handler = document_.GetSecurityHandler();
    if (handler && !handler->EncryptsMetadata()) {
      const ObjectPtr type = stream.GetDictionary().Get("Type");
      if (type && type->IsName("Metadata")) return;
    }
    String data = stream.GetStreamData();
    const auto filterName = [&] {
      return decrypt_ ? StreamFilterForReading(stream) : StreamFilterForWriting(stream);
    };
    if (Cipher(data, filterName, stream)) stream.SetStreamData(std::move(data));
  }

  // The stream filter (StmF), or EFF for an embedded file when the two differ.
  String DefaultStreamFilter(const Object& stream) const {
    if (document_.GetStmF() != document_.GetEFF()) {
      const ObjectPtr type = stream.GetDictionary().Get("Type");
      if (type && type->IsName("EmbeddedFile")) return document_.GetEFF();
    }
    return document_.GetStmF();
  }

  // Reading: a Crypt filter at the head of the chain names the crypt filter and leaves
  // the chain, together with its parameters.
  String StreamFilterForReading(Object& stream) const {
    Dictionary& entries = stream.GetDictionary();
    const ObjectPtr filter = Present(entries.Get("Filter"));
    if (!filter) return DefaultStreamFilter(stream);
    const ObjectPtr params = Present(entries.GetAny("DecodeParms", "DecodeParams"));

    if (filter->IsName()) {
      if (!filter->IsName("Crypt")) return DefaultStreamFilter(stream);
      String name = CryptFilterName(params, function_);
      entries.Remove("Filter");
      entries.Remove("DecodeParms");
      entries.Remove("DecodeParams");
      return name;
    }
    if (!filter->IsArray()) throw Error(ERR_PDF_SYNTAX, function_, __LINE__);
    Array& filters = filter->GetArray();
    if (filters.IsEmpty()) return DefaultStreamFilter(stream);
    if (params && (!params->IsArray() || params->GetArray().GetCount() != filters.GetCount())) {
      throw Error(ERR_PDF_SYNTAX, function_, __LINE__);
    }
    for (std::uint32_t i = 1; i < filters.GetCount(); ++i) {
      if (filters.Get(i)->IsName("Crypt")) {
        throw Error(ERR_NOT_IMPLEMENTED, function_, __LINE__, 0, "a Crypt filter that is not the first");
      }
    }
    if (!filters.Get(0)->IsName()) throw Error(ERR_PDF_SYNTAX, function_, __LINE__);
    const ObjectPtr firstParams = params ? Present(params->GetArray().Get(0)) : nullptr;
    if (firstParams && !firstParams->IsDictionary()) throw Error(ERR_PDF_SYNTAX, function_, __LINE__);
    if (!filters.Get(0)->IsName("Crypt")) return DefaultStreamFilter(stream);

    String name = CryptFilterName(firstParams, function_);
    filters.Erase(0);
    if (params) params->GetArray().Erase(0);
    if (filters.IsEmpty()) {
      entries.Remove("Filter");
      entries.Remove("DecodeParms");
      entries.Remove("DecodeParams");
    }
    return name;
  }

  // Writing: the chain stays as it is. A Crypt filter at its head names the crypt filter;
  // without a name (or with "Identity") the data stays in the clear.
  String StreamFilterForWriting(const Object& stream) const {
    const Dictionary& entries = stream.GetDictionary();
    ObjectPtr filter = Resolve(entries.Get("Filter"));
    if (!filter) return DefaultStreamFilter(stream);
    ObjectPtr params = Resolve(entries.GetAny("DecodeParms", "DecodeParams"));
    if (filter->IsArray()) {
      if (filter->GetArray().IsEmpty()) return DefaultStreamFilter(stream);
      filter = Present(filter->GetArray().Get(0));
      if (filter && !filter->IsName()) throw Error(ERR_PDF_SYNTAX, function_, __LINE__);
      if (params) {
        if (!params->IsArray()) throw Error(ERR_PDF_SYNTAX, function_, __LINE__);
        params = params->GetArray().IsEmpty() ? nullptr : Present(params->GetArray().Get(0));
        if (params && !params->IsDictionary()) throw Error(ERR_PDF_SYNTAX, function_, __LINE__);
      }
    } else if (!filter->IsName()) {
      throw Error(ERR_PDF_SYNTAX, function_, __LINE__);
    }
    if (!filter || !filter->IsName("Crypt")) return DefaultStreamFilter(stream);
    // The filter the chain names is the one a reader will decipher with.
    return CryptFilterName(params, function_);
  }

  // A value read through the document when it is a reference; null counts as absent.
  ObjectPtr Resolve(ObjectPtr value) const {
    if (value && value->IsReference()) {
      value = document_.ReadIndirectObjectOrDefault(value->GetObjectNumber(), value->GetGeneration());
    }
    return Present(std::move(value));
  }

  // Ciphers `data`, the text of `holder`, by the document's crypt method. `filterName`
  // gives the crypt filter of a method 4 file; it is asked only there, since choosing the
  // filter of a stream being read changes its chain. False when `data` was left alone, or
  // when the handler treated `holder` itself.
  template <typename FilterName>
  bool Cipher(String& data, const FilterName& filterName, Object& holder) {
    switch (document_.GetCryptMethod()) {
      case 1:
      case 2:
        Encrypt_Algorithm_3_1(data, objectNumber_, generation_, document_.GetDocumentKey(), kCryptRC4,
                              decrypt_);
        return true;
      case 0:
      case 3:
        throw Error(ERR_PDF_UNSUPPORTED_FEATURE, function_, __LINE__);
      case 4:
        return ApplyFilter(filterName(), data, holder);
      default:
        throw Error(ERR_INCONSISTENCY, function_, __LINE__);
    }
  }

  bool ApplyFilter(const String& name, String& data, Object& holder) {
    if (name == kIdentity) return false;
    const ObjectPtr& filters = document_.GetCryptFilters();
    const ObjectPtr filter = filters ? filters->GetDictionary().Get(name) : nullptr;
    if (!filter) throw Error(ERR_PDF_STRUCTURE, function_, __LINE__);
    if (!filter->IsDictionary()) throw Error(ERR_PDF_SYNTAX, function_, __LINE__);
    const Dictionary& entries = filter->GetDictionary();
    if (document_.IsStrict()) {
      const ObjectPtr type = entries.Get("Type");
      if (type && !type->IsName("CryptFilter")) throw Error(ERR_PDF_STRUCTURE, function_, __LINE__);
    }
    const std::shared_ptr<SecurityHandler>& handler = document_.GetSecurityHandler();
    if (!handler) throw Error(ERR_INCONSISTENCY, function_, __LINE__);

    const ObjectPtr method = entries.Get("CFM");
    if (method && !method->IsName()) throw Error(ERR_PDF_SYNTAX, function_, __LINE__);
    if (!method || method->IsName("None")) {
      // The handler's own method works on the object that holds the data.
      handler->Decrypt(*filter, holder, objectNumber_, generation_);
      return false;
    }
    int cipher;
    if (method->IsName("V2")) {
      cipher = kCryptRC4;
    } else if (method->IsName("AESV2")) {
      cipher = kCryptAES;
    } else {
      throw Error(ERR_PDF_UNSUPPORTED_FEATURE, function_, __LINE__);
    }
    String key;
    try {
      handler->GetEncryptionKey(*filter, key);
      Encrypt_Algorithm_3_1(data, objectNumber_, generation_, key, cipher, decrypt_);
    } catch (...) {
      Wipe(key);
      throw;
    }
    Wipe(key);
    return true;
  }

  Document& document_;
  const std::uint64_t objectNumber_;
  const std::uint16_t generation_;
  const bool decrypt_;
  const char* const function_;
};

}  // namespace

void Document::DecryptObjectData(Object& object, std::uint64_t objectNumber, std::uint16_t generation) {
  if (objectNumber == 0 || generation == XRefEntry::kMaxGeneration)
    throw Error(ERR_WRONG_PARAM, kDecrypt, __LINE__);
  if (!encrypt_) return;
  CryptWalk(*this, objectNumber, generation, true).Treat(object, 0);
}

void Document::EncryptObjectData(Object& object, std::uint64_t objectNumber, std::uint16_t generation) {
  if (objectNumber == 0 || generation == XRefEntry::kMaxGeneration)
    throw Error(ERR_WRONG_PARAM, kEncrypt, __LINE__);
  if (!encrypt_) return;
  CryptWalk(*this, objectNumber, generation, false).Treat(object, 0);
}

}  // namespace Velmora::Mosk::COS
