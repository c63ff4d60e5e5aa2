/*
 * Finds or makes the character maps of a document's fonts, keeping a separate cache for each kind
 * of map so that a repeated request gets the same object back. The calls on typed handles wrap
 * them in stream sources and pass them to the source-based calls, which walk UseCMap links from
 * child to parent and join the maps with SetUseCMap. A map enters its cache after its load has
 * succeeded, so a throw leaves no half-loaded entry. The encoding map has to exist before the
 * CID-to-Unicode map is chosen, because its registry and ordering are the last fallback there.
 */
#include "pdf/fonts/cmaps.h"

#include <algorithm>

#include "pdf/limits.h"
#include "pdf/typed/name.h"
#include "pdf/typed/resources/dictionarycidfont.h"
#include "pdf/typed/resources/dictionarycidsysteminfo.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryfontdescriptor.h"
#include "pdf/typed/resources/streamcmap.h"
#include "pdf/typed/resources/streamfonttounicode.h"

namespace Velmora::Mosk::DAL::Helpers {

namespace {

// The streams of one UseCMap chain seen so far.
class ChainGuard {
 public:
  // Keeps the pointer and not the text, so the name must outlive the guard; the callers pass
  // static constants.
  explicit ChainGuard(const char* function) : function_(function) {}
  // Must be called for a stream before its map is created. For a chain A, B, A the first two calls
  // store A and B, and the third finds A again and throws.
  void Enter(const CMapStreamPtr& stream) {
    const void* id = stream->GetIdentity();
    if (std::find(seen_.begin(), seen_.end(), id) != seen_.end()) {
      throw Error(ERR_PDF_RESOURCE_DAMAGED, function_, __LINE__, 0, "UseCMap cycle");
    }
    // With a limit of N the Nth stream still enters, since N - 1 are stored by then, and the next
    // one throws.
    if (seen_.size() >= static_cast<std::size_t>(Limits::kMaxCMapChainDepth)) {
      throw Error(ERR_PDF_RESOURCE_DAMAGED, function_, __LINE__, Limits::kMaxCMapChainDepth,
                  "CMap chain deeper than Limits::kMaxCMapChainDepth");
    }
    seen_.push_back(id);
  }

 private:
  const char* function_;
  // The addresses are compared and never followed. They stay distinct during a walk because the
  // caches of CMaps hold the streams already loaded.
  CMapVector<const void*> seen_;
};

}  // namespace

CMapStreamSource::~CMapStreamSource() = default;

// Both defaults load from plain text. UntypedCMapStream uses them as they are, while a typed
// stream overrides the overload for its own kind of map.
void CMapStreamSource::LoadInto(ToUnicodeCMap& cmap) { cmap.Load(GetData()); }

void CMapStreamSource::LoadInto(EncodingCMap& cmap) { cmap.Load(GetData()); }

TypedToUnicodeStream::TypedToUnicodeStream(Sarn::SwapablePtr<Sarn::Stream_Font_ToUnicode> stream)
    : stream_(std::move(stream)) {
  // The member is tested because the parameter has already been moved from.
  if (stream_.IsNull()) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::TypedToUnicodeStream::TypedToUnicodeStream",
                __LINE__);
  }
}

const String& TypedToUnicodeStream::GetData() { return stream_->Data; }

CMapStreamPtr TypedToUnicodeStream::GetUseCMapStream() {
  const Sarn::SwapablePtr<Sarn::Stream_Font_ToUnicode> parent = stream_->UseCMap;
  if (parent.IsNull()) return nullptr;
  return std::make_shared<TypedToUnicodeStream>(parent);
}

void TypedToUnicodeStream::LoadInto(ToUnicodeCMap& cmap) { cmap.Load(stream_); }

TypedCMapStream::TypedCMapStream(Sarn::SwapablePtr<Sarn::Stream_CMap> stream) : stream_(std::move(stream)) {
  if (stream_.IsNull()) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::TypedCMapStream::TypedCMapStream", __LINE__);
  }
}

const String& TypedCMapStream::GetData() { return stream_->Data; }

// The result is a string of its own, so it stays valid after the name object's handle is gone.
String TypedCMapStream::GetUseCMapName() {
  const Sarn::SwapablePtr<Sarn::Name> name = stream_->UseCMapName;
  return name.IsNull() ? String() : name->Value;
}

CMapStreamPtr TypedCMapStream::GetUseCMapStream() {
  const Sarn::SwapablePtr<Sarn::Stream_CMap> parent = stream_->UseCMapStream;
  if (parent.IsNull()) return nullptr;
  return std::make_shared<TypedCMapStream>(parent);
}

// Hands over the typed handle instead of the text, which lets EncodingCMap::Load lock the object
// in memory while it is parsed.
void TypedCMapStream::LoadInto(EncodingCMap& cmap) { cmap.Load(stream_); }

UntypedCMapStream::UntypedCMapStream(COS::ObjectPtr object, String decodedData, Resolver resolver)
    : object_(std::move(object)), data_(std::move(decodedData)), resolver_(std::move(resolver)) {}

// Gives null for a missing object and for one that has no dictionary to read.
COS::ObjectPtr UntypedCMapStream::UseCMap() const {
  if (!object_ || !(object_->IsStream() || object_->IsDictionary())) return nullptr;
  return object_->GetDictionary().Get("UseCMap");
}

String UntypedCMapStream::GetUseCMapName() {
  COS::ObjectPtr v = UseCMap();
  return v && v->IsName() ? v->GetText() : String();
}

CMapStreamPtr UntypedCMapStream::GetUseCMapStream() {
  COS::ObjectPtr v = UseCMap();
  // Names are left to GetUseCMapName, so the two getters never both give a parent. The resolver is
  // tested because calling an empty std::function throws.
  if (!v || v->IsName() || !resolver_) return nullptr;
  return resolver_(v);
}

std::shared_ptr<ToUnicodeCMap> CMaps::CreateToUnicodeCMap(const CMapStreamPtr& stream) {
  if (!stream) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::CMaps::CreateToUnicodeCMap", __LINE__);
  for (const StreamEntry& e : toUnicode_) {
    // Identities are compared, not source pointers, because the typed calls wrap the same object
    // in a new source each time. The cast holds because this cache is filled with ToUnicodeCMap
    // objects alone.
    if (e.stream->GetIdentity() == stream->GetIdentity()) return std::static_pointer_cast<ToUnicodeCMap>(e.cmap);
  }
  auto cmap = NewCMap<ToUnicodeCMap>();
  stream->LoadInto(*cmap);
  toUnicode_.push_back({stream, cmap});
  return cmap;
}

// Links the chain from the child upwards. For streams A, B and C it sets B as the parent of A,
// then C as the parent of B, and returns A.
std::shared_ptr<ToUnicodeCMap> CMaps::CreateToUnicodeCMaps(const CMapStreamPtr& toUnicode) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Helpers::CMaps::CreateToUnicodeCMaps";
  if (!toUnicode) return nullptr;
  try {
    // The guard works inside the try block, so a cycle or an overlong chain also ends as a null
    // result here. CreateEncodingCMaps has no such catch and lets the same errors out.
    ChainGuard guard(kFunction);
    guard.Enter(toUnicode);
    std::shared_ptr<ToUnicodeCMap> first = CreateToUnicodeCMap(toUnicode);
    std::shared_ptr<ToUnicodeCMap> current = first;
    for (CMapStreamPtr s = toUnicode->GetUseCMapStream(); s; s = s->GetUseCMapStream()) {
      // Entering before creating stops a loop before a map can be linked back to one of its own
      // children.
      guard.Enter(s);
      std::shared_ptr<ToUnicodeCMap> next = CreateToUnicodeCMap(s);
      current->SetUseCMap(next);
      current = std::move(next);
    }
    return first;
  } catch (const Error& e) {
    // A damaged map leaves the font without a ToUnicode map.
    if (e.GetCode() == ERR_PDF_RESOURCE_DAMAGED) return nullptr;
    throw;
  }
}

// Links no parent itself: usecmap operators in a predefined CMap's text are handled while
// LoadStandard parses it.
std::shared_ptr<EncodingCMap> CMaps::CreateEncodingCMap(std::string_view name) {
  if (name.empty()) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::CMaps::CreateEncodingCMap", __LINE__);
  for (const NameEntry& e : encodingNames_) {
    if (std::string_view(e.name.data(), e.name.size()) == name) return e.cmap;
  }
  auto cmap = NewCMap<EncodingCMap>();
  cmap->LoadStandard(name);
  // The entry needs its own copy of the name, as the caller's view may end with the call.
  encodingNames_.push_back({String(name.data(), name.size()), cmap});
  return cmap;
}

// Embedded maps are cached by stream identity, apart from the predefined ones, which are cached by
// name.
std::shared_ptr<EncodingCMap> CMaps::CreateEncodingCMap(const CMapStreamPtr& stream) {
  if (!stream) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::CMaps::CreateEncodingCMap", __LINE__);
  for (const StreamEntry& e : encodingStreams_) {
    if (e.stream->GetIdentity() == stream->GetIdentity()) return std::static_pointer_cast<EncodingCMap>(e.cmap);
  }
  auto cmap = NewCMap<EncodingCMap>();
  stream->LoadInto(*cmap);
  encodingStreams_.push_back({stream, cmap});
  return cmap;
}

// A name wins over a stream. For stream A with parent stream B, whose UseCMap is the name
// Identity-H, B becomes the parent of A, Identity-H the parent of B, and A is returned.
std::shared_ptr<EncodingCMap> CMaps::CreateEncodingCMaps(std::string_view encodingName,
                                                         const CMapStreamPtr& encodingStream) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Helpers::CMaps::CreateEncodingCMaps";
  if (!encodingName.empty()) return CreateEncodingCMap(encodingName);
  if (!encodingStream) throw Error(ERR_PDF_RESOURCE_DAMAGED, kFunction, __LINE__);
  ChainGuard guard(kFunction);
  guard.Enter(encodingStream);
  std::shared_ptr<EncodingCMap> first = CreateEncodingCMap(encodingStream);
  std::shared_ptr<EncodingCMap> current = first;
  CMapStreamPtr s = encodingStream;
  for (;;) {
    // Held in a local because the view passed on below points into it.
    const String name = s->GetUseCMapName();
    if (!name.empty()) {
      current->SetUseCMap(CreateEncodingCMap(std::string_view(name.data(), name.size())));
      // A predefined CMap brings its own parents along, so the walk over streams ends here.
      break;
    }
    s = s->GetUseCMapStream();
    if (!s) break;
    guard.Enter(s);
    std::shared_ptr<EncodingCMap> next = CreateEncodingCMap(s);
    current->SetUseCMap(next);
    current = std::move(next);
  }
  return first;
}

// Registry and ordering must both match, so Adobe with Japan1 and Adobe with Korea1 are two
// entries. A collection whose load throws is not remembered and is tried again on the next
// request.
std::shared_ptr<CIDToUnicodeCMap> CMaps::CreateCIDToUnicodeCMap(std::string_view registry, std::string_view ordering) {
  if (registry.empty() || ordering.empty()) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::CMaps::CreateCIDToUnicodeCMap", __LINE__);
  }
  for (const CollectionEntry& e : cidToUnicode_) {
    if (std::string_view(e.registry.data(), e.registry.size()) == registry &&
        std::string_view(e.ordering.data(), e.ordering.size()) == ordering) {
      return e.cmap;
    }
  }
  auto cmap = NewCMap<CIDToUnicodeCMap>();
  cmap->LoadStandard(registry, ordering);
  cidToUnicode_.push_back({String(registry.data(), registry.size()), String(ordering.data(), ordering.size()), cmap});
  return cmap;
}

// Tries up to three collections in order: the font's own, the one for its language, the encoding
// CMap's. ERR_OBJECT_NOT_FOUND moves on to the next, while other errors of the first two tries go
// to the caller.
std::shared_ptr<CIDToUnicodeCMap> CMaps::CreateCIDToUnicodeCMaps(const CIDFontCollection& font,
                                                                 const std::shared_ptr<EncodingCMap>& encoding) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Helpers::CMaps::CreateCIDToUnicodeCMaps";
  if (!encoding) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  if (!font.hasSystemInfo || font.registry.empty() || font.ordering.empty()) {
    throw Error(ERR_PDF_SYNTAX, kFunction, __LINE__);
  }
  auto view = [](const String& s) { return std::string_view(s.data(), s.size()); };
  try {
    return CreateCIDToUnicodeCMap(view(font.registry), view(font.ordering));
  } catch (const Error& e) {
    if (e.GetCode() != ERR_OBJECT_NOT_FOUND) throw;
  }
  if (font.hasLang) {
    std::string_view registry, ordering;
    // Tags are compared whole, so just these three values pick a collection.
    if (font.lang == "ja") {
      registry = "Adobe";
      ordering = "Japan1";
    } else if (font.lang == "ko-KP" || font.lang == "ko-KR") {
      registry = "Adobe";
      ordering = "Korea1";
    }
    // Another language goes on to the encoding CMap's collection.
    if (!registry.empty()) {
      try {
        return CreateCIDToUnicodeCMap(registry, ordering);
      } catch (const Error& e) {
        if (e.GetCode() != ERR_OBJECT_NOT_FOUND) throw;
      }
    }
  }
  try {
    return CreateCIDToUnicodeCMap(view(encoding->GetRegistry()), view(encoding->GetOrdering()));
  } catch (const Error& e) {
    // An encoding CMap without a collection has no map either.
    if (e.GetCode() != ERR_OBJECT_NOT_FOUND && e.GetCode() != ERR_WRONG_PARAM) throw;
  }
  // Null is a normal result and callers must expect it: no collection tried had a map.
  return nullptr;
}

// Makes this one map and does not follow its UseCMap entry; CreateToUnicodeCMaps links the whole
// chain.
std::shared_ptr<ToUnicodeCMap> CMaps::CreateToUnicodeCMap(
    const Sarn::SwapablePtr<Sarn::Stream_Font_ToUnicode>& stream) {
  if (stream.IsNull()) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::CMaps::CreateToUnicodeCMap", __LINE__);
  }
  return CreateToUnicodeCMap(std::make_shared<TypedToUnicodeStream>(stream));
}

std::shared_ptr<EncodingCMap> CMaps::CreateEncodingCMap(const Sarn::SwapablePtr<Sarn::Stream_CMap>& stream) {
  if (stream.IsNull()) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::CMaps::CreateEncodingCMap", __LINE__);
  }
  return CreateEncodingCMap(std::make_shared<TypedCMapStream>(stream));
}

std::shared_ptr<ToUnicodeCMap> CMaps::CreateToUnicodeCMaps(
    const Sarn::SwapablePtr<Sarn::Dictionary_Font>& font) {
  if (font.IsNull()) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::CMaps::CreateToUnicodeCMaps", __LINE__);
  }
  const Sarn::SwapablePtr<Sarn::Stream_Font_ToUnicode> toUnicode = font->ToUnicode;
  // A font without the entry is an ordinary case and gives null, unlike an empty font handle,
  // which throws.
  if (toUnicode.IsNull()) return nullptr;
  return CreateToUnicodeCMaps(std::make_shared<TypedToUnicodeStream>(toUnicode));
}

std::shared_ptr<EncodingCMap> CMaps::CreateEncodingCMaps(
    const Sarn::SwapablePtr<Sarn::Dictionary_Font>& font) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Helpers::CMaps::CreateEncodingCMaps";
  // The null test comes first so that FontType is not read through an empty handle.
  if (font.IsNull() || font->FontType != Sarn::Dictionary_Font::kType0) {
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  }
  const String name = font->EncodingName;
  // The copied name keeps the view valid while the CMap loads. Exactly one of the two sources is
  // passed on, here the name and below the stream.
  if (!name.empty()) return CreateEncodingCMaps(std::string_view(name.data(), name.size()), nullptr);
  const Sarn::SwapablePtr<Sarn::Stream_CMap> stream = font->EncodingCMap;
  if (stream.IsNull()) throw Error(ERR_PDF_RESOURCE_DAMAGED, kFunction, __LINE__);
  return CreateEncodingCMaps(std::string_view(), std::make_shared<TypedCMapStream>(stream));
}

std::shared_ptr<CIDToUnicodeCMap> CMaps::CreateCIDToUnicodeCMaps(
    const Sarn::SwapablePtr<Sarn::Dictionary_Font>& font, const std::shared_ptr<EncodingCMap>& encoding) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Helpers::CMaps::CreateCIDToUnicodeCMaps";
  if (font.IsNull() || !encoding || font->FontType != Sarn::Dictionary_Font::kType0) {
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  }
  // The test for an empty list must come before front(), which needs an element.
  if (font->DescendantFonts.empty() || font->DescendantFonts.front().IsNull()) {
    throw Error(ERR_PDF_SYNTAX, kFunction, __LINE__, 0, "Type 0 font without a descendant font");
  }
  // Handles, not references into the font: reading the descendant may load other objects.
  const Sarn::SwapablePtr<Sarn::Dictionary_CID_Font> descendant = font->DescendantFonts.front();
  // Gathers copies of the values the shared overload needs. Without CIDSystemInfo the flag stays
  // false and that overload throws ERR_PDF_SYNTAX; without a descriptor or Lang it skips the
  // language step.
  CIDFontCollection collection;
  const Sarn::SwapablePtr<Sarn::Dictionary_CID_SystemInfo> info = descendant->CIDSystemInfo;
  if (info.IsNotNull()) {
    collection.hasSystemInfo = true;
    collection.registry = info->Registry;
    collection.ordering = info->Ordering;
  }
  const Sarn::SwapablePtr<Sarn::Dictionary_FontDescriptor> descriptor = descendant->FontDescriptor;
  if (descriptor.IsNotNull()) {
    const Sarn::SwapablePtr<Sarn::Name> lang = descriptor->Lang;
    if (lang.IsNotNull()) {
      collection.hasLang = true;
      collection.lang = lang->Value;
    }
  }
  return CreateCIDToUnicodeCMaps(collection, encoding);
}

}  // namespace Velmora::Mosk::DAL::Helpers
