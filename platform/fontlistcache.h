#pragma once
// The per-user cache behind LoadSystemFontList (installedfonts.h): the pieces the two sources
// share, and what tests need to watch it work.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/installedfonts.h"

namespace Velmora::Platform::FontListCache {

// fontconfig's answer and the files and folders it was read from.
struct FontconfigAnswer {
  SystemFontList list;
  std::vector<std::string> configFiles;    // the configuration files and folders it parsed
  std::vector<std::string> configFolders;  // the configuration folders it walked (conf.d)
};

// Starts fontconfig when it has not been started yet, and asks it (installedfonts.cpp).
FontconfigAnswer AskFontconfig();

// The cache file of this program, in the cache folder (QUARLIN_FONT_CACHE_DIR or
// ProgramCacheFolder()); empty when QUARLIN_FONT_CACHE turns the cache off. One file per
// program name, as fontconfig's rules may test the program's name.
std::filesystem::path CacheFile();

// How many times this process has loaded fontconfig's configuration.
std::uint64_t FontconfigStarts();

// Drops the process's fontconfig configuration, so that the next question loads it again
// from the environment as it is now. For tests, which change the environment; never while
// another thread asks fontconfig.
void RestartFontconfigForTesting();

}  // namespace Velmora::Platform::FontListCache
