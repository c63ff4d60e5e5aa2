/*
 * Reads and writes a movie dictionary. Poster is listed twice with kCheck, so one key can fill
 * either the flag or the stream.
 */
#include "pdf/typed/navigation/dictionarymovie.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Movie,
                  Key<&Self::F>("F"),
                  Key<&Self::Rotate>("Rotate"),
                  Key<&Self::Poster_Boolean>("Poster", kCheck),
                  Key<&Self::Poster_Stream>("Poster", kCheck))

}  // namespace Velmora::Mosk::Sarn
