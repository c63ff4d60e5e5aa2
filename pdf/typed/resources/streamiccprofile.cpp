/*
 * Turns an ICC profile stream into typed members and back through one key table, which the
 * constructor, SaveSerialize and Accepts share. The default ranges are filled in after the table
 * read because they depend on N.
 */
#include "pdf/typed/resources/streamiccprofile.h"

#include "pdf/error.h"
#include "pdf/limits.h"

namespace Velmora::Mosk::Sarn {

SARN_KEY_TABLE(Stream_ICC_Profile, Key<&Self::N>("N", kStrict | kWriteAlways),
               Key<&Self::Alternate>("Alternate"), Key<&Self::Range>("Range"),
               Key<&Self::Metadata>("Metadata"))

Stream_ICC_Profile::Stream_ICC_Profile(ObjectStore* document, const COS::ObjectPtr& value)
    : StreamBase(document, value) {
  if (!value->GetDictionary().Contains("N"))
    throw Error(ERR_PDF_STRUCTURE, "Velmora::Mosk::Sarn::Stream_ICC_Profile::Stream_ICC_Profile", __LINE__);
  ReadTable(document, value, GetKeyTable());
  // The default ranges are only made for a count a colour can have, never sized by a
  // hostile N.
  if (!value->GetDictionary().Contains("Range") && N >= 1 && N <= Limits::kMaxColorComponents) {
    // Each pass adds one pair, so N = 3 gives 0 1 0 1 0 1, the 2 * N values CheckProfileBody later
    // looks for.
    for (std::int64_t i = 0; i < N; ++i) {
      Range.push_back(0);
      Range.push_back(1);
    }
  }
}

COS::ObjectPtr Stream_ICC_Profile::SaveSerialize() const { return WriteTable(GetKeyTable()); }

bool Stream_ICC_Profile::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return StreamBase::AcceptsTable(document, value, GetKeyTable());
}

}  // namespace Velmora::Mosk::Sarn
