// The search of a document view, driven with QTest through its dialog on the virtual X server:
// the match highlighted where pdftotext sees the word, the next match and the end of the
// matches, the scrolling, the dialog moved off the match, and the search's progress panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <memory>

#include "Kax/Conversion/progressdialog.h"
#include "Kax/Conversion/progressmonitor.h"
#include "Kax/Dialogs/searchtextdialog.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewoverlay.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Views/searchtextcontroller.h"
#include "Kax/Widgets/kaxmessagedialog.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/document/documentkit.h"

namespace Velmora::Kax::Testing {

namespace {

// Closes every information message that shows, keeping its text.
class SearchMessageCatcher {
 public:
  SearchMessageCatcher() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (qobject_cast<QMessageBox*>(modal) || qobject_cast<KaxMessageDialog*>(modal)) {
        texts.append(MessageText(modal));
        static_cast<QDialog*>(modal)->accept();
      }
    });
    timer_.start(10);
  }
  QStringList texts;

 private:
  QTimer timer_;
};

class SearchTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Velmora::Testing::HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
    KaxUseScratchDataHome();
    KaxOpenStartLibraries();
    file_ = Tolk::Testing::DocumentFixture("words.pdf");
    OptionsFrontend::Instance().SetSearchText(QString());
    OptionsFrontend::Instance().SetSearchWholeWords(false);
    OptionsFrontend::Instance().SetSearchCaseSensitive(false);
    document_ = std::make_unique<PdfDocument>(QString::fromStdString(file_), QString(), nullptr);
    view_.reset(MainDocView::CreateMainDocView(document_.get(), nullptr, nullptr));
    view_->FinishSetUp();
    view_->resize(900, 700);
    view_->move(0, 0);
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    controller_ = view_->GetSearchTextController();
  }
  void TearDown() override {
    view_.reset();
    document_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Opens the dialog and types the text into it.
  SearchTextDialog* OpenAndType(const QString& text) {
    controller_->OnSearchStart();
    SearchTextDialog* dialog = controller_->GetDialog();
    EXPECT_NE(dialog, nullptr);
    dialog->GetTextEdit()->clear();
    QTest::keyClicks(dialog->GetTextEdit(), text);
    return dialog;
  }
  void FindNext() { QTest::mouseClick(controller_->GetDialog()->GetSearchButton(), Qt::LeftButton); }
  QRectF HighlightInPage(quint32 page) const {
    MainDocViewPageItem* item = view_->GetPageItem(page);
    const QRectF h = item->GetSearchHighlight();
    return QRectF(item->MapPointToPage(h.topLeft()), item->MapPointToPage(h.bottomRight())).normalized();
  }

  std::string file_;
  std::unique_ptr<PdfDocument> document_;
  std::unique_ptr<MainDocView> view_;
  SearchTextController* controller_ = nullptr;
};

TEST_F(SearchTextTest, MatchesFollowOneAnotherToTheEnd) {
  SearchMessageCatcher messages;
  OpenAndType("Gamma");
  // The text is reported with the search request.
  FindNext();
  EXPECT_EQ(OptionsFrontend::Instance().GetSearchText(), "Gamma");
  ASSERT_EQ(controller_->GetLastMatchPage(), 3);
  const auto words = Tolk::Testing::PdftotextWords(file_, 3);
  const auto word = std::find_if(words.begin(), words.end(), [](const auto& w) { return w.text == "Gamma"; });
  ASSERT_NE(word, words.end());
  const double top = document_->GetPage(3)->GetCropBox().y();
  const QRectF box(QPointF(word->xMin, top + word->yMin), QPointF(word->xMax, top + word->yMax));
  const QRectF hit = HighlightInPage(3);
  EXPECT_NEAR(hit.left(), box.left(), 2);
  EXPECT_NEAR(hit.right(), box.right(), 2);
  EXPECT_TRUE(box.adjusted(-2, -2, 2, 2).contains(hit)) << hit.x() << " " << hit.y() << " " << hit.width();

  FindNext();
  EXPECT_EQ(controller_->GetLastMatchPage(), 5);
  EXPECT_TRUE(view_->GetPageItem(3)->GetSearchHighlight().isEmpty());
  EXPECT_FALSE(view_->GetPageItem(5)->GetSearchHighlight().isEmpty());
  EXPECT_TRUE(messages.texts.isEmpty());

  // After the last match: the end is said, and the search goes on from the first page.
  FindNext();
  EXPECT_EQ(messages.texts, QStringList({SearchTextController::EndReachedText()}));
  EXPECT_EQ(controller_->GetLastMatchPage(), 3);
  EXPECT_FALSE(view_->GetPageItem(3)->GetSearchHighlight().isEmpty());
  EXPECT_TRUE(view_->GetPageItem(5)->GetSearchHighlight().isEmpty());
  FindNext();
  EXPECT_EQ(controller_->GetLastMatchPage(), 5);
  EXPECT_EQ(messages.texts.size(), 1);
}

// A search started on a later page goes on past the last page to the first, says so when it
// passes the end, and takes the matches in the document's order round and round; a text that is
// nowhere is said to be nowhere.
TEST_F(SearchTextTest, ASearchFromALaterPageGoesRoundSayingWhereItPassesTheEnd) {
  SearchMessageCatcher messages;
  view_->GoToPage(4, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view_->GetCurrentPageNo() == 4; }, 5000));
  OpenAndType("Gamma");
  const QString end = SearchTextController::EndReachedText();
  struct Step {
    int page;
    bool saysEnd;
  } steps[] = {{5, false}, {3, true}, {5, false}, {3, true}, {5, false}};
  int said = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.page);
    FindNext();
    EXPECT_EQ(controller_->GetLastMatchPage(), step.page);
    if (step.saysEnd) ++said;
    EXPECT_EQ(messages.texts.size(), said);
    if (said > 0) EXPECT_EQ(messages.texts.back(), end);
  }

  messages.texts.clear();
  controller_->GetDialog()->GetTextEdit()->clear();
  QTest::keyClicks(controller_->GetDialog()->GetTextEdit(), QStringLiteral("Omega"));
  FindNext();
  EXPECT_EQ(messages.texts, QStringList({"No matches found."}));
  EXPECT_EQ(controller_->GetLastMatchPage(), 0);
  for (quint32 n = 1; n <= view_->GetPageCount(); ++n)
    EXPECT_TRUE(view_->GetPageItem(n)->GetSearchHighlight().isEmpty()) << n;
}

TEST_F(SearchTextTest, EmptyTextChangesNothing) {
  SearchMessageCatcher messages;
  OpenAndType("");
  const int scroll = view_->GetScrollBar(2)->value();
  // Search is disabled on an empty text; Return still asks.
  EXPECT_FALSE(controller_->GetDialog()->GetSearchButton()->isEnabled());
  QTest::keyClick(controller_->GetDialog()->GetTextEdit(), Qt::Key_Return);
  EXPECT_EQ(messages.texts, QStringList({"No search text."}));
  EXPECT_EQ(controller_->GetLastMatchPage(), 0);
  EXPECT_EQ(view_->GetScrollBar(2)->value(), scroll);
  for (quint32 n = 1; n <= view_->GetPageCount(); ++n)
    EXPECT_TRUE(view_->GetPageItem(n)->GetSearchHighlight().isEmpty());
}

TEST_F(SearchTextTest, VisibleMatchStaysAndTheDialogMovesOffIt) {
  view_->GoToPage(3, true);
  QScrollBar* vertical = view_->GetScrollBar(2);
  QScrollBar* horizontal = view_->GetScrollBar(1);
  const int v = vertical->value();
  const int h = horizontal->value();
  SearchTextDialog* dialog = OpenAndType("Gamma");
  // A wide, tall dialog right over the top-left of the page: no room above or to the left.
  dialog->resize(500, 400);
  MainDocViewPageItem* item = view_->GetPageItem(3);
  QGraphicsView* graphics = view_->GetGraphicsView();
  dialog->move(graphics->viewport()->mapToGlobal(graphics->mapFromScene(item->scenePos())));
  QCoreApplication::processEvents();
  FindNext();
  ASSERT_EQ(controller_->GetLastMatchPage(), 3);
  EXPECT_EQ(vertical->value(), v);
  EXPECT_EQ(horizontal->value(), h);
  const QRectF scene = item->mapRectToScene(item->GetSearchHighlight());
  const QPoint p2 = graphics->viewport()->mapToGlobal(graphics->mapFromScene(scene.bottomRight()));
  EXPECT_EQ(dialog->frameGeometry().topLeft(), p2 + QPoint(10, 10));
}

TEST_F(SearchTextTest, MatchOutOfSightIsScrolledTo) {
  OpenAndType("Gamma");
  const int before = view_->GetScrollBar(2)->value();
  FindNext();
  ASSERT_EQ(controller_->GetLastMatchPage(), 3);
  EXPECT_GT(view_->GetScrollBar(2)->value(), before);
  QGraphicsView* graphics = view_->GetGraphicsView();
  MainDocViewPageItem* item = view_->GetPageItem(3);
  const QRectF visible = graphics->mapToScene(graphics->viewport()->rect()).boundingRect();
  EXPECT_TRUE(visible.contains(item->mapRectToScene(item->GetSearchHighlight()).center()));
}

// The dialog where it first comes up, over the middle of the view: each match found, whether
// the view scrolls to it or it is in sight already, is in sight and not under the dialog.
TEST_F(SearchTextTest, EachMatchFoundIsInSightAndNotUnderTheDialog) {
  SearchMessageCatcher messages;
  SearchTextDialog* dialog = OpenAndType("Gamma");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  QGraphicsView* graphics = view_->GetGraphicsView();
  const auto hitOnScreen = [&](quint32 page) {
    MainDocViewPageItem* item = view_->GetPageItem(page);
    const QRectF scene = item->mapRectToScene(item->GetSearchHighlight());
    return QRect(graphics->viewport()->mapToGlobal(graphics->mapFromScene(scene.topLeft())),
                 graphics->viewport()->mapToGlobal(graphics->mapFromScene(scene.bottomRight())))
        .normalized();
  };
  const QRect viewport(graphics->viewport()->mapToGlobal(QPoint(0, 0)), graphics->viewport()->size());
  for (const int expected : {3, 5, 3}) {
    SCOPED_TRACE(expected);
    // Back over the middle of the view, where the dialog first stood.
    dialog->move(view_->mapToGlobal(view_->rect().center()) - dialog->rect().center());
    QCoreApplication::processEvents();
    FindNext();
    ASSERT_EQ(controller_->GetLastMatchPage(), expected);
    QCoreApplication::processEvents();
    const QRect hit = hitOnScreen(static_cast<quint32>(expected));
    EXPECT_TRUE(viewport.contains(hit)) << hit.x() << "," << hit.y();
    EXPECT_FALSE(dialog->frameGeometry().intersects(hit))
        << "dialog " << dialog->frameGeometry().x() << "," << dialog->frameGeometry().y() << " "
        << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height() << ", hit " << hit.x()
        << "," << hit.y() << " " << hit.width() << "x" << hit.height();
  }
}

TEST_F(SearchTextTest, ReopeningTheHiddenDialogClearsAndRefills) {
  SearchTextDialog* dialog = OpenAndType("Gamma");
  FindNext();
  ASSERT_EQ(controller_->GetLastMatchPage(), 3);
  dialog->hide();
  OptionsFrontend::Instance().SetSearchText("Alpha");
  OptionsFrontend::Instance().SetSearchCaseSensitive(true);
  controller_->OnSearchStart();
  EXPECT_EQ(controller_->GetDialog(), dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(controller_->GetLastMatchPage(), 0);
  EXPECT_TRUE(view_->GetPageItem(3)->GetSearchHighlight().isEmpty());
  EXPECT_EQ(dialog->GetTextEdit()->text(), "Alpha");
  EXPECT_TRUE(dialog->GetCaseSensitiveBox()->isChecked());
  EXPECT_FALSE(dialog->GetWholeWordsBox()->isChecked());
  // Typing stores the choices.
  QTest::mouseClick(dialog->GetWholeWordsBox(), Qt::LeftButton);
  EXPECT_TRUE(OptionsFrontend::Instance().GetSearchWholeWords());
}

TEST_F(SearchTextTest, ARestartedDialogReturnsWhereItWasLeftWithTheStoredValues) {
  SearchTextDialog* dialog = OpenAndType("Gamma");
  const QPoint moved = dialog->pos() + QPoint(40, 30);
  dialog->move(moved);
  QTest::mouseClick(dialog->GetCancelButton(), Qt::LeftButton);
  ASSERT_FALSE(dialog->isVisible());
  OptionsFrontend::Instance().SetSearchText("Beta");
  OptionsFrontend::Instance().SetSearchWholeWords(true);
  controller_->OnSearchStart();
  ASSERT_EQ(controller_->GetDialog(), dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->pos(), moved);
  EXPECT_EQ(dialog->GetTextEdit()->text(), "Beta");
  EXPECT_TRUE(dialog->GetWholeWordsBox()->isChecked());

  // Emptied and closed: the stored text comes back, and Search with it.
  dialog->GetTextEdit()->selectAll();
  QTest::keyClick(dialog->GetTextEdit(), Qt::Key_Backspace);
  EXPECT_FALSE(dialog->GetSearchButton()->isEnabled());
  QTest::keyClick(dialog, Qt::Key_Escape);
  ASSERT_FALSE(dialog->isVisible());
  controller_->OnSearchStart();
  EXPECT_EQ(dialog->GetTextEdit()->text(), "Beta");
  EXPECT_TRUE(dialog->GetSearchButton()->isEnabled());
  EXPECT_EQ(dialog->GetSearchButton()->text(), "Search");
}

TEST_F(SearchTextTest, ProgressPanelFollowsTheSearchMonitor) {
  ProgressMonitor* monitor = controller_->GetProgressMonitor();
  emit monitor->Started(0, 5, 1, "Searching...");
  auto* panel = qobject_cast<ProgressDialog*>(view_->GetOverlay()->GetShownDialog());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetKind(), 0);
  EXPECT_EQ(panel->GetMessage(), "Searching...");
  EXPECT_EQ(panel->GetValue(), 1);
  EXPECT_TRUE(view_->GetOverlay()->isVisible());
  emit monitor->Progress(3);
  EXPECT_EQ(panel->GetValue(), 3);
  emit monitor->Finished();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(view_->GetOverlay()->GetShownDialog(), nullptr);
  EXPECT_FALSE(view_->GetOverlay()->isVisible());
}

}  // namespace
}  // namespace Velmora::Kax::Testing
