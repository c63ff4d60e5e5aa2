#pragma once
// Where this platform keeps per-user data, temporary files and run-time state.
#include <filesystem>
#include <string>

namespace Velmora::Platform {

// $XDG_DATA_HOME, or ~/.local/share.
std::filesystem::path UserDataHome();

// The per-user data folder of the program: UserDataHome()/"Velmora Inc"/"Qelt"/"7.0".
std::filesystem::path ProgramDataFolder();

// $XDG_CACHE_HOME, or ~/.cache.
std::filesystem::path UserCacheHome();

// The per-user cache folder of the program: UserCacheHome()/"Velmora Inc"/"Qelt"/"7.0". What
// it holds can be rebuilt at any time.
std::filesystem::path ProgramCacheFolder();

// $TMPDIR when it names a folder, else /tmp.
std::filesystem::path SystemTempFolder();

// A folder only the current user can reach, for temporary files of every layer:
// $XDG_RUNTIME_DIR when set and usable, else "quarlin-<uid>" under SystemTempFolder().
// The folder is created with mode 0700 when missing; an existing one must be a real
// folder (not a link) owned by this user, and is narrowed to 0700. Throws
// std::system_error when no such folder can be had.
std::filesystem::path PrivateTempRoot();

// Creates (0700) or checks the folder `path` as PrivateTempRoot() does for its own.
void EnsurePrivateFolder(const std::filesystem::path& path);

// The folder holding the running program (from /proc/self/exe).
std::filesystem::path ProgramFolder();

}  // namespace Velmora::Platform
