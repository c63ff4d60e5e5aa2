#pragma once
// Stand-in until the typed class is written (see pdf/typed/standin.h).
#include "pdf/typed/standin.h"

SARN_STAND_IN(Stream_XObject_Image, StandInStream, kPlainLoader, IsXObject(document, value, "Image"))
