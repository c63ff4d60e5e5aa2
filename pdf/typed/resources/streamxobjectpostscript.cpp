/*
 * Loads and writes PostScript XObjects: the constructor tests Type, then the key table checks
 * Subtype and reads Level1, and SaveSerialize writes through that same table.
 */
#include "pdf/typed/resources/streamxobjectpostscript.h"

#include "pdf/typed/customkey.h"
#include "pdf/typed/resources/xobjectsupport.h"

namespace Velmora::Mosk::Sarn {

// Type is tested by the constructor; the table requires Subtype PS.
SARN_KEY_TABLE(Stream_XObject_PostScript, ObjectKey<Self>("Type", XObjectSupport::kTypeCodec),
               Fixed("Subtype", "PS", kStrict | kRequired), Key<&Self::Level1>("Level1"))

Stream_XObject_PostScript::Stream_XObject_PostScript(ObjectStore* document, const COS::ObjectPtr& value)
    : StreamBase(document, value) {
  XObjectSupport::CheckType(document, value,
                            "Velmora::Mosk::Sarn::Stream_XObject_PostScript::Stream_XObject_PostScript");
  ReadTable(document, value, GetKeyTable());
}

COS::ObjectPtr Stream_XObject_PostScript::SaveSerialize() const { return WriteTable(GetKeyTable()); }

// The PS given here repeats the Subtype the table demands, so the two must change together or a
// stream could be accepted and then fail to load.
bool Stream_XObject_PostScript::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return XObjectSupport::Accepts(document, value, "PS", false);
}

}  // namespace Velmora::Mosk::Sarn
