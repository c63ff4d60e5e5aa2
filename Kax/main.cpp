// The program: brings the folders, the log and the three libraries up, shows the window, runs
// the event loop and takes everything down again in the reverse order.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "Kax/documentopenrouter.h"
#include "Kax/error.h"
#include "Kax/errorhandler.h"
#include "Kax/errortexts.h"
#include "Kax/filesystem.h"
#include "Kax/maintabwidget.h"
#include "Kax/mainwindow.h"
#include "Kax/messageslogger.h"
#include "Kax/missingresourcehandler.h"
#include "engine/base/error.h"
#include "engine/base/startup.h"
#include "pdf/error.h"
#include "pdf/library/startup.h"
#include "textlib/error.h"
#include "textlib/library.h"

namespace {

using Velmora::Kax::BeginLogLine;
using Velmora::Kax::LogLine;

#define KAX_MAIN_LOG() LogLine(BeginLogLine(__FILE__, __LINE__, "main"))

// SIGTERM and SIGINT close the window as the user does, so that the shut-down runs: the
// handler only writes a byte to this pipe, which the event loop watches.
int mainSignalPipe[2] = {-1, -1};

void MainOnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(mainSignalPipe[1], &byte, 1);
}

bool MainWatchSignals() {
  if (::pipe2(mainSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action = {};
  action.sa_handler = MainOnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

void MainStopLibraries(bool tolk, bool mosk, bool fenn) {
  if (tolk) {
    KAX_MAIN_LOG() << "Tolk Uninitialization is started!";
    Velmora::Tolk::Error error;
    Velmora::Tolk::UnInitialize(error);
    KAX_MAIN_LOG() << "Tolk Uninitialization is finished!";
  }
  if (mosk) {
    KAX_MAIN_LOG() << "Mosk Uninitialization is started!";
    Velmora::Mosk::DAL::UnInitialize();
    KAX_MAIN_LOG() << "Mosk Uninitialization is finished!";
  }
  if (fenn) {
    KAX_MAIN_LOG() << "Fenn Uninitialization is started!";
    Velmora::Fenn::UnInitialize();
    KAX_MAIN_LOG() << "Fenn Uninitialization is finished!";
  }
}

void MainUnInitFileSystem() {
  KAX_MAIN_LOG() << "Kax::UnInitFileSystem is started!";
  Velmora::Kax::UnInitFileSystem();
  KAX_MAIN_LOG() << "Kax::UnInitFileSystem is finished!";
}

}  // namespace

int main(int argc, char** argv) {
  namespace Kax = Velmora::Kax;
  try {
    Kax::InitFileSystem();
  } catch (const Kax::Error& error) {
    Kax::MessagesLogger::Instance().Start(true);
    KAX_MAIN_LOG() << Kax::ErrorToText(error, true);
    return error.GetCode();
  }
  Kax::MessagesLogger::Instance().Start(true);
  Kax::ErrorHandler errorHandler;
  int result = 0;
  {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarlin"));

    std::u16string dataRoot;
    std::u16string userData;
    try {
      dataRoot = QDir::toNativeSeparators(Kax::GetDataDirPath(true)).toStdU16String();
      userData = QDir::toNativeSeparators(Kax::GetUserDataDirPath(true)).toStdU16String();
    } catch (const Kax::Error& error) {
      KAX_MAIN_LOG() << Kax::ErrorToText(error, true);
      errorHandler.ReportError(error);
    }

    KAX_MAIN_LOG() << "Fenn Initialization is started!";
    if (const Velmora::Fenn::Error error = Velmora::Fenn::Initialize(); error.GetCode() != 0) {
      KAX_MAIN_LOG() << "Fenn Initialization error: " << Kax::FennErrorToText(error, true);
      MainUnInitFileSystem();
      return error.GetCode();
    }
    KAX_MAIN_LOG() << "Fenn Initialization is finished!";

    const std::vector<std::string> moskFolders = {QString::fromStdU16String(dataRoot).toStdString(),
                                                  QString::fromStdU16String(userData).toStdString()};
    KAX_MAIN_LOG() << "Mosk Initialization is started!";
    if (const Velmora::Mosk::Error error =
            Velmora::Mosk::DAL::Initialize(moskFolders, "", &Kax::MissingResourceHandler::Instance(), 1, 3, 6, true);
        error.GetCode() != 0) {
      KAX_MAIN_LOG() << "Mosk Initialization error: " << Kax::MoskErrorToText(error, true);
      MainStopLibraries(false, false, true);
      MainUnInitFileSystem();
      return error.GetCode();
    }
    KAX_MAIN_LOG() << "Mosk Initialization is finished!";

    KAX_MAIN_LOG() << "Tolk Initialization is started!";
    Velmora::Tolk::Error tolkError;
    Velmora::Tolk::Initialize(tolkError, {dataRoot, userData}, std::u16string(),
                             &Kax::MissingResourceHandler::Instance());
    if (tolkError.GetCode() != 0) {
      KAX_MAIN_LOG() << "Tolk Initialization error: " << Kax::TolkErrorToText(tolkError, true);
      MainStopLibraries(false, true, true);
      MainUnInitFileSystem();
      return tolkError.GetCode();
    }
    KAX_MAIN_LOG() << "Tolk Initialization is finished!";

    {
      Kax::MainWindow window(nullptr);
      auto router = std::make_unique<Kax::DocumentOpenRouter>(window.GetMainTabWidget(), nullptr);
      QObject::connect(&window, &Kax::MainWindow::OpenFilesRequest, router.get(),
                       &Kax::DocumentOpenRouter::OnOpenFilesRequested);

      std::unique_ptr<QSocketNotifier> signalNotifier;
      if (MainWatchSignals()) {
        signalNotifier = std::make_unique<QSocketNotifier>(mainSignalPipe[0], QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, &window, [&window] {
          char bytes[16];
          while (::read(mainSignalPipe[0], bytes, sizeof bytes) > 0) {
          }
          KAX_MAIN_LOG() << "Closing on a signal";
          window.close();
        });
      }

      // The files the program was started with, as a desktop's "Open with" passes them.
      QStringList paths;
      for (const QString& argument : application.arguments().mid(1))
        paths.append(QFileInfo(argument).absoluteFilePath());
      window.show();
      if (!paths.isEmpty()) {
        Kax::DocumentOpenRouter* opener = router.get();
        QTimer::singleShot(0, opener, [opener, paths] { opener->OnOpenFilesRequested(paths); });
      }
      result = application.exec();

      signalNotifier.reset();
      // Openings still running are cancelled and waited for before the window and the
      // libraries go; then the documents and views the closed tabs left for deletion go.
      router.reset();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    MainStopLibraries(true, true, true);
  }
  MainUnInitFileSystem();
  return result;
}
