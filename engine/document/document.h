#pragma once
// The conversion document: the pages of one opened source document together with what a
// conversion needs besides them: a private copy of the options, the font data, the page drawer,
// the selection and a cache of token information. The PDF and plain-text documents derive from
// it and fill the pages and the drawer in their constructors.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/options.h"
#include "engine/document/selection.h"
#include "engine/layout/fonttracker.h"

namespace Velmora::Tolk {

class Draw;
class Page;
class ProgressMonitor;

class Document {
 public:
  enum Kind : std::int32_t { kPdfDocument = 0, kTextDocument = 2 };

  using Selection = std::map<std::uint32_t, std::vector<SelectionRect>>;

  virtual ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Drops the derived document's caches of converted fonts, images and forms.
  virtual void ClearCache() = 0;
  // Replaces the options; a change of an option the page analyses depend on resets every page
  // and empties the token-information cache.
  virtual void SetOptions(const Options& options);

  std::uint32_t GetNumberOfPages() const { return static_cast<std::uint32_t>(pages.size()); }
  // Page numbers count from 1; 0 or beyond the last: ERR_OUT_OF_RANGE.
  std::shared_ptr<Page> GetPage(std::uint32_t pageNumber) const;
  // Every page drops its layout analyser.
  void ResetAllPages();
  // The classification of the first pages by their page kinds: a page counts as text when its
  // kind is 1 or 3 (asking analyses the page).
  void AnalyzePageKinds(ProgressMonitor* progress);

  std::int32_t GetDocumentKind() const { return documentKind; }
  const Options& GetOptions() const { return options; }
  FontTracker& GetFontTracker() { return fontTracker; }
  const std::shared_ptr<Draw>& GetDrawer() const { return drawer; }
  bool MayNeedOCR() const { return mayNeedOCR; }
  bool IsCustomSpreadsheetMode() const { return customSpreadsheetMode; }

  // Selection. Every change is refused with ERR_OBJ_NOT_SUPPORTED_OPERATION in custom
  // spreadsheet mode; a page number out of range is ERR_WRONG_PARAM with the number (SelectPage:
  // ERR_OUT_OF_RANGE beyond the last page). A failing call changes nothing.
  void SetSelection(std::uint32_t pageNumber, const std::vector<SelectionRect>& rects);
  void SelectPage(std::uint32_t pageNumber);
  void SelectAllPages();
  void ClearAllSelections();
  // Page 0: ERR_WRONG_PARAM; a page beyond the last has nothing selected.
  bool IsAnythingSelectedOnPage(std::uint32_t pageNumber) const;
  const Selection& GetSelection() const { return selection; }
  // Turns the page's rectangles by `rotation` degrees (a multiple of 90), taking the page's size
  // as shown before the turn, or the size given.
  void UpdateSelectionAfterPageRotation(std::uint32_t pageNumber, std::int32_t rotation);
  void UpdateSelectionAfterPageRotation(std::uint32_t pageNumber, double width, double height,
                                        std::int32_t rotation);

  // Token information: the bounds and kinds of a page's tokens, drawn once per page and cached.
  void ClearTokenInfos(std::uint32_t pageNumber);
  void GetTokenInfos(std::uint32_t pageNumber, std::vector<TokenInfo>& list);
  // Those of the page's tokens that overlap one of its selection rectangles.
  void GetSelectedTokenInfos(std::uint32_t pageNumber, std::vector<TokenInfo>& list);
  // Marks every token that overlaps a rectangle of its page's selection, on one page or, with 0,
  // on all. A selected page with rectangles but without a layout analyser: ERR_INCONSISTENCY,
  // before any token is marked.
  void MarkAllSelectedTokens(std::uint32_t pageNumber);
  void UnmarkAllTokens();

 protected:
  Document(std::int32_t kind, const Options& options);

  // Counts the pages among the first ten that `isTextPage` accepts, reporting progress per
  // page; stops as soon as they reach three tenths of those looked at (rounded up), and sets
  // the may-need-OCR flag when they never do (a document without pages too). A cancel
  // through `progress`: ERR_ABORTED.
  void ClassifyPages(const std::function<bool(std::uint32_t pageNumber)>& isTextPage,
                     ProgressMonitor* progress);

  // Page n is element n - 1; filled once by the derived document's constructor.
  std::vector<std::shared_ptr<Page>> pages;
  // The first pages hold too little text: image pages may go through OCR.
  bool mayNeedOCR = false;
  std::int32_t documentKind;
  // The derived document's drawer, shared with it.
  std::shared_ptr<Draw> drawer;
  FontTracker fontTracker;
  bool customSpreadsheetMode = false;
  Selection selection;
  // The user's selection while custom spreadsheet mode derives its own.
  Selection savedSelection;
  std::map<std::uint32_t, std::vector<TokenInfo>> tokenInfos;
  std::u16string searchText;
  bool searchMatchCase = false;
  bool searchWholeWord = false;
  std::uint32_t searchStartPage = 1;
  std::uint32_t searchHitIndex = 0;
  Options options;

 private:
  void CheckSelectionChange(const char* function, int line) const;
};

}  // namespace Velmora::Tolk
