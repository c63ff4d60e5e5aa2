#pragma once
// The temporary folder the typed layer is started with by the fixtures of corpus checks.
// A store that a check shares with the other checks of the same file (SharedStore of
// typedoracles.h) holds a start of its own and so keeps the layer started after the
// check's fixture has stopped it; the layer keeps the folder of the start that came first.
// A fixture's scratch folder is removed with the fixture, and the saves and swaps of the
// file's next checks would then fail: this folder stays.
#include <filesystem>
#include <string>

namespace Velmora::Mosk::Sarn::Testing {

inline std::string LastingLayerFolder() {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quarlin-typedstore";
  std::filesystem::create_directories(folder);
  return folder.string() + "/";
}

}  // namespace Velmora::Mosk::Sarn::Testing
