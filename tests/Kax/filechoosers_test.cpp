// The file choosers answered on Qt's own file dialog: where they start, what they return, and
// the last folder they remember.
#include "Kax/Options/filechoosers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include "Kax/Options/optionsfrontend.h"
#include "tests/Kax/guikit.h"

namespace Velmora::Kax::Testing {

namespace {

// The remembered folder belongs to the OptionsFrontend singleton and outlives a test, so the
// fixture saves it, redirects it into a scratch tree and puts it back afterwards.
class KaxFileChoosersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.isValid());
    previous_ = OptionsFrontend::Instance().GetLastFileOpenedDir();
    root_ = QDir(scratch_.path());
    ASSERT_TRUE(root_.mkpath(QStringLiteral("start")));
    ASSERT_TRUE(root_.mkpath(QStringLiteral("last")));
    ASSERT_TRUE(root_.mkpath(QStringLiteral("last/inner")));
    // Starts out different from "start", so the folder a dialog opens in shows whether it came
    // from the argument or from the remembered setting.
    OptionsFrontend::Instance().SetLastFileOpenedDir(Path("last"));
  }
  void TearDown() override {
    // A saved value equal to the home folder goes back as an empty string, not as an explicit
    // path.
    OptionsFrontend::Instance().SetLastFileOpenedDir(previous_ == QDir::homePath() ? QString() : previous_);
  }

  // Absolute and cleaned, so that results can be compared as plain strings.
  QString Path(const char* relative) const {
    return QDir::cleanPath(root_.absoluteFilePath(QLatin1String(relative)));
  }
  // Cleaned like Path(), so a trailing slash cannot make equal folders differ.
  static QString LastFolder() { return QDir::cleanPath(OptionsFrontend::Instance().GetLastFileOpenedDir()); }
  void Touch(const char* relative) const {
    QFile file(Path(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }

  // Answers the next file dialog: notes its folder, types `typed` (if any) and clicks `button`.
  struct Answer {
    QString folder;
    QString nameShown;
  };
  // Has to be created before the chooser is called, because the chooser returns only once its
  // dialog has been answered. `seen` is held by reference and must outlive the returned object;
  // the two strings are copied.
  static AnswerModal Answering(Answer& seen, const QString& typed, const QString& button) {
    return AnswerModal(IsA<QFileDialog>, [&seen, typed, button](QWidget* widget) {
      auto* dialog = static_cast<QFileDialog*>(widget);
      seen.folder = QDir::cleanPath(dialog->directory().absolutePath());
      // Read before anything is typed, otherwise the proposed name would already be replaced. The
      // child is looked up by the object name that Qt's own dialog gives its name field.
      if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        seen.nameShown = edit->text();
      if (!typed.isEmpty()) TypeFileName(dialog, typed);
      ClickButton(dialog, button);
    });
  }

  QTemporaryDir scratch_;
  QDir root_;
  QString previous_;
};

TEST_F(KaxFileChoosersTest, ChooseSaveFileStartsWhereAskedAndRemembersTheFolder) {
  Answer seen;
  {
    AnswerModal answer = Answering(seen, QStringLiteral("typed.pdf"), QStringLiteral("Save"));
    const QString chosen =
        ChooseSaveFile(nullptr, QStringLiteral("proposed.pdf"), QStringLiteral("PDF (*.pdf)"), nullptr,
                       QStringLiteral("Save As"), Path("start"), false);
    // Checked first, since `seen` is filled only when a dialog was really answered.
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(seen.folder, Path("start"));
    EXPECT_EQ(seen.nameShown, QStringLiteral("proposed.pdf"));
    EXPECT_EQ(QDir::cleanPath(chosen), Path("start/typed.pdf"));
    // The remembered folder moved from "last" to the folder of the chosen file.
    EXPECT_EQ(LastFolder(), Path("start"));
  }
  {
    // Without a start folder it starts in the last one; Cancel returns a null string.
    OptionsFrontend::Instance().SetLastFileOpenedDir(Path("last"));
    AnswerModal answer = Answering(seen, QString(), QStringLiteral("Cancel"));
    const QString chosen =
        ChooseSaveFile(nullptr, QStringLiteral("proposed.pdf"), QStringLiteral("PDF (*.pdf)"), nullptr,
                       QStringLiteral("Save As"), QString(), true);
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(seen.folder, Path("last"));
    EXPECT_TRUE(chosen.isNull());
    EXPECT_EQ(LastFolder(), Path("last"));
  }
}

TEST_F(KaxFileChoosersTest, ChooseFolderStartsInTheLastFolderAndRemembersTheChoice) {
  Answer seen;
  {
    // The typed name is relative to the folder shown, so "inner" typed in "last" gives last/inner.
    AnswerModal answer = Answering(seen, QStringLiteral("inner"), QStringLiteral("Choose"));
    const QString chosen = ChooseFolder(nullptr, QStringLiteral("Folder"), QString());
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(seen.folder, Path("last"));
    EXPECT_EQ(QDir::cleanPath(chosen), Path("last/inner"));
    EXPECT_EQ(LastFolder(), Path("last/inner"));
  }
  {
    AnswerModal answer = Answering(seen, QString(), QStringLiteral("Cancel"));
    const QString chosen = ChooseFolder(nullptr, QStringLiteral("Folder"), Path("start"));
    ASSERT_TRUE(answer.Answered());
    // A folder passed in wins over the remembered one, which is last/inner by now.
    EXPECT_EQ(seen.folder, Path("start"));
    EXPECT_TRUE(chosen.isNull());
    // Cancel leaves the memory alone, even though the dialog was showing "start".
    EXPECT_EQ(LastFolder(), Path("last/inner"));
  }
}

TEST_F(KaxFileChoosersTest, GetOpenFileNamesRemembersTheFirstFilesFolder) {
  // Both files must exist, because a dialog that opens existing files does not accept names it
  // cannot find.
  Touch("start/a.txt");
  Touch("start/b.txt");
  Answer seen;
  {
    // Qt's dialog reads several quoted names separated by a space as several files.
    AnswerModal answer = Answering(seen, QStringLiteral("\"a.txt\" \"b.txt\""), QStringLiteral("Open"));
    const QStringList chosen = GetOpenFileNames(nullptr, QStringLiteral("Text (*.txt)"), nullptr,
                                                QStringLiteral("Open"), Path("start"));
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(seen.folder, Path("start"));
    // Fatal on a mismatch, because at(0) needs an element.
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(QDir::cleanPath(chosen.at(0)), Path("start/a.txt"));
    EXPECT_EQ(LastFolder(), Path("start"));
  }
  {
    // The first dialog left "start" remembered; resetting it makes the folder seen next
    // unambiguous.
    OptionsFrontend::Instance().SetLastFileOpenedDir(Path("last"));
    AnswerModal answer = Answering(seen, QString(), QStringLiteral("Cancel"));
    const QStringList chosen =
        GetOpenFileNames(nullptr, QStringLiteral("Text (*.txt)"), nullptr, QStringLiteral("Open"), QString());
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(seen.folder, Path("last"));
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(LastFolder(), Path("last"));
  }
}

}  // namespace

}  // namespace Velmora::Kax::Testing
