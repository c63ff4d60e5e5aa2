#pragma once
// The file extensions that fit the media types of clips exported for an external player.
#include <QString>

namespace Velmora::Kax {

// The extension (without the dot) for a media type, compared exactly, letter case included;
// an empty (null) text for a type the table does not list.
QString GetExtensionForMediaType(const QString& mediaType);

}  // namespace Velmora::Kax
