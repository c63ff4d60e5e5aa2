// Opening a whole file from memory in lenient mode (a damaged cross-reference rebuilt from the
// bytes), then reading every object and decoding every stream through its filter chain, as a
// viewer does. Encrypted files are opened with the empty password. Inputs of odd length keep
// decoded object streams in temporary files, as the library does by default.
#include <memory>

#include "fuzz/fuzzsupport.h"
#include "pdf/cos/document.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/io/membuffer.h"

using namespace Velmora::Mosk;

namespace {

// Objects read from one input at most, so that a table of millions of entries stays quick.
constexpr std::size_t kMaxObjects = 20000;

void Walk(COS::Document& document) {
  COS::Document::ObjectIdList ids;
  document.GetIndirectObjectList(ids);
  std::size_t read = 0;
  for (const auto& id : ids) {
    if (++read > kMaxObjects) break;
    COS::ObjectPtr object;
    if (!Fuzz::Tolerate([&] {
          object = document.ReadIndirectObjectOrDefault(static_cast<std::int64_t>(id.first), id.second);
        })) {
      continue;
    }
    if (object && object->IsStream()) Fuzz::Tolerate([&] { document.DecodeIndirectObject(*object); });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzz::StartFileLayer();
  if (size == 0) return 0;
  COS::DocumentOptions options;
  options.cacheObjectStreams = (size & 1) != 0;
  {
    auto stream = std::make_shared<IO::ConstMemBuffer>(data, size);
    auto handler = std::make_shared<COS::StandardSecurityHandler>(String());
    std::unique_ptr<COS::Document> document;
    if (Fuzz::Tolerate(
            [&] { document = std::make_unique<COS::Document>(options, stream, false, handler, 0); })) {
      Walk(*document);
    }
  }
  // Every way out of a file structure gives its document identifier back.
  const std::uint32_t id = COS::GetDocumentID();
  COS::ReleaseDocumentID(id);
  Fuzz::Require(id == 1, "no document identifier is held after the file structure is gone");
  return 0;
}
