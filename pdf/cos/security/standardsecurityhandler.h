#pragma once
// The password-based "Standard" security handler: RC4 with 40 to 128-bit keys and AES-128
// through crypt filters of method AESV2, revisions 2 to 4. The handler holds one password,
// tried as the user password first and as the owner password second. It enforces none of
// the permission bits itself; it reports them and whether the owner authenticated, and the
// application honours them.
#include <cstdint>

#include "pdf/cos/security/securityhandler.h"
#include "pdf/string.h"

namespace Velmora::Mosk::COS {

class Dictionary;

class StandardSecurityHandler : public SecurityHandler {
 public:
  // What a new encryption dictionary is made from (OnDocumentCreate).
  struct CreationSettings {
    String userPassword;
    String ownerPassword;  // must not be empty for a new file
    bool encryptStrings = true;
    bool encryptStreams = true;
    bool encryptEmbeddedFiles = true;
    // (bits − 32) / 8 for 40 to 128 bits: 1 to 12; 0 means 40 bits and 13 means 128 bits.
    std::int32_t keyLengthCode = 1;
    std::int32_t permissions = -4;
  };

  // `password` is the typed password as 8-bit text: at most 32 bytes, none below 32 and
  // none from 127 to 159 (ERR_WRONG_PARAM otherwise, with secondary code 0: nothing about
  // a password reaches an error record). Such a handler can open files; OnDocumentCreate
  // needs the creation settings of the second constructor.
  explicit StandardSecurityHandler(const String& password);
  StandardSecurityHandler(const String& password, const CreationSettings& settings);
  ~StandardSecurityHandler() override;

  void OnDocumentCreate(Object& encryptDictionary, std::int32_t minorVersion, const String& id0,
                        const String& id1) override;
  void OnDocumentOpen(const Object& encryptDictionary, std::int32_t minorVersion, const String& id0,
                      const String& id1, std::uint8_t v) override;
  void GetEncryptionKey(const Object& cryptFilter, String& key) const override;
  void GetFileKey(String& key) const override;
  // Always ERR_PDF_STRUCTURE: this handler has no method of its own for crypt filters of
  // method None.
  void Decrypt(const Object& cryptFilter, Object& data, std::uint64_t objectNumber,
               std::uint16_t generation) override;
  bool EncryptsMetadata() const override { return encryptMetadata_; }

  // Enciphers or deciphers in place one string's text or one stream's data of object
  // `objectNumber` `generation`. Without `cryptFilter` (files of V 1 and 2) RC4 with the
  // file key; with it (V 4), the crypt filter dictionary's /CFM: V2 is RC4, AESV2 is AES,
  // None goes to Decrypt. Errors: ERR_WRONG_PARAM for object 0 or generation 65535,
  // ERR_NOT_INITIALIZED before a file was opened or created, ERR_PDF_UNSUPPORTED_FEATURE for
  // V 0 or 3 or an unknown /CFM, ERR_INCONSISTENCY for a V 4 file without a crypt filter,
  // and those of GetEncryptionKey and Encrypt_Algorithm_3_1.
  void EncryptData(String& data, std::uint64_t objectNumber, std::uint16_t generation,
                   const Object* cryptFilter = nullptr);
  void DecryptData(String& data, std::uint64_t objectNumber, std::uint16_t generation,
                   const Object* cryptFilter = nullptr);
  // Whether the strings and data of a stream with this dictionary are enciphered: false for
  // /Type /Metadata when the file keeps its metadata in the clear.
  bool IsStreamEncrypted(const Dictionary& streamDictionary) const;

  // The P value: read from the file, or −4 (every permission) after an owner
  // authentication or a creation.
  std::int32_t GetPermissions() const { return permissions_; }
  bool IsOwnerAuthenticated() const { return ownerAuthenticated_; }
  std::uint8_t GetKeyLength() const { return keyLength_; }
  std::int32_t GetKeyLengthCode() const { return keyLengthCode_; }
  std::uint8_t GetRevision() const { return revision_; }
  std::uint8_t GetVersion() const { return version_; }

 private:
  void CryptData(String& data, std::uint64_t objectNumber, std::uint16_t generation,
                 const Object* cryptFilter, bool decrypt, const char* function);

  String password_;
  String userPasswordForCreation_;
  String ownerPasswordForCreation_;
  bool encryptStrings_ = false;
  bool encryptStreams_ = false;
  bool encryptEmbeddedFiles_ = false;
  std::uint8_t keyLength_ = 40;
  std::int32_t keyLengthCode_ = 1;
  String fileKey_;
  std::int32_t permissions_ = 0;
  // Set by OnDocumentOpen or OnDocumentCreate.
  std::uint8_t version_ = 0;
  std::uint8_t revision_ = 0;
  bool encryptMetadata_ = true;
  bool ownerAuthenticated_ = false;
};

}  // namespace Velmora::Mosk::COS
