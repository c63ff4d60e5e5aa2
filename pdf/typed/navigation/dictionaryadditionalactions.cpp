#include "pdf/typed/navigation/dictionaryadditionalactions.h"

#include "pdf/typed/customkey.h"

namespace Velmora::Mosk::Sarn {

// Written in this order whatever the order read: annotation, page, field, catalog. A direct
// action that fails to build is carried as read, so one bad trigger leaves the others.
SARN_DEFINE_TYPED(Dictionary_AdditionalActions,
                  TolerantKey<&Self::E>("E"), TolerantKey<&Self::X>("X"), TolerantKey<&Self::D>("D"),
                  TolerantKey<&Self::U>("U"), TolerantKey<&Self::Fo>("Fo"), TolerantKey<&Self::Bl>("Bl"),
                  TolerantKey<&Self::PO>("PO"), TolerantKey<&Self::PC>("PC"), TolerantKey<&Self::PV>("PV"),
                  TolerantKey<&Self::PI>("PI"),
                  TolerantKey<&Self::O>("O"), TolerantKey<&Self::C>("C"),
                  TolerantKey<&Self::K>("K"), TolerantKey<&Self::F>("F"), TolerantKey<&Self::V>("V"),
                  TolerantKey<&Self::WC>("WC"), TolerantKey<&Self::WS>("WS"), TolerantKey<&Self::DS>("DS"),
                  TolerantKey<&Self::WP>("WP"), TolerantKey<&Self::DP>("DP"))

}  // namespace Velmora::Mosk::Sarn
