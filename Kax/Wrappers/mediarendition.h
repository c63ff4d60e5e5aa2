#pragma once
// The renditions a rendition action plays, over the PDF library's renditions: a media
// rendition, which holds a media clip, and a selector rendition, offered only by its kind.
#include <QObject>
#include <memory>

namespace Velmora::Mosk::DAL {
class MediaRendition;
class Rendition;
class SelectorRendition;
}  // namespace Velmora::Mosk::DAL

namespace Velmora::Kax {

class MediaClip;

class Rendition : public QObject {
  Q_OBJECT

 public:
  Rendition(std::shared_ptr<Mosk::DAL::Rendition> rendition, QObject* document, QObject* parent);

  // 1 a media rendition, 2 a selector rendition.
  virtual int GetType() const = 0;

 protected:
  QObject* document_;
  std::shared_ptr<Mosk::DAL::Rendition> rendition_;
};

class MediaRendition : public Rendition {
 public:
  MediaRendition(std::shared_ptr<Mosk::DAL::MediaRendition> rendition, QObject* document, QObject* parent);

  int GetType() const override { return 1; }
  // A new wrapper of the rendition's clip (clip data or a clip section), a Qt child of this
  // rendition; null when there is none or on failure (logged).
  MediaClip* GetMediaClip();

 private:
  std::shared_ptr<Mosk::DAL::MediaRendition> media_;
};

class SelectorRendition : public Rendition {
  Q_OBJECT

 public:
  SelectorRendition(std::shared_ptr<Mosk::DAL::SelectorRendition> rendition, QObject* document,
                    QObject* parent);

  int GetType() const override { return 2; }

 private:
  std::shared_ptr<Mosk::DAL::SelectorRendition> selector_;
};

}  // namespace Velmora::Kax
