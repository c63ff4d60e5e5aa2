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

  FindNext();
  EXPECT_EQ(messages.texts, QStringList({"No matches found."}));
  EXPECT_EQ(controller_->GetLastMatchPage(), 0);
  // Starts again from the view's current page.
  const quint32 current = view_->GetCurrentPageNo();
  FindNext();
  EXPECT_EQ(controller_->GetLastMatchPage(), current <= 3 ? 3 : 5);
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
