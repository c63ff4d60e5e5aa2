#pragma once
// The model of a sound annotation: a recorded sound shown as an icon. Beside it, the table of
// its icons (library name, list text, picture).
#include <QMetaType>
#include <QString>

#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class Sound;
}

namespace Velmora::Kax {

namespace Annotations {

// 3 is not used; 4 is any other name, or none, and draws nothing.
enum SOUND_ANNOTATION_ICON : int {
  SoundIconSpeaker = 0,
  SoundIconMic = 1,
  SoundIconEar = 2,
  SoundIconNone = 4,
};
// The types the dialog lists, 0 to 2.
constexpr int kSoundIconCount = 3;

// The type of a library icon name, compared with its case; SoundIconNone for any other.
SOUND_ANNOTATION_ICON SoundIconTypeFromName(const QString& name);
// The text of the dialog's list entry; empty outside the table.
QString SoundIconText(int type);
// The picture's path below the resource folder; empty outside the table, so nothing is drawn.
QString SoundIconImagePath(int type);

}  // namespace Annotations

class SoundAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  SoundAnnotation(std::shared_ptr<Mosk::DAL::Sound> annotation, IPage* page);
  ~SoundAnnotation() override;

  int GetType() const override { return AnnotationSound; }
  void MoveBy(const QPointF& offset) override { TranslateBoundingRect(offset); }

  // SoundIconNone when the library cannot tell (no Name among others; logged).
  Annotations::SOUND_ANNOTATION_ICON GetIconType();
  // Writes the icon's name (Name) and tells IconTypeChanged.
  void SetIconType(Annotations::SOUND_ANNOTATION_ICON type);
  // The encoding of the samples (E); empty when the library cannot tell (logged).
  QString GetSoundCompressionFormat();
  // R, C and B of the sound; 0 when the library cannot tell (logged).
  double GetSampleRate();
  int GetChannelCount();
  int GetBitsPerSample();
  // Writes the samples, as stored, to `path` under the document lock. A library error is
  // thrown to the caller once the lock is released. Safe to call from a worker thread.
  void Export(const QString& path);

 signals:
  void IconTypeChanged(Velmora::Kax::Annotations::SOUND_ANNOTATION_ICON type);

 private:
  std::shared_ptr<Mosk::DAL::Sound> sound_;
};

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Kax::Annotations::SOUND_ANNOTATION_ICON)
