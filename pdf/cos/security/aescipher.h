#pragma once
// The AES block cipher of FIPS-197 (128, 192 and 256-bit keys) with CBC over whole 16-byte
// blocks from an all-zero chaining value. PDF's IV and padding conventions live in the
// security handler: it puts the IV in front of the data, so block 0 of a CBC run from zero
// is the IV's encryption and the rest chains from it.
#include <cstddef>
#include <cstdint>

#include "pdf/memory.h"

namespace Velmora::Mosk::COS {

class AesCipher : public Memory::MemCountable {
 public:
  static constexpr std::size_t kBlockBytes = 16;

  // Builds the process-wide tables on first use.
  AesCipher();

  // 128, 192 or 256 bits key the cipher's shape and return true; any other size leaves the
  // cipher unkeyed and returns false. Either way earlier round keys are gone.
  bool SetKeySize(std::uint32_t bits);
  // Key expansion for one direction; the key holds SetKeySize's bits / 8 bytes.
  // Throws ERR_NOT_INITIALIZED on an unkeyed cipher.
  void ExpandEncryptionKey(const std::uint8_t* key);
  void ExpandDecryptionKey(const std::uint8_t* key);

  // Single blocks. A cipher not expanded for the direction throws ERR_NOT_INITIALIZED.
  void EncryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const;
  void DecryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const;

  // CBC over `blocks` whole blocks from a zero chaining value. `in` and `out` may be the same
  // buffer. Zero blocks do nothing.
  void EncryptCbc(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const;
  void DecryptCbc(std::uint8_t* out, const std::uint8_t* in, std::size_t blocks) const;

  std::uint32_t GetKeyWords() const { return keyWords_; }
  std::uint32_t GetRounds() const { return rounds_; }

 private:
  enum class Direction : std::uint8_t { kNone, kEncrypt, kDecrypt };

  void ExpandKey(const std::uint8_t* key, const char* function);
  void Require(Direction direction, const char* function) const;

  std::uint32_t blockWords_ = 0;
  std::uint32_t keyWords_ = 0;
  std::uint32_t rounds_ = 0;
  Direction direction_ = Direction::kNone;
  std::uint32_t roundKeys_[4 * 15] = {};
};

}  // namespace Velmora::Mosk::COS
