#include "tests/Kax/guikit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include "Kax/Views/maindocview.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/mainwindow.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/maincontroller.h"

namespace Velmora::Kax::Testing {

namespace {

const char* const kRecordedSchemes[] = {"http", "https", "mailto", "file"};
constexpr int kGiveUpMs = 15000;

}  // namespace

AnswerModal::AnswerModal(Predicate matches, Action action)
    : matches_(std::move(matches)), action_(std::move(action)) {
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    // The action may run a nested event loop (a click that opens another dialog).
    if (answered_ || running_) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || !matches_(modal)) return;
    running_ = true;
    answered_ = true;
    timer_.stop();
    QPointer<QWidget> answered(modal);
    action_(modal);
    running_ = false;
    // A dialog the action failed to end would hold the test in its exec() for good.
    QTimer::singleShot(kGiveUpMs, modal, [answered] {
      if (!answered || !answered->isVisible()) return;
      ADD_FAILURE() << "the answered dialog did not end";
      if (auto* dialog = qobject_cast<QDialog*>(answered.data()))
        dialog->reject();
      else
        answered->close();
    });
  });
  timer_.start(20);
}

AnswerModal::~AnswerModal() { timer_.stop(); }

bool AnswerModal::Wait(int milliseconds) {
  return QTest::qWaitFor([this] { return answered_; }, milliseconds);
}

QAbstractButton* FindButton(QWidget* dialog, const QString& nameOrText) {
  for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
    if (!button->isVisible()) continue;
    QString text = button->text();
    text.remove(QLatin1Char('&'));
    if (button->objectName() == nameOrText || text == nameOrText) return button;
  }
  return nullptr;
}

bool ClickButton(QWidget* dialog, const QString& nameOrText) {
  QAbstractButton* button = FindButton(dialog, nameOrText);
  EXPECT_NE(button, nullptr) << "no visible button " << nameOrText.toStdString();
  if (!button) return false;
  // A file dialog enables its accept button once it has looked at what was typed.
  EXPECT_TRUE(QTest::qWaitFor([button] { return button->isEnabled(); }, 5000))
      << "button " << nameOrText.toStdString() << " stays disabled";
  QTest::mouseClick(button, Qt::LeftButton);
  return true;
}

bool TypeInto(QWidget* dialog, const QString& objectName, const QString& text) {
  auto* edit = dialog->findChild<QLineEdit*>(objectName);
  EXPECT_NE(edit, nullptr) << "no line edit " << objectName.toStdString();
  if (!edit) return false;
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
  return true;
}

bool TypeFileName(QWidget* dialog, const QString& text) {
  auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
  auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  EXPECT_TRUE(fileDialog && box) << "not a file dialog";
  if (!fileDialog || !box) return false;
  QAbstractButton* accept = nullptr;
  for (QAbstractButton* button : box->buttons())
    if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) accept = button;
  // The dialog reads its folder on a thread of its own; a name typed before that has ended
  // may be taken for the folder itself (the accept button then stays disabled, or accepting
  // only opens the folder again).
  const auto taken = [&] {
    const QStringList selected = fileDialog->selectedFiles();
    const QString folder = QDir::cleanPath(fileDialog->directory().absolutePath());
    for (const QString& path : selected)
      if (QDir::cleanPath(path) == folder) return false;
    return !selected.isEmpty() && accept && accept->isEnabled();
  };
  // Typing into the name field lets the dialog's completer and its folder view take over: a
  // whole path selects every folder along it, and a name that starts a file's name opens the
  // completion list, whose selection then wins over the typed name. Give the dialog the name as
  // its own API takes it instead, with the field unfocused so that the dialog writes it there.
  QElapsedTimer elapsed;
  elapsed.start();
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  EXPECT_NE(edit, nullptr) << "no line edit fileNameEdit";
  if (!edit) return false;
  // On a loaded machine the folder can take several seconds to be read.
  while (elapsed.elapsed() < 30000) {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->hide();
    edit->clearFocus();
    // The dialog cuts its folder off the front of an absolute path only when spelled alike.
    fileDialog->selectFile(QFileInfo(text).isAbsolute() ? QDir::cleanPath(text) : text);
    if (taken()) return true;
    QTest::qWait(100);
  }
  ADD_FAILURE() << "the file dialog does not accept " << text.toStdString();
  return false;
}

bool ChooseFileName(QWidget* dialog, const QString& text) {
  auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
  if (!fileDialog) return TypeFileName(dialog, text);  // which names the fault
  if (!TypeFileName(dialog, text)) {
    fileDialog->reject();
    return false;
  }
  static_cast<QDialog*>(fileDialog)->accept();
  return true;
}

void PressKey(QWidget* widget, Qt::Key key) { QTest::keyClick(widget, key); }

QString MessageText(QWidget* dialog) {
  if (auto* box = qobject_cast<QMessageBox*>(dialog)) return box->text();
  for (const char* name : {"Kax_InfoLabel", "Kax_QuestionLabel", "Kax_ErrorDescriptionLabel"}) {
    if (auto* label = dialog->findChild<QLabel*>(QLatin1String(name))) {
      QString text = label->text();
      while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
      return text;
    }
  }
  return QString();
}

OpenRecorder::OpenRecorder(MainController* controller) : controller_(controller) {
  previousOpener_ = SetExternalOpener([this](const QUrl& url, const QString& path) {
    Record(url.isEmpty() ? QUrl::fromLocalFile(path) : url);
    return true;
  });
  if (controller)
    controller->SetUrlOpener([this](const QUrl& url) {
      Record(url);
      return true;
    });
  for (const char* scheme : kRecordedSchemes)
    QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "Record");
}

OpenRecorder::~OpenRecorder() {
  for (const char* scheme : kRecordedSchemes) QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
  if (auto* controller = qobject_cast<MainController*>(controller_.data())) controller->SetUrlOpener({});
  SetExternalOpener(previousOpener_);
}

void OpenRecorder::Record(const QUrl& url) { urls.append(url); }

MainController* StartActiveMainController(const QStringList* answer) {
  auto* controller = new MainController();
  MainWindow* window = controller->GetMainWindow();
  window->SetFileOpenStep([answer](QWidget*) { return *answer; });
  bool up = QTest::qWaitForWindowExposed(window);
  // The menus' shortcuts work in the active window.
  window->activateWindow();
  if (!up || !QTest::qWaitForWindowActive(window)) {
    ADD_FAILURE() << "the main window did not come up";
    delete controller;
    return nullptr;
  }
  return controller;
}

bool OpenInShownView(const QString& path, std::unique_ptr<PdfDocument>& document,
                     std::unique_ptr<MainDocView>& view, const QSize& size) {
  view.reset();
  document = std::make_unique<PdfDocument>(path, QString(), nullptr);
  view.reset(MainDocView::CreateMainDocView(document.get(), nullptr, nullptr));
  view->FinishSetUp();
  view->resize(size);
  view->show();
  const bool exposed = QTest::qWaitForWindowExposed(view.get());
  if (!exposed) ADD_FAILURE() << "the view did not come up";
  return exposed;
}

PerformOcrChoice::PerformOcrChoice() {
  for (int id : {21, 22, 23}) before_.append(ActionManager::Instance()->GetAction(id)->isChecked());
  ActionManager::Instance()->GetAction(22)->setChecked(true);
}

PerformOcrChoice::~PerformOcrChoice() {
  for (int i = 0; i < 3; ++i) ActionManager::Instance()->GetAction(21 + i)->setChecked(before_[i]);
}

}  // namespace Velmora::Kax::Testing
