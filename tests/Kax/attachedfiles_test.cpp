// Annotations as other producers write them, met in the program's window: a file attachment
// with a hand-drawn appearance, a non-ASCII file name and a text (its click offering to open or
// save the file, its hover, the attachments panel), one whose name climbs out of its folder; a
// caret whose appearance strokes a "^"; a highlight, a squiggly and a strike-out without
// appearances in thumbnails; a note with a rectangle without area and only rich text; attachments
// that only name their file; a long note's tooltip at the view's edge.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGraphicsView>
#include <QFileDialog>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <string>

#include "Kax/Annotations/Caret/caretannotation.h"
#include "Kax/Annotations/FileAttachment/fileattachmentannotationviewitem.h"
#include "Kax/Annotations/StickyNote/stickynoteannotationviewitem.h"
#include "Kax/Annotations/annotationtooltipdisplay.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/PreviewPanel/attachmentswidget.h"
#include "Kax/Views/basicpageitem.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Widgets/kaxquestionmessagedialog.h"
#include "Kax/error.h"
#include "Kax/filesystem.h"
#include "tests/Kax/annotationkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::attachedfiles_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// One page written as other producers write it: an indirect Annots array, a document
// attachment in the EmbeddedFiles tree, and annotations with hand-written appearance streams
// or none. Arguments: the PDF, then the bytes of the two annotation files.
const char* const kForeignAnnotations = R"PY(
import sys, pikepdf
from pikepdf import Array, Dictionary, Name, String
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(612, 792))
page = pdf.pages[0]
annots = pdf.make_indirect(Array())
page.obj.Annots = annots
def add(**entries):
    annots.append(pdf.make_indirect(Dictionary(Type=Name.Annot, **entries)))
def form(bbox, ops):
    return pdf.make_stream(ops.encode(), Type=Name.XObject, Subtype=Name.Form, BBox=Array(bbox),
                           Resources=Dictionary())
def filespec(uf, f, data, desc):
    ef = pdf.make_stream(data, Type=Name.EmbeddedFile,
                         Params=Dictionary(Size=len(data), ModDate=String('D:20240305101500Z')))
    spec = Dictionary(Type=Name.Filespec, F=String(f), UF=String(uf), EF=Dictionary(F=ef))
    if desc: spec.Desc = String(desc)
    return pdf.make_indirect(spec)
report = bytes(range(256)) * 3 + 'Отчёт'.encode('utf-8') + b'\r\n\x00end'
unsafe = b'not outside the chosen folder\n' * 7
open(sys.argv[2], 'wb').write(report)
open(sys.argv[3], 'wb').write(unsafe)
add(Subtype=Name.FileAttachment, Rect=Array([300, 650, 320, 674]), Name=Name.PushPin, C=Array([0, 0, 1]),
    Contents=String('Квартальный отчёт за март'),
    FS=filespec('Отчёт №1.txt', 'Otchet 1.txt', report, 'Квартальный файл'),
    AP=Dictionary(N=form([0, 0, 20, 24], '0 0.5 0 rg 0 0 20 24 re f 1 1 0 rg 4 4 12 16 re f')))
add(Subtype=Name.FileAttachment, Rect=Array([350, 650, 370, 674]), Name=Name.Paperclip, C=Array([1, 0, 0]),
    Contents=String('second'), FS=filespec('../../escape/évasion.bin', '..\\..\\escape\\evasion.bin', unsafe, None))
add(Subtype=Name.Caret, Rect=Array([100, 600, 130, 620]), C=Array([0, 0, 1]), Contents=String('insert'),
    AP=Dictionary(N=form([0, 0, 30, 20], '0 0 1 RG 2 w 1 J 1 j 3 3 m 15 17 l 27 3 l S')))
def quads(*boxes):
    out = []
    for (x1, y1, x2, y2) in boxes: out += [x1, y2, x2, y2, x1, y1, x2, y1]
    return Array(out)
add(Subtype=Name.Highlight, Rect=Array([72, 480, 400, 530]), C=Array([1, 1, 0]),
    QuadPoints=quads((72, 510, 200, 530), (250, 480, 400, 500)))
add(Subtype=Name.StrikeOut, Rect=Array([72, 400, 400, 450]), C=Array([1, 0, 0]),
    QuadPoints=quads((72, 430, 200, 450), (250, 400, 400, 420)))
add(Subtype=Name.Squiggly, Rect=Array([72, 320, 400, 370]), C=Array([0, 0, 1]),
    QuadPoints=quads((72, 350, 200, 370), (250, 320, 400, 340)))
add(Subtype=Name.Text, Rect=Array([100, 100, 100, 100]), C=Array([1, 0.8, 0]),
    RC=String('<?xml version="1.0"?><body xmlns="http://www.w3.org/1999/xhtml" '
              'xmlns:xfa="http://www.xfa.org/schema/xfa-data/1.0/" xfa:APIVersion="Acrobat:11.0.0" '
              'xfa:spec="2.0.2"><p dir="ltr"><span style="font-family:Helvetica">Примечание</span> '
              'к разделу</p></body>'))
pdf.attachments['tree.txt'] = pikepdf.AttachedFileSpec(pdf, b'tree bytes', filename='tree.txt')
add(Subtype=Name.FileAttachment, Rect=Array([400, 650, 420, 674]), Contents=String('the same file'),
    FS=pdf.Root.Names.EmbeddedFiles.Names[1])
pdf.save(sys.argv[1])
)PY";

constexpr int kReport = 0;
constexpr int kUnsafe = 1;
constexpr int kCaret = 2;
constexpr int kNote = 6;

struct ForeignFixture {
  ScratchFolder folder;
  fs::path pdf = folder.Path() / "foreign.pdf";
  fs::path report = folder.Path() / "report.bin";
  fs::path unsafe = folder.Path() / "unsafe.bin";
  ForeignFixture() {
    RunCommand("/usr/bin/python3 -c " + ShellQuote(kForeignAnnotations) + " " + ShellQuote(pdf) + " " +
               ShellQuote(report) + " " + ShellQuote(unsafe));
  }
  bool Ready() const { return fs::exists(pdf); }
};

const ForeignFixture& Fixture() {
  static const ForeignFixture fixture;
  return fixture;
}

// The pixels of `area` in `image` for which `test` holds.
int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QColor)>& test) {
  int n = 0;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) n += test(image.pixelColor(x, y)) ? 1 : 0;
  return n;
}

bool IsGreen(QColor c) { return c.green() > 100 && c.green() < 160 && c.red() < 60 && c.blue() < 60; }
bool IsYellow(QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 90; }
bool IsBlue(QColor c) { return c.blue() > 150 && c.red() < 150 && c.green() < 150; }
bool IsRed(QColor c) { return c.red() > 150 && c.green() < 120 && c.blue() < 120; }
bool IsWhite(QColor c) { return c.red() > 240 && c.green() > 240 && c.blue() > 240; }

// A hover move through the window, delivered at once.
void HoverTo(QWidget* viewport, QPoint at) {
  QTest::mouseEvent(QTest::MouseMove, viewport->window()->windowHandle(), Qt::NoButton, {},
                    viewport->mapTo(viewport->window(), at));
}

}  // namespace

class AttachedFilesTest : public AnnotationKitEditing {
 protected:
  void SetUp() override {
    AnnotationKitEditing::SetUp();
    if (IsSkipped()) return;
    if (!Fixture().Ready()) GTEST_SKIP() << "pikepdf could not write the fixture";
  }
  // A message would mean a failure: it is named and closed.
  AnswerModal message_{IsA<KaxInfoMessageDialog>, [](QWidget* dialog) {
                         ADD_FAILURE() << MessageText(dialog).toStdString();
                         ClickButton(dialog, QStringLiteral("OK"));
                       }};
  // Clicks the item as a user does and answers the offer with `button`.
  void ClickAndAnswer(AnnotationViewItem* item, const QString& button, bool doubleClick = false) {
    AnswerModal offer(IsA<KaxQuestionMessageDialog>, [button](QWidget* dialog) { ClickButton(dialog, button); });
    if (doubleClick)
      QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, Centre(item));
    else
      QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(item));
    EXPECT_TRUE(offer.Wait());
  }
};

// A click on the attachment offers its file: saved where the user chooses, it holds the
// embedded bytes; opened, a private copy under its own name goes to the desktop. A name that
// climbs out of its folder is saved inside the chosen one. Hovering shows the annotation's text.
TEST_F(AttachedFilesTest, ClickOffersToSaveOrOpenTheFile) {
  MainDocView* view = Open(Fixture().pdf);
  ASSERT_NE(view, nullptr);
  AnnotationViewItem* report = Item(kReport);
  AnnotationViewItem* unsafe = Item(kUnsafe);
  ASSERT_TRUE(report && unsafe);
  ASSERT_NE(qobject_cast<FileAttachmentAnnotationViewItem*>(report), nullptr);

  HoverTo(Viewport(), QPoint(5, 5));
  HoverTo(Viewport(), Centre(report));
  ASSERT_TRUE(QTest::qWaitFor([&] { return report->GetTooltip() != nullptr; }, 5000));
  // The file's name, and the annotation's text beside it.
  EXPECT_EQ(report->GetTooltip()->GetText(), QStringLiteral("Отчёт №1.txt\nКвартальный отчёт за март"));
  HoverTo(Viewport(), QPoint(5, 5));

  const fs::path target = scratch_.Path() / "saved here.txt";
  {
    AnswerModal save(IsA<QFileDialog>, [&](QWidget* dialog) {
      auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      EXPECT_TRUE(edit && edit->text() == QStringLiteral("Отчёт №1.txt"));
      TypeFileName(dialog, KaxOpenQPath(target));
      ClickButton(dialog, QStringLiteral("Save"));
    });
    ClickAndAnswer(report, QStringLiteral("Save ..."));
    EXPECT_TRUE(save.Wait());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(target); }, 10000));
  }
  EXPECT_TRUE(ReadFile(target) == ReadFile(Fixture().report));

  {
    // The private temporary folder the copy goes to, made here when the run has none yet.
    bool madeFolder = false;
    try {
      InitFileSystem();
      madeFolder = true;
    } catch (const Error&) {
    }
    OpenRecorder recorder;
    ClickAndAnswer(report, QStringLiteral("Open"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.urls.isEmpty(); }, 10000));
    const QString opened = recorder.urls[0].toLocalFile();
    EXPECT_EQ(QFileInfo(opened).fileName(), QStringLiteral("Отчёт №1.txt"));
    EXPECT_TRUE(ReadFile(opened.toStdString()) == ReadFile(Fixture().report));
    if (madeFolder) UnInitFileSystem();
  }

  // "../../escape/évasion.bin": the dialog proposes the last component in the chosen folder.
  const fs::path chosen = scratch_.Path() / "a" / "b" / "chosen";
  fs::create_directories(chosen);
  OptionsFrontend::Instance().SetLastFileOpenedDir(KaxOpenQPath(chosen));
  {
    AnswerModal save(IsA<QFileDialog>, [&](QWidget* dialog) {
      auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      EXPECT_TRUE(edit && edit->text() == QStringLiteral("évasion.bin"));
      ClickButton(dialog, QStringLiteral("Save"));
    });
    ClickAndAnswer(unsafe, QStringLiteral("Save ..."));
    EXPECT_TRUE(save.Wait());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(chosen / "évasion.bin"); }, 10000));
  }
  EXPECT_TRUE(ReadFile(chosen / "évasion.bin") == ReadFile(Fixture().unsafe));
  EXPECT_FALSE(fs::exists(scratch_.Path() / "a" / "escape"));
  EXPECT_FALSE(fs::exists(scratch_.Path() / "escape"));

  // Cancel writes nothing; in the annotation editing mode a double click offers the file.
  controller_->GetCurrentView()->GetDocument()->SetDocumentInteractionMode(DocumentModePdfEditing,
                                                                          DocumentSubModeAnnotations);
  report = Item(kReport);
  ASSERT_NE(report, nullptr);
  ClickAndAnswer(report, QStringLiteral("Cancel"), true);
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(scratch_.Path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 2u);
}

// Attachments that only name their file, as some producers write them: a Filespec dictionary
// without EF, and an FS entry that is a plain string naming the file. A click says that the file is
// not in the document, naming it, and offers neither Open nor Save; the export entry of the menu
// says the same. The tooltip shows the name, with the annotation's text beside it.
class AttachedFilesNamedOnlyTest : public AnnotationKitEditing {};

TEST_F(AttachedFilesNamedOnlyTest, AFileNotEmbeddedIsSaidToBeMissing) {
  const fs::path file = scratch_.Path() / "named-only.pdf";
  KaxOpenWritePdf(file, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R] >>",
                         "<< /Type /Annot /Subtype /FileAttachment /Rect [100 650 120 674] /Name /Paperclip "
                         "/Contents (Budget figures) /T (Finance) /FS << /Type /Filespec /F (budget-2024.xlsx) "
                         "/UF (budget-2024.xlsx) >> >>",
                         "<< /Type /Annot /Subtype /FileAttachment /Rect [200 650 220 674] /FS (notes.txt) >>"});
  MainDocView* view = Open(file);
  ASSERT_NE(view, nullptr);
  AnnotationViewItem* budget = Item(0);
  AnnotationViewItem* notes = Item(1);
  ASSERT_TRUE(budget && notes);

  HoverTo(Viewport(), QPoint(5, 5));
  HoverTo(Viewport(), Centre(budget));
  ASSERT_TRUE(QTest::qWaitFor([&] { return budget->GetTooltip() != nullptr; }, 5000));
  EXPECT_EQ(budget->GetTooltip()->GetText(), QStringLiteral("budget-2024.xlsx\nBudget figures"));
  HoverTo(Viewport(), QPoint(5, 5));

  struct Row {
    const char* what;
    AnnotationViewItem* item;
    const char* name;
    bool fromMenu;
  };
  for (const Row& row : {Row{"Filespec without EF", budget, "budget-2024.xlsx", false},
                         Row{"file named by a string", notes, "notes.txt", false},
                         Row{"export entry of the menu", budget, "budget-2024.xlsx", true}}) {
    SCOPED_TRACE(row.what);
    QString told;
    bool asked = false;
    AnswerModal answer(Any(), [&](QWidget* dialog) {
      asked = qobject_cast<KaxQuestionMessageDialog*>(dialog) != nullptr;
      told = MessageText(dialog);
      if (asked)
        ClickButton(dialog, QStringLiteral("Cancel"));
      else
        ClickButton(dialog, QStringLiteral("m_okButton"));
    });
    if (row.fromMenu)
      qobject_cast<FileAttachmentAnnotationViewItem*>(row.item)->ShowExportAttachmentDialog();
    else
      QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(row.item));
    ASSERT_TRUE(answer.Wait());
    EXPECT_FALSE(asked);
    EXPECT_TRUE(told.contains(QLatin1String("not in the document"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QLatin1String(row.name))) << told.toStdString();
  }
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(scratch_.Path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
}

// A note's long text by the right edge of a narrow red page: its tooltip wraps the text to a
// readable width, stands wholly inside the view, and hides the page under it.
class AnnotationTooltipsTest : public AnnotationKitEditing {};

TEST_F(AnnotationTooltipsTest, ALongNoteStaysOnTheScreenWrappedAndOpaque) {
  const fs::path file = scratch_.Path() / "long-note.pdf";
  const std::string red = "1 0 0 rg 0 0 400 792 re f";
  const QString text = QStringLiteral(
      "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et "
      "dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip "
      "ex ea commodo consequat. https://example.org/a/very/long/address/without/any/space/in/it/at/all");
  KaxOpenWritePdf(file, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 792] /Contents 4 0 R "
                         "/Annots [5 0 R] >>",
                         "<< /Length " + std::to_string(red.size()) + " >>\nstream\n" + red + "\nendstream",
                         "<< /Type /Annot /Subtype /Text /Rect [370 700 390 720] /F 4 /Name /Comment "
                         "/M (D:20240102030405Z) /T (Reader) /Contents (" +
                             text.toStdString() + ") >>"});
  MainDocView* view = Open(file);
  ASSERT_NE(view, nullptr);
  AnnotationViewItem* note = Item(0);
  ASSERT_NE(note, nullptr);
  HoverTo(Viewport(), QPoint(5, 5));
  HoverTo(Viewport(), Centre(note));
  ASSERT_TRUE(QTest::qWaitFor([&] { return note->GetTooltip() != nullptr; }, 5000))
      << Centre(note).x() << "," << Centre(note).y() << " in " << Viewport()->width() << "x" << Viewport()->height();
  AnnotationTooltipDisplay* tip = note->GetTooltip();
  EXPECT_EQ(tip->GetText(), text);
  QGraphicsView* graphics = view->GetGraphicsView();
  const QRect shown = tip->deviceTransform(graphics->viewportTransform()).mapRect(tip->boundingRect()).toRect();
  // The note is at the view's right edge: the tooltip is moved in to stay whole.
  EXPECT_GT(Centre(note).x() + 10 + shown.width(), Viewport()->width());
  EXPECT_TRUE(Viewport()->rect().contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                                  << shown.height();
  // Wrapped: no wider than a readable line, several lines high.
  EXPECT_LE(shown.width(), AnnotationTooltipDisplay::kTextWidth + 40);
  EXPECT_GT(shown.height(), 5 * QFontMetrics(QApplication::font()).height());
  // Nothing of the red page shows through it.
  const QImage shot = Viewport()->grab().toImage();
  int reds = 0;
  for (int y = shown.top() + 2; y < shown.bottom() - 2; ++y)
    for (int x = shown.left() + 2; x < shown.right() - 2; ++x) reds += IsRed(shot.pixelColor(x, y)) ? 1 : 0;
  EXPECT_EQ(reds, 0);
  HoverTo(Viewport(), QPoint(5, 5));
}

// The attachments panel lists the annotations' files after the document's own once it shows
// (a file both hold once), with their names, descriptions and dates, and exports one through
// the save dialog.
TEST_F(AttachedFilesTest, PanelListsTheAnnotationsFiles) {
  auto document = std::make_unique<PdfDocument>(KaxOpenQPath(Fixture().pdf), QString(), nullptr);
  AttachmentsWidget panel(nullptr);
  panel.SetDocument(document.get());
  QTableWidget* table = panel.GetTable();
  // The annotations' files join the list once the page shows.
  EXPECT_EQ(table->rowCount(), 1);
  panel.show();
  ASSERT_EQ(table->rowCount(), 3);
  QStringList rows;
  for (int row = 0; row < 3; ++row)
    rows << table->item(row, 0)->text() + QLatin1Char('|') + table->item(row, 1)->text();
  EXPECT_EQ(rows, (QStringList{QStringLiteral("tree.txt|"), QStringLiteral("Отчёт №1.txt|Квартальный файл"),
                               QStringLiteral("../../escape/évasion.bin|second")}));
  EXPECT_EQ(table->item(1, 2)->text(), QDateTime(QDate(2024, 3, 5), QTime(10, 15)).toString());

  table->setCurrentCell(1, 0);
  const fs::path target = scratch_.Path() / "from panel.txt";
  AnswerModal save(IsA<QFileDialog>, [&](QWidget* dialog) {
    TypeFileName(dialog, KaxOpenQPath(target));
    ClickButton(dialog, QStringLiteral("Save"));
  });
  panel.ExportAttachment();
  EXPECT_TRUE(save.Answered());
  EXPECT_TRUE(ReadFile(target) == ReadFile(Fixture().report));
  // Delete leaves an annotation's file alone.
  panel.DeleteAttachment();
  EXPECT_EQ(table->rowCount(), 3);
}

// The attachment and the caret show the appearances the file holds, as pdftoppm draws them: the
// green and yellow boxes, not the program's icon; the stroked "^", not a filled spike. An
// attachment without appearance and colour shows its icon in black. The note without area shows its
// icon at its corner and the words of its rich text on hovering.
TEST(AttachedFilesPictures, AppearancesAndTheNoteWithoutArea) {
  KaxOpenStartLibraries();
  if (!Fixture().Ready() || !HaveTool("pdftoppm")) GTEST_SKIP() << "pikepdf and pdftoppm are needed";
  // Tall enough to show the note near the page's foot.
  ViewKitWindow kit(Fixture().pdf, QSize(900, 1000));
  ASSERT_TRUE(kit.Exposed());
  ASSERT_TRUE(ViewKitWaitForVisibleImages(kit.View()));
  MainDocView* view = kit.View();
  QGraphicsView* graphics = view->GetGraphicsView();
  AnnotationViewItem* attachment = nullptr;
  AnnotationViewItem* caret = nullptr;
  AnnotationViewItem* note = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        attachment = AnnotationKitShownItem(view, kReport);
        caret = AnnotationKitShownItem(view, kCaret);
        note = AnnotationKitShownItem(view, kNote);
        return attachment && caret && note;
      },
      10000));
  MainDocViewPageItem* page = view->GetPageItem(1);
  const auto windowRect = [&](const QRectF& pdf) {
    const QPointF a = page->mapToScene(page->MapPointFromPage(QPointF(pdf.left(), -pdf.bottom())));
    const QPointF b = page->mapToScene(page->MapPointFromPage(QPointF(pdf.right(), -pdf.top())));
    return QRectF(graphics->mapFromScene(a), graphics->mapFromScene(b)).normalized().toAlignedRect();
  };
  const double pixelsPerUnit = windowRect(QRectF(0, 0, 100, 100)).width() / 100.0;
  ScratchFolder folder;
  RunCommand("pdftoppm -png -singlefile -r " + std::to_string(72 * pixelsPerUnit) + " " +
             ShellQuote(Fixture().pdf) + " " + ShellQuote(folder.Path() / "peer"));
  const QImage peer = QImage(QString::fromStdString((folder.Path() / "peer.png").string()))
                          .convertToFormat(QImage::Format_RGB888);
  ASSERT_FALSE(peer.isNull());
  const auto peerRect = [&](const QRectF& pdf) {
    return QRectF(pdf.left() * pixelsPerUnit, (792 - pdf.bottom()) * pixelsPerUnit, pdf.width() * pixelsPerUnit,
                  pdf.height() * pixelsPerUnit)
        .toAlignedRect();
  };
  const auto shown = [&](const QRect& box) {
    QCoreApplication::processEvents();
    return graphics->viewport()->grab(box).toImage().convertToFormat(QImage::Format_RGB888);
  };

  // The attachment: the file's boxes.
  const QRectF attachmentBox(300, 650, 20, 24);
  ASSERT_TRUE(QTest::qWaitFor([&] { return CountPixels(shown(windowRect(attachmentBox)), {0, 0, 99, 99}, IsYellow) > 0; },
                              10000));
  const QImage attachmentShown = shown(windowRect(attachmentBox));
  const QImage attachmentPeer = peer.copy(peerRect(attachmentBox)).scaled(attachmentShown.size());
  // Edges may fall a pixel apart: the colours' areas and the picture as a whole agree.
  for (const auto& colour : {IsGreen, IsYellow}) {
    const int mine = CountPixels(attachmentShown, attachmentShown.rect(), colour);
    EXPECT_NEAR(mine, CountPixels(attachmentPeer, attachmentPeer.rect(), colour), mine / 5 + 2);
  }
  EXPECT_GE(ViewKitPsnr(attachmentShown, attachmentPeer), 15.0);

  // The attachment without an appearance and without a colour shows its icon in black.
  EXPECT_GT(CountPixels(shown(windowRect(QRectF(400, 650, 20, 24))), QRect(0, 0, 99, 99),
                        [](QColor c) { return c.lightness() < 100; }),
            20);

  // The caret: its stroke in blue, the inside below the apex white as in pdftoppm.
  const QRectF caretBox(100, 600, 30, 20);
  const QImage caretShown = shown(windowRect(caretBox));
  const QImage caretPeer = peer.copy(peerRect(caretBox)).scaled(caretShown.size());
  const int stroke = CountPixels(caretShown, caretShown.rect(), IsBlue);
  EXPECT_NEAR(stroke, CountPixels(caretPeer, caretPeer.rect(), IsBlue), stroke / 4 + 2);
  const QRect inside(caretShown.width() * 2 / 5, caretShown.height() * 3 / 5, caretShown.width() / 5,
                     caretShown.height() / 4);
  EXPECT_EQ(CountPixels(caretShown, inside, [](QColor c) { return !IsWhite(c); }), 0);
  EXPECT_GE(ViewKitPsnr(caretShown, caretPeer), 15.0);

  // The note: a 20-unit icon hanging from (100, 100); its tooltip shows the rich text's words.
  const QRect noteIcon = windowRect(QRectF(100, 80, 20, 20));
  EXPECT_GT(CountPixels(shown(noteIcon), QRect(0, 0, 99, 99), [](QColor c) { return !IsWhite(c); }),
            noteIcon.width() * noteIcon.height() / 2);
  HoverTo(graphics->viewport(), QPoint(5, 5));
  HoverTo(graphics->viewport(), noteIcon.center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return note->GetTooltip() != nullptr; }, 5000));
  EXPECT_EQ(note->GetTooltip()->GetText(), QStringLiteral("Примечание к разделу"));
}

// A thumbnail draws the highlight, the strike-out and the squiggly without appearances per
// quadrilateral as the page does: inside the quadrilaterals, not over the rest of the rectangle.
TEST(AttachedFilesPictures, ThumbnailsDrawMarkupsPerQuadrilateral) {
  KaxOpenStartLibraries();
  if (!Fixture().Ready()) GTEST_SKIP() << "pikepdf is needed";
  PdfDocument document(KaxOpenQPath(Fixture().pdf), QString(), nullptr);
  ViewKitThumbnails thumbnails(&document);
  BasicPageItem* item = thumbnails.Drawn();
  ASSERT_NE(item, nullptr);
  const QImage thumbnail = item->GetImage().convertToFormat(QImage::Format_RGB888);
  const double k = thumbnail.width() / 612.0;
  const auto area = [&](double x1, double y1, double x2, double y2) {
    return QRectF(x1 * k, (792 - y2) * k, (x2 - x1) * k, (y2 - y1) * k).toAlignedRect();
  };
  struct Case {
    const char* name;
    std::function<bool(QColor)> colour;
    QRect first, second, between;
  };
  const Case cases[] = {
      {"highlight", IsYellow, area(80, 514, 190, 526), area(260, 484, 390, 496), area(260, 514, 390, 526)},
      {"strike-out", IsRed, area(72, 436, 200, 444), area(250, 406, 400, 414), area(250, 436, 400, 444)},
      {"squiggly", IsBlue, area(72, 344, 200, 356), area(250, 314, 400, 326), area(250, 344, 400, 370)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_GT(CountPixels(thumbnail, c.first, c.colour), 0);
    EXPECT_GT(CountPixels(thumbnail, c.second, c.colour), 0);
    EXPECT_EQ(CountPixels(thumbnail, c.between, c.colour), 0);
  }
}

}  // namespace Velmora::Kax::Testing::attachedfiles_test
