#include "Kax/AcroForms/acroformsrenderjobinfo.h"
