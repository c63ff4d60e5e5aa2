/*
 * Hands the shared icon options form the attachment icons: their count, and functions that give
 * each one's text and image.
 */
#include "Kax/Annotations/FileAttachment/fileattachmentpropertydialog.h"

namespace Velmora::Kax {

FileAttachmentPropertyDialog::FileAttachmentPropertyDialog(QWidget* parent)
    : IconOptionsForm(IconTable{Annotations::kFileAttachmentIconCount, &Annotations::FileAttachmentIconText,
                                &Annotations::FileAttachmentIconImagePath},
                      parent) {}

}  // namespace Velmora::Kax
