/*
 * Wraps the PDF library's actions for the application and holds the file-opening steps that
 * wrappers share. Create chooses by the library's type, and CreateOther reads the action's
 * dictionary for the types left over. For files, OpenNamedFile resolves the name, asks the user
 * where needed and hands over to OpenAgreedFile, which opens the file or explains why not. A false
 * result therefore covers a refusal as well as a failure.
 */
#include "Kax/Wrappers/Actions/pdfaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "Kax/Views/basicdocview.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Widgets/kaxquestionmessagedialog.h"
#include "Kax/Wrappers/Actions/pdfgotoaction.h"
#include "Kax/Wrappers/Actions/pdflaunchaction.h"
#include "Kax/Wrappers/Actions/pdfnamedaction.h"
#include "Kax/Wrappers/Actions/pdfremotegotoaction.h"
#include "Kax/Wrappers/Actions/pdfrenditionaction.h"
#include "Kax/Wrappers/Actions/pdfuriaction.h"
#include "Kax/Wrappers/documentlock.h"
#include "Kax/Wrappers/ireadonlydoc.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/filesystem.h"
#include "Kax/messageslogger.h"
#include "pdf/dal/action.h"
#include "pdf/typed/dictionaryaction.h"

namespace Velmora::Kax {

// The document becomes the Qt parent and so deletes the wrapper; with a null document the caller
// has to own it.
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
      return CreateOther(std::move(action), document);
  }
}

PDFAction* PDFAction::CreateOther(std::shared_ptr<Mosk::DAL::Action> action, QObject* document) {
  using Kind = Mosk::Sarn::Dictionary_Action::Kind;
  using Named = Mosk::Sarn::Dictionary_Action::NamedAction;
  // The kind and the name as the file gives them; an action the application made has none.
  QString kind;
  Named name = Named::Other;
  bool named = false;
  try {
    // The document stays locked while its dictionary is read, and the guard releases it before any
    // wrapper is built, also when reading throws.
    LockableGuard guard(GetDocumentLock(document));
    if (const auto& source = action->GetSourceDictionary(); !source.IsNull()) {
      const Kind s = source->S;
      if (const char* text = Mosk::Sarn::Dictionary_Action::GetKindName(s)) kind = QString::fromLatin1(text);
      if (s == Kind::Named) {
        // Set before the name is read: if that read throws, the name is still Other and the action
        // ends as an unperformed one.
        named = true;
        name = source->Named_N;
        const Mosk::String& other = source->Named_OtherName;
        if (name == Named::Other && !other.empty())
          kind += QLatin1Char(' ') + QString::fromLatin1(other.data(), qsizetype(other.size()));
        else if (name == Named::GoBack)
          kind += QStringLiteral(" GoBack");
      }
    }
  } catch (...) {
    // An unreadable dictionary does not stop the creation; the wrapper is built from whatever was
    // read before the exception.
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::PDFAction::Create"))
        << "the action's kind is unreadable";
  }
  if (named) {
    switch (name) {
      case Named::NextPage:
        return new PDFNamedAction(action, PDFNamedAction::Turn::Next, document, document);
      case Named::PrevPage:
        return new PDFNamedAction(action, PDFNamedAction::Turn::Previous, document, document);
      case Named::FirstPage:
        return new PDFNamedAction(action, PDFNamedAction::Turn::First, document, document);
      case Named::LastPage:
        return new PDFNamedAction(action, PDFNamedAction::Turn::Last, document, document);
      // GoBack and unknown names turn no page here, so they leave the switch and become
      // unperformed actions that carry the text collected above.
      default:
        break;
    }
  }
  return new PDFUnperformedAction(action, kind, document, document);
}

PDFAction::PDFAction(std::shared_ptr<Mosk::DAL::Action> action, QObject* document, QObject* parent)
    : QObject(parent), document_(document), action_(std::move(action)) {
  if (action_) type_ = action_->GetActionType();
}

PDFAction::PDFAction(QObject* parent) : QObject(parent) {}

QString PDFAction::ResolveFileName(const QString& name, BasicDocView* view) const {
  if (QDir::isAbsolutePath(name)) return QDir::cleanPath(name);
  // A cast across from QObject to the interface; it gives null for a null document or one that is
  // not an IReadOnlyDoc, and then the view's document is used.
  auto* document = dynamic_cast<IReadOnlyDoc*>(document_);
  if (!document && view) document = view->GetReadOnlyDocument();
  // For "/home/a/doc.pdf" the name "../b.pdf" becomes "/home/b.pdf". With no document at all, the
  // current directory is the base.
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
  // Only an explicit Yes counts as consent; any other answer is a refusal.
  return KaxQuestionMessageDialog::Ask(question, KaxQuestionMessageDialog::ButtonsYesNo, view) ==
         KaxQuestionMessageDialog::AnswerYes;
}

bool PDFAction::OpenNamedFile(BasicDocView* view, const QString& name, bool pdfUnasked) const {
  if (name.isEmpty()) return false;
  const QString target = ResolveFileName(name, view);
  const QFileInfo info(target);
  // Both the file's existence and its last suffix count: an existing "x.PDF" may open unasked,
  // while "x.pdf.exe" or a missing "x.pdf" leads to the question first.
  const bool isPdf = info.isFile() && info.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
  if (!(pdfUnasked && isPdf) && !AskToOpen(view, target, false)) return false;
  return OpenAgreedFile(view, target);
}

bool PDFAction::OpenAgreedFile(BasicDocView* view, const QString& path) {
  const QFileInfo info(path);
  // Checked apart from the opening so that a missing file gets its own message and is not reported
  // as one the desktop cannot open.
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
