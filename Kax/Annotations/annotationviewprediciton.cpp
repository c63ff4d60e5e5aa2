// The preview base is declared in its header; this source gives it its meta-object.
#include "Kax/Annotations/annotationviewprediciton.h"
