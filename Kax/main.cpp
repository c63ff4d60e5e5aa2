// The program: brings the folders, the log, the application object, the style sheet and fonts,
// the settings and the three libraries up in order, runs the main controller's window, and
// takes everything down again in the reverse order.
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Kax/Options/optionsfrontend.h"
#include "Kax/Options/tolkoptions.h"
#include "Kax/Widgets/kaxmessagebox.h"
#include "Kax/Widgets/mainwindow.h"
#include "Kax/application.h"
#include "Kax/conversions.h"
#include "Kax/error.h"
#include "Kax/errorhandler.h"
#include "Kax/errortexts.h"
#include "Kax/filesystem.h"
#include "Kax/maincontroller.h"
#include "Kax/messageslogger.h"
#include "Kax/missingresourcehandler.h"
#include "Kax/recentfiles.h"
#include "Kax/terminaterequests.h"
#include "engine/base/error.h"
#include "engine/base/filesystem.h"
#include "engine/base/startup.h"
#include "pdf/error.h"
#include "pdf/library/startup.h"
#include "textlib/error.h"
#include "textlib/library.h"

namespace {

namespace Kax = Velmora::Kax;
using Velmora::Kax::BeginLogLine;
using Velmora::Kax::LogLine;

#define KAX_MAIN_LOG() LogLine(BeginLogLine(__FILE__, __LINE__, "main"))

// A test hook: a non-zero code here makes the text library's start-up fail with that code.
constexpr const char* kFennStartFailureHook = "QUARLIN_TEST_FENN_START_ERROR";

// Makes the temporary style sheet from the resource folder's "Stylesheets/main.qss", with
// every "%PATH%" replaced by the resource folder; returns its path, empty when it was not named.
QString MainMakeStyleSheet(Kax::ErrorHandler& errorHandler) {
  QString path;
  try {
    const QString resources = Kax::GetResDirPath(false);
    std::string bytes;
    Velmora::Tolk::FileGetContent(
        QDir::toNativeSeparators(resources + QStringLiteral("/Stylesheets/main.qss")).toStdU16String(),
        bytes);
    const std::string sheet = Kax::FillStyleSheetPath(bytes, resources.toStdString());
    path = Kax::GetTempFilePath(QStringLiteral("qss"), QStringLiteral("qss"));
    Velmora::Tolk::FileSetContent(path.toStdU16String(), sheet);
  } catch (const Velmora::Tolk::Error& error) {
    KAX_MAIN_LOG() << Kax::TolkErrorToText(error, true);
    errorHandler.ReportError(Kax::ErrorFromTolk(error));
  } catch (const Kax::Error& error) {
    KAX_MAIN_LOG() << Kax::ErrorToText(error, true);
    errorHandler.ReportError(error);
  } catch (...) {
    KAX_MAIN_LOG() << "Unknown exception raised";
    errorHandler.ReportError(Kax::Error(Kax::ERR_UNKNOWN, "main", 0));
  }
  return path;
}

void MainRemoveStyleSheet(const QString& path) {
  if (path.isEmpty()) return;
  try {
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(path.toStdString()), ec);
    if (ec) KAX_MAIN_LOG() << "boost::filesystem exception raised";
  } catch (...) {
    KAX_MAIN_LOG() << "Some unknown exception is caught";
  }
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
  Kax::UnInitFileSystem();
  KAX_MAIN_LOG() << "Kax::UnInitFileSystem is finished!";
}

// The message of a library that did not start; the user (or a signal) closes it.
void MainShowStartFailure(const QString& library, const QString& details) {
  Kax::KaxMessageBox::ShowError(nullptr,
                                QCoreApplication::translate("main", "%1 could not be started.").arg(library) +
                                    QStringLiteral("\n\n") + details);
}

Velmora::Fenn::Error MainStartFenn() {
  if (const char* hook = std::getenv(kFennStartFailureHook); hook && std::atoi(hook) != 0)
    return Velmora::Fenn::Error(std::atoi(hook), "Velmora::Fenn::Initialize", __LINE__);
  return Velmora::Fenn::Initialize();
}

// Qt's handler before ours, for every message but the start-up's fatal one.
QtMessageHandler mainPreviousMessages = nullptr;
// Whether the application object is made: a fatal message after that is Qt's to handle.
bool mainApplicationMade = false;

// Qt ends the program with an abort when the application object cannot bring its platform up,
// the display gone or never there (a session ending during the start-up takes the display
// server with it). The program ends here instead: quietly when a SIGTERM or SIGINT asked it to,
// else with a message that names the display and status 1; the temporary folder goes either way.
void MainStartMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg || mainApplicationMade) {
    if (mainPreviousMessages) mainPreviousMessages(type, context, message);
    return;
  }
  KAX_MAIN_LOG() << "The application object could not be made: " << message;
  if (Kax::TerminateRequests::WasRequested()) {
    KAX_MAIN_LOG() << "Ending on a signal during the start-up";
    MainUnInitFileSystem();
    std::_Exit(0);
  }
  const auto variable = [](const char* name) {
    const char* value = std::getenv(name);
    return QString::fromLocal8Bit(value ? value : "");
  };
  const QString text =
      QStringLiteral("Quarlin could not be started: the window system could not be reached "
                     "(DISPLAY is \"%1\", WAYLAND_DISPLAY is \"%2\").\n%3\n")
          .arg(variable("DISPLAY"), variable("WAYLAND_DISPLAY"), message);
  std::fputs(text.toLocal8Bit().constData(), stderr);
  std::fflush(stderr);
  MainUnInitFileSystem();
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  // A SIGTERM or SIGINT during the start-up waits for the window and closes it, as one after.
  Kax::TerminateRequests::CatchEarly();
  try {
    Kax::InitFileSystem();
  } catch (const Kax::Error& error) {
    Kax::MessagesLogger::Instance().Start(true);
    KAX_MAIN_LOG() << Kax::ErrorToText(error, true);
    return error.GetCode();
  }
  Kax::MessagesLogger::Instance().Start(true);
  int result = 0;
  Kax::ErrorHandler errorHandler;
  {
    mainPreviousMessages = qInstallMessageHandler(MainStartMessages);
    Kax::Application application(argc, argv);
    mainApplicationMade = true;

    // SIGTERM and SIGINT close the windows as the user does, or end the program at once.
    auto terminateRequests = std::make_unique<Kax::TerminateRequests>();

    const QString styleSheetPath = MainMakeStyleSheet(errorHandler);
    QStringList fonts;
    try {
      const QString resources = Kax::GetResDirPath(false);
      fonts << resources + QStringLiteral("/Fonts/gill_sans_mt.ttf")
            << resources + QStringLiteral("/Fonts/gill_sans_mt_bold.ttf");
    } catch (const Kax::Error& error) {
      KAX_MAIN_LOG() << Kax::ErrorToText(error, true);
    }
    application.LoadStyle(styleSheetPath);
    application.LoadFonts(fonts);

    Kax::OptionsFrontend::Init();
    Kax::OptionsFrontend::Instance().Load(true);
    Kax::RecentFiles::Instance().Load();
    Kax::TolkOptions::LoadAtStartUp(errorHandler);

    QString dataRoot;
    QString userData;
    try {
      dataRoot = QDir::toNativeSeparators(Kax::GetDataDirPath(true));
      userData = QDir::toNativeSeparators(Kax::GetUserDataDirPath(true));
    } catch (const Kax::Error& error) {
      KAX_MAIN_LOG() << Kax::ErrorToText(error, true);
      errorHandler.ReportError(error);
    }

    // A library that does not start ends the program: the message names it, the libraries
    // started before it stop again and the temporary files go.
    const auto endOnFailure = [&](bool mosk, bool fenn) {
      Kax::RecentFiles::Destroy();
      Kax::OptionsFrontend::Destroy();
      MainStopLibraries(false, mosk, fenn);
      MainRemoveStyleSheet(styleSheetPath);
      MainUnInitFileSystem();
    };

    KAX_MAIN_LOG() << "Fenn Initialization is started!";
    if (const Velmora::Fenn::Error error = MainStartFenn(); !error.IsEmpty() && error.GetCode() != 0) {
      KAX_MAIN_LOG() << "Fenn Initialization error: " << Kax::FennErrorToText(error, true);
      MainShowStartFailure(QCoreApplication::translate("main", "The text library"),
                           Kax::FennErrorToText(error, false));
      endOnFailure(false, false);
      return error.GetCode();
    }
    KAX_MAIN_LOG() << "Fenn Initialization is finished!";

    const std::vector<std::string> moskFolders = {dataRoot.toStdString(), userData.toStdString()};
    KAX_MAIN_LOG() << "Mosk Initialization is started!";
    if (const Velmora::Mosk::Error error = Velmora::Mosk::DAL::Initialize(
            moskFolders, "", &Kax::MissingResourceHandler::Instance(), 1, 3, 6, true);
        !error.IsEmpty() && error.GetCode() != 0) {
      KAX_MAIN_LOG() << "Mosk Initialization error: " << Kax::MoskErrorToText(error, true);
      MainShowStartFailure(QCoreApplication::translate("main", "The PDF library"),
                           Kax::MoskErrorToText(error, false));
      endOnFailure(false, true);
      return error.GetCode();
    }
    KAX_MAIN_LOG() << "Mosk Initialization is finished!";

    KAX_MAIN_LOG() << "Tolk Initialization is started!";
    Velmora::Tolk::Error tolkError;
    Velmora::Tolk::Initialize(tolkError, {dataRoot.toStdU16String(), userData.toStdU16String()},
                              std::u16string(), &Kax::MissingResourceHandler::Instance());
    if (!tolkError.IsEmpty() && tolkError.GetCode() != 0) {
      KAX_MAIN_LOG() << "Tolk Initialization error: " << Kax::TolkErrorToText(tolkError, true);
      MainShowStartFailure(QCoreApplication::translate("main", "The conversion engine"),
                           Kax::TolkErrorToText(tolkError, false));
      endOnFailure(true, true);
      return tolkError.GetCode();
    }
    KAX_MAIN_LOG() << "Tolk Initialization is finished!";

    auto* controller = new Kax::MainController();
    application.installEventFilter(controller);

    // The files the program was started with, as a desktop's "Open with" passes them.
    QStringList paths;
    for (const QString& argument : application.arguments().mid(1))
      paths.append(QFileInfo(argument).absoluteFilePath());
    if (!paths.isEmpty())
      QTimer::singleShot(0, controller, [controller, paths] { controller->OnOpenFilesRequested(paths); });
    result = application.exec();

    terminateRequests.reset();
    application.removeEventFilter(controller);
    delete controller;
    // The documents and views the closed tabs left for deletion go before the libraries.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Kax::RecentFiles::Destroy();
    Kax::OptionsFrontend::Destroy();
    MainStopLibraries(true, true, true);
    MainRemoveStyleSheet(styleSheetPath);
    MainUnInitFileSystem();
  }
  return result;
}
