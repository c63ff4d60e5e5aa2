#pragma once
// The font cache of one open document: one font helper per font dictionary, made on first
// request with the installed font the system font collection chooses for it, and kept until
// the document closes or memory runs short. The cache also owns what the document's helpers
// share: the FreeType library, the CMap cache and the counter the helpers stamp their uses
// from.
//
// A cache takes no lock: one document's cache and its helpers are used by one thread at a
// time. The system font collection (Fonts::FontCollector) is shared by every cache of the
// process.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "pdf/fonts/basicfont.h"
#include "pdf/fonts/freetype.h"
#include "pdf/memory.h"

namespace Velmora::Mosk::DAL::Helpers {

class Fonts : public Memory::MemCountable {
 public:
  class FontCollector;

  // Allocator bytes above which a miss first drops the least recently used helper nobody
  // else holds.
  static constexpr std::uint64_t kTrimThreshold = 209715200;  // 200 MiB
  // A cache holding fewer helpers than this never trims.
  static constexpr std::size_t kMinHelpersBeforeTrim = 3;

  // An empty cache with its own library, CMap cache and use counter. The process's
  // collection (FontCollector::GetInstance) is taken on the first request that needs it, so
  // that drawing pages without text never starts fontconfig; its errors pass through there.
  Fonts();
  virtual ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // The helper of `font`: the cached one when a helper of the same font object (the same
  // typed object, not an equal one) is cached, else a new one of the font's kind over the
  // installed font the mapping chooses. An empty handle is ERR_WRONG_PARAM; a kind other
  // than Type1, MMType1, TrueType, Type3 and Type0 is ERR_INCONSISTENCY. A failure caches
  // nothing, so that the next request tries again.
  BasicFontPtr CacheFont(const FontDictionaryPtr& font);
  // Drops the cached helper of `font` (the same typed object), so that the next request reads
  // the font afresh: for a font whose program grew in place. Holders of the old helper keep it.
  void Forget(const FontDictionaryPtr& font);

  const std::vector<BasicFontPtr>& GetHelpers() const { return helpers_; }
  // The process's collection, taken now if no request has taken it yet.
  const std::shared_ptr<FontCollector>& GetCollector() const;

  // For tests: the allocator byte count the trimming decision reads instead of the real one
  // (nullopt: the real one again).
  void SetAllocatedSizeForTesting(std::optional<std::uint64_t> bytes) { allocatedForTesting_ = bytes; }

 private:
  void Trim();

  // Members are released in the reverse order of declaration: the counter, the CMap cache,
  // the collection, the helpers, and the library last.
  FreeType::LibraryPtr library_;
  std::vector<BasicFontPtr> helpers_;
  mutable std::shared_ptr<FontCollector> collector_;  // taken on first use
  CMapsPtr cmaps_;
  UseCounterPtr useCounter_;
  std::optional<std::uint64_t> allocatedForTesting_;
};

}  // namespace Velmora::Mosk::DAL::Helpers
