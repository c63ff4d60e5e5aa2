#pragma once
// What the three kinds of CMap share: the code space, the CIDSystemInfo, the reading of CMap
// text (one object at a time with the object reader), and the loading of a predefined CMap
// by name from the "CMaps" data folder or from the texts built in.
//
// usecmap chains are bounded: a CMap that builds on itself, directly or through others, or a
// chain longer than Limits::kMaxCMapChainDepth, fails to load with ERR_PDF_RESOURCE_DAMAGED.
// Lookups walk the parents in a loop under the same bound.
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

#include "pdf/cos/object.h"
#include "pdf/cos/readerwriter.h"
#include "pdf/fonts/cmapentries.h"
#include "pdf/fonts/cmapindex.h"
#include "pdf/io/inputstream.h"
#include "pdf/memory.h"
#include "pdf/string.h"

namespace Velmora::Mosk::DAL::Helpers {

// The names of the predefined CMaps being loaded, outermost first, while usecmap is followed.
struct CMapLoadChain {
  CMapVector<String> names;
};

class BasicCMap : public Memory::MemCountable {
 public:
  BasicCMap() = default;
  BasicCMap(const BasicCMap&) = delete;
  BasicCMap& operator=(const BasicCMap&) = delete;
  virtual ~BasicCMap();

  const CMapVector<CSRange>& GetCodeSpaceRanges() const { return codeSpace_; }
  const String& GetRegistry() const { return registry_; }
  const String& GetOrdering() const { return ordering_; }
  std::int32_t GetSupplement() const { return supplement_; }

 protected:
  // The first code space range that contains `bytes`, or null.
  const CSRange* FindCodeSpace(std::string_view bytes) const;
  void ClearCodeSpace() { codeSpace_.clear(); }
  void IndexCodeSpace() { codeSpaceIndex_.Build(codeSpace_); }

  CMapVector<CSRange> codeSpace_;
  String registry_;
  String ordering_;
  std::int32_t supplement_ = 0;

 private:
  RangeIndex<CSRange> codeSpaceIndex_;
};

// Reads CMap text one object at a time.
class CMapTextReader {
 public:
  // Reads `stream` from `start`.
  CMapTextReader(IO::InputStreamPtr stream, std::int64_t start);
  // The next object; ERR_OBJECT_NOT_FOUND at the end of the data.
  COS::ObjectPtr Next();

 private:
  COS::ReaderWriter reader_;
};

// The text of an object as the CMap grammar compares it, whatever its kind.
inline std::string_view TextOf(const COS::Object& object) {
  return std::string_view(object.GetText().data(), object.GetText().size());
}

// Reads a code space section after "begincodespacerange" into `ranges`.
void ReadCodeSpaceSection(CMapTextReader& reader, CMapVector<CSRange>& ranges);

// A new CMap on the counting allocator.
template <class CMap>
std::shared_ptr<CMap> NewCMap() {
  return std::allocate_shared<CMap>(Memory::Allocator<CMap>());
}

// The parents that a usecmap in one CMap text names: Use(name) loads the predefined CMap
// `name` into `chain` the first time, reuses it when the text names it again, and makes it
// the parent of `child`.
template <class CMap>
class UseCMapParents {
 public:
  UseCMapParents(CMap& child, CMapLoadChain& chain) : child_(child), chain_(chain) {}

  void Use(std::string_view name) {
    const String key(name.data(), name.size());
    auto it = parents_.find(key);
    if (it == parents_.end()) {
      auto parent = NewCMap<CMap>();
      parent->LoadStandard(name, chain_);
      it = parents_.emplace(key, std::move(parent)).first;
    }
    child_.SetUseCMap(it->second);
  }

 private:
  CMap& child_;
  CMapLoadChain& chain_;
  std::map<String, std::shared_ptr<CMap>> parents_;
};

// Opens the predefined CMap `name` (already in UTF-8): first without, then with asking the
// missing-resource handler. ERR_OBJECT_NOT_FOUND when neither finds and opens it.
IO::InputStreamPtr OpenPredefinedCMap(std::string_view name, const char* function);

// The checks before a predefined CMap `name` joins `chain`: a repeat or a chain past
// Limits::kMaxCMapChainDepth is ERR_PDF_RESOURCE_DAMAGED naming `function`.
void EnterCMapChain(CMapLoadChain& chain, std::string_view name, const char* function);

// The checks before `parent` becomes the usecmap parent of `child`: the chain from `parent`
// must not reach `child` and must stay within Limits::kMaxCMapChainDepth with it
// (ERR_PDF_RESOURCE_DAMAGED naming `function`).
template <class CMap>
void CheckUseCMap(const CMap* child, const CMap* parent, const char* function);

// A Load(stream) that turns the bytes of one library string into a stream.
IO::InputStreamPtr StreamOverString(const String& bytes);

// Throws ERR_PDF_RESOURCE_DAMAGED naming `function` for a parent chain that is too long
// (only reachable when a chain was assembled by hand).
[[noreturn]] void ThrowChainTooLong(const char* function, int line);

}  // namespace Velmora::Mosk::DAL::Helpers

#include "pdf/fonts/basiccmap_impl.h"
