#pragma once
// Read access to the rendition a rendition action plays: a media rendition, which holds a
// media clip, or a selector rendition (its list of alternatives is not offered). Created
// afresh by every call and never changed; the typed dictionaries stay in the document.
#include <cstdint>
#include <memory>

#include "pdf/core/core.h"
#include "pdf/dal/mediaclip.h"
#include "pdf/memory.h"
#include "pdf/typed/navigation/dictionaryrendition.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::DAL {

class Rendition;
using RenditionPtr = std::shared_ptr<Rendition>;
using RenditionDictionaryPtr = Sarn::SwapablePtr<Sarn::Dictionary_Rendition>;

class Rendition : public Memory::MemCountable {
 public:
  // A MediaRendition (S MR) or a SelectorRendition (S SR). ERR_WRONG_PARAM for an empty
  // dictionary; ERR_INCONSISTENCY (secondary code: the kind) for another kind.
  static RenditionPtr Create(const RenditionDictionaryPtr& dictionary, const CorePtr& core);
  virtual ~Rendition() = default;

  // 0 media rendition, 1 selector rendition.
  std::int32_t GetRenditionType() const;

 protected:
  // ERR_WRONG_PARAM for an empty dictionary, then for an empty core.
  Rendition(std::int32_t kind, const RenditionDictionaryPtr& dictionary, CorePtr core);

  CorePtr core_;
  RenditionDictionaryPtr dictionary_;
  std::int32_t kind_ = 0;
};

class MediaRendition : public Rendition {
 public:
  MediaRendition(const RenditionDictionaryPtr& dictionary, CorePtr core);
  // A new clip over C (the typed pointer's ERR_MM_GENERAL_FAILURE without one).
  MediaClipPtr GetMediaClip() const;

 private:
  MediaClipDictionaryPtr clip_;
};

class SelectorRendition : public Rendition {
 public:
  SelectorRendition(const RenditionDictionaryPtr& dictionary, CorePtr core);
};

}  // namespace Velmora::Mosk::DAL
