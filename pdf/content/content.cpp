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
void Content::ClearRedoSteps() { redoSteps_.clear(); }

}  // namespace Velmora::Mosk::DAL
