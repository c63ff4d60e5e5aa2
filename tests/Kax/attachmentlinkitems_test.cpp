// File attachment and link items on a shown page of a variant of annots.pdf at zoom 1: the
// attachment icons, the export through the item's menu (save dialog, progress with Cancel,
// failures), dragging and the icon dialog; the link model, clicks through the view's action
// executer, the border and the highlighting modes against grabs, the editing gestures and the
// link options dialog driven as a user would.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "Kax/Annotations/FileAttachment/fileattachmentannotation.h"
#include "Kax/Annotations/FileAttachment/fileattachmentannotationviewitem.h"
#include "Kax/Annotations/FileAttachment/fileattachmentpropertydialog.h"
#include "Kax/Annotations/Link/linkannotation.h"
#include "Kax/Annotations/Link/linkannotationoptionsdialog.h"
#include "Kax/Annotations/Link/linkannotationviewitem.h"
#include "Kax/Annotations/StickyNote/stickynoteannotation.h"
#include "Kax/Conversion/progressdialog.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Widgets/kaxmessagedialog.h"
#include "Kax/Widgets/kaxquestionmessagedialog.h"
#include "Kax/Wrappers/Actions/pdfaction.h"
#include "Kax/Wrappers/Actions/pdfgotoaction.h"
#include "Kax/Wrappers/Actions/pdflaunchaction.h"
#include "Kax/Wrappers/Actions/pdfremotegotoaction.h"
#include "Kax/Wrappers/Actions/pdfuriaction.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/filesystem.h"
#include "tests/Kax/annotationkit.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::attachmentlinkitems_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// annots.pdf with its go-to link (18) running a GoTo action to page 3 instead of its Dest,
// and appended to page 1's annotations: file attachments sharing the fixture's file, named
// PushPin, paperclip, none and Graph; red links with borders of several widths, dashes and
// styles, with the four highlighting modes over the page's text, and one with H 5. All lie in
// the part of the page the window shows, on blank page except the modes' link, and their
// edges are multiples of 3 units, so they fall on whole pixels at 96 dpi.
const char* const kAttachLinkVariant = R"PY(
import sys, pikepdf
from pikepdf import Array, Dictionary, Name
pdf = pikepdf.open(sys.argv[1])
annots = pdf.pages[0].Annots
goto = annots[18]
del goto.Dest
goto.A = Dictionary(S=Name.GoTo, D=Array([pdf.pages[2].obj, Name.XYZ, 0, 792, 0]))
fs = annots[15].FS
def add(**entries):
    annots.append(pdf.make_indirect(Dictionary(Type=Name.Annot, **entries)))
def attach(x, name):
    entries = dict(Subtype=Name.FileAttachment, Rect=Array([x, 645, x + 18, 663]), FS=fs, C=Array([0, 0, 1]))
    if name: entries['Name'] = Name('/' + name)
    add(**entries)
for i, name in enumerate(['PushPin', 'paperclip', None, 'Graph']):
    attach(300 + 30 * i, name)
def link(rect, bs=None, **entries):
    if bs is not None: entries['BS'] = Dictionary(**bs)
    add(Subtype=Name.Link, Rect=Array(rect), C=Array([1, 0, 0]), **entries)
def row(i):
    return [84 + 51 * i, 558, 129 + 51 * i, 597]
link(row(0), {'W': 0})
link(row(1), {'W': 2.7})
link(row(2), {'W': 1, 'S': Name.D}, Border=Array([0, 0, 1, Array([1, 0])]))
link(row(3), {'W': 1, 'S': Name.D}, Border=Array([0, 0, 1, Array([3, 2, 1])]))
link(row(4), {'W': 1, 'S': Name.B})
link(row(5), {'W': 1, 'S': Name.D}, Border=Array([0, 0, 1, Array([3, 3])]))
for mode in ['I', 'O', 'P', 'N']:
    link([66, 693, 213, 717], {'W': 2}, H=Name('/' + mode))
link([150, 603, 210, 618], {'W': 5}, H=5)
pdf.save(sys.argv[2])
)PY";

constexpr int kWebLink = 17;
constexpr int kGoToLink = 18;
constexpr int kAttachPaperclip = 15;
constexpr int kAttachPushPin = 26;
constexpr int kAttachLowerCase = 27;
constexpr int kAttachNoName = 28;
constexpr int kAttachGraph = 29;
constexpr int kLinkWidth0 = 30;
constexpr int kLinkWidth27 = 31;
constexpr int kLinkDashSolid = 32;
constexpr int kLinkDashThree = 33;
constexpr int kLinkBeveled = 34;
constexpr int kLinkDashed = 35;
constexpr int kLinkInvert = 36;
constexpr int kLinkOutline = 37;
constexpr int kLinkPush = 38;
constexpr int kLinkNone = 39;
constexpr int kLinkH5Width5 = 40;

const fs::path& AttachLinkVariant() {
  static const AnnotationKitVariantFile variant(kAttachLinkVariant, "attachlink.pdf");
  return variant.file;
}

bool AttachLinkToolsPresent() { return fs::exists(AttachLinkVariant()); }

struct AttachLinkWindow : AnnotationKitWindow {
  AttachLinkWindow() : AnnotationKitWindow(AttachLinkVariant()) {}
  // The item's border rectangle in window pixels.
  QRect WindowRect(AnnotationViewItem* item) {
    return Graphics()->mapFromScene(item->mapToScene(item->GetBorderRect())).boundingRect();
  }
  // Window pixels per page unit.
  double PixelsPerUnit() {
    return QLineF(page->mapToScene(page->MapPointFromPage(QPointF(0, 0))),
                  page->mapToScene(page->MapPointFromPage(QPointF(100, 0))))
               .length() /
           100;
  }
  template <class Model>
  Model* ModelAt(int index) {
    return AnnotationKitModel<Model>(Page(), index);
  }
};

// A press and a release of the left button `distance` scene units to the right, sent to the
// item itself.
void AttachLinkClick(QGraphicsItem* item, const QPointF& scenePos, double distance) {
  for (QEvent::Type type : {QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease}) {
    QGraphicsSceneMouseEvent event(type);
    const QPointF at = type == QEvent::GraphicsSceneMousePress ? scenePos : scenePos + QPointF(distance, 0);
    event.setScenePos(at);
    event.setPos(item->mapFromScene(at));
    event.setButton(Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMousePress ? Qt::LeftButton : Qt::NoButton);
    item->scene()->sendEvent(item, &event);
  }
}

bool AttachLinkRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 90 && qBlue(p) < 90; }
bool AttachLinkReddish(QRgb p) { return qRed(p) > qGreen(p) + 60 && qRed(p) > qBlue(p) + 60; }
bool AttachLinkCyan(QRgb p) { return qRed(p) < 90 && qGreen(p) > 200 && qBlue(p) > 200; }

int AttachLinkDiff(QRgb a, QRgb b) {
  return std::max(
      {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The visible context-menu texts, in order.
QStringList AttachLinkMenuTexts(AnnotationViewItem* item) {
  QStringList texts;
  for (QAction* action : item->GetContextMenu()->actions())
    if (action->isVisible() && !action->isSeparator()) texts << action->text();
  return texts;
}

// The message of the next modal message dialog, which it closes.
struct AttachLinkMessage {
  QString text;
  AnswerModal answer{
      [](QWidget* w) { return qobject_cast<QMessageBox*>(w) || qobject_cast<KaxMessageDialog*>(w); },
      [this](QWidget* dialog) {
        text = MessageText(dialog);
        dialog->close();
      }};
};

}  // namespace

// The icon table: names map to their types, list texts and pictures, a name that differs in
// case and a missing Name read as the push pin; the item's menu has no pop-up or reply entries
// and ends with the export.
TEST(AttachmentItems, IconsAndMenu) {
  KaxOpenStartLibraries();
  if (!AttachLinkToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  AttachLinkWindow window;
  ASSERT_TRUE(window.Ready());
  struct Case {
    int index;
    int type;
    const char* text;
    const char* image;
  };
  const Case cases[] = {
      {kAttachPushPin, 2, "Attachment", "/Images/Annotations/FileAttachment/attachment.png"},
      {kAttachPaperclip, 1, "Paper Clip", "/Images/Annotations/FileAttachment/paperclip.png"},
      {kAttachLowerCase, 2, "Attachment", "/Images/Annotations/FileAttachment/attachment.png"},
      {kAttachNoName, 2, "Attachment", "/Images/Annotations/FileAttachment/attachment.png"},
      {kAttachGraph, 0, "Graph", "/Images/Annotations/FileAttachments/Graph.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    auto* model = window.ModelAt<FileAttachmentAnnotation>(c.index);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetIconType(), c.type);
    EXPECT_EQ(Annotations::FileAttachmentIconText(c.type), QString::fromLatin1(c.text));
    EXPECT_EQ(Annotations::FileAttachmentIconImagePath(c.type), QString::fromLatin1(c.image));
    EXPECT_FALSE(QImage(GetResDirPath(false) + QString::fromLatin1(c.image)).isNull());
    FileAttachmentAnnotationViewItem item(model, window.page, window.Layer());
    EXPECT_EQ(item.GetIconType(), c.type);
    EXPECT_FALSE(item.GetIconImage().isNull());
    const QStringList menu = AttachLinkMenuTexts(&item);
    EXPECT_FALSE(menu.contains(QStringLiteral("Open Pop-Up Note")));
    EXPECT_FALSE(menu.contains(QStringLiteral("Reply")));
    ASSERT_FALSE(menu.isEmpty());
    EXPECT_EQ(menu.last(), QStringLiteral("Export attachment ..."));
  }
  EXPECT_EQ(Annotations::FileAttachmentIconTypeFromName(QStringLiteral("Tag")),
            Annotations::FileAttachmentIconTag);
  EXPECT_TRUE(Annotations::FileAttachmentIconImagePath(4).isEmpty());
  EXPECT_TRUE(Annotations::FileAttachmentIconImagePath(-1).isEmpty());
}

// Export through the menu entry: the bytes pdfdetach saves, the folder stored; a cancelled
// save dialog changes nothing; an unwritable folder shows the error and writes nothing; a
// cancelled export, held on the document lock, leaves no new file and an old one as it was.
TEST(AttachmentItems, Export) {
  KaxOpenStartLibraries();
  if (!AttachLinkToolsPresent() || !HaveTool("pdfdetach")) GTEST_SKIP() << "pikepdf and pdfdetach are needed";
  AttachLinkWindow window;
  ASSERT_TRUE(window.Ready());
  FileAttachmentAnnotationViewItem item(window.ModelAt<FileAttachmentAnnotation>(kAttachPaperclip),
                                        window.page, window.Layer());
  ScratchFolder scratch;
  const fs::path folder = scratch.Path() / "with spaces";
  fs::create_directories(folder);
  const fs::path expected = scratch.Path() / "expected.bin";
  RunCommand("pdfdetach -save 1 -o " + ShellQuote(expected) + " " + ShellQuote(AttachLinkVariant()));
  ASSERT_TRUE(fs::exists(expected));
  OptionsFrontend& options = OptionsFrontend::Instance();
  // The file's name, new or existing, goes to the save dialog through the kit's TypeFileName.
  const auto save = [&](const QString& name) {
    AnswerModal answer(IsA<QFileDialog>, [name](QWidget* dialog) {
      TypeFileName(dialog, name);
      ClickButton(dialog, QStringLiteral("Save"));
    });
    item.GetExportAction()->trigger();
    EXPECT_TRUE(answer.Answered());
  };

  options.SetLastFileOpenedDir(KaxOpenQPath(scratch.Path()));
  save(KaxOpenQPath(folder / "out file.bin"));
  EXPECT_EQ(ReadFile(folder / "out file.bin"), ReadFile(expected));
  EXPECT_EQ(options.GetLastFileOpenedDir(), KaxOpenQPath(folder));

  options.SetLastFileOpenedDir(KaxOpenQPath(scratch.Path()));
  {
    AnswerModal answer(IsA<QFileDialog>,
                       [](QWidget* dialog) { ClickButton(dialog, QStringLiteral("Cancel")); });
    item.ShowExportAttachmentDialog();
    EXPECT_TRUE(answer.Answered());
  }
  EXPECT_EQ(options.GetLastFileOpenedDir(), KaxOpenQPath(scratch.Path()));

  // A folder that is gone once the name was chosen: nothing can be written there.
  {
    const fs::path gone = scratch.Path() / "gone";
    fs::create_directories(gone);
    const QString target = KaxOpenQPath(gone / "x.bin");
    AttachLinkMessage message;
    AnswerModal answer(IsA<QFileDialog>, [&](QWidget* dialog) {
      TypeFileName(dialog, target);
      fs::remove_all(gone);
      ClickButton(dialog, QStringLiteral("Save"));
    });
    item.GetExportAction()->trigger();
    EXPECT_TRUE(answer.Answered());
    EXPECT_TRUE(message.answer.Answered());
    EXPECT_TRUE(message.text.contains(target)) << message.text.toStdString();
    EXPECT_FALSE(fs::exists(gone));
  }

  // Held on the document lock the export waits; Cancel, then the lock released.
  options.SetLastFileOpenedDir(KaxOpenQPath(folder));
  const fs::path existing = folder / "old.bin";
  { std::ofstream(existing) << "kept"; }
  for (const fs::path& target : {folder / "new.bin", existing}) {
    SCOPED_TRACE(target.string());
    auto hold = std::make_unique<LockableGuard>(window.kit.Document());
    bool cancelled = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      ProgressDialog* progress = item.GetProgressDialog();
      if (!progress || !progress->isVisible() || cancelled) return;
      QTest::mouseClick(progress->GetCancelButton(), Qt::LeftButton);
      cancelled = true;
      hold.reset();
    });
    poll.start(20);
    // Qt's dialog asks before it names an existing file.
    AnswerModal replace(IsA<QMessageBox>, [](QWidget* box) { ClickButton(box, QStringLiteral("Yes")); });
    save(KaxOpenQPath(target));
    poll.stop();
    hold.reset();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(replace.Answered(), target == existing);
  }
  EXPECT_FALSE(fs::exists(folder / "new.bin"));
  EXPECT_EQ(ReadFile(existing), "kept");
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

// A release 1.0 from its press reports nothing, farther a move, also when not editable; the
// dialog opens with its icons tinted in the annotation's colour and the current one selected,
// and OK unchanged reports equal records.
TEST(AttachmentItems, DragAndDialog) {
  KaxOpenStartLibraries();
  if (!AttachLinkToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  AttachLinkWindow window;
  ASSERT_TRUE(window.Ready());
  auto* model = window.ModelAt<FileAttachmentAnnotation>(kAttachPushPin);
  FileAttachmentAnnotationViewItem item(model, window.page, window.Layer());
  QSignalSpy moved(&item, &AnnotationViewItem::ItemMoved);
  const QPointF centre = item.mapToScene(item.GetBorderRect().center());
  for (const auto& [distance, emitted] : {std::pair{1.0, 0}, std::pair{1.1, 1}}) {
    SCOPED_TRACE(distance);
    moved.clear();
    AttachLinkClick(&item, centre, distance);
    ASSERT_EQ(moved.count(), emitted);
    if (emitted) {
      EXPECT_LT(QLineF(moved[0][1].toPointF(), QPointF(0, 0)).length(), 1e-6);
    }
  }

  // Editable, the preview follows the mouse and the move is reported in page units.
  item.SetEditable(true);
  moved.clear();
  QWidget* viewport = window.Graphics()->viewport();
  const QPoint press = window.WindowRect(&item).center();
  QTest::mousePress(viewport, Qt::LeftButton, {}, press);
  QTest::mouseMove(viewport, press + QPoint(30, 20));
  EXPECT_TRUE(item.GetPrediction()->isVisible());
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, press + QPoint(30, 20));
  ASSERT_EQ(moved.count(), 1);
  EXPECT_NEAR(moved[0][1].toPointF().x(), 30 / window.PixelsPerUnit(), 1e-6);
  EXPECT_NEAR(moved[0][1].toPointF().y(), 20 / window.PixelsPerUnit(), 1e-6);

  QSignalSpy changed(&item, &FileAttachmentAnnotationViewItem::InDialogPropertiesChanged);
  AnswerModal answer(IsA<FileAttachmentPropertyDialog>, [&](QWidget* widget) {
    auto* dialog = static_cast<FileAttachmentPropertyDialog*>(widget);
    QListWidget* list = dialog->GetIconList();
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(list->currentRow(), Annotations::FileAttachmentIconPushPin);
    for (int row = 0; row < list->count(); ++row) {
      const QImage shown =
          list->item(row)->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
      const QImage tinted = QIcon(Annotations::CreateTintedIcon(Annotations::FileAttachmentIconImagePath(row),
                                                                model->GetColor()))
                                .pixmap(16, 16)
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
      EXPECT_EQ(shown, tinted) << row;
    }
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Paper Clip"));
    ClickButton(dialog, QStringLiteral("OK"));
  });
  item.ShowPropertiesDialog();
  EXPECT_TRUE(answer.Answered());
  ASSERT_EQ(changed.count(), 1);
  const auto before = changed[0][1].value<InDialogFileAttachAnnotationProperties>();
  const auto after = changed[0][2].value<InDialogFileAttachAnnotationProperties>();
  EXPECT_EQ(before, after);
  EXPECT_EQ(after.iconType, Annotations::FileAttachmentIconPushPin);
  EXPECT_EQ(after.color, QColor(0, 0, 255));
}

// The link model: action types of the web and go-to links, H outside the table, the border
// style without BS.
TEST(LinkItems, Model) {
  KaxOpenStartLibraries();
  if (!AttachLinkToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  AttachLinkWindow window;
  ASSERT_TRUE(window.Ready());
  for (const auto& [index, type] : {std::pair{kWebLink, 6}, std::pair{kGoToLink, 1}}) {
    const std::unique_ptr<PDFAction> action(window.ModelAt<LinkAnnotation>(index)->GetAction());
    ASSERT_NE(action, nullptr) << index;
    EXPECT_EQ(action->GetType(), type);
    EXPECT_EQ(action->parent(), window.kit.Document());
  }
  EXPECT_EQ(window.ModelAt<LinkAnnotation>(kLinkNone)->GetAction(), nullptr);
  // The library reads an H outside N, I, O and P as its default, invert.
  EXPECT_EQ(window.ModelAt<LinkAnnotation>(kLinkH5Width5)->GetHighlightMode(), LinkHighlightInvert);
  EXPECT_EQ(window.ModelAt<LinkAnnotation>(kLinkNone)->GetHighlightMode(), LinkHighlightNone);
  EXPECT_EQ(window.ModelAt<LinkAnnotation>(kLinkOutline)->GetHighlightMode(), LinkHighlightOutline);
  EXPECT_EQ(window.ModelAt<LinkAnnotation>(kLinkPush)->GetHighlightMode(), LinkHighlightPush);
  EXPECT_EQ(window.ModelAt<LinkAnnotation>(kLinkBeveled)->GetBorderStyle(), BorderStyleBeveled);
  KaxLogWatch log;
  EXPECT_EQ(window.ModelAt<LinkAnnotation>(kWebLink)->GetBorderStyle(), BorderStyleSolid);
  ASSERT_TRUE(log.Found());
  const std::string text = log.NewText();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find("Kax::LinkAnnotation::GetBorderStyle"), std::string::npos) << text;
}

// Clicks on links that are not editable run through the executer: the web address goes to
// the desktop once the user said Yes, the go-to link shows its page; a release 1.0 away runs nothing; clicks
// leave no objects behind in the document.
TEST(LinkItems, Clicks) {
  KaxOpenStartLibraries();
  if (!AttachLinkToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  AttachLinkWindow window;
  ASSERT_TRUE(window.Ready());
  LinkAnnotationViewItem web(window.ModelAt<LinkAnnotation>(kWebLink), window.page, window.Layer());
  const QPointF webCentre = web.mapToScene(web.GetBorderRect().center());
  const auto children = window.kit.Document()->children().size();
  {
    OpenRecorder recorder;
    // Each address is asked about first; the user says Yes.
    const auto click = [&](double distance, bool asked) {
      AnswerModal yes(IsA<KaxQuestionMessageDialog>,
                      [](QWidget* dialog) { ClickButton(dialog, QStringLiteral("m_yesButton")); });
      AttachLinkClick(&web, webCentre, distance);
      EXPECT_EQ(yes.Answered(), asked) << distance;
    };
    click(0.5, true);
    ASSERT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(recorder.urls[0].toString(), QStringLiteral("https://example.com/"));
    click(1.0, false);
    EXPECT_EQ(recorder.urls.size(), 1);
    for (int i = 0; i < 10; ++i) click(0, true);
    EXPECT_EQ(recorder.urls.size(), 11);
  }
  EXPECT_EQ(window.kit.Document()->children().size(), children);

  LinkAnnotationViewItem goTo(window.ModelAt<LinkAnnotation>(kGoToLink), window.page, window.Layer());
  ASSERT_EQ(window.kit.View()->GetCurrentPageNo(), 1u);
  AttachLinkClick(&goTo, goTo.mapToScene(goTo.GetBorderRect().center()), 0.5);
  (void)QTest::qWaitFor([&] { return window.kit.View()->GetCurrentPageNo() == 3; }, 5000);
  EXPECT_EQ(window.kit.View()->GetCurrentPageNo(), 3u);

  // Editable, a click is reported instead.
  goTo.SetEditable(true);
  QSignalSpy clicked(&goTo, &AnnotationViewItem::Clicked);
  AttachLinkClick(&goTo, goTo.mapToScene(goTo.GetBorderRect().center()), 0.5);
  EXPECT_EQ(clicked.count(), 1);
}

// A link item connects to its model on its first use: before it, the page item's zoom and
// rotation still reach it; the pointer passing over it makes it follow its model's changes,
// and the zoom still reaches it once.
TEST(LinkItems, FollowPageBeforeAndModelAfterFirstUse) {
  KaxOpenStartLibraries();
  if (!AttachLinkToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  AttachLinkWindow window;
  ASSERT_TRUE(window.Ready());
  auto* model = window.ModelAt<LinkAnnotation>(kLinkWidth27);
  LinkAnnotationViewItem item(model, window.page, window.Layer());
  LinkAnnotationViewItem other(window.ModelAt<LinkAnnotation>(kLinkWidth0), window.page, window.Layer());
  const qreal zoom = window.page->scale();
  const qreal handle = item.GetHandleSize();
  const QRectF bounds = item.boundingRect();
  window.page->SetZoom(zoom * 2);
  EXPECT_NEAR(item.GetHandleSize(), handle / 2, 1e-9);
  EXPECT_NEAR(other.GetHandleSize(), handle / 2, 1e-9);
  window.page->SetZoom(zoom);
  EXPECT_EQ(item.boundingRect(), bounds);
  const qreal rotation = window.page->rotation();
  window.page->SetRotation(90);
  EXPECT_EQ(item.GetPageRotation(), 90);
  window.page->SetRotation(int(rotation));
  EXPECT_EQ(item.GetPageRotation(), rotation);

  // The pointer over the first item only.
  QWidget* viewport = window.Graphics()->viewport();
  QTest::mouseMove(viewport, window.WindowRect(&item).center());
  QTest::mouseMove(viewport, window.WindowRect(&item).center() + QPoint(1, 0));
  EXPECT_FALSE(item.IsModelConnectionPending());
  EXPECT_TRUE(other.IsModelConnectionPending());
  model->SetColor(QColor(Qt::blue));
  EXPECT_EQ(item.GetColor(), QColor(Qt::blue));
  model->SetBorderLineWidth(4);
  EXPECT_EQ(item.GetBorderLineWidth(), 4);
  window.page->SetZoom(zoom * 4);
  EXPECT_NEAR(item.GetHandleSize(), handle / 4, 1e-9);
  EXPECT_NEAR(other.GetHandleSize(), handle / 4, 1e-9);
  window.page->SetZoom(zoom);
}

// Borders and highlighting modes against grabs of the page without the item.
TEST(LinkItems, Painting) {
  KaxOpenStartLibraries();
  if (!AttachLinkToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  AttachLinkWindow window;
  ASSERT_TRUE(window.Ready());
  const QImage empty = window.Grab();
  const auto withItem = [&](int index,
                            const std::function<void(LinkAnnotationViewItem&, const QImage&, QRect)>& check,
                            bool pressed) {
    SCOPED_TRACE(index);
    LinkAnnotationViewItem item(window.ModelAt<LinkAnnotation>(index), window.page, window.Layer());
    const QRect rect = window.WindowRect(&item);
    QWidget* viewport = window.Graphics()->viewport();
    if (pressed) {
      QTest::mousePress(viewport, Qt::LeftButton, {}, rect.center());
      EXPECT_TRUE(item.IsPressed());
    }
    check(item, window.Grab(), rect);
    if (pressed) QTest::mouseRelease(viewport, Qt::LeftButton, {}, rect.center());
    EXPECT_FALSE(item.IsPressed());
  };
  const auto changedPixels = [&](const QImage& grab, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (grab.pixel(x, y) != empty.pixel(x, y)) ++n;
    return n;
  };
  // The red run across the left edge, along the middle row.
  const auto leftEdgeRun = [](const QImage& grab, const QRect& rect) {
    int n = 0;
    for (int x = rect.left() - 4; x <= rect.left() + 4; ++x)
      if (AttachLinkRed(grab.pixel(x, rect.center().y()))) ++n;
    return n;
  };
  // Reddish pixels along the best row around the top edge, inside the corners.
  const auto topEdgeRun = [](const QImage& grab, const QRect& rect) {
    int best = 0;
    for (int y = rect.top() - 2; y <= rect.top() + 2; ++y) {
      int n = 0;
      for (int x = rect.left() + 3; x <= rect.right() - 3; ++x)
        if (AttachLinkReddish(grab.pixel(x, y))) ++n;
      best = std::max(best, n);
    }
    return best;
  };

  withItem(
      kLinkWidth0,
      [&](LinkAnnotationViewItem&, const QImage& grab, QRect rect) {
        EXPECT_EQ(changedPixels(grab, rect.adjusted(-5, -5, 5, 5)), 0);
      },
      false);
  // 2.7 units are 3.6 pixels at 96 dpi, drawn 4 wide on whole pixels as readers draw them.
  withItem(
      kLinkWidth27,
      [&](LinkAnnotationViewItem&, const QImage& grab, QRect rect) { EXPECT_EQ(leftEdgeRun(grab, rect), 4); },
      false);
  for (int index : {kLinkDashSolid, kLinkDashThree, kLinkBeveled, kLinkDashed}) {
    withItem(
        index,
        [&](LinkAnnotationViewItem&, const QImage& grab, QRect rect) {
          const int span = rect.width() - 6;
          if (index == kLinkDashed) {
            EXPECT_LT(topEdgeRun(grab, rect), span * 3 / 4);
          } else {
            EXPECT_GE(topEdgeRun(grab, rect), span - 1);
          }
        },
        false);
  }

  // Pressed: the modes replace the border.
  withItem(
      kLinkInvert,
      [&](LinkAnnotationViewItem&, const QImage& grab, QRect rect) {
        int wrong = 0;
        const QRect inside = rect.adjusted(2, 2, -2, -2);
        for (int y = inside.top(); y <= inside.bottom(); ++y)
          for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb before = empty.pixel(x, y);
            if (AttachLinkDiff(grab.pixel(x, y),
                               qRgb(255 - qRed(before), 255 - qGreen(before), 255 - qBlue(before))) > 3)
              ++wrong;
          }
        EXPECT_EQ(wrong, 0);
      },
      true);
  withItem(
      kLinkOutline,
      [&](LinkAnnotationViewItem&, const QImage& grab, QRect rect) {
        int cyan = 0, red = 0;
        for (int y = rect.top() - 3; y <= rect.bottom() + 3; ++y)
          for (int x = rect.left() - 3; x <= rect.right() + 3; ++x) {
            if (AttachLinkCyan(grab.pixel(x, y))) ++cyan;
            if (AttachLinkRed(grab.pixel(x, y))) ++red;
          }
        EXPECT_GE(cyan, 2 * (rect.width() + rect.height()));
        EXPECT_EQ(red, 0);
      },
      true);
  withItem(
      kLinkPush,
      [&](LinkAnnotationViewItem&, const QImage& grab, QRect rect) {
        int wrong = 0, dark = 0;
        for (int y = rect.top() + 3; y <= rect.bottom() - 1; ++y)
          for (int x = rect.left() + 3; x <= rect.right() - 1; ++x)
            if (AttachLinkDiff(grab.pixel(x, y), empty.pixel(x - 2, y - 2)) > 40) ++wrong;
        for (int x = rect.left() + 1; x <= rect.right() - 1; ++x)
          if (qGray(grab.pixel(x, rect.top() + 1)) < 30) ++dark;
        EXPECT_LE(wrong, rect.width() * rect.height() / 50);
        EXPECT_GE(dark, rect.width() - 3);
        EXPECT_GT(changedPixels(grab, rect), rect.width() * 2);
      },
      true);
  withItem(
      kLinkNone,
      [&](LinkAnnotationViewItem&, const QImage& grab, QRect rect) {
        EXPECT_EQ(changedPixels(grab, rect.adjusted(-3, -3, 3, 3)), 0);
      },
      true);
}

// Editing: handle hits, the right handle stopping at a width of 5 and at the page's edge, a
// resize and a move reported in page space.
TEST(LinkItems, EditingGestures) {
  KaxOpenStartLibraries();
  if (!AttachLinkToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  AttachLinkWindow window;
  ASSERT_TRUE(window.Ready());
  auto* model = window.ModelAt<LinkAnnotation>(kLinkWidth27);
  LinkAnnotationViewItem item(model, window.page, window.Layer());
  item.SetEditable(true);
  item.SetEditState(true);
  const qreal s = item.GetHandleSize();
  const QRectF border = item.GetBorderRect();
  const QPointF rightMiddle(border.right(), border.center().y());
  EXPECT_EQ(item.HitTestHandles(rightMiddle.x() - 0.98 * s, rightMiddle.y()), 2);
  EXPECT_EQ(item.HitTestHandles(rightMiddle.x() - s, rightMiddle.y()), 0);
  EXPECT_EQ(item.HitTestHandles(border.right(), border.top()), 6);
  EXPECT_EQ(item.HitTestHandles(border.center().x(), border.center().y()), 0);
  {
    LinkAnnotationViewItem flat(model, window.page, window.Layer());
    flat.SetBorderRect(flat.MapRectToPdf(QRectF(0, 0, 60, s)));
    // Within reach of the right middle and the top-right corner.
    EXPECT_EQ(flat.HitTestHandles(60, s * 0.2), 2);
  }

  QSignalSpy resized(&item, &AnnotationViewItem::BoundingRectChanged);
  QSignalSpy moved(&item, &AnnotationViewItem::ItemMoved);
  auto* preview = static_cast<LinkAnnotationPrediction*>(item.GetPrediction());
  QWidget* viewport = window.Graphics()->viewport();
  const QPoint handle = window.Graphics()->mapFromScene(item.mapToScene(rightMiddle));
  QTest::mousePress(viewport, Qt::LeftButton, {}, handle);
  QTest::mouseMove(viewport, handle - QPoint(300, 0));
  EXPECT_TRUE(preview->isVisible());
  EXPECT_NEAR(preview->GetRect().width(), 5, 1e-6);
  QTest::mouseMove(viewport, handle + QPoint(2000, 0));
  const QRectF page = window.page->mapRectToScene(window.page->boundingRect());
  const QRectF stretched = preview->mapRectToScene(preview->GetRect());
  EXPECT_NEAR(stretched.right(), page.right(), 1e-6);
  EXPECT_NEAR(stretched.left(), item.mapRectToScene(border).left(), 1e-6);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, handle + QPoint(2000, 0));
  EXPECT_FALSE(preview->isVisible());
  ASSERT_EQ(resized.count(), 1);
  EXPECT_EQ(moved.count(), 0);
  const QRectF oldRect = resized[0][1].toRectF();
  const QRectF newRect = resized[0][2].toRectF();
  EXPECT_EQ(oldRect, model->GetBoundingRect());
  EXPECT_NEAR(newRect.left(), oldRect.left(), 1e-6);
  EXPECT_NEAR(newRect.right(), window.page->MapPointToPage(window.page->boundingRect().topRight()).x(), 1e-6);
  EXPECT_NEAR(newRect.height(), oldRect.height(), 1e-6);
  EXPECT_EQ(item.GetBorderRect(), border);

  const QPoint centre = window.WindowRect(&item).center();
  QTest::mousePress(viewport, Qt::LeftButton, {}, centre);
  QTest::mouseMove(viewport, centre + QPoint(30, 20));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre + QPoint(30, 20));
  ASSERT_EQ(moved.count(), 1);
  EXPECT_NEAR(moved[0][1].toPointF().x(), 30 / window.PixelsPerUnit(), 1e-6);
  EXPECT_NEAR(moved[0][1].toPointF().y(), 20 / window.PixelsPerUnit(), 1e-6);
  EXPECT_EQ(resized.count(), 1);
}

// The dialog driven through its widgets: the page field, the live border signals, the width
// preset, the four action kinds and the two file choosers.
TEST(LinkItems, OptionsDialog) {
  KaxOpenStartLibraries();
  LinkAnnotationOptionsDialog dialog(3);
  dialog.show();
  auto* page = dialog.findChild<QLineEdit*>(QStringLiteral("m_goToPageLineEdit"));
  auto* style = dialog.findChild<QComboBox*>(QStringLiteral("m_borderStyleComboBox"));
  auto* width = dialog.findChild<QComboBox*>(QStringLiteral("m_borderWidthComboBox"));
  auto* visible = dialog.findChild<QCheckBox*>(QStringLiteral("m_borderVisibleCheckBox"));
  auto* kind = dialog.findChild<QComboBox*>(QStringLiteral("m_actionTypeComboBox"));
  auto* stack = dialog.findChild<QStackedWidget*>(QStringLiteral("m_actionStackWidget"));
  auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("m_buttonBox"));
  ASSERT_TRUE(page && style && width && visible && kind && stack && box);
  EXPECT_EQ(dialog.objectName(), QStringLiteral("LinkOptionsDialog"));
  EXPECT_FALSE(dialog.findChild<QLineEdit*>(QStringLiteral("m_appParametersLineEdit"))->isEnabled());

  dialog.SetAction(nullptr);
  EXPECT_EQ(page->text(), QStringLiteral("1"));
  dialog.GetTabWidget()->setCurrentIndex(1);
  page->clear();
  QTest::keyClicks(page, QStringLiteral("0"));
  EXPECT_TRUE(page->text().isEmpty());
  QTest::keyClicks(page, QStringLiteral("012"));
  EXPECT_EQ(page->text(), QStringLiteral("12"));
  for (const auto& [text, accepted] : {std::pair{"5", false}, std::pair{"3", true}}) {
    SCOPED_TRACE(text);
    page->clear();
    QTest::keyClicks(page, QString::fromLatin1(text));
    AttachLinkMessage message;
    QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(message.answer.Answered(), !accepted);
    if (!accepted) {
      EXPECT_EQ(message.text, QStringLiteral("Invalid page number!"));
    }
    EXPECT_EQ(dialog.isVisible(), !accepted);
    EXPECT_EQ(dialog.result() == QDialog::Accepted, accepted);
  }
  dialog.show();
  dialog.GetTabWidget()->setCurrentIndex(0);

  QSignalSpy styles(&dialog, &LinkAnnotationOptionsDialog::BorderStyleChanged);
  QSignalSpy dashes(&dialog, &LinkAnnotationOptionsDialog::BorderDashPatternChanged);
  QSignalSpy widths(&dialog, &LinkAnnotationOptionsDialog::BorderWidthChanged);
  style->setFocus();
  QTest::keyClick(style, Qt::Key_End);
  ASSERT_EQ(styles.count(), 1);
  EXPECT_EQ(styles[0][0].value<BORDER_LINE_STYLE>(), BorderStyleUnderline);
  EXPECT_EQ(dashes[0][0].value<DashPattern>(), DashPattern::Solid());
  QTest::keyClick(style, Qt::Key_Up);
  EXPECT_EQ(styles[1][0].value<BORDER_LINE_STYLE>(), BorderStyleDashed);
  EXPECT_EQ(dashes[1][0].value<DashPattern>(), (DashPattern{{3.0, 3.0}, 0}));
  EXPECT_EQ(dialog.GetBorderStyle(), BorderStyleDashed);

  dialog.SetBorderWidth(2.9);
  EXPECT_EQ(width->currentIndex(), 1);
  EXPECT_TRUE(visible->isChecked());
  EXPECT_EQ(widths.count(), 0);
  EXPECT_EQ(dialog.GetBorderWidth(), 2.9);
  QTest::mouseClick(visible, Qt::LeftButton, {}, QPoint(5, visible->height() / 2));
  ASSERT_EQ(widths.count(), 1);
  EXPECT_EQ(widths[0][0].toReal(), 0);
  QTest::mouseClick(visible, Qt::LeftButton, {}, QPoint(5, visible->height() / 2));
  ASSERT_EQ(widths.count(), 2);
  EXPECT_EQ(widths[1][0].toReal(), 2);
  EXPECT_EQ(dialog.GetBorderWidth(), 2);
  dialog.SetBorderWidth(0);
  EXPECT_EQ(width->currentIndex(), 1);
  EXPECT_FALSE(visible->isChecked());

  // The four kinds of action, each chosen in the type box and filled in.
  ScratchFolder scratch;
  const fs::path other = scratch.Path() / "other.pdf";
  { std::ofstream(other) << "%PDF-1.4\n"; }
  OptionsFrontend::Instance().SetLastFileOpenedDir(KaxOpenQPath(scratch.Path()));
  dialog.GetTabWidget()->setCurrentIndex(1);
  kind->setFocus();
  QTest::keyClick(kind, Qt::Key_Home);
  page->clear();
  QTest::keyClicks(page, QStringLiteral("2"));
  {
    const std::unique_ptr<PDFAction> action(dialog.CreateAction());
    auto* goTo = dynamic_cast<PDFGoToAction*>(action.get());
    ASSERT_NE(goTo, nullptr);
    Error err;
    EXPECT_EQ(goTo->GetDestinationPageNo(&err), 2);
    EXPECT_EQ(goTo->parent(), nullptr);
  }
  const auto choose = [&](const char* button, const char* field) {
    AnswerModal answer(IsA<QFileDialog>, [&](QWidget* d) {
      TypeFileName(d, KaxOpenQPath(other));
      ClickButton(d, QStringLiteral("Open"));
    });
    QTest::mouseClick(dialog.findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QString::fromLatin1(field))->text(), KaxOpenQPath(other));
  };
  kind->setFocus();
  QTest::keyClick(kind, Qt::Key_Down);
  EXPECT_EQ(stack->currentIndex(), 1);
  choose("m_chooseFileButton", "m_fileLineEdit");
  {
    const std::unique_ptr<PDFAction> action(dialog.CreateAction());
    auto* remote = dynamic_cast<PDFRemoteGoToAction*>(action.get());
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->GetFileName(), KaxOpenQPath(other));
    EXPECT_EQ(remote->GetPageNo(), 1);
    EXPECT_TRUE(remote->IsNewWindow());
  }
  kind->setFocus();
  QTest::keyClick(kind, Qt::Key_Down);
  QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("m_webURLLineEdit")),
                   QStringLiteral("https://a.b/"));
  {
    const std::unique_ptr<PDFAction> action(dialog.CreateAction());
    auto* uri = dynamic_cast<PDFURIAction*>(action.get());
    ASSERT_NE(uri, nullptr);
    EXPECT_EQ(uri->GetURI(), QStringLiteral("https://a.b/"));
    EXPECT_FALSE(uri->IsMap());
  }
  kind->setFocus();
  QTest::keyClick(kind, Qt::Key_Down);
  EXPECT_EQ(stack->currentIndex(), 3);
  choose("m_chooseAppButton", "m_appLocationLineEdit");
  {
    const std::unique_ptr<PDFAction> action(dialog.CreateAction());
    auto* launch = dynamic_cast<PDFLaunchAction*>(action.get());
    ASSERT_NE(launch, nullptr);
    EXPECT_EQ(launch->GetFileName(), KaxOpenQPath(other));
    EXPECT_TRUE(launch->IsNewWindow());
  }
}

// The item's exchange: OK unchanged reports the presets as new values, also a width of 5 the
// box cannot show; the old values come first with distinct action objects, both gone once
// the signal has been handled; the item shows the model's values again.
TEST(LinkItems, DialogExchange) {
  KaxOpenStartLibraries();
  if (!AttachLinkToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  AttachLinkWindow window;
  ASSERT_TRUE(window.Ready());
  for (int index : {kLinkH5Width5, kWebLink}) {
    SCOPED_TRACE(index);
    LinkAnnotationViewItem item(window.ModelAt<LinkAnnotation>(index), window.page, window.Layer());
    int emitted = 0;
    QPointer<PDFAction> oldAction, newAction;
    InDialogLinkAnnotationProperties before, after;
    QObject::connect(
        &item, &LinkAnnotationViewItem::InDialogPropertiesChanged,
        [&](LinkAnnotationViewItem*, InDialogLinkAnnotationProperties o, InDialogLinkAnnotationProperties n) {
          ++emitted;
          before = o;
          after = n;
          oldAction = o.action;
          newAction = n.action;
          if (index == kWebLink) {
            ASSERT_TRUE(o.action && n.action);
            EXPECT_NE(o.action, n.action);
            EXPECT_EQ(o.action->parent(), window.kit.Document());
            EXPECT_EQ(n.action->parent(), nullptr);
            EXPECT_EQ(dynamic_cast<PDFURIAction*>(n.action)->GetURI(),
                      QStringLiteral("https://example.com/"));
          }
        });
    AnswerModal answer(IsA<LinkAnnotationOptionsDialog>, [&](QWidget* dialog) {
      // Live choices show on the item while the dialog runs.
      auto* visible = dialog->findChild<QCheckBox*>(QStringLiteral("m_borderVisibleCheckBox"));
      EXPECT_TRUE(visible->isChecked());
      QTest::mouseClick(visible, Qt::LeftButton, {}, QPoint(5, visible->height() / 2));
      EXPECT_EQ(item.GetBorderLineWidth(), 0);
      QTest::mouseClick(visible, Qt::LeftButton, {}, QPoint(5, visible->height() / 2));
      ClickButton(dialog, QStringLiteral("OK"));
    });
    item.ShowPropertiesDialog();
    EXPECT_TRUE(answer.Answered());
    ASSERT_EQ(emitted, 1);
    EXPECT_TRUE(oldAction.isNull());
    EXPECT_TRUE(newAction.isNull());
    EXPECT_EQ(before.color, after.color);
    EXPECT_EQ(after.highlightMode, before.highlightMode);
    EXPECT_EQ(after.borderStyle, before.borderStyle);
    EXPECT_EQ(item.GetBorderLineWidth(), before.borderWidth);
    if (index == kLinkH5Width5) {
      EXPECT_EQ(before.borderWidth, 5);
      // The box was toggled back, so the width reads from it.
      EXPECT_EQ(after.borderWidth, 1);
    }
  }
  // Untouched, a width of 5 stays 5.
  LinkAnnotationViewItem item(window.ModelAt<LinkAnnotation>(kLinkH5Width5), window.page, window.Layer());
  qreal reported = -1;
  QObject::connect(&item, &LinkAnnotationViewItem::InDialogPropertiesChanged,
                   [&](LinkAnnotationViewItem*, InDialogLinkAnnotationProperties,
                       InDialogLinkAnnotationProperties n) { reported = n.borderWidth; });
  AnswerModal answer(IsA<LinkAnnotationOptionsDialog>,
                     [](QWidget* dialog) { ClickButton(dialog, QStringLiteral("OK")); });
  item.ShowPropertiesDialog();
  EXPECT_EQ(reported, 5);
}

}  // namespace Velmora::Kax::Testing::attachmentlinkitems_test
