#include "pdf/content/contenteditor.h"
