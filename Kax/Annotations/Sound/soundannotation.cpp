/*
 * Wraps the library's sound annotation and translates between its icon names and the program's
 * icon types through one table. The getters and the icon setter go through CallLibrary, and on
 * failure the getters return a neutral value while the setter stays silent. Export calls the
 * library directly under a lock of its own, so its errors reach the caller.
 */
#include "Kax/Annotations/Sound/soundannotation.h"

#include <QCoreApplication>

#include "Kax/Wrappers/ipage.h"
#include "Kax/Wrappers/ireadonlydoc.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/conversions.h"
#include "pdf/dal/sound.h"

namespace Velmora::Kax {

namespace Annotations {

namespace {

// One icon: the name stored in the annotation, the untranslated list text and the picture's path.
struct SoundIconRow {
  const char* name;
  const char* text;
  const char* path;
};

// A row's position is its enum value, so the order must follow SOUND_ANNOTATION_ICON: row 1 is
// SoundIconMic, stored as "Mic" but listed as "Microphone".
constexpr SoundIconRow kSoundIcons[kSoundIconCount] = {
    {"Speaker", "Speaker", "/Images/Annotations/Sound/Sound.png"},
    {"Mic", "Microphone", "/Images/Annotations/Sound/Microphone.png"},
    {"Ear", "Ear", "/Images/Annotations/Sound/Ear.png"},
};

// Guards the lookups by type: 0 to 2 pass, while negative values, 3 and SoundIconNone, which is 4,
// do not.
bool SoundIconInTable(int type) { return type >= 0 && type < kSoundIconCount; }

// The library's name of an icon; the speaker's for a type outside the table.
const char* SoundIconName(int type) {
  return kSoundIcons[SoundIconInTable(type) ? type : SoundIconSpeaker].name;
}

}  // namespace

// The row number found becomes the type, so "Ear" gives 2 and "ear" gives SoundIconNone.
SOUND_ANNOTATION_ICON SoundIconTypeFromName(const QString& name) {
  for (int type = 0; type < kSoundIconCount; ++type)
    if (name == QLatin1String(kSoundIcons[type].name)) return SOUND_ANNOTATION_ICON(type);
  return SoundIconNone;
}

QString SoundIconText(int type) {
  if (!SoundIconInTable(type)) return QString();
  // The text is looked up under the dialog's context name, so translations must be filed under
  // that name.
  return QCoreApplication::translate("SoundAnnotationPropertyDialog", kSoundIcons[type].text);
}

QString SoundIconImagePath(int type) {
  return SoundIconInTable(type) ? QString::fromLatin1(kSoundIcons[type].path) : QString();
}

}  // namespace Annotations

// The base is initialised before sound_, so it receives the pointer still filled; moving it in the
// base's argument would leave sound_ empty.
SoundAnnotation::SoundAnnotation(std::shared_ptr<Mosk::DAL::Sound> annotation, IPage* page)
    : MarkupAnnotation(annotation, page), sound_(std::move(annotation)) {
  static const bool registered = [] {
    qRegisterMetaType<Annotations::SOUND_ANNOTATION_ICON>("Velmora::Kax::Annotations::SOUND_ANNOTATION_ICON");
    return true;
  }();
  (void)registered;
}

SoundAnnotation::~SoundAnnotation() { sound_.reset(); }

Annotations::SOUND_ANNOTATION_ICON SoundAnnotation::GetIconType() {
  QString name;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::SoundAnnotation::GetIconType",
                   [&] { name = QStringFromUtf8(sound_->GetIcon()); }))
    return Annotations::SoundIconNone;
  return Annotations::SoundIconTypeFromName(name);
}

QString SoundAnnotation::GetSoundCompressionFormat() {
  QString format;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::SoundAnnotation::GetSoundCompressionFormat",
                   [&] { format = QStringFromUtf8(sound_->GetSoundCompressionFormat()); }))
    return QString();
  return format;
}

double SoundAnnotation::GetSampleRate() {
  double rate = 0;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::SoundAnnotation::GetSampleRate",
                   [&] { rate = sound_->GetSampleRate(); }))
    return 0;
  return rate;
}

int SoundAnnotation::GetChannelCount() {
  int channels = 0;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::SoundAnnotation::GetChannelCount",
                   [&] { channels = sound_->GetChannelCount(); }))
    return 0;
  return channels;
}

int SoundAnnotation::GetBitsPerSample() {
  int bits = 0;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::SoundAnnotation::GetBitsPerSample",
                   [&] { bits = sound_->GetBitsPerSample(); }))
    return 0;
  return bits;
}

void SoundAnnotation::Export(const QString& path) {
  // The path is converted before the guard is created, so the lock covers no more than the export.
  // The guard's destructor also runs when ExportSound throws.
  const Mosk::String target = QStringToUtf8(path);
  LockableGuard guard(GetPage() ? GetPage()->GetDocument() : nullptr);
  sound_->ExportSound(target);
}

void SoundAnnotation::SetIconType(Annotations::SOUND_ANNOTATION_ICON type) {
  const QByteArray name = QString::fromLatin1(Annotations::SoundIconName(type)).toLatin1();
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::SoundAnnotation::SetIconType",
                   [&] { sound_->SetIconName(Mosk::String(name.constData(), std::size_t(name.size()))); }))
    return;
  // Reached only after the library took the name, so listeners do not switch to an icon that was
  // not written.
  emit IconTypeChanged(type);
}

}  // namespace Velmora::Kax
