#pragma once
// An editor over the editable content of one page or form. Every editor of a page shares
// the content the document core caches for it, so changes made through one are seen by
// all. The editor keeps the core alive as long as it lives.
//
// It counts the content's text operators (Tj, ', ", TJ), images (inline images, and Do of
// a name in the image part of the resources' XObject dictionary: a form's Do is no image)
// and painted paths (S, s, f, f*, B, B*, b, b*, n), hands out a new token on the n-th one
// (counting from 0 in content order), and draws the content as it stands, edits and
// placeholders of undone insertions included. Counting and fetching one token walk the
// operator list on every call; the plural getters hand out every token of a kind in one walk,
// for callers that visit them all. A token keeps the core and the content alive on its own.
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/content/content.h"
#include "pdf/core/core.h"
#include "pdf/memory.h"
#include "pdf/render/event.h"
#include "pdf/render/pixarray.h"
#include "pdf/render/renderoptions.h"

namespace Velmora::Mosk::DAL {

class TextToken;
class ImageToken;
class VectorToken;

class ContentEditor : public Memory::MemCountable {
 public:
  // Keeps both as given; nothing is checked.
  ContentEditor(CorePtr core, ContentPtr content) : core_(std::move(core)), content_(std::move(content)) {}
  // Lets the content go first, then asks the core to trim its content cache.
  virtual ~ContentEditor();
  ContentEditor(const ContentEditor&) = delete;
  ContentEditor& operator=(const ContentEditor&) = delete;

  // The getters fail with ERR_OUT_OF_RANGE (the index as the extra value) for an index
  // that is negative or not below the count; errors of the token constructors pass through.
  std::int32_t GetNumTextTokens() const;
  std::shared_ptr<TextToken> GetTextToken(std::int32_t index) const;
  std::int32_t GetNumImageTokens() const;
  std::shared_ptr<ImageToken> GetImageToken(std::int32_t index) const;
  std::int32_t GetNumVectorTokens() const;
  std::shared_ptr<VectorToken> GetVectorToken(std::int32_t index) const;

  // Every token of the kind in content order, so that the n-th is the one the singular getter
  // hands out for n; errors of the token constructors pass through.
  std::vector<std::shared_ptr<TextToken>> GetTextTokens() const;
  std::vector<std::shared_ptr<ImageToken>> GetImageTokens() const;
  std::vector<std::shared_ptr<VectorToken>> GetVectorTokens() const;

  // Draws the content into the pixels `pixArray` refers to through a renderer made for the
  // call over the content's operator list and resources: `pageArea` and `drawArea` are x1,
  // x2, y1, y2 in page units, `rotation` in degrees (a multiple of 90), `areaRounding` the
  // rounding of the pixel box (0 to 3), `cancelEvent` may be empty. The renderer's errors
  // pass through.
  void Render(Rendering::PixArray pixArray, const double (&pageArea)[4], const double (&drawArea)[4],
              std::int32_t rotation, std::int32_t areaRounding, EventPtr cancelEvent,
              std::uint32_t cancelInterval, const Rendering::RenderOptions& options);

  const CorePtr& GetCore() const { return core_; }
  const ContentPtr& GetContent() const { return content_; }

 private:
  CorePtr core_;
  ContentPtr content_;
};

using ContentEditorPtr = std::shared_ptr<ContentEditor>;

}  // namespace Velmora::Mosk::DAL
