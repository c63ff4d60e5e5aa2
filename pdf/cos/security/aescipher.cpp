/*
 * Runs AES by table lookup: a middle round's SubBytes, ShiftRows and MixColumns collapse into four
 * lookups and XORs per column, while the last round, which has no MixColumns, uses the plain
 * S-boxes. SetKeySize must come first, then one of the two expansions, then block or CBC calls in
 * that same direction. The round keys and the direction mark are the state these steps share, so
 * expanding for the other direction replaces the earlier schedule, and a call out of order throws.
 */
#include "pdf/cos/security/aescipher.h"

#include <cstring>
#include <utility>

#include "pdf/error.h"

namespace Velmora::Mosk::COS {

namespace {

// All tables are computed from GF(2^8) arithmetic modulo x^8 + x^4 + x^3 + x + 1.
// Columns are big-endian words: row 0 in the top byte.
struct Tables {
  std::uint8_t sbox[256];
  std::uint8_t inverseSbox[256];
  std::uint32_t roundConstants[10];
  std::uint32_t encrypt[4][256];  // SubBytes + MixColumns per row position
  std::uint32_t decrypt[4][256];  // InvSubBytes + InvMixColumns per row position

  Tables() {
    // Zero has no multiplicative inverse, so inverse[0] stays 0, as the S-box definition requires;
    // the other 255 inverses are found by trial.
    std::uint8_t inverse[256] = {};
    for (int a = 1; a < 256; ++a) {
      for (int b = 1; b < 256; ++b) {
        if (Multiply(std::uint8_t(a), std::uint8_t(b)) == 1) {
          inverse[a] = std::uint8_t(b);
          break;
        }
      }
    }
    for (int a = 0; a < 256; ++a) {
      const std::uint8_t x = inverse[a];
      // The affine step XORs five bits of the inverse into each bit of 0x63. For a = 0 that leaves
      // 0x63; for a = 1 the inverse is 1, bits 0 to 4 flip (0x1f) and the entry is 0x7c.
      std::uint8_t s = 0x63;
      for (int bit = 0; bit < 8; ++bit) {
        const int v = ((x >> bit) ^ (x >> ((bit + 4) % 8)) ^ (x >> ((bit + 5) % 8)) ^ (x >> ((bit + 6) % 8)) ^
                       (x >> ((bit + 7) % 8))) &
                      1;
        s ^= std::uint8_t(v << bit);
      }
      sbox[a] = s;
    }
    for (int a = 0; a < 256; ++a) {
      for (int b = 0; b < 256; ++b) {
        if (sbox[b] == a) {
          inverseSbox[a] = std::uint8_t(b);
          break;
        }
      }
    }
    // The constant doubles in the field, not as an integer: 1, 2, 4 and so on to 0x80, then 0x1b
    // and 0x36. Ten are enough, since a 128-bit key uses the most.
    std::uint8_t rc = 1;
    for (int i = 0; i < 10; ++i, rc = Multiply(rc, 2)) roundConstants[i] = std::uint32_t(rc) << 24;
    for (int a = 0; a < 256; ++a) {
      const std::uint8_t s = sbox[a];
      const std::uint8_t t = inverseSbox[a];
      const std::uint32_t e = Column(Multiply(s, 2), s, s, Multiply(s, 3));
      const std::uint32_t d = Column(Multiply(t, 14), Multiply(t, 9), Multiply(t, 13), Multiply(t, 11));
      // A byte in row r contributes the same column as one in row 0, moved down r rows, hence the
      // rotation by 8 * r bits.
      for (int r = 0; r < 4; ++r) {
        encrypt[r][a] = RotateRight(e, 8 * r);
        decrypt[r][a] = RotateRight(d, 8 * r);
      }
    }
  }

  // Shift-and-add multiplication without carries: when doubling pushes out bit 7, XORing 0x1b
  // reduces the result. For example 0x80 times 2 gives 0x1b.
  static std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    while (b != 0) {
      if (b & 1) product ^= a;
      a = std::uint8_t((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
      b >>= 1;
    }
    return product;
  }
  static std::uint32_t Column(std::uint8_t r0, std::uint8_t r1, std::uint8_t r2, std::uint8_t r3) {
    return std::uint32_t(r0) << 24 | std::uint32_t(r1) << 16 | std::uint32_t(r2) << 8 | r3;
  }
  // Zero is handled apart because shifting a 32-bit value by 32 is undefined.
  static std::uint32_t RotateRight(std::uint32_t x, int n) { return n == 0 ? x : (x >> n) | (x << (32 - n)); }
};

// Built once, thread-safely, by the first cipher constructed.
const Tables& GetTables() {
  static const Tables tables;
  return tables;
}

inline std::uint32_t Load(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

inline void Store(std::uint32_t v, std::uint8_t* p) {
  p[0] = std::uint8_t(v >> 24);
  p[1] = std::uint8_t(v >> 16);
  p[2] = std::uint8_t(v >> 8);
  p[3] = std::uint8_t(v);
}

inline std::uint8_t Byte(std::uint32_t v, int row) { return std::uint8_t(v >> (24 - 8 * row)); }

std::uint32_t SubWord(const Tables& t, std::uint32_t w) {
  return Tables::Column(t.sbox[Byte(w, 0)], t.sbox[Byte(w, 1)], t.sbox[Byte(w, 2)], t.sbox[Byte(w, 3)]);
}

}  // namespace

AesCipher::AesCipher() { GetTables(); }

// Everything is cleared before the size is checked, so a refused size leaves rounds_ at 0, which
// ExpandKey tests. 128 bits give 4 key words and 10 rounds; 256 bits give 8 and 14, which fills
// all 60 words of roundKeys_.
bool AesCipher::SetKeySize(std::uint32_t bits) {
  blockWords_ = keyWords_ = rounds_ = 0;
  direction_ = Direction::kNone;
  std::memset(roundKeys_, 0, sizeof roundKeys_);
  if (bits != 128 && bits != 192 && bits != 256) return false;
  blockWords_ = 4;
  keyWords_ = bits / 32;
  rounds_ = keyWords_ + 6;
  return true;
}

// Each new word is the one keyWords_ earlier XORed with the previous word, which is transformed
// first at certain positions. A 128-bit key fills 44 words, the first four being the key itself.
void AesCipher::ExpandKey(const std::uint8_t* key, const char* function) {
  if (rounds_ == 0) throw Error(ERR_NOT_INITIALIZED, function, __LINE__);
  const Tables& t = GetTables();
  const std::uint32_t total = 4 * (rounds_ + 1);
  for (std::uint32_t i = 0; i < keyWords_; ++i) roundKeys_[i] = Load(key + 4 * i);
  for (std::uint32_t i = keyWords_; i < total; ++i) {
    std::uint32_t temp = roundKeys_[i - 1];
    if (i % keyWords_ == 0) {
      temp = SubWord(t, (temp << 8) | (temp >> 24)) ^ t.roundConstants[i / keyWords_ - 1];
    } else if (keyWords_ > 6 && i % keyWords_ == 4) {
      // Reached only with 256-bit keys, at words 12, 20 and so on: a substitution without the
      // rotation or round constant.
      temp = SubWord(t, temp);
    }
    roundKeys_[i] = roundKeys_[i - keyWords_] ^ temp;
  }
}

void AesCipher::ExpandEncryptionKey(const std::uint8_t* key) {
  ExpandKey(key, "Velmora::Mosk::COS::AesCipher::ExpandEncryptionKey");
  direction_ = Direction::kEncrypt;
}

void AesCipher::ExpandDecryptionKey(const std::uint8_t* key) {
  ExpandKey(key, "Velmora::Mosk::COS::AesCipher::ExpandDecryptionKey");
  const Tables& t = GetTables();
  // The equivalent inverse cipher: reversed round keys, InvMixColumns on the inner ones.
  for (std::uint32_t lo = 0, hi = 4 * rounds_; lo < hi; lo += 4, hi -= 4) {
    for (int c = 0; c < 4; ++c) std::swap(roundKeys_[lo + c], roundKeys_[hi + c]);
  }
  // The first and last round keys stay as they are. The decrypt tables start with the inverse
  // S-box, so looking up through sbox first cancels it and leaves InvMixColumns alone.
  for (std::uint32_t i = 4; i < 4 * rounds_; ++i) {
    const std::uint32_t w = roundKeys_[i];
    roundKeys_[i] = t.decrypt[0][t.sbox[Byte(w, 0)]] ^ t.decrypt[1][t.sbox[Byte(w, 1)]] ^
                    t.decrypt[2][t.sbox[Byte(w, 2)]] ^ t.decrypt[3][t.sbox[Byte(w, 3)]];
  }
  direction_ = Direction::kDecrypt;
}

void AesCipher::Require(Direction direction, const char* function) const {
  if (direction_ != direction) throw Error(ERR_NOT_INITIALIZED, function, __LINE__);
}

void AesCipher::EncryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const {
  Require(Direction::kEncrypt, "Velmora::Mosk::COS::AesCipher::EncryptBlock");
  const Tables& t = GetTables();
  const std::uint32_t* rk = roundKeys_;
  std::uint32_t s[4], n[4];
  // The whole input is loaded before anything is stored, so `in` and `out` may be the same block.
  for (int c = 0; c < 4; ++c) s[c] = Load(in + 4 * c) ^ rk[c];
  for (std::uint32_t round = 1; round < rounds_; ++round) {
    rk += 4;
    for (int c = 0; c < 4; ++c) {
      // ShiftRows is done by the choice of column: row r comes from column (c + r) % 4. The
      // results go to `n` because later columns still need the old values in `s`.
      n[c] = t.encrypt[0][Byte(s[c], 0)] ^ t.encrypt[1][Byte(s[(c + 1) % 4], 1)] ^
             t.encrypt[2][Byte(s[(c + 2) % 4], 2)] ^ t.encrypt[3][Byte(s[(c + 3) % 4], 3)] ^ rk[c];
    }
    std::memcpy(s, n, sizeof s);
  }
  rk += 4;
  for (int c = 0; c < 4; ++c) {
    const std::uint32_t w = Tables::Column(t.sbox[Byte(s[c], 0)], t.sbox[Byte(s[(c + 1) % 4], 1)],
                                           t.sbox[Byte(s[(c + 2) % 4], 2)], t.sbox[Byte(s[(c + 3) % 4], 3)]);
    Store(w ^ rk[c], out + 4 * c);
  }
}

void AesCipher::DecryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const {
  Require(Direction::kDecrypt, "Velmora::Mosk::COS::AesCipher::DecryptBlock");
  const Tables& t = GetTables();
  const std::uint32_t* rk = roundKeys_;
  std::uint32_t s[4], n[4];
  for (int c = 0; c < 4; ++c) s[c] = Load(in + 4 * c) ^ rk[c];
  for (std::uint32_t round = 1; round < rounds_; ++round) {
    rk += 4;
    for (int c = 0; c < 4; ++c) {
      // The rows shift the opposite way from EncryptBlock, so row 1 comes from column c + 3 and
      // row 3 from c + 1.
      n[c] = t.decrypt[0][Byte(s[c], 0)] ^ t.decrypt[1][Byte(s[(c + 3) % 4], 1)] ^
             t.decrypt[2][Byte(s[(c + 2) % 4], 2)] ^ t.decrypt[3][Byte(s[(c + 1) % 4], 3)] ^ rk[c];
    }
    std::memcpy(s, n, sizeof s);
  }
  rk += 4;
  for (int c = 0; c < 4; ++c) {
    const std::uint32_t w =
        Tables::Column(t.inverseSbox[Byte(s[c], 0)], t.inverseSbox[Byte(s[(c + 3) % 4], 1)],
                       t.inverseSbox[Byte(s[(c + 2) % 4], 2)], t.inverseSbox[Byte(s[(c + 1) % 4], 3)]);
    Store(w ^ rk[c], out + 4 * c);
  }
}

void AesCipher::EncryptCbc(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const {
  Require(Direction::kEncrypt, "Velmora::Mosk::COS::AesCipher::EncryptCbc");
  std::uint8_t chain[16] = {};
  for (std::size_t b = 0; b < blocks; ++b, in += 16, out += 16) {
    // The plaintext block is absorbed into `chain` before `out` is written, which is what makes
    // encrypting in place work.
    for (int i = 0; i < 16; ++i) chain[i] ^= in[i];
    EncryptBlock(chain, out);
    std::memcpy(chain, out, 16);
  }
}

void AesCipher::DecryptCbc(std::uint8_t* out, const std::uint8_t* in, std::size_t blocks) const {
  Require(Direction::kDecrypt, "Velmora::Mosk::COS::AesCipher::DecryptCbc");
  std::uint8_t chain[16] = {};
  std::uint8_t cipherBlock[16];
  for (std::size_t b = 0; b < blocks; ++b, in += 16, out += 16) {
    std::memcpy(cipherBlock, in, 16);  // kept before `out` may overwrite it
    DecryptBlock(cipherBlock, out);
    for (int i = 0; i < 16; ++i) out[i] ^= chain[i];
    std::memcpy(chain, cipherBlock, 16);
  }
}

}  // namespace Velmora::Mosk::COS
