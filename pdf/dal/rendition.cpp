/*
 * Wraps a rendition dictionary in a handle of the matching class. Create picks the subclass from
 * S, and each subclass constructor passes its own fixed kind to the base along with the dictionary
 * and core. The base refuses an empty dictionary or core before a subclass body runs, so those
 * bodies can dereference dictionary_ unchecked.
 */
#include "pdf/dal/rendition.h"

#include <utility>

#include "pdf/error.h"

namespace Velmora::Mosk::DAL {
namespace {

constexpr const char* kRenditionCreate = "Velmora::Mosk::DAL::Rendition::Create";
constexpr const char* kRenditionConstructor = "Velmora::Mosk::DAL::Rendition::Rendition";
constexpr const char* kGetType = "Velmora::Mosk::DAL::Rendition::GetRenditionType";

}  // namespace

RenditionPtr Rendition::Create(const RenditionDictionaryPtr& dictionary, const CorePtr& core) {
  if (dictionary.IsNull()) throw Error(ERR_WRONG_PARAM, kRenditionCreate, __LINE__);
  const std::int32_t kind = dictionary->S;
  switch (kind) {
    case Sarn::Dictionary_Rendition::kMedia:
      return RenditionPtr(new MediaRendition(dictionary, core));
    case Sarn::Dictionary_Rendition::kSelector:
      return RenditionPtr(new SelectorRendition(dictionary, core));
    default:
      throw Error(ERR_INCONSISTENCY, kRenditionCreate, __LINE__, kind);
  }
}

Rendition::Rendition(std::int32_t kind, const RenditionDictionaryPtr& dictionary, CorePtr core)
    : core_(std::move(core)), dictionary_(dictionary), kind_(kind) {
  // Both checks read the members because the core parameter has already been moved into core_ and
  // is empty here.
  if (dictionary_.IsNull()) throw Error(ERR_WRONG_PARAM, kRenditionConstructor, __LINE__);
  if (!core_) throw Error(ERR_WRONG_PARAM, kRenditionConstructor, __LINE__);
}

std::int32_t Rendition::GetRenditionType() const {
  if (dictionary_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kGetType, __LINE__);
  // S is read from the dictionary on each call, not taken from kind_.
  return dictionary_->S;
}

MediaRendition::MediaRendition(const RenditionDictionaryPtr& dictionary, CorePtr core)
    : Rendition(Sarn::Dictionary_Rendition::kMedia, dictionary, std::move(core)) {
  // C is not checked here, so a rendition without a clip can still be constructed and the lack
  // only matters in GetMediaClip.
  clip_ = dictionary_->C;
}

MediaClipPtr MediaRendition::GetMediaClip() const { return MediaClip::Create(clip_, core_); }

SelectorRendition::SelectorRendition(const RenditionDictionaryPtr& dictionary, CorePtr core)
    : Rendition(Sarn::Dictionary_Rendition::kSelector, dictionary, std::move(core)) {}

}  // namespace Velmora::Mosk::DAL
