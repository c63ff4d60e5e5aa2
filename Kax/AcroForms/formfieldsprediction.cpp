#include "Kax/AcroForms/formfieldsprediction.h"
