#pragma once
// Stand-in until the typed class is written (see pdf/typed/standin.h).
#include "pdf/typed/standin.h"

SARN_STAND_IN(Stream_Metadata, StandInStream, kPlainLoader, TypeIs(document, value, "Metadata") && NameIs(document, value, "Subtype", "XML", false))
