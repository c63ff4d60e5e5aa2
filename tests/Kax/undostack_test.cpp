// The undo stack and its commands over a real PDF document: the signals each step sends, the
// limit, commands that fail, and saved copies after undo and redo checked with qpdf and
// pdfinfo.
#include "Kax/undostack.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/undocommand.h"
#include "pdf/dal/document.h"
#include "pdf/dal/page.h"
#include "pdf/error.h"
#include "pdf/io/file.h"
#include "tests/Kax/openingkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {

namespace {

std::uint16_t UndoTestRotation(PdfDocument& document, quint32 page) {
  LockableGuard guard(&document);
  return static_cast<PdfPage*>(document.GetPage(page))->GetLibraryPage()->GetRotation();
}

// Turns one page through the library page; can be told to fail its first execution (before
// or after the change) or its redo.
class UndoTestRotateCommand : public UndoCommand {
 public:
  enum class Failure { None, LibraryErrorFirst, ForeignErrorAfterChange };

  UndoTestRotateCommand(PdfDocument* document, quint32 page, std::uint16_t angle,
                        Failure failure = Failure::None, const bool* failRedo = nullptr)
      : UndoCommand(document), page_(page), angle_(angle), failure_(failure), failRedo_(failRedo) {}

 protected:
  void OnFirstRedo() override {
    if (failure_ == Failure::LibraryErrorFirst)
      throw Mosk::Error(Mosk::ERR_WRONG_PARAM, "Velmora::Kax::Testing::UndoTestRotateCommand", __LINE__);
    {
      LockableGuard guard(document_);
      static_cast<PdfPage*>(document_->GetPage(page_))->GetLibraryPage()->SetRotation(angle_);
    }
    if (failure_ == Failure::ForeignErrorAfterChange) throw std::runtime_error("half done");
  }
  void OnRedone() override {
    if (failRedo_ && *failRedo_)
      throw Mosk::Error(Mosk::ERR_WRONG_PARAM, "Velmora::Kax::Testing::UndoTestRotateCommand", __LINE__);
  }

 private:
  quint32 page_;
  std::uint16_t angle_;
  Failure failure_;
  const bool* failRedo_;
};

class UndoStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KaxOpenStartLibraries();
    file_ = scratch_.Path() / "three.pdf";
    KaxOpenWriteManyPagePdf(file_, 3);
  }
  std::unique_ptr<PdfDocument> Open() {
    return std::make_unique<PdfDocument>(KaxOpenQPath(file_), QString(), nullptr);
  }
  // Saves the document's current state to a new file, as the document does, under its lock.
  std::filesystem::path SaveCopy(PdfDocument& document, const std::string& name) {
    const std::filesystem::path out = scratch_.Path() / name;
    LockableGuard guard(&document);
    document.GetLibraryDocument()->SaveTo(std::make_shared<Mosk::IO::File>(out.string(), true, false));
    return out;
  }

  Velmora::Testing::ScratchFolder scratch_;
  std::filesystem::path file_;
};

// Records the stack's signals as "redo:true", "undo:false", "clean:true" ...
void UndoTestTrace(UndoStack* stack, QStringList* trace) {
  QObject::connect(stack, &UndoStack::CanRedoChanged,
                   [trace](bool b) { trace->append(b ? "redo:true" : "redo:false"); });
  QObject::connect(stack, &UndoStack::CanUndoChanged,
                   [trace](bool b) { trace->append(b ? "undo:true" : "undo:false"); });
  QObject::connect(stack, &UndoStack::CleanChanged,
                   [trace](bool b) { trace->append(b ? "clean:true" : "clean:false"); });
}

// The stack's state as "index count" followed by the flags that hold among undo, redo, clean.
std::string UndoTestState(const UndoStack& stack) {
  std::string state = std::to_string(stack.GetIndex()) + " " + std::to_string(stack.GetCount());
  if (stack.CanUndo()) state += " undo";
  if (stack.CanRedo()) state += " redo";
  if (stack.IsClean()) state += " clean";
  return state;
}

TEST_F(UndoStackTest, SignalTraces) {
  using Step = std::function<void(PdfDocument&, UndoStack&)>;
  struct Case {
    const char* name;
    Step before;  // runs before the trace starts
    Step traced;
    QStringList trace;
    const char* state;
  };
  bool failRedo = false;
  const auto push = [](int times) {
    return [times](PdfDocument& d, UndoStack& s) {
      for (int i = 0; i < times; ++i)
        ASSERT_TRUE(s.Push(new UndoTestRotateCommand(&d, 1 + i % 3, std::uint16_t(90 * (1 + i % 3)))));
    };
  };
  const auto undo = [](int times) {
    return [times](PdfDocument&, UndoStack& s) {
      for (int i = 0; i < times; ++i) s.Undo();
    };
  };
  const auto redo = [](int times) {
    return [times](PdfDocument&, UndoStack& s) {
      for (int i = 0; i < times; ++i) s.Redo();
    };
  };
  const auto withdraw = [](PdfDocument&, UndoStack& s) { s.Withdraw(); };
  const auto then = [](Step first, Step second) {
    return [first, second](PdfDocument& d, UndoStack& s) {
      first(d, s);
      second(d, s);
    };
  };
  // clang-format off
  const Case cases[] = {
      {"a new stack", nullptr, then(undo(1), redo(1)), {}, "-1 0 clean"},
      {"the first push", nullptr, push(1), {"clean:false", "undo:true"}, "0 1 undo"},
      {"a push after two undos", then(push(3), undo(2)), push(1), {"redo:false"}, "1 2 undo"},
      {"eleven pushes with limit 10, all undone", push(11), undo(10), {"redo:true", "undo:false"}, "-1 10 redo"},
      {"undo from the top", push(2), undo(2), {"redo:true", "undo:false", "clean:true"}, "-1 2 redo clean"},
      {"redo back to index 0 and on", then(push(2), undo(2)), redo(2), {"undo:true", "clean:false", "redo:false"},
       "1 2 undo"},
      {"SetClean", then(push(2), undo(1)), [](PdfDocument&, UndoStack& s) { s.SetClean(); },
       {"clean:true", "undo:false", "redo:false"}, "-1 0 clean"},
      {"a first execution that throws", nullptr,
       [](PdfDocument& d, UndoStack& s) {
         EXPECT_FALSE(s.Push(new UndoTestRotateCommand(&d, 1, 90, UndoTestRotateCommand::Failure::LibraryErrorFirst)));
       },
       {}, "-1 0 clean"},
      // A redo that fails counts as not redone: the index and the can-redo flag stay.
      {"a failing redo",
       [&](PdfDocument& d, UndoStack& s) {
         ASSERT_TRUE(s.Push(new UndoTestRotateCommand(&d, 1, 90, UndoTestRotateCommand::Failure::None, &failRedo)));
         s.Undo();
         failRedo = true;
       },
       redo(1), {}, "-1 1 redo clean"},
      {"withdraw the only command", push(1), withdraw, {"undo:false", "clean:true"}, "-1 0 clean"},
      {"withdraw the second of two", push(2), withdraw, {}, "0 1 undo"},
      {"withdraw under a redo tail changes nothing", then(push(2), undo(1)), withdraw, {}, "0 2 undo redo"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    failRedo = false;
    std::unique_ptr<PdfDocument> document = Open();
    UndoStack stack(10);
    QStringList trace;
    UndoTestTrace(&stack, &trace);
    if (c.before) c.before(*document, stack);
    trace.clear();
    c.traced(*document, stack);
    EXPECT_EQ(trace, c.trace);
    EXPECT_EQ(UndoTestState(stack), c.state);
  }
}

TEST_F(UndoStackTest, FailedStepsLeaveTheDocumentAndTheStackInAgreement) {
  std::unique_ptr<PdfDocument> document = Open();
  UndoStack& stack = *document->GetUndoStack();
  bool failRedo = false;
  ASSERT_TRUE(document->PushUndoCommand(
      new UndoTestRotateCommand(document.get(), 1, 90, UndoTestRotateCommand::Failure::None, &failRedo)));
  EXPECT_EQ(UndoTestRotation(*document, 1), 90);

  // A first execution that fails after changing the page leaves no trace of the change.
  EXPECT_FALSE(document->PushUndoCommand(new UndoTestRotateCommand(
      document.get(), 2, 180, UndoTestRotateCommand::Failure::ForeignErrorAfterChange)));
  EXPECT_EQ(UndoTestRotation(*document, 2), 0);
  EXPECT_EQ(stack.GetCount(), 1);
  // ... and the next undo still undoes the first command.
  stack.Undo();
  EXPECT_EQ(UndoTestRotation(*document, 1), 0);

  // A redo that fails counts as not redone, and the page stays as undone.
  failRedo = true;
  stack.Redo();
  EXPECT_EQ(stack.GetIndex(), -1);
  EXPECT_TRUE(stack.CanRedo());
  EXPECT_EQ(UndoTestRotation(*document, 1), 0);
  failRedo = false;
  stack.Redo();
  EXPECT_EQ(stack.GetIndex(), 0);
  EXPECT_EQ(UndoTestRotation(*document, 1), 90);
  stack.Undo();
  EXPECT_EQ(UndoTestRotation(*document, 1), 0);
}

// The file's objects as qpdf writes them in QDF form, without the file identifiers.
std::string UndoTestQdfPages(const std::filesystem::path& file, const std::filesystem::path& folder) {
  const std::filesystem::path qdf = folder / (file.filename().string() + ".qdf");
  if (!Velmora::Testing::ExitsWith("qpdf --qdf --object-streams=disable " +
                                       Velmora::Testing::ShellQuote(file) + " " +
                                       Velmora::Testing::ShellQuote(qdf),
                                   {0, 3}))
    return std::string();
  std::string out;
  for (const QString& line : QString::fromStdString(Velmora::Testing::ReadFile(qdf)).split('\n')) {
    if (line.contains("/ID [")) continue;
    out += line.toStdString() + "\n";
  }
  return out;
}

TEST_F(UndoStackTest, SavedCopiesAfterUndoAndRedo) {
  if (!Velmora::Testing::HaveTool("qpdf") || !Velmora::Testing::HaveTool("pdfinfo"))
    GTEST_SKIP() << "qpdf and pdfinfo are needed";
  // A save drops the library's journal (the stack is marked clean after it), so each copy
  // comes from a document of its own, edited the same way.
  const auto editAndSave = [&](int undos, int redos, const std::string& name) {
    std::unique_ptr<PdfDocument> document = Open();
    for (quint32 page = 1; page <= 3; ++page)
      EXPECT_TRUE(document->PushUndoCommand(
          new UndoTestRotateCommand(document.get(), page, static_cast<std::uint16_t>(90 * page))));
    for (int i = 0; i < undos; ++i) document->GetUndoStack()->Undo();
    for (int i = 0; i < redos; ++i) document->GetUndoStack()->Redo();
    return SaveCopy(*document, name);
  };
  const std::filesystem::path edited = editAndSave(0, 0, "edited.pdf");
  const std::filesystem::path undone = editAndSave(3, 0, "undone.pdf");
  const std::filesystem::path redone = editAndSave(3, 3, "redone.pdf");

  for (const auto& file : {edited, undone, redone})
    EXPECT_TRUE(
        Velmora::Testing::ExitsWith("qpdf --check " + Velmora::Testing::ShellQuote(file) + " >/dev/null"))
        << file;
  const std::string editedPages = UndoTestQdfPages(edited, scratch_.Path());
  ASSERT_FALSE(editedPages.empty());
  EXPECT_EQ(UndoTestQdfPages(redone, scratch_.Path()), editedPages);

  const auto rotations = [](const std::filesystem::path& file) {
    std::string list;
    const std::string info =
        Velmora::Testing::RunCommand("pdfinfo -f 1 -l 3 " + Velmora::Testing::ShellQuote(file));
    for (const QString& line : QString::fromStdString(info).split('\n')) {
      if (line.contains("rot:")) list += line.section("rot:", 1).trimmed().toStdString() + " ";
    }
    return list;
  };
  EXPECT_EQ(rotations(undone), "0 0 0 ");
  EXPECT_EQ(rotations(edited), "90 180 270 ");
  EXPECT_EQ(rotations(redone), "90 180 270 ");
}

}  // namespace

}  // namespace Velmora::Kax::Testing
