#pragma once
// Read access to a media clip behind a media rendition: media clip data, which names or
// embeds the media file, or a media clip section (offered only by its kind).
//
// The file name is data from the file: a caller that suggests it as the name of a file to
// write uses only a sanitised base name (no directory part, no ".."), and plays or opens
// the exported file only after the user has confirmed it, never through a shell.
#include <cstdint>
#include <memory>

#include "pdf/core/core.h"
#include "pdf/memory.h"
#include "pdf/string.h"
#include "pdf/typed/navigation/dictionaryfileref.h"
#include "pdf/typed/navigation/dictionarymediaclip.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::DAL {

class MediaClip;
using MediaClipPtr = std::shared_ptr<MediaClip>;
using MediaClipDictionaryPtr = Sarn::SwapablePtr<Sarn::Dictionary_MediaClip>;

class MediaClip : public Memory::MemCountable {
 public:
  // A MediaClipData (S MCD) or a MediaClipSection (S MCS); an empty pointer fails in the
  // typed pointer, another kind is ERR_INCONSISTENCY (secondary code: the kind).
  static MediaClipPtr Create(const MediaClipDictionaryPtr& dictionary, const CorePtr& core);
  virtual ~MediaClip() = default;

  // 0 media clip data, 1 media clip section.
  std::int32_t GetMediaClipType() const { return kind_; }

 protected:
  // ERR_WRONG_PARAM for an empty dictionary, then for an empty core.
  MediaClip(std::int32_t kind, const MediaClipDictionaryPtr& dictionary, CorePtr core);

  CorePtr core_;
  MediaClipDictionaryPtr dictionary_;
  std::int32_t kind_ = 0;
};

class MediaClipData : public MediaClip {
 public:
  MediaClipData(const MediaClipDictionaryPtr& dictionary, CorePtr core);

  // The media file's name: UF, else F as 8-bit text, else empty. ERR_OBJECT_NOT_FOUND when
  // D is not a filespec dictionary.
  WString GetFileName() const;
  // The embedded media file's bytes (EF's F). ERR_OBJECT_NOT_FOUND without a
  // Filespec dictionary, without EF or without its F.
  String GetEmbededFileStream() const;
  // CT as UTF-8, empty when absent.
  const String& GetContentType() const { return contentType_; }
  // Writes the embedded bytes to `path` (UTF-8). The bytes are fetched first and written
  // to a new file beside `path`, which then replaces it: a failure leaves an existing file
  // at `path` as it was.
  void ExportEmbededFileStream(const String& path) const;

 private:
  String contentType_;
  Sarn::SwapablePtr<Sarn::Dictionary_Filespec> data_;
};

class MediaClipSection : public MediaClip {
 public:
  MediaClipSection(const MediaClipDictionaryPtr& dictionary, CorePtr core);
};

}  // namespace Velmora::Mosk::DAL
