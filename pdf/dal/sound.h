#pragma once
// The handle of a sound annotation: the samples of its Sound stream and their export, the
// icon name and the encoding of the samples (E). Nothing here plays the sound.
#include <cstdint>

#include "pdf/dal/markupannotation.h"

namespace Velmora::Mosk::DAL {

class Sound : public MarkupAnnotation {
 public:
  Sound(AnnotationDictPtr annotation, PagePtr page, CorePtr core)
      : MarkupAnnotation(std::move(annotation), std::move(page), std::move(core)) {}
  ~Sound() override = default;

  // The decoded data of the Sound stream, as stored (no header added); ERR_INCONSISTENCY
  // without Sound.
  Mosk::String GetSoundStreamContent();
  // Writes those bytes to `path` (UTF-8) as FileAttachment::Export writes its file, with
  // the same errors.
  void ExportSound(const Mosk::String& path);
  // Name, without the space, tab, LF, VT, FF and CR at its ends; ERR_NOT_INITIALIZED
  // without Name.
  Mosk::String GetIcon();
  // Stores `name` as Name; an empty name or one with a NUL byte is ERR_WRONG_PARAM. Removes
  // AP and sets M.
  void SetIconName(const Mosk::String& name);
  // E of the Sound stream as UTF-8 (its bytes read as Latin-1). ERR_INCONSISTENCY without
  // Sound, ERR_NOT_INITIALIZED without E.
  Mosk::String GetSoundCompressionFormat();
  // R, C (1 when absent) and B (8 when absent) of the Sound stream; ERR_INCONSISTENCY without
  // Sound, ERR_NOT_INITIALIZED without R.
  double GetSampleRate();
  std::int32_t GetChannelCount();
  std::int32_t GetBitsPerSample();
};

}  // namespace Velmora::Mosk::DAL
