/*
 * Holds a jump target in one of three forms: explicit as read from a document, a name to look up,
 * or a page number given by the application. The getters for page and view go through Target,
 * which swaps a named destination for the explicit one it stands for. The Make methods work on the
 * object's own fields instead, so a name is written back as a name. The raw page fields keep what
 * was read, apart from the 1-based number reported to callers.
 */
#include "pdf/dal/destination.h"

#include <utility>

#include "pdf/core/pagetree.h"
#include "pdf/dal/nameddestinations.h"
#include "pdf/error.h"
#include "pdf/typed/dictionarycatalog.h"

namespace Velmora::Mosk::DAL {
namespace {

constexpr const char* kDestinationConstructor = "Velmora::Mosk::DAL::Destination::Destination";
constexpr const char* kGetPage = "Velmora::Mosk::DAL::Destination::GetPage";
constexpr const char* kGetPageNo = "Velmora::Mosk::DAL::Destination::GetPageNo";
constexpr const char* kDestinationGetName = "Velmora::Mosk::DAL::Destination::GetName";
constexpr const char* kMakeD = "Velmora::Mosk::DAL::Destination::MakeSarnObjectD";
constexpr const char* kMakeN = "Velmora::Mosk::DAL::Destination::MakeSarnObjectN";
constexpr const char* kMakeS = "Velmora::Mosk::DAL::Destination::MakeSarnObjectS";
constexpr const char* kMakeLocal = "Velmora::Mosk::DAL::Destination::MakeLocalSarnObjectD";

}  // namespace

Destination::Destination(CorePtr core, const Sarn::SwapablePtr<Sarn::Destination>& destination) {
  if (destination.IsNull()) throw Error(ERR_WRONG_PARAM, kDestinationConstructor, __LINE__);
  if (!core) throw Error(ERR_WRONG_PARAM, kDestinationConstructor, __LINE__);
  const Sarn::Destination& typed = *destination;
  core_ = std::move(core);
  page_ = typed.Page;
  rawPageNumber_ = typed.PageNumber;
  rawPageIsNull_ = typed.PageIsNull;
  // Only a destination without a page reference gets a number. An integer 4 gives page 5 and a
  // null page gives page 1. A negative integer, or one too large for the 32-bit result, leaves 0,
  // while the raw value is still kept for writing.
  if (page_.IsNull()) {
    if (rawPageIsNull_) {
      pageNo_ = 1;
    } else if (rawPageNumber_ >= 0 && rawPageNumber_ < INT32_MAX) {
      pageNo_ = static_cast<std::int32_t>(rawPageNumber_ + 1);
    }
  }
  view_ = typed.Fit;
  left_ = typed.Left;
  right_ = typed.Right;
  top_ = typed.Top;
  bottom_ = typed.Bottom;
  zoom_ = typed.Zoom;
}

// A PDF name fills name_ and a byte string fills stringName_; which one is non-empty later decides
// the form that can be written back.
Destination::Destination(const Sarn::SwapablePtr<Sarn::Name>& name, CorePtr core) : core_(std::move(core)) {
  if (name.IsNull()) throw Error(ERR_WRONG_PARAM, kDestinationConstructor, __LINE__);
  named_ = 1;
  name_ = name->Value;
}

Destination::Destination(const Sarn::SwapablePtr<Sarn::ByteString>& name, CorePtr core)
    : core_(std::move(core)) {
  if (name.IsNull()) throw Error(ERR_WRONG_PARAM, kDestinationConstructor, __LINE__);
  named_ = 1;
  stringName_ = name->Value;
}

Destination::Destination(std::int32_t pageNo, bool fitB) {
  if (pageNo == 0) throw Error(ERR_WRONG_PARAM, kDestinationConstructor, __LINE__);
  pageNo_ = pageNo;
  view_ = fitB ? Sarn::Destination::kFitB : Sarn::Destination::kFit;
  // Page 3 is kept as 2, the 0-based form written to the array. Widening before the subtraction
  // keeps the smallest 32-bit number from overflowing.
  rawPageNumber_ = static_cast<std::int64_t>(pageNo) - 1;
  fromPageNo_ = true;
}

// The returned reference lasts only until a later call replaces resolved_, so callers read from it
// at once.
const Destination& Destination::Target() const {
  if (named_ == 0 || !core_) return *this;
  const auto found = LookUpNamedDestination(*core_, name_.empty() ? stringName_ : name_);
  // The look-up is cached per document; the destination made from its answer is kept while
  // the answer is the same object and the document has not changed.
  const std::uint64_t stamp = core_->GetDocument().GetChangeStamp();
  if (!resolved_ || resolvedFrom_.GetRep() != found.GetRep() || resolvedStamp_ != stamp) {
    // The new object is explicit, so its own Target is itself and the look-up ends after one step.
    // The two keys are set after it is built; if building throws, the earlier result and its keys
    // still match.
    resolved_.reset(new Destination(core_, found));
    resolvedFrom_ = found;
    resolvedStamp_ = stamp;
  }
  return *resolved_;
}

PageHandle Destination::GetPage() const {
  if (named_ != 0 && !core_) throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, kGetPage, __LINE__);
  const Destination& target = Target();
  if (target.page_.IsNull()) return nullptr;
  // core_ is set whenever a page reference exists, because the one constructor that fills page_
  // refuses an empty core.
  return PageHandle(new Page(core_, target.page_));
}

std::int32_t Destination::GetPageNo() const {
  // Without this check Target would return the named object itself, and its page number 0 would
  // look like a destination with a page reference.
  if (named_ != 0 && !core_) throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, kGetPageNo, __LINE__);
  return Target().pageNo_;
}

String Destination::GetName() const {
  if (named_ == 0) throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, kDestinationGetName, __LINE__);
  return name_;
}

Sarn::SwapablePtr<Sarn::Destination> Destination::MakeSarnObjectD() const {
  if (named_ != 0) throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, kMakeD, __LINE__);
  Sarn::SwapablePtr<Sarn::Destination> made(new Sarn::Destination());
  Sarn::Destination& typed = *made;
  typed.Page = page_;
  // The raw integer is written, not pageNo_, so even a number that gave no valid page survives
  // unchanged.
  typed.PageNumber = rawPageNumber_;
  typed.PageIsNull = page_.IsNull() && rawPageIsNull_;
  typed.Fit = view_;
  typed.Left = left_;
  typed.Right = right_;
  typed.Top = top_;
  typed.Bottom = bottom_;
  typed.Zoom = zoom_;
  return made;
}

Sarn::SwapablePtr<Sarn::Name> Destination::MakeSarnObjectN() const {
  if (named_ == 0 || name_.empty()) throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, kMakeN, __LINE__);
  return Sarn::SwapablePtr<Sarn::Name>(new Sarn::Name(std::string_view(name_.data(), name_.size())));
}

Sarn::SwapablePtr<Sarn::ByteString> Destination::MakeSarnObjectS() const {
  if (named_ == 0 || stringName_.empty()) throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, kMakeS, __LINE__);
  return Sarn::SwapablePtr<Sarn::ByteString>(
      new Sarn::ByteString(std::string_view(stringName_.data(), stringName_.size())));
}

// Page 3 first comes back as the integer 2 and then receives a reference to the third page.
// Destinations read from a file return early in the form they had, and named ones are already
// refused by MakeSarnObjectD.
Sarn::SwapablePtr<Sarn::Destination> Destination::MakeLocalSarnObjectD(const CorePtr& core) const {
  Sarn::SwapablePtr<Sarn::Destination> made = MakeSarnObjectD();
  if (!fromPageNo_ || page_.IsNotNull()) return made;
  if (!core) throw Error(ERR_WRONG_PARAM, kMakeLocal, __LINE__);
  const auto catalog = core->GetCatalog();
  if (catalog.IsNull() || catalog->Pages.IsNull()) throw Error(ERR_WRONG_PARAM, kMakeLocal, __LINE__);
  const PagePtr page = FindPage(catalog->Pages, static_cast<std::uint32_t>(pageNo_));
  if (page.IsNull()) throw Error(ERR_WRONG_PARAM, kMakeLocal, __LINE__);
  made->Page = page;
  return made;
}

}  // namespace Velmora::Mosk::DAL
