#pragma once
// An editor over the editable content of one page or form. Every editor of a page shares
// the content the document core caches for it, so changes made through one are seen by
// all. The editor keeps the core alive as long as it lives.
#include <memory>

#include "pdf/content/content.h"
#include "pdf/dal/core.h"
#include "pdf/memory.h"

namespace Velmora::Mosk::DAL {

class ContentEditor : public Memory::MemCountable {
 public:
  // Keeps both as given; nothing is checked.
  ContentEditor(CorePtr core, ContentPtr content) : core_(std::move(core)), content_(std::move(content)) {}
  virtual ~ContentEditor() = default;

  const CorePtr& GetCore() const { return core_; }
  const ContentPtr& GetContent() const { return content_; }

 private:
  CorePtr core_;
  ContentPtr content_;
};

using ContentEditorPtr = std::shared_ptr<ContentEditor>;

}  // namespace Velmora::Mosk::DAL
