#pragma once
// The options dialog of a sticky note: the icon options form with the sixteen note icons.
#include "Kax/Annotations/StickyNote/stickynoteannotation.h"
#include "Kax/Annotations/iconoptionsform.h"

namespace Velmora::Kax {

class StickyNoteAnnotationPropertyDialog : public IconOptionsForm {
  Q_OBJECT

 public:
  explicit StickyNoteAnnotationPropertyDialog(QWidget* parent = nullptr);

  // Appends an entry for `type` unless the list has one.
  void AddIcon(Annotations::STICKY_NOTE_ICON_TYPE type) { AddIconType(type); }
  // Makes `type` current and selects its row.
  void SetIcon(Annotations::STICKY_NOTE_ICON_TYPE type) { SetIconType(type); }
  // The type of the list's current row.
  Annotations::STICKY_NOTE_ICON_TYPE GetIconType() const {
    return Annotations::STICKY_NOTE_ICON_TYPE(GetIconTypeCode());
  }

 signals:
  void IconChanged(Velmora::Kax::Annotations::STICKY_NOTE_ICON_TYPE type);

 protected:
  void IconPicked(int type) override { emit IconChanged(Annotations::STICKY_NOTE_ICON_TYPE(type)); }
};

}  // namespace Velmora::Kax
