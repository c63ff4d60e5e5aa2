/*
 * Writes the two entries that frame an OpenDocument archive, each opened, filled and closed on the
 * caller's archive handle before anything else may be written to it.
 */
#include "engine/writers/odfpackage.h"

#include "engine/base/encoding.h"
#include "engine/writers/writertext.h"

namespace Velmora::Tolk {

void OdfWriteMimeType(ArchiveHandle archive, std::string_view mediaType) {
  ArchiveCurrentFileOpen(archive, u"mimetype", ArchiveCompression::Store);
  ArchiveWrite(std::string(mediaType), archive);
  ArchiveCurrentFileClose(archive);
}

std::string OdfManifestText(std::string_view mediaType, const std::vector<OdfManifestEntry>& entries) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">\n";
  // Takes the type before the path, the reverse of the order in OdfManifestEntry.
  const auto line = [&out](std::string_view type, std::string_view path) {
    out += "\t<manifest:file-entry manifest:media-type=\"";
    AppendXmlText(U8ToU16(type), out);
    out += "\" manifest:full-path=\"";
    AppendXmlText(U8ToU16(path), out);
    out += "\"/>\n";
  };
  // The root line comes from here, so callers leave "/" out of `entries`.
  line(mediaType, "/");
  for (const auto& [path, type] : entries) line(type, path);
  out += "</manifest:manifest>\n";
  return out;
}

void OdfWriteManifest(ArchiveHandle archive, std::string_view mediaType,
                      const std::vector<OdfManifestEntry>& entries) {
  // No compression is named, unlike for the media type, so the archive's default applies.
  ArchiveCurrentFileOpen(archive, u"META-INF/manifest.xml");
  ArchiveWrite(OdfManifestText(mediaType, entries), archive);
  ArchiveCurrentFileClose(archive);
}

}  // namespace Velmora::Tolk
