// Encrypted files opened through the file structure: a small PDF encrypted by qpdf with
// RC4 40 and 128 bits and AES-128, opened with the user, the owner and a wrong password,
// every object compared with qpdf's deciphered copy; clear-text metadata; AES-256 refused;
// fresh AES IVs; file identifiers of other lengths than 16 bytes; and the encrypted files
// of the shared corpus. Skipped without qpdf.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>

#include "pdf/cos/document.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/io/file.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/corpus/oraclecache.h"
#include "tests/pdf/cos/documenttestutil.h"

namespace Velmora::Mosk::COS::Testing {
namespace {

using Velmora::Testing::HaveTool;
using Velmora::Testing::ReadFile;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

namespace fs = std::filesystem;

// Strings of every kind of place: the information dictionary, an annotation, a /Filespec
// dictionary and the dictionary of an embedded file; a content stream, XMP metadata and
// an embedded file.
std::string SourcePdf(const std::string& trailerExtra = "") {
  // The numbers given to Add are the ones the references in the texts use, and each /Length is
  // written by hand: whoever changes a stream's text must change its length too.
  PdfBuilder builder;
  builder.header = "%PDF-1.7\n";
  builder.Add(1,
              "<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R /Names << /EmbeddedFiles << /Names "
              "[(file.txt) 7 0 R] >> >> >>");
  builder.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [9 0 R] >>");
  // 37 counts the 35 characters of the operators and both newlines behind them.
  builder.Add(4, "<< /Length 37 >>\nstream\nBT /F1 12 Tf 20 20 Td (Hello) Tj ET\n\nendstream");
  builder.Add(5,
              "<< /Type /Metadata /Subtype /XML /Length 38 >>\nstream\n<x:xmpmeta "
              "xmlns:x=\"adobe:ns:meta/\"/>\nendstream");
  // Mixes the forms a string can take: escaped parentheses and backslash, hexadecimal digits, and
  // strings inside an array. The 3 among them is no string and must come through unchanged.
  builder.Add(6, "<< /Title (Secret \\(title\\) \\\\ here) /Author <FEFF00C4> /Keywords [(one) (two) 3] >>");
  builder.Add(7, "<< /Type /Filespec /F (file.txt) /UF (file.txt) /EF << /F 8 0 R >> >>");
  builder.Add(8,
              "<< /Type /EmbeddedFile /Params << /Size 11 /ModDate (D:20240101000000Z) >> /Length 11 "
              ">>\nstream\nhello world\nendstream");
  builder.Add(9, "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /Contents (A note) >>");
  // The trailer names object 6 as the information dictionary; the identifier test passes its /ID
  // through trailerExtra.
  builder.trailerExtra = "/Info 6 0 R " + trailerExtra;
  return builder.Build();
}

// One way of encrypting source.pdf. The name also becomes part of the test's name and of its file
// names, so it must be unique.
struct Variant {
  const char* name;
  const char* options;  // qpdf options: the key length and what follows it
  // True when the XMP metadata is expected to stand unenciphered in the encrypted file.
  bool clearMetadata = false;
  // By default no object streams are made, so each string is enciphered by itself; one variant
  // asks for them to cover objects packed together.
  const char* layout = "--object-streams=disable";
};

// googletest finds this by the argument's type and prints the name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.name; }

// One folder for the files of this program, removed at its end.
const fs::path& Folder() {
  // Made on the first call and shared from then on; the path is empty if the folder could not be
  // created.
  static const fs::path folder = [] {
    // mkdtemp writes the chosen letters over the Xs, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quarlin-crypt-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    const fs::path path = made ? fs::path(made) : fs::path();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // qpdf reads it.
    if (!path.empty()) std::ofstream(path / "source.pdf", std::ios::binary) << SourcePdf();
    return path;
  }();
  return folder;
}

// googletest calls TearDown once after all tests have run, when no test needs the files any more.
class FolderCleanup : public ::testing::Environment {
 public:
  void TearDown() override {
    // With an error code passed in, a folder that cannot be removed does not throw at the end of
    // the run.
    std::error_code ignored;
    // If no test has used the folder, the call to Folder() creates it here and it is removed at
    // once.
    if (!Folder().empty()) fs::remove_all(Folder(), ignored);
  }
};
// Runs before main and so registers the clean-up before the tests start. googletest takes
// ownership of the object, which must not be deleted here.
const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new FolderCleanup);

// source.pdf encrypted by qpdf for the passwords "user" and "owner"; empty on failure.
fs::path Encrypt(const std::string& name, const std::string& options,
                 const std::string& layout = "--object-streams=disable") {
  // A second call with the same name overwrites the first file, so each caller uses its own.
  const fs::path file = Folder() / (name + ".pdf");
  int status = -1;
  // qpdf refuses RC4 without --allow-weak-crypto, and --stream-data=preserve keeps it from
  // recompressing streams, whose bytes the tests compare.
  RunCommand("qpdf --allow-weak-crypto --stream-data=preserve " + layout + " --encrypt user owner " +
                 options + " -- " + ShellQuote(Folder() / "source.pdf") + " " + ShellQuote(file),
             &status);
  // Any status other than 0 counts as failure, even the one qpdf gives for mere warnings.
  return status == 0 ? file : fs::path();
}

// Opens a file for reading, with a null handler for files that are expected to be clear. A failure
// comes as an exception, which the callers turn into an Error with ErrorOf.
std::unique_ptr<Document> OpenFile(const fs::path& file, std::shared_ptr<SecurityHandler> handler) {
  auto stream = std::make_shared<IO::File>(String(file.string()), false, true);
  return std::make_unique<Document>(DocumentOptions{}, stream, false, std::move(handler), 0);
}

// Encrypts the source afresh for each variant before the test body runs.
class EncryptedDocuments : public DocumentTest, public ::testing::WithParamInterface<Variant> {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    // A skip in SetUp also keeps the test body from running, so file_ is never used unset.
    if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    file_ = Encrypt(GetParam().name, GetParam().options, GetParam().layout);
    ASSERT_FALSE(file_.empty()) << "qpdf could not encrypt";
  }

  fs::path file_;
};

TEST_P(EncryptedDocuments, OpenWithEitherPasswordAndReadWhatQpdfDeciphers) {
  // qpdf's own deciphered copy is the reference: it is opened without a handler and compared
  // object by object.
  const fs::path clear = Folder() / (std::string(GetParam().name) + "_clear.pdf");
  int status = -1;
  RunCommand(
      "qpdf --password=user --decrypt --stream-data=preserve " + ShellQuote(file_) + " " + ShellQuote(clear),
      &status);
  ASSERT_EQ(status, 0);
  const auto reference = OpenFile(clear, nullptr);
  ASSERT_FALSE(reference->IsEncrypted());
  Document::ObjectIdList expected;
  reference->GetIndirectObjectList(expected);

  const std::string shown = RunCommand("qpdf --password=user --show-encryption " + ShellQuote(file_));
  // The number starts four characters further on, behind "P = ", and stoi stops at the first
  // character that is no digit.
  const std::size_t p = shown.find("P = ");
  ASSERT_NE(p, std::string::npos);
  const std::int32_t permissions = std::stoi(shown.substr(p + 4));
  // -4 is what the owner is given below. If the user had the same value, the check could not tell
  // the two passwords apart.
  ASSERT_NE(permissions, -4);

  for (const char* password : {"user", "owner"}) {
    SCOPED_TRACE(password);
    const auto handler = std::make_shared<StandardSecurityHandler>(password);
    const auto document = OpenFile(file_, handler);
    ASSERT_TRUE(document->IsEncrypted());
    const bool owner = std::string(password) == "owner";
    EXPECT_EQ(handler->IsOwnerAuthenticated(), owner);
    // The owner gets full permissions whatever the file restricts, while the user gets the value
    // qpdf reads from the file.
    EXPECT_EQ(handler->GetPermissions(), owner ? -4 : permissions);

    Document::ObjectIdList ids;
    document->GetIndirectObjectList(ids);
    // The loop below reads the same number from both documents, which is only meaningful when both
    // hold the same objects.
    ASSERT_EQ(ids, expected);
    // Makes sure the comparison really met the metadata stream, the one object that may be left
    // unenciphered.
    bool sawMetadata = false;
    for (const auto& [number, generation] : ids) {
      SCOPED_TRACE("object " + std::to_string(number));
      const auto n = static_cast<std::int64_t>(number);
      const ObjectPtr object = document->ReadIndirectObjectOrDefault(n, generation);
      const ObjectPtr plain = reference->ReadIndirectObjectOrDefault(n, generation);
      EXPECT_EQ(Describe(*object, true), Describe(*plain, true));
      if (object->IsStream()) {
        const ObjectPtr type = object->GetDictionary().Get("Type");
        sawMetadata = sawMetadata || (type && type->IsName("Metadata"));
      }
    }
    EXPECT_TRUE(sawMetadata);
  }

  const Error wrong = ErrorOf([&] { OpenFile(file_, std::make_shared<StandardSecurityHandler>("guess")); });
  EXPECT_EQ(wrong.GetCode(), ERR_PDF_WRONG_PASSWORD);
  EXPECT_EQ(wrong.GetSecondaryCode(), 0);
  // Without any handler the error is a different one, so a caller can tell a missing handler from
  // a wrong password.
  const Error none = ErrorOf([&] { OpenFile(file_, nullptr); });
  EXPECT_EQ(none.GetCode(), ERR_PDF_NO_SEC_HANDLER);

  // The XMP stands in the file's bytes in the clear exactly when the file says so.
  EXPECT_EQ(ReadFile(file_).find("<x:xmpmeta") != std::string::npos, GetParam().clearMetadata);
}

// Every option string forbids something, because the test requires the user's permissions to
// differ from -4. The function at the end builds the test names, in which googletest allows only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Qpdf, EncryptedDocuments,
                         ::testing::Values(Variant{"rc4_40", "40 --print=n --modify=n"},
                                           Variant{"rc4_128", "128 --use-aes=n --print=none --modify=none"},
                                           Variant{"aes_128", "128 --use-aes=y --print=none --modify=none"},
                                           Variant{"aes_128_object_streams", "128 --use-aes=y --extract=n",
                                                   false, "--object-streams=generate"},
                                           Variant{"aes_128_clear_metadata",
                                                   "128 --use-aes=y --cleartext-metadata --annotate=n", true},
                                           Variant{"rc4_128_crypt_filters",
                                                   "128 --use-aes=n --force-V4 --print=low"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Files whose /ID strings are not 16 bytes long: the first string goes whole into the file
// key. qpdf keeps the first identifier of the file it encrypts and makes a new 16-byte
// second one, which the test then replaces by one as long as the first (the second takes
// no part in the key).
struct IdRevision {
  const char* name;
  const char* options;
};

void PrintTo(const IdRevision& revision, std::ostream* out) { *out << revision.name; }

// Only checks for qpdf here; the test makes its own files for each length and password.
class FileIdentifierLengths : public DocumentTest, public ::testing::WithParamInterface<IdRevision> {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  }
};

// Gives two lower-case digits for each byte, 0xA0 becoming "a0", the form in which the test looks
// for the identifier in qpdf's output.
std::string Hex(const String& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    // Without the cast a byte from 0x80 up could be negative and index in front of the table.
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

TEST_P(FileIdentifierLengths, OpenDecipherAndSaveIncrementally) {
  // One length below 16 bytes and two above it, so that both cutting off and padding to 16 would
  // show.
  for (const std::size_t length : {8u, 36u, 64u}) {
    for (const std::string user : {"", "user"}) {
      const std::string name =
          std::string(GetParam().name) + "_id" + std::to_string(length) + (user.empty() ? "_empty" : "_user");
      SCOPED_TRACE(name);
      String id0, id1;
      for (std::size_t i = 0; i < length; ++i) {
        // Runs from 0xA0 to 0xC4 and starts over after 37 bytes, so the bytes are all outside
        // ASCII.
        id0 += static_cast<char>(0xA0 + i % 37);
        // The cast keeps the low eight bits: at i = 37 the sum is 260 and the byte is 4.
        id1 += static_cast<char>(i * 7 + 1);
      }
      const fs::path source = Folder() / (name + "_source.pdf");
      Velmora::Testing::WriteFile(source, SourcePdf("/ID [<" + Hex(id0) + "> <" + Hex(id1) + ">]"));
      const fs::path file = Folder() / (name + ".pdf");
      int status = -1;
      RunCommand("qpdf --allow-weak-crypto --stream-data=preserve --object-streams=disable --encrypt " +
                     ShellQuote(user) + " owner " + GetParam().options + " -- " + ShellQuote(source) + " " +
                     ShellQuote(file),
                 &status);
      ASSERT_EQ(status, 0);
      std::string bytes = ReadFile(file);
      // Contains the whole first identifier, so finding it also proves that qpdf neither shortened
      // nor replaced it.
      const std::string idStart = "/ID [<" + Hex(id0) + "><";
      const std::size_t second = bytes.find(idStart);
      ASSERT_NE(second, std::string::npos) << "qpdf did not keep the first identifier";
      const std::size_t from = second + idStart.size();
      // Replaces the digits up to the closing bracket: 32 of them give way to 16, 72 or 128. The
      // length of the file changes, but the trailer stands behind the objects and the
      // cross-reference table, so their offsets remain right.
      bytes.replace(from, bytes.find('>', from) - from, Hex(id1));
      Velmora::Testing::WriteFile(file, bytes);

      const fs::path clear = Folder() / (name + "_clear.pdf");
      // The clear copy is made after the replacement, so qpdf itself confirms that the changed
      // file can still be deciphered.
      RunCommand("qpdf --password=owner --decrypt --stream-data=preserve " + ShellQuote(file) + " " +
                     ShellQuote(clear),
                 &status);
      ASSERT_EQ(status, 0);
      const auto reference = OpenFile(clear, nullptr);
      Document::ObjectIdList expected;
      reference->GetIndirectObjectList(expected);

      // With an empty user password the first round opens the file as a reader who gives no
      // password would.
      for (const std::string& password : {user, std::string("owner")}) {
        SCOPED_TRACE("password \"" + password + "\"");
        const auto document =
            OpenFile(file, std::make_shared<StandardSecurityHandler>(String(password.c_str())));
        // The identifiers must come back whole, at their own length and in the right order.
        EXPECT_EQ(document->GetFirstId(), id0);
        EXPECT_EQ(document->GetSecondId(), id1);
        Document::ObjectIdList ids;
        document->GetIndirectObjectList(ids);
        ASSERT_EQ(ids, expected);
        for (const auto& [number, generation] : ids) {
          SCOPED_TRACE("object " + std::to_string(number));
          const auto n = static_cast<std::int64_t>(number);
          EXPECT_EQ(Describe(*document->ReadIndirectObjectOrDefault(n, generation), true),
                    Describe(*reference->ReadIndirectObjectOrDefault(n, generation), true));
        }
      }
      // This holds for the empty user password as well: a wrong password must not fall back to it.
      EXPECT_EQ(
          ErrorOf([&] { OpenFile(file, std::make_shared<StandardSecurityHandler>("guess")); }).GetCode(),
          ERR_PDF_WRONG_PASSWORD);

      // An incremental update keeps the identifiers and enciphers with the same key.
      const fs::path updated = Folder() / (name + "_updated.pdf");
      // The update works on a copy.
      fs::copy_file(file, updated, fs::copy_options::overwrite_existing);
      std::uint64_t infoNumber = 0;
      {
        // Opened separately from OpenFile because this stream is also written to; its last
        // argument is false here and true there.
        auto stream = std::make_shared<IO::File>(String(updated.string()), false, false);
        Document document(DocumentOptions{}, stream, false,
                          std::make_shared<StandardSecurityHandler>(String(user.c_str())), 0);
        // The dictionary arrives deciphered, so the title is replaced by clear text and the
        // enciphering is left to the writing.
        ObjectPtr info = document.ReadIndirectObjectOrDefault(
            static_cast<std::int64_t>(document.GetInfoNumber()), document.GetInfoGeneration());
        info->GetDictionary().Set("Title", Object::NewString("Changed title"));
        // Written under its old number and generation, so the trailer's reference to it still
        // holds.
        document.WriteIndirectObject(document.GetInfoNumber(), document.GetInfoGeneration(), *info);
        ASSERT_TRUE(document.Finalize());
        // Kept for the qpdf command below, which runs when the document is gone. The block ends
        // first so that document and stream are destroyed before another program reads the file.
        infoNumber = document.GetInfoNumber();
      }
      const std::string check =
          RunCommand("qpdf --password=" + ShellQuote(user) + " --check " + ShellQuote(updated), &status);
      EXPECT_EQ(status, 0) << check;
      const std::string shown =
          RunCommand("qpdf --password=" + ShellQuote(user) + " --show-object=" + std::to_string(infoNumber) +
                     " " + ShellQuote(updated));
      // qpdf can show the title in the clear only if it was enciphered with the key that qpdf
      // derives from the password and the unchanged first identifier.
      EXPECT_NE(shown.find("(Changed title)"), std::string::npos) << shown;
      const auto reopened =
          OpenFile(updated, std::make_shared<StandardSecurityHandler>(String(user.c_str())));
      EXPECT_EQ(reopened->GetFirstId(), id0);
    }
  }
}

// Covers revisions 2, 3 and 4 of the standard handler, each of which takes the first identifier
// into its key.
INSTANTIATE_TEST_SUITE_P(Qpdf, FileIdentifierLengths,
                         ::testing::Values(IdRevision{"r2_rc4_40", "40"},
                                           IdRevision{"r3_rc4_128", "128 --use-aes=n"},
                                           IdRevision{"r4_aes_128", "128 --use-aes=y"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentTest, Aes256FilesAreRefusedClearly) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const fs::path file = Encrypt("aes_256", "256");
  ASSERT_FALSE(file.empty());
  // Both passwords are correct, so the refusal must come from the method and not from the password
  // check.
  for (const char* password : {"user", "owner"}) {
    const Error error = ErrorOf([&] { OpenFile(file, std::make_shared<StandardSecurityHandler>(password)); });
    // A method the library lacks, not a damaged file.
    EXPECT_EQ(error.GetCode(), ERR_PDF_INCOMPATIBLE_SEC_HANDLER);
    EXPECT_NE(error.GetDescription().find("AES-256"), std::string::npos) << error.ToString();
  }
}

TEST_F(DocumentTest, EveryAesEncryptionTakesAFreshIv) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const fs::path file = Encrypt("aes_iv", "128 --use-aes=y");
  ASSERT_FALSE(file.empty());
  const auto document = OpenFile(file, std::make_shared<StandardSecurityHandler>("owner"));
  ASSERT_TRUE(document->HasInfo());
  const std::uint64_t number = document->GetInfoNumber();
  const ObjectPtr original =
      document->ReadIndirectObjectOrDefault(static_cast<std::int64_t>(number), document->GetInfoGeneration());
  ASSERT_TRUE(original->IsDictionary());
  // Both copies are enciphered under the same object number and so with the same key; only the
  // initialisation vector can make the results differ.
  ObjectPtr first = original->Clone(), second = original->Clone();
  document->EncryptObjectData(*first, number, 0);
  document->EncryptObjectData(*second, number, 0);
  const String a = first->GetDictionary().Get("Title")->GetText();
  const String b = second->GetDictionary().Get("Title")->GetText();
  // An AES string is a vector of 16 bytes followed by at least one block of 16, hence 32. The
  // title has 21 bytes, which are padded to 32 and make 48 with the vector.
  ASSERT_GE(a.size(), 32u);
  ASSERT_GE(b.size(), 32u);
  // Compares the vectors alone, the first 16 bytes of each string.
  EXPECT_NE(a.substr(0, 16), b.substr(0, 16));
  // Both must return to the original text although their vectors differ, since each string carries
  // its own.
  document->DecryptObjectData(*first, number, 0);
  document->DecryptObjectData(*second, number, 0);
  EXPECT_EQ(Describe(*first), Describe(*original));
  EXPECT_EQ(Describe(*second), Describe(*original));
}

// The encrypted files of the shared corpus, with the user passwords its sources give: the
// revision 2 to 4 ones open and read as qpdf reads them; the AES-256 ones fail cleanly.
// qpdf rebuilds issue15893_reduced.pdf without its Encrypt entry and so shows its streams
// still enciphered: there the page text itself is the check.
QUARLIN_CORPUS_CHECK_F(DocumentTest, EncryptedCorpusFiles, "encrypted") {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  // The passwords are given as bytes, with one that is not plain ASCII written in UTF-8. A file
  // with opens set to false must end in an error even with its password.
  const struct {
    const char* file;
    const char* password;
    bool opens;
    const char* text = nullptr;  // in a content stream, where qpdf is no oracle
  } files[] = {
      {"bug1782186.pdf", "Hello", true},
      {"issue3371.pdf", "ELXRTQWS", true},
      {"issue15893_reduced.pdf", "test", true, "(Issue 15893 - password) Tj"},
      {"issue6010_1.pdf", "abc", false},
      {"issue21579.pdf", "p\xC3\xA4sswort", false},
      {"saslprep-r6.pdf", "", false},
  };
  const auto* f = std::find_if(std::begin(files), std::end(files), [&](const auto& e) { return file.Name() == e.file; });
  // The check runs for every encrypted file of the corpus, and one that is not in the list passes
  // without being opened or tallied.
  if (f == std::end(files)) return;  // no password known for it
  Velmora::Testing::CorpusTally("listed");
  const fs::path& path = file.Path();
  SCOPED_TRACE(f->file);
  std::unique_ptr<Document> document;
  // If opening throws, document stays null; the two checks of the error below return before it
  // could be used.
  const Error error =
      ErrorOf([&] { document = OpenFile(path, std::make_shared<StandardSecurityHandler>(f->password)); });
  if (!f->opens) {
    // Any error code will do here, as the files may be refused for different reasons.
    EXPECT_NE(error.GetCode(), 0);
    return;
  }
  ASSERT_EQ(error.GetCode(), 0) << error.ToString();
  EXPECT_TRUE(document->IsEncrypted());

  // Each stream's data, deciphered but not decoded, as qpdf shows it; and it decodes.
  Document::ObjectIdList ids;
  document->GetIndirectObjectList(ids);
  std::size_t streams = 0;
  bool sawText = false;
  for (const auto& [number, generation] : ids) {
    SCOPED_TRACE("object " + std::to_string(number));
    const ObjectPtr object = document->ReadIndirectObjectOrDefault(static_cast<std::int64_t>(number), generation);
    if (!object->IsStream()) continue;
    ++streams;
    if (f->text) {
      // It is enough for one stream to contain the text. The search is in the deciphered but
      // undecoded data, so it finds only text that is stored without a filter.
      sawText = sawText || object->GetStreamData().find(f->text) != String::npos;
      continue;
    }
    // Number and generation are part of the command's text, so each stream has its own cache
    // entry.
    const std::string expected = Velmora::Testing::CachedOracle(
        file,
        "qpdf --password=" + std::string(f->password) + " --show-object=" + std::to_string(number) + "," +
            std::to_string(generation) + " --raw-stream-data " + ShellQuote(path),
        {"qpdf"});
    EXPECT_EQ(Escaped(object->GetStreamData()), Escaped(expected));
    // Comes after the comparison, which needs the data before any decoding.
    EXPECT_EQ(ErrorOf([&] { document->DecodeIndirectObject(*object); }).GetCode(), 0);
  }
  // A file in which no stream was recognised would otherwise pass without a single comparison.
  EXPECT_GT(streams, 0u);
  // For a file with no text given, sawText stays false and the two sides agree.
  EXPECT_EQ(sawText, f->text != nullptr);
}

}  // namespace
}  // namespace Velmora::Mosk::COS::Testing
