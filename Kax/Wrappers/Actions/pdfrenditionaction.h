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
  // Asks first, naming the clip ("Open the embedded video … in another program?"); on Yes
  // writes the embedded clip of a media rendition once, to a fresh name with the extension the
  // media-type table gives, in the private temporary folder, enters it into the document's
  // exported files, and hands it to the desktop. On No nothing is written. A clip that is not
  // embedded, or whose type has no extension in the table, is told on a message and nothing
  // is written or opened. Always false: playing is not an executed action.
  bool Execute(BasicDocView* view) override;

 signals:
  void PlayMediaInBoundingRect(QString path);

 private:
  // The clip's file for playing, once the user agreed: the one written before while it exists,
  // else a new one; empty when the user said No or none can be written (told over `view`).
  QString WriteClip(BasicDocView* view);

  std::shared_ptr<Mosk::DAL::RenditionAction> rendition_;
  QString mediaPath_;
};

}  // namespace Velmora::Kax
