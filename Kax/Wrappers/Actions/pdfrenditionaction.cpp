/*
 * Plays an embedded media clip by writing it to a temporary file and handing that file to the
 * desktop. Execute leaves the work to WriteClip, which wraps the rendition, checks that its clip
 * is embedded and of a known type, asks the user, and only then writes. The path is remembered in
 * mediaPath_, so a later run can use the same file again. An empty path means there is nothing to
 * open, whether the user declined, the clip was unsuitable or the writing failed.
 */
#include "Kax/Wrappers/Actions/pdfrenditionaction.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <memory>

#include "Kax/Views/basicdocview.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Widgets/kaxquestionmessagedialog.h"
#include "Kax/Wrappers/documentlock.h"
#include "Kax/Wrappers/enginecall.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/mediaclipdata.h"
#include "Kax/Wrappers/mediarendition.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/error.h"
#include "Kax/filesystem.h"
#include "Kax/mediatypes.h"
#include "Kax/messageslogger.h"
#include "pdf/dal/action.h"
#include "pdf/dal/rendition.h"

namespace Velmora::Kax {

PDFRenditionAction::PDFRenditionAction(std::shared_ptr<Mosk::DAL::RenditionAction> action, QObject* document,
                                       QObject* parent)
    : PDFAction(action, document, parent), rendition_(std::move(action)) {
  type_ = 16;
}

// The library's rendition is fetched under the lock, and its shared pointer keeps it alive once
// the lock is released. Each call makes a new wrapper with this action as its parent, so a caller
// that does not delete it leaves it there until the action goes.
Rendition* PDFRenditionAction::GetRendition(Error* err) {
  Mosk::DAL::RenditionPtr rendition;
  try {
    LockableGuard guard(GetDocumentLock(document_));
    if (rendition_) rendition = rendition_->GetRendition();
  } catch (...) {
    ReportEngineFailure({__FILE__, __LINE__, "Velmora::Kax::PDFRenditionAction::GetRendition"}, err,
                        EngineCallForm::Wrapper);
    return nullptr;
  }
  // The cast of a null pointer gives null, so an action without a rendition passes both tests and
  // ends at the final null.
  if (auto media = std::dynamic_pointer_cast<Mosk::DAL::MediaRendition>(rendition))
    return new MediaRendition(std::move(media), document_, this);
  if (auto selector = std::dynamic_pointer_cast<Mosk::DAL::SelectorRendition>(rendition))
    return new SelectorRendition(std::move(selector), document_, this);
  return nullptr;
}

QString PDFRenditionAction::WriteClip(BasicDocView* view) {
  static constexpr const char* kFunction = "Velmora::Kax::PDFRenditionAction::Execute";
  // The wrappers serve this one writing only.
  const std::unique_ptr<Rendition> rendition(GetRendition(nullptr));
  // The type must be tested before the static_cast, which checks nothing itself; a selector
  // rendition therefore yields no clip. The unique_ptr may delete a wrapper that has a Qt parent,
  // because a QObject leaves its parent's child list when destroyed.
  MediaClip* clip = rendition && rendition->GetType() == 1
                        ? static_cast<MediaRendition*>(rendition.get())->GetMediaClip()
                        : nullptr;
  if (!clip || clip->GetType() != 1) {
    KaxInfoMessageDialog::ShowInfo(
        QCoreApplication::translate("Velmora::Kax::PDFRenditionAction",
                                    "The media of this screen is not a clip embedded in the document; the "
                                    "program plays only embedded clips."),
        view);
    return QString();
  }
  // This cast relies on the clip's type having been tested as 1 just above. `clip` and `data` come
  // from the wrapper and are used only while `rendition` lives.
  auto* data = static_cast<MediaClipData*>(clip);
  // Only the table's audio and video types get a file: the clip's own file name, and any
  // extension the file could choose, might make the desktop run it.
  const QString mediaType = data->GetMimeData();
  const QString extension = GetExtensionForMediaType(mediaType);
  QString name = data->GetFileName();
  if (name.isEmpty())
    name = QCoreApplication::translate("Velmora::Kax::PDFRenditionAction", "without a name");
  // This flag only picks the wording: "Audio/MPEG" counts as a sound, and a type not starting with
  // "audio/" is spoken of as a video.
  const bool sound = mediaType.startsWith(QLatin1String("audio/"), Qt::CaseInsensitive);
  // The type is refused before the question, so the user is not asked about a clip that could not
  // be opened anyway.
  if (extension.isEmpty()) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kFunction))
        << "not played, no player file type for" << mediaType;
    KaxInfoMessageDialog::ShowInfo(
        (sound ? QCoreApplication::translate("Velmora::Kax::PDFRenditionAction",
                                             "The embedded sound \"%1\" cannot be played: the program has "
                                             "no player for its type (%2).")
               : QCoreApplication::translate("Velmora::Kax::PDFRenditionAction",
                                             "The embedded video \"%1\" cannot be played: the program has "
                                             "no player for its type (%2)."))
            .arg(name, mediaType.isEmpty() ? QStringLiteral("?") : mediaType),
        view);
    return QString();
  }
  // The embedded file leaves the document only when the user agrees, as attachments do.
  const QString question =
      sound ? QCoreApplication::translate("Velmora::Kax::PDFRenditionAction",
                                          "Open the embedded sound \"%1\" in another program?")
            : QCoreApplication::translate("Velmora::Kax::PDFRenditionAction",
                                          "Open the embedded video \"%1\" in another program?");
  // Asked on every run, also when the file from an earlier run is still there, since a Yes covers
  // one opening only.
  if (KaxQuestionMessageDialog::Ask(question.arg(name), KaxQuestionMessageDialog::ButtonsYesNo, view) !=
      KaxQuestionMessageDialog::AnswerYes)
    return QString();
  // The existence test matters because the temporary file may have been removed since; then a new
  // one is written under a new name.
  if (!mediaPath_.isEmpty() && QFileInfo::exists(mediaPath_)) return mediaPath_;
  QString path;
  try {
    // GetTempFilePath reports failure by throwing an Error, which must not leave this method; it
    // is logged and becomes an empty path.
    path = GetTempFilePath(QStringLiteral("clip"), extension);
  } catch (const Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kFunction)) << "no temporary file:" << error;
    return QString();
  }
  data->ExportEmbedFile(path);
  // The file's presence is the test of success here, so a path without a file is neither
  // remembered nor handed to the desktop.
  if (!QFileInfo::exists(path)) return QString();
  // The copy goes with the document; one of an action without a document goes at shut-down
  // with the temporary folder.
  if (auto* document = qobject_cast<PdfDocument*>(document_)) document->AddExportedFile(path);
  // Stored only now that the file is known to exist; an earlier return leaves the previous path in
  // place.
  mediaPath_ = path;
  return path;
}

bool PDFRenditionAction::Execute(BasicDocView* view) {
  const QString path = WriteClip(view);
  if (!path.isEmpty()) OpenFileExternally(path);
  return false;
}

}  // namespace Velmora::Kax
