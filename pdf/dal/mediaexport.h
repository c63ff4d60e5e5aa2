#pragma once
// The file side of the annotation exports (file attachments, movies, sounds): the target
// is checked before anything is fetched or written, and the bytes reach it through a new
// file renamed over it, so that a failed export leaves an existing target as it was.
#include <string_view>

#include "pdf/string.h"

namespace Velmora::Mosk::DAL {

// ERR_FILE_OPEN (naming `function`, errno as secondary code, the path as description)
// when something exists at `path` (UTF-8) that cannot be opened for writing: a folder, a
// file without write permission. Nothing is written or truncated.
void CheckExportTarget(const Mosk::String& path, const char* function);

// `text` without the classic locale's white space (space, tab, LF, VT, FF, CR) at its ends,
// whatever the process locale: how icon names are read.
Mosk::String TrimClassicSpace(const Mosk::String& text);

}  // namespace Velmora::Mosk::DAL
