/*
 * Lists the modelled keys of a 3D view, with its nested dictionaries held through typed pointers
 * to their own classes. Only U3DPath asks for kCheck, since its value may be a string or an array.
 */
#include "pdf/typed/navigation/dictionary3dview.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_3D_View,
                  Key<&Self::Type>("Type"),
                  Key<&Self::XN>("XN"),
                  Key<&Self::IN>("IN"),
                  Key<&Self::MS>("MS"),
                  Key<&Self::U3DPath>("U3DPath", kCheck),
                  Key<&Self::CO>("CO"),
                  Key<&Self::P>("P"),
                  Key<&Self::O>("O"),
                  Key<&Self::BG>("BG"),
                  Key<&Self::RM>("RM"),
                  Key<&Self::LS>("LS"),
                  Key<&Self::NR>("NR"))

}  // namespace Velmora::Mosk::Sarn
