// The bookmarks and attachments of a PDF document, checked against pikepdf and qpdf: the
// top-level outline items, a new bookmark saved with its destination, the records of an
// attachment qpdf embedded, its export, and adding and removing attachments across a save.
#include <gtest/gtest.h>

#include <QDateTime>
#include <filesystem>
#include <memory>

#include "Kax/PreviewPanel/bookmarkitemmodel.h"
#include "Kax/Wrappers/attachmentrecord.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/error.h"
#include "Kax/errortexts.h"
#include "pdf/error.h"
#include "tests/Kax/openingkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::BookmarksAttachmentsTest {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

fs::path Navigation(const char* name) { return fs::path(Paths::TestData()) / "dalnavigation" / name; }

// The import is tried on the first call only; the static keeps the answer for later cases in the
// same process.
bool HavePikepdf() {
  static const bool have = PythonImports("import pikepdf");
  return have;
}

// pikepdf's view of a file, one line per item the script prints.
std::string Pikepdf(const std::string& script, const fs::path& file) {
  // The script is appended to a prologue that opens the file as p, so its first line must start
  // without indentation. The path travels as sys.argv[1] and needs quoting for the shell only, not
  // for Python.
  return RunCommand("/usr/bin/python3 -c " +
                    ShellQuote("import pikepdf, sys\np = pikepdf.open(sys.argv[1])\n" + script) + " " +
                    ShellQuote(file));
}

std::unique_ptr<PdfDocument> OpenPdf(const fs::path& file) {
  KaxOpenStartLibraries();
  return std::make_unique<PdfDocument>(KaxOpenQPath(file), QString(), nullptr);
}

QStringList Titles(PdfDocument& document) {
  QStringList titles;
  for (BookmarkItemModel* model : document.GetBookmarks()) titles << model->GetTitle();
  return titles;
}

// One suite, so that the cases share a process. OpenWithAttachment opens pages.pdf with one
// attachment qpdf embedded, the attached file beside it.
class BookmarksAttachmentsTest : public ::testing::Test {
 protected:
  // A skip or a failed assertion in here returns from this helper alone, not from the test that
  // called it. document_ then stays null, which is why callers test it before going on.
  void OpenWithAttachment() {
    if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is needed";
    // Fourteen characters, a newline and three non-printing bytes make 18. 0xff is never valid in
    // UTF-8, so an export that passed through a text conversion would not compare equal.
    WriteFile(scratch_ / "a.txt", std::string("attached bytes\n\x01\x02\xff", 18));
    // The cd lets qpdf take a.txt by its bare name and puts with.pdf in the scratch folder. The
    // lone -- ends the attachment options; the output name follows it.
    ASSERT_TRUE(ExitsWith(
        "cd " + ShellQuote(scratch_.Path()) + " && qpdf " + ShellQuote(KaxOpenFixture("pages.pdf")) +
        " --add-attachment a.txt --moddate=D:20240102030405Z '--description=Notes for you' --" +
        " with.pdf"));
    document_ = OpenPdf(scratch_ / "with.pdf");
  }

  std::string Listed(const fs::path& file) {
    return RunCommand("qpdf --list-attachments " + ShellQuote(file));
  }

  // Members are destroyed in reverse order, so document_ goes first, while scratch_ still exists.
  ScratchFolder scratch_;
  std::unique_ptr<PdfDocument> document_;
};

TEST_F(BookmarksAttachmentsTest, TopLevelItemsAreTheOutlinesOwn) {
  const fs::path file = Navigation("writer-bookmarks.pdf");
  if (!fs::exists(file) || !HavePikepdf()) GTEST_SKIP() << "the fixture or pikepdf is missing";
  auto document = OpenPdf(file);
  const std::string expected =
      Pikepdf("with p.open_outline() as o:\n    [print(i.title) for i in o.root]", file);
  const QStringList titles = Titles(*document);
  EXPECT_EQ(titles.size(), 3);
  // print ends each title with a newline, the last one included, so the joined titles need one
  // more: A, B, C must give "A\nB\nC\n".
  EXPECT_EQ((titles.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString(), expected);
  // The document is the Qt parent of its models and deletes them with itself, so callers must not.
  for (BookmarkItemModel* model : document->GetBookmarks()) EXPECT_EQ(model->parent(), document.get());
}

TEST_F(BookmarksAttachmentsTest, NewBookmarkMakesTheOutlineAndIsSavedFirst) {
  if (!HaveTool("qpdf") || !HavePikepdf()) GTEST_SKIP() << "qpdf and pikepdf are needed";
  auto document = OpenPdf(KaxOpenFixture("pages.pdf"));
  EXPECT_TRUE(document->GetBookmarks().isEmpty());
  EXPECT_EQ(document->GetBookmarkRoot(), nullptr);

  Error err;
  // Pages count from 1 here: page 2 is p.pages[1] in the pikepdf check below, and page 0 is
  // refused.
  BookmarkItemModel* model = document->AddBookmark(QStringLiteral("New"), 2, &err);
  ASSERT_NE(model, nullptr);
  EXPECT_TRUE(err.IsEmpty());
  EXPECT_EQ(model->GetTitle(), QStringLiteral("New"));
  EXPECT_EQ(Titles(*document), QStringList{QStringLiteral("New")});

  EXPECT_EQ(document->AddBookmark(QStringLiteral("Nowhere"), 0, &err), nullptr);
  EXPECT_EQ(err.GetSource(), ErrorSource::PdfLibrary);
  EXPECT_EQ(err.GetCode(), MapMoskErrorCode(Mosk::ERR_WRONG_PARAM));

  const fs::path saved = scratch_ / "saved.pdf";
  // err still holds the refused bookmark's error, so finding it empty afterwards also shows that a
  // successful save clears it.
  document->SaveTo(KaxOpenQPath(saved), &err);
  ASSERT_TRUE(err.IsEmpty());
  EXPECT_TRUE(ExitsWith("qpdf --check " + ShellQuote(saved) + " >/dev/null"));
  // The first element of a destination is the page it leads to. Comparing object numbers proves
  // that it is the second page itself.
  EXPECT_EQ(Pikepdf("with p.open_outline() as o:\n"
                    "    i = o.root[0]\n"
                    "    print(i.title, i.destination[0].objgen == p.pages[1].objgen)",
                    saved),
            "New True\n");
}

TEST_F(BookmarksAttachmentsTest, RecordHoldsWhatQpdfEmbedded) {
  OpenWithAttachment();
  if (!document_) return;
  Error err;
  const QVector<AttachmentRecord*> records = document_->GetAttachments(&err);
  ASSERT_EQ(records.size(), 1);
  const AttachmentRecord& record = *records[0];
  EXPECT_EQ(record.GetValue(0).toString(), QStringLiteral("a.txt"));
  EXPECT_EQ(record.GetValue(1).toString(), QStringLiteral("Notes for you"));
  // The expected time repeats the digits of the --moddate argument, 20240102030405, as 2024-01-02
  // 03:04:05.
  EXPECT_EQ(record.GetValue(2).toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
  EXPECT_EQ(record.GetValue(3).toLongLong(), static_cast<qint64>(fs::file_size(scratch_ / "a.txt")));
  EXPECT_EQ(record.GetValue(4).toUInt(), 0u);
  EXPECT_EQ(record.GetValue(5).toInt(), 0);
  // Unlike the bookmark models, the records are deleted by the caller.
  qDeleteAll(records);
}

TEST_F(BookmarksAttachmentsTest, ExportWritesTheBytesAndTheCopyGoesWithTheDocument) {
  OpenWithAttachment();
  if (!document_) return;
  fs::create_directory(scratch_ / "with spaces");
  const fs::path copy = scratch_ / "with spaces" / "copy of a.txt";
  Error err;
  document_->ExportAttachment(QStringLiteral("a.txt"), KaxOpenQPath(copy), true, &err);
  EXPECT_TRUE(err.IsEmpty());
  EXPECT_TRUE(ExitsWith("cmp " + ShellQuote(scratch_ / "a.txt") + " " + ShellQuote(copy)));
  EXPECT_EQ(document_->GetExportedFiles(), QStringList{KaxOpenQPath(copy)});

  const fs::path unknown = scratch_ / "unknown.txt";
  // A name the document lacks creates no file and adds no entry to the exported list.
  document_->ExportAttachment(QStringLiteral("b.txt"), KaxOpenQPath(unknown), true, &err);
  EXPECT_FALSE(fs::exists(unknown));
  EXPECT_EQ(document_->GetExportedFiles().size(), 1);

  // A folder that cannot hold the file: a regular file stands where it would be.
  const fs::path blocked = scratch_ / "a.txt" / "copy.txt";
  // The failure arrives through err instead of an exception, and the failed path is not recorded.
  EXPECT_NO_THROW(document_->ExportAttachment(QStringLiteral("a.txt"), KaxOpenQPath(blocked), true, &err));
  EXPECT_FALSE(err.IsEmpty());
  EXPECT_EQ(document_->GetExportedFiles().size(), 1);

  // Only the document goes here. The scratch folder is still alive, so the copy's disappearance is
  // the document's doing.
  document_.reset();
  EXPECT_FALSE(fs::exists(copy));
}

TEST_F(BookmarksAttachmentsTest, AddAndDeleteReachTheSavedFile) {
  OpenWithAttachment();
  if (!document_) return;
  WriteFile(scratch_ / "b.txt", "second\n");
  bool changed = false;
  Error err;
  document_->AddAttachment(KaxOpenQPath(scratch_ / "b.txt"), &changed, &err);
  EXPECT_TRUE(changed);
  EXPECT_TRUE(err.IsEmpty());
  document_->SaveTo(KaxOpenQPath(scratch_ / "added.pdf"), &err);
  ASSERT_TRUE(err.IsEmpty());
  const std::string added = Listed(scratch_ / "added.pdf");
  EXPECT_NE(added.find("b.txt"), std::string::npos) << added;

  // The flag is reset before each call, so a true value can only come from that call.
  changed = false;
  document_->DeleteAttachment(QStringLiteral("a.txt"), &changed, &err);
  EXPECT_TRUE(changed);
  // The same document is saved a second time, so this file must show both edits: b.txt added and
  // a.txt gone.
  document_->SaveTo(KaxOpenQPath(scratch_ / "deleted.pdf"), &err);
  ASSERT_TRUE(err.IsEmpty());
  const std::string deleted = Listed(scratch_ / "deleted.pdf");
  EXPECT_EQ(deleted.find("a.txt"), std::string::npos) << deleted;
  EXPECT_NE(deleted.find("b.txt"), std::string::npos) << deleted;

  changed = false;
  // The flag turns true even though no attachment has this name, so it does not prove a removal. A
  // null error pointer is accepted.
  document_->DeleteAttachment(QStringLiteral("nothing.txt"), &changed, nullptr);
  EXPECT_TRUE(changed);
  // Adding a file that is not there fails, and the flag still says to reload.
  changed = false;
  document_->AddAttachment(KaxOpenQPath(scratch_ / "missing.txt"), &changed, &err);
  EXPECT_TRUE(changed);
  EXPECT_FALSE(err.IsEmpty());
}

TEST_F(BookmarksAttachmentsTest, NameTreeLeadingBackGivesEmptyResults) {
  const fs::path file = Navigation("nametree-cycle.pdf");
  if (!fs::exists(file)) GTEST_SKIP() << "nametree-cycle.pdf missing";
  auto document = OpenPdf(file);
  Error err;
  QVector<AttachmentRecord*> records;
  EXPECT_NO_THROW(records = document->GetAttachments(&err));
  EXPECT_TRUE(records.isEmpty());
  // The error is what tells a failed read from a document that simply has no attachments, since
  // both give an empty list.
  EXPECT_FALSE(err.IsEmpty());
  EXPECT_NO_THROW(
      document->ExportAttachment(QStringLiteral("a.txt"), KaxOpenQPath(scratch_ / "a.txt"), false, nullptr));
  EXPECT_FALSE(fs::exists(scratch_ / "a.txt"));
  bool changed = false;
  EXPECT_NO_THROW(document->DeleteAttachment(QStringLiteral("a.txt"), &changed, nullptr));
  EXPECT_TRUE(changed);
  qDeleteAll(records);
}

}  // namespace Velmora::Kax::Testing::BookmarksAttachmentsTest
