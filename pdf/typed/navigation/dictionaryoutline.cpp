/*
 * Reads and writes the outline root and its items through one key table. Saving an item can lead
 * back into SaveSerialize for the items it holds directly, so that method counts its own nesting
 * on each thread.
 */
#include "pdf/typed/navigation/dictionaryoutline.h"

#include "pdf/error.h"
#include "pdf/typed/customkey.h"
#include "pdf/limits.h"

namespace Velmora::Mosk::Sarn {

// Dest has one entry for each form it may take, each filling its own member.
SARN_KEY_TABLE(Dictionary_Outline,
               Key<&Self::Type>("Type"),
               Key<&Self::First>("First"),
               Key<&Self::Last>("Last"),
               Key<&Self::Count>("Count"),
               TolerantKey<&Self::Title>("Title"),
               Key<&Self::Parent>("Parent"),
               Key<&Self::Prev>("Prev"),
               Key<&Self::Next>("Next"),
               Key<&Self::Dest_Destination>("Dest", kCheck),
               Key<&Self::Dest_Name>("Dest", kCheck),
               Key<&Self::Dest_ByteString>("Dest", kCheck),
               TolerantKey<&Self::A>("A"),
               Key<&Self::C>("C"),
               Key<&Self::F>("F"))

Dictionary_Outline::Dictionary_Outline(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  ReadTable(document, value, GetKeyTable());
}

COS::ObjectPtr Dictionary_Outline::SaveSerialize() const {
  // Direct items are written inside their holder; items linked to each other directly
  // (never made indirect) would nest without end.
  static thread_local int depth = 0;
  // Tested before the increment: the outermost call sees 0, so kMaxNestingDepth calls may be open
  // at once and the next one throws, leaving the count unchanged.
  if (depth >= Limits::kMaxNestingDepth)
    throw Error(ERR_INCONSISTENCY, "Velmora::Mosk::Sarn::Dictionary_Outline::SaveSerialize", __LINE__, 0,
                "direct outline items nested deeper than Limits::kMaxNestingDepth");
  // The destructor lowers the count even when WriteTable throws, so a failed save does not use up
  // depth for later saves on this thread.
  struct Nest {
    Nest() { ++depth; }
    ~Nest() { --depth; }
  } nest;
  return WriteTable(GetKeyTable());
}

bool Dictionary_Outline::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return AcceptsTable(document, value, GetKeyTable());
}

}  // namespace Velmora::Mosk::Sarn
