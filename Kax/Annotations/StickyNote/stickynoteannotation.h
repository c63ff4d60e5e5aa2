#pragma once
// The model of a sticky note (text) annotation: its review state and its icon. Beside it, the
// table of the sticky-note icons (library name, list text, picture) and the tinted icon
// picture the icon annotations draw.
#include <QImage>
#include <QPixmap>

#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class StickyNote;
}

namespace Velmora::Kax {

namespace Annotations {

enum STICKY_NOTE_ICON_TYPE : int {
  StickyNoteIconComment = 0,
  StickyNoteIconKey = 1,
  StickyNoteIconNote = 2,
  StickyNoteIconHelp = 3,
  StickyNoteIconNewParagraph = 4,
  StickyNoteIconParagraph = 5,
  StickyNoteIconInsert = 6,
  StickyNoteIconCheck = 7,
  StickyNoteIconCircle = 8,
  StickyNoteIconCross = 9,
  StickyNoteIconCrossHairs = 10,
  StickyNoteIconRightArrow = 11,
  StickyNoteIconRightPointer = 12,
  StickyNoteIconStar = 13,
  StickyNoteIconUpArrow = 14,
  StickyNoteIconUpLeftArrow = 15,
};
constexpr int kStickyNoteIconCount = 16;

// The type of a library icon name; the comment for a name the table does not hold.
STICKY_NOTE_ICON_TYPE StickyNoteIconTypeFromName(const QString& name);
// The library name, the text of the dialog's list entry and the picture's path below the
// resource folder; a type outside the table answers as the comment.
QString StickyNoteIconName(int type);
QString StickyNoteIconText(int type);
QString StickyNoteIconImagePath(int type);
// The picture at `resourcePath` (below the resource folder) with its colours multiplied by
// `color`, keeping its shape and transparency; empty when the file cannot be read.
QPixmap CreateTintedIcon(const QString& resourcePath, const QColor& color);

}  // namespace Annotations

class StickyNoteAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  StickyNoteAnnotation(std::shared_ptr<Mosk::DAL::StickyNote> annotation, IPage* page);

  int GetType() const override { return AnnotationStickyNote; }
  void MoveBy(const QPointF& offset) override { TranslateBoundingRect(offset); }

  // The state this note carries as a state reply; StateNotSet without one (logged).
  StickyNoteState GetState();
  // The comment when the library cannot tell.
  Annotations::STICKY_NOTE_ICON_TYPE GetIconType();
  // Writes the icon's name (Name) and tells IconTypeChanged.
  void SetIconType(Annotations::STICKY_NOTE_ICON_TYPE type);

 signals:
  void OpenStatusChanged(bool open);
  void IconTypeChanged(Velmora::Kax::Annotations::STICKY_NOTE_ICON_TYPE type);

 private:
  std::shared_ptr<Mosk::DAL::StickyNote> stickyNote_;
};

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Kax::Annotations::STICKY_NOTE_ICON_TYPE)
