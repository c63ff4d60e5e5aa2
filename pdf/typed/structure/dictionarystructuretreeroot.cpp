/*
 * Requires /Type StructTreeRoot and maps the root's keys; /K has one row for a single element and
 * one for an array.
 */
#include "pdf/typed/structure/dictionarystructuretreeroot.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_StructureTreeRoot, Fixed("Type", "StructTreeRoot", kStrict | kRequired),
                  Key<&Self::K_Element>("K", kCheck), Key<&Self::K_Array>("K", kCheck),
                  Key<&Self::ParentTreeNextKey>("ParentTreeNextKey"), Key<&Self::ClassMap>("ClassMap"))

}  // namespace Velmora::Mosk::Sarn
