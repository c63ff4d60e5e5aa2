/*
 * Translates between the library's file attachment and the values the user interface works with.
 * One table, indexed by icon type, serves the lookups in both directions: library name to type,
 * and type to name, list text or picture. The model's library calls run inside CallLibrary, which
 * reports a failure as false; the readers then return a fallback, and SetIconType sends no signal.
 */
#include "Kax/Annotations/FileAttachment/fileattachmentannotation.h"

#include <QCoreApplication>

#include "Kax/conversions.h"
#include "pdf/dal/fileattachment.h"
#include "pdf/error.h"

namespace Velmora::Kax {

namespace Annotations {

namespace {

// Rows are found by index, so their order must follow FILE_ATTACHMENT_ICON:
// FileAttachmentIconPaperclip is 1 and takes the second row.
struct FileAttachmentIconRow {
  // Matched exactly: "Tag" gives the tag, while "tag" matches no row and gives the push pin.
  const char* name;
  // The untranslated list text, which may differ from the name: "PushPin" is listed as
  // "Attachment".
  const char* text;
  const char* path;
};

// The graph's picture is the only one in the folder "FileAttachments".
constexpr FileAttachmentIconRow kFileAttachmentIcons[kFileAttachmentIconCount] = {
    {"Graph", "Graph", "/Images/Annotations/FileAttachments/Graph.png"},
    {"Paperclip", "Paper Clip", "/Images/Annotations/FileAttachment/paperclip.png"},
    {"PushPin", "Attachment", "/Images/Annotations/FileAttachment/attachment.png"},
    {"Tag", "Tag", "/Images/Annotations/FileAttachment/tag.png"},
};

// Takes a plain int, so a number that is no enumerator can be tested before it is used as an
// index.
bool FileAttachmentIconInTable(int type) { return type >= 0 && type < kFileAttachmentIconCount; }

// The library's name of an icon; the push pin's for a type outside the table.
const char* FileAttachmentIconName(int type) {
  return kFileAttachmentIcons[FileAttachmentIconInTable(type) ? type : FileAttachmentIconPushPin].name;
}

}  // namespace

FILE_ATTACHMENT_ICON FileAttachmentIconTypeFromName(const QString& name) {
  for (int type = 0; type < kFileAttachmentIconCount; ++type)
    if (name == QLatin1String(kFileAttachmentIcons[type].name)) return FILE_ATTACHMENT_ICON(type);
  return FileAttachmentIconPushPin;
}

QString FileAttachmentIconText(int type) {
  if (!FileAttachmentIconInTable(type)) return QString();
  // The texts are looked up under the dialog's name, so translations must be filed in that
  // context.
  return QCoreApplication::translate("FileAttachmentPropertyDialog", kFileAttachmentIcons[type].text);
}

QString FileAttachmentIconImagePath(int type) {
  return FileAttachmentIconInTable(type) ? QString::fromLatin1(kFileAttachmentIcons[type].path) : QString();
}

}  // namespace Annotations

FileAttachmentAnnotation::FileAttachmentAnnotation(std::shared_ptr<Mosk::DAL::FileAttachment> annotation,
                                                   IPage* page)
    : MarkupAnnotation(annotation, page), fileAttachment_(std::move(annotation)) {
  // Registered under the full name the signal's declaration uses, so that queued connections can
  // find the type by it.
  static const bool registered = [] {
    qRegisterMetaType<Annotations::FILE_ATTACHMENT_ICON>("Velmora::Kax::Annotations::FILE_ATTACHMENT_ICON");
    return true;
  }();
  (void)registered;
}

Annotations::FILE_ATTACHMENT_ICON FileAttachmentAnnotation::GetIconType() {
  QString name;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FileAttachmentAnnotation::GetIconType", [&] {
        // The text is copied into a QString inside the call, with its length given, so nothing
        // outside depends on the library's string.
        const Mosk::String icon = fileAttachment_->GetIcon();
        name = QString::fromUtf8(icon.data(), qsizetype(icon.size()));
      }))
    return Annotations::FileAttachmentIconPushPin;
  return Annotations::FileAttachmentIconTypeFromName(name);
}

QString FileAttachmentAnnotation::GetFileName() {
  QString name;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FileAttachmentAnnotation::GetFileName", [&] {
        const Mosk::String utf8 = fileAttachment_->GetFileName();
        name = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
      }))
    return QString();
  return name;
}

bool FileAttachmentAnnotation::HasEmbeddedFile() {
  bool embedded = false;
  CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FileAttachmentAnnotation::HasEmbeddedFile", [&] {
    // Caught inside the call, the two expected codes count as the answer "not embedded" and do not
    // reach CallLibrary as failures; other errors are thrown on to it. In either case `embedded`
    // keeps its false.
    try {
      embedded = fileAttachment_->GetFileStream().IsNotNull();
    } catch (const Mosk::Error& error) {
      // No Filespec dictionary, or one without EF: a file named, not embedded.
      if (error.GetCode() != Mosk::ERR_NOT_INITIALIZED && error.GetCode() != Mosk::ERR_INCONSISTENCY) throw;
    }
  });
  return embedded;
}

QString FileAttachmentAnnotation::GetTooltipText() {
  const QString text = MarkupAnnotation::GetTooltipText();
  const QString name = GetFileName();
  // The name "a.pdf" with the text "Draft" gives two lines, "a.pdf" above "Draft"; with the text
  // "a.pdf" it appears just once.
  if (name.isEmpty() || text == name) return text.isEmpty() ? name : text;
  if (text.isEmpty()) return name;
  return name + QLatin1Char('\n') + text;
}

bool FileAttachmentAnnotation::Export(const QString& path) {
  // Converted ahead of the call, so that only the write itself runs inside it.
  const Mosk::String target = QStringToUtf8(path);
  return CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FileAttachmentAnnotation::Export",
                     [&] { fileAttachment_->Export(target); });
}

void FileAttachmentAnnotation::SetIconType(Annotations::FILE_ATTACHMENT_ICON type) {
  const QByteArray name = QString::fromLatin1(Annotations::FileAttachmentIconName(type)).toLatin1();
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::FileAttachmentAnnotation::SetIconType", [&] {
        fileAttachment_->SetIconName(Mosk::String(name.constData(), std::size_t(name.size())));
      }))
    return;
  // Sent only after the name was written, so listeners do not switch to an icon the document did
  // not take.
  emit IconTypeChanged(type);
}

}  // namespace Velmora::Kax
