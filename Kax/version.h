#pragma once
// The program's name and version as the log, the folders and the settings write them.

namespace Velmora::Kax {

inline constexpr char kOrganizationName[] = "Velmora Inc.";
inline constexpr char kApplicationName[] = "Quarlin Vavivavizozo";
inline constexpr int kVersionMajor = 7;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionBuild = 43;

}  // namespace Velmora::Kax
