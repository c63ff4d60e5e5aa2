// The PDF actions of bookmarks and screen annotations, run on a document view: going to a page,
// addresses, launches, remote go-tos and media clips. Document-supplied targets reach the
// desktop (recorded here) only when the user could foresee them or said Yes to them; nothing is
// ever run. The actions come from a file made once by pikepdf, and the clip from screen-clip.pdf.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <map>
#include <memory>

#include "Kax/PreviewPanel/bookmarkitemmodel.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Widgets/kaxquestionmessagedialog.h"
#include "Kax/Wrappers/Actions/actionexecuter.h"
#include "Kax/Wrappers/Actions/pdfgotoaction.h"
#include "Kax/Wrappers/Actions/pdflaunchaction.h"
#include "Kax/Wrappers/Actions/pdfnamedaction.h"
#include "Kax/Wrappers/Actions/pdfremotegotoaction.h"
#include "Kax/Wrappers/Actions/pdfrenditionaction.h"
#include "Kax/Wrappers/Actions/pdfuriaction.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/mediaclipdata.h"
#include "Kax/Wrappers/mediarendition.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/error.h"
#include "Kax/filesystem.h"
#include "pdf/dal/document.h"
#include "pdf/dal/outline.h"
#include "pdf/dal/screen.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/kaxtestenv.h"
#include "tests/Kax/openingkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::PdfActionsTest {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

// One outline item per case, titled by it; the folder also holds the files the actions name.
const char* const kActionsScript = R"(
import sys, shutil, pikepdf
from pikepdf import Array, Dictionary, Name, String
folder = sys.argv[1]
pdf = pikepdf.new()
for i in range(5):
    pdf.add_blank_page(page_size=(612, 792))
page = [p.obj for p in pdf.pages]
def act(kind, **e):
    d = Dictionary(Type=Name.Action, S=Name('/' + kind))
    for k, v in e.items():
        d[Name('/' + k)] = v
    return d
def spec(name, data=None):
    s = Dictionary(Type=Name.Filespec, F=String(name), UF=String(name))
    if data is not None:
        stream = pdf.make_stream(data)
        stream.Type = Name.EmbeddedFile
        s.EF = Dictionary(F=stream)
    return s
def mcd(ct, d=None):
    c = Dictionary(Type=Name.MediaClip, S=Name.MCD, CT=String(ct))
    if d is not None:
        c.D = d
    return c
def rendition(clip):
    return act('Rendition', OP=0, R=Dictionary(Type=Name.Rendition, S=Name.MR, C=clip))
cases = [
    ('goto3', act('GoTo', D=Array([page[2], Name.Fit]))),
    ('goto9', act('GoTo', D=Array([8, Name.Fit]))),
    ('https', act('URI', URI=String('https://example.org/a?b=1'))),
    ('mailto', act('URI', URI=String('mailto:someone@example.org'))),
    ('foo', act('URI', URI=String('foo:bar'))),
    ('fileuri', act('URI', URI=String('file://' + folder + '/tool.sh'))),
    ('tool', act('Launch', F=String('tool.sh'))),
    ('notes', act('Launch', F=String('notes.txt'), NewWindow=True)),
    ('other', act('GoToR', F=String('other.pdf'), D=Array([1, Name.Fit]))),
    ('othersh', act('GoToR', F=String('other.sh'), D=Array([0, Name.Fit]))),
    ('submit', act('SubmitForm', F=Dictionary(FS=Name.URL, F=String('https://example.org/s')))),
    ('reset', act('ResetForm')),
    ('named', act('Named', N=Name.NextPage)),
    ('prev', act('Named', N=Name.PrevPage)),
    ('first', act('Named', N=Name.FirstPage)),
    ('last', act('Named', N=Name.LastPage)),
    ('print', act('Named', N=Name.Print)),
    ('js', act('JavaScript', JS=String('app.alert(1)'))),
    ('selector', act('Rendition', OP=0, R=Dictionary(Type=Name.Rendition, S=Name.SR,
                     R=Array([Dictionary(Type=Name.Rendition, S=Name.MR, C=mcd('video/mp4'))])))),
    ('unknown', rendition(mcd('application/x-unknown', spec('x.desktop', b'[Desktop Entry]\nExec=touch ' + folder.encode() + b'/marker\n')))),
    ('section', rendition(Dictionary(Type=Name.MediaClip, S=Name.MCS, D=mcd('video/mp4', spec('c.mp4', b'clip'))))),
    ('nospec', rendition(mcd('video/mp4'))),
    ('notembedded', rendition(mcd('video/mp4', spec('far.mp4')))),
]
root = pdf.make_indirect(Dictionary(Type=Name.Outlines))
pdf.Root.Outlines = root
refs = [pdf.make_indirect(Dictionary(Title=String(t), A=a, Parent=root)) for t, a in cases]
for i, r in enumerate(refs):
    if i > 0: r.Prev = refs[i - 1]
    if i + 1 < len(refs): r.Next = refs[i + 1]
root.First = refs[0]
root.Last = refs[-1]
pdf.save(folder + '/actions.pdf')
shutil.copy(folder + '/actions.pdf', folder + '/other.pdf')
)";

// The application's temporary folder, made in a private runtime folder of the test's own for as
// long as this lives.
class PrivateTempFolder {
 public:
  // Members are initialised before this body runs, so XDG_RUNTIME_DIR already points at the
  // scratch folder when InitFileSystem is called. The folder is first narrowed to its owner, since
  // the XDG rules ask for mode 0700 on a runtime folder.
  PrivateTempFolder() {
    fs::permissions(scratch_.Path(), fs::perms::owner_all);
    InitFileSystem();
  }
  // A destructor's body runs before the members go, so the application's folder is taken down
  // while the environment setting and the scratch folder are still there.
  ~PrivateTempFolder() { UnInitFileSystem(); }
  fs::path Folder() const { return scratch_.Path() / "Velmora Inc" / "Qelt" / "7.0"; }
  // Counts the direct entries of the folder, whatever their kind. The folder must exist: this form
  // of directory_iterator throws when it cannot open its path.
  int Count() const {
    return static_cast<int>(std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()));
  }

 private:
  // Must stay declared before runtime_, whose initialiser reads the path of this member.
  ScratchFolder scratch_;
  KaxEnvSetting runtime_{"XDG_RUNTIME_DIR", scratch_.Path().string()};
};

// The folder with the PDF and the files its actions name is made once for the suite and shared, so
// a test must not leave a file there that another one checks for. The document and the view are
// opened afresh for each test.
class PdfActionsTest : public ::testing::Test {
 protected:
  // Runs once, before the first test. A failing script is only remembered in made_, and SetUp
  // turns that into a skip of each test.
  static void SetUpTestSuite() {
    folder_ = new ScratchFolder();
    const fs::path& f = folder_->Path();
    // With -c the folder arrives in the script as sys.argv[1]. Only exit code 0 counts as made, so
    // a missing pikepdf, which ends the script with an error, gives false.
    made_ = ExitsWith("/usr/bin/python3 -c " + ShellQuote(kActionsScript) + " " + ShellQuote(f), {0},
                      StdErr::Keep);
    // Run, it would leave the marker.
    WriteFile(f / "tool.sh", "#!/bin/sh\ntouch '" + (f / "marker").string() + "'\n");
    // The owner's execute bit makes tool.sh a program that could really be started; the refusals
    // checked below are about such a file. other.sh does not get this step.
    fs::permissions(f / "tool.sh", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    WriteFile(f / "notes.txt", "notes\n");
    WriteFile(f / "other.sh", "echo other\n");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  // GTEST_SKIP returns from here, so nothing is opened and the test body does not run. TearDown
  // still does, and finds both pointers null.
  void SetUp() override {
    if (!made_) GTEST_SKIP() << "python3 with pikepdf is needed";
    KaxOpenStartLibraries();
    Open(folder_->Path() / "actions.pdf");
  }
  // The view goes before the document it shows. No event loop is running at this point, so objects
  // given to deleteLater are deleted by sending their posted events by hand.
  void TearDown() override {
    view_.reset();
    document_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Fills document_ and view_. SetUp calls it for actions.pdf, and a test that needs another file
  // calls it again with that file.
  void Open(const fs::path& file) { OpenInShownView(KaxOpenQPath(file), document_, view_, QSize(600, 500)); }

  // The wrapper of the outline item titled `title`, as the bookmarks panel makes it.
  PDFAction* Action(const char* title) {
    // Compares whole titles over the models the document lists. The wrapper that comes back has
    // the document as its parent, so callers do not delete it. An unknown title records a failure
    // and gives null without ending the test.
    for (BookmarkItemModel* model : document_->GetBookmarks()) {
      if (model->GetTitle() == QLatin1String(title)) return model->GetAction();
    }
    ADD_FAILURE() << "no item " << title;
    return nullptr;
  }

  // Runs the action through the view's executer, answering a question with `answer` ("m_yesButton"
  // or "m_noButton"); `asked` gets the question's text, empty when none was asked, and `told`
  // the text of a message shown after it, empty when none was.
  bool Run(PDFAction* action, const char* answer, QString* asked = nullptr, QString* told = nullptr) {
    // Both texts start as null strings and are filled only if the matching dialog appears, which
    // is how a caller can tell that nothing was asked or told.
    QString text;
    QString message;
    // The answers have to be in place before ExecuteAction, because a modal dialog holds up that
    // call until somebody closes it.
    AnswerModal modal(IsA<KaxQuestionMessageDialog>, [&](QWidget* dialog) {
      text = MessageText(dialog);
      ClickButton(dialog, QLatin1String(answer));
    });
    // A message can follow the question within the same run: for "fileuri" the user says Yes and
    // is then told of the refusal. It needs an answer of its own, and OK is its button.
    AnswerModal info(IsA<KaxInfoMessageDialog>, [&](QWidget* dialog) {
      message = MessageText(dialog);
      ClickButton(dialog, QStringLiteral("m_okButton"));
    });
    QSignalSpy executed(view_->GetActionExecuter(), &ActionExecuter::ActionExecuted);
    view_->GetActionExecuter()->ExecuteAction(action);
    // Written on every call, also with empty text, so a test can pass the same variables to
    // several runs without an old question showing through.
    if (asked) *asked = text;
    if (told) *told = message;
    // True means that ActionExecuted came exactly once. It does not say whether something reached
    // the desktop: the clip test gets false after Yes although the recorder holds the clip's
    // address.
    return executed.count() == 1;
  }

  QString Path(const char* name) const { return KaxOpenQPath(folder_->Path() / name); }

  // A plain pointer, because the folder has to live from SetUpTestSuite to TearDownTestSuite,
  // across the fixture objects that GoogleTest makes anew for each test.
  static inline ScratchFolder* folder_ = nullptr;
  static inline bool made_ = false;
  // Declared before view_, so that the view is also destroyed first when the members go in reverse
  // order.
  std::unique_ptr<PdfDocument> document_;
  std::unique_ptr<MainDocView> view_;
};

TEST_F(PdfActionsTest, CreatePicksTheWrapperByKind) {
  // The number alone does not tell the wrappers apart: "https" and "reset" both answer 6. The
  // checks further down therefore look at the class and the kind too.
  const std::map<std::string, int> types = {
      {"goto3", 1},    {"https", 6},  {"tool", 4},  {"other", 2},
      {"unknown", 16}, {"submit", 5}, {"reset", 6}, {"named", 8},
  };
  for (const auto& [title, type] : types) {
    SCOPED_TRACE(title);
    PDFAction* action = Action(title.c_str());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetType(), type);
    EXPECT_EQ(action->GetDocument(), document_.get());
    EXPECT_EQ(action->parent(), document_.get());
  }
  // Without a library action there is no wrapper. The clip test leans on this: if no screen
  // annotation were found, its ASSERT_NE would stop it.
  EXPECT_EQ(PDFAction::Create(nullptr, document_.get()), nullptr);

  auto* remote = static_cast<PDFRemoteGoToAction*>(Action("other"));
  EXPECT_EQ(remote->GetFileName(), QStringLiteral("other.pdf"));
  // The file's destination is the array [1, Fit], whose page index counts from 0; the wrapper
  // counts from 1 and answers 2.
  EXPECT_EQ(remote->GetPageNo(), 2);
  auto* launch = static_cast<PDFLaunchAction*>(Action("notes"));
  // The wrapper gives the name as the PDF has it. It becomes a full path in the folder of the
  // document only later, as the questions in the launch test show.
  EXPECT_EQ(launch->GetFileName(), QStringLiteral("notes.txt"));
  EXPECT_TRUE(launch->IsNewWindow());
  auto* named = dynamic_cast<PDFNamedAction*>(Action("named"));
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->GetTurn(), PDFNamedAction::Turn::Next);
  // Both kinds come back as the same class, and GetKind keeps the PDF's own name for the kind,
  // which the message to the user then contains.
  for (const auto& [title, kind] : {std::pair{"submit", "SubmitForm"}, std::pair{"reset", "ResetForm"}}) {
    auto* other = dynamic_cast<PDFUnperformedAction*>(Action(title));
    ASSERT_NE(other, nullptr) << title;
    EXPECT_EQ(other->GetKind(), QLatin1String(kind));
  }
}

// The named page turns go to their page from where the view is; other names, and kinds the
// program does not carry out, are told on a message, once, naming the kind, and move nothing.
TEST_F(PdfActionsTest, NamedTurnsGoToTheirPageAndOtherKindsAreTold) {
  ASSERT_EQ(view_->GetPageCount(), 5u);
  struct Row {
    const char* title;
    quint32 from;
    quint32 to;  // 0: told, not carried out
    const char* kind;
  };
  // From page 1 "prev" has nowhere to go, yet it counts as carried out: the view stays on 1, the
  // signal comes and no message is shown. Only the rows with 0 expect a message.
  const std::vector<Row> rows = {
      {"named", 3, 4, ""},        {"prev", 3, 2, ""},
      {"first", 4, 1, ""},        {"last", 2, 5, ""},
      {"prev", 1, 1, ""},         {"print", 2, 0, "Named Print"},
      {"js", 2, 0, "JavaScript"}, {"submit", 2, 0, "SubmitForm"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    view_->GoToPage(row.from, true);
    // A page change is not finished when GoToPage returns. Without this wait the turn could start
    // from the page of the row before.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view_->GetCurrentPageNo() == row.from; }, 60000));
    QString told;
    EXPECT_EQ(Run(Action(row.title), "m_noButton", nullptr, &told), row.to != 0);
    if (row.to == 0) {
      EXPECT_TRUE(told.contains(QLatin1String(row.kind))) << told.toStdString();
      EXPECT_TRUE(told.contains(QLatin1String("does not carry out"))) << told.toStdString();
    } else {
      EXPECT_TRUE(told.isEmpty()) << told.toStdString();
    }
    // A kind that is only told must leave the view where it was, so a row such as "print" from
    // page 2 expects page 2 again.
    const quint32 expected = row.to == 0 ? row.from : row.to;
    EXPECT_TRUE(QTest::qWaitFor([&] { return view_->GetCurrentPageNo() == expected; }, 60000))
        << "on page " << view_->GetCurrentPageNo();
  }
}

// The round-trip table of outline-cases.pdf: the children of its item "Actions".
TEST_F(PdfActionsTest, CreateOverTheRoundTripActions) {
  const fs::path file = fs::path(Paths::TestData()) / "dalnavigation" / "outline-cases.pdf";
  if (!fs::exists(file)) GTEST_SKIP() << "outline-cases.pdf missing";
  // A document of its own beside the fixture's actions.pdf. It is declared before the wrappers
  // made below, so it outlives them.
  PdfDocument document(KaxOpenQPath(file), QString(), nullptr);
  Mosk::DAL::OutlineList kids;
  for (BookmarkItemModel* model : document.GetBookmarks()) {
    // The outline is read from the library with the document locked. The guard ends with each turn
    // of the loop, so the lock is not held while the wrappers are made below.
    LockableGuard guard(&document);
    if (model->GetTitle() == QLatin1String("Actions")) model->GetOutline()->GetKids(kids);
  }
  ASSERT_EQ(kids.size(), 10u);
  const std::map<QString, int> types = {
      {"next3", 6},  {"next1", 6}, {"named", 8},  {"gotoname", 1}, {"gotostring", 1},
      {"submit", 5}, {"reset", 6}, {"launch", 4}, {"gotor", 2},    {"cycle", 6},
  };
  for (const Mosk::DAL::OutlinePtr& kid : kids) {
    BookmarkItemModel model(kid, &document, nullptr);
    const QString title = model.GetTitle();
    SCOPED_TRACE(title.toStdString());
    ASSERT_EQ(types.count(title), 1u);
    // The test owns this wrapper for one turn of the loop. Deleting a QObject also takes it out of
    // its parent's children, so a parent document does not delete it a second time.
    const std::unique_ptr<PDFAction> action(model.GetAction());
    // A missing wrapper is reported as -1, a number that is not in the table, so it fails with the
    // item's title instead of crashing.
    EXPECT_EQ(action ? action->GetType() : -1, types.at(title));
  }
  // The named destination "chapter-2" is page 2.
  for (const Mosk::DAL::OutlinePtr& kid : kids) {
    BookmarkItemModel model(kid, &document, nullptr);
    if (model.GetTitle() != QLatin1String("gotostring")) continue;
    const std::unique_ptr<PDFAction> action(model.GetAction());
    EXPECT_EQ(static_cast<PDFGoToAction*>(action.get())->GetDestinationPageNo(nullptr), 2);
  }
}

TEST_F(PdfActionsTest, GoToMovesTheViewOnlyToAPageItHas) {
  ASSERT_EQ(view_->GetPageCount(), 5u);
  EXPECT_TRUE(Run(Action("goto3"), "m_noButton"));
  // The view moves once the page is drawn.
  EXPECT_TRUE(QTest::qWaitFor([&] { return view_->GetCurrentPageNo() == 3u; }, 60000));

  // The destination is [8, Fit], so the wrapper answers 9 although the document has five pages.
  // The wrapper does not check the range; the run is what refuses, and the view stays on page 3.
  auto* beyond = static_cast<PDFGoToAction*>(Action("goto9"));
  EXPECT_EQ(beyond->GetDestinationPageNo(nullptr), 9);
  EXPECT_FALSE(Run(beyond, "m_noButton"));
  EXPECT_EQ(view_->GetCurrentPageNo(), 3u);
}

TEST_F(PdfActionsTest, EveryAddressIsAskedAboutAndOpensAfterYes) {
  // Set up before the first run, so that addresses handed to the desktop are recorded here and not
  // opened.
  OpenRecorder recorder;
  QString asked;
  QString told;
  EXPECT_FALSE(Run(Action("https"), "m_noButton", &asked));
  EXPECT_TRUE(asked.contains(QStringLiteral("https://example.org/a?b=1"))) << asked.toStdString();
  EXPECT_TRUE(recorder.urls.isEmpty());
  EXPECT_TRUE(Run(Action("https"), "m_yesButton", &asked));
  EXPECT_TRUE(Run(Action("mailto"), "m_yesButton", &asked));
  EXPECT_TRUE(asked.contains(QStringLiteral("mailto:someone@example.org"))) << asked.toStdString();
  // Three runs have gone by, but the one answered No added nothing; only the two answered Yes are
  // listed, in their order.
  ASSERT_EQ(recorder.urls.size(), 2);
  EXPECT_EQ(recorder.urls[0].toString(), QStringLiteral("https://example.org/a?b=1"));
  EXPECT_EQ(recorder.urls[1].toString(), QStringLiteral("mailto:someone@example.org"));

  EXPECT_FALSE(Run(Action("foo"), "m_noButton", &asked));
  EXPECT_TRUE(asked.contains(QStringLiteral("foo:bar"))) << asked.toStdString();
  // An executable named by a file: address is refused even after Yes, and the user is told.
  EXPECT_FALSE(Run(Action("fileuri"), "m_yesButton", &asked, &told));
  EXPECT_TRUE(asked.contains(Path("tool.sh"))) << asked.toStdString();
  EXPECT_TRUE(told.contains(Path("tool.sh")) && told.contains(QLatin1String("not opened")))
      << told.toStdString();
  // Still the two from before: neither the declined foo: address nor the refused script was handed
  // over.
  EXPECT_EQ(recorder.urls.size(), 2);
  EXPECT_FALSE(fs::exists(folder_->Path() / "marker"));
}

TEST_F(PdfActionsTest, LaunchOpensTheFileAfterYesAndNeverRunsIt) {
  OpenRecorder recorder;
  QString asked;
  QString told;
  EXPECT_FALSE(Run(Action("tool"), "m_yesButton", &asked, &told));
  EXPECT_TRUE(asked.contains(Path("tool.sh"))) << asked.toStdString();
  EXPECT_TRUE(told.contains(QLatin1String("not opened"))) << told.toStdString();
  // A script started in the background would need a moment to write its marker, so the check for
  // the missing file waits first.
  QTest::qWait(200);
  EXPECT_FALSE(fs::exists(folder_->Path() / "marker"));
  EXPECT_TRUE(recorder.urls.isEmpty());

  EXPECT_FALSE(Run(Action("notes"), "m_noButton", &asked, &told));
  EXPECT_TRUE(asked.contains(Path("notes.txt")));
  // Saying No ends the matter without a message. A message follows only when the user agreed and
  // the file was still not opened, as with tool.sh above.
  EXPECT_TRUE(told.isEmpty());
  EXPECT_TRUE(recorder.urls.isEmpty());
  EXPECT_TRUE(Run(Action("notes"), "m_yesButton", &asked, &told));
  EXPECT_TRUE(told.isEmpty()) << told.toStdString();
  ASSERT_EQ(recorder.urls.size(), 1);
  EXPECT_EQ(recorder.urls[0], QUrl::fromLocalFile(Path("notes.txt")));
}

TEST_F(PdfActionsTest, RemoteGoToOpensAPdfBesideUnaskedAndAsksForOthers) {
  OpenRecorder recorder;
  QString asked;
  // The answer stands ready as No, so a question would make this run fail. True together with an
  // empty text shows that the PDF in the same folder was opened without one.
  EXPECT_TRUE(Run(Action("other"), "m_noButton", &asked));
  EXPECT_TRUE(asked.isEmpty());
  ASSERT_EQ(recorder.urls.size(), 1);
  EXPECT_EQ(recorder.urls[0], QUrl::fromLocalFile(Path("other.pdf")));

  EXPECT_FALSE(Run(Action("othersh"), "m_noButton", &asked));
  EXPECT_TRUE(asked.contains(Path("other.sh"))) << asked.toStdString();
  EXPECT_EQ(recorder.urls.size(), 1);
}

TEST_F(PdfActionsTest, MediaWrappersByKindAndTheirFailures) {
  // The cast is unchecked, so the caller must pass a rendition action. Only a rendition of type 1
  // carries a clip; a selector, which is type 2, gives null here.
  const auto clipOf = [](PDFAction* action) -> MediaClip* {
    Rendition* rendition = static_cast<PDFRenditionAction*>(action)->GetRendition(nullptr);
    if (!rendition || rendition->GetType() != 1) return nullptr;
    return static_cast<MediaRendition*>(rendition)->GetMediaClip();
  };
  MediaClip* section = clipOf(Action("section"));
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->GetType(), 2);
  auto* selector = static_cast<PDFRenditionAction*>(Action("selector"));
  Rendition* selected = selector->GetRendition(nullptr);
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->GetType(), 2);
  // The rendition is a child of its action and goes with it, so the caller must not delete it.
  EXPECT_EQ(selected->parent(), selector);

  // Started before the calls that fail, so that NewText covers the errors they log.
  KaxLogWatch log;
  auto* noSpec = static_cast<MediaClipData*>(clipOf(Action("nospec")));
  ASSERT_NE(noSpec, nullptr);
  EXPECT_EQ(noSpec->GetType(), 1);
  // This clip has no file specification at all. The name is then a null string and an error is
  // logged, while the MIME type can still be read.
  EXPECT_TRUE(noSpec->GetFileName().isNull());
  EXPECT_EQ(noSpec->GetMimeData(), QStringLiteral("video/mp4"));
  auto* far = static_cast<MediaClipData*>(clipOf(Action("notembedded")));
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(far->GetFileName(), QStringLiteral("far.mp4"));
  const fs::path target = folder_->Path() / "far-copy.mp4";
  // "far.mp4" is named by a specification without embedded data. The name can be read, but there
  // is nothing to export: no file appears at the target and the failure shows only in the log.
  far->ExportEmbedFile(KaxOpenQPath(target));
  EXPECT_FALSE(fs::exists(target));
  if (log.Found()) {
    const std::string text = log.NewText();
    EXPECT_NE(text.find("MediaClipData::GetFileName: [Mosk Error"), std::string::npos) << text;
    EXPECT_NE(text.find("MediaClipData::ExportEmbedFile: [Mosk Error"), std::string::npos) << text;
  }
}

TEST_F(PdfActionsTest, ActionsMadeNewAnswerWhatTheyWereGiven) {
  PDFGoToAction goTo(3, nullptr);
  EXPECT_EQ(goTo.GetType(), 1);
  EXPECT_EQ(goTo.GetDestinationPageNo(nullptr), 3);
  EXPECT_EQ(goTo.GetDocument(), nullptr);
  ASSERT_NE(goTo.GetLibraryAction(), nullptr);
  // The action was made without a document and still runs, because the page is looked up in the
  // view that executes it.
  EXPECT_TRUE(Run(&goTo, "m_noButton"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return view_->GetCurrentPageNo() == 3u; }, 60000));

  const QString latin = QStringLiteral("https://example.org/caf\u00e9");
  PDFURIAction uri(latin, true, nullptr);
  EXPECT_EQ(uri.GetURI(), latin);
  EXPECT_TRUE(uri.IsMap());
  const auto* library = dynamic_cast<Mosk::DAL::URIAction*>(uri.GetLibraryAction().get());
  ASSERT_NE(library, nullptr);
  // The accented letter U+00E9 must reach the library as the single byte E9. In UTF-8 it would be
  // the two bytes C3 A9, and the comparison would fail.
  EXPECT_EQ(std::string(library->GetURI().c_str()), std::string("https://example.org/caf\xe9"));

  PDFRemoteGoToAction remote(QStringLiteral("b\u00e4r.pdf"), 4, true, nullptr);
  EXPECT_EQ(remote.GetFileName(), QStringLiteral("b\u00e4r.pdf"));
  EXPECT_EQ(remote.GetPageNo(), 4);
  const auto* libraryRemote = dynamic_cast<Mosk::DAL::RemoteGoToAction*>(remote.GetLibraryAction().get());
  ASSERT_NE(libraryRemote, nullptr);
  EXPECT_EQ(libraryRemote->GetNewWindow(), 0);

  PDFLaunchAction launch(QStringLiteral("notes.txt"),
                         WindowsLaunchParameters{QStringLiteral("C:\\"), 1, QStringLiteral("-x")}, false,
                         nullptr);
  EXPECT_EQ(launch.GetFileName(), QStringLiteral("notes.txt"));
  EXPECT_EQ(launch.GetParameters().operation, 1);
  ASSERT_NE(launch.GetLibraryAction(), nullptr);
  EXPECT_EQ(launch.GetType(), 4);

  // A page 0 destination is refused by the library: no library action, nothing to go to.
  PDFGoToAction none(0, nullptr);
  EXPECT_EQ(none.GetLibraryAction(), nullptr);
  EXPECT_FALSE(Run(&none, "m_noButton"));
}

// The clip of screen-clip.pdf's screen annotation.
TEST_F(PdfActionsTest, ClipIsWrittenOncePrivatelyAndGoesWithTheDocument) {
  const fs::path file = fs::path(Paths::TestData()) / "dalnavigation" / "screen-clip.pdf";
  if (!fs::exists(file)) GTEST_SKIP() << "screen-clip.pdf missing";
  // Comes before the document is opened, so that the clip is written below this private folder and
  // Count starts from an empty one.
  PrivateTempFolder temp;
  Open(file);
  OpenRecorder recorder;
  Mosk::DAL::ActionPtr screenAction;
  {
    // Annotations are read from the library under the document's lock. The block ends the lock
    // before the action runs; the shared pointer keeps the action beyond it.
    LockableGuard guard(document_.get());
    for (const auto& annotation : document_->GetLibraryDocument()->GetPages()[0]->EnumerateAnnotations()) {
      if (auto screen = std::dynamic_pointer_cast<Mosk::DAL::Screen>(annotation))
        screenAction = screen->GetAction();
    }
  }
  // The document becomes the parent, so the wrapper is not deleted here and is gone once document_
  // is reset below.
  auto* action = static_cast<PDFRenditionAction*>(PDFAction::Create(screenAction, document_.get()));
  ASSERT_NE(action, nullptr);
  ASSERT_EQ(action->GetType(), 16);
  // Asked first, as an attachment is; No writes nothing and hands nothing over.
  QString asked;
  EXPECT_FALSE(Run(action, "m_noButton", &asked));
  EXPECT_TRUE(asked.startsWith(QLatin1String("Open the embedded video \""))) << asked.toStdString();
  EXPECT_TRUE(asked.endsWith(QLatin1String("\" in another program?"))) << asked.toStdString();
  EXPECT_TRUE(action->GetMediaPath().isEmpty());
  EXPECT_EQ(temp.Count(), 0);
  EXPECT_TRUE(recorder.urls.isEmpty());
  EXPECT_FALSE(Run(action, "m_yesButton", &asked));

  const QString path = action->GetMediaPath();
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(path.endsWith(QStringLiteral(".mp4")));
  EXPECT_EQ(fs::path(path.toStdString()).parent_path(), temp.Folder());
  struct stat st {};
  ASSERT_EQ(::stat(path.toUtf8().constData(), &st), 0);
  // Only the permission bits are compared: the owner may read and write, and nobody else may do
  // either.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The literal is split after \x18 because a hex escape takes in every hex digit that follows,
  // and the f of "ftyp" is one.
  static const char kClip[] =
      "\x00\x00\x00\x18"
      "ftypmp42 not a real movie \xff\xfe\x00";
  // The array holds 34 bytes: 4, then 26 of text, then 3, and the terminator the compiler adds.
  // Taking one off leaves the clip's 33, with its own last zero byte. The length has to be given,
  // since the first byte is zero and would end a C string.
  EXPECT_EQ(ReadFile(path.toStdString()), std::string(kClip, sizeof kClip - 1));
  ASSERT_EQ(recorder.urls.size(), 1);
  EXPECT_EQ(recorder.urls[0], QUrl::fromLocalFile(path));
  EXPECT_TRUE(document_->GetExportedFiles().contains(path));

  const int files = temp.Count();
  EXPECT_FALSE(Run(action, "m_yesButton", &asked));
  EXPECT_EQ(action->GetMediaPath(), path);
  // The second Yes uses the file already written: same path, same number of files. It is still
  // handed to the desktop again, so the recorder now holds two addresses.
  EXPECT_EQ(temp.Count(), files);
  EXPECT_EQ(recorder.urls.size(), 2);

  view_.reset();
  document_.reset();
  // The exported file lasts as long as the document. Closing the document deletes it, while the
  // temporary folder itself is still in place.
  EXPECT_FALSE(fs::exists(path.toStdString()));
}

TEST_F(PdfActionsTest, RenditionsWithoutAPlayableClipWriteNothing) {
  PrivateTempFolder temp;
  OpenRecorder recorder;
  // Each is told, without a question first.
  for (const auto& [title, words] :
       {std::pair{"unknown", "no player for its type (application/x-unknown)"},
        std::pair{"selector", "not a clip embedded"}, std::pair{"section", "not a clip embedded"}}) {
    SCOPED_TRACE(title);
    auto* action = static_cast<PDFRenditionAction*>(Action(title));
    ASSERT_NE(action, nullptr);
    QString asked;
    QString told;
    // Yes stands ready, so a question asked by mistake would be agreed to and then show up in the
    // checks on the text, the path and the folder.
    EXPECT_FALSE(Run(action, "m_yesButton", &asked, &told));
    EXPECT_TRUE(asked.isEmpty()) << asked.toStdString();
    EXPECT_TRUE(told.contains(QLatin1String(words))) << told.toStdString();
    EXPECT_TRUE(action->GetMediaPath().isEmpty());
  }
  EXPECT_EQ(temp.Count(), 0);
  EXPECT_TRUE(recorder.urls.isEmpty());
  // The "unknown" clip holds a desktop entry whose Exec line would create this marker, so its
  // absence shows that the entry was not started.
  EXPECT_FALSE(fs::exists(folder_->Path() / "marker"));
}

}  // namespace Velmora::Kax::Testing::PdfActionsTest
