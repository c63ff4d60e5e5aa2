#pragma once
// The frame every OpenDocument package of the writers shares: the media type as the first
// entry, stored uncompressed so that readers find it at a fixed offset, and the manifest,
// written last, naming the package root and exactly the entries written before it.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/archive.h"

namespace Velmora::Tolk {

// A package entry for the manifest: its path in the package and its media type.
using OdfManifestEntry = std::pair<std::string, std::string>;

// Writes the "mimetype" entry, stored, holding `mediaType`.
void OdfWriteMimeType(ArchiveHandle archive, std::string_view mediaType);

// The text of "META-INF/manifest.xml": the root "/" with `mediaType`, then every entry in order.
std::string OdfManifestText(std::string_view mediaType, const std::vector<OdfManifestEntry>& entries);
// Writes "META-INF/manifest.xml" with that text.
void OdfWriteManifest(ArchiveHandle archive, std::string_view mediaType,
                      const std::vector<OdfManifestEntry>& entries);

}  // namespace Velmora::Tolk
