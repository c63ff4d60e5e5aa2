// Saving a PDF document in place and under other names (new files, the open file by another
// spelling, an existing file replaced, failures halfway), its exported copies, and what its
// pages add: turning by a step, the content editors and the changed-area relay.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QSignalSpy>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "Kax/Token_Editing/pdfpagecontenteditor.h"
#include "Kax/Views/basicpageitem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/error.h"
#include "Kax/errortexts.h"
#include "Kax/undocommand.h"
#include "Kax/undostack.h"
#include "pdf/error.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/savekit.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::pdfsaving_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// What a library code becomes in the application's error record.
std::int32_t KaxSaveMapped(std::int32_t code) { return Error(Mosk::Error(code, "", 0)).GetCode(0); }

std::string KaxSaveSha(const fs::path& file) {
  return RunCommand("sha256sum " + ShellQuote(file)).substr(0, 64);
}

// Names in `folder` that begin with a dot.
std::vector<std::string> KaxSaveHidden(const fs::path& folder) {
  std::vector<std::string> hidden;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!name.empty() && name[0] == '.') hidden.push_back(name);
  }
  return hidden;
}

// Runs `body` in a child process and answers its exit code (-1 when it did not exit).
int KaxSaveInChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

class KaxSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KaxOpenStartLibraries();
    if (!HaveTool("qpdf") || !HaveTool("pdfinfo")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
    source_ = scratch_ / "pages.pdf";
    fs::copy_file(KaxOpenFixture("pages.pdf"), source_);
  }

  std::unique_ptr<PdfDocument> Open(const fs::path& path) {
    return std::make_unique<PdfDocument>(KaxOpenQPath(path), QString(), nullptr);
  }
  static bool Turn(PdfDocument* document, quint32 page, int degrees) {
    return document->PushUndoCommand(new KaxSaveTurnCommand(document, page, degrees));
  }

  ScratchFolder scratch_;
  fs::path source_;
};

TEST_F(KaxSaveTest, SaveInPlaceWritesTheEditAndCleansTheStack) {
  auto document = Open(source_);
  ASSERT_TRUE(Turn(document.get(), 2, 90));
  EXPECT_FALSE(document->GetUndoStack()->IsClean());
  document->Save();
  EXPECT_TRUE(document->GetUndoStack()->IsClean());
  EXPECT_FALSE(document->GetUndoStack()->CanUndo());
  EXPECT_TRUE(KaxSaveChecks(source_));
  EXPECT_EQ(KaxSaveRotation(source_, 2), 90);
  EXPECT_EQ(KaxSaveRotation(source_, 1), 0);
  EXPECT_EQ(document->GetFileName(), QStringLiteral("pages.pdf"));
}

TEST_F(KaxSaveTest, SaveToANewFileMovesLaterSavesThere) {
  auto document = Open(source_);
  const std::string before = KaxSaveSha(source_);
  QSignalSpy renamed(document.get(), &PdfDocument::FilePathNameChanged);
  const fs::path target = scratch_ / "copy.pdf";
  ASSERT_TRUE(Turn(document.get(), 2, 90));
  Error err;
  document->SaveTo(KaxOpenQPath(target), &err);
  ASSERT_TRUE(err.IsEmpty());
  ASSERT_EQ(renamed.count(), 1);
  EXPECT_EQ(renamed[0][0].toString(), KaxOpenQPath(target));
  EXPECT_EQ(document->GetFilePathName(), KaxOpenQPath(target));
  EXPECT_EQ(document->GetFileName(), QStringLiteral("copy.pdf"));
  EXPECT_TRUE(document->GetUndoStack()->IsClean());
  EXPECT_TRUE(KaxSaveChecks(target));
  EXPECT_EQ(KaxSaveRotation(target, 2), 90);

  // The same path again: written, and no second change of name.
  ASSERT_TRUE(Turn(document.get(), 3, 180));
  document->SaveTo(KaxOpenQPath(target), &err);
  ASSERT_TRUE(err.IsEmpty());
  EXPECT_EQ(renamed.count(), 1);
  EXPECT_EQ(KaxSaveRotation(target, 3), 180);

  // Save goes to the new file; the file it was opened from keeps its bytes.
  ASSERT_TRUE(Turn(document.get(), 4, 270));
  document->Save();
  EXPECT_TRUE(KaxSaveChecks(target));
  EXPECT_EQ(KaxSaveRotation(target, 4), 270);
  EXPECT_EQ(KaxSaveSha(source_), before);
  EXPECT_TRUE(KaxSaveHidden(scratch_.Path()).empty());
}

TEST_F(KaxSaveTest, SaveToTheOpenFileByAnyNameSavesInPlace) {
  const fs::path link = scratch_ / "link.pdf";
  fs::create_symlink(source_, link);
  const fs::path other = scratch_ / "." / "pages.pdf";
  struct Case {
    fs::path path;
    int page;
  };
  auto document = Open(source_);
  auto* first = static_cast<PdfPage*>(document->GetPage(1));
  const auto render = [&] {
    QImage image(153, 99, QImage::Format_RGB888);
    image.fill(Qt::white);
    LockableGuard guard(document.get());
    first->Render(&image, nullptr, {}, false);
    return image;
  };
  const QImage before = render();
  for (const Case& c : {Case{source_, 2}, Case{link, 3}, Case{other, 4}}) {
    SCOPED_TRACE(c.path.string());
    ASSERT_TRUE(Turn(document.get(), c.page, 90));
    Error err;
    document->SaveTo(KaxOpenQPath(c.path), &err);
    ASSERT_TRUE(err.IsEmpty());
    EXPECT_TRUE(document->GetUndoStack()->IsClean());
    EXPECT_TRUE(KaxSaveChecks(source_));
    EXPECT_EQ(KaxSaveRotation(source_, c.page), 90);
    EXPECT_TRUE(fs::is_symlink(link));
    // The document still reads its pages.
    QImage after;
    EXPECT_NO_THROW(after = render());
    EXPECT_EQ(after, before);
  }
  EXPECT_TRUE(KaxSaveHidden(scratch_.Path()).empty());
}

TEST_F(KaxSaveTest, SaveToAnExistingFileReplacesItOrKeepsItWhole) {
  const fs::path target = scratch_ / "old.pdf";
  KaxOpenWriteManyPagePdf(target, 3);
  auto document = Open(source_);
  ASSERT_TRUE(Turn(document.get(), 2, 90));
  const std::string oldBytes = ReadFile(target);

  // A write that stops halfway (the file size limit lower than the document): the old file
  // stays whole and nothing is left beside it.
  const auto limit = static_cast<rlim_t>(fs::file_size(source_) / 2);
  const int code = KaxSaveInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit cap{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &cap) != 0) return 10;
    Error err;
    document->SaveTo(KaxOpenQPath(target), &err);
    if (err.IsEmpty()) return 11;
    if (document->GetFilePathName() != KaxOpenQPath(source_)) return 12;
    if (!document->GetUndoStack()->CanUndo()) return 13;
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadFile(target), oldBytes);
  EXPECT_TRUE(KaxSaveHidden(scratch_.Path()).empty());

  Error err;
  document->SaveTo(KaxOpenQPath(target), &err);
  ASSERT_TRUE(err.IsEmpty());
  EXPECT_TRUE(KaxSaveChecks(target));
  EXPECT_EQ(RunCommand("pdfinfo " + ShellQuote(target) + " | grep '^Pages:' | tr -s ' '"), "Pages: 5\n");
  EXPECT_EQ(KaxSaveRotation(target, 2), 90);
  EXPECT_TRUE(KaxSaveHidden(scratch_.Path()).empty());
}

TEST_F(KaxSaveTest, FailedSavesKeepTheCommandsAndThePath) {
  auto document = Open(source_);
  ASSERT_TRUE(Turn(document.get(), 2, 90));
  QSignalSpy renamed(document.get(), &PdfDocument::FilePathNameChanged);
  // A folder that cannot hold files: a regular file stands in its place.
  std::vector<fs::path> unwritable = {scratch_ / "pages.pdf" / "out.pdf"};
  const fs::path locked = scratch_ / "locked";
  fs::create_directory(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  if (::geteuid() != 0) unwritable.push_back(locked / "out.pdf");  // root writes through any mode
  for (const fs::path& path : unwritable) {
    SCOPED_TRACE(path.string());
    Error err;
    document->SaveTo(KaxOpenQPath(path), &err);
    ASSERT_FALSE(err.IsEmpty());
    EXPECT_EQ(err.GetCode(0), KaxSaveMapped(Mosk::ERR_FILE_CREATE));
    EXPECT_EQ(document->GetFilePathName(), KaxOpenQPath(source_));
    EXPECT_TRUE(document->GetUndoStack()->CanUndo());
    EXPECT_FALSE(fs::exists(path));
  }
  EXPECT_EQ(renamed.count(), 0);
  fs::permissions(locked, fs::perms::owner_all);

  // A file this user may not write opens for reading only: Save refuses and keeps the commands.
  const fs::path shared = scratch_ / "shared";
  fs::create_directory(shared);
  const fs::path readOnly = shared / "readonly.pdf";
  fs::copy_file(source_, readOnly);
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(shared, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  const std::string before = ReadFile(readOnly);
  const int code = KaxSaveInChild([&] {
    // Root writes any file: the check runs as an unprivileged user, from inside the folder
    // (the folders above it are root's own).
    if (::chdir(shared.c_str()) != 0) return 9;
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
    try {
      PdfDocument doc(QStringLiteral("readonly.pdf"), QString(), nullptr);
      if (!doc.PushUndoCommand(new KaxSaveTurnCommand(&doc, 2, 90))) return 11;
      try {
        doc.Save();
        return 12;
      } catch (const Mosk::Error& error) {
        if (error.GetCode() != Mosk::ERR_FILE_READ_ONLY) return 13;
      }
      if (!doc.GetUndoStack()->CanUndo()) return 14;
      Error err;
      doc.SaveTo(QStringLiteral("readonly.pdf"), &err);
      if (err.IsEmpty()) return 15;
    } catch (const Mosk::Error& error) {
      return 20 + error.GetCode() % 100;
    } catch (...) {
      return 16;
    }
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadFile(readOnly), before);
}

// Another program writes the open file while the document holds an edit: it copies another
// PDF over it, deletes it, renames another file over it (as editors and sync tools save), cuts
// it short, or a second document of the same file saves its own edit into it. Save then writes
// nothing: the path keeps exactly what the other program left, and the edit stays to be saved.
// Save As makes a complete file with the edit wherever the open file's bytes are still held
// (through its handle, or below an update appended to them) and refuses, writing nothing,
// where they were written over.
TEST_F(KaxSaveTest, ASaveLeavesAFileChangedElsewhereAlone) {
  using Change = PdfDocument::FileChange;
  const fs::path other = scratch_ / "other.pdf";
  KaxOpenWriteManyPagePdf(other, 3);
  const std::string otherBytes = ReadFile(other);
  struct Case {
    const char* name;
    std::function<void()> act;
    Change change;
    bool bytesHeld;
    // Where Save As writes: a new file, or the path itself when it names no longer the open file.
    bool overThePath;
  };
  const Case cases[] = {
      {"another PDF copied over it", [&] { WriteFile(source_, otherBytes); }, Change::Changed, false, false},
      {"deleted", [&] { fs::remove(source_); }, Change::Removed, true, true},
      {"renamed over",
       [&] {
         fs::copy_file(other, scratch_ / "new.pdf", fs::copy_options::overwrite_existing);
         fs::rename(scratch_ / "new.pdf", source_);
       },
       Change::Replaced, true, true},
      {"cut short", [&] { fs::resize_file(source_, fs::file_size(source_) / 2); }, Change::Changed, false, false},
      {"saved by a second document",
       [&] {
         auto second = Open(source_);
         ASSERT_TRUE(Turn(second.get(), 3, 180));
         second->Save();
       },
       Change::Changed, true, false},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::copy_file(KaxOpenFixture("pages.pdf"), source_, fs::copy_options::overwrite_existing);
    auto document = Open(source_);
    ASSERT_TRUE(Turn(document.get(), 2, 90));
    c.act();
    const bool there = fs::exists(source_);
    const std::string left = there ? ReadFile(source_) : std::string();

    EXPECT_EQ(document->CheckOwnFile(), c.change);
    EXPECT_THROW(document->Save(), Error);
    EXPECT_EQ(fs::exists(source_), there);
    if (there) EXPECT_EQ(ReadFile(source_), left);
    EXPECT_FALSE(document->GetUndoStack()->IsClean());
    EXPECT_EQ(document->HoldsOwnBytes(), c.bytesHeld);

    const fs::path target = c.overThePath ? source_ : scratch_ / ("copy" + std::to_string(row++) + ".pdf");
    Error err;
    document->SaveTo(KaxOpenQPath(target), &err);
    if (!c.bytesHeld) {
      EXPECT_FALSE(err.IsEmpty());
      EXPECT_FALSE(fs::exists(target));
      EXPECT_EQ(ReadFile(source_), left);
      EXPECT_FALSE(document->GetUndoStack()->IsClean());
      continue;
    }
    ASSERT_TRUE(err.IsEmpty()) << ErrorToText(err, true).toStdString();
    EXPECT_TRUE(document->GetUndoStack()->IsClean());
    EXPECT_TRUE(KaxSaveChecks(target));
    EXPECT_EQ(KaxSaveRotation(target, 2), 90);
    // The second document's turn is in its own file only.
    EXPECT_EQ(KaxSaveRotation(target, 3), 0);
    if (std::string(c.name) == "saved by a second document") {
      EXPECT_TRUE(KaxSaveChecks(source_));
      EXPECT_EQ(KaxSaveRotation(source_, 3), 180);
      EXPECT_EQ(KaxSaveRotation(source_, 2), 0);
    }
    // The saved file is the document's file now: a later edit saves into it.
    EXPECT_EQ(document->CheckOwnFile(), Change::None);
    ASSERT_TRUE(Turn(document.get(), 4, 270));
    EXPECT_NO_THROW(document->Save());
    EXPECT_TRUE(KaxSaveChecks(target));
    EXPECT_EQ(KaxSaveRotation(target, 4), 270);
  }
  EXPECT_TRUE(KaxSaveHidden(scratch_.Path()).empty());
}

// A save that fails halfway (the file size limit below what it writes: a copy that stops, an
// update appended in place that stops) leaves the undo history working: undo and redo still
// turn the page, and a later save writes what they left.
TEST_F(KaxSaveTest, UndoAndRedoWorkAfterAFailedSave) {
  const fs::path other = scratch_ / "old.pdf";
  KaxOpenWriteManyPagePdf(other, 3);
  const fs::path result = scratch_ / "result.pdf";
  struct Case {
    const char* name;
    bool inPlace;
    bool redoLast;
    int third;
  };
  for (const Case& c :
       {Case{"copy, undo", false, false, 0}, Case{"copy, undo and redo", false, true, 180},
        Case{"in place, undo", true, false, 0}, Case{"in place, undo and redo", true, true, 180}}) {
    SCOPED_TRACE(c.name);
    fs::copy_file(KaxOpenFixture("pages.pdf"), source_, fs::copy_options::overwrite_existing);
    fs::remove(result);
    auto document = Open(source_);
    const int code = KaxSaveInChild([&] {
      ::signal(SIGXFSZ, SIG_IGN);
      if (!Turn(document.get(), 2, 90) || !Turn(document.get(), 3, 180)) return 10;
      const auto size = static_cast<rlim_t>(fs::file_size(source_));
      const rlimit cap{c.inPlace ? size + 64 : size / 2, RLIM_INFINITY};
      if (::setrlimit(RLIMIT_FSIZE, &cap) != 0) return 11;
      if (c.inPlace) {
        try {
          document->Save();
          return 12;
        } catch (const Mosk::Error&) {
        }
      } else {
        Error err;
        document->SaveTo(KaxOpenQPath(other), &err);
        if (err.IsEmpty()) return 12;
      }
      const rlimit lifted{RLIM_INFINITY, RLIM_INFINITY};
      if (::setrlimit(RLIMIT_FSIZE, &lifted) != 0) return 13;
      UndoStack* stack = document->GetUndoStack();
      if (!stack->CanUndo()) return 14;
      stack->Undo();
      if (document->GetPage(3)->GetRotation() != 0 || document->GetPage(2)->GetRotation() != 90) return 15;
      if (c.redoLast) {
        if (!stack->CanRedo()) return 16;
        stack->Redo();
        if (document->GetPage(3)->GetRotation() != 180) return 17;
      }
      Error err;
      document->SaveTo(KaxOpenQPath(result), &err);
      return err.IsEmpty() ? 0 : 18;
    });
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(KaxSaveChecks(result));
    EXPECT_EQ(KaxSaveRotation(result, 2), 90);
    EXPECT_EQ(KaxSaveRotation(result, 3), c.third);
  }
}

// Turned, undone, redone, undone and turned again: the page, the view's page item and the
// saved file agree at each step (90, 0, 90, 0, 90), and the second turn starts from 0.
TEST_F(KaxSaveTest, TurnsUndoneAndRedoneReachTheViewAndTheFile) {
  ViewKitWindow window(source_, QSize(600, 400));
  ASSERT_TRUE(window.Exposed());
  PdfDocument* document = window.Document();
  UndoStack* stack = document->GetUndoStack();
  QSignalSpy rotated(document, &PdfDocument::PagesRotated);
  const auto agree = [&](int angle) {
    EXPECT_EQ(document->GetPage(2)->GetRotation(), angle);
    BasicPageItem* item = window.View()->GetPageItem(2);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ((int(std::lround(item->rotation())) % 360 + 360) % 360, angle);
  };
  ASSERT_TRUE(Turn(document, 2, 90));
  agree(90);
  stack->Undo();
  agree(0);
  stack->Redo();
  agree(90);
  stack->Undo();
  agree(0);
  ASSERT_TRUE(Turn(document, 2, 90));
  agree(90);
  EXPECT_EQ(rotated.count(), 5);
  Error err;
  const fs::path saved = scratch_ / "turned.pdf";
  document->SaveTo(KaxOpenQPath(saved), &err);
  ASSERT_TRUE(err.IsEmpty());
  EXPECT_EQ(KaxSaveRotation(saved, 2), 90);
  EXPECT_EQ(KaxSaveRotation(saved, 1), 0);
}

TEST_F(KaxSaveTest, DestructionRemovesTheExportedCopies) {
  const fs::path kept = scratch_ / "kept.bin";
  const fs::path gone = scratch_ / "gone.bin";
  WriteFile(kept, "x");
  {
    auto document = Open(source_);
    document->AddExportedFile(KaxOpenQPath(kept));
    document->AddExportedFile(KaxOpenQPath(gone));  // removed by the user already
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST_F(KaxSaveTest, PagesTurnByStepsAndRelayChangedAreas) {
  auto document = Open(source_);
  auto* page = static_cast<PdfPage*>(document->GetPage(1));
  struct Step {
    int by;
    int rotation;
    std::int32_t code;
  };
  // Each from rotation 0.
  for (const Step& step : {Step{-360, 0, 0}, Step{-90, 270, 0}, Step{450, 90, 0},
                           Step{45, 0, KaxSaveMapped(Mosk::ERR_WRONG_PARAM)}}) {
    SCOPED_TRACE(step.by);
    LockableGuard guard(document.get());
    Error err;
    page->SetRotation(0, &err);
    ASSERT_TRUE(err.IsEmpty());
    page->RotateBy(step.by, &err);
    EXPECT_EQ(page->GetRotation(), step.rotation);
    EXPECT_EQ(err.IsEmpty() ? 0 : err.GetCode(0), step.code);
  }

  QSignalSpy changed(document.get(), &PdfDocument::PageContentChanged);
  const QList<QRectF> areas = {QRectF(1, 2, 3, 4), QRectF(5, 6, 7, 8)};
  static_cast<PdfPage*>(document->GetPage(3))->UpdatePageArea(areas);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].value<quint32>(), 3u);
  EXPECT_EQ(changed[0][1].value<QList<QRectF>>(), areas);
}

TEST_F(KaxSaveTest, ContentEditorsOfTheFirstTenPagesComeWithTheDocument) {
  const fs::path twelve = scratch_ / "twelve.pdf";
  KaxOpenWriteManyPagePdf(twelve, 12);
  auto document = Open(twelve);
  for (quint32 n = 1; n <= 12; ++n)
    EXPECT_EQ(static_cast<PdfPage*>(document->GetPage(n))->HasContentEditor(), n <= 10) << n;
  auto* eleventh = static_cast<PdfPage*>(document->GetPage(11));
  PDFPageContentEditor* editor = eleventh->GetContentEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(eleventh->HasContentEditor());
  EXPECT_EQ(eleventh->GetContentEditor(), editor);
  EXPECT_EQ(editor->GetPage(), eleventh);
  EXPECT_EQ(editor->parent(), eleventh);
  EXPECT_NE(editor->GetLibraryEditor(), nullptr);
  EXPECT_FALSE(static_cast<PdfPage*>(document->GetPage(12))->HasContentEditor());
}

}  // namespace Velmora::Kax::Testing::pdfsaving_test
