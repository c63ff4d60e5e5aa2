/*
 * Derives the keys and check values of PDF's standard security handler, tests passwords against
 * them, and encrypts or decrypts data under per-object keys. The O value must exist before the
 * file key, since it is hashed into it, and the U value is made with the file key. The user check
 * recomputes U and compares; the owner check recovers the user password from O and hands it to the
 * user check. Either one yields the file key that the per-object step takes.
 */
#include "pdf/cos/security/securityalgorithms.h"

#include <cstring>
#include <string>

#include "pdf/cos/security/aescipher.h"
#include "pdf/cos/security/md5context.h"
#include "pdf/cos/security/rc4context.h"
#include "pdf/error.h"
#include "pdf/limits.h"
#include "platform/random.h"

namespace Velmora::Mosk::COS {

namespace {

// The fixed password padding string of the PDF standard.
constexpr std::uint8_t kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                       0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                       0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

const std::uint8_t* Bytes(const String& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }
std::uint8_t* Bytes(String& s) { return reinterpret_cast<std::uint8_t*>(s.data()); }

// Key length in bytes; the handler only ever passes multiples of 8 from 40 to 128 bits.
std::size_t KeyBytes(std::uint8_t keyLength, const char* function) {
  // This range gives 5 to 16 bytes, so taking `n` bytes from a 16-byte digest cannot read past its
  // end.
  if (keyLength < 40 || keyLength > 128 || keyLength % 8 != 0)
    throw Error(ERR_WRONG_PARAM, function, __LINE__);
  return keyLength / 8;
}

// The first file identifier goes whole into the key digests, whatever its length.
void CheckId0(const String& id0, const char* function) {
  if (id0.size() > Limits::kMaxFileIdLength) {
    throw Error(ERR_PDF_STRUCTURE, function, __LINE__, 0,
                "first file identifier longer than Limits::kMaxFileIdLength (" +
                    std::to_string(Limits::kMaxFileIdLength) + " bytes)");
  }
}

// Finishes `md5` and from revision 3 on rehashes the first `n` bytes of the digest 50 times:
// the last steps of the O value's RC4 key and of the file key, both `n` bytes long.
String FinishKeyDigest(Md5Context& md5, std::size_t n, std::uint8_t r) {
  std::uint8_t digest[16];
  Md5Final(md5, digest);
  if (r >= 3) {
    for (int i = 0; i < 50; ++i) {
      // Md5Final spends the context, so each pass starts it afresh. Reusing `digest` as input and
      // output works because the input is consumed before the result is written.
      Md5Init(md5);
      Md5Update(md5, digest, n);
      Md5Final(md5, digest);
    }
  }
  return String(reinterpret_cast<const char*>(digest), n);
}

// MD5 of the padded password, rehashed 50 times over its first `n` bytes from revision 3 on:
// the RC4 key of the O value (Algorithms 3 and 7).
String OwnerKey(const String& password, std::size_t n, std::uint8_t r) {
  const String padded = PadPassword(password);
  Md5Context md5;
  Md5Init(md5);
  Md5Update(md5, padded.data(), padded.size());
  return FinishKeyDigest(md5, n, r);
}

void Rc4(const String& key, String& data) {
  Rc4Context rc4;
  Rc4SetKey(rc4, Bytes(key), key.size());
  Rc4Crypt(rc4, Bytes(data), data.size());
}

// Wipes key material held in a local before it goes out of scope.
struct Wipe {
  String& s;
  ~Wipe() {
    volatile char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
  }
};

}  // namespace

// The result is exactly 32 bytes: a 5-byte password gets the first 27 padding bytes, an empty one
// becomes the whole padding, and a longer one is cut. A 32-byte input comes back unchanged, which
// Encrypt_Algorithm_3_7 relies on when it passes on an already padded password.
String PadPassword(const String& password) {
  const std::size_t take = password.size() < 32 ? password.size() : 32;
  String padded(password.data(), take);
  padded.append(reinterpret_cast<const char*>(kPadding), 32 - take);
  return padded;
}

String XorKey(const String& key, std::uint8_t counter) {
  String out(key);
  for (char& c : out) c = char(std::uint8_t(c) ^ counter);
  return out;
}

// Computes the file key. The order of the digest inputs is fixed by the format; changing it would
// give a different key, and existing files would no longer open.
String Encrypt_Algorithm_3_2(const String& password, const String& o, std::int32_t p, const String& id0,
                             std::uint8_t keyLength, std::uint8_t r, bool encryptMetadata) {
  constexpr const char* kFunction = "Velmora::Mosk::COS::Encrypt_Algorithm_3_2";
  CheckId0(id0, kFunction);
  const std::size_t n = KeyBytes(keyLength, kFunction);
  String padded = PadPassword(password);
  Wipe wipePadded{padded};
  // The permissions are hashed as four bytes, low byte first, whatever the machine's byte order:
  // -4 becomes FC FF FF FF.
  const std::uint32_t permissions = std::uint32_t(p);
  const std::uint8_t pBytes[4] = {std::uint8_t(permissions), std::uint8_t(permissions >> 8),
                                  std::uint8_t(permissions >> 16), std::uint8_t(permissions >> 24)};
  Md5Context md5;
  Md5Init(md5);
  Md5Update(md5, padded.data(), padded.size());
  Md5Update(md5, o.data(), o.size());
  Md5Update(md5, pBytes, 4);
  Md5Update(md5, id0.data(), id0.size());
  if (r >= 4 && !encryptMetadata) {
    static constexpr std::uint8_t kNoMetadata[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    Md5Update(md5, kNoMetadata, 4);
  }
  return FinishKeyDigest(md5, n, r);
}

// Computes the O value: the padded user password encrypted under a key from the owner password, or
// from the user password if there is no owner password. From revision 3 on there are 20 RC4
// passes, the first with the plain key and the others with it XORed with 1 to 19.
String Encrypt_Algorithm_3_3(const String& ownerPassword, const String& userPassword, std::uint8_t keyLength,
                             std::uint8_t r) {
  const std::size_t n = KeyBytes(keyLength, "Velmora::Mosk::COS::Encrypt_Algorithm_3_3");
  String key = OwnerKey(ownerPassword.empty() ? userPassword : ownerPassword, n, r);
  Wipe wipeKey{key};
  String o = PadPassword(userPassword);
  Rc4(key, o);
  if (r >= 3) {
    for (std::uint8_t i = 1; i <= 19; ++i) Rc4(XorKey(key, i), o);
  }
  return o;
}

// The U value for revision 2: the padding string encrypted under the file key, so it depends on
// the password only through that key.
String Encrypt_Algorithm_3_4(const String& userPassword, const String& o, const String& id0,
                             std::uint8_t keyLength, std::uint8_t r, std::int32_t p, bool encryptMetadata) {
  String key = Encrypt_Algorithm_3_2(userPassword, o, p, id0, keyLength, r, encryptMetadata);
  Wipe wipeKey{key};
  String u(reinterpret_cast<const char*>(kPadding), 32);
  Rc4(key, u);
  return u;
}

// The U value from revision 3 on: an MD5 of the padding and file identifier, put through 20 RC4
// passes. Only the first 16 bytes carry information; the zeros bring it to the 32-byte length of
// the entry.
String Encrypt_Algorithm_3_5(const String& userPassword, const String& o, const String& id0,
                             std::uint8_t keyLength, std::uint8_t r, std::int32_t p, bool encryptMetadata) {
  CheckId0(id0, "Velmora::Mosk::COS::Encrypt_Algorithm_3_5");
  String key = Encrypt_Algorithm_3_2(userPassword, o, p, id0, keyLength, r, encryptMetadata);
  Wipe wipeKey{key};
  Md5Context md5;
  Md5Init(md5);
  Md5Update(md5, kPadding, 32);
  Md5Update(md5, id0.data(), id0.size());
  std::uint8_t digest[16];
  Md5Final(md5, digest);
  String u(reinterpret_cast<const char*>(digest), 16);
  Rc4(key, u);
  for (std::uint8_t i = 1; i <= 19; ++i) Rc4(XorKey(key, i), u);
  u.append(16, '\0');
  return u;
}

bool Encrypt_Algorithm_3_6(const String& password, const String& o, const String& u, std::int32_t p,
                           const String& id0, std::uint8_t keyLength, std::uint8_t r, bool encryptMetadata,
                           String& fileKey) {
  // The size test also keeps the memcmp below within `u`. An unsupported revision counts as a
  // failed check, not an error.
  if (r < 2 || r > 4 || u.size() != 32) return false;
  const String computed = r == 2 ? Encrypt_Algorithm_3_4(password, o, id0, keyLength, r, p, encryptMetadata)
                                 : Encrypt_Algorithm_3_5(password, o, id0, keyLength, r, p, encryptMetadata);
  // From revision 3 on the last 16 bytes of U are filler, so comparing them could reject a correct
  // password.
  const std::size_t compare = r == 2 ? 32 : 16;
  if (std::memcmp(computed.data(), u.data(), compare) != 0) return false;
  // The U functions return only U, so the key is derived again. `fileKey` is written only on
  // success.
  fileKey = Encrypt_Algorithm_3_2(password, o, p, id0, keyLength, r, encryptMetadata);
  return true;
}

bool Encrypt_Algorithm_3_7(const String& password, const String& o, const String& u, std::int32_t p,
                           const String& id0, std::uint8_t keyLength, std::uint8_t r, bool encryptMetadata,
                           String& fileKey) {
  if (r < 2 || r > 4 || o.size() != 32) return false;
  const std::size_t n = KeyBytes(keyLength, "Velmora::Mosk::COS::Encrypt_Algorithm_3_7");
  String key = OwnerKey(password, n, r);
  Wipe wipeKey{key};
  String user = o;
  Wipe wipeUser{user};
  if (r == 2) {
    Rc4(key, user);
  } else {
    // Removes the 20 passes of Encrypt_Algorithm_3_3; counter 0 leaves the key unchanged and so
    // matches its first pass. The counter is a signed int because an unsigned one would never fall
    // below 0 and end the loop.
    for (int i = 19; i >= 0; --i) Rc4(XorKey(key, std::uint8_t(i)), user);
  }
  // A wrong owner password is not noticed before this point: it decrypts O to meaningless bytes,
  // which then fail the user check.
  return Encrypt_Algorithm_3_6(user, o, u, p, id0, keyLength, r, encryptMetadata, fileKey);
}

// Transforms `data` in place under a key made from the file key and the object's numbers, so equal
// contents in different objects encrypt differently. RC4 ignores `decrypt`, as both directions are
// the same operation.
void Encrypt_Algorithm_3_1(String& data, std::uint64_t objectNumber, std::uint32_t generation,
                           const String& fileKey, int method, bool decrypt) {
  constexpr const char* kFunction = "Velmora::Mosk::COS::Encrypt_Algorithm_3_1";
  if (fileKey.empty() || fileKey.size() > 16 || (method != kCryptRC4 && method != kCryptAES)) {
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  }
  const bool aes = method == kCryptAES;
  // AES-128 needs 16 key bytes from an input of file key + 5 + 4 bytes.
  if (aes && fileKey.size() < 7) throw Error(ERR_PDF_UNSUPPORTED_FEATURE, kFunction, __LINE__);

  std::uint8_t input[16 + 9];
  std::memcpy(input, fileKey.data(), fileKey.size());
  std::size_t length = fileKey.size();
  // Only the low three bytes of the object number and the low two of the generation enter the key,
  // low byte first.
  input[length++] = std::uint8_t(objectNumber);
  input[length++] = std::uint8_t(objectNumber >> 8);
  input[length++] = std::uint8_t(objectNumber >> 16);
  input[length++] = std::uint8_t(generation);
  input[length++] = std::uint8_t(generation >> 8);
  if (aes) {
    std::memcpy(input + length, "sAlT", 4);
    length += 4;
  }
  std::uint8_t key[16];
  Md5Context md5;
  Md5Init(md5);
  Md5Update(md5, input, length);
  Md5Final(md5, key);
  // The key is five bytes longer than the file key, up to the digest's 16: a 5-byte file key gives
  // 10 bytes, a 16-byte one gives 16.
  const std::size_t keySize = length < 16 ? length : 16;

  if (!aes) {
    Rc4Context rc4;
    Rc4SetKey(rc4, key, keySize);
    Rc4Crypt(rc4, Bytes(data), data.size());
    return;
  }

  AesCipher cipher;
  cipher.SetKeySize(128);
  if (decrypt) {
    if (data.empty()) return;
    // The smallest valid input is two blocks, the IV and one block that holds at least the
    // padding.
    if (data.size() % 16 != 0 || data.size() < 32) throw Error(ERR_PDF_OBJECT_DAMAGED, kFunction, __LINE__);
    cipher.ExpandDecryptionKey(key);
    String plain(data.size(), '\0');
    cipher.DecryptCbc(Bytes(plain), Bytes(data), data.size() / 16);
    // The last byte tells how many padding bytes to drop. For 48 bytes of input ending in 16,
    // removing the IV and the padding leaves 16 bytes.
    const std::uint8_t pad = std::uint8_t(plain.back());
    if (pad > 16) throw Error(ERR_PDF_OBJECT_DAMAGED, kFunction, __LINE__);
    // Starts at 2 because the last byte is where `pad` came from; a pad of 3 checks the two bytes
    // before it.
    for (std::size_t i = 2; i <= pad; ++i) {
      if (std::uint8_t(plain[plain.size() - i]) != pad)
        throw Error(ERR_PDF_OBJECT_DAMAGED, kFunction, __LINE__);
    }
    // Block 0 deciphers the IV itself and is dropped.
    data.assign(plain, 16, plain.size() - 16 - pad);
    return;
  }

  cipher.ExpandEncryptionKey(key);
  // The padding is 1 to 16 bytes, never 0, so its last byte can always be read back as a length:
  // 10 bytes of data get 6, and 32 get a full 16.
  const std::size_t pad = 16 - data.size() % 16;
  String buffer(16, '\0');
  try {
    Platform::FillRandom(buffer.data(), 16);
  } catch (...) {
    RethrowAsError(kFunction, __LINE__);
  }
  buffer.reserve(16 + data.size() + pad);
  buffer.append(data);
  buffer.append(pad, char(pad));
  cipher.EncryptCbc(Bytes(buffer), Bytes(buffer), buffer.size() / 16);
  // Swapping last leaves `data` as it was if the random source or an allocation throws.
  data.swap(buffer);
}

}  // namespace Velmora::Mosk::COS
