/*
 * Ties each configuration key to its typed member. /Intent has two rows, both with kCheck, because
 * a name and an array of names go to different members of the class.
 */
#include "pdf/typed/structure/dictionaryocconfiguration.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_OC_Configuration, Key<&Self::Name>("Name"), Key<&Self::Creator>("Creator"),
                  Key<&Self::BaseState>("BaseState"), Key<&Self::ON>("ON"), Key<&Self::OFF>("OFF"),
                  Key<&Self::Intent_Name>("Intent", kCheck), Key<&Self::Intent_Array>("Intent", kCheck),
                  Key<&Self::AS>("AS"), Key<&Self::Order>("Order"), Key<&Self::ListMode>("ListMode"),
                  Key<&Self::RBGroups>("RBGroups"), Key<&Self::Locked>("Locked"))

}  // namespace Velmora::Mosk::Sarn
