// Saving the typed-object store and its undo and redo steps: incremental updates of real
// files checked with qpdf and poppler, saving over the own file, and the bookkeeping of
// steps on small hand-made files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "pdf/cos/document.h"
#include "pdf/cos/readerwriter.h"
#include "pdf/io/file.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/snapshotsynchronizer.h"
#include "pdf/typed/dictionarygeneric.h"
#include "pdf/typed/document.h"
#include "pdf/typed/startup.h"
#include "pdf/typed/stub.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/cos/documenttestutil.h"
#include "tests/pdf/errorof.h"
#include "tests/pdf/io/scratchfolder.h"
#include "tests/pdf/typed/storefiles.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::Shell;

namespace fs = std::filesystem;
using COS::Testing::PdfBuilder;

using Velmora::Testing::HaveTool;
using Velmora::Testing::ReadFile;
using Velmora::Testing::ShellQuote;
using Velmora::Testing::WriteFile;

// The tests that draw pages or skip as a whole ask for both programs, while the ones that need
// nothing but the qpdf check ask for it alone.
bool HaveTools() { return HaveTool("qpdf") && HaveTool("pdftoppm"); }

// Writes one object in PDF syntax into a string, so that two objects can be compared as text. The
// writer puts a space after a value, which is why expected texts further down end in one, as in
// "/Mended ".
std::string Text(const COS::Object& value) {
  Mosk::String bytes;
  COS::ReaderWriter writer(std::make_shared<IO::StringBuffer>(&bytes), nullptr, 7, false);
  writer.SetWritePos(0);
  writer.WriteObject(value);
  return ToStdString(bytes);
}

// Page 1 at 72 dpi as poppler draws it.
std::string Render(const fs::path& pdf, const fs::path& prefix) {
  // pdftoppm adds a dash, the page number and an extension to the prefix, and pads the number by
  // the page count. The folder is therefore searched for a name that begins with the prefix and a
  // dash. If nothing was drawn the result is an empty string, which callers must rule out before
  // they compare two renderings.
  Shell("pdftoppm -r 72 -f 1 -l 1 " + ShellQuote(pdf) + " " + ShellQuote(prefix));
  for (const auto& entry : fs::directory_iterator(prefix.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix.filename().string() + "-", 0) == 0) return ReadFile(entry.path());
  }
  return {};
}

using QuarlinTest::CodeOf;

// Stands in for the owner of several documents' steps: it clears nothing and counts how often a
// document asks for it.
class Counting : public SnapshotSynchronizer {
 public:
  void ClearSnapshots() override { ++clears; }
  int clears = 0;
};

// Keeps the library's scratch folder apart from the folder of the test's PDFs. Tests list the
// second folder to prove that a save left no extra file there, so nothing else may be put into it.
class SaveTest : public ::testing::Test {
 protected:
  // The library is started and shut down around each test. Documents are locals of the test body,
  // so they are gone before TearDown runs.
  void SetUp() override { ASSERT_TRUE(Initialize(scratch_.Slash()).IsEmpty()); }
  void TearDown() override { EXPECT_TRUE(UnInitialize().IsEmpty()); }

  // Saves go to a copy, so the shared fixture stays as it is. copy_file throws if the target
  // exists, hence each copy made within a test needs a name of its own.
  fs::path Copy(const std::string& fixture, const std::string& name) {
    const fs::path to = files_.Path() / name;
    fs::copy_file(fs::path(QUARLIN_TEST_DATA_DIR) / "parser" / fixture, to);
    return to;
  }
  // Opens a document on a real file with room for 10 undo steps. Save on a document opened with
  // readOnly fails with ERR_FILE_READ_ONLY, but SaveTo to another stream works.
  static std::unique_ptr<Document> OpenFile(const fs::path& path, bool readOnly = false,
                                            SnapshotSynchronizer* sync = nullptr) {
    return std::make_unique<Document>(std::make_shared<IO::File>(path.string(), false, readOnly), nullptr,
                                      sync, 10);
  }
  // Opens a document held in memory. The depth is the largest number of undo steps kept, and 0
  // turns undo off.
  static std::unique_ptr<Document> Open(std::string_view bytes, SnapshotSynchronizer* sync = nullptr,
                                        std::uint32_t depth = 10) {
    return std::make_unique<Document>(COS::Testing::Bytes(bytes), nullptr, sync, depth);
  }
  static SwapablePtr<Dictionary_Generic> Info(Document& doc) {
    return SwapablePtr<Dictionary_Generic>(doc.GetObjectPtr(doc.GetInfoPtr().GetObjNum(), 0));
  }
  // MakeWritable has to come before the change: it marks the object as modified, so that a save
  // writes it, and records its earlier state in the open undo step. A change made without it would
  // be missed by both.
  static void SetTitle(Document& doc, std::string_view title) {
    SwapablePtr<Dictionary_Generic> info = Info(doc);
    info.MakeWritable();
    info->GetUnmodelledKeys().GetEntries().Set("Title", COS::Object::NewString(title));
  }
  // The default Stub gives access to any object through its plain Value, without a type of its
  // own.
  template <class T = Stub>
  static SwapablePtr<T> Handle(Document& doc, std::int64_t number) {
    return SwapablePtr<T>(doc.GetObjectPtr(number, 0));
  }
  // Reads the object through the document and not straight from the file, so unsaved changes and
  // undone states are seen. A failure comes back as text such as "error 5", which makes a failed
  // comparison show the code instead of ending the test with an exception.
  static std::string ValueOf(Document& doc, std::int64_t number) {
    COS::ObjectPtr value;
    const Error e = doc.GetCOSObject(COS::Object::NewReference(number, 0), value);
    return e.IsEmpty() ? Text(*value) : "error " + std::to_string(e.GetCode());
  }

  QuarlinTest::ScratchFolder scratch_;
  QuarlinTest::ScratchFolder files_;
};

// ---- Real files, with qpdf and poppler as oracles ----

TEST_F(SaveTest, IncrementalSavesOfRealFilesAppendAndReadEverywhere) {
  if (!HaveTools()) GTEST_SKIP() << "qpdf or pdftoppm missing";
  struct Case {
    const char* fixture;
    bool xrefStream;
  } cases[] = {{"libreoffice.pdf", false}, {"ghostscript.pdf", false}, {"objectstreams.pdf", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const fs::path source = fs::path(QUARLIN_TEST_DATA_DIR) / "parser" / c.fixture;
    const fs::path path = Copy(c.fixture, std::string("saved-") + c.fixture);
    const std::string before = ReadFile(path);
    const std::string pixels = Render(source, files_.Path() / (std::string("before-") + c.fixture));
    // Without this check two failed renderings would compare as equal at the end of the loop.
    ASSERT_FALSE(pixels.empty());

    std::int64_t infoNumber = 0;
    {
      // The inner block ends the document's life before the file is read again, so that the checks
      // below see a closed and complete file.
      std::unique_ptr<Document> doc = OpenFile(path);
      infoNumber = doc->GetInfoPtr().GetObjNum();
      doc->TakeSnapshot();
      SetTitle(*doc, "Saved (again)");
      doc->Save();
      // Saving makes the written state the new starting point: the step taken above is dropped and
      // the changed object no longer counts as modified.
      EXPECT_EQ(doc->GetUndoSteps(), 0u);
      EXPECT_EQ(doc->GetRedoSteps(), 0u);
      EXPECT_FALSE(Info(*doc).GetRep()->modified);
    }
    const std::string after = ReadFile(path);
    ASSERT_GT(after.size(), before.size());
    EXPECT_EQ(after.compare(0, before.size(), before), 0) << "the original bytes are a prefix";
    // The new section is of the file's own kind.
    const std::string tail = after.substr(before.size());
    // A file with a cross-reference stream must get another stream, and one with a classic table
    // another table. Only the appended part is searched, since the original bytes hold sections of
    // their own.
    EXPECT_EQ(tail.find("/XRef") != std::string::npos, c.xrefStream);
    EXPECT_EQ(tail.find("xref\r\n") != std::string::npos, !c.xrefStream);

    int status = -1;
    const std::string check = Shell("qpdf --check " + ShellQuote(path), &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
    const std::string shown =
        Shell("qpdf --show-object=" + std::to_string(infoNumber) + " " + ShellQuote(path));
    // The parentheses in the title are escaped inside a PDF string, so the text to look for
    // carries backslashes.
    EXPECT_NE(shown.find("(Saved \\(again\\))"), std::string::npos) << shown;
    // The title is not part of the page, so the first page must come out pixel for pixel as
    // before.
    EXPECT_EQ(Render(path, files_.Path() / (std::string("after-") + c.fixture)), pixels);

    // The library reads its own update back.
    std::unique_ptr<Document> reopened = OpenFile(path, true);
    EXPECT_NE(ValueOf(*reopened, infoNumber).find("(Saved \\(again\\))"), std::string::npos)
        << ValueOf(*reopened, infoNumber);
  }
}

TEST_F(SaveTest, RewritesKeepEveryObjectAroundObjectStreamsAndWriteUnreadableOnesAsNull) {
  // Object streams 5 and 8 hold objects numbered below, between and above their own
  // numbers; object 11 is nested deeper than the parser allows.
  COS::Testing::ObjectStreamFile f;
  // Together with the members below, the objects take the numbers 1 to 11: 5 and 8 are the object
  // streams and 10 is the cross-reference stream. The 300 nested arrays of object 11 are
  // well-formed, but too deep to be read.
  f.direct = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {11, std::string(300, '[') + std::string(300, ']')}};
  f.members = {{5, {{2, "<< /Type /Pages /Kids [] /Count 0 >>"}, {3, "(three)"}, {6, "[6 3 0 R]"}}},
               {8, {{4, "<< /Four 4 >>"}, {7, "<< /Seven 6 0 R >>"}, {9, "9.5"}}}};
  f.xrefNumber = 10;
  const std::string source = f.Build();
  std::unique_ptr<Document> doc = Open(source);
  // 12 is the number after the highest one used above. The list of used numbers further down
  // relies on it.
  ASSERT_EQ(doc->GetFileStructure()->GetInfoNumber(), 12u);
  // Touches every table entry so that each readable object counts as changed. The index is a place
  // in the table, not an object number. Object 11 throws here and is skipped, and the count after
  // the loop proves that it was the one failure.
  for (std::size_t i = 0; i < doc->GetObjectCount(); ++i) {
    SwapablePtr<Stub> handle(doc->GetTableEntry(i));
    try {
      handle.MakeWritable();
    } catch (const Error&) {
    }
  }
  EXPECT_EQ(doc->GetFileStructure()->GetUnreadableObjectCount(), 1u);
  const auto copy = COS::Testing::Bytes("");
  // SaveTo makes its target the document's own stream, so the rewrite that follows starts from the
  // saved copy and not from the source bytes.
  doc->SaveTo(copy);
  const auto rewritten = COS::Testing::Bytes("");
  doc->RewriteTo(rewritten);

  const std::string bytes = ToStdString(rewritten->Bytes());
  COS::Document original(COS::DocumentOptions{}, COS::Testing::Bytes(source), false, nullptr, 0);
  COS::Document output(COS::DocumentOptions{}, COS::Testing::Bytes(bytes), true, nullptr, 0);
  for (const std::int64_t n : {1, 2, 3, 4, 6, 7, 9}) {
    SCOPED_TRACE(n);
    COS::ObjectPtr written = output.ReadIndirectObjectOrDefault(n, 0);
    if (n == 1) written->GetDictionary().Remove("Version");  // the catalog names the version
    EXPECT_EQ(Text(*written), Text(*original.ReadIndirectObjectOrDefault(n, 0)));
  }
  EXPECT_TRUE(output.ReadIndirectObjectOrDefault(11, 0)->IsNull());
  // The rewrite's own object streams and cross-reference stream took numbers of their own.
  const std::vector<std::uint64_t> used = {1, 2, 3, 4, 6, 7, 9, 11, 12};
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(output.GetContainers().empty());
  for (const std::uint64_t n : output.GetContainers()) EXPECT_EQ(std::count(used.begin(), used.end(), n), 0) << n;

  if (HaveTool("qpdf")) {
    const fs::path path = files_.Path() / "rewritten.pdf";
    WriteFile(path, bytes);
    int status = -1;
    const std::string check = Shell("qpdf --check " + ShellQuote(path), &status);
    EXPECT_EQ(status, 0) << check;
  }
}

// Two steps are undone before the save. The first changes the title and adds an object, the second
// changes the catalog and the title again, so undo has to bring back changed objects and take away
// a new one.
TEST_F(SaveTest, UndoToTheFirstSnapshotThenSaveToGivesTheSourceObjects) {
  const fs::path path = Copy("libreoffice.pdf", "undo.pdf");
  const fs::path target = files_.Path() / "undone.pdf";
  std::unique_ptr<Document> doc = OpenFile(path, true);
  const std::int64_t catalog = doc->GetCatalogPtr().GetObjNum();

  doc->TakeSnapshot();
  SetTitle(*doc, "First");
  auto* fresh = new Stub;
  fresh->Value = COS::Object::NewName("Added");
  SwapablePtr<Stub> added(fresh);
  doc->AddNewObject(added);
  doc->TakeSnapshot();
  SwapablePtr<Stub> root = Handle(*doc, catalog);
  root.MakeWritable();
  root->Value->GetDictionary().Set("Extra", COS::Object::NewInteger(1));
  SetTitle(*doc, "Second");
  EXPECT_EQ(doc->GetUndoSteps(), 2u);

  // Undo returns the number of undo steps that are left, here 1 and then 0. With true it also
  // keeps each undone step for redo, which gives the two redo steps checked next.
  EXPECT_EQ(doc->Undo(true), 1u);
  EXPECT_EQ(doc->Undo(true), 0u);
  EXPECT_EQ(doc->GetRedoSteps(), 2u);
  EXPECT_FALSE(doc->GetFileStructure()->HasIndirectObject(static_cast<std::uint64_t>(added.GetObjNum()), 0));

  auto out = std::make_shared<IO::File>(target.string(), true, false);
  doc->SaveTo(out);
  EXPECT_EQ(doc->GetUndoSteps(), 0u);
  EXPECT_EQ(doc->GetRedoSteps(), 0u);
  // After SaveTo the document works on the target. Both the local pointer and the document hold
  // that stream, so both are released before the file is opened again below.
  EXPECT_EQ(doc->GetStream(), out);
  out.reset();
  doc.reset();

  // Every object reads as in the source.
  const auto open = [](const fs::path& p) {
    return std::make_unique<COS::Document>(
        COS::DocumentOptions{}, std::make_shared<IO::File>(p.string(), false, true), false, nullptr, 0);
  };
  std::unique_ptr<COS::Document> a = open(path);
  std::unique_ptr<COS::Document> b = open(target);
  COS::Document::ObjectIdList listA, listB;
  a->GetIndirectObjectList(listA);
  b->GetIndirectObjectList(listB);
  // The lists hold number and generation of each object. Equal lists mean that the object added
  // and undone left no entry behind.
  ASSERT_EQ(listA, listB);
  for (const auto& [number, generation] : listA) {
    const auto n = static_cast<std::int64_t>(number);
    EXPECT_EQ(Text(*a->ReadIndirectObjectOrDefault(n, generation)),
              Text(*b->ReadIndirectObjectOrDefault(n, generation)))
        << number;
  }
}

// Saves over the file the document is reading from, first through a second stream on the same path
// and then through the document's own stream object, with a plain Save at the end.
TEST_F(SaveTest, SavingOverTheOwnFileReplacesItWhole) {
  if (!HaveTools()) GTEST_SKIP() << "qpdf missing";
  const fs::path path = Copy("libreoffice.pdf", "own.pdf");
  const std::string before = ReadFile(path);
  std::unique_ptr<Document> doc = OpenFile(path);
  SetTitle(*doc, "Over itself");

  // A second stream on the same file is the own file too: emptying it first would destroy
  // the bytes the copy is made from.
  doc->SaveTo(std::make_shared<IO::File>(path.string(), false, false));
  const std::string after = ReadFile(path);
  // Even when the whole file is replaced, the content is still an incremental update: the old
  // bytes come first and the changes follow.
  EXPECT_EQ(after.compare(0, before.size(), before), 0);
  int status = -1;
  Shell("qpdf --check " + ShellQuote(path), &status);
  EXPECT_EQ(status, 0);
  // Nothing is left beside it, and the document reads the new file.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(files_.Path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"own.pdf"});
  EXPECT_NE(ValueOf(*doc, doc->GetInfoPtr().GetObjNum()).find("Over itself"), std::string::npos);

  // Again through the same stream object; a later Save appends to the renamed file.
  SetTitle(*doc, "Third");
  doc->SaveTo(doc->GetStream());
  SetTitle(*doc, "Fourth");
  doc->Save();
  Shell("qpdf --check " + ShellQuote(path), &status);
  EXPECT_EQ(status, 0);
  // qpdf opens the file by its path. Finding the last title there shows that Save wrote to the
  // file now under that name and not to the one it replaced.
  EXPECT_NE(
      Shell("qpdf --show-object=" + std::to_string(doc->GetInfoPtr().GetObjNum()) + " " + ShellQuote(path))
          .find("Fourth"),
      std::string::npos);
}

TEST_F(SaveTest, AFailedSaveOverTheOwnFileLeavesItAsItWas) {
  const fs::path path = Copy("libreoffice.pdf", "keep.pdf");
  const std::string before = ReadFile(path);
  std::unique_ptr<Document> doc = OpenFile(path);
  // A changed object that cannot be written makes the save fail half-way.
  auto* broken = new Stub;
  broken->Value = COS::Object::NewName("x");
  SwapablePtr<Stub> added(broken);
  // The object is added while it still has a value, and the value is taken away afterwards through
  // the raw pointer. The document thus holds a new object it has to write but cannot.
  doc->AddNewObject(added);
  broken->Value.reset();
  SetTitle(*doc, "Lost?");

  EXPECT_NE(CodeOf([&] { doc->SaveTo(std::make_shared<IO::File>(path.string(), false, false)); }), 0);
  // Compared as a plain condition, so that a mismatch does not print the bytes of both files.
  EXPECT_TRUE(ReadFile(path) == before);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(files_.Path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"keep.pdf"});

  // Mended, the next save brings the whole update into the file.
  broken->Value = COS::Object::NewName("Mended");
  // The failed SaveTo left the document on its first stream and kept both changes pending, so this
  // Save writes the title as well as the mended object.
  doc->Save();
  std::unique_ptr<Document> reopened = OpenFile(path, true);
  EXPECT_NE(ValueOf(*reopened, reopened->GetInfoPtr().GetObjNum()).find("Lost?"), std::string::npos);
  EXPECT_EQ(ValueOf(*reopened, added.GetObjNum()), "/Mended ");
}

// The new header needs 17 bytes: 10 for "%PDF-1.4" with its line end and 7 for the binary comment
// line. Four bytes of junk are too few and stay as they are, while 40 bytes are overwritten from
// the start of the file.
TEST_F(SaveTest, JunkBeforeTheHeaderIsReplacedOnlyWhenTheHeaderFits) {
  for (const std::size_t junk : {std::size_t{4}, std::size_t{40}}) {
    SCOPED_TRACE(junk);
    PdfBuilder b = PdfBuilder::Minimal();
    b.trailerExtra = "/Info 3 0 R";
    // junk - 1 letters and one line feed put the original header exactly at offset junk.
    b.header = std::string(junk - 1, 'J') + "\n%PDF-1.4\n";
    const std::string source = b.Build();
    const fs::path path = files_.Path() / ("junk" + std::to_string(junk) + ".pdf");
    WriteFile(path, source);
    {
      std::unique_ptr<Document> doc = OpenFile(path);
      SetTitle(*doc, "Junk");
      doc->Save();
    }
    const std::string after = ReadFile(path);
    // The original header line and everything after it stand where they stood.
    EXPECT_EQ(after.compare(junk, source.size() - junk, source, junk), 0);
    if (junk < 17) {
      EXPECT_EQ(after.substr(0, junk), source.substr(0, junk));
    } else {
      EXPECT_EQ(after.substr(0, 17), "%PDF-1.4\r\n%\xE2\xE3\xCF\xD3\r\n");
      // The rest of the junk becomes one comment line that ends right before the old header. With
      // 40 bytes, 23 remain after the new header: a percent sign, 21 spaces and a line feed.
      EXPECT_EQ(after.substr(17, junk - 17), "%" + std::string(junk - 19, ' ') + "\n");
    }
    std::unique_ptr<Document> reopened = OpenFile(path, true);
    // The cross-reference data must still be found where the file says it is, without the reader
    // having to rebuild it.
    EXPECT_FALSE(reopened->GetFileStructure()->WasRebuilt());
    EXPECT_NE(ValueOf(*reopened, 3).find("Junk"), std::string::npos);
    if (HaveTools() && junk >= 17) {
      int status = -1;
      const std::string check = Shell("qpdf --check " + ShellQuote(path), &status);
      EXPECT_EQ(status, 0) << check;
    }
  }
}

// ---- Saving on hand-made files ----

std::string Sample() {
  // Objects 4 to 40 carry their own number under N, so a test can tell an untouched object from a
  // changed one by its text. The trailer names object 3 as the information dictionary, which is
  // the object SetTitle changes.
  PdfBuilder b = PdfBuilder::Minimal();
  b.trailerExtra = "/Info 3 0 R";
  for (int n = 4; n <= 40; ++n) b.Add(n, "<< /N " + std::to_string(n) + " >>");
  return b.Build();
}

TEST_F(SaveTest, SaveWithoutChangesWritesNothingButDropsTheSteps) {
  std::unique_ptr<Document> doc = Open(Sample());
  const std::int64_t size = doc->GetStream()->GetSize();
  // Two snapshots and one undo leave one undo step and one redo step, so the save has something of
  // both kinds to drop.
  doc->TakeSnapshot();
  doc->TakeSnapshot();
  doc->Undo(true);
  doc->Save();
  EXPECT_EQ(doc->GetStream()->GetSize(), size);
  EXPECT_EQ(doc->GetUndoSteps(), 0u);
  EXPECT_EQ(doc->GetRedoSteps(), 0u);
  // Counting starts again at 1, so no old step survived the save.
  EXPECT_EQ(doc->TakeSnapshot(), 1u);
}

TEST_F(SaveTest, FailuresBeforeWritingKeepTheSteps) {
  const fs::path path = files_.Path() / "ro.pdf";
  WriteFile(path, Sample());
  std::unique_ptr<Document> doc = OpenFile(path, true);
  doc->TakeSnapshot();
  // The read-only stream is refused although nothing has changed. The three failures differ in
  // cause but must all leave the one step in place, which is checked once at the end.
  EXPECT_EQ(CodeOf([&] { doc->Save(); }), ERR_FILE_READ_ONLY);
  EXPECT_EQ(CodeOf([&] { doc->SaveTo(nullptr); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { doc->SaveTo(doc->GetStream()); }), ERR_FILE_READ_ONLY);
  EXPECT_EQ(doc->GetUndoSteps(), 1u);
}

// A save that fails after it has written some objects keeps the steps: undo still restores the
// state the file held before the first change (taken from the file before the save wrote over
// it), redo brings the change back, and the next save writes it.
TEST_F(SaveTest, AFailedSaveKeepsTheSteps) {
  std::unique_ptr<Document> doc = Open(Sample());
  const std::string original = ValueOf(*doc, 3);
  doc->TakeSnapshot();
  SetTitle(*doc, "First");
  doc->TakeSnapshot();
  // A changed object that cannot be written, numbered after the information dictionary.
  auto* broken = new Stub;
  broken->Value = COS::Object::NewName("x");
  SwapablePtr<Stub> added(broken);
  doc->AddNewObject(added);
  broken->Value.reset();
  // The title has to be written before the save fails, or the case of a half-written update would
  // not be tested. A number above 3 puts the broken object behind the information dictionary.
  ASSERT_GT(added.GetObjNum(), 3);

  EXPECT_NE(CodeOf([&] { doc->Save(); }), 0);
  // The failed save must neither drop the steps nor lose the current state, whatever it has
  // already written.
  EXPECT_EQ(doc->GetUndoSteps(), 2u);
  EXPECT_NE(ValueOf(*doc, 3).find("First"), std::string::npos);
  // Mended, so that undo can keep it for redo.
  broken->Value = COS::Object::NewName("Mended");
  // The first undo takes back the added object, the second the title. The title must then read as
  // in the original file, although the failed save may have written a newer one.
  doc->Undo(true);
  doc->Undo(true);
  EXPECT_EQ(ValueOf(*doc, 3), original);
  EXPECT_EQ(doc->GetRedoSteps(), 2u);
  // One of the two steps is redone, so the title is back but the added object is not. That is why
  // the saved file must lack its number below.
  doc->Redo();
  EXPECT_NE(ValueOf(*doc, 3).find("First"), std::string::npos);

  const fs::path saved = files_.Path() / "kept.pdf";
  doc->SaveTo(std::make_shared<IO::File>(saved.string(), true, false));
  EXPECT_EQ(doc->GetUndoSteps(), 0u);
  std::unique_ptr<Document> reopened = OpenFile(saved, true);
  EXPECT_NE(ValueOf(*reopened, 3).find("First"), std::string::npos);
  EXPECT_FALSE(
      reopened->GetFileStructure()->HasIndirectObject(static_cast<std::uint64_t>(added.GetObjNum()), 0));
}

TEST_F(SaveTest, SwappedOutAndStreamObjectsAreSavedFromWhereTheyAre) {
  PdfBuilder b = PdfBuilder::Minimal();
  b.trailerExtra = "/Info 3 0 R";
  for (int n = 4; n <= 40; ++n) b.Add(n, "<< /N " + std::to_string(n) + " >>");
  b.Add(41, "<< /Length 5 >>\nstream\nHello\nendstream");
  std::unique_ptr<Document> doc = Open(b.Build());

  SwapablePtr<Stub> changed = Handle(*doc, 4);
  changed.MakeWritable();
  changed->Value->GetDictionary().Set("N", COS::Object::NewInteger(-4));
  SwapablePtr<Stub> stream = Handle(*doc, 41);
  stream.MakeWritable();
  // 2000 equal bytes compress to very few, which lets the size check at the end tell compressed
  // data from plain data.
  stream->Value->SetStreamData(Mosk::String(2000, 'a'));
  std::vector<SwapablePtr<Stub>> others;
  for (int n = 5; n <= 40; ++n) {
    others.push_back(Handle(*doc, n));
    // The arrow operator loads the object. Holding the handles and loading all of them fills
    // memory before SwapOptimal is called.
    others.back().operator->();
  }
  doc->SwapOptimal();
  // Makes sure that object 4 is really swapped out, so that the save has to fetch its changed
  // state from the swap store.
  ASSERT_TRUE(doc->GetSwapStore().HasIndirectObject(4, 0));

  doc->Save();
  // Once the file holds the new state, the copy in the swap store is dropped. Otherwise the object
  // could be loaded from either place.
  EXPECT_FALSE(doc->GetSwapStore().HasIndirectObject(4, 0));
  EXPECT_FALSE(changed.GetRep()->modified);
  EXPECT_EQ(changed->Value->GetDictionary().Get("N")->ToInt(), -4);  // loads from the file now
  // Reads the stream as it stands in the file, without decoding. The source stream had no Filter
  // entry, so the one found here was added by the save.
  const COS::ObjectPtr raw = doc->GetFileStructure()->ReadIndirectObjectInternal(41, 0, false, false, true);
  ASSERT_TRUE(raw->GetDictionary().Get("Filter"));
  EXPECT_TRUE(raw->GetDictionary().Get("Filter")->IsName("FlateDecode"));
  EXPECT_LT(raw->GetStreamData().size(), 2000u);
}

// ---- Undo and redo ----

TEST_F(SaveTest, UndoOffDoesNothing) {
  std::unique_ptr<Document> doc = Open(Sample(), nullptr, 0);
  EXPECT_EQ(doc->TakeSnapshot(), 0u);
  SwapablePtr<Stub> object = Handle(*doc, 5);
  object.MakeWritable();
  EXPECT_EQ(doc->Undo(true), 0u);
  EXPECT_EQ(doc->Redo(), 0u);
  EXPECT_TRUE(object.GetRep()->modified);
  EXPECT_EQ(doc->GetUndoSteps(), 0u);
}

TEST_F(SaveTest, DepthBoundsTheSteps) {
  std::unique_ptr<Document> doc = Open(Sample());
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(doc->TakeSnapshot(), static_cast<std::uint32_t>(i));
  // The eleventh snapshot still succeeds, but the count stays at the limit of 10.
  EXPECT_EQ(doc->TakeSnapshot(), 10u);
  EXPECT_EQ(doc->GetUndoSteps(), 10u);
}

TEST_F(SaveTest, UndoRestoresTheStateBeforeTheFirstChangeAndRedoTheLast) {
  std::unique_ptr<Document> doc = Open(Sample());
  SwapablePtr<Stub> object = Handle(*doc, 5);
  // An unsaved change before the step is its starting state.
  object.MakeWritable();
  object->Value->GetDictionary().Set("N", COS::Object::NewInteger(50));
  SwapablePtr<Stub> clean = Handle(*doc, 6);

  doc->TakeSnapshot();
  object.MakeWritable();
  object->Value->GetDictionary().Set("N", COS::Object::NewInteger(51));
  // A second MakeWritable within the same step must not record 51 as the state to return to: the
  // first record of a step counts.
  object.MakeWritable();
  object->Value->GetDictionary().Set("N", COS::Object::NewInteger(52));
  clean.MakeWritable();
  clean->Value->GetDictionary().Set("N", COS::Object::NewInteger(60));

  EXPECT_EQ(doc->Undo(true), 0u);
  // Undo drops the loaded value, and the restored one is loaded at the next access. Object 5 stays
  // modified because 50 has never been saved, while object 6 matches the file again and is clean.
  EXPECT_FALSE(object.IsLoaded());
  EXPECT_EQ(ValueOf(*doc, 5), "<< /N 50 >> ");
  EXPECT_TRUE(object.GetRep()->modified);
  EXPECT_EQ(ValueOf(*doc, 6), "<< /N 6 >> ");  // from the file again
  EXPECT_FALSE(clean.GetRep()->modified);

  EXPECT_EQ(doc->GetRedoSteps(), 1u);
  EXPECT_EQ(doc->Redo(), 0u);
  EXPECT_EQ(ValueOf(*doc, 5), "<< /N 52 >> ");
  EXPECT_EQ(ValueOf(*doc, 6), "<< /N 60 >> ");
  EXPECT_EQ(doc->GetUndoSteps(), 1u);

  // And back once more: the redo made an undo step with the right states.
  doc->Undo(false);
  // Undo with false goes back just the same but keeps nothing for redo, so the redo count ends at
  // 0.
  EXPECT_EQ(ValueOf(*doc, 5), "<< /N 50 >> ");
  EXPECT_EQ(ValueOf(*doc, 6), "<< /N 6 >> ");
  EXPECT_EQ(doc->GetRedoSteps(), 0u);
}

TEST_F(SaveTest, AddedAndDeletedObjectsComeAndGoWithTheirNumbers) {
  std::unique_ptr<Document> doc = Open(Sample());
  COS::Document& file = *doc->GetFileStructure();
  doc->TakeSnapshot();
  auto* fresh = new Stub;
  fresh->Value = COS::Object::NewName("New");
  SwapablePtr<Stub> added(fresh);
  doc->AddNewObject(added);
  const auto number = static_cast<std::uint64_t>(added.GetObjNum());
  SwapablePtr<Stub> victim = Handle(*doc, 7);
  // The object is changed and then deleted in the same step. Undo has to bring back the state
  // before both, N 7, and not the -7 it held when it was deleted.
  victim.MakeWritable();
  victim->Value->GetDictionary().Set("N", COS::Object::NewInteger(-7));
  doc->DeleteObject(victim);

  doc->Undo(true);
  EXPECT_FALSE(file.HasIndirectObject(number, 0));
  EXPECT_TRUE(file.HasIndirectObject(7, 0));
  EXPECT_EQ(ValueOf(*doc, 7), "<< /N 7 >> ");
  // With the addition and the deletion both taken back, the file counts as unchanged.
  EXPECT_FALSE(file.IsModified());

  doc->Redo();
  // Redo brings the object back under the number it had before, so references to it stay valid.
  EXPECT_TRUE(file.HasIndirectObject(number, 0));
  EXPECT_EQ(ValueOf(*doc, added.GetObjNum()), "/New ");
  EXPECT_FALSE(file.HasIndirectObject(7, 0));

  // Added and deleted in one step leaves nothing to undo.
  doc->TakeSnapshot();
  auto* passing = new Stub;
  passing->Value = COS::Object::NewNull();
  SwapablePtr<Stub> brief(passing);
  doc->AddNewObject(brief);
  doc->DeleteObject(brief);
  doc->Undo(true);
  EXPECT_EQ(ValueOf(*doc, added.GetObjNum()), "/New ");
}

TEST_F(SaveTest, ConflictingRecordsAndRedoHistory) {
  std::unique_ptr<Document> doc = Open(Sample());
  doc->TakeSnapshot();
  SwapablePtr<Stub> gone = Handle(*doc, 8);
  doc->DeleteObject(gone);
  Memory::ObjRep& rep = *gone.GetRep();
  // Within one step a deleted object can be neither changed nor deleted again, and an object
  // already recorded as modified cannot be recorded as added. Such records contradict each other
  // and are refused.
  EXPECT_EQ(CodeOf([&] { doc->BackupObject(rep, BackupAction::Modified); }), ERR_MM_INCONSISTENCY);
  EXPECT_EQ(CodeOf([&] { doc->BackupObject(rep, BackupAction::Deleted); }), ERR_MM_INCONSISTENCY);
  SwapablePtr<Stub> other = Handle(*doc, 9);
  other.MakeWritable();
  EXPECT_EQ(CodeOf([&] { doc->BackupObject(*other.GetRep(), BackupAction::Added); }), ERR_MM_INCONSISTENCY);

  // A change while an undo step remains drops the redo steps; after undoing the last
  // step a change records nothing and the redo step stays.
  doc->TakeSnapshot();
  Handle(*doc, 10).MakeWritable();
  doc->Undo(true);
  EXPECT_EQ(doc->GetRedoSteps(), 1u);
  Handle(*doc, 11).MakeWritable();
  EXPECT_EQ(doc->GetRedoSteps(), 0u);
  doc->Undo(true);
  EXPECT_EQ(doc->GetRedoSteps(), 1u);
  Handle(*doc, 12).MakeWritable();
  EXPECT_EQ(doc->GetRedoSteps(), 1u);

  // With a synchronizer, its owner is told instead.
  Counting sync;
  std::unique_ptr<Document> synced = Open(Sample(), &sync);
  synced->TakeSnapshot();
  Handle(*synced, 5).MakeWritable();
  EXPECT_EQ(sync.clears, 1);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
