/*
 * Finds the text, image and painted-path operators of a content's operator list and wraps them in
 * tokens that each hold a position in it. A predicate per kind decides what matches, and counting,
 * fetching by index and fetching all use the same one, so an index means the same operator in each
 * as long as the list does not change between the calls. No count or position is kept, so an index
 * taken before an edit may name another operator after it. Images also need the content's
 * resources, which are pinned around the walk.
 */
#include "pdf/edit/contenteditor.h"

#include <functional>
#include <string_view>

#include "pdf/content/operator_image.h"
#include "pdf/edit/imagetoken.h"
#include "pdf/edit/texttoken.h"
#include "pdf/edit/vectortoken.h"
#include "pdf/error.h"
#include "pdf/render/renderer.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/dictionaryresource.h"

namespace Velmora::Mosk::DAL {

namespace Ops = Sarn::Content;

namespace {

// These names go into the errors Fetch throws, so that an error names the public getter and not
// the shared template.
constexpr const char* kGetTextToken = "Velmora::Mosk::DAL::ContentEditor::GetTextToken";
constexpr const char* kGetImageToken = "Velmora::Mosk::DAL::ContentEditor::GetImageToken";
constexpr const char* kGetVectorToken = "Velmora::Mosk::DAL::ContentEditor::GetVectorToken";

using Position = Content::Position;
using Matches = std::function<bool(const Ops::Operator&)>;

bool IsText(const Ops::Operator& op) { return op.IsTextShowing(); }
bool IsVector(const Ops::Operator& op) { return op.IsPathPainting(); }

// Counts the operators that match, or with `wanted` at or above 0 finds the one that has
// `wanted` matches before it (the end of the list when there is none).
std::int32_t Walk(Content& content, const Matches& matches, std::int32_t wanted, Position& found) {
  auto& list = content.GetOperators().operators;
  found = list.end();
  std::int32_t count = 0;
  for (auto it = list.begin(); it != list.end(); ++it) {
    // The list can hold null entries; they take no index and must be skipped before the predicate
    // dereferences them.
    if (*it == nullptr || !matches(**it)) continue;
    // Compared before counting, so `count` is the number of matches already passed. With Tj, q, Tj
    // and `wanted` 1, the first Tj raises it to 1 and the second is found. A `wanted` of -1 never
    // equals it, so the walk runs to the end and returns the full count.
    if (count == wanted) {
      found = it;
      return count;
    }
    ++count;
  }
  return count;
}

// Images: every inline image, and a Do whose name the image part of the XObject dictionary
// of `resources` holds.
Matches ImageMatcher(const Sarn::SwapablePtr<Sarn::Dictionary_Resource>& resources) {
  // The pointer is captured by value, so the matcher stays usable after this function returns.
  return [resources](const Ops::Operator& op) {
    if (op.GetId() == Ops::kOperator_BI_ID_EI) return true;
    // Without resources no Do can be an image, while inline images still count.
    if (op.GetId() != Ops::kOperator_Do || resources.IsNull()) return false;
    const auto& images = resources->XObject.First;
    return images.find(std::string_view(static_cast<const Ops::Operator_Do&>(op).name)) != images.end();
  };
}

template <class TokenClass>
std::shared_ptr<TokenClass> Fetch(const CorePtr& core, const ContentPtr& content, const Matches& matches,
                                  std::int32_t index, const char* function) {
  // Walk would leave a negative index at the end of the list as well; testing it first gives it a
  // message of its own.
  if (index < 0) throw Error(ERR_OUT_OF_RANGE, function, __LINE__, index, "a negative token index");
  Position found;
  Walk(*content, matches, index, found);
  // With three matches, index 3 ends here: the third match raises the count to 3, but no further
  // one follows to be found.
  if (found == content->GetOperators().operators.end()) {
    throw Error(ERR_OUT_OF_RANGE, function, __LINE__, index, "no token with this index");
  }
  return std::make_shared<TokenClass>(core, content, found);
}

// A token on every operator that matches, in list order.
template <class TokenClass>
std::vector<std::shared_ptr<TokenClass>> FetchAll(const CorePtr& core, const ContentPtr& content,
                                                  const Matches& matches) {
  std::vector<std::shared_ptr<TokenClass>> tokens;
  auto& list = content->GetOperators().operators;
  for (auto it = list.begin(); it != list.end(); ++it) {
    // If a token's constructor throws, the walk ends and the tokens made so far are released with
    // the vector.
    if (*it != nullptr && matches(**it)) tokens.push_back(std::make_shared<TokenClass>(core, content, it));
  }
  return tokens;
}

}  // namespace

ContentEditor::~ContentEditor() {
  // Released before the trim, so that this editor's own reference no longer keeps the content in
  // use by then.
  content_.reset();
  if (core_) {
    // An exception leaving a destructor would end the program, so none may pass.
    try {
      core_->TrimContentCache();
    } catch (...) {
      // Trimming only frees memory early; the cache is trimmed again later.
    }
  }
  core_.reset();
}

std::int32_t ContentEditor::GetNumTextTokens() const {
  Position found;
  return Walk(*content_, IsText, -1, found);
}

std::shared_ptr<TextToken> ContentEditor::GetTextToken(std::int32_t index) const {
  return Fetch<TextToken>(core_, content_, IsText, index, kGetTextToken);
}

std::int32_t ContentEditor::GetNumImageTokens() const {
  const auto resources = content_->GetResources();
  // Declared before the walk so that it outlasts it: the matcher reads the dictionary at each Do.
  const Sarn::Memory::AutoLockPtr pin(resources);
  Position found;
  return Walk(*content_, ImageMatcher(resources), -1, found);
}

std::shared_ptr<ImageToken> ContentEditor::GetImageToken(std::int32_t index) const {
  const auto resources = content_->GetResources();
  const Sarn::Memory::AutoLockPtr pin(resources);
  return Fetch<ImageToken>(core_, content_, ImageMatcher(resources), index, kGetImageToken);
}

std::int32_t ContentEditor::GetNumVectorTokens() const {
  Position found;
  return Walk(*content_, IsVector, -1, found);
}

std::shared_ptr<VectorToken> ContentEditor::GetVectorToken(std::int32_t index) const {
  return Fetch<VectorToken>(core_, content_, IsVector, index, kGetVectorToken);
}

std::vector<std::shared_ptr<TextToken>> ContentEditor::GetTextTokens() const {
  return FetchAll<TextToken>(core_, content_, IsText);
}

std::vector<std::shared_ptr<ImageToken>> ContentEditor::GetImageTokens() const {
  const auto resources = content_->GetResources();
  const Sarn::Memory::AutoLockPtr pin(resources);
  return FetchAll<ImageToken>(core_, content_, ImageMatcher(resources));
}

std::vector<std::shared_ptr<VectorToken>> ContentEditor::GetVectorTokens() const {
  return FetchAll<VectorToken>(core_, content_, IsVector);
}

void ContentEditor::Render(Rendering::PixArray pixArray, const double (&pageArea)[4],
                           const double (&drawArea)[4], std::int32_t rotation, std::int32_t areaRounding,
                           EventPtr cancelEvent, std::uint32_t cancelInterval,
                           const Rendering::RenderOptions& options) {
  // The renderer gets the address of the live list, not a copy, so the list must not change while
  // it draws.
  Rendering::Renderer renderer(&content_->GetOperators(), options, core_, content_->GetResources());
  renderer.Render(std::move(pixArray), pageArea, drawArea, rotation, areaRounding, std::move(cancelEvent),
                  cancelInterval);
}

}  // namespace Velmora::Mosk::DAL
