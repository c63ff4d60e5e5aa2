#pragma once
// The options dialog of a sound annotation: the icon options form with the three sound icons.
// Its opacity field takes any text of up to four characters, read as a whole number when it
// is left.
#include "Kax/Annotations/Sound/soundannotation.h"
#include "Kax/Annotations/iconoptionsform.h"

namespace Velmora::Kax {

class SoundAnnotationPropertyDialog : public IconOptionsForm {
  Q_OBJECT

 public:
  explicit SoundAnnotationPropertyDialog(QWidget* parent = nullptr);

  // Appends an entry for `type` unless the list has one.
  void AddIcon(Annotations::SOUND_ANNOTATION_ICON type) { AddIconType(type); }
  // Makes `type` current and selects its row; a type the list does not hold selects the
  // first row, the speaker.
  void SetIcon(Annotations::SOUND_ANNOTATION_ICON type);
  Annotations::SOUND_ANNOTATION_ICON GetIconType() const {
    return Annotations::SOUND_ANNOTATION_ICON(GetIconTypeCode());
  }

 signals:
  void IconChanged(Velmora::Kax::Annotations::SOUND_ANNOTATION_ICON type);

 protected:
  void IconPicked(int type) override { emit IconChanged(Annotations::SOUND_ANNOTATION_ICON(type)); }
};

}  // namespace Velmora::Kax
