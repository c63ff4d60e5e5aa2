/*
 * Turns a media clip dictionary into the object for its kind and gives access to the file a data
 * clip embeds. Create chooses the class by S, and both classes pass through the MediaClip
 * constructor, which refuses an empty dictionary or core. A data clip picks up its file
 * specification and content type when built; the file name, the stream and the export all work
 * from that specification later.
 */
#include "pdf/dal/mediaclip.h"

#include <utility>

#include "pdf/dal/attachment.h"
#include "pdf/error.h"
#include "pdf/typed/navigation/dictionaryembeddedfilestreams.h"
#include "pdf/typed/string.h"
#include "pdf/typed/textstring.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL {
namespace {

constexpr const char* kMediaclipCreate = "Velmora::Mosk::DAL::MediaClip::Create";
constexpr const char* kMediaclipConstructor = "Velmora::Mosk::DAL::MediaClip::MediaClip";
constexpr const char* kGetFileName = "Velmora::Mosk::DAL::MediaClipData::GetFileName";
constexpr const char* kMediaclipGetStream = "Velmora::Mosk::DAL::MediaClipData::GetEmbededFileStream";
constexpr const char* kMediaclipExport = "Velmora::Mosk::DAL::MediaClipData::ExportEmbededFileStream";

}  // namespace

MediaClipPtr MediaClip::Create(const MediaClipDictionaryPtr& dictionary, const CorePtr& core) {
  // An empty pointer fails in its own dereference.
  const std::int32_t kind = dictionary->S;
  switch (kind) {
    case Sarn::Dictionary_MediaClip::kData:
      return MediaClipPtr(new MediaClipData(dictionary, core));
    case Sarn::Dictionary_MediaClip::kSection:
      return MediaClipPtr(new MediaClipSection(dictionary, core));
    default:
      // The unknown kind goes into the error as its detail value.
      throw Error(ERR_INCONSISTENCY, kMediaclipCreate, __LINE__, kind);
  }
}

MediaClip::MediaClip(std::int32_t kind, const MediaClipDictionaryPtr& dictionary, CorePtr core)
    : core_(std::move(core)), dictionary_(dictionary), kind_(kind) {
  if (dictionary_.IsNull()) throw Error(ERR_WRONG_PARAM, kMediaclipConstructor, __LINE__);
  // Tests the member, because the parameter has been moved from by now.
  if (!core_) throw Error(ERR_WRONG_PARAM, kMediaclipConstructor, __LINE__);
}

MediaClipData::MediaClipData(const MediaClipDictionaryPtr& dictionary, CorePtr core)
    : MediaClip(Sarn::Dictionary_MediaClip::kData, dictionary, std::move(core)) {
  // The base constructor has already refused an empty dictionary, so this dereference holds.
  const Sarn::Dictionary_MediaClip& clip = *dictionary_;
  // A clip without a file specification can still be built; the methods that need one throw
  // ERR_OBJECT_NOT_FOUND when called.
  data_ = clip.D_Filespec;
  if (clip.CT.IsNotNull())
    contentType_ = Util::StrToU8(std::string_view(clip.CT->Value.data(), clip.CT->Value.size()));
}

WString MediaClipData::GetFileName() const {
  if (data_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kGetFileName, __LINE__);
  const Sarn::Dictionary_Filespec& spec = *data_;
  // UF is preferred over F. A specification with neither gives an empty name, while a missing
  // specification is an error.
  if (spec.UF.IsNotNull()) return spec.UF->Value;
  if (spec.F.IsNotNull()) return Util::StrToWStr(std::string_view(spec.F->Value.data(), spec.F->Value.size()));
  return {};
}

String MediaClipData::GetEmbededFileStream() const {
  if (data_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kMediaclipGetStream, __LINE__);
  // EF and its F entry may each be absent, and each is checked before it is followed.
  const auto ef = data_->EF;
  if (ef.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kMediaclipGetStream, __LINE__);
  const auto stream = ef->F;
  if (stream.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kMediaclipGetStream, __LINE__);
  return stream->Data;
}

void MediaClipData::ExportEmbededFileStream(const String& path) const {
  try {
    // The bytes are fetched before the target is touched, so a clip without an embedded stream
    // leaves an existing file at the path alone.
    const String bytes = GetEmbededFileStream();
    ReplaceFileContents(path, std::string_view(bytes.data(), bytes.size()), kMediaclipExport);
  } catch (...) {
    RethrowAsError(kMediaclipExport, __LINE__);
  }
}

MediaClipSection::MediaClipSection(const MediaClipDictionaryPtr& dictionary, CorePtr core)
    : MediaClip(Sarn::Dictionary_MediaClip::kSection, dictionary, std::move(core)) {}

}  // namespace Velmora::Mosk::DAL
