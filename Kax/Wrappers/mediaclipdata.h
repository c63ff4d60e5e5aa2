#pragma once
// The media clips a media rendition plays, over the PDF library's clips: clip data, which
// names or embeds the media file, and a clip section, offered only by its kind. Every library
// call is made under the lock of the document the clip was taken from; failures are logged and
// give the empty result.
#include <QObject>
#include <QString>
#include <memory>

namespace Velmora::Mosk::DAL {
class MediaClip;
class MediaClipData;
class MediaClipSection;
}  // namespace Velmora::Mosk::DAL

namespace Velmora::Kax {

class MediaClip : public QObject {
  Q_OBJECT

 public:
  MediaClip(std::shared_ptr<Mosk::DAL::MediaClip> clip, QObject* document, QObject* parent);

  // 0 a plain clip, 1 clip data, 2 a clip section.
  virtual int GetType() const { return 0; }

 protected:
  QObject* document_;
  std::shared_ptr<Mosk::DAL::MediaClip> clip_;
};

class MediaClipData : public MediaClip {
  Q_OBJECT

 public:
  MediaClipData(std::shared_ptr<Mosk::DAL::MediaClipData> clip, QObject* document, QObject* parent);

  int GetType() const override { return 1; }
  // The clip's file name (data from the file: never a name to write or run), null on failure.
  QString GetFileName() const;
  // The clip's media type, null on failure.
  QString GetMimeData() const;
  // Writes the embedded media file to `path`: the library writes a new 0600 file beside it and
  // renames it over `path`. Nothing is written when the data is not embedded.
  void ExportEmbedFile(const QString& path) const;

 private:
  std::shared_ptr<Mosk::DAL::MediaClipData> data_;
};

class MediaClipSection : public MediaClip {
 public:
  MediaClipSection(std::shared_ptr<Mosk::DAL::MediaClipSection> clip, QObject* document, QObject* parent);

  int GetType() const override { return 2; }

 private:
  std::shared_ptr<Mosk::DAL::MediaClipSection> section_;
};

}  // namespace Velmora::Kax
