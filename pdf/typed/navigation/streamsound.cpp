/*
 * Ties the sound's keys to members; Type has no member and comes from a fixed row, marked kStrict.
 */
#include "pdf/typed/navigation/streamsound.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Stream_Sound,
                  Fixed("Type", "Sound", kStrict),
                  Key<&Self::R>("R"),
                  Key<&Self::C>("C"),
                  Key<&Self::B>("B"),
                  Key<&Self::E>("E"),
                  Key<&Self::CO>("CO"))

}  // namespace Velmora::Mosk::Sarn
