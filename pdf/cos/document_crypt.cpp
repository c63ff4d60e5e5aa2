// Enciphering and deciphering the strings and streams of one indirect object.
//
// Until the walk over an object's strings and streams is in place, an encrypted file's
// objects cannot be read: the opening fails with a clear error (see
// Document::SetUpEncryption), and these operations refuse encrypted documents.
#include "pdf/cos/document.h"
#include "pdf/error.h"

namespace Velmora::Mosk::COS {

bool Document::CanCryptObjectData() { return false; }

void Document::DecryptObjectData(Object& /*object*/, std::uint64_t objectNumber, std::uint16_t generation) {
  static const char* const kFunction = "Velmora::Mosk::COS::Document::DecryptObjectData";
  if (objectNumber == 0 || generation == XRefEntry::kMaxGeneration)
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  if (!encrypt_) return;
  throw Error(ERR_NOT_IMPLEMENTED, kFunction, __LINE__, 0, "deciphering object data is not available");
}

void Document::EncryptObjectData(Object& /*object*/, std::uint64_t objectNumber, std::uint16_t generation) {
  static const char* const kFunction = "Velmora::Mosk::COS::Document::EncryptObjectData";
  if (objectNumber == 0 || generation == XRefEntry::kMaxGeneration)
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  if (!encrypt_) return;
  throw Error(ERR_NOT_IMPLEMENTED, kFunction, __LINE__, 0, "enciphering object data is not available");
}

}  // namespace Velmora::Mosk::COS
