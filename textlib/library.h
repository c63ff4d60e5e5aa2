#pragma once
// Start-up, shut-down and identification of the text library.
#include "textlib/error.h"

namespace Velmora::Fenn {

// "Velmora Inc Text Document Library 1.0.16", written into the application's log header.
const char* GetVersionString();

// Reference-counted; these only count: fonts are collected on first use. Neither throws:
// failures come back as the record, an empty record meaning success.
Error Initialize();
// A shut-down without a matching start-up answers ERR_NOT_INITIALIZED and keeps the count at 0.
Error UnInitialize();

}  // namespace Velmora::Fenn
