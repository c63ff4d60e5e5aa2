/*
 * Maps a clip's media type to a file extension by a single lookup in a constant table.
 */
#include "Kax/mediatypes.h"

#include <QMap>

namespace Velmora::Kax {

namespace {

// Filled before main runs and only read afterwards, so readers on any thread need no lock.
const QMap<QString, QString> kMediaTypeExtensions = {
    {QStringLiteral("video/avi"), QStringLiteral("avi")},
    {QStringLiteral("video/mpeg"), QStringLiteral("mpeg")},
    {QStringLiteral("video/x-ms-asf"), QStringLiteral("asf")},
    {QStringLiteral("video/x-ms-wmv"), QStringLiteral("wmv")},
    {QStringLiteral("video/mp4"), QStringLiteral("mp4")},
    {QStringLiteral("video/ogg"), QStringLiteral("ogg")},
    {QStringLiteral("video/x-matroska"), QStringLiteral("mkv")},
    {QStringLiteral("video/x-flv"), QStringLiteral("flv")},
    {QStringLiteral("video/quicktime"), QStringLiteral("mov")},
    {QStringLiteral("audio/x-aiff"), QStringLiteral("aiff")},
    {QStringLiteral("audio/aiff"), QStringLiteral("aiff")},
    {QStringLiteral("audio/wav"), QStringLiteral("wav")},
    {QStringLiteral("audio/mpeg3"), QStringLiteral("mp3")},
    {QStringLiteral("audio/midi"), QStringLiteral("midi")},
    {QStringLiteral("audio/mp4"), QStringLiteral("mp4a")},
};

}  // namespace

// A missing key yields a default-constructed QString, so no separate check is needed. Both
// "audio/aiff" and "audio/x-aiff" give "aiff". The table is built during static initialisation, so
// initialisers of globals in other source files must not call this.
QString GetExtensionForMediaType(const QString& mediaType) { return kMediaTypeExtensions.value(mediaType); }

}  // namespace Velmora::Kax
