#pragma once
// The password algorithms of the PDF standard security handler (revisions 2 to 4) and its
// per-object cipher. Operation names carry the PDF Reference 1.7 numbering (3.1 to 3.7).
// Byte strings in and out are Mosk::String; the O and U values are 32 bytes each.
#include <cstdint>

#include "pdf/string.h"

namespace Velmora::Mosk::COS {

enum CryptMethodCode : int { kCryptRC4 = 0, kCryptAES = 1 };

// The first min(length, 32) password bytes followed by the start of the standard padding
// string; always 32 bytes.
String PadPassword(const String& password);

// A copy of `key` with every byte XORed with `counter`.
String XorKey(const String& key, std::uint8_t counter);

// Algorithm 2: the file key (keyLength / 8 bytes) from a password. ID0, the first file
// identifier, is used whole; it may be empty and must not be longer than
// Limits::kMaxFileIdLength (ERR_PDF_STRUCTURE otherwise); keyLength a multiple of 8 from 40 to 128.
String Encrypt_Algorithm_3_2(const String& password, const String& o, std::int32_t p, const String& id0,
                             std::uint8_t keyLength, std::uint8_t r, bool encryptMetadata);

// Algorithm 3: the O value from the owner password (the user password when that is empty).
String Encrypt_Algorithm_3_3(const String& ownerPassword, const String& userPassword, std::uint8_t keyLength,
                             std::uint8_t r);

// Algorithm 4 (revision 2) and Algorithm 5 (revision 3 and later): the U value.
String Encrypt_Algorithm_3_4(const String& userPassword, const String& o, const String& id0,
                             std::uint8_t keyLength, std::uint8_t r, std::int32_t p, bool encryptMetadata);
String Encrypt_Algorithm_3_5(const String& userPassword, const String& o, const String& id0,
                             std::uint8_t keyLength, std::uint8_t r, std::int32_t p, bool encryptMetadata);

// Algorithm 6: true with `fileKey` set when `password` is the user password. Only
// revisions 2 to 4 can succeed: anything else compares nothing and so authenticates nothing.
bool Encrypt_Algorithm_3_6(const String& password, const String& o, const String& u, std::int32_t p,
                           const String& id0, std::uint8_t keyLength, std::uint8_t r, bool encryptMetadata,
                           String& fileKey);

// Algorithm 7: true with `fileKey` set when `password` is the owner password.
bool Encrypt_Algorithm_3_7(const String& password, const String& o, const String& u, std::int32_t p,
                           const String& id0, std::uint8_t keyLength, std::uint8_t r, bool encryptMetadata,
                           String& fileKey);

// Algorithm 1 with the AES extension: enciphers or deciphers `data` in place with the key of
// object `objectNumber` `generation`. AES data carries its IV in the first 16 bytes and
// is padded to whole blocks; new IVs come from the system's CSPRNG. Errors (data unchanged):
// ERR_PDF_OBJECT_DAMAGED for AES data of a bad length or padding, ERR_PDF_UNSUPPORTED_FEATURE
// for an AES file key below 7 bytes, ERR_WRONG_PARAM for an empty or over-long file key or
// an unknown method.
void Encrypt_Algorithm_3_1(String& data, std::uint64_t objectNumber, std::uint32_t generation,
                           const String& fileKey, int method, bool decrypt);

}  // namespace Velmora::Mosk::COS
