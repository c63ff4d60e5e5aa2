#pragma once
// The GUI test kit of the application's tests.
//
// AnswerModal answers the next modal widget that matches, from a timer, so that a test can call
// the code that runs a dialog with exec() and have the dialog answered as a user would:
//
//   AnswerModal answer(IsA<QFileDialog>, [](QWidget* d) { TypeInto(d, "fileNameEdit", path);
//                                                         ClickButton(d, "Save"); });
//   const QString chosen = ChooseSaveFile(...);
//   EXPECT_TRUE(answer.Answered());
//
// OpenRecorder records every file and address the application hands to the desktop, instead
// of handing them over, for as long as it lives.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

#include "Kax/filesystem.h"

class QAbstractButton;
class QWidget;

namespace Velmora::Kax {
class MainController;
class MainDocView;
class PdfDocument;
}  // namespace Velmora::Kax

namespace Velmora::Kax::Testing {

class AnswerModal {
 public:
  using Predicate = std::function<bool(QWidget*)>;
  using Action = std::function<void(QWidget*)>;

  // Runs `action` once, on the first modal widget for which `matches` holds.
  AnswerModal(Predicate matches, Action action);
  ~AnswerModal();
  AnswerModal(const AnswerModal&) = delete;
  AnswerModal& operator=(const AnswerModal&) = delete;

  bool Answered() const { return answered_; }
  // Waits (running the event loop) until the modal widget was answered.
  bool Wait(int milliseconds = 10000);

 private:
  Predicate matches_;
  Action action_;
  bool answered_ = false;
  bool running_ = false;
  QTimer timer_;
};

// Predicates.
template <class Widget>
bool IsA(QWidget* widget) {
  return qobject_cast<Widget*>(widget) != nullptr;
}
inline AnswerModal::Predicate Any() {
  return [](QWidget*) { return true; };
}

// Actions on a modal widget, each through QTest's mouse and keyboard events.
// The visible button whose object name, or whose text without its "&", is `nameOrText`.
QAbstractButton* FindButton(QWidget* dialog, const QString& nameOrText);
// Clicks that button; false (and an added test failure) when there is none.
bool ClickButton(QWidget* dialog, const QString& nameOrText);
// Clears the line edit of that object name and types `text` into it.
bool TypeInto(QWidget* dialog, const QString& objectName, const QString& text);
// Types a name into Qt's file dialog once it accepts one.
bool TypeFileName(QWidget* dialog, const QString& text);
// Gives Qt's file dialog the name through TypeFileName and accepts it; rejects the dialog (and
// answers false) when the dialog takes no such name.
bool ChooseFileName(QWidget* dialog, const QString& text);
void PressKey(QWidget* widget, Qt::Key key);

// The text a message shows: a QMessageBox's text, or the text label of the application's
// message dialogs without the line breaks padded after it.
QString MessageText(QWidget* dialog);

class OpenRecorder : public QObject {
  Q_OBJECT

 public:
  // With a controller, its URL opener is recorded too.
  explicit OpenRecorder(MainController* controller = nullptr);
  ~OpenRecorder() override;

  // Every URL handed over, in order; a file handed to the external opener as its file URL.
  QList<QUrl> urls;

 public slots:
  void Record(const QUrl& url);

 private:
  ExternalOpener previousOpener_;
  QPointer<QObject> controller_;
};

// Checks the Image-Based Conversion choice "perform" (the OCR menu's second entry) for as long
// as it lives, and puts the three choices back as they were afterwards.
class PerformOcrChoice {
 public:
  PerformOcrChoice();
  ~PerformOcrChoice();
  PerformOcrChoice(const PerformOcrChoice&) = delete;
  PerformOcrChoice& operator=(const PerformOcrChoice&) = delete;

 private:
  QList<bool> before_;
};

// Makes the main controller with its window shown and active, File > Open answered with what
// *answer holds when the dialog would run. Null, with a test failure, when the window does not
// come up.
MainController* StartActiveMainController(const QStringList* answer);

// Closes the view and the document held, then opens the PDF file `path` in a main view of
// `size`, shown. False, with a test failure, when the view does not come up.
bool OpenInShownView(const QString& path, std::unique_ptr<PdfDocument>& document,
                     std::unique_ptr<MainDocView>& view, const QSize& size);

}  // namespace Velmora::Kax::Testing
