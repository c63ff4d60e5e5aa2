#include "Kax/ipage.h"
