/*
 * Maps the certificate constraints that have typed members; the URL is a string, its type a name.
 */
#include "pdf/typed/structure/dictionarycertificateseedvalue.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_CertificateSeedValue, Key<&Self::Type>("Type"), Key<&Self::URL>("URL"),
                  Key<&Self::URLType>("URLType"), Key<&Self::Ff>("Ff"))

}  // namespace Velmora::Mosk::Sarn
