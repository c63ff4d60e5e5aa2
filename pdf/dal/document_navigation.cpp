// The document's attachment and outline operations: thin forwards to the walks over the
// core in attachment.cpp and outline.cpp.
#include "pdf/dal/attachment.h"
#include "pdf/dal/document.h"
#include "pdf/dal/outline.h"

namespace Velmora::Mosk::DAL {

void Document::GetAttachments(std::vector<std::shared_ptr<Attachment>>& list) const {
  DAL::GetAttachments(core_, list);
}

void Document::AddAttachment(const String& path) { DAL::AddAttachment(core_, path); }

bool Document::RemoveAttachment(const String& name) { return DAL::RemoveAttachment(core_, name); }

std::shared_ptr<Outline> Document::GetOutline() const { return DAL::GetOutline(core_); }

std::shared_ptr<Outline> Document::CreateOutline() { return DAL::CreateOutline(core_); }

}  // namespace Velmora::Mosk::DAL
