/*
 * Turns a password into the file key of an encrypted PDF and runs string and stream data through
 * the cipher with it. OnDocumentOpen checks an existing encryption dictionary and authenticates
 * the password held since construction, while OnDocumentCreate fills a new dictionary from the
 * creation settings. Both finish by storing the key, version, revision and metadata flag in the
 * members, and EncryptData and DecryptData refuse to run until a file key is there. Those two
 * share CryptData, which picks the cipher from the version or the crypt filter and leaves the
 * arithmetic to the Encrypt_Algorithm functions.
 */
#include "pdf/cos/security/standardsecurityhandler.h"

#include <string>

#include "pdf/cos/object.h"
#include "pdf/cos/security/securityalgorithms.h"
#include "pdf/error.h"

namespace Velmora::Mosk::COS {

namespace {

constexpr const char* kOpen = "Velmora::Mosk::COS::StandardSecurityHandler::OnDocumentOpen";
constexpr const char* kStandardsecurityhandlerCreate =
    "Velmora::Mosk::COS::StandardSecurityHandler::OnDocumentCreate";

// Refuses passwords the handler cannot hold. The secondary code stays 0: neither the
// length nor a byte of a password is ever written into an error record.
void CheckPassword(const String& password, const char* function) {
  // PadPassword uses no more than 32 bytes, so a longer password would be cut silently and match
  // on its first 32 bytes alone.
  if (password.size() > 32) throw Error(ERR_WRONG_PARAM, function, __LINE__);
  // The bytes must be read as unsigned: 0xE9 is 233 and passes, but as a signed char it would be
  // -23 and fail the test for control characters.
  for (unsigned char c : password) {
    if (c < 32 || (c >= 127 && c <= 159)) throw Error(ERR_WRONG_PARAM, function, __LINE__);
  }
}

void Wipe(String& s) {
  // Writing through a volatile pointer keeps the compiler from dropping the zeroing as dead
  // stores. It has to come before clear(), after which size() is 0 and the loop would touch
  // nothing.
  volatile char* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

// The integer value of a number entry; any other kind, or a number text that does not
// parse, is a syntax error of the file.
std::int64_t ReadInteger(const ObjectPtr& value, const char* function, int line) {
  // `value` is dereferenced at once, so callers test for a missing entry first. They also pass
  // their own function and line, which makes the error record point at the entry being read.
  if (!value->IsNumber()) throw Error(ERR_PDF_SYNTAX, function, line);
  try {
    return value->ToInt();
  } catch (const Error&) {
    throw Error(ERR_PDF_SYNTAX, function, line);
  }
}

}  // namespace

StandardSecurityHandler::StandardSecurityHandler(const String& password) : password_(password) {
  CheckPassword(password_, "Velmora::Mosk::COS::StandardSecurityHandler::StandardSecurityHandler");
}

// Delegating first means the object counts as constructed once the password is accepted. If a
// check below throws, the destructor still runs and wipes password_.
StandardSecurityHandler::StandardSecurityHandler(const String& password, const CreationSettings& settings)
    : StandardSecurityHandler(password) {
  constexpr const char* kFunction = "Velmora::Mosk::COS::StandardSecurityHandler::StandardSecurityHandler";
  CheckPassword(settings.userPassword, kFunction);
  CheckPassword(settings.ownerPassword, kFunction);
  userPasswordForCreation_ = settings.userPassword;
  ownerPasswordForCreation_ = settings.ownerPassword;
  encryptStrings_ = settings.encryptStrings;
  encryptStreams_ = settings.encryptStreams;
  encryptEmbeddedFiles_ = settings.encryptEmbeddedFiles;
  keyLengthCode_ = settings.keyLengthCode;
  permissions_ = settings.permissions;
}

StandardSecurityHandler::~StandardSecurityHandler() {
  Wipe(password_);
  Wipe(userPasswordForCreation_);
  Wipe(ownerPasswordForCreation_);
  Wipe(fileKey_);
}

void StandardSecurityHandler::OnDocumentOpen(const Object& encryptDictionary, std::int32_t minorVersion,
                                             const String& id0, const String& /*id1*/, std::uint8_t v) {
  if (!encryptDictionary.IsDictionary()) throw Error(ERR_PDF_SYNTAX, kOpen, __LINE__);
  const Dictionary& dict = encryptDictionary.GetDictionary();

  // Everything is worked out in locals and kept only when the password fits.
  const ObjectPtr filter = dict.Get("Filter");
  if (!filter) throw Error(ERR_PDF_STRUCTURE, kOpen, __LINE__);
  if (!filter->IsName() || filter->GetText().empty()) throw Error(ERR_PDF_SYNTAX, kOpen, __LINE__);
  if (minorVersion >= 3) {
    const ObjectPtr subFilter = dict.Get("SubFilter");
    if (subFilter && !subFilter->IsName()) throw Error(ERR_PDF_SYNTAX, kOpen, __LINE__);
  }

  // Revisions 5 and 6 are the standard handler's AES-256 methods, which this handler lacks: said
  // before their 256-bit Length or 48-byte keys are taken for faults of the file.
  if (const ObjectPtr revision = dict.Get("R"); revision && revision->IsNumber() && filter->GetText() == "Standard") {
    const std::int64_t r = revision->ToInt();
    if (r == 5 || r == 6) {
      throw Error(ERR_PDF_INCOMPATIBLE_SEC_HANDLER, kOpen, __LINE__, 0,
                  "AES-256 encryption (R " + std::to_string(r) + ") is not supported");
    }
  }

  // The current members serve as defaults: on a fresh handler a dictionary without /Length gets a
  // 40-bit key.
  std::uint8_t keyLength = keyLength_;
  std::int32_t keyLengthCode = keyLengthCode_;
  if (const ObjectPtr length = dict.Get("Length")) {
    const std::int64_t bits = ReadInteger(length, kOpen, __LINE__);
    if (bits < 40 || bits > 128 || bits % 8 != 0) throw Error(ERR_PDF_SYNTAX, kOpen, __LINE__);
    keyLength = std::uint8_t(bits);
    // The code counts steps of 8 bits from 40: 40 bits give (40 - 32) / 8 = 1 and 128 bits give
    // 12.
    keyLengthCode = std::int32_t((bits - 32) / 8);
  }

  if (filter->GetText() != "Standard") {
    throw Error(ERR_PDF_INCOMPATIBLE_SEC_HANDLER, kOpen, __LINE__, 0,
                "the security handler " + ToStdString(filter->GetText()) + " is not supported");
  }

  // Without a revision, O and U there is nothing to check a password against; such a
  // dictionary is refused rather than opened with any password.
  const ObjectPtr revisionValue = dict.Get("R");
  if (!revisionValue) throw Error(ERR_PDF_SYNTAX, kOpen, __LINE__);
  const std::int64_t r = ReadInteger(revisionValue, kOpen, __LINE__);
  if (r < 2 || r > 4) throw Error(ERR_PDF_SYNTAX, kOpen, __LINE__);
  const std::uint8_t revision = std::uint8_t(r);

  const ObjectPtr o = dict.Get("O");
  const ObjectPtr u = dict.Get("U");
  // Both values must be exactly 32 bytes, the size in which the algorithms produce and compare
  // them.
  for (const ObjectPtr& check : {o, u}) {
    if (!check || !check->IsString() || check->GetText().size() != 32) {
      throw Error(ERR_PDF_SYNTAX, kOpen, __LINE__);
    }
  }

  std::int32_t permissions = permissions_;
  if (const ObjectPtr p = dict.Get("P")) {
    // Some files write P as an unsigned number. Narrowing through unsigned types keeps the low 32
    // bits, so 4294967292 and -4 both become -4, and the key derivation sees the same bits either
    // way.
    permissions = std::int32_t(std::uint32_t(std::uint64_t(ReadInteger(p, kOpen, __LINE__))));
  }

  // The flag is an input to the key derivation as well as a rule for metadata streams, so a wrong
  // value here would make a correct password fail. Files below PDF 1.5 keep the default even if
  // the entry is present.
  bool encryptMetadata = true;
  if (minorVersion >= 5) {
    if (const ObjectPtr value = dict.Get("EncryptMetadata")) {
      if (!value->IsBoolean()) throw Error(ERR_PDF_SYNTAX, kOpen, __LINE__);
      encryptMetadata = value->ToBoolean();
    }
  }

  // The cipher is later chosen by V and the key is derived by R, so only matching pairs go on: R 2
  // with V 0 or 1, R 3 with V 2 or 3, R 4 with V 4.
  const bool agree =
      (revision == 2 && v <= 1) || (revision == 3 && (v == 2 || v == 3)) || (revision == 4 && v == 4);
  if (!agree) throw Error(ERR_PDF_SYNTAX, kOpen, __LINE__);

  String fileKey;
  bool owner = false;
  // The user password is tried first, so a password that fits both roles opens the file as user,
  // with the restrictions of P.
  if (!Encrypt_Algorithm_3_6(password_, o->GetText(), u->GetText(), permissions, id0, keyLength, revision,
                             encryptMetadata, fileKey)) {
    if (!Encrypt_Algorithm_3_7(password_, o->GetText(), u->GetText(), permissions, id0, keyLength, revision,
                               encryptMetadata, fileKey)) {
      throw Error(ERR_PDF_WRONG_PASSWORD, kOpen, __LINE__);
    }
    owner = true;
  }

  // The old key is zeroed before the swap because the local string takes over its storage and is
  // then destroyed without being wiped.
  Wipe(fileKey_);
  fileKey_.swap(fileKey);
  keyLength_ = keyLength;
  keyLengthCode_ = keyLengthCode;
  // The permissions of P bind only the user; an owner gets -4, which grants everything. The value
  // from the file was needed unchanged until here, for the key derivation.
  permissions_ = owner ? -4 : permissions;
  ownerAuthenticated_ = owner;
  version_ = v;
  revision_ = revision;
  encryptMetadata_ = encryptMetadata;
}

void StandardSecurityHandler::OnDocumentCreate(Object& encryptDictionary, std::int32_t minorVersion,
                                               const String& id0, const String& /*id1*/) {
  // A handler built by the one-argument constructor has no owner password and stops here, so it
  // can open files but not create them.
  if (ownerPasswordForCreation_.empty())
    throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, kStandardsecurityhandlerCreate, __LINE__);
  if (encryptStreams_ != encryptEmbeddedFiles_)
    throw Error(ERR_NOT_IMPLEMENTED, kStandardsecurityhandlerCreate, __LINE__);
  if (!encryptDictionary.IsDictionary())
    throw Error(ERR_WRONG_PARAM, kStandardsecurityhandlerCreate, __LINE__);
  // One cipher for the whole file needs no crypt filters. As soon as one kind of data is left in
  // the clear, filters are needed to tell the kinds apart.
  const bool cryptFilters = !encryptStrings_ || !encryptStreams_ || !encryptEmbeddedFiles_;

  std::uint8_t version, revision;
  std::uint8_t keyLength = keyLength_;
  std::int32_t keyLengthCode = keyLengthCode_;
  if (minorVersion >= 4) {
    version = cryptFilters ? 4 : 2;
    revision = cryptFilters ? 4 : 3;
    if (keyLengthCode == 0) {
      keyLength = 40;
      keyLengthCode = 1;
    } else if (keyLengthCode >= 1 && keyLengthCode <= 12) {
      // Code 5, for example, gives 40 + 8 * 4 = 72 bits. Codes 0 and 13 are aliases, replaced by 1
      // and 12 so that the stored code matches the length.
      keyLength = std::uint8_t(40 + 8 * (keyLengthCode - 1));
    } else if (keyLengthCode == 13) {
      keyLength = 128;
      keyLengthCode = 12;
    }
  } else {
    if (keyLengthCode != 0 && keyLengthCode != 1 && keyLengthCode != 13) {
      throw Error(ERR_PDF_UNSUPPORTED_FEATURE, kStandardsecurityhandlerCreate, __LINE__);
    }
    keyLengthCode = 1;
    keyLength = 40;
    version = 1;
    revision = 2;
  }

  // O comes first because U and the file key are both derived from it. All three calls must get
  // the same key length and revision, and the last two the same id0 and permissions, or the file
  // could not be opened again with its password.
  const String o =
      Encrypt_Algorithm_3_3(ownerPasswordForCreation_, userPasswordForCreation_, keyLength, revision);
  const String u =
      revision == 2
          ? Encrypt_Algorithm_3_4(userPasswordForCreation_, o, id0, keyLength, revision, permissions_, true)
          : Encrypt_Algorithm_3_5(userPasswordForCreation_, o, id0, keyLength, revision, permissions_, true);
  String fileKey =
      Encrypt_Algorithm_3_2(userPasswordForCreation_, o, permissions_, id0, keyLength, revision, true);

  Dictionary& dict = encryptDictionary.GetDictionary();
  dict.Set("Filter", Object::NewName("Standard"));
  dict.Set("V", Object::NewInteger(version));
  // V 1 implies 40 bits, so the entry is left out there, and OnDocumentOpen falls back to its
  // default length.
  if (version >= 2) dict.Set("Length", Object::NewInteger(keyLength));
  if (cryptFilters) {
    ObjectPtr standard = Object::NewDictionary();
    standard->GetDictionary().Set("Length", Object::NewInteger(16));
    standard->GetDictionary().Set("CFM", Object::NewName("AESV2"));
    standard->GetDictionary().Set("AuthEvent", Object::NewName("DocOpen"));
    ObjectPtr filters = Object::NewDictionary();
    filters->GetDictionary().Set("StdCF", standard);
    dict.Set("CF", filters);
    // Identity is the predefined filter that passes data through unchanged.
    dict.Set("StrF", Object::NewName(encryptStrings_ ? "StdCF" : "Identity"));
    dict.Set("StmF", Object::NewName(encryptStreams_ ? "StdCF" : "Identity"));
    dict.Set("EFF", Object::NewName(encryptEmbeddedFiles_ ? "StdCF" : "Identity"));
  }
  dict.Set("R", Object::NewInteger(revision));
  dict.Set("O", Object::NewString(o));
  dict.Set("U", Object::NewString(u));
  // This must be the value that went into U and the file key, so permissions_ is raised to -4 only
  // after the dictionary is complete.
  dict.Set("P", Object::NewInteger(std::int64_t(permissions_)));
  // Creation always encrypts metadata; the entry repeats the `true` given to the algorithms above.
  if (minorVersion >= 5 && version == 4) dict.Set("EncryptMetadata", Object::NewBoolean(true));

  Wipe(fileKey_);
  fileKey_.swap(fileKey);
  keyLength_ = keyLength;
  keyLengthCode_ = keyLengthCode;
  permissions_ = -4;
  ownerAuthenticated_ = true;
  version_ = version;
  revision_ = revision;
  encryptMetadata_ = true;
}

void StandardSecurityHandler::GetEncryptionKey(const Object& cryptFilter, String& key) const {
  constexpr const char* kFunction = "Velmora::Mosk::COS::StandardSecurityHandler::GetEncryptionKey";
  if (!cryptFilter.IsDictionary()) throw Error(ERR_PDF_SYNTAX, kFunction, __LINE__);
  // Without a /Length the filter takes the length of the file key. With one, 16 (bytes) and 128
  // (bits) both come out as 128, while values from 17 to 39 are refused.
  std::int64_t bits = keyLength_;
  // A crypt filter's Length counts bytes (5 to 16), but many writers put the key length in
  // bits there (40 to 128, as the Encrypt dictionary's /Length). The two ranges do not
  // overlap, so a value above 16 is taken as bits.
  if (const ObjectPtr length = cryptFilter.GetDictionary().Get("Length")) {
    const std::int64_t value = ReadInteger(length, kFunction, __LINE__);
    if (value >= 5 && value <= 16) {
      bits = value * 8;
    } else if (value >= 40 && value <= 128 && value % 8 == 0) {
      bits = value;
    } else {
      throw Error(ERR_PDF_SYNTAX, kFunction, __LINE__);
    }
  }
  // There is only one file key, and it is neither cut nor extended for a filter that asks for
  // another length.
  if (bits != keyLength_) throw Error(ERR_NOT_IMPLEMENTED, kFunction, __LINE__);
  // The caller receives a copy of the key and has to wipe it itself, as CryptData does.
  key = fileKey_;
}

void StandardSecurityHandler::GetFileKey(String& key) const { key = fileKey_; }

void StandardSecurityHandler::Decrypt(const Object&, Object&, std::uint64_t, std::uint16_t) {
  throw Error(ERR_PDF_STRUCTURE, "Velmora::Mosk::COS::StandardSecurityHandler::Decrypt", __LINE__);
}

void StandardSecurityHandler::EncryptData(String& data, std::uint64_t objectNumber, std::uint16_t generation,
                                          const Object* cryptFilter) {
  CryptData(data, objectNumber, generation, cryptFilter, false,
            "Velmora::Mosk::COS::StandardSecurityHandler::EncryptData");
}

void StandardSecurityHandler::DecryptData(String& data, std::uint64_t objectNumber, std::uint16_t generation,
                                          const Object* cryptFilter) {
  CryptData(data, objectNumber, generation, cryptFilter, true,
            "Velmora::Mosk::COS::StandardSecurityHandler::DecryptData");
}

// `function` names the public entry point, so error records show EncryptData or DecryptData
// instead of this shared helper.
void StandardSecurityHandler::CryptData(String& data, std::uint64_t objectNumber, std::uint16_t generation,
                                        const Object* cryptFilter, bool decrypt, const char* function) {
  // Object 0 heads the free list of the cross-reference table, and generation 65535 marks an entry
  // that is never reused, so neither can own data.
  if (objectNumber == 0 || generation == 65535) throw Error(ERR_WRONG_PARAM, function, __LINE__);
  if (fileKey_.empty()) throw Error(ERR_NOT_INITIALIZED, function, __LINE__);

  if (!cryptFilter) {
    if (version_ == 0 || version_ == 3) throw Error(ERR_PDF_UNSUPPORTED_FEATURE, function, __LINE__);
    if (version_ > 2) throw Error(ERR_INCONSISTENCY, function, __LINE__);
    Encrypt_Algorithm_3_1(data, objectNumber, generation, fileKey_, kCryptRC4, decrypt);
    return;
  }

  if (!cryptFilter->IsDictionary()) throw Error(ERR_PDF_SYNTAX, function, __LINE__);
  const ObjectPtr method = cryptFilter->GetDictionary().Get("CFM");
  if (method && !method->IsName()) throw Error(ERR_PDF_SYNTAX, function, __LINE__);
  // A filter without /CFM counts as None. Decrypt works on objects, so the bytes travel in a
  // temporary string object; when it throws, `data` has not been touched.
  if (!method || method->IsName("None")) {
    ObjectPtr holder = Object::NewString(data);
    Decrypt(*cryptFilter, *holder, objectNumber, generation);
    data = holder->GetText();
    return;
  }
  int cipher;
  if (method->IsName("V2")) {
    cipher = kCryptRC4;
  } else if (method->IsName("AESV2")) {
    cipher = kCryptAES;
  } else {
    throw Error(ERR_PDF_UNSUPPORTED_FEATURE, function, __LINE__);
  }
  String key;
  GetEncryptionKey(*cryptFilter, key);
  // The key copy is wiped on the error path too, since the cipher throws on damaged AES data.
  // GetEncryptionKey can stay outside the block because it assigns the key as its last step.
  try {
    Encrypt_Algorithm_3_1(data, objectNumber, generation, key, cipher, decrypt);
  } catch (...) {
    Wipe(key);
    throw;
  }
  Wipe(key);
}

bool StandardSecurityHandler::IsStreamEncrypted(const Dictionary& streamDictionary) const {
  if (encryptMetadata_) return true;
  const ObjectPtr type = streamDictionary.Get("Type");
  // A stream without /Type counts as encrypted, because only an explicit Metadata name is exempt.
  return !(type && type->IsName("Metadata"));
}

}  // namespace Velmora::Mosk::COS
