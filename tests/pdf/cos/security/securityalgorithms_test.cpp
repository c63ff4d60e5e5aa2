/*
 * Checks the password, key and cipher functions against values from another PDF tool and against
 * keys rebuilt here from plain MD5, RC4 and AES. The tests follow the order in which the functions
 * feed each other: a password is padded, O and U are computed, a password check yields the file
 * key, and the file key with an object number ciphers strings. Wrong passwords, unknown revisions,
 * oversized identifiers and damaged AES data are covered too. CodeOf and RawAes both work for
 * object 12, generation 0, so the damage cases depend on their staying in step.
 */
#include "pdf/cos/security/securityalgorithms.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pdf/cos/security/aescipher.h"
#include "pdf/cos/security/md5context.h"
#include "pdf/cos/security/rc4context.h"
#include "pdf/error.h"
#include "tests/pdf/cos/security/hexbytes.h"

namespace security_securityalgorithms_test {
using namespace Velmora::Mosk;
using namespace Velmora::Mosk::COS;

namespace {

using Velmora::Mosk::COS::Testing::Hex;
using Velmora::Mosk::COS::Testing::ToHex;

// Encryption dictionaries written by an independent PDF tool for the passwords "user" and
// "owner", P -4, with these O and U values; the keys are what that tool derives.
struct Vector {
  const char* name;
  // The key length is in bits, 40 or 128 here.
  std::uint8_t r, keyLength;
  bool encryptMetadata;
  const char *o, *u, *key;
};
const String kId0 = Hex("ff6447aed6584c9fec44bc60b768a765");
// The last two entries share their O, which depends on neither the metadata flag nor P, while U
// and the key differ. A new entry needs an O and U made for kId0 and P -4, because the tests pass
// those fixed values.
const Vector kVectors[] = {
    {"R2 RC4-40", 2, 40, true, "94e8094419662a774442fb072e3d9f19e9d130ec09a4d0061e78fe920f7ab62f",
     "8527c678785029e4c4cacff83a92b47f87731ce745e82f5e9208d4fc256670aa", "2e1072ffb8"},
    {"R3 RC4-128", 3, 128, true, "0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671",
     "5c5aeeea1c3b5e1064f8245881e3fc700122456a91bae5134273a6db134c87c4", "1d7f73a0fea9d470c4ec265e9675fbf2"},
    {"R4 clear metadata", 4, 128, false, "0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671",
     "28d1e3319175c82f499184ed7987fa9a0122456a91bae5134273a6db134c87c4", "070ed28982024f2d409dce674dea6ec3"},
};

}  // namespace

TEST(SecurityAlgorithms, PadPassword) {
  // An empty password yields the bare padding string, which the next checks then use as their
  // reference.
  const String padding = PadPassword("");
  ASSERT_EQ(padding.size(), 32u);
  EXPECT_EQ(ToHex(padding), "28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a");
  // Two password bytes leave room for the first 30 bytes of the padding; the result is 32 bytes
  // long in each case, and longer passwords are cut there.
  EXPECT_EQ(PadPassword("ab"), String("ab") + padding.substr(0, 30));
  const String exactly32(32, 'x');
  EXPECT_EQ(PadPassword(exactly32), exactly32);
  EXPECT_EQ(PadPassword(exactly32 + "yz"), exactly32);
  // Each byte is combined with the same value: 00 gives 0f, ff gives f0 and 10 gives 1f.
  EXPECT_EQ(XorKey(Hex("00ff10"), 0x0f), Hex("0ff01f"));
}

TEST(SecurityAlgorithms, ValuesOfAnIndependentWriter) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.name);
    const String o = Hex(v.o), u = Hex(v.u);
    EXPECT_EQ(ToHex(Encrypt_Algorithm_3_3("owner", "user", v.keyLength, v.r)), v.o);
    const String computedU =
        v.r == 2 ? Encrypt_Algorithm_3_4("user", o, kId0, v.keyLength, v.r, -4, v.encryptMetadata)
                 : Encrypt_Algorithm_3_5("user", o, kId0, v.keyLength, v.r, -4, v.encryptMetadata);
    // From revision 3 on only the first 16 bytes carry the check; writers fill the rest freely.
    const std::size_t compared = v.r == 2 ? 32 : 16;
    // Two hex digits stand for one byte, so 16 compared bytes take the first 32 characters of v.u.
    EXPECT_EQ(ToHex(computedU.substr(0, compared)), std::string(v.u, 2 * compared));
    EXPECT_EQ(computedU.size(), 32u);

    String key;
    EXPECT_TRUE(Encrypt_Algorithm_3_6("user", o, u, -4, kId0, v.keyLength, v.r, v.encryptMetadata, key));
    EXPECT_EQ(ToHex(key), v.key);
    // Emptied so that the next results cannot be left over from the previous call.
    key.clear();
    // The owner password is not accepted as a user password, but the owner check below leads to
    // the same file key.
    EXPECT_FALSE(Encrypt_Algorithm_3_6("owner", o, u, -4, kId0, v.keyLength, v.r, v.encryptMetadata, key));
    EXPECT_TRUE(Encrypt_Algorithm_3_7("owner", o, u, -4, kId0, v.keyLength, v.r, v.encryptMetadata, key));
    EXPECT_EQ(ToHex(key), v.key);
    key.clear();
    // Near misses: empty, different case, one character too many, one too few. After eight failed
    // checks the key must still be empty, so a refused password writes nothing to it.
    for (const char* wrong : {"", "User", "userx", "owne"}) {
      EXPECT_FALSE(Encrypt_Algorithm_3_6(wrong, o, u, -4, kId0, v.keyLength, v.r, v.encryptMetadata, key));
      EXPECT_FALSE(Encrypt_Algorithm_3_7(wrong, o, u, -4, kId0, v.keyLength, v.r, v.encryptMetadata, key));
    }
    EXPECT_TRUE(key.empty());
    // P takes part in the key: a changed P fails the user check.
    EXPECT_FALSE(Encrypt_Algorithm_3_6("user", o, u, -8, kId0, v.keyLength, v.r, v.encryptMetadata, key));
  }
}

TEST(SecurityAlgorithms, RevisionsOutsideTwoToFourAuthenticateNothing) {
  const Vector& v = kVectors[0];
  String key;
  // The passwords, O and U are right for revision 2, so the revision alone causes the refusal,
  // which is a false result and not an exception.
  for (std::uint8_t r : {0, 1, 5, 6}) {
    EXPECT_FALSE(Encrypt_Algorithm_3_6("user", Hex(v.o), Hex(v.u), -4, kId0, 40, r, true, key));
    EXPECT_FALSE(Encrypt_Algorithm_3_7("owner", Hex(v.o), Hex(v.u), -4, kId0, 40, r, true, key));
  }
}

TEST(SecurityAlgorithms, Id0IsUsedWholeUpToItsBound) {
  const String o(32, 'o');
  EXPECT_NO_THROW(Encrypt_Algorithm_3_2("", o, -4, "", 40, 2, true));
  // Every byte of a longer identifier counts.
  const String id0(36, 'i');
  // Differs from id0 in the 36th byte alone, so equal keys would mean that the tail of the
  // identifier was dropped.
  String changed = id0;
  changed.back() = 'j';
  EXPECT_NE(Encrypt_Algorithm_3_2("", o, -4, id0, 128, 3, true),
            Encrypt_Algorithm_3_2("", o, -4, changed, 128, 3, true));
  EXPECT_NO_THROW(Encrypt_Algorithm_3_5("", o, String(256, 'i'), 128, 3, -4, true));
  // Checks the function name in the error as well as its code, so Algorithm_3_5 has to report an
  // oversized identifier under its own name. 256 bytes pass and 257 are refused.
  const auto expectStructureError = [](const std::function<void()>& call, const char* function) {
    try {
      call();
      ADD_FAILURE() << function;
    } catch (const Error& e) {
      EXPECT_TRUE(e.HasCode(ERR_PDF_STRUCTURE));
      EXPECT_STREQ(e.GetFunction(), function);
    }
  };
  expectStructureError([&] { Encrypt_Algorithm_3_2("", o, -4, String(257, 'i'), 40, 2, true); },
                       "Velmora::Mosk::COS::Encrypt_Algorithm_3_2");
  expectStructureError([&] { Encrypt_Algorithm_3_5("", o, String(257, 'i'), 128, 3, -4, true); },
                       "Velmora::Mosk::COS::Encrypt_Algorithm_3_5");
}

namespace {

// MD5 of the file key, three bytes of the object number and two of the generation (low
// bytes first), then "sAlT" for AES.
String ObjectKey(const String& fileKey, std::uint64_t number, std::uint32_t generation, bool aes) {
  String input = fileKey;
  // Low byte first: number 0x1234 appends 34 12 00, and generation 7 below appends 07 00. Higher
  // bytes of the number are dropped.
  for (int i = 0; i < 3; ++i) input += char(number >> (8 * i));
  for (int i = 0; i < 2; ++i) input += char(generation >> (8 * i));
  if (aes) input += "sAlT";
  std::uint8_t digest[16];
  Md5Context md5;
  Md5Init(md5);
  Md5Update(md5, input.data(), input.size());
  Md5Final(md5, digest);
  // The object key is as long as the hashed input, up to the 16 bytes of the digest. A 5-byte file
  // key without the AES suffix gives 5 + 5 = 10 bytes; a 16-byte one gives 21, cut to 16.
  return String(reinterpret_cast<const char*>(digest), input.size() < 16 ? input.size() : 16);
}

// IV || data, CBC-enciphered from a zero chain under the object's AES key, without padding.
String RawAes(const String& fileKey, std::uint64_t number, const String& ivAndBlocks) {
  // The caller's IV is enciphered as an ordinary first block. Decryption takes that cipher block
  // as its IV and recovers the blocks after it exactly, so a test can choose the final padding
  // bytes freely.
  const String key = ObjectKey(fileKey, number, 0, true);
  AesCipher cipher;
  cipher.SetKeySize(128);
  cipher.ExpandEncryptionKey(reinterpret_cast<const std::uint8_t*>(key.data()));
  String out(ivAndBlocks.size(), '\0');
  cipher.EncryptCbc(reinterpret_cast<const std::uint8_t*>(ivAndBlocks.data()),
                    reinterpret_cast<std::uint8_t*>(out.data()), out.size() / 16);
  return out;
}

// Takes the data by value, so the caller's string survives the in-place cipher. The result is 0
// when nothing is thrown.
std::int32_t CodeOf(String data, const String& key, int method, bool decrypt) {
  try {
    Encrypt_Algorithm_3_1(data, 12, 0, key, method, decrypt);
  } catch (const Error& e) {
    return e.GetCode();
  }
  return 0;
}

}  // namespace

TEST(SecurityAlgorithms, PerObjectRc4) {
  // A 5-byte key gives a 10-byte object key; the number's fourth byte takes no part.
  const String fileKey = Hex("2e1072ffb8");
  const String objectKey = ObjectKey(fileKey, 0x1234, 7, false);
  ASSERT_EQ(objectKey.size(), 10u);
  String expected = "Hello, object";
  Rc4Context rc4;
  Rc4SetKey(rc4, reinterpret_cast<const std::uint8_t*>(objectKey.data()), objectKey.size());
  Rc4Crypt(rc4, reinterpret_cast<std::uint8_t*>(expected.data()), expected.size());

  String data = "Hello, object";
  // 0x7001234 and 0x1234 agree in their low three bytes, so text enciphered under the first number
  // is deciphered under the second.
  Encrypt_Algorithm_3_1(data, 0x7001234, 7, fileKey, kCryptRC4, false);
  EXPECT_EQ(data, expected);
  Encrypt_Algorithm_3_1(data, 0x1234, 7, fileKey, kCryptRC4, true);
  EXPECT_EQ(data, "Hello, object");
  EXPECT_EQ(ObjectKey(Hex("1d7f73a0fea9d470c4ec265e9675fbf2"), 1, 0, false).size(), 16u);
}

TEST(SecurityAlgorithms, AesStringsOfAnIndependentWriter) {
  // Object 2 of an AESV2 file written by another tool, file key as it derives it.
  const String key = Hex("1d7f73a0fea9d470c4ec265e9675fbf2");
  // 16 bytes of IV and one cipher block: "Secret title" has 12 characters and so 4 bytes of
  // padding, "Somebody" has 8 and 8.
  String title = Hex("24fc8782a0051fb518be2792aef7ad8a6c438a4939659b73fa3fd84090a555e9");
  String author = Hex("54dcb8317c24fcffc319ec571b44709af4dc8c3f3f2eb8f609283d227bd3e829");
  Encrypt_Algorithm_3_1(title, 2, 0, key, kCryptAES, true);
  Encrypt_Algorithm_3_1(author, 2, 0, key, kCryptAES, true);
  EXPECT_EQ(title, "Secret title");
  EXPECT_EQ(author, "Somebody");
}

TEST(SecurityAlgorithms, AesRoundTripPaddingAndFreshIvs) {
  const String key = Hex("000102030405060708090a0b0c0d0e0f");
  // The lengths sit on both sides of a block boundary, where padding mistakes show.
  for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 100u}) {
    String plain;
    for (std::size_t i = 0; i < length; ++i) plain += char(i * 31);
    String first = plain, second = plain;
    Encrypt_Algorithm_3_1(first, 9, 3, key, kCryptAES, false);
    Encrypt_Algorithm_3_1(second, 9, 3, key, kCryptAES, false);
    // The IV takes 16 bytes and padding always adds at least one: 15 bytes of text make 32 in
    // total, while 16 make 48 because a whole block of padding follows.
    EXPECT_EQ(first.size(), 16 + (length / 16 + 1) * 16) << length;
    EXPECT_NE(first.substr(0, 16), second.substr(0, 16)) << "IVs repeat at length " << length;
    Encrypt_Algorithm_3_1(first, 9, 3, key, kCryptAES, true);
    Encrypt_Algorithm_3_1(second, 9, 3, key, kCryptAES, true);
    EXPECT_EQ(first, plain) << length;
    EXPECT_EQ(second, plain) << length;
  }
}

TEST(SecurityAlgorithms, AesDecryptionEdgesAndDamage) {
  const String key = Hex("000102030405060708090a0b0c0d0e0f");
  const String iv = Hex("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");

  String empty;
  Encrypt_Algorithm_3_1(empty, 12, 0, key, kCryptAES, true);
  EXPECT_TRUE(empty.empty());

  // A final block ending in 0 removes nothing; 1 removes one byte.
  String zeroPad = RawAes(key, 12, iv + String(15, 'z') + String(1, '\0'));
  Encrypt_Algorithm_3_1(zeroPad, 12, 0, key, kCryptAES, true);
  EXPECT_EQ(zeroPad, String(15, 'z') + String(1, '\0'));
  String onePad = RawAes(key, 12, iv + String(15, 'z') + String(1, '\1'));
  Encrypt_Algorithm_3_1(onePad, 12, 0, key, kCryptAES, true);
  EXPECT_EQ(onePad, String(15, 'z'));

  // A single block is an IV with no data behind it. 0x11 asks for 17 bytes of padding, more than a
  // block holds. In the last case the final 3 claims three equal bytes, but the third from the end
  // is 4.
  const struct {
    const char* what;
    String data;
  } damaged[] = {
      {"one block", String(16, 'x')},
      {"not whole blocks", String(33, 'x')},
      {"count above 16", RawAes(key, 12, iv + String(15, 'z') + String(1, '\x11'))},
      {"unequal padding", RawAes(key, 12, iv + String(13, 'z') + "\x04\x03\x03")},
  };
  for (const auto& d : damaged) {
    String data = d.data;
    EXPECT_EQ(CodeOf(data, key, kCryptAES, true), ERR_PDF_OBJECT_DAMAGED) << d.what;
  }

  // AES-128 needs at least 7 file-key bytes; nothing is ciphered with a shorter one.
  EXPECT_EQ(CodeOf("data", Hex("0102030405"), kCryptAES, false), ERR_PDF_UNSUPPORTED_FEATURE);
  EXPECT_EQ(CodeOf(String(32, 'x'), Hex("010203040506"), kCryptAES, true), ERR_PDF_UNSUPPORTED_FEATURE);
  EXPECT_EQ(CodeOf("data", Hex("01020304050607"), kCryptAES, false), 0);
  EXPECT_EQ(CodeOf("data", "", kCryptRC4, false), ERR_WRONG_PARAM);
  // 2 is not a method the function knows, so it is refused as a bad parameter although the key is
  // good.
  EXPECT_EQ(CodeOf("data", key, 2, false), ERR_WRONG_PARAM);
}
}  // namespace security_securityalgorithms_test
