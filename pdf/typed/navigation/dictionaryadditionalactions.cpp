#include "pdf/typed/navigation/dictionaryadditionalactions.h"

namespace Velmora::Mosk::Sarn {

// Written in this order whatever the order read: annotation, page, field, catalog.
SARN_DEFINE_TYPED(Dictionary_AdditionalActions,
                  Key<&Self::E>("E"), Key<&Self::X>("X"), Key<&Self::D>("D"), Key<&Self::U>("U"),
                  Key<&Self::Fo>("Fo"), Key<&Self::Bl>("Bl"), Key<&Self::PO>("PO"), Key<&Self::PC>("PC"),
                  Key<&Self::PV>("PV"), Key<&Self::PI>("PI"),
                  Key<&Self::O>("O"), Key<&Self::C>("C"),
                  Key<&Self::K>("K"), Key<&Self::F>("F"), Key<&Self::V>("V"),
                  Key<&Self::WC>("WC"), Key<&Self::WS>("WS"), Key<&Self::DS>("DS"), Key<&Self::WP>("WP"),
                  Key<&Self::DP>("DP"))

}  // namespace Velmora::Mosk::Sarn
