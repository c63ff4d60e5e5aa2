/*
 * Checks MD5, RC4 and AES against published test vectors and against their own rules, with bytes
 * written as hex text. The contexts keep state between calls, so order counts: MD5 runs from init
 * through updates to final, RC4 needs its key set again to restart the keystream, and AES needs a
 * key size, then a key expanded for one direction, before it handles a block.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pdf/cos/security/aescipher.h"
#include "pdf/cos/security/md5context.h"
#include "pdf/cos/security/rc4context.h"
#include "pdf/error.h"

namespace security_ciphers_test {
using namespace Velmora::Mosk;
using namespace Velmora::Mosk::COS;

namespace {

// Digits are taken in pairs, so "0102030405" gives 5 bytes and a lone last digit is dropped.
// std::stoi throws on a pair such as "zz".
std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string ToHex(const std::uint8_t* p, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

std::string Md5Hex(const std::string& text, std::size_t chunk) {
  Md5Context c;
  Md5Init(c);
  // The chunk must be above 0, or i would never advance. The last piece is cut to what is left: 80
  // bytes by 7 give eleven full pieces and one of 3. Empty text makes no update, so its digest
  // comes from init and final alone.
  for (std::size_t i = 0; i < text.size(); i += chunk)
    Md5Update(c, text.data() + i, std::min(chunk, text.size() - i));
  std::uint8_t d[16];
  Md5Final(c, d);
  return ToHex(d, 16);
}

}  // namespace

TEST(Md5, Rfc1321SuiteWholeAndBytewise) {
  const struct {
    std::string input, digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    // One more than the size puts the whole text in a single update; the two runs below must agree
    // with it however the 64-byte blocks get filled.
    EXPECT_EQ(Md5Hex(c.input, c.input.size() + 1), c.digest) << c.input;
    EXPECT_EQ(Md5Hex(c.input, 1), c.digest) << c.input;
    EXPECT_EQ(Md5Hex(c.input, 7), c.digest) << c.input;
  }
}

// Padding adds one marker byte and an 8-byte length: 55 + 9 fills a 64-byte block exactly, 56 + 9
// runs into a second, and 64 leaves the padding a block of its own.
TEST(Md5, LengthsAroundThePaddingBoundary) {
  // 55, 56 and 64 bytes put the length field in the same or the next block.
  const struct {
    std::size_t length;
    const char* digest;
  } cases[] = {{55, "ef1772b6dff9a122358552954ad0df65"},
               {56, "3b0c8ac703f828b04c6c197006d17218"},
               {64, "014842d480b571495a4a0363793f7367"}};
  for (const auto& c : cases) EXPECT_EQ(Md5Hex(std::string(c.length, 'a'), 13), c.digest) << c.length;
}

TEST(Rc4, KnownVectors) {
  const struct {
    std::string key, plain, cipher;
  } cases[] = {{"Key", "Plaintext", "bbf316e8d940af0ad3"},
               {"Wiki", "pedia", "1021bf0420"},
               {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"}};
  for (const auto& c : cases) {
    Rc4Context ctx;
    Rc4SetKey(ctx, reinterpret_cast<const std::uint8_t*>(c.key.data()), c.key.size());
    std::vector<std::uint8_t> data(c.plain.begin(), c.plain.end());
    Rc4Crypt(ctx, data.data(), data.size());
    EXPECT_EQ(ToHex(data.data(), data.size()), c.cipher) << c.key;
  }
  // RFC 6229, 40-bit key 0102030405: keystream bytes 0 to 15.
  Rc4Context ctx;
  const auto key = FromHex("0102030405");
  Rc4SetKey(ctx, key.data(), key.size());
  // RC4 XORs its keystream into the data, so zeros come out as the keystream itself.
  std::uint8_t zeros[16] = {};
  Rc4Crypt(ctx, zeros, 16);
  EXPECT_EQ(ToHex(zeros, 16), "b2396305f03dc027ccc3524a0a1118a8");
}

TEST(Rc4, SplitCallsContinueTheStreamAndTwiceRestores) {
  const auto key = FromHex("00112233445566778899aabbccddeeff");
  std::vector<std::uint8_t> original(300);
  for (std::size_t i = 0; i < original.size(); ++i) original[i] = std::uint8_t(i * 7);
  auto whole = original, split = original;
  Rc4Context a, b;
  Rc4SetKey(a, key.data(), key.size());
  Rc4Crypt(a, whole.data(), whole.size());
  Rc4SetKey(b, key.data(), key.size());
  Rc4Crypt(b, split.data(), 101);
  // The context remembers its place, so this call goes on at keystream byte 101 instead of
  // starting over.
  Rc4Crypt(b, split.data() + 101, split.size() - 101);
  EXPECT_EQ(whole, split);
  // Decryption is the same XOR from the same starting point; without setting the key again,
  // keystream bytes from 300 on would be used and the data would not be restored.
  Rc4SetKey(a, key.data(), key.size());
  Rc4Crypt(a, whole.data(), whole.size());
  EXPECT_EQ(whole, original);
}

TEST(Aes, Fips197AppendixCBothDirections) {
  const auto plain = FromHex("00112233445566778899aabbccddeeff");
  const struct {
    std::uint32_t bits;
    const char* cipher;
  } cases[] = {{128, "69c4e0d86a7b0430d8cdb78070b4c55a"},
               {192, "dda97ca4864cdfe06eaf70a0ec0d7191"},
               {256, "8ea2b7ca516745bfeafc49904b496089"}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> key(c.bits / 8);
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = std::uint8_t(i);
    // Two objects are needed because an expanded key serves one direction.
    AesCipher enc, dec;
    ASSERT_TRUE(enc.SetKeySize(c.bits));
    ASSERT_TRUE(dec.SetKeySize(c.bits));
    // 128, 192 and 256 bits give 10, 12 and 14 rounds.
    EXPECT_EQ(enc.GetRounds(), c.bits / 32 + 6);
    enc.ExpandEncryptionKey(key.data());
    dec.ExpandDecryptionKey(key.data());
    std::uint8_t out[16], back[16];
    enc.EncryptBlock(plain.data(), out);
    EXPECT_EQ(ToHex(out, 16), c.cipher) << c.bits;
    dec.DecryptBlock(out, back);
    EXPECT_EQ(ToHex(back, 16), ToHex(plain.data(), 16)) << c.bits;
  }
}

TEST(Aes, CbcMatchesBlockAndInvertsForManyBlocks) {
  const auto key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
  AesCipher enc, dec;
  enc.SetKeySize(128);
  dec.SetKeySize(128);
  enc.ExpandEncryptionKey(key.data());
  dec.ExpandDecryptionKey(key.data());

  std::vector<std::uint8_t> data(16 * 5);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 13 + 1);
  std::uint8_t one[16], viaBlock[16];
  // The first block is chained with zero, so one block must equal plain block encryption. The
  // count is in blocks, not bytes. The source comes first here, while DecryptCbc takes the
  // destination first.
  enc.EncryptCbc(data.data(), one, 1);
  enc.EncryptBlock(data.data(), viaBlock);
  EXPECT_EQ(0, std::memcmp(one, viaBlock, 16));

  // Encrypting R || data from a zero chain stores E(R) first, and a reader takes that block as
  // the IV of the rest: block 1 is E(P1 ^ E(R)).
  const auto iv = FromHex("000102030405060708090a0b0c0d0e0f");
  const auto p1 = FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
  auto prefixed = iv;
  prefixed.insert(prefixed.end(), p1.begin(), p1.end());
  std::vector<std::uint8_t> ct(prefixed.size());
  enc.EncryptCbc(prefixed.data(), ct.data(), 3);
  std::uint8_t expected1[16];
  for (int i = 0; i < 16; ++i) expected1[i] = p1[i] ^ ct[i];
  enc.EncryptBlock(expected1, expected1);
  EXPECT_EQ(0, std::memcmp(ct.data() + 16, expected1, 16));
  std::vector<std::uint8_t> back(ct.size());
  dec.DecryptCbc(back.data(), ct.data(), 3);
  EXPECT_EQ(back, prefixed);

  // SP 800-38A F.2.2 (CBC-AES128): decrypting IV || C gives a block to drop, then the plaintext.
  auto ivAndCipher = iv;
  const auto c1 = FromHex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2");
  ivAndCipher.insert(ivAndCipher.end(), c1.begin(), c1.end());
  std::vector<std::uint8_t> plain(ivAndCipher.size());
  dec.DecryptCbc(plain.data(), ivAndCipher.data(), 3);
  // Block 0 decrypts to D(IV), which is of no use; block 1 is D(C1) ^ IV, the first plaintext
  // block.
  EXPECT_EQ(std::vector<std::uint8_t>(plain.begin() + 16, plain.end()), p1);

  // In place works too.
  auto inPlace = data;
  enc.EncryptCbc(inPlace.data(), inPlace.data(), 5);
  // Decrypting over its own input works only if each cipher block is kept until the next one has
  // been XORed with it.
  dec.DecryptCbc(inPlace.data(), inPlace.data(), 5);
  EXPECT_EQ(inPlace, data);
}

TEST(Aes, UnsupportedKeySizesLeaveTheCipherUnkeyed) {
  const std::uint8_t key[32] = {};
  std::uint8_t block[16] = {};
  // 160 is a multiple of 32 and would give 11 rounds by the formula bits / 32 + 6, yet it is
  // refused; 255 is one short of a valid size.
  for (std::uint32_t bits : {0u, 112u, 160u, 255u}) {
    AesCipher c;
    EXPECT_FALSE(c.SetKeySize(bits));
    EXPECT_EQ(c.GetRounds(), 0u);
    try {
      c.ExpandEncryptionKey(key);
      // Reached only when nothing was thrown. The explicit catch is there to check the error code,
      // which EXPECT_THROW does not do.
      ADD_FAILURE() << bits;
    } catch (const Error& e) {
      EXPECT_TRUE(e.HasCode(ERR_NOT_INITIALIZED));
    }
    EXPECT_THROW(c.EncryptBlock(block, block), Error);
  }
  AesCipher c;
  c.SetKeySize(128);
  c.ExpandEncryptionKey(key);
  EXPECT_THROW(c.DecryptBlock(block, block), Error);  // keyed for the other direction
}
}  // namespace security_ciphers_test
