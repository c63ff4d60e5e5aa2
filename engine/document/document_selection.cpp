// The selection of a conversion document, the marks it leaves on the tokens of the selected
// pages, and the token information the application shows.
#include <algorithm>

#include "engine/base/error.h"
#include "engine/base/geometry.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/draw.h"
#include "engine/layout/tokenizer.h"

namespace Velmora::Tolk {

namespace {

// The tokens of a page's analyser in list order; none without an analyser.
template <class F>
void ForEachToken(const Page& page, F&& f) {
  if (!page.tokenizer) return;
  for (Token* token = page.tokenizer->firstToken; token; token = token->next) f(*token);
}

// The token's horizontal bounds, in order, where the page shows its characters: the user
// sees, selects and is shown the tokens there (a plain-text line with right-to-left text is
// analysed as typed but drawn in reading order).
void ShownExtent(const Page& page, const Token& token, double& left, double& right) {
  left = std::min(token.left, token.right);
  right = std::max(token.left, token.right);
  if (page.tokenizer && token.kind == Token::kText)
    page.tokenizer->shownPlaces.Map(token.baseline, left, right);
}

}  // namespace

void Document::CheckSelectionChange(const char* function, int line) const {
  if (customSpreadsheetMode) throw Error(function, ERR_OBJ_NOT_SUPPORTED_OPERATION, line);
}

void Document::SetSelection(std::uint32_t pageNumber, const std::vector<SelectionRect>& rects) {
  static constexpr const char* kFunction = "Velmora::Tolk::Document::SetSelection";
  CheckSelectionChange(kFunction, __LINE__);
  if (pageNumber == 0 || pageNumber > pages.size())
    throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, pageNumber);
  selection[pageNumber] = rects;
}

void Document::SelectPage(std::uint32_t pageNumber) {
  static constexpr const char* kFunction = "Velmora::Tolk::Document::SelectPage";
  CheckSelectionChange(kFunction, __LINE__);
  if (pageNumber == 0) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, pageNumber);
  const std::shared_ptr<Page> page = GetPage(pageNumber);
  SelectionRect whole;
  whole.bottom = page->GetHeight(true);
  whole.right = page->GetWidth(true);
  selection[pageNumber] = {whole};
}

void Document::SelectAllPages() {
  CheckSelectionChange("Velmora::Tolk::Document::SelectAllPages", __LINE__);
  selection.clear();
  for (std::uint32_t n = 1; n <= pages.size(); ++n) SelectPage(n);
}

void Document::ClearAllSelections() {
  CheckSelectionChange("Velmora::Tolk::Document::ClearAllSelections", __LINE__);
  selection.clear();
}

bool Document::IsAnythingSelectedOnPage(std::uint32_t pageNumber) const {
  if (pageNumber == 0) {
    throw Error("Velmora::Tolk::Document::IsAnythingSelectedOnPage", ERR_WRONG_PARAM, __LINE__, pageNumber);
  }
  return selection.count(pageNumber) != 0;
}

void Document::UpdateSelectionAfterPageRotation(std::uint32_t pageNumber, std::int32_t rotation) {
  const std::shared_ptr<Page> page = GetPage(pageNumber);
  UpdateSelectionAfterPageRotation(pageNumber, page->GetWidth(true), page->GetHeight(true), rotation);
}

void Document::UpdateSelectionAfterPageRotation(std::uint32_t pageNumber, double width, double height,
                                                std::int32_t rotation) {
  const auto entry = selection.find(pageNumber);
  if (entry == selection.end()) return;
  // Turned in a copy, so that a refused angle leaves the selection as it was.
  std::vector<SelectionRect> turned = entry->second;
  for (SelectionRect& rect : turned) {
    UpdateRectOnPageRotation(rect.left, rect.top, rect.right, rect.bottom, width, height, rotation);
  }
  entry->second = std::move(turned);
}

void Document::ClearTokenInfos(std::uint32_t pageNumber) { tokenInfos.erase(pageNumber); }

void Document::GetTokenInfos(std::uint32_t pageNumber, std::vector<TokenInfo>& list) {
  static constexpr const char* kFunction = "Velmora::Tolk::Document::GetTokenInfos";
  list.clear();
  if (pageNumber == 0 || pageNumber > pages.size())
    throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, pageNumber);
  const auto cached = tokenInfos.find(pageNumber);
  if (cached != tokenInfos.end()) {
    list = cached->second;
    return;
  }
  if (!drawer) throw Error(kFunction, ERR_INCONSISTENCY, __LINE__, 0, "document without a page drawer");
  const std::shared_ptr<Page> page = GetPage(pageNumber);
  page->ResetAnalysis(false, true);
  try {
    drawer->DrawThePage(pageNumber, 0, false, false, true, options.GetFormConversionMethod1(), nullptr);
  } catch (...) {
    // A drawing that failed half way must not pass for the page's analysis later.
    page->ResetAnalysis(false, true);
    throw;
  }
  ForEachToken(*page, [&](const Token& token) {
    // Drawing the whole page for this is costly; the list grows a hundred records at a time.
    const std::size_t room = (list.size() / 100 + 1) * 100;
    if (list.capacity() < room) list.reserve(room);
    if (token.isBlank || token.kind < Token::kText || token.kind > Token::kControl) return;
    double left = 0, right = 0;
    ShownExtent(*page, token, left, right);
    list.push_back(
        {left, right, std::min(token.top, token.baseline), std::max(token.top, token.baseline), token.kind});
  });
  // The analysis is dropped at once: only the boxes are kept.
  page->ResetAnalysis(false, true);
  tokenInfos[pageNumber] = list;
}

void Document::GetSelectedTokenInfos(std::uint32_t pageNumber, std::vector<TokenInfo>& list) {
  list.clear();
  if (pageNumber == 0 || pageNumber > pages.size()) {
    throw Error("Velmora::Tolk::Document::GetSelectedTokenInfos", ERR_WRONG_PARAM, __LINE__, pageNumber);
  }
  const auto entry = selection.find(pageNumber);
  if (entry == selection.end()) return;
  // Taken before the drawing: nothing may change the selection meanwhile, but the entry is
  // read by value all the same.
  const std::vector<SelectionRect> rects = entry->second;
  GetTokenInfos(pageNumber, list);
  std::erase_if(list, [&](const TokenInfo& info) {
    return std::none_of(rects.begin(), rects.end(), [&](const SelectionRect& rect) {
      return Overlaps(rect, info.left, info.right, info.top, info.bottom);
    });
  });
}

void Document::MarkAllSelectedTokens(std::uint32_t pageNumber) {
  const std::uint32_t first = pageNumber == 0 ? 1 : pageNumber;
  const std::uint32_t last = pageNumber == 0 ? GetNumberOfPages() : pageNumber;
  // Every page is checked before any token is marked, so that a refusal marks nothing.
  std::vector<std::pair<const std::vector<SelectionRect>*, Page*>> marked;
  for (std::uint32_t n = first; n <= last; ++n) {
    const auto entry = selection.find(n);
    if (entry == selection.end() || entry->second.empty()) continue;
    const std::shared_ptr<Page> page = GetPage(n);
    if (!page->tokenizer) {
      throw Error("Velmora::Tolk::Document::MarkAllSelectedTokens", ERR_INCONSISTENCY, __LINE__, n,
                  "selected page without a layout analysis");
    }
    marked.emplace_back(&entry->second, page.get());
  }
  for (const auto& [rects, page] : marked) {
    ForEachToken(*page, [&](Token& token) {
      if (token.isBlank) return;
      double left = 0, right = 0;
      ShownExtent(*page, token, left, right);
      for (const SelectionRect& rect : *rects) {
        if (Overlaps(rect, left, right, token.top, token.baseline)) {
          token.isSelected = true;
          return;
        }
      }
    });
  }
}

void Document::UnmarkAllTokens() {
  for (const auto& page : pages) ForEachToken(*page, [](Token& token) { token.isSelected = false; });
}

}  // namespace Velmora::Tolk
