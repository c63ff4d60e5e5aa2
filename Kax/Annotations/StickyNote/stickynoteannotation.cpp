/*
 * Maps sticky-note icon types to library names, list texts and picture files, and carries a note's
 * icon and state between the library and Qt. One table, indexed by the enum's value, serves the
 * lookups in both directions. Reading an icon goes from the library's name through the table to a
 * type, and writing goes the other way and then emits the change signal. The tinted picture is
 * built separately from a path the table supplies.
 */
#include "Kax/Annotations/StickyNote/stickynoteannotation.h"

#include <QCoreApplication>
#include <QPainter>

#include "Kax/filesystem.h"
#include "pdf/dal/stickynote.h"

namespace Velmora::Kax {

namespace Annotations {

namespace {

struct StickyNoteIconRow {
  const char* name;
  const char* text;
  const char* file;
};

// Row order must follow STICKY_NOTE_ICON_TYPE, because the enum value is the index: type 2 reads
// the "Note" row.
constexpr StickyNoteIconRow kStickyNoteIcons[kStickyNoteIconCount] = {
    {"Comment", "Comment", "comment.png"},
    {"Key", "Key", "key.png"},
    {"Note", "Note", "textNote.png"},
    {"Help", "Help", "help.png"},
    {"NewParagraph", "New Paragraph", "newParagraph.png"},
    {"Paragraph", "Paragraph", "paragraph.png"},
    {"Insert", "Insert", "insertText.png"},
    {"Check", "Check Mark", "checkmark.png"},
    {"Circle", "Circle", "circle.png"},
    {"Cross", "Cross", "cross.png"},
    {"CrossHairs", "Cross Hair", "crosshairs.png"},
    {"RightArrow", "Right Arrow", "rightArrow.png"},
    {"RightPointer", "Right Pointer", "rightPointer.png"},
    {"Star", "Star", "star.png"},
    {"UpArrow", "Up Arrow", "upArrow.png"},
    {"UpLeftArrow", "Up-Left Arrow", "upLeftArrow.png"},
};

const StickyNoteIconRow& StickyNoteIconRowOf(int type) {
  return kStickyNoteIcons[type >= 0 && type < kStickyNoteIconCount ? type : StickyNoteIconComment];
}

}  // namespace

// Matching is exact and case-sensitive, so "note" finds no row and gives the comment type.
STICKY_NOTE_ICON_TYPE StickyNoteIconTypeFromName(const QString& name) {
  for (int type = 0; type < kStickyNoteIconCount; ++type)
    if (name == QLatin1String(kStickyNoteIcons[type].name)) return STICKY_NOTE_ICON_TYPE(type);
  return StickyNoteIconComment;
}

QString StickyNoteIconName(int type) { return QString::fromLatin1(StickyNoteIconRowOf(type).name); }

QString StickyNoteIconText(int type) {
  return QCoreApplication::translate("StickyNoteAnnotationPropertyDialog", StickyNoteIconRowOf(type).text);
}

QString StickyNoteIconImagePath(int type) {
  return QStringLiteral("/Images/Annotations/StickyNote/icons/") +
         QLatin1String(StickyNoteIconRowOf(type).file);
}

// Multiplying keeps the shading: with red, a white pixel turns red and a black one stays black.
QPixmap CreateTintedIcon(const QString& resourcePath, const QColor& color) {
  const QImage picture(GetResDirPath(false) + resourcePath);
  if (picture.isNull()) return QPixmap();
  QImage tinted = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  {
    // The painter lives in its own block so that it has finished with the image before the pixmap
    // is made from it.
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.fillRect(tinted.rect(), color);
    // The fill also colours pixels that were transparent, so the original's alpha is applied again
    // to cut the shape back out.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, picture);
  }
  return QPixmap::fromImage(tinted);
}

}  // namespace Annotations

// The base class gets a copy of the pointer first, and only then is it moved into stickyNote_;
// both share the one library object.
StickyNoteAnnotation::StickyNoteAnnotation(std::shared_ptr<Mosk::DAL::StickyNote> annotation, IPage* page)
    : MarkupAnnotation(annotation, page), stickyNote_(std::move(annotation)) {
  static const bool registered = [] {
    qRegisterMetaType<Annotations::STICKY_NOTE_ICON_TYPE>("Velmora::Kax::Annotations::STICKY_NOTE_ICON_TYPE");
    return true;
  }();
  (void)registered;
}

StickyNoteState StickyNoteAnnotation::GetState() {
  std::int32_t state = StateNotSet;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::StickyNoteAnnotation::GetState",
                   [&] { state = stickyNote_->GetState(); }))
    return StateNotSet;
  return StickyNoteStateFromCode(state);
}

Annotations::STICKY_NOTE_ICON_TYPE StickyNoteAnnotation::GetIconType() {
  QString name;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::StickyNoteAnnotation::GetIconType", [&] {
        const Mosk::String icon = stickyNote_->GetIconName();
        name = QString::fromUtf8(icon.data(), qsizetype(icon.size()));
      }))
    return Annotations::StickyNoteIconComment;
  return Annotations::StickyNoteIconTypeFromName(name);
}

void StickyNoteAnnotation::SetIconType(Annotations::STICKY_NOTE_ICON_TYPE type) {
  const QByteArray name = Annotations::StickyNoteIconName(type).toLatin1();
  // The signal follows a successful write only; after a failed one the view keeps its icon.
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::StickyNoteAnnotation::SetIconType", [&] {
        stickyNote_->SetIconName(Mosk::String(name.constData(), std::size_t(name.size())));
      }))
    return;
  emit IconTypeChanged(type);
}

}  // namespace Velmora::Kax
