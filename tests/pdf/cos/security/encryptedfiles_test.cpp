// Files encrypted by qpdf, read back through the standard handler: authentication with
// the user, owner and a wrong password, the file key, and every string and stream of every
// object compared with what qpdf itself deciphers. Skipped when qpdf is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/cos/object.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/error.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/cos/security/hexbytes.h"

namespace security_encryptedfiles_test {
using namespace Velmora::Mosk;
using namespace Velmora::Mosk::COS;
namespace fs = std::filesystem;

namespace {

using Velmora::Testing::HaveTool;
using Velmora::Testing::ReadFile;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

// A page, a content stream, an XMP stream and an information dictionary with strings that
// need escapes, with a correct cross-reference table.
std::string SourcePdf() {
  // Position decides the object number: the first body becomes object 1, the sixth object 6, and
  // the references inside (2 0 R up to 6 0 R) count on that order. Both Length values include the
  // newlines before endstream: the content stream has 35 characters and two newlines, which makes
  // 37. Editing a stream means counting again.
  const char* objects[] = {
      "<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
      "<< /Length 37 >>\nstream\nBT /F1 12 Tf 20 20 Td (Hello) Tj ET\n\nendstream",
      "<< /Type /Metadata /Subtype /XML /Length 38 >>\nstream\n<x:xmpmeta "
      "xmlns:x=\"adobe:ns:meta/\"/>\nendstream",
      "<< /Title (Secret \\(title\\) \\\\ here) /Author (Somebody) /Keywords [(one) (two) 3] >>",
  };
  std::string pdf = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  int number = 1;
  for (const char* body : objects) {
    // The offset is taken before the object header is appended, so it points at the first digit of
    // "1 0 obj", which is what a cross-reference entry must hold.
    offsets.push_back(pdf.size());
    pdf += std::to_string(number++) + " 0 obj\n" + body + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 7\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    // A cross-reference entry is exactly 20 bytes: ten digits, a space, five digits, a space, n, a
    // space and a newline. The 21st byte holds the terminator snprintf writes.
    char line[21];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Root 1 0 R /Info 6 0 R /Size 7 >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// A small reader for the object syntax qpdf writes: enough for these files, nothing more.
class MiniParser {
 public:
  // Keeps a reference to the text, not a copy, so the string must outlive the parser.
  MiniParser(const std::string& text, std::size_t pos = 0) : text_(text), pos_(pos) {}

  // Recursive descent on the first character: containers call Parse again for their members, and
  // pos_ ends just past the object read. Running out of text throws, which also stops the array
  // and dictionary loops when their closing bracket never comes.
  ObjectPtr Parse() {
    SkipSpace();
    if (pos_ >= text_.size()) throw std::runtime_error("end of text");
    const char c = text_[pos_];
    if (c == '/') {
      ++pos_;
      return Object::NewName(Word());
    }
    if (c == '(') return Object::NewString(Literal());
    if (c == '[') {
      ++pos_;
      ObjectPtr array = Object::NewArray();
      for (SkipSpace(); text_[pos_] != ']'; SkipSpace()) array->GetArray().PushBack(Parse());
      ++pos_;
      return array;
    }
    // Has to be tested before the single '<' below, or a dictionary would be read as a hex string.
    if (text_.compare(pos_, 2, "<<") == 0) {
      pos_ += 2;
      ObjectPtr dict = Object::NewDictionary();
      for (SkipSpace(); text_.compare(pos_, 2, ">>") != 0; SkipSpace()) {
        ObjectPtr key = Parse();
        dict->GetDictionary().Set(key->GetName(), Parse());
      }
      pos_ += 2;
      return dict;
    }
    if (c == '<') return Object::NewString(HexString());
    const std::string word = Word();
    if (word == "true" || word == "false") return Object::NewBoolean(word == "true");
    if (word == "null") return Object::NewNull();
    // A number, or the first of "n g R".
    const std::size_t save = pos_;
    // Looks ahead for a reference and goes back if there is none. In "3 0 R" the second word is 0
    // and an R follows, so both numbers are consumed; in "0 0 200 200" a 2 follows, so pos_
    // returns to save and the first 0 stands alone. Before a "]" the second word is empty, which
    // also means a plain number.
    SkipSpace();
    const std::string second = Word();
    SkipSpace();
    if (!second.empty() && pos_ < text_.size() && text_[pos_] == 'R') {
      ++pos_;
      return Object::NewReference(std::stoll(word), std::uint16_t(std::stoi(second)));
    }
    pos_ = save;
    return Object::NewNumber(word);
  }

  // After a parsed stream dictionary: the `length` data bytes following "stream".
  String StreamData(std::size_t length) {
    SkipSpace();
    if (text_.compare(pos_, 6, "stream") != 0) throw std::runtime_error("no stream keyword");
    pos_ += 6;
    // Skips one line ending at most, CR LF or a single character, so data that itself begins with
    // a newline keeps it.
    if (text_[pos_] == '\r') ++pos_;
    if (text_[pos_] == '\n') ++pos_;
    // Trusts the length instead of searching for endstream, because enciphered bytes can hold any
    // value.
    return String(text_.data() + pos_, length);
  }
  // Skips white space but leaves the keyword unread, so StreamData can be called straight after
  // it.
  bool AtStream() {
    SkipSpace();
    return text_.compare(pos_, 6, "stream") == 0;
  }

 private:
  void SkipSpace() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  // Reads up to white space or a delimiter, and returns an empty string when pos_ already stands
  // on one. The cast to unsigned char matters because isspace is undefined for negative values,
  // which bytes above 127 become where char is signed.
  std::string Word() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_])) &&
           std::string("()<>[]/").find(text_[pos_]) == std::string::npos) {
      ++pos_;
    }
    return text_.substr(start, pos_ - start);
  }
  std::string HexString() {
    std::string out, digits;
    for (++pos_; text_[pos_] != '>'; ++pos_) {
      if (std::isxdigit(static_cast<unsigned char>(text_[pos_]))) digits += text_[pos_];
    }
    ++pos_;
    // An odd number of digits is completed with a zero at the end: <4a5> gives the bytes 4a 50.
    if (digits.size() % 2) digits += '0';
    for (std::size_t i = 0; i < digits.size(); i += 2)
      out += char(std::stoi(digits.substr(i, 2), nullptr, 16));
    return out;
  }
  // Reads from the opening parenthesis to the one that balances it. In "(a(b)c)" the inner pair
  // raises depth to 1 and brings it back to 0, both characters stay in the result, and the last
  // parenthesis meets depth 0 and ends the loop.
  std::string Literal() {
    std::string out;
    int depth = 0;
    for (++pos_;; ++pos_) {
      char c = text_[pos_];
      if (c == '\\') {
        c = text_[++pos_];
        // Two parallel strings: the position of the letter in escapes picks the character in
        // values, so they must keep the same order and length.
        const std::string escapes = "nrtbf";
        const std::string values = "\n\r\t\b\f";
        if (escapes.find(c) != std::string::npos) {
          out += values[escapes.find(c)];
        } else if (c >= '0' && c <= '7') {
          // Takes one to three octal digits: \101 runs through 1 and 8 to 65, the letter A. The
          // inner loop stops one past the last digit, so pos_ steps back before the outer loop
          // advances it.
          int value = 0;
          for (int i = 0; i < 3 && text_[pos_] >= '0' && text_[pos_] <= '7'; ++i)
            value = value * 8 + text_[pos_++] - '0';
          --pos_;
          out += char(value);
        } else if (c != '\n') {
          // Other escaped characters stand for themselves, as in \( or \\. A backslash before a
          // newline adds nothing, since it only continues the line.
          out += c;
        }
        // Skips the depth count below, so an escaped parenthesis neither opens nor closes a level.
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')' && depth-- == 0) break;
      out += c;
    }
    ++pos_;
    return out;
  }

  const std::string& text_;
  std::size_t pos_;
};

// Reads the first object and ignores whatever follows it, which lets callers pass tool output with
// trailing text.
ObjectPtr ParseText(const std::string& text) { return MiniParser(text).Parse(); }

struct RawObject {
  ObjectPtr value;
  bool isStream = false;
  String data;
};

// Object `number` as it stands in the file, strings and stream data still enciphered.
RawObject ReadRawObject(const std::string& file, std::int64_t number) {
  // The leading newline keeps object 1 from matching inside "11 0 obj". The generation is fixed at
  // 0, which is also what the tests pass to DecryptData.
  const std::string header = "\n" + std::to_string(number) + " 0 obj";
  const std::size_t at = file.find(header);
  if (at == std::string::npos) throw std::runtime_error("object not found");
  MiniParser parser(file, at + header.size());
  RawObject raw;
  raw.value = parser.Parse();
  if (parser.AtStream()) {
    raw.isStream = true;
    // Length has to be a direct number here; nothing in this reader follows a reference.
    raw.data = parser.StreamData(std::size_t(raw.value->GetDictionary().Get("Length")->ToInt()));
  }
  return raw;
}

struct Variant {
  const char* name;
  const char* options;  // between --encrypt user owner and --
  bool restricted;      // the user password lacks some permissions
  bool clearMetadata = false;
};

// The folder of this test program's files: made once, removed at the end.
fs::path& Folder() {
  // An empty path means the folder has not been made yet; EncryptWithQpdf and FolderCleanup both
  // test for that.
  static fs::path folder;
  return folder;
}

// source.pdf encrypted by qpdf for the passwords "user" and "owner"; empty on failure.
fs::path EncryptWithQpdf(const std::string& name, const std::string& options) {
  fs::path& folder = Folder();
  if (folder.empty()) {
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/quarlin-security-XXXXXX";
    if (!mkdtemp(pattern)) return {};
    folder = pattern;
    // The temporary stream is closed at the end of this statement, so source.pdf is complete
    // before qpdf reads it.
    std::ofstream(folder / "source.pdf", std::ios::binary) << SourcePdf();
  }
  const fs::path file = folder / (name + ".pdf");
  int status = -1;
  // Object streams are disabled so that each object stands in the file under its own "n 0 obj"
  // header, where ReadRawObject looks for it. Streams stay uncompressed so that deciphered
  // metadata can be searched as text. The weak-crypto option lets qpdf write RC4 files.
  RunCommand("qpdf --allow-weak-crypto --object-streams=disable --compress-streams=n --encrypt user owner " +
                 options + " -- " + ShellQuote(folder / "source.pdf") + " " + ShellQuote(file),
             &status, Velmora::Testing::StdErr::Merge);
  return status == 0 ? file : fs::path();
}

// Removes the generated files when the program ends.
class FolderCleanup : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!Folder().empty()) fs::remove_all(Folder());
  }
};
// Registration happens during static initialisation, before the tests run. GoogleTest takes
// ownership of the object, so nothing here deletes it.
const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new FolderCleanup);

// Each test gets a file encrypted with its variant's options. SetUp collects qpdf's account of it
// (trailer, file key, permissions) beside the raw encryption dictionary, and the tests hold the
// handler against both.
class EncryptedFiles : public ::testing::TestWithParam<Variant> {
 protected:
  // qpdf's view of the file, given a password it accepts.
  std::string Qpdf(const std::string& arguments) {
    return RunCommand("qpdf --password=user " + arguments + " " + ShellQuote(file_));
  }

  void SetUp() override {
    if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    file_ = EncryptWithQpdf(GetParam().name, GetParam().options);
    ASSERT_FALSE(file_.empty()) << "qpdf could not encrypt";
    bytes_ = ReadFile(file_);
    // "%PDF-1." is seven characters long, so index 7 is the minor version digit; "%PDF-1.7" gives
    // 7.
    minor_ = bytes_[7] - '0';

    trailer_ = ParseText(Qpdf("--show-object=trailer"));
    encryptNumber_ = trailer_->GetDictionary().Get("Encrypt")->GetObjectNumber();
    // Can be read from the raw bytes because the strings of the encryption dictionary are stored
    // unenciphered.
    encrypt_ = ReadRawObject(bytes_, encryptNumber_).value;
    id0_ = trailer_->GetDictionary().Get("ID")->GetArray().Get(0)->GetText();
    v_ = std::uint8_t(encrypt_->GetDictionary().Get("V")->ToInt());
    const std::string keyLine = Qpdf("--show-encryption-key --show-encryption");
    const std::size_t at = keyLine.find("Encryption key = ");
    ASSERT_NE(at, std::string::npos);
    // 17 is the length of "Encryption key = "; the key runs from there to the end of the line, as
    // hex text.
    qpdfKey_ = keyLine.substr(at + 17, keyLine.find('\n', at) - at - 17);
    const std::size_t p = keyLine.find("P = ");
    ASSERT_NE(p, std::string::npos);
    // stoi stops at the first character that is not part of the number, so the rest of the output
    // does no harm.
    qpdfPermissions_ = std::stoi(keyLine.substr(p + 4));
  }

  // The crypt filter dictionary named by /StrF or /StmF, or none for V below 4.
  const Object* Filter(const char* key) const {
    // A null filter tells DecryptData to use the handler's own method, which fits files below V 4.
    if (v_ < 4) return nullptr;
    const String name = encrypt_->GetDictionary().Get(key)->GetName();
    return encrypt_->GetDictionary().Get("CF")->GetDictionary().Get(name).get();
  }

  // Deciphers every string of `raw` and compares the tree with qpdf's `expected`.
  void CompareStrings(StandardSecurityHandler& handler, const Object& raw, const Object& expected,
                      std::int64_t number) {
    // A failed ASSERT leaves only the current call, so the caller goes on with its next element.
    // Strings are compared by value; names, numbers and references need only be of the same kind.
    ASSERT_EQ(raw.GetKind(), expected.GetKind()) << "object " << number;
    if (raw.IsString()) {
      // Works on a copy, since DecryptData changes its argument in place and raw is const.
      String text = raw.GetText();
      handler.DecryptData(text, std::uint64_t(number), 0, Filter("StrF"));
      EXPECT_EQ(ToStdString(text), ToStdString(expected.GetText())) << "object " << number;
    } else if (raw.IsArray()) {
      ASSERT_EQ(raw.GetArray().GetCount(), expected.GetArray().GetCount());
      // The number is handed down unchanged: a nested string is enciphered under the number of the
      // indirect object around it.
      for (std::uint32_t i = 0; i < raw.GetArray().GetCount(); ++i) {
        CompareStrings(handler, *raw.GetArray().Get(i), *expected.GetArray().Get(i), number);
      }
    } else if (raw.IsDictionary()) {
      // Equal counts, together with each raw key being found in expected, prove that both
      // dictionaries have the same keys.
      ASSERT_EQ(raw.GetDictionary().GetCount(), expected.GetDictionary().GetCount());
      for (const auto& entry : raw.GetDictionary()) {
        const ObjectPtr other = expected.GetDictionary().Get(entry.GetKey());
        ASSERT_TRUE(other) << entry.GetKey();
        CompareStrings(handler, *entry.GetValue(), *other, number);
      }
    }
  }

  fs::path file_;
  std::string bytes_;
  std::int32_t minor_ = 0;
  ObjectPtr trailer_, encrypt_;
  std::int64_t encryptNumber_ = 0;
  String id0_;
  std::uint8_t v_ = 0;
  std::string qpdfKey_;
  std::int32_t qpdfPermissions_ = 0;
};

using Velmora::Mosk::COS::Testing::ToHex;

TEST_P(EncryptedFiles, PasswordsPermissionsAndFileKey) {
  StandardSecurityHandler user("user"), owner("owner"), wrong("guess");
  user.OnDocumentOpen(*encrypt_, minor_, id0_, "", v_);
  owner.OnDocumentOpen(*encrypt_, minor_, id0_, "", v_);
  try {
    wrong.OnDocumentOpen(*encrypt_, minor_, id0_, "", v_);
    ADD_FAILURE() << "a wrong password opened the file";
  } catch (const Error& e) {
    EXPECT_TRUE(e.HasCode(ERR_PDF_WRONG_PASSWORD));
    EXPECT_EQ(e.GetSecondaryCode(), 0);
  }

  EXPECT_EQ(user.GetPermissions(), qpdfPermissions_);
  // -4 has the two lowest bits clear and the others set, which means full permissions. The owner
  // gets this value below whatever P the file holds.
  EXPECT_EQ(user.GetPermissions() != -4, GetParam().restricted);
  EXPECT_FALSE(user.IsOwnerAuthenticated());
  EXPECT_EQ(owner.GetPermissions(), -4);
  EXPECT_TRUE(owner.IsOwnerAuthenticated());
  EXPECT_EQ(user.EncryptsMetadata(), !GetParam().clearMetadata);

  String userKey, ownerKey;
  user.GetFileKey(userKey);
  owner.GetFileKey(ownerKey);
  // Both passwords must lead to the one file key, so the user and the owner result are checked
  // against the same text from qpdf.
  EXPECT_EQ(ToHex(userKey), qpdfKey_);
  EXPECT_EQ(ToHex(ownerKey), qpdfKey_);
}

TEST_P(EncryptedFiles, EveryObjectDecipheredAsQpdfDoes) {
  StandardSecurityHandler handler("owner");
  handler.OnDocumentOpen(*encrypt_, minor_, id0_, "", v_);
  // Size is one more than the highest object number, hence the strict comparison. A number absent
  // from the file makes ReadRawObject throw and fails the test.
  const std::int64_t size = trailer_->GetDictionary().Get("Size")->ToInt();
  bool sawMetadata = false;
  for (std::int64_t number = 1; number < size; ++number) {
    if (number == encryptNumber_) continue;  // the encryption dictionary is never enciphered
    SCOPED_TRACE("object " + std::to_string(number));
    const RawObject raw = ReadRawObject(bytes_, number);
    std::string shown = Qpdf("--show-object=" + std::to_string(number));
    const std::string streamPrefix = "Object is stream.  Dictionary:";
    // For a stream, qpdf puts this sentence before the dictionary. Searching backwards from
    // position 0 is a plain "starts with" test.
    if (shown.rfind(streamPrefix, 0) == 0) shown.erase(0, streamPrefix.size());
    const ObjectPtr expected = ParseText(shown);
    CompareStrings(handler, *raw.value, *expected, number);
    if (!raw.isStream) continue;

    String data = raw.data;
    // Clear-text metadata must skip this step, since deciphering plain bytes would ruin them.
    if (handler.IsStreamEncrypted(raw.value->GetDictionary())) {
      handler.DecryptData(data, std::uint64_t(number), 0, Filter("StmF"));
    }
    EXPECT_EQ(ToStdString(data), Qpdf("--raw-stream-data --show-object=" + std::to_string(number)));
    const ObjectPtr type = raw.value->GetDictionary().Get("Type");
    if (type && type->IsName("Metadata")) {
      sawMetadata = true;
      // Stored in the clear exactly when the file says so.
      EXPECT_EQ(raw.data.find("xmpmeta") != String::npos, GetParam().clearMetadata);
      EXPECT_NE(data.find("<x:xmpmeta"), String::npos);
    }
  }
  // Without this check the metadata comparisons could be passed over unnoticed if the stream were
  // never met.
  EXPECT_TRUE(sawMetadata);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Variant.
// Failure messages then show the name instead of raw bytes.
void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.name; }

// The name serves as test suffix and file name, so it must be unique and consist of letters,
// digits and underscores. The variants cover both ciphers, with and without crypt filters, and
// restricted as well as full permissions.
INSTANTIATE_TEST_SUITE_P(
    Qpdf, EncryptedFiles,
    ::testing::Values(Variant{"rc4_40", "40 --print=n --modify=n", true},
                      Variant{"rc4_128", "128 --use-aes=n --print=none --modify=none", true},
                      Variant{"aes_128", "128 --use-aes=y --print=none --modify=none", true},
                      Variant{"aes_128_clear_metadata", "128 --use-aes=y --cleartext-metadata", false, true},
                      Variant{"rc4_128_crypt_filters", "128 --use-aes=n --force-V4", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EncryptedFile, Aes256IsRefusedAsAMethodTheHandlerLacks) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const fs::path file = EncryptWithQpdf("aes_256", "256");
  ASSERT_FALSE(file.empty());
  const std::string bytes = ReadFile(file);
  const ObjectPtr trailer =
      ParseText(RunCommand("qpdf --password=user --show-object=trailer " + ShellQuote(file)));
  const ObjectPtr encrypt =
      ReadRawObject(bytes, trailer->GetDictionary().Get("Encrypt")->GetObjectNumber()).value;
  const String id0 = trailer->GetDictionary().Get("ID")->GetArray().Get(0)->GetText();
  // Both passwords are right for this file, so the refusal has to come from the method and not
  // from authentication.
  for (const char* password : {"user", "owner"}) {
    StandardSecurityHandler handler(password);
    try {
      handler.OnDocumentOpen(*encrypt, bytes[7] - '0', id0, "", 5);
      ADD_FAILURE() << "opened";
    } catch (const Error& e) {
      EXPECT_TRUE(e.HasCode(ERR_PDF_INCOMPATIBLE_SEC_HANDLER)) << e.ToString();
      EXPECT_NE(e.GetDescription().find("AES-256"), std::string::npos) << e.ToString();
    }
  }
}

}  // namespace
}  // namespace security_encryptedfiles_test
