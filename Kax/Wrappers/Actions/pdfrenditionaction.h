#pragma once
// A rendition action: a media clip to play in the desktop's player.
#include <QObject>

#include "Kax/Wrappers/Actions/pdfaction.h"

namespace Velmora::Mosk::DAL {
class RenditionAction;
}

namespace Velmora::Kax {

class Error;
class Rendition;

class PDFRenditionAction : public PDFAction {
  Q_OBJECT

 public:
  PDFRenditionAction(std::shared_ptr<Mosk::DAL::RenditionAction> action, QObject* document, QObject* parent);

  // A new wrapper of the action's rendition (media or selector), a Qt child of this action;
  // null when there is none (a library failure is logged and copied into `err`).
  Rendition* GetRendition(Error* err);
  // The clip file last written, empty before the first.
  QString GetMediaPath() const { return mediaPath_; }
  // Writes the embedded clip of a media rendition once, to a fresh name with the extension
  // the media-type table gives, in the private temporary folder, enters it into the
  // document's exported files, and hands it to the desktop. Without an extension for the
  // type nothing is written or opened. Always false: playing is not an executed action.
  bool Execute(BasicDocView* view) override;

 signals:
  void PlayMediaInBoundingRect(QString path);

 private:
  // The clip's file for playing: the one written before while it exists, else a new one; empty
  // when none can be written.
  QString WriteClip();

  std::shared_ptr<Mosk::DAL::RenditionAction> rendition_;
  QString mediaPath_;
};

}  // namespace Velmora::Kax
