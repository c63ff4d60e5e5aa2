/*
 * Drives the standard security handler through opening, ciphering and creating, without any PDF
 * file. Most tests start from a small encryption dictionary with known O, U and file key, change
 * one thing, open it and compare the error code or the resulting state. O, U, P, the identifier
 * and the metadata flag are tied together by the key derivation, so a test that changes P, the key
 * length or that flag recomputes U before opening. Creation is checked by opening the written
 * dictionary again with both passwords.
 */
#include "pdf/cos/security/standardsecurityhandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pdf/cos/object.h"
#include "pdf/cos/security/securityalgorithms.h"
#include "pdf/error.h"
#include "tests/pdf/cos/security/hexbytes.h"

namespace security_standardsecurityhandler_test {
using namespace Velmora::Mosk;
using namespace Velmora::Mosk::COS;

namespace {

using Velmora::Mosk::COS::Testing::Hex;
using Velmora::Mosk::COS::Testing::ToHex;

// An RC4 128-bit, revision 3 dictionary written by an independent tool for the user
// password "user" and the owner password "owner".
const String kFileId0 = Hex("ff6447aed6584c9fec44bc60b768a765");
// The key both passwords lead to, as lower-case hex so that it compares directly with ToHex.
const char* kFileKey = "1d7f73a0fea9d470c4ec265e9675fbf2";

// Builds a new tree on each call, so a test can edit its copy without touching another's. U fits P
// -4 and kFileId0 only; a test that changes either must recompute U or expect a wrong password.
ObjectPtr Revision3Dictionary() {
  ObjectPtr d = Object::NewDictionary();
  Dictionary& e = d->GetDictionary();
  e.Set("Filter", Object::NewName("Standard"));
  e.Set("Length", Object::NewInteger(128));
  e.Set("O", Object::NewString(Hex("0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671")));
  e.Set("P", Object::NewInteger(-4));
  e.Set("R", Object::NewInteger(3));
  e.Set("U", Object::NewString(Hex("5c5aeeea1c3b5e1064f8245881e3fc700122456a91bae5134273a6db134c87c4")));
  e.Set("V", Object::NewInteger(2));
  return d;
}

// The same file with AESV2 crypt filters (V 4, R 4); O and U are unchanged.
ObjectPtr Revision4Dictionary() {
  ObjectPtr d = Revision3Dictionary();
  ObjectPtr standard = Object::NewDictionary();
  standard->GetDictionary().Set("AuthEvent", Object::NewName("DocOpen"));
  standard->GetDictionary().Set("CFM", Object::NewName("AESV2"));
  // Counted in bytes, whereas the Length of the encryption dictionary counts bits: 16 here and 128
  // there describe the same key.
  standard->GetDictionary().Set("Length", Object::NewInteger(16));
  ObjectPtr filters = Object::NewDictionary();
  filters->GetDictionary().Set("StdCF", standard);
  d->GetDictionary().Set("CF", filters);
  d->GetDictionary().Set("R", Object::NewInteger(4));
  d->GetDictionary().Set("V", Object::NewInteger(4));
  return d;
}

// The code an operation fails with, or 0.
std::int32_t CodeOf(const std::function<void()>& operation, std::int64_t* secondary = nullptr) {
  try {
    operation();
  } catch (const Error& e) {
    // Written only when an error is caught, so a caller can preset a value and see whether it
    // changed.
    if (secondary) *secondary = e.GetSecondaryCode();
    return e.GetCode();
  }
  return 0;
}

// Opens with a new handler each time, so no state passes from one case to the next. The defaults
// fit Revision3Dictionary.
std::int32_t OpenCode(const Object& dict, const char* password = "user", std::int32_t minor = 7,
                      std::uint8_t v = 2, const String& id0 = kFileId0) {
  StandardSecurityHandler handler(password);
  return CodeOf([&] { handler.OnDocumentOpen(dict, minor, id0, "", v); });
}

}  // namespace

TEST(StandardSecurityHandler, PasswordChecksKeepThePasswordOutOfTheRecord) {
  // The bounds are tested on both sides: 32 bytes pass and 33 fail, while a tab and the codes 7f
  // and 9f are refused.
  const struct {
    String password;
    std::int32_t code;
  } cases[] = {
      {"", 0},
      {String(32, 'p'), 0},
      {String("caf\xe9"), 0},  // Latin-1 above 159 is fine
      {String(33, 'p'), ERR_WRONG_PARAM},
      {String("a\tb"), ERR_WRONG_PARAM},
      {String("a\x7f"), ERR_WRONG_PARAM},
      {String("a\x9f"), ERR_WRONG_PARAM},
  };
  for (const auto& c : cases) {
    // Starts at -1 so that the 0 expected below must come from the error itself. The secondary
    // code must not give away anything about the password, such as a position or a character.
    std::int64_t secondary = -1;
    // The failure message prints the length and not the password.
    EXPECT_EQ(CodeOf([&] { StandardSecurityHandler h(c.password); }, &secondary), c.code)
        << c.password.size();
    if (c.code != 0) {
      EXPECT_EQ(secondary, 0);
    }
  }
  StandardSecurityHandler::CreationSettings settings;
  // The passwords in the creation settings are checked in the constructor too, before any
  // dictionary is written.
  settings.ownerPassword = String(40, 'o');
  EXPECT_EQ(CodeOf([&] { StandardSecurityHandler h("", settings); }), ERR_WRONG_PARAM);
}

TEST(StandardSecurityHandler, UserPasswordKeepsPermissionsOwnerGetsAll) {
  ObjectPtr dict = Revision3Dictionary();
  // O does not depend on P and can stay, but the U from Revision3Dictionary would no longer match.
  dict->GetDictionary().Set("P", Object::NewInteger(-3904));
  // P enters the key, so compute a U that matches this P.
  dict->GetDictionary().Set(
      "U", Object::NewString(Encrypt_Algorithm_3_5("user", dict->GetDictionary().Get("O")->GetText(), kFileId0,
                                                   128, 3, -3904, true)));

  StandardSecurityHandler user("user");
  user.OnDocumentOpen(*dict, 7, kFileId0, "", 2);
  EXPECT_EQ(user.GetPermissions(), -3904);
  EXPECT_FALSE(user.IsOwnerAuthenticated());

  StandardSecurityHandler owner("owner");
  owner.OnDocumentOpen(*dict, 7, kFileId0, "", 2);
  // The owner gets -4, full permissions, although the dictionary says -3904.
  EXPECT_EQ(owner.GetPermissions(), -4);
  EXPECT_TRUE(owner.IsOwnerAuthenticated());
  EXPECT_EQ(owner.GetKeyLength(), 128);
  EXPECT_EQ(owner.GetKeyLengthCode(), 12);
  EXPECT_EQ(owner.GetRevision(), 3);

  String userKey, ownerKey;
  user.GetFileKey(userKey);
  owner.GetFileKey(ownerKey);
  // The owner password first leads back to the user password, so both end at the same file key.
  EXPECT_EQ(userKey, ownerKey);
}

TEST(StandardSecurityHandler, WrongPasswordIsRefusedAndChangesNothing) {
  StandardSecurityHandler handler("user");
  handler.OnDocumentOpen(*Revision3Dictionary(), 7, kFileId0, "", 2);
  String before;
  handler.GetFileKey(before);
  EXPECT_EQ(ToHex(before), kFileKey);

  StandardSecurityHandler wrong("nobody");
  EXPECT_EQ(CodeOf([&] { wrong.OnDocumentOpen(*Revision3Dictionary(), 7, kFileId0, "", 2); }),
            ERR_PDF_WRONG_PASSWORD);
  // A refused password must leave the handler as it was constructed: no key, no permissions and
  // the initial key length of 40, not the 128 of the dictionary.
  String key;
  wrong.GetFileKey(key);
  EXPECT_TRUE(key.empty());
  EXPECT_EQ(wrong.GetPermissions(), 0);
  EXPECT_EQ(wrong.GetKeyLength(), 40);

  // The empty password is tried like any other.
  EXPECT_EQ(OpenCode(*Revision3Dictionary(), ""), ERR_PDF_WRONG_PASSWORD);
  // The password is right, but the identifier takes part in the key, so a foreign identifier looks
  // like a wrong password.
  EXPECT_EQ(OpenCode(*Revision3Dictionary(), "user", 7, 2, Hex("00112233445566778899aabbccddeeff")),
            ERR_PDF_WRONG_PASSWORD);
}

TEST(StandardSecurityHandler, DictionaryChecks) {
  using Edit = std::function<void(Dictionary&)>;
  // Each row edits one entry of a good dictionary and names the expected code, with 0 for a file
  // that still opens. Length 41 is not a multiple of 8 and 136 exceeds 128. 4294967292 is 2^32 -
  // 4, the same 32 bits as -4, so it opens. The rows with an older minor version show that a bad
  // entry is ignored when that version does not define it.
  const struct {
    const char* what;
    Edit edit;
    std::int32_t code;
    // Rows that leave out the last two fields run as PDF 1.7 with V 2, which fits the unedited
    // dictionary.
    std::int32_t minor = 7;
    std::uint8_t v = 2;
  } cases[] = {
      {"no Filter", [](Dictionary& d) { d.Remove("Filter"); }, ERR_PDF_STRUCTURE},
      {"Filter a string", [](Dictionary& d) { d.Set("Filter", Object::NewString("Standard")); },
       ERR_PDF_SYNTAX},
      {"Filter empty", [](Dictionary& d) { d.Set("Filter", Object::NewName("")); }, ERR_PDF_SYNTAX},
      {"other handler", [](Dictionary& d) { d.Set("Filter", Object::NewName("Other")); },
       ERR_PDF_INCOMPATIBLE_SEC_HANDLER},
      {"SubFilter a number", [](Dictionary& d) { d.Set("SubFilter", Object::NewInteger(1)); },
       ERR_PDF_SYNTAX},
      {"SubFilter ignored before 1.3", [](Dictionary& d) { d.Set("SubFilter", Object::NewInteger(1)); }, 0,
       2},
      {"Length 41", [](Dictionary& d) { d.Set("Length", Object::NewInteger(41)); }, ERR_PDF_SYNTAX},
      {"Length 136", [](Dictionary& d) { d.Set("Length", Object::NewInteger(136)); }, ERR_PDF_SYNTAX},
      {"Length a name", [](Dictionary& d) { d.Set("Length", Object::NewName("128")); }, ERR_PDF_SYNTAX},
      {"no R", [](Dictionary& d) { d.Remove("R"); }, ERR_PDF_SYNTAX},
      {"R 1", [](Dictionary& d) { d.Set("R", Object::NewInteger(1)); }, ERR_PDF_SYNTAX},
      {"no O", [](Dictionary& d) { d.Remove("O"); }, ERR_PDF_SYNTAX},
      {"U of 31 bytes", [](Dictionary& d) { d.Set("U", Object::NewString(String(31, 'u'))); },
       ERR_PDF_SYNTAX},
      {"U a name", [](Dictionary& d) { d.Set("U", Object::NewName("u")); }, ERR_PDF_SYNTAX},
      {"P a string", [](Dictionary& d) { d.Set("P", Object::NewString("-4")); }, ERR_PDF_SYNTAX},
      {"P unsigned form", [](Dictionary& d) { d.Set("P", Object::NewInteger(4294967292)); }, 0},
      {"EncryptMetadata a name", [](Dictionary& d) { d.Set("EncryptMetadata", Object::NewName("false")); },
       ERR_PDF_SYNTAX},
      {"EncryptMetadata unread before 1.5",
       [](Dictionary& d) { d.Set("EncryptMetadata", Object::NewName("false")); }, 0, 4},
      {"R 3 with V 1", [](Dictionary&) {}, ERR_PDF_SYNTAX, 7, 1},
      {"R 3 with V 4", [](Dictionary&) {}, ERR_PDF_SYNTAX, 7, 4},
  };
  for (const auto& c : cases) {
    // Built anew for each row, since the edit would otherwise carry over into the next.
    ObjectPtr dict = Revision3Dictionary();
    c.edit(dict->GetDictionary());
    EXPECT_EQ(OpenCode(*dict, "user", c.minor, c.v), c.code) << c.what;
  }
  // An encryption entry that is not a dictionary is a syntax error, not a crash.
  EXPECT_EQ(OpenCode(*Object::NewInteger(1)), ERR_PDF_SYNTAX);

  StandardSecurityHandler handler("user");
  // 257 bytes is one more than the key derivation accepts for an identifier.
  EXPECT_EQ(CodeOf([&] { handler.OnDocumentOpen(*Revision3Dictionary(), 7, String(257, 'i'), "", 2); }),
            ERR_PDF_STRUCTURE);
}

TEST(StandardSecurityHandler, Aes256FilesAreRefusedAsAMethodItLacks) {
  // V 5, R 6 as written for 256-bit AES: 48-byte O and U, Length 256.
  ObjectPtr dict = Revision4Dictionary();
  Dictionary& d = dict->GetDictionary();
  d.Set("V", Object::NewInteger(5));
  d.Set("R", Object::NewInteger(6));
  d.Set("O", Object::NewString(String(48, 'o')));
  d.Set("U", Object::NewString(String(48, 'u')));
  d.Set("OE", Object::NewString(String(32, 'e')));
  d.Set("UE", Object::NewString(String(32, 'e')));
  d.Set("Perms", Object::NewString(String(16, 'p')));
  d.Get("CF")->GetDictionary().Get("StdCF")->GetDictionary().Set("CFM", Object::NewName("AESV3"));
  // Refused as a method the handler lacks, before its 256-bit Length passes for a fault.
  EXPECT_EQ(OpenCode(*dict, "user", 7, 5), ERR_PDF_INCOMPATIBLE_SEC_HANDLER);
  // With a Length that passes the range check the refusal stays the same, so it does not depend on
  // the 256.
  d.Set("Length", Object::NewInteger(128));
  EXPECT_EQ(OpenCode(*dict, "user", 7, 5), ERR_PDF_INCOMPATIBLE_SEC_HANDLER);
  d.Set("R", Object::NewInteger(5));
  EXPECT_EQ(OpenCode(*dict, "user", 7, 5), ERR_PDF_INCOMPATIBLE_SEC_HANDLER);
  // Other revisions outside 2 to 4 are faults of the dictionary.
  d.Set("R", Object::NewInteger(7));
  EXPECT_EQ(OpenCode(*dict, "user", 7, 5), ERR_PDF_SYNTAX);
}

TEST(StandardSecurityHandler, CryptFilterKeysAndMethods) {
  StandardSecurityHandler handler("user");
  handler.OnDocumentOpen(*Revision4Dictionary(), 7, kFileId0, "", 4);
  // The ObjectPtr keeps the filter alive after the temporary dictionary around it is gone.
  const ObjectPtr standard = Revision4Dictionary()->GetDictionary().Get("CF")->GetDictionary().Get("StdCF");

  String key;
  handler.GetEncryptionKey(*standard, key);
  EXPECT_EQ(ToHex(key), kFileKey);
  handler.GetEncryptionKey(*Object::NewDictionary(), key);  // no Length: the handler's own
  // Lengths count bytes (5 to 16) or, as many writers put them, bits (40 to 128).
  const struct {
    // 16 bytes and 128 bits both match the file's key and pass. 5 and 40 are well formed but
    // differ from it, so they count as not implemented. 17 and 39 fall between the two ranges, 4
    // and 129 outside them, and 100 is not a multiple of 8.
    std::int64_t length;
    std::int32_t code;
  } lengths[] = {{16, 0},
                 {5, ERR_NOT_IMPLEMENTED},
                 {4, ERR_PDF_SYNTAX},
                 {17, ERR_PDF_SYNTAX},
                 {128, 0},
                 {40, ERR_NOT_IMPLEMENTED},
                 {129, ERR_PDF_SYNTAX},
                 {100, ERR_PDF_SYNTAX},
                 {39, ERR_PDF_SYNTAX}};
  for (const auto& l : lengths) {
    // A clone, so that the shared filter keeps its Length for the checks further down.
    ObjectPtr filter = standard->Clone();
    filter->GetDictionary().Set("Length", Object::NewInteger(l.length));
    EXPECT_EQ(CodeOf([&] { handler.GetEncryptionKey(*filter, key); }), l.code) << l.length;
  }

  ObjectPtr data = Object::NewString("x");
  // Decrypt refuses a string object, even under a good filter.
  EXPECT_EQ(CodeOf([&] { handler.Decrypt(*standard, *data, 1, 0); }), ERR_PDF_STRUCTURE);

  // AESV2 through the filter: round trip with a fresh IV each time.
  String a = "Secret title", b = "Secret title";
  handler.EncryptData(a, 2, 0, standard.get());
  handler.EncryptData(b, 2, 0, standard.get());
  // 16 bytes of IV and one block: 12 characters and 4 bytes of padding.
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  handler.DecryptData(a, 2, 0, standard.get());
  EXPECT_EQ(a, "Secret title");

  // V2 is RC4 with the same key.
  ObjectPtr rc4 = standard->Clone();
  rc4->GetDictionary().Set("CFM", Object::NewName("V2"));
  String viaFilter = "Secret title", direct = "Secret title";
  handler.EncryptData(viaFilter, 2, 0, rc4.get());
  // RC4 carries no IV, so the two paths must agree byte for byte when they use the same key.
  Encrypt_Algorithm_3_1(direct, 2, 0, Hex(kFileKey), kCryptRC4, false);
  EXPECT_EQ(viaFilter, direct);

  // A method of None and a missing one are faults of structure, since neither can decipher
  // anything. AESV3 is a known name without support here, and a string in place of a name is a
  // syntax error.
  const struct {
    const char* what;
    std::function<void(Dictionary&)> edit;
    std::int32_t code;
  } methods[] = {
      {"None", [](Dictionary& d) { d.Set("CFM", Object::NewName("None")); }, ERR_PDF_STRUCTURE},
      {"no CFM", [](Dictionary& d) { d.Remove("CFM"); }, ERR_PDF_STRUCTURE},
      {"AESV3", [](Dictionary& d) { d.Set("CFM", Object::NewName("AESV3")); }, ERR_PDF_UNSUPPORTED_FEATURE},
      {"CFM a string", [](Dictionary& d) { d.Set("CFM", Object::NewString("V2")); }, ERR_PDF_SYNTAX},
  };
  for (const auto& m : methods) {
    ObjectPtr filter = standard->Clone();
    m.edit(filter->GetDictionary());
    String s = "abc";
    EXPECT_EQ(CodeOf([&] { handler.DecryptData(s, 2, 0, filter.get()); }), m.code) << m.what;
  }
  String s = "abc";
  EXPECT_EQ(CodeOf([&] { handler.DecryptData(s, 2, 0); }), ERR_INCONSISTENCY);  // V 4 needs a filter
  // Object number 0 and generation 65535 are refused as parameters before any data is touched.
  EXPECT_EQ(CodeOf([&] { handler.DecryptData(s, 0, 0, standard.get()); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { handler.DecryptData(s, 2, 65535, standard.get()); }), ERR_WRONG_PARAM);
  StandardSecurityHandler unopened("user");
  EXPECT_EQ(CodeOf([&] { unopened.EncryptData(s, 2, 0); }), ERR_NOT_INITIALIZED);
}

TEST(StandardSecurityHandler, ShortAesKeyIsRejectedBeforeCiphering) {
  // A 40-bit file whose crypt filter asks for AES with that 5-byte key.
  ObjectPtr dict = Revision4Dictionary();
  Dictionary& d = dict->GetDictionary();
  // Length, O and U must all change together: with the 128-bit values the password check would
  // fail before the cipher was reached.
  d.Set("Length", Object::NewInteger(40));
  ObjectPtr filter = d.Get("CF")->GetDictionary().Get("StdCF");
  filter->GetDictionary().Set("Length", Object::NewInteger(5));
  d.Set("O", Object::NewString(Encrypt_Algorithm_3_3("owner", "user", 40, 4)));
  d.Set("U", Object::NewString(Encrypt_Algorithm_3_5("user", d.Get("O")->GetText(), kFileId0, 40, 4, -4, true)));
  StandardSecurityHandler handler("user");
  handler.OnDocumentOpen(*dict, 7, kFileId0, "", 4);
  String data = "plain";
  // The filter's 5 bytes agree with the 40-bit file key, so the length check passes and the AES
  // minimum of 7 file-key bytes is what stops the call.
  EXPECT_EQ(CodeOf([&] { handler.EncryptData(data, 3, 0, filter.get()); }), ERR_PDF_UNSUPPORTED_FEATURE);
  // The data must survive the refusal unchanged, because EncryptData works in place.
  EXPECT_EQ(data, "plain");
}

TEST(StandardSecurityHandler, ClearTextMetadataStreams) {
  ObjectPtr dict = Revision4Dictionary();
  ObjectPtr metadata = Object::NewStream("<x:xmpmeta/>");
  metadata->GetDictionary().Set("Type", Object::NewName("Metadata"));
  ObjectPtr other = Object::NewStream("BT ET");

  StandardSecurityHandler encrypting("user");
  encrypting.OnDocumentOpen(*dict, 7, kFileId0, "", 4);
  EXPECT_TRUE(encrypting.EncryptsMetadata());
  EXPECT_TRUE(encrypting.IsStreamEncrypted(metadata->GetDictionary()));

  // Takes part in the key, so U is recomputed with the flag false. O does not depend on it and is
  // reused.
  dict->GetDictionary().Set("EncryptMetadata", Object::NewBoolean(false));
  const String o = dict->GetDictionary().Get("O")->GetText();
  dict->GetDictionary().Set("U",
                            Object::NewString(Encrypt_Algorithm_3_5("user", o, kFileId0, 128, 4, -4, false)));
  StandardSecurityHandler clear("user");
  clear.OnDocumentOpen(*dict, 7, kFileId0, "", 4);
  EXPECT_FALSE(clear.EncryptsMetadata());
  EXPECT_FALSE(clear.IsStreamEncrypted(metadata->GetDictionary()));
  // The flag exempts metadata streams alone; a stream without that type is still enciphered.
  EXPECT_TRUE(clear.IsStreamEncrypted(other->GetDictionary()));
  // The flag takes part in the key.
  String a, b;
  encrypting.GetFileKey(a);
  clear.GetFileKey(b);
  EXPECT_NE(a, b);
}

TEST(StandardSecurityHandler, CreateWritesADictionaryThatOpens) {
  StandardSecurityHandler plain("");
  ObjectPtr empty = Object::NewDictionary();
  // A handler built with just a password can open files but has no settings to create one from.
  EXPECT_EQ(CodeOf([&] { plain.OnDocumentCreate(*empty, 7, kFileId0, ""); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);

  StandardSecurityHandler::CreationSettings settings;
  settings.userPassword = "reader";
  settings.ownerPassword = "author";
  settings.permissions = -3904;
  {
    auto mixed = settings;
    // Leaving embedded files in the clear while the rest is enciphered is not supported, and
    // creation says so instead of ignoring the setting.
    mixed.encryptEmbeddedFiles = false;
    StandardSecurityHandler h("", mixed);
    EXPECT_EQ(CodeOf([&] { h.OnDocumentCreate(*Object::NewDictionary(), 7, kFileId0, ""); }),
              ERR_NOT_IMPLEMENTED);
    auto wide = settings;
    // Code 12 stands for a 128-bit key, which PDF 1.3 (minor 3) cannot carry.
    wide.keyLengthCode = 12;
    StandardSecurityHandler old("", wide);
    EXPECT_EQ(CodeOf([&] { old.OnDocumentCreate(*Object::NewDictionary(), 3, kFileId0, ""); }),
              ERR_PDF_UNSUPPORTED_FEATURE);
  }

  // Code 13 leaves the length to the PDF version: 40 bits for 1.3 and 128 for 1.7. Clear strings
  // force V 4, because only crypt filters can treat strings and streams differently.
  const struct {
    const char* what;
    std::int32_t minor, code;
    bool strings;
    std::uint8_t v, r, bits;
    const char* keys;
  } cases[] = {
      {"PDF 1.3", 3, 13, true, 1, 2, 40, "Filter V R O U P"},
      {"PDF 1.7 RC4", 7, 13, true, 2, 3, 128, "Filter V Length R O U P"},
      {"PDF 1.7 clear strings", 7, 12, false, 4, 4, 128,
       "Filter V Length CF StrF StmF EFF R O U P EncryptMetadata"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = settings;
    s.keyLengthCode = c.code;
    s.encryptStrings = c.strings;
    StandardSecurityHandler creator("", s);
    ObjectPtr dict = Object::NewDictionary();
    creator.OnDocumentCreate(*dict, c.minor, kFileId0, "");
    std::string keys;
    for (const auto& entry : dict->GetDictionary())
      keys += (keys.empty() ? "" : " ") + ToStdString(entry.GetKey());
    // Compares the keys as one string, so a changed order fails just like a missing or an extra
    // key.
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(dict->GetDictionary().Get("V")->ToInt(), c.v);
    EXPECT_EQ(dict->GetDictionary().Get("R")->ToInt(), c.r);
    EXPECT_EQ(dict->GetDictionary().Get("P")->ToInt(), -3904);
    // The creator has full permissions itself; -3904 restricts whoever opens the file with the
    // user password.
    EXPECT_EQ(creator.GetPermissions(), -4);
    if (!c.strings) {
      EXPECT_EQ(dict->GetDictionary().Get("StrF")->GetName(), "Identity");
    }

    String created, asUser, asOwner;
    creator.GetFileKey(created);
    // The table counts bits and the key bytes: 40 gives 5 and 128 gives 16.
    EXPECT_EQ(created.size(), c.bits / 8u);
    // The trailing space makes a different password, so the check also shows that passwords are
    // not trimmed.
    StandardSecurityHandler user("reader"), owner("author"), wrong("author ");
    user.OnDocumentOpen(*dict, c.minor, kFileId0, "", c.v);
    owner.OnDocumentOpen(*dict, c.minor, kFileId0, "", c.v);
    EXPECT_EQ(CodeOf([&] { wrong.OnDocumentOpen(*dict, c.minor, kFileId0, "", c.v); }), ERR_PDF_WRONG_PASSWORD);
    user.GetFileKey(asUser);
    owner.GetFileKey(asOwner);
    // Opening derives the key afresh from the written entries, so equality shows that O, U and P
    // were stored consistently.
    EXPECT_EQ(asUser, created);
    EXPECT_EQ(asOwner, created);
    EXPECT_EQ(user.GetPermissions(), -3904);
    EXPECT_TRUE(owner.IsOwnerAuthenticated());
  }
}
}  // namespace security_standardsecurityhandler_test
