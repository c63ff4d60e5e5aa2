// Saving encrypted documents through the typed-object store: incremental updates of files
// qpdf encrypted with RC4 and AES, opened with the user password; a copy saved into a new
// file; metadata kept in the clear; and the whole-file rewrite when the security handler
// for saving changes: a clear file to a new handler, an encrypted one to another handler or
// to none; and an image with its opacity inside its JPEG 2000 data, saved both ways. qpdf and
// poppler are the oracles; skipped without them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf/cos/document.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/io/file.h"
#include "pdf/typed/dictionarygeneric.h"
#include "pdf/typed/document.h"
#include "pdf/typed/startup.h"
#include "pdf/typed/stub.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/cos/filters/imagetestsupport.h"
#include "tests/pdf/cos/readerwriter_testutil.h"
#include "tests/pdf/io/scratchfolder.h"
#include "tests/pdf/typed/storefiles.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::Shell;

namespace fs = std::filesystem;
using COS::Testing::Describe;
using COS::Testing::ErrorOf;
using Handler = std::shared_ptr<COS::SecurityHandler>;

using Velmora::Testing::HaveTool;
using Velmora::Testing::ReadFile;
using Velmora::Testing::ShellQuote;

bool HaveQpdfAndPdftoppm() { return HaveTool("qpdf") && HaveTool("pdftoppm"); }

// Takes the user or the owner password alike. Each call makes a new handler, so no two openings of
// a file in these tests share one.
Handler Password(const char* password) { return std::make_shared<COS::StandardSecurityHandler>(password); }

// `qpdf --check`, with the password when one is given: true when it exits cleanly and finds
// no error.
::testing::AssertionResult QpdfCheckIsClean(const fs::path& pdf, const std::string& password = {}) {
  int status = -1;
  const std::string out =
      Shell("qpdf " + (password.empty() ? "" : "--password=" + password + " ") + "--check " + ShellQuote(pdf),
            &status);
  // Both conditions are needed. qpdf also exits non-zero, with 3, when it only has warnings, so a
  // file that qpdf merely repaired or grumbled about does not pass either.
  if (status == 0 && out.find("No syntax or stream encoding errors") != std::string::npos)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "qpdf --check exit " << status << ":\n" << out;
}

// Runs a save; its error record, if any, as a failure.
template <class F>
::testing::AssertionResult Saves(F&& save) {
  // ErrorOf runs the callable and hands back its error record, so a failed save reaches the
  // ASSERT_TRUE around it as a message with the error's text. The callers' lambdas capture by
  // reference and run before this returns.
  const Error error = ErrorOf(save);
  if (error.IsEmpty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << error.ToString();
}

// Page 1 at 72 dpi as poppler draws it, opened with `password`.
std::string Render(const fs::path& pdf, const fs::path& prefix, const std::string& password) {
  Shell("pdftoppm " + (password.empty() ? "" : "-upw " + password + " ") + "-r 72 -f 1 -l 1 " +
        ShellQuote(pdf) + " " + ShellQuote(prefix));
  for (const auto& entry : fs::directory_iterator(prefix.parent_path())) {
    const std::string name = entry.path().filename().string();
    // pdftoppm appends a hyphen and the page number, padded with zeros to suit the page count, so
    // the name is matched by its start. rfind from position 0 can match only there. The hyphen
    // keeps the PDF itself out: for the prefix "opacity-by-hand", "opacity-by-hand.pdf" does not
    // match but "opacity-by-hand-1.ppm" does.
    if (name.rfind(prefix.filename().string() + "-", 0) == 0) return ReadFile(entry.path());
  }
  // Nothing was drawn. Two failed drawings would compare equal, so each test first asserts that
  // its reference picture is not empty.
  return {};
}

// Every object of a file as this library reads it with `handler`: deciphered, stream data
// decoded where the filters allow, the /Producer this library stamps on the information
// dictionary and the /Version it puts into the catalog left out.
using Objects = std::map<std::pair<std::uint64_t, std::uint16_t>, std::string>;

Objects ReadAll(const fs::path& pdf, Handler handler) {
  COS::Document file(COS::DocumentOptions{}, std::make_shared<IO::File>(pdf.string(), false, true), false,
                     std::move(handler), 0);
  // A cross-reference table that had to be reconstructed counts as a failure even if every object
  // can then be read: the saved file must be sound as written. Being an EXPECT, it lets the
  // reading go on, so the differences are reported too.
  EXPECT_FALSE(file.WasRebuilt()) << pdf;
  COS::Document::ObjectIdList ids;
  file.GetIndirectObjectList(ids);
  Objects out;
  for (const auto& [number, generation] : ids) {
    COS::ObjectPtr value =
        file.ReadIndirectObjectOrDefault(static_cast<std::int64_t>(number), generation)->Clone();
    if (value->IsStream()) {
      // Decoding works on a second clone, which replaces the value only when it succeeds. A stream
      // whose filters cannot be undone is therefore compared by its deciphered but still encoded
      // data, not by a half-decoded state.
      COS::ObjectPtr decoded = value->Clone();
      if (ErrorOf([&] { file.DecodeIndirectObject(*decoded); }).IsEmpty()) value = decoded;
    }
    // The two entries are dropped from every reading, the source's as well as the result's, so a
    // source that already has a /Producer or /Version does not show up as a difference.
    if (number == file.GetInfoNumber() && value->IsDictionary()) value->GetDictionary().Remove("Producer");
    if (number == file.GetRootNumber() && value->IsDictionary()) value->GetDictionary().Remove("Version");
    out[{number, generation}] = Describe(*value, true);
  }
  return out;
}

// Where two readings of a file differ, one line each.
std::string Differences(const Objects& expected, const Objects& actual) {
  // An empty result means that both readings hold the same objects under the same numbers and
  // generations, which is why callers compare it with "". The first pass finds missing and changed
  // objects, the second those that only the actual reading has.
  std::string out;
  for (const auto& [id, text] : expected) {
    const auto found = actual.find(id);
    if (found == actual.end()) {
      out += "missing " + std::to_string(id.first) + "\n";
    } else if (found->second != text) {
      // The whole texts are compared but only 200 characters of each are printed. Two excerpts
      // that look alike mean that the difference lies further on.
      out += "differs " + std::to_string(id.first) + ": " + text.substr(0, 200) + " | " +
             found->second.substr(0, 200) + "\n";
    }
  }
  for (const auto& [id, text] : actual)
    if (!expected.count(id)) out += "extra " + std::to_string(id.first) + "\n";
  return out;
}

// One way for qpdf to encrypt the source. An entry that gives only a name and options keeps the
// defaults below: no object streams and a classic cross-reference table.
struct Variant {
  const char* name;
  const char* options;  // qpdf's key length and what follows it
  const char* layout = "--object-streams=disable";
  bool xrefStream = false;  // the file ends in a cross-reference stream
};

// GoogleTest finds this overload through the type's namespace and prints the name as the
// parameter's value. Without it a failure would show the struct's raw bytes.
void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.name; }

// Starts and stops the typed-object library around each test and supplies the steps the tests
// share: encrypting a fixture with qpdf, opening it, and editing its title and its first page's
// content. The edits go through the store's handles, while the page tree is walked on the file
// structure beneath.
class SaveCryptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveQpdfAndPdftoppm()) GTEST_SKIP() << "qpdf or pdftoppm missing";
    ASSERT_TRUE(Initialize(scratch_.Slash()).IsEmpty());
    // Reached only when the tools are there and Initialize succeeded, since GTEST_SKIP and
    // ASSERT_TRUE both return early. GoogleTest runs TearDown even after a skip, so the flag keeps
    // it from shutting down a library that was not started.
    started_ = true;
  }
  void TearDown() override {
    if (started_) {
      EXPECT_TRUE(UnInitialize().IsEmpty());
    }
  }

  // The committed files are only read: tests save into copies or into files that qpdf derives from
  // them, both in the scratch folder.
  fs::path Fixture(const std::string& name) const {
    return fs::path(QUARLIN_TEST_DATA_DIR) / "parser" / name;
  }

  // `source` encrypted by qpdf for the passwords "user" and "owner".
  fs::path Encrypt(const fs::path& source, const std::string& name, const std::string& options,
                   const std::string& layout) {
    const fs::path file = files_.Path() / (name + ".pdf");
    int status = -1;
    const std::string out =
        Shell("qpdf --allow-weak-crypto --stream-data=preserve " + layout + " --encrypt user owner " +
                  options + " -- " + ShellQuote(source) + " " + ShellQuote(file),
              &status);
    EXPECT_EQ(status, 0) << out;
    return file;
  }

  static std::unique_ptr<Document> OpenFile(const fs::path& path, Handler handler) {
    return std::make_unique<Document>(std::make_shared<IO::File>(path.string(), false, false),
                                      std::move(handler), nullptr, 10);
  }
  // The document must have an information dictionary, and its object must have generation 0,
  // because only the number is taken from the trailer's reference. The tests compare under
  // generation 0 for the same reason.
  static SwapablePtr<Dictionary_Generic> Info(Document& doc) {
    return SwapablePtr<Dictionary_Generic>(doc.GetObjectPtr(doc.GetInfoPtr().GetObjNum(), 0));
  }
  static void SetTitle(Document& doc, std::string_view title) {
    SwapablePtr<Dictionary_Generic> info = Info(doc);
    // The handle is made writable before anything is changed through it; every edit in these tests
    // keeps this order.
    info.MakeWritable();
    info->GetUnmodelledKeys().GetEntries().Set("Title", COS::Object::NewString(title));
  }
  // The number of page 1's content stream.
  static std::int64_t FirstContents(Document& doc) {
    // Follows the first kid from the catalog's /Pages down to a /Type /Page. With /Pages 2 0 R,
    // /Kids [3 0 R] and /Contents 5 0 R on page 3, the first round reads object 2 and moves on to
    // 3, and the second returns 5. The result is 0 when no page is reached or when /Contents is
    // absent or not a reference.
    COS::Document& file = *doc.GetFileStructure();
    COS::ObjectPtr node = file.ReadIndirectObjectOrDefault(static_cast<std::int64_t>(file.GetRootNumber()),
                                                           file.GetRootGeneration());
    COS::ObjectPtr reference = node->GetDictionary().Get("Pages");
    // The bound ends the walk in a page tree whose kids lead back to an ancestor. An empty or
    // missing /Kids ends it sooner, by leaving the reference null.
    for (int depth = 0; depth < 32 && reference; ++depth) {
      node = file.ReadIndirectObject(reference);
      const COS::ObjectPtr type = node->GetDictionary().Get("Type");
      if (type && type->IsName("Page")) {
        const COS::ObjectPtr contents = node->GetDictionary().Get("Contents");
        return contents && contents->IsReference() ? contents->GetObjectNumber() : 0;
      }
      const COS::ObjectPtr kids = node->GetDictionary().Get("Kids");
      reference = kids && kids->IsArray() && !kids->GetArray().IsEmpty() ? kids->GetArray().Get(0) : nullptr;
    }
    return 0;
  }
  // Changes the Info dictionary's /Title and writes page 1's content stream anew with the
  // data it holds, so that the update holds an enciphered string and an enciphered stream.
  // The number of the content stream.
  static std::int64_t ChangeTitleAndContents(Document& doc, std::string_view title) {
    SetTitle(doc, title);
    const std::int64_t contents = FirstContents(doc);
    EXPECT_NE(contents, 0);
    // The ASSERT macros return void and cannot be used in a function with a result, so the failed
    // EXPECT is followed by an ordinary return.
    if (contents == 0) return 0;
    SwapablePtr<Stub> stream(doc.GetObjectPtr(contents, 0));
    stream.MakeWritable();
    const Mosk::String data = stream->Value->GetStreamData();
    EXPECT_FALSE(data.empty());
    // The data is the same as before, so the page's picture and the object comparison must not
    // change. Only the title may differ after the save.
    stream->Value->SetStreamData(data);
    return contents;
  }

  // Handed to Initialize for the library's own use, while files_ holds the test's PDFs and
  // drawings. TearDown runs before the members are destroyed, so the folder object outlives the
  // library's shutdown.
  QuarlinTest::ScratchFolder scratch_;
  QuarlinTest::ScratchFolder files_;
  bool started_ = false;
};

// ---- Incremental updates of encrypted files ----

class IncrementalCryptSave : public SaveCryptTest, public ::testing::WithParamInterface<Variant> {};

// Takes the bytes, the picture and the objects of the encrypted file first, saves one edit over
// the file, then holds the result against all three. The document lives in an inner scope, so it
// is closed before the file is read again.
TEST_P(IncrementalCryptSave, AppendsAnUpdateEveryReaderDeciphers) {
  const Variant& v = GetParam();
  const fs::path path = Encrypt(Fixture("libreoffice.pdf"), v.name, v.options, v.layout);
  ASSERT_TRUE(QpdfCheckIsClean(path, "user"));
  const std::string before = ReadFile(path);
  const std::string pixels = Render(path, files_.Path() / "before", "user");
  ASSERT_FALSE(pixels.empty());
  Objects expected = ReadAll(path, Password("user"));

  std::int64_t info = 0;
  {
    std::unique_ptr<Document> doc = OpenFile(path, Password("user"));
    ASSERT_TRUE(doc->GetFileStructure()->IsEncrypted());
    info = doc->GetInfoPtr().GetObjNum();
    ASSERT_NE(info, 0);
    ChangeTitleAndContents(*doc, "Saved (encrypted)");
    ASSERT_TRUE(Saves([&] { doc->Save(); }));
  }

  const std::string after = ReadFile(path);
  // An ASSERT because the tail is cut out below: substr throws when its start lies beyond the end,
  // as it would for a file that had become shorter.
  ASSERT_GT(after.size(), before.size());
  EXPECT_EQ(after.compare(0, before.size(), before), 0) << "the original bytes are a prefix";
  const std::string tail = after.substr(before.size());
  // The update names the source's encryption dictionary object again.
  const std::size_t encrypt = before.rfind("/Encrypt ");
  ASSERT_NE(encrypt, std::string::npos);
  // Cuts out the whole reference. In "/Encrypt 12 0 R" the first capital R is the reference's own,
  // 14 characters on, so the length is 14 + 1 = 15. This also works for a file with a
  // cross-reference stream, because that stream's dictionary stands unenciphered in the file.
  const std::string reference = before.substr(encrypt, before.find('R', encrypt) + 1 - encrypt);
  EXPECT_NE(tail.find(reference), std::string::npos) << reference;
  // The update must use the source's kind of cross-reference section: a stream, recognised by its
  // /XRef type, after a stream, and a table after a table.
  EXPECT_EQ(tail.find("/XRef") != std::string::npos, v.xrefStream);
  // The new title does not stand in the clear.
  EXPECT_EQ(tail.find("Saved (encrypted)"), std::string::npos);
  // Balanced parentheses in a literal string may be written bare or with backslashes, so both
  // spellings are searched for.
  EXPECT_EQ(tail.find("Saved \\(encrypted\\)"), std::string::npos);

  EXPECT_TRUE(QpdfCheckIsClean(path, "user"));
  const std::string shown =
      Shell("qpdf --password=user --show-object=" + std::to_string(info) + " " + ShellQuote(path));
  // qpdf prints the string with its inner parentheses escaped, hence the backslashes in the
  // expected text.
  EXPECT_NE(shown.find("(Saved \\(encrypted\\))"), std::string::npos) << shown;
  // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not two whole
  // pictures.
  EXPECT_TRUE(Render(path, files_.Path() / "after", "user") == pixels) << "page 1 differs";

  // Read back with either password, every object is the source's but the changed title.
  for (const char* password : {"user", "owner"}) {
    SCOPED_TRACE(password);
    Objects actual = ReadAll(path, Password(password));
    const auto infoId = std::make_pair(static_cast<std::uint64_t>(info), std::uint16_t{0});
    // The title is checked before the next line overwrites the entry with the source's, which
    // takes the whole information dictionary out of the comparison. If the object is missing, the
    // subscript creates an empty text and this check fails.
    EXPECT_NE(actual[infoId].find("Title=str:Saved (encrypted)"), std::string::npos) << actual[infoId];
    actual[infoId] = expected[infoId];
    EXPECT_EQ(Differences(expected, actual), "");
  }
}

// The names become part of the test names, where GoogleTest allows only letters, digits and
// underscores. The last variant sets xrefStream because objects inside object streams can be
// located only through a cross-reference stream.
INSTANTIATE_TEST_SUITE_P(Qpdf, IncrementalCryptSave,
                         ::testing::Values(Variant{"rc4_40", "40 --print=n --modify=n"},
                                           Variant{"rc4_128", "128 --use-aes=n --print=low"},
                                           Variant{"aes_128", "128 --use-aes=y --extract=n"},
                                           Variant{"aes_128_object_streams", "128 --use-aes=y",
                                                   "--object-streams=generate", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that keeps its metadata in the clear gets the changed XMP in the clear too, and
// its other streams enciphered.
TEST_F(SaveCryptTest, ClearMetadataStaysClearInAnUpdate) {
  const fs::path path = Encrypt(Fixture("objectstreams.pdf"), "clear_metadata",
                                "128 --use-aes=y --cleartext-metadata", "--object-streams=disable");
  const std::string before = ReadFile(path);
  std::int64_t metadata = 0;
  std::string xmp;
  {
    std::unique_ptr<Document> doc = OpenFile(path, Password("user"));
    COS::Document& file = *doc->GetFileStructure();
    const COS::ObjectPtr catalog = file.ReadIndirectObjectOrDefault(
        static_cast<std::int64_t>(file.GetRootNumber()), file.GetRootGeneration());
    const COS::ObjectPtr reference = catalog->GetDictionary().Get("Metadata");
    ASSERT_TRUE(reference && reference->IsReference());
    metadata = reference->GetObjectNumber();
    SwapablePtr<Stub> stream(doc->GetObjectPtr(metadata, 0));
    stream.MakeWritable();
    xmp = ToStdString(stream->Value->GetStreamData());
    const std::size_t end = xmp.find("</x:xmpmeta>");
    ASSERT_NE(end, std::string::npos);
    // The comment goes in just before the closing tag, so the packet stays well-formed XML and the
    // changed text is easy to find again.
    xmp.insert(end, "<!-- changed -->");
    stream->Value->SetStreamData(Mosk::String(xmp));
    // Adds an enciphered string and an enciphered stream to the same update, so clear and
    // enciphered data have to stand side by side in it.
    ChangeTitleAndContents(*doc, "Clear metadata");
    ASSERT_TRUE(Saves([&] { doc->Save(); }));
  }
  const std::string after = ReadFile(path);
  EXPECT_EQ(after.compare(0, before.size(), before), 0);
  EXPECT_TRUE(QpdfCheckIsClean(path, "user"));
  const std::string shown = Shell("qpdf --password=user --show-object=" + std::to_string(metadata) +
                                  " --filtered-stream-data " + ShellQuote(path));
  // The file's encryption dictionary declares the metadata clear, so qpdf does not decipher this
  // stream. Had the save enciphered it, the output would not equal the text that was set.
  EXPECT_EQ(shown, xmp);
  const Objects actual = ReadAll(path, Password("user"));
  EXPECT_NE(actual.at({static_cast<std::uint64_t>(metadata), 0}).find("<!-- changed -->"), std::string::npos);
}

// ---- Copies and rewrites ----

TEST_F(SaveCryptTest, SaveToANewFileKeepsTheEncryption) {
  const fs::path source =
      Encrypt(Fixture("libreoffice.pdf"), "copied", "128 --use-aes=y", "--object-streams=disable");
  const fs::path target = files_.Path() / "copy.pdf";
  const std::string before = ReadFile(source);
  // The report for the source is kept whole and later compared with the copy's, so a change in any
  // setting that qpdf prints is caught without naming the settings here.
  const std::string shownBefore = Shell("qpdf --password=user --show-encryption " + ShellQuote(source));
  Objects expected = ReadAll(source, Password("user"));

  std::unique_ptr<Document> doc = OpenFile(source, Password("user"));
  const std::int64_t info = doc->GetInfoPtr().GetObjNum();
  ChangeTitleAndContents(*doc, "Copied");
  auto out = std::make_shared<IO::File>(target.string(), true, false);
  ASSERT_TRUE(Saves([&] { doc->SaveTo(out); }));
  // After SaveTo the document works on the new file. The file is thus held by both `out` and the
  // document, and both are let go below before the target is read.
  EXPECT_EQ(doc->GetStream(), out);
  out.reset();
  doc.reset();

  EXPECT_TRUE(ReadFile(source) == before) << "the source is left alone";
  const std::string copy = ReadFile(target);
  // The copy is the source's bytes followed by an update, not a rewrite, because the handler for
  // saving was not changed.
  EXPECT_EQ(copy.compare(0, before.size(), before), 0);
  EXPECT_TRUE(QpdfCheckIsClean(target, "user"));
  EXPECT_EQ(Shell("qpdf --password=user --show-encryption " + ShellQuote(target)), shownBefore);
  Objects actual = ReadAll(target, Password("user"));
  const auto infoId = std::make_pair(static_cast<std::uint64_t>(info), std::uint16_t{0});
  EXPECT_NE(actual[infoId].find("Title=str:Copied"), std::string::npos) << actual[infoId];
  actual[infoId] = expected[infoId];
  EXPECT_EQ(Differences(expected, actual), "");
}

// One set of handler settings, with the clear fixture it is applied to and what qpdf must then
// report.
struct NewHandler {
  const char* name;
  const char* fixture;
  std::int32_t keyLengthCode;
  bool encryptStrings;
  const char* shown[3];  // lines qpdf --show-encryption prints for the result
  // poppler refuses files whose strings and streams take different crypt filters
  bool rendered = true;
};

void PrintTo(const NewHandler& h, std::ostream* out) { *out << h.name; }

class RewriteWithNewHandler : public SaveCryptTest, public ::testing::WithParamInterface<NewHandler> {};

// Gives a clear file a handler for saving, so SaveTo writes the whole file anew. A second title
// and a plain Save then check that the document carries on under that handler with an appended
// update.
TEST_P(RewriteWithNewHandler, EnciphersTheWholeFile) {
  const NewHandler& h = GetParam();
  const fs::path source = Fixture(h.fixture);
  const fs::path path = files_.Path() / "clear.pdf";
  // The document is opened on a copy, so the committed fixture cannot be changed by the test.
  fs::copy_file(source, path);
  const fs::path target = files_.Path() / "encrypted.pdf";
  const std::string pixels = Render(source, files_.Path() / "before", "");
  ASSERT_FALSE(pixels.empty());
  Objects expected = ReadAll(source, nullptr);

  std::unique_ptr<Document> doc = OpenFile(path, nullptr);
  const std::int64_t info = doc->GetInfoPtr().GetObjNum();
  ASSERT_NE(info, 0);
  SetTitle(*doc, "Now secret");
  COS::StandardSecurityHandler::CreationSettings settings;
  settings.userPassword = "user";
  settings.ownerPassword = "owner";
  settings.keyLengthCode = h.keyLengthCode;
  settings.encryptStrings = h.encryptStrings;
  // As a 32-bit word this is 0xFFFFF8C4. Counting bits from 1, bits 3 and 12 are set, which allow
  // printing at low and at full quality. Bits 4, 5, 6, 9, 10 and 11, for changing, copying,
  // annotating, filling in, extracting and assembling, are clear.
  settings.permissions = -1852;  // printing only
  const auto handler = std::make_shared<COS::StandardSecurityHandler>("", settings);
  doc->SetSavingSecurityHandler(handler);
  auto out = std::make_shared<IO::File>(target.string(), true, false);
  ASSERT_TRUE(Saves([&] { doc->SaveTo(out); }));
  // The handler for saving has become the document's current one, and the rewrite leaves no undo
  // steps behind.
  EXPECT_EQ(doc->GetSecurityHandler(), handler);
  EXPECT_TRUE(doc->GetFileStructure()->IsEncrypted());
  EXPECT_EQ(doc->GetUndoSteps(), 0u);
  // A later save appends an update under the new handler.
  const std::string rewritten = ReadFile(target);
  SetTitle(*doc, "Still secret");
  ASSERT_TRUE(Saves([&] { doc->Save(); }));
  out.reset();
  doc.reset();

  const std::string bytes = ReadFile(target);
  // The second save only appended: everything the rewrite had written is still there, byte for
  // byte, at the start of the file.
  EXPECT_EQ(bytes.compare(0, rewritten.size(), rewritten), 0);
  EXPECT_EQ(bytes.find("Now secret"), std::string::npos);
  EXPECT_EQ(bytes.find("Still secret"), std::string::npos);
  EXPECT_TRUE(QpdfCheckIsClean(target, "user"));
  EXPECT_TRUE(QpdfCheckIsClean(target, "owner"));
  int status = -1;
  // For this option qpdf exits with 0 when a password is needed, with 2 when the file is not
  // encrypted and with 3 when it opens with the password given, here none. Zero is therefore the
  // only right answer.
  Shell("qpdf --requires-password " + ShellQuote(target), &status);
  EXPECT_EQ(status, 0) << "a password is needed";
  const std::string shown = Shell("qpdf --password=user --show-encryption " + ShellQuote(target));
  for (const char* line : h.shown) EXPECT_NE(shown.find(line), std::string::npos) << line << " in\n" << shown;
  EXPECT_NE(shown.find("P = -1852"), std::string::npos) << shown;
  const std::string title =
      Shell("qpdf --password=owner --show-object=" + std::to_string(info) + " " + ShellQuote(target));
  EXPECT_NE(title.find("(Still secret)"), std::string::npos) << title;
  if (h.rendered) {
    EXPECT_TRUE(Render(target, files_.Path() / "after", "user") == pixels) << "page 1 differs";
  }

  // The rewrite keeps the object numbers.
  Objects actual = ReadAll(target, Password("user"));
  const auto infoId = std::make_pair(static_cast<std::uint64_t>(info), std::uint16_t{0});
  EXPECT_NE(actual[infoId].find("Title=str:Still secret"), std::string::npos) << actual[infoId];
  actual[infoId] = expected[infoId];
  // Objects are matched by number, so one that had been renumbered would be listed twice, as
  // missing and as extra.
  EXPECT_EQ(Differences(expected, actual), "");
  // Without a handler the file must be refused with this very error, not read as if it were clear.
  EXPECT_EQ(ErrorOf([&] { ReadAll(target, nullptr); }).GetCode(), ERR_PDF_NO_SEC_HANDLER);
}

// The same key length code, 13, must give R = 3 for libreoffice.pdf but R = 2 for img2pdf.pdf, so
// the outcome depends on the file as well as on the settings. Leaving the strings clear needs R =
// 4, whose crypt filters treat strings and streams separately; that case is not drawn.
INSTANTIATE_TEST_SUITE_P(
    Handlers, RewriteWithNewHandler,
    ::testing::Values(NewHandler{"rc4_128", "libreoffice.pdf", 13, true, {"R = 3", "", ""}},
                      NewHandler{"rc4_40", "libreoffice.pdf", 1, true, {"R = 3", "", ""}},
                      NewHandler{"rc4_40_pdf13", "img2pdf.pdf", 13, true, {"R = 2", "", ""}},
                      NewHandler{
                          "aes_streams_only",
                          "objectstreams.pdf",
                          13,
                          false,
                          {"R = 4", "stream encryption method: AESv2", "string encryption method: none"},
                          false}),
    [](const auto& info) { return std::string(info.param.name); });

// Three ways to replace the encryption of one source: removed into a new file, removed in place,
// and exchanged for another password in place. Each case starts from its own copy, so no case sees
// what an earlier one wrote.
TEST_F(SaveCryptTest, AnotherHandlerOrNoneRewritesAnEncryptedFile) {
  const fs::path source =
      Encrypt(Fixture("objectstreams.pdf"), "secret", "128 --use-aes=y", "--object-streams=generate");
  const std::string pixels = Render(source, files_.Path() / "before", "user");
  ASSERT_FALSE(pixels.empty());
  Objects expected = ReadAll(source, Password("user"));

  const struct {
    const char* name;
    bool own;              // saved over the own file, else into a new one
    const char* password;  // the new user password, none for a clear result
  } cases[] = {{"plain-new", false, nullptr}, {"plain-own", true, nullptr}, {"fresh-own", true, "fresh"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = files_.Path() / (std::string(c.name) + ".pdf");
    fs::copy_file(source, path);
    const fs::path target = c.own ? path : files_.Path() / (std::string(c.name) + "-out.pdf");
    Handler handler;
    if (c.password) {
      COS::StandardSecurityHandler::CreationSettings settings;
      settings.userPassword = c.password;
      settings.ownerPassword = "fresh owner";
      settings.keyLengthCode = 13;
      handler = std::make_shared<COS::StandardSecurityHandler>("", settings);
    }
    std::unique_ptr<Document> doc = OpenFile(path, Password("user"));
    // A null handler is set on purpose in the two plain cases. It asks for a clear result, whereas
    // not setting one would keep the encryption, as in SaveToANewFileKeepsTheEncryption.
    doc->SetSavingSecurityHandler(handler);
    if (c.own) {
      ASSERT_TRUE(Saves([&] { doc->Save(); }));
    } else {
      ASSERT_TRUE(Saves([&] { doc->SaveTo(std::make_shared<IO::File>(target.string(), true, false)); }));
      EXPECT_TRUE(ReadFile(path) == ReadFile(source));
    }
    EXPECT_EQ(doc->GetSecurityHandler(), handler);
    // Checks the file structure the document holds after the save, so it must already describe the
    // new file and no longer the encrypted source.
    EXPECT_EQ(doc->GetFileStructure()->IsEncrypted(), c.password != nullptr);
    doc.reset();

    const std::string password = c.password ? c.password : "";
    EXPECT_TRUE(QpdfCheckIsClean(target, password));
    const std::string shown =
        Shell("qpdf --password=" + password + " --show-encryption " + ShellQuote(target));
    if (c.password) {
      EXPECT_NE(shown.find("R = 3"), std::string::npos) << shown;
      int status = -1;
      Shell("qpdf --password=user --check " + ShellQuote(target), &status);
      EXPECT_NE(status, 0) << "the old password no longer opens it";
    } else {
      EXPECT_NE(shown.find("File is not encrypted"), std::string::npos) << shown;
    }
    EXPECT_TRUE(Render(target, files_.Path() / c.name, password) == pixels) << "page 1 differs";
    // The encrypted source's deciphered objects are the yardstick in all three cases. Nothing was
    // edited, so the information dictionary needs no exception here.
    EXPECT_EQ(Differences(expected, ReadAll(target, c.password ? Password(c.password) : nullptr)), "");
  }
}

// ---- An image with its opacity inside ----

// A page that draws a JPEG 2000 image holding its opacity (SMaskInData) over a coloured
// square. One opacity sample of the image is changed (so that it cannot keep its JPEG 2000
// data) and it is saved with images taken to Flate: in a copy under the same (no) handler and
// in a rewrite for a new handler, the opacity becomes the image's soft mask, and the page looks
// like the same image given its soft mask by hand (poppler draws the opacity inside JPEG 2000
// data its own way, so the source is no oracle).
TEST_F(SaveCryptTest, AnImageWithOpacityInsideGetsItsSoftMaskInEverySave) {
  const std::string jp2 = ReadFile(fs::path(QUARLIN_TEST_DATA_DIR) / "imagefilters" / "rgba.jp2");
  // On the 80 by 60 page the square covers x 10 to 70 and y 10 to 50, and the image x 5 to 75 and
  // y 5 to 55. The image thus lies over both the square and the white paper around it, and a wrong
  // opacity changes the picture in both places.
  const std::string content = "q 0.1 0.5 0.9 rg 10 10 60 40 re f Q q 70 0 0 50 5 5 cm /Im0 Do Q";
  const auto makePdf = [&](const fs::path& path, const std::string& image, const std::string& mask) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 80 60] /Resources << /XObject << /Im0 4 0 R >> >> "
        "/Contents 5 0 R >>",
        image,
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    // An object's number is its place in the list plus one: the image is 4, and a mask, added
    // last, is 6. The /SMask 6 0 R below and the reads of object 4 rely on this order.
    if (!mask.empty()) objects.push_back(mask);
    std::string pdf = "%PDF-1.7\n";
    std::string xref = "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t i = 0; i < objects.size(); ++i) {
      char line[24];
      // The offset is taken before the object is appended. A classic entry must be exactly 20
      // bytes: 10 digits, a space, 5 digits, a space, "n", a space and a newline. With the
      // terminating null it fits the 24-byte buffer.
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", pdf.size());
      xref += line;
      pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // The right-hand side is built before anything is appended, so pdf.size() in it is still the
    // offset at which the cross-reference table begins, just what startxref needs.
    pdf += xref + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(pdf.size()) + "\n%%EOF\n";
    Velmora::Testing::WriteFile(path, pdf);
  };
  const auto image = [](const std::string& entries, const std::string& data) {
    return "<< /Type /XObject /Subtype /Image /Width 7 /Height 5 " + entries + " /Length " +
           std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  const fs::path source = files_.Path() / "opacity.pdf";
  makePdf(source, image("/SMaskInData 1 /Filter /JPXDecode", jp2), "");
  ASSERT_TRUE(QpdfCheckIsClean(source));
  const std::string rgba = COS::Filter::Testing::RgbaJp2Samples(true);
  std::string opacity;
  // The samples come as red, green, blue and opacity for each pixel, so every fourth byte from
  // index 3 is an opacity: 35 of them for the 7 by 5 image. The first is then set to 0x40, the
  // same change that is made to sample 3 of the document's image below.
  for (std::size_t i = 3; i < rgba.size(); i += 4) opacity += rgba[i];
  opacity[0] = '\x40';
  const fs::path expected = files_.Path() / "opacity-by-hand.pdf";
  makePdf(expected,
          image("/ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 6 0 R",
                COS::Filter::Testing::RgbaJp2Samples(false)),
          image("/ColorSpace /DeviceGray /BitsPerComponent 8", opacity));
  const std::string pixels = Render(expected, files_.Path() / "opacity-by-hand", "");
  ASSERT_FALSE(pixels.empty());

  for (const bool newHandler : {false, true}) {
    SCOPED_TRACE(newHandler ? "rewritten for a new handler" : "copied");
    const std::string name = newHandler ? "opacity-rewritten" : "opacity-copied";
    const fs::path path = files_.Path() / (name + "-source.pdf");
    fs::copy_file(source, path);
    const fs::path target = files_.Path() / (name + ".pdf");
    std::unique_ptr<Document> doc = OpenFile(path, nullptr);
    doc->GetFileStructure()->GetEncodingSettings().imageCompressionMode = 0;
    SwapablePtr<Stub> image(doc->GetObjectPtr(4, 0));
    image.MakeWritable();
    Mosk::String samples = image->Value->GetStreamData();
    // The stream data must be the decoded samples, colours and opacity interleaved. Only then is
    // index 3 the first pixel's opacity, as in the picture made by hand.
    ASSERT_EQ(samples.size(), rgba.size());
    samples[3] = '\x40';
    image->Value->SetStreamData(std::move(samples));
    if (newHandler) {
      COS::StandardSecurityHandler::CreationSettings settings;
      settings.userPassword = "user";
      settings.ownerPassword = "owner";
      settings.keyLengthCode = 13;
      doc->SetSavingSecurityHandler(std::make_shared<COS::StandardSecurityHandler>("", settings));
    }
    ASSERT_TRUE(Saves([&] { doc->SaveTo(std::make_shared<IO::File>(target.string(), true, false)); }));
    doc.reset();

    const std::string password = newHandler ? "user" : "";
    EXPECT_TRUE(QpdfCheckIsClean(target, password));
    EXPECT_TRUE(Render(target, files_.Path() / (name + "-page"), password) == pixels) << "page 1 differs";
    COS::Document file(COS::DocumentOptions{}, std::make_shared<IO::File>(target.string(), false, true),
                       false, newHandler ? Password("user") : nullptr, 0);
    const COS::ObjectPtr written = file.ReadIndirectObjectOrDefault(4, 0);
    ASSERT_TRUE(written->IsStream());
    // SMaskInData has a meaning only for JPEG 2000 data. The image is now Flate and its opacity is
    // in the separate mask, so the entry must be gone.
    EXPECT_FALSE(written->GetDictionary().Contains("SMaskInData"));
    const COS::ObjectPtr filter = written->GetDictionary().Get("Filter");
    EXPECT_TRUE(filter && filter->IsName("FlateDecode"));
    const COS::ObjectPtr mask = written->GetDictionary().Get("SMask");
    // A soft mask is a stream, and a stream can only be an indirect object, so the save has to add
    // a new object for it and refer to it from the image.
    ASSERT_TRUE(mask && mask->IsReference());
    const COS::ObjectPtr maskImage = file.ReadIndirectObject(mask);
    ASSERT_TRUE(maskImage->IsStream());
    EXPECT_TRUE(maskImage->GetDictionary().Get("ColorSpace")->IsName("DeviceGray"));
  }
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
