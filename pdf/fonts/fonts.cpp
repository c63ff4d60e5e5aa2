#include "pdf/fonts/fonts.h"

#include "pdf/error.h"
#include "pdf/fonts/fontcollector.h"
#include "pdf/fonts/fonttruetype.h"
#include "pdf/fonts/fonttype0.h"
#include "pdf/fonts/fonttype1.h"
#include "pdf/fonts/fonttype3.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryfontdescriptor.h"

namespace Velmora::Mosk::DAL::Helpers {
namespace {

constexpr const char* kCacheFont = "Velmora::Mosk::DAL::Helpers::Fonts::CacheFont";
constexpr std::size_t kReservedHelpers = 10;

// Whether the font's descriptor (a Type 0 font's descendant's) names an embedded program.
bool NamesFontProgram(const Sarn::Dictionary_Font& font) {
  Sarn::SwapablePtr<Sarn::Dictionary_FontDescriptor> descriptor;
  if (font.FontType == Sarn::Dictionary_Font::kType0) {
    if (font.DescendantFonts.size() != 1 || font.DescendantFonts[0].IsNull()) return false;
    descriptor = font.DescendantFonts[0]->FontDescriptor;
  } else {
    descriptor = font.FontDescriptor;
  }
  if (descriptor.IsNull()) return false;
  Sarn::Memory::AutoLockPtr lock(descriptor);
  return descriptor->FontFile.IsNotNull() || descriptor->FontFile2.IsNotNull() || descriptor->FontFile3.IsNotNull();
}

template <class T>
BasicFontPtr MakeHelper(const CMapsPtr& cmaps, const String& name, const String& path,
                        const UseCounterPtr& counter, const FontDictionaryPtr& font,
                        const FreeType::LibraryPtr& library) {
  return std::allocate_shared<T>(Memory::Allocator<T>(), cmaps, name, path, counter, font, library);
}

}  // namespace

Fonts::Fonts()
    : library_(std::allocate_shared<FreeType::Library>(Memory::Allocator<FreeType::Library>())),
      cmaps_(std::allocate_shared<CMaps>(Memory::Allocator<CMaps>())),
      useCounter_(std::allocate_shared<std::uint64_t>(Memory::Allocator<std::uint64_t>(), 0)) {
  helpers_.reserve(kReservedHelpers);
}

Fonts::~Fonts() = default;

const std::shared_ptr<Fonts::FontCollector>& Fonts::GetCollector() const {
  if (!collector_) collector_ = FontCollector::GetInstance();
  return collector_;
}

BasicFontPtr Fonts::CacheFont(const FontDictionaryPtr& font) {
  if (font.IsNull()) throw Error(ERR_WRONG_PARAM, kCacheFont, __LINE__);
  // The same typed object, whichever handle names it.
  for (const BasicFontPtr& helper : helpers_)
    if (helper->GetFontDictionary().GetRep() == font.GetRep()) return helper;

  Trim();

  std::int32_t kind = 0;
  bool embeds = false;
  {
    Sarn::Memory::AutoLockPtr lock(font);
    kind = font->FontType;
    embeds = kind == Sarn::Dictionary_Font::kType3 || NamesFontProgram(*font);
  }
  const auto make = [&](const String& name, const String& path) -> BasicFontPtr {
    switch (kind) {
      case Sarn::Dictionary_Font::kType1:
      case Sarn::Dictionary_Font::kMMType1:
        return MakeHelper<FontType1>(cmaps_, name, path, useCounter_, font, library_);
      case Sarn::Dictionary_Font::kTrueType:
        return MakeHelper<FontTrueType>(cmaps_, name, path, useCounter_, font, library_);
      case Sarn::Dictionary_Font::kType3:
        return MakeHelper<FontType3>(cmaps_, name, path, useCounter_, font, library_);
      case Sarn::Dictionary_Font::kType0:
        return MakeHelper<FontType0>(cmaps_, name, path, useCounter_, font, library_);
      default:
        throw Error(ERR_INCONSISTENCY, kCacheFont, __LINE__, kind);
    }
  };
  BasicFontPtr helper;
  if (embeds) {
    // A font that names its own program is first made without an installed font, so that
    // drawing it never starts the process's collection; the mapping is looked up when
    // someone asks for it. When the program cannot be used the helper is made again below,
    // over the installed font, as for a font without one.
    try {
      helper = make(String(), String());
      const FontDictionaryPtr mapped = font;
      helper->SetSystemFontLookup([mapped](String& name, String& path) {
        FontCollector::GetInstance()->GetFontMapping(mapped, name, path);
      });
    } catch (const Error& e) {
      if (e.HasCode(ERR_INCONSISTENCY) || e.HasCode(ERR_NOT_ENOUGH_MEMORY)) throw;
      helper.reset();
    }
  }
  if (!helper) {
    String name, path;
    GetCollector()->GetFontMapping(font, name, path);
    helper = make(name, path);
  }
  helpers_.push_back(helper);
  return helper;
}

void Fonts::Forget(const FontDictionaryPtr& font) {
  if (font.IsNull()) return;
  std::erase_if(helpers_, [&](const BasicFontPtr& helper) {
    return helper->GetFontDictionary().GetRep() == font.GetRep();
  });
}

void Fonts::Trim() {
  if (helpers_.size() < kMinHelpersBeforeTrim) return;
  const std::uint64_t allocated = allocatedForTesting_ ? *allocatedForTesting_ : Memory::GetAllocatedSize();
  if (allocated <= kTrimThreshold) return;
  // The least recently used helper that only the cache holds; the first on equal stamps.
  auto oldest = helpers_.end();
  for (auto it = helpers_.begin(); it != helpers_.end(); ++it) {
    if (it->use_count() != 1) continue;
    if (oldest == helpers_.end() || (*it)->GetLastUse() < (*oldest)->GetLastUse()) oldest = it;
  }
  if (oldest != helpers_.end()) helpers_.erase(oldest);
}

}  // namespace Velmora::Mosk::DAL::Helpers
