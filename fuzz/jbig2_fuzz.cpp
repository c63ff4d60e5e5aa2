// JBIG2Decode of a page stream with a "JBIG2Globals" stream, both split from the input.
//
// Input: 16-bit length of the globals (0xFFFF: no globals entry), the globals, the page data.
#include "fuzz/fuzzsupport.h"
#include "pdf/cos/filters/jbig2.h"

using namespace Velmora::Mosk;

namespace {

// A document that holds only the globals stream, as object 5.
struct GlobalsDocument {
  COS::ObjectPtr globals;
  COS::ObjectPtr ReadIndirectObject(const COS::ObjectPtr& reference) const {
    return reference->GetObjectNumber() == 5 ? globals : COS::Object::NewNull();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzz::StartFileLayer();
  Fuzz::InputReader in(data, size);
  const std::uint16_t globalsLength = in.U16();
  GlobalsDocument document;
  COS::ObjectPtr params;
  if (globalsLength != 0xFFFF) {
    document.globals = COS::Object::NewStream(Fuzz::ToString(in.Take(globalsLength)));
    params = COS::Object::NewDictionary();
    params->GetDictionary().Set("JBIG2Globals", COS::Object::NewReference(5, 0));
  }
  const String original = Fuzz::ToString(in.Rest());

  String stream = original;
  if (!Fuzz::Tolerate([&] { COS::Filter::JBIG2Decode(stream, COS::Filter::DocPtr(&document), params); })) {
    Fuzz::Require(stream == original, "failed JBIG2Decode left its data unchanged");
  }
  return 0;
}
