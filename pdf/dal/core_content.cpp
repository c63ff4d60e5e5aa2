// Placeholder definitions of the core's content cache until the editable content is
// written: nothing is cached.
#include "pdf/content/content.h"
#include "pdf/dal/core.h"
#include "pdf/error.h"

namespace Velmora::Mosk::DAL {

std::shared_ptr<Content> Core::GetContent(const PagePtr&) {
  throw Error(ERR_NOT_IMPLEMENTED, "Velmora::Mosk::DAL::Core::GetContent", __LINE__);
}
std::shared_ptr<Content> Core::GetContent(const FormPtr&) {
  throw Error(ERR_NOT_IMPLEMENTED, "Velmora::Mosk::DAL::Core::GetContent", __LINE__);
}
bool Core::ContentExists(const PagePtr&) const { return false; }
bool Core::ContentExists(const FormPtr&) const { return false; }
void Core::TrimContentCache() {}
void Core::SaveContents() {}

}  // namespace Velmora::Mosk::DAL
