#pragma once
// The model of a file attachment annotation, a file embedded in the document shown as an icon.
// Beside it, the table of its icons (library name, list text, picture).
#include <QMetaType>
#include <QString>

#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class FileAttachment;
}

namespace Velmora::Kax {

namespace Annotations {

enum FILE_ATTACHMENT_ICON : int {
  FileAttachmentIconGraph = 0,
  FileAttachmentIconPaperclip = 1,
  FileAttachmentIconPushPin = 2,
  FileAttachmentIconTag = 3,
};
constexpr int kFileAttachmentIconCount = 4;

// The type of a library icon name, compared with its case; the push pin for any other name.
FILE_ATTACHMENT_ICON FileAttachmentIconTypeFromName(const QString& name);
// The text of the dialog's list entry; empty outside the table.
QString FileAttachmentIconText(int type);
// The picture's path below the resource folder; empty outside the table, so nothing is drawn.
QString FileAttachmentIconImagePath(int type);

}  // namespace Annotations

class FileAttachmentAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  FileAttachmentAnnotation(std::shared_ptr<Mosk::DAL::FileAttachment> annotation, IPage* page);

  int GetType() const override { return AnnotationFileAttachment; }
  void MoveBy(const QPointF& offset) override { TranslateBoundingRect(offset); }

  // The push pin when the library cannot tell (no Name among others; logged).
  Annotations::FILE_ATTACHMENT_ICON GetIconType();
  // Writes the icon's name (Name) and tells IconTypeChanged.
  void SetIconType(Annotations::FILE_ATTACHMENT_ICON type);
  // The attached file's name (UF, else F, else DOS); empty without one or on failure (logged).
  QString GetFileName();
  // Whether the document holds the file's bytes (its Filespec has an embedded file stream): an
  // attachment may only name a file that lies elsewhere. False on failure (logged).
  bool HasEmbeddedFile();
  // The file's name, with the annotation's text beside it on a line of its own where it says
  // something else; the text alone without a name.
  QString GetTooltipText() override;
  // Writes the embedded file to `path` under the document lock, which it holds for the whole
  // write; false when nothing could be written (logged). Safe to call from a worker thread.
  bool Export(const QString& path);

 signals:
  void IconTypeChanged(Velmora::Kax::Annotations::FILE_ATTACHMENT_ICON type);

 private:
  std::shared_ptr<Mosk::DAL::FileAttachment> fileAttachment_;
};

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Kax::Annotations::FILE_ATTACHMENT_ICON)
