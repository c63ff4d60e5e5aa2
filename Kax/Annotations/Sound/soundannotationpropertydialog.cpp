/*
 * Supplies the shared icon form with the sound icon table.
 */
#include "Kax/Annotations/Sound/soundannotationpropertydialog.h"

#include <QListWidget>

namespace Velmora::Kax {

SoundAnnotationPropertyDialog::SoundAnnotationPropertyDialog(QWidget* parent)
    : IconOptionsForm(IconTable{Annotations::kSoundIconCount, &Annotations::SoundIconText,
                                &Annotations::SoundIconImagePath},
                      parent, QString()) {}

void SoundAnnotationPropertyDialog::SetIcon(Annotations::SOUND_ANNOTATION_ICON type) {
  // The type doubles as a row number, so entries must be added first: with an empty list even the
  // ear, 2, falls back to the speaker.
  const bool listed = type >= 0 && type < Annotations::kSoundIconCount && type < GetIconList()->count();
  SetIconType(listed ? type : Annotations::SoundIconSpeaker);
}

}  // namespace Velmora::Kax
