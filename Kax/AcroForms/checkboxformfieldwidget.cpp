#include "Kax/AcroForms/checkboxformfieldwidget.h"
