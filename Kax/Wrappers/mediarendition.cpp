/*
 * Hands out a rendition's media clip as the Qt wrapper that fits its library type. The clip is
 * fetched under the document's lock, then its type is tested after the lock is released. The
 * wrapper gets the same document pointer, which its own calls later use to find the lock.
 */
#include "Kax/Wrappers/mediarendition.h"

#include "Kax/Wrappers/documentlock.h"
#include "Kax/Wrappers/enginecall.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/mediaclipdata.h"
#include "pdf/dal/rendition.h"

namespace Velmora::Kax {

Rendition::Rendition(std::shared_ptr<Mosk::DAL::Rendition> rendition, QObject* document, QObject* parent)
    : QObject(parent), document_(document), rendition_(std::move(rendition)) {}

MediaRendition::MediaRendition(std::shared_ptr<Mosk::DAL::MediaRendition> rendition, QObject* document,
                               QObject* parent)
    : Rendition(rendition, document, parent), media_(std::move(rendition)) {}

MediaClip* MediaRendition::GetMediaClip() {
  // Declared outside the try block so that the clip outlives the guard.
  Mosk::DAL::MediaClipPtr clip;
  try {
    LockableGuard guard(GetDocumentLock(document_));
    clip = media_->GetMediaClip();
  } catch (...) {
    ReportEngineFailure({__FILE__, __LINE__, "Velmora::Kax::MediaRendition::GetMediaClip"}, nullptr,
                        EngineCallForm::Wrapper);
    return nullptr;
  }
  // The cast shares ownership with `clip` and gives null for another type. A null clip fails both
  // casts and so ends at the final null return.
  if (auto data = std::dynamic_pointer_cast<Mosk::DAL::MediaClipData>(clip))
    return new MediaClipData(std::move(data), document_, this);
  if (auto section = std::dynamic_pointer_cast<Mosk::DAL::MediaClipSection>(clip))
    return new MediaClipSection(std::move(section), document_, this);
  return nullptr;
}

SelectorRendition::SelectorRendition(std::shared_ptr<Mosk::DAL::SelectorRendition> rendition,
                                     QObject* document, QObject* parent)
    : Rendition(rendition, document, parent), selector_(std::move(rendition)) {}

}  // namespace Velmora::Kax
