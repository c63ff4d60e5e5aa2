#pragma once
// The security-handler interface of a PDF file structure. The document model creates one
// handler per opened file from the typed password and shares it (by shared pointer) with
// the file structure, which calls it when it opens an encrypted file, creates a new one,
// and enciphers or deciphers object data through crypt filters.
#include <cstdint>

#include "pdf/memory.h"
#include "pdf/string.h"

namespace Velmora::Mosk::COS {

class Object;

class SecurityHandler : public Memory::MemCountable {
 public:
  virtual ~SecurityHandler();

  // Fills the new, empty encryption dictionary of a file of PDF 1.`minorVersion` with the
  // file identifiers `id0` and `id1`, and computes the file key.
  virtual void OnDocumentCreate(Object& encryptDictionary, std::int32_t minorVersion, const String& id0,
                                const String& id1) = 0;
  // Checks the encryption dictionary of a file being opened, authenticates the password
  // and computes the file key. `v` is the /V value the file structure read.
  virtual void OnDocumentOpen(const Object& encryptDictionary, std::int32_t minorVersion, const String& id0,
                              const String& id1, std::uint8_t v) = 0;
  // The key for strings and streams of the crypt filter dictionary `cryptFilter`.
  virtual void GetEncryptionKey(const Object& cryptFilter, String& key) const = 0;
  // The file key, for files without crypt filters (V below 4).
  virtual void GetFileKey(String& key) const = 0;
  // Deciphers `data` (a string or stream) of object `objectNumber` `generation` under a
  // crypt filter of method None.
  virtual void Decrypt(const Object& cryptFilter, Object& data, std::uint64_t objectNumber,
                       std::uint16_t generation) = 0;

  // False when the file keeps its metadata streams (/Type /Metadata) in the clear: such
  // streams are then neither deciphered on reading nor enciphered on writing.
  virtual bool EncryptsMetadata() const { return true; }
};

}  // namespace Velmora::Mosk::COS
