/*
 * Hands the shared form the icon count and two lookup functions, so its texts and pictures come
 * from one table.
 */
#include "Kax/Annotations/StickyNote/stickynoteannotationpropertydialog.h"

namespace Velmora::Kax {

StickyNoteAnnotationPropertyDialog::StickyNoteAnnotationPropertyDialog(QWidget* parent)
    : IconOptionsForm(IconTable{Annotations::kStickyNoteIconCount, &Annotations::StickyNoteIconText,
                                &Annotations::StickyNoteIconImagePath},
                      parent) {}

}  // namespace Velmora::Kax
