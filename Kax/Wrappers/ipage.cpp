#include "Kax/Wrappers/ipage.h"
