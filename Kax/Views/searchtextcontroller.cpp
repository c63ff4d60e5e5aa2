/*
 * Finds one match per request and keeps just enough state to go on from it: the page of the last
 * match (0 for none), the page the run started on, and whether the run has passed the last page.
 * Once the last match is back at 0, the next search starts from the page in view. The dialog's
 * signals write the settings and the search reads them from there, so it also runs without a
 * dialog. Progress goes from the monitor through this controller's own signals to a progress
 * dialog.
 */
#include "Kax/Views/searchtextcontroller.h"

#include <QGraphicsView>

#include "Kax/Conversion/progressdialog.h"
#include "Kax/Conversion/progressmonitor.h"
#include "Kax/Dialogs/searchtextdialog.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewoverlay.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/error.h"

namespace Velmora::Kax {

// The view is the QObject parent, so the controller and its monitor are deleted with the view.
SearchTextController::SearchTextController(MainDocView* view)
    : QObject(view), view_(view), monitor_(new ProgressMonitor(2, this)) {
  connect(monitor_, &ProgressMonitor::Started, this, &SearchTextController::OnProgressStarted);
  connect(monitor_, &ProgressMonitor::Progress, this, &SearchTextController::OnProgress);
  connect(monitor_, &ProgressMonitor::MessageChanged, this, &SearchTextController::OnProgressMessage);
  connect(monitor_, &ProgressMonitor::Finished, this, &SearchTextController::OnProgressFinished);
}

SearchTextDialog* SearchTextController::GetDialog() const { return dialog_.data(); }

// Makes the dialog on the first call, or again once the earlier one has been deleted and the
// QPointer reads null. A hidden dialog is filled from the settings again and shown; one already in
// sight is left as it is.
void SearchTextController::OnSearchStart() {
  const OptionsFrontend& options = OptionsFrontend::Instance();
  const QString text = options.GetSearchText();
  const bool wholeWords = options.GetSearchWholeWords();
  const bool caseSensitive = options.GetSearchCaseSensitive();
  if (!dialog_) {
    dialog_ = new SearchTextDialog(text, wholeWords, caseSensitive, view_);
    connect(dialog_, &SearchTextDialog::SetSearchText, this, &SearchTextController::OnSetSearchText);
    connect(dialog_, &SearchTextDialog::SetWholeWords, this, &SearchTextController::OnSetWholeWords);
    connect(dialog_, &SearchTextDialog::SetCaseSensitive, this, &SearchTextController::OnSetCaseSensitive);
    connect(dialog_, &SearchTextDialog::SearchNext, this, &SearchTextController::OnSearchNext);
    connect(dialog_, &SearchTextDialog::CancelSearch, this, &SearchTextController::OnSearchCancel);
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
  } else if (dialog_->isHidden()) {
    ClearHighlight();
    dialog_->Init(text, wholeWords, caseSensitive);
    dialog_->show();
  }
}

void SearchTextController::ShowInfo(const QString& text) { KaxInfoMessageDialog::ShowInfo(text, view_); }

QString SearchTextController::EndReachedText() {
  return tr("Reached the end of the document. The search goes on from the beginning.");
}

// Goes on from the last match, or from the page in view when there is none. With a match on page
// 8, a next match on page 2 gives 2 < 8, so the search has passed the end and says so before
// moving there.
void SearchTextController::OnSearchNext() {
  const OptionsFrontend& options = OptionsFrontend::Instance();
  const QString text = options.GetSearchText();
  if (text.isEmpty()) {
    ShowInfo(tr("No search text."));
    return;
  }
  BasicConversionDocument* document = view_->GetDocument();
  if (!document) return;
  const QPointer<SearchTextController> self(this);
  const int previous = lastMatchPage_;
  if (previous == 0) {
    runStartPage_ = view_->GetCurrentPageNo();
    runWrapped_ = false;
  }
  const bool wholeWords = options.GetSearchWholeWords();
  const bool caseSensitive = options.GetSearchCaseSensitive();
  // Goes in as the page to search from and comes back as the page of the match, which is why the
  // earlier page is kept apart in previous.
  quint32 page = previous != 0 ? static_cast<quint32>(previous) : runStartPage_;
  QRectF match;
  Error err;
  monitor_->Reset();
  bool found = document->Search(page, text, wholeWords, caseSensitive, monitor_->GetTolkProgressMonitor(),
                                match, &err);
  // The document's search goes round from the page it started on, past the last page to the
  // first, and answers "none" once it is back there. Going past the last page is said; once the
  // search is back where it started after a match, it starts again rather than claim there is
  // none: from the first page when the end has not been passed yet, else from where it started.
  bool endReached = found && page < (previous != 0 ? static_cast<quint32>(previous) : runStartPage_);
  // A run started on page 2 whose one match is on page 3 gets none on the second call:
  // runStartPage_ becomes 1, the search runs again from there and comes to page 3 once more, with
  // the message about the end.
  if (!found && previous != 0) {
    if (!runWrapped_) {
      endReached = true;
      runStartPage_ = 1;
    }
    runWrapped_ = false;
    page = runStartPage_;
    monitor_->Reset();
    found = document->Search(page, text, wholeWords, caseSensitive, monitor_->GetTolkProgressMonitor(), match,
                             &err);
    if (found && page < runStartPage_) endReached = true;
  }
  if (endReached) runWrapped_ = true;
  if (!found) {
    // Before the message: its event loop may see the view, and this controller with it, go.
    if (previous != 0) {
      if (MainDocViewPageItem* old = view_->GetPageItem(static_cast<quint32>(previous))) {
        old->ClearSearchHighlight();
        old->update();
      }
    }
    lastMatchPage_ = 0;
    ShowInfo(tr("No matches found."));
    return;
  }
  if (endReached) {
    ShowInfo(EndReachedText());
    // The message runs an event loop, in which the view may be deleted or given another document.
    // self has to be tested first, because view_ is a member of this object.
    if (!self || view_->GetDocument() != document) return;
  }
  if (previous != 0 && previous != static_cast<int>(page)) {
    if (MainDocViewPageItem* old = view_->GetPageItem(static_cast<quint32>(previous))) {
      old->ClearSearchHighlight();
      old->update();
    }
  }
  lastMatchPage_ = static_cast<int>(page);
  MainDocViewPageItem* item = view_->GetPageItem(page);
  if (!item) return;
  const QRectF highlight = item->MapRectFromPage(match);
  item->SetSearchHighlight(highlight);
  item->update();

  QGraphicsView* graphics = view_->GetGraphicsView();
  const QRectF scene = item->mapRectToScene(highlight).intersected(item->sceneBoundingRect());
  const QPointF p1 = scene.topLeft();
  const QPointF p2 = scene.bottomRight();
  const QRectF visible = graphics->mapToScene(graphics->viewport()->rect()).boundingRect();
  bool scroll = true;
  QPointF target = scene.center();
  // With the page at least partly in view, the scroll goes to the corner that is out of sight: top
  // left hidden and bottom right visible gives p1, the reverse gives p2. Both hidden gives the
  // centre, both visible no scroll. For a page wholly out of view the target stays the centre of
  // the match.
  if (visible.intersects(item->sceneBoundingRect())) {
    if (!visible.contains(p1))
      target = visible.contains(p2) ? p1 : scene.center();
    else if (!visible.contains(p2))
      target = p2;
    else
      scroll = false;
  }
  if (scroll) view_->ScrollToPagePoint(page, item->MapPointToPage(item->mapFromScene(target)));

  if (!dialog_) return;
  // The view scrolls by moving its pages in the scene: where the match stands now is asked again.
  const QRectF shown = item->mapRectToScene(highlight).intersected(item->sceneBoundingRect());
  const QPoint g1 = graphics->viewport()->mapToGlobal(graphics->mapFromScene(shown.topLeft()));
  const QPoint g2 = graphics->viewport()->mapToGlobal(graphics->mapFromScene(shown.bottomRight()));
  const QRect m = QRect(g1, g2).normalized();
  const QRect d = dialog_->frameGeometry();
  // Puts the dialog up and left of the match with a gap of 10, or on the other side where there is
  // no room. For a match at left 500 and a dialog 300 wide, x is 500 - 300 - 10 = 190; at left 200
  // it would be -110, so the dialog goes right of the match.
  if (d.intersects(m)) {
    int x = m.left() - d.width() - 10;
    if (x < 0) x = m.right() + 10;
    int y = m.top() - d.height() - 10;
    if (y < 0) y = m.bottom() + 10;
    dialog_->move(x, y);
  }
}

void SearchTextController::ClearHighlight() {
  if (lastMatchPage_ == 0) return;
  if (BasicConversionDocument* document = view_->GetDocument()) document->ResetSearch();
  if (MainDocViewPageItem* item = view_->GetPageItem(static_cast<quint32>(lastMatchPage_))) {
    item->ClearSearchHighlight();
    item->update();
  }
  lastMatchPage_ = 0;
}

void SearchTextController::OnSearchCancel() { emit SearchProgressFinished(); }

// Another text or option starts a new search from the page in sight, as the dialog's button
// says: the old match's highlight goes, and going past the end is said again for the new one.
void SearchTextController::OnSetSearchText(QString text) {
  OptionsFrontend& options = OptionsFrontend::Instance();
  // The comparison has to come before the store: afterwards the setting would equal the new text
  // and the old highlight would stay.
  if (text != options.GetSearchText()) ClearHighlight();
  options.SetSearchText(text);
}

void SearchTextController::OnSetWholeWords(bool on) {
  OptionsFrontend& options = OptionsFrontend::Instance();
  if (on != options.GetSearchWholeWords()) ClearHighlight();
  options.SetSearchWholeWords(on);
}

void SearchTextController::OnSetCaseSensitive(bool on) {
  OptionsFrontend& options = OptionsFrontend::Instance();
  if (on != options.GetSearchCaseSensitive()) ClearHighlight();
  options.SetSearchCaseSensitive(on);
}

// A new progress dialog is made for each start and connected before the first signal is sent,
// since Initialize gets the range and message from that signal.
void SearchTextController::OnProgressStarted(int minimum, int maximum, int value, QString message) {
  auto* dialog = new ProgressDialog(0, view_);
  view_->GetOverlay()->ShowDialog(dialog);
  connect(this, &SearchTextController::SearchProgressStarted, dialog, &ProgressDialog::Initialize);
  connect(this, &SearchTextController::SearchProgress, dialog, &ProgressDialog::SetProgress);
  connect(this, &SearchTextController::SearchProgressMessage, dialog, &ProgressDialog::SetMessage);
  connect(this, &SearchTextController::SearchProgressFinished, dialog, &ProgressDialog::accept);
  emit SearchProgressStarted(minimum, maximum, value, message);
}

void SearchTextController::OnProgress(int value) { emit SearchProgress(value); }

void SearchTextController::OnProgressMessage(QString message) { emit SearchProgressMessage(message); }

void SearchTextController::OnProgressFinished() { emit SearchProgressFinished(); }

}  // namespace Velmora::Kax
