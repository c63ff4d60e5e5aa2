#pragma once
// The fonts installed on this system, as fontconfig knows them.
#include <optional>
#include <string>
#include <vector>

namespace Velmora::Platform {

struct InstalledFont {
  std::string family;  // English family name when the font has one ("Liberation Sans")
  std::string style;   // English style name ("Bold Italic"), may be empty
  std::string file;    // absolute path, UTF-8
  int index = 0;       // face index inside the file (TrueType collections, named instances)
};

// Every scalable face fontconfig lists, sorted by file and face index so that the order
// does not depend on fontconfig's cache layout. Throws std::runtime_error when fontconfig
// cannot be started.
std::vector<InstalledFont> ListInstalledFonts();

// The face fontconfig picks for `family` in the given style, as `fc-match "family:bold"`
// does. Empty when the pick is only the generic fallback (for example DejaVu Sans for a
// family fontconfig knows nothing of), or when the family is empty.
std::optional<InstalledFont> FindFontSubstitute(const std::string& family, bool bold, bool italic);

}  // namespace Velmora::Platform
