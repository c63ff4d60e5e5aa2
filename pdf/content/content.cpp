// Placeholder definitions until the editable content is written; every operation but the
// redo clean-up is ERR_NOT_IMPLEMENTED.
#include "pdf/content/content.h"

#include "pdf/error.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/typed/stream.h"

namespace Velmora::Mosk::DAL {

namespace {
constexpr const char* kContent = "Velmora::Mosk::DAL::Content::Content";
}

struct Content::Backup {};
struct Content::Step {};

Content::Content(Sarn::Document*, SnapshotSynchronizer*, std::int32_t, const Sarn::SwapablePtr<Sarn::Dictionary_Page>&)
    : operators_(COS::EncodingSettings{}, 0) {
  throw Error(ERR_NOT_IMPLEMENTED, kContent, __LINE__);
}
Content::Content(Sarn::Document*, SnapshotSynchronizer*, std::int32_t,
                 const Sarn::SwapablePtr<Sarn::Stream_XObject_Form>&)
    : operators_(COS::EncodingSettings{}, 0) {
  throw Error(ERR_NOT_IMPLEMENTED, kContent, __LINE__);
}
Content::~Content() = default;
void Content::Save() {}
Sarn::SwapablePtr<Sarn::Dictionary_Resource> Content::GetResources() const {
  throw Error(ERR_NOT_IMPLEMENTED, "Velmora::Mosk::DAL::Content::GetResources", __LINE__);
}
void Content::InsertOperator(Position, Sarn::Content::Operator*) {
  throw Error(ERR_NOT_IMPLEMENTED, "Velmora::Mosk::DAL::Content::InsertOperator", __LINE__);
}
void Content::ReplaceOperator(Position, Sarn::Content::Operator*) {
  throw Error(ERR_NOT_IMPLEMENTED, "Velmora::Mosk::DAL::Content::ReplaceOperator", __LINE__);
}
void Content::BackupOperator(Position, std::int32_t) {
  throw Error(ERR_NOT_IMPLEMENTED, "Velmora::Mosk::DAL::Content::BackupOperator", __LINE__);
}
std::int32_t Content::TakeSnapshot() { return 0; }
std::int32_t Content::Undo(bool) { return 0; }
std::int32_t Content::Redo() { return 0; }
void Content::ClearRedoSteps() { redoSteps_.clear(); }
std::int32_t Content::GetUndoSteps() const { return static_cast<std::int32_t>(undoSteps_.size()); }
std::int32_t Content::GetRedoSteps() const { return static_cast<std::int32_t>(redoSteps_.size()); }

}  // namespace Velmora::Mosk::DAL
