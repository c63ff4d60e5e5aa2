/*
 * Decodes a stream's data into text on loading and encodes that text afresh on saving, with the
 * kept unmodelled entries added to the new stream's dictionary.
 */
#include "pdf/typed/textstream.h"

#include "pdf/error.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/pdfdocencoding.h"

namespace Velmora::Mosk::Sarn {

namespace {

const KeyTable& NoKeys() {
  static const KeyTable table("Velmora::Mosk::Sarn::TextStream", nullptr, 0);
  return table;
}

}  // namespace

TextStream::TextStream(ObjectStore* document, const COS::ObjectPtr& value) : StreamBase(document, value) {
  if (DecodeTextString(Data, Text) != TextDecodeResult::Ok) {
    throw Error(ERR_PDF_SYNTAX, "Velmora::Mosk::Sarn::TextStream::TextStream", __LINE__);
  }
  ReadTable(document, value, NoKeys());
}

COS::ObjectPtr TextStream::SaveSerialize() const {
  // The data comes from Text, not from Data, so a change to Data alone is not saved.
  COS::ObjectPtr out = COS::Object::NewStream(EncodeTextString(Text));
  unmodelled_.AppendTo(out->GetDictionary());
  return out;
}

}  // namespace Velmora::Mosk::Sarn
