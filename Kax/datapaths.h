#pragma once
// Folders the build records for GetDataDirPath (the build writes their definitions).

namespace Velmora::Kax::BuildPaths {

// The installed data folder relative to the program's folder ("." when they are the same).
const char* InstalledDataFromProgram();
// The repository's data/ folder, which the set-up fills.
const char* RepositoryData();

}  // namespace Velmora::Kax::BuildPaths
