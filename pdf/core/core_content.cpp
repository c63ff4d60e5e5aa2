// The core's cache of editable contents: one per page or form XObject, found by object
// identity, written back on saving and trimmed under memory pressure.
#include "pdf/content/content.h"
#include "pdf/core/core.h"
#include "pdf/error.h"
#include "pdf/memory.h"

namespace Velmora::Mosk::DAL {

namespace {
constexpr const char* kGetContent = "Velmora::Mosk::DAL::Core::GetContent";
constexpr const char* kContentExists = "Velmora::Mosk::DAL::Core::ContentExists";

// The cached content of `page`: handles denote the same page when they share its
// representation.
template <class List>
auto FindPageContent(List& contents, const PagePtr& page) {
  auto it = contents.begin();
  while (it != contents.end() && (*it)->GetPage().GetRep() != page.GetRep()) ++it;
  return it;
}

// The cached content of `form`; page contents never match, whatever their handles share.
template <class List>
auto FindFormContent(List& contents, const FormPtr& form) {
  auto it = contents.begin();
  while (it != contents.end() &&
         ((*it)->GetPage().IsNotNull() || (*it)->GetForm().GetRep() != form.GetRep())) {
    ++it;
  }
  return it;
}
}  // namespace

std::shared_ptr<Content> Core::GetContent(const PagePtr& page) {
  if (page.IsNull()) throw Error(ERR_WRONG_PARAM, kGetContent, __LINE__);
  if (auto it = FindPageContent(contents_, page); it != contents_.end()) return *it;
  auto content = std::allocate_shared<Content>(Memory::Allocator<Content>(), document_.get(), this, undoDepth_, page);
  contents_.push_back(content);
  return content;
}

std::shared_ptr<Content> Core::GetContent(const FormPtr& form) {
  if (form.IsNull()) throw Error(ERR_WRONG_PARAM, kGetContent, __LINE__);
  if (auto it = FindFormContent(contents_, form); it != contents_.end()) return *it;
  auto content = std::allocate_shared<Content>(Memory::Allocator<Content>(), document_.get(), this, undoDepth_, form);
  contents_.push_back(content);
  return content;
}

bool Core::ContentExists(const PagePtr& page) const {
  if (page.IsNull()) throw Error(ERR_WRONG_PARAM, kContentExists, __LINE__);
  return FindPageContent(contents_, page) != contents_.end();
}

bool Core::ContentExists(const FormPtr& form) const {
  if (form.IsNull()) throw Error(ERR_WRONG_PARAM, kContentExists, __LINE__);
  return FindFormContent(contents_, form) != contents_.end();
}

void Core::DropContent(const FormPtr& form) {
  if (form.IsNull()) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Core::DropContent", __LINE__);
  const auto it = FindFormContent(contents_, form);
  if (it == contents_.end()) return;
  std::shared_ptr<Content> dropped = std::move(*it);
  contents_.erase(it);
  dropped->DropChanges();
}

void Core::TrimContentCache() {
  // One read of the total (atomic), one pass over the cache.
  const std::uint64_t allocated = allocatedForTesting_ ? *allocatedForTesting_ : Memory::GetAllocatedSize();
  if (allocated <= kContentTrimThreshold) return;
  for (auto it = contents_.begin(); it != contents_.end();) {
    const std::shared_ptr<Content>& content = *it;
    if (content.use_count() == 1 && content->GetUndoSteps() == 0 && content->GetRedoSteps() == 0) {
      // Taken out of the cache before it goes: its destructor saves it, and saving may call
      // back into the core, which then sees a consistent cache.
      std::shared_ptr<Content> dropped = std::move(*it);
      it = contents_.erase(it);
      dropped.reset();
    } else {
      ++it;
    }
  }
}

void Core::ReleaseContents() noexcept {
  while (!contents_.empty()) {
    std::shared_ptr<Content> released = std::move(contents_.front());
    contents_.pop_front();
    released.reset();
  }
}

void Core::SaveContents() {
  for (const std::shared_ptr<Content>& content : contents_) content->Save();
}

}  // namespace Velmora::Mosk::DAL
