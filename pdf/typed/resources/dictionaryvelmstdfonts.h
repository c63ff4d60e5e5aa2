#pragma once
// Stand-in until the typed class is written (see pdf/typed/standin.h).
#include "pdf/typed/standin.h"

SARN_STAND_IN(Dictionary_VelmStdFonts, StandInDictionary, kPlainLoader, TypeIs(document, value, "VelmStdFonts"))
