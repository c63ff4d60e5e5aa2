#include "Kax/Wrappers/Actions/pdfaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "Kax/Views/basicdocview.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Widgets/kaxquestionmessagedialog.h"
#include "Kax/Wrappers/Actions/pdfgotoaction.h"
#include "Kax/Wrappers/Actions/pdflaunchaction.h"
#include "Kax/Wrappers/Actions/pdfremotegotoaction.h"
#include "Kax/Wrappers/Actions/pdfrenditionaction.h"
#include "Kax/Wrappers/Actions/pdfuriaction.h"
#include "Kax/Wrappers/ireadonlydoc.h"
#include "Kax/filesystem.h"
#include "pdf/dal/action.h"

namespace Velmora::Kax {

PDFAction* PDFAction::Create(std::shared_ptr<Mosk::DAL::Action> action, QObject* document) {
  using Mosk::DAL::Action;
  if (!action) return nullptr;
  switch (action->GetActionType()) {
    case Action::kGoTo:
      return new PDFGoToAction(std::dynamic_pointer_cast<Mosk::DAL::GoToAction>(action), document, document);
    case Action::kRemoteGoTo:
      return new PDFRemoteGoToAction(std::dynamic_pointer_cast<Mosk::DAL::RemoteGoToAction>(action), document,
                                     document);
    case Action::kLaunch:
      return new PDFLaunchAction(std::dynamic_pointer_cast<Mosk::DAL::LaunchAction>(action), document,
                                 document);
    case Action::kURI:
      return new PDFURIAction(std::dynamic_pointer_cast<Mosk::DAL::URIAction>(action), document, document);
    case Action::kRendition:
      return new PDFRenditionAction(std::dynamic_pointer_cast<Mosk::DAL::RenditionAction>(action), document,
                                    document);
    default:
      return nullptr;
  }
}

PDFAction::PDFAction(std::shared_ptr<Mosk::DAL::Action> action, QObject* document, QObject* parent)
    : QObject(parent), document_(document), action_(std::move(action)) {
  if (action_) type_ = action_->GetActionType();
}

PDFAction::PDFAction(QObject* parent) : QObject(parent) {}

QString PDFAction::ResolveFileName(const QString& name, BasicDocView* view) const {
  if (QDir::isAbsolutePath(name)) return QDir::cleanPath(name);
  auto* document = dynamic_cast<IReadOnlyDoc*>(document_);
  if (!document && view) document = view->GetReadOnlyDocument();
  const QString folder =
      document ? QFileInfo(document->GetFilePathName()).absolutePath() : QDir::currentPath();
  return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

bool PDFAction::AskToOpen(BasicDocView* view, const QString& target, bool isAddress) {
  const QString question =
      (isAddress
           ? QCoreApplication::translate(
                 "Velmora::Kax::PDFAction",
                 "This document wants to open the address\n%1\nDo you want to open it?")
           : QCoreApplication::translate("Velmora::Kax::PDFAction",
                                         "This document wants to open the file\n%1\nDo you want to open it?"))
          .arg(target);
  return KaxQuestionMessageDialog::Ask(question, KaxQuestionMessageDialog::ButtonsYesNo, view) ==
         KaxQuestionMessageDialog::AnswerYes;
}

bool PDFAction::OpenNamedFile(BasicDocView* view, const QString& name, bool pdfUnasked) const {
  if (name.isEmpty()) return false;
  const QString target = ResolveFileName(name, view);
  const QFileInfo info(target);
  const bool isPdf = info.isFile() && info.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
  if (!(pdfUnasked && isPdf) && !AskToOpen(view, target, false)) return false;
  return OpenAgreedFile(view, target);
}

bool PDFAction::OpenAgreedFile(BasicDocView* view, const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) {
    KaxInfoMessageDialog::ShowInfo(
        QCoreApplication::translate("Velmora::Kax::PDFAction", "The file\n%1\nwas not found.").arg(path),
        view);
    return false;
  }
  if (OpenFileExternally(path)) return true;
  KaxInfoMessageDialog::ShowInfo(
      QCoreApplication::translate("Velmora::Kax::PDFAction",
                                  "The file\n%1\nwas not opened: a file that is a program is never opened "
                                  "from a document, and any other only when the desktop has a program for it.")
          .arg(path),
      view);
  return false;
}

}  // namespace Velmora::Kax
