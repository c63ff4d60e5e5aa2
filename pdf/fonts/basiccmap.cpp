#include "pdf/fonts/basiccmap.h"

#include <algorithm>

#include "pdf/io/file.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/library/startup.h"

namespace Velmora::Mosk::DAL::Helpers {

BasicCMap::~BasicCMap() = default;

const CSRange* BasicCMap::FindCodeSpace(std::string_view bytes) const {
  const std::uint32_t i = codeSpaceIndex_.Find(codeSpace_, bytes);
  return i == kNoEntry ? nullptr : &codeSpace_[i];
}

CMapTextReader::CMapTextReader(IO::InputStreamPtr stream, std::int64_t start)
    : reader_(std::move(stream), nullptr, COS::ReaderWriter::kDefaultVersion, false) {
  if (start > 0) reader_.SetReadPos(start);
}

COS::ObjectPtr CMapTextReader::Next() { return reader_.ReadObject(false, false); }

void ReadCodeSpaceSection(CMapTextReader& reader, CMapVector<CSRange>& ranges) {
  for (;;) {
    COS::ObjectPtr a = reader.Next();
    if (TextOf(*a) == "endcodespacerange") return;
    COS::ObjectPtr b = reader.Next();
    // Ends of different lengths end the section; the main loop skips what is left of it.
    if (a->GetText().size() != b->GetText().size()) return;
    const std::string_view low = TextOf(*a), high = TextOf(*b);
    // Writers put numeric intervals such as <02f5> <03db> here, whose later bytes are out
    // of order. Such a range only tells how long codes are, so it stands for the smallest
    // set of whole byte intervals holding every code between its ends: the bytes after the
    // first that differs take any value. The load goes on instead of losing the map.
    std::size_t first = 0;
    while (first < low.size() && low[first] == high[first]) ++first;
    bool ordered = true;
    for (std::size_t i = first; i < low.size(); ++i) {
      if (static_cast<unsigned char>(high[i]) < static_cast<unsigned char>(low[i])) ordered = false;
    }
    if (ordered || static_cast<unsigned char>(high[first]) < static_cast<unsigned char>(low[first])) {
      ranges.emplace_back(low, high);  // in order, or out of order as a number too: its own error
      continue;
    }
    String boxLow(low.data(), low.size()), boxHigh(high.data(), high.size());
    for (std::size_t i = first + 1; i < low.size(); ++i) {
      boxLow[i] = '\x00';
      boxHigh[i] = '\xFF';
    }
    ranges.emplace_back(std::string_view(boxLow.data(), boxLow.size()), std::string_view(boxHigh.data(), boxHigh.size()));
  }
}

IO::InputStreamPtr OpenPredefinedCMap(std::string_view name, const char* function) {
  String relative("CMaps/");
  relative.append(name.data(), name.size());
  for (const bool ask : {false, true}) {
    try {
      const String path = GetResourceFullPath(std::string_view(relative.data(), relative.size()), ask);
      return std::allocate_shared<IO::File>(Memory::Allocator<IO::File>(), std::string_view(path.data(), path.size()),
                                            false, true);
    } catch (const Error&) {
      // Not found or not readable: ask the handler next, or give up.
    }
  }
  throw Error(ERR_OBJECT_NOT_FOUND, function, __LINE__, 0, std::string(name));
}

void EnterCMapChain(CMapLoadChain& chain, std::string_view name, const char* function) {
  for (const String& n : chain.names) {
    if (std::string_view(n.data(), n.size()) == name) {
      throw Error(ERR_PDF_RESOURCE_DAMAGED, function, __LINE__, 0, "usecmap cycle through " + std::string(name));
    }
  }
  if (chain.names.size() >= static_cast<std::size_t>(Limits::kMaxCMapChainDepth)) {
    throw Error(ERR_PDF_RESOURCE_DAMAGED, function, __LINE__, Limits::kMaxCMapChainDepth,
                "CMap chain deeper than Limits::kMaxCMapChainDepth");
  }
  chain.names.emplace_back(name.data(), name.size());
}

IO::InputStreamPtr StreamOverString(const String& bytes) {
  return std::allocate_shared<IO::ConstStringBuffer>(Memory::Allocator<IO::ConstStringBuffer>(), &bytes);
}

void ThrowChainTooLong(const char* function, int line) {
  throw Error(ERR_PDF_RESOURCE_DAMAGED, function, line, Limits::kMaxCMapChainDepth,
              "CMap chain deeper than Limits::kMaxCMapChainDepth");
}

}  // namespace Velmora::Mosk::DAL::Helpers
