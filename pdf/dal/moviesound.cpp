/*
 * Reads the media embedded in movie and sound annotations, either returned as a string or written
 * to a file, along with a sound's icon name and sample parameters. MovieStream and SoundStream
 * walk from the annotation to the stream and raise ERR_INCONSISTENCY when a required link is
 * absent. The content getters and the exports share them, so both work on the same bytes. The
 * exports write through ExportStreamData and pass any exception to RethrowAsError under the
 * method's own name.
 */
#include <string_view>

#include "pdf/dal/attachment.h"
#include "pdf/dal/mediaexport.h"
#include "pdf/dal/movie.h"
#include "pdf/dal/sound.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/navigation/dictionaryembeddedfilestreams.h"
#include "pdf/typed/navigation/dictionaryfileref.h"
#include "pdf/typed/streamfile.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL {

namespace {

constexpr const char* kGetMovieStreamContent = "Velmora::Mosk::DAL::Movie::GetMovieStreamContent";
constexpr const char* kExportMovie = "Velmora::Mosk::DAL::Movie::ExportMovie";
constexpr const char* kGetSoundStreamContent = "Velmora::Mosk::DAL::Sound::GetSoundStreamContent";
constexpr const char* kExportSound = "Velmora::Mosk::DAL::Sound::ExportSound";

using MovieFilePtr = Sarn::SwapablePtr<Sarn::Stream_File>;
using SoundStreamPtr = Sarn::SwapablePtr<Sarn::Stream_Sound>;

// The embedded stream that holds the movie: F or UF when it has bytes, else DOS (null when
// absent).
MovieFilePtr MovieStream(const AnnotationDictPtr& annotation, const char* function) {
  const Sarn::Memory::AutoLockPtr pin(annotation);
  const auto movie = annotation->MoviePart().MovieDictionary;
  if (movie.IsNull()) throw Error(ERR_INCONSISTENCY, function, __LINE__, 0, "no Movie dictionary");
  const auto spec = movie->F;
  if (spec.IsNull()) throw Error(ERR_INCONSISTENCY, function, __LINE__, 0, "no Filespec dictionary");
  const auto ef = spec->EF;
  if (ef.IsNull()) throw Error(ERR_INCONSISTENCY, function, __LINE__, 0, "no EF in the Filespec dictionary");
  // Empty data counts as absent: with F of 0 bytes and UF of 12, F fails the test and UF is
  // returned.
  if (ef->F.IsNotNull() && !ef->F->Data.empty()) return ef->F;
  if (ef->UF.IsNotNull() && !ef->UF->Data.empty()) return ef->UF;
  // DOS is handed back untested, so callers must be ready for a null or empty stream.
  return ef->DOS;
}

SoundStreamPtr SoundStream(const AnnotationDictPtr& annotation, const char* function) {
  SoundStreamPtr sound = annotation->SoundPart().SoundStream;
  if (sound.IsNull()) throw Error(ERR_INCONSISTENCY, function, __LINE__, 0, "no Sound stream");
  return sound;
}

// An integer entry of the Sound stream, `absent` when the stream lacks it.
std::int32_t SoundInteger(const AnnotationDictPtr& annotation, Sarn::SwapablePtr<Sarn::Integer> Sarn::Stream_Sound::*entry,
                          std::int32_t absent, const char* function) {
  // GetChannelCount and GetBitsPerSample come here without calling Validate, so a null annotation
  // is caught before SoundStream dereferences it.
  if (annotation.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, function, __LINE__);
  const SoundStreamPtr sound = SoundStream(annotation, function);
  const Sarn::Memory::AutoLockPtr pin(sound);
  // The member pointer picks the entry, which lets one body serve both C and B; value refers into
  // the stream and is read while pin is in scope.
  const auto& value = (*sound).*entry;
  return value.IsNull() ? absent : static_cast<std::int32_t>(value->Value);
}

// Writes the data of `stream` (nothing for a null one) to `path` without copying it.
template <class StreamPtr>
void ExportStreamData(const StreamPtr& stream, const Mosk::String& path, const char* function) {
  // A movie whose EF yields no stream still exports: the target gets empty contents, matching the
  // empty string from GetMovieStreamContent.
  if (stream.IsNull()) {
    ReplaceFileContents(path, {}, function);
    return;
  }
  const Sarn::Memory::AutoLockPtr pin(stream);
  // The view passed on points into the stream's own buffer, so pin has to outlast the write;
  // declared first, it is released last.
  const Mosk::String& data = stream->Data;
  ReplaceFileContents(path, std::string_view(data.data(), data.size()), function);
}

}  // namespace

// ---- movie ----

Mosk::String Movie::GetMovieStreamContent() {
  Validate(kGetMovieStreamContent);
  const MovieFilePtr stream = MovieStream(annotation_, kGetMovieStreamContent);
  if (stream.IsNull()) return {};
  return stream->Data;
}

void Movie::ExportMovie(const Mosk::String& path) {
  try {
    // The target is tested before the annotation, so an unwritable path is reported first and no
    // stream is looked up for it.
    CheckExportTarget(path, kExportMovie);
    Validate(kExportMovie);
    ExportStreamData(MovieStream(annotation_, kExportMovie), path, kExportMovie);
  } catch (...) {
    RethrowAsError(kExportMovie, __LINE__);
  }
}

// ---- sound ----

Mosk::String Sound::GetSoundStreamContent() {
  Validate(kGetSoundStreamContent);
  const SoundStreamPtr sound = SoundStream(annotation_, kGetSoundStreamContent);
  return sound->Data;
}

// Same order as ExportMovie, but a missing stream is an error: SoundStream throws on null, so the
// null branch of ExportStreamData is not reached.
void Sound::ExportSound(const Mosk::String& path) {
  try {
    CheckExportTarget(path, kExportSound);
    Validate(kExportSound);
    ExportStreamData(SoundStream(annotation_, kExportSound), path, kExportSound);
  } catch (...) {
    RethrowAsError(kExportSound, __LINE__);
  }
}

Mosk::String Sound::GetIcon() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Sound::GetIcon";
  Validate(kFunction);
  const auto& name = annotation_->SoundPart().Name;
  // An absent Name is reported, not replaced by a default icon.
  if (name.IsNull()) throw Error(ERR_NOT_INITIALIZED, kFunction, __LINE__, 0, "no Name");
  return TrimClassicSpace(name->Value);
}

Mosk::String Sound::GetSoundCompressionFormat() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Sound::GetSoundCompressionFormat";
  Validate(kFunction);
  const SoundStreamPtr sound = SoundStream(annotation_, kFunction);
  const Sarn::Memory::AutoLockPtr pin(sound);
  const auto& e = sound->E;
  if (e.IsNull()) throw Error(ERR_NOT_INITIALIZED, kFunction, __LINE__, 0, "no E in the Sound stream");
  return Util::StrToU8(std::string_view(e->Value.data(), e->Value.size()));
}

void Sound::SetIconName(const Mosk::String& name) {
  StoreIconName(name, "Velmora::Mosk::DAL::Sound::SetIconName");
}

double Sound::GetSampleRate() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Sound::GetSampleRate";
  Validate(kFunction);
  const SoundStreamPtr sound = SoundStream(annotation_, kFunction);
  const Sarn::Memory::AutoLockPtr pin(sound);
  const auto& r = sound->R;
  // R has no fallback, unlike C and B: a stream without it raises an error instead of yielding a
  // made-up rate.
  if (r.IsNull()) throw Error(ERR_NOT_INITIALIZED, kFunction, __LINE__, 0, "no R in the Sound stream");
  return r->ToDouble();
}

// A stream without C counts as one channel; the fallback is not written back.
std::int32_t Sound::GetChannelCount() {
  return SoundInteger(annotation_, &Sarn::Stream_Sound::C, 1, "Velmora::Mosk::DAL::Sound::GetChannelCount");
}

// A stream without B counts as 8 bits.
std::int32_t Sound::GetBitsPerSample() {
  return SoundInteger(annotation_, &Sarn::Stream_Sound::B, 8, "Velmora::Mosk::DAL::Sound::GetBitsPerSample");
}

}  // namespace Velmora::Mosk::DAL
