#pragma once
// The text search of one document view: it opens the search dialog, keeps the search text and
// choices in the settings, finds the next match through the document, highlights it on its
// page, scrolls to it, moves the dialog off it, and shows the search's progress on the view.
#include <QObject>
#include <QPointer>
#include <QString>

namespace Velmora::Kax {

class MainDocView;
class ProgressMonitor;
class SearchTextDialog;

class SearchTextController : public QObject {
  Q_OBJECT

 public:
  explicit SearchTextController(MainDocView* view);

  // Removes the last match's highlight and resets the document's search.
  void ClearHighlight();

  // The search dialog, once made.
  SearchTextDialog* GetDialog() const;
  int GetLastMatchPage() const { return lastMatchPage_; }
  // What is said when the search passes the last page and goes on from the first.
  static QString EndReachedText();
  ProgressMonitor* GetProgressMonitor() const { return monitor_; }

 public slots:
  void OnSearchStart();
  void OnSearchNext();
  void OnSearchCancel();
  void OnSetSearchText(QString text);
  void OnSetWholeWords(bool on);
  void OnSetCaseSensitive(bool on);
  void OnProgressStarted(int minimum, int maximum, int value, QString message);
  void OnProgress(int value);
  void OnProgressMessage(QString message);
  void OnProgressFinished();

 signals:
  void SearchProgressStarted(int minimum, int maximum, int value, QString message);
  void SearchProgress(int value);
  void SearchProgressMessage(QString message);
  void SearchProgressFinished();

 private:
  void ShowInfo(const QString& text);

  MainDocView* view_;
  int lastMatchPage_ = 0;
  // The page the document's current search started on, and whether it has gone past the last
  // page since.
  quint32 runStartPage_ = 1;
  bool runWrapped_ = false;
  QPointer<SearchTextDialog> dialog_;
  ProgressMonitor* monitor_;
};

}  // namespace Velmora::Kax
