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
#include "engine/base/xml.h"
#include "engine/document/page.h"
#include "engine/document/pagerange.h"
#include "engine/document/selection.h"
#include "engine/document/writerentries.h"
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
  // How dates are read: kDayFirst reads 1/2/2020 as the first of February, anything else
  // month first.
  enum DateOrder : std::int32_t { kMonthFirst = 2, kDayFirst = 3 };
  std::int32_t dateOrder = kMonthFirst;
  // Texts known to be page headers and footers.
  std::vector<std::u16string> knownHeaderTexts;
  std::vector<std::u16string> knownFooterTexts;
  // Content the writers must take from the page picture: rotated text that a drawing left to
  // the background.
  bool backgroundContentPresent = false;
  // Set for the length of one document-writer conversion: a drawing output, or any other.
  bool drawingOutput = false;
  bool flowingTextOutput = false;
  // Set by a writer for the page it is about to draw when it writes that page's vector
  // graphics as shapes; the page drawing then turns painted paths into the page's shapes.
  bool vectorGraphicsAsShapes = false;
  // Thin filled bars keep their own width instead of being widened to one point.
  bool keepThinPolygons = false;
  // The writers' copy of the option ImagesToBkgrnd for the page they draw; a recognised page
  // clears it, its pictures being regions of their own.
  bool imagesToBkgrnd = false;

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

  // Custom spreadsheet mode: the pages are grouped into page ranges, each sharing one record
  // of sections and column lines, and the selection is derived from the sections.
  //
  // Groupings: 0 every page a skipped range of its own; 1 consecutive selected pages of alike
  // size and rotation share a range; 2 the selected pages (consecutive, else
  // ERR_OBJ_NOT_SUPPORTED_OPERATION) form one range; any other value a range per selected
  // page. Unselected pages get a skipped range of their own. Already in the mode:
  // ERR_INCONSISTENCY.
  void CreateCSStructs(std::int32_t grouping);
  // Drops every record and row line and leaves the mode; outside it: ERR_INCONSISTENCY.
  void ClearCSStructs();
  // Keeps the user's selection (selecting all pages when it is empty), groups the pages and
  // makes on each selected range a table section between two skipped bands, its column lines
  // found by the spreadsheet writer. Already in the mode: nothing. Any failure leaves the mode
  // off and the selection as it was.
  void EnableCustSpreadsheetMode(std::int32_t grouping, ProgressMonitor* progress);
  bool IsCustSpreadsheetModeEnabled() const;
  // Leaves the mode and puts the user's selection back; outside it: nothing.
  void DisableCustSpreadsheetMode();
  // The spreadsheet writer recalculates the column lines of one section of the range `range`
  // (exactly a page range, else ERR_INCONSISTENCY).
  void RecalculateVertLines(PageRange range, std::uint32_t section, bool flag, ProgressMonitor* progress);
  void ClearVertLinesHitCounts();
  // The selection of the page's range becomes the rectangles of its sections' columns that
  // are not skipped.
  void UpdateSelectionAfterCSEdit(std::uint32_t pageNumber);
  // Outside the mode: ERR_OBJ_NOT_SUPPORTED_OPERATION; page 0 or beyond the last:
  // ERR_WRONG_PARAM with the page.
  PageRange GetPageRange(std::uint32_t pageNumber) const;
  // Places the row lines of `sections` (empty: every section) of a page, each by its mode:
  // from the text lines, the horizontal rules or the key column. With custom row lines on they
  // go into the custom list with one setting per listed section from `settings`, else into
  // the automatic list with the sections' own settings. `prepare` draws and analyses the page
  // for the selection first and marks its selected tokens (the marks are gone afterwards);
  // without it the analysis and the marks the caller left are used. `always` calculates
  // sections in mode 0 without a shift too. A repeated or unknown section:
  // ERR_WRONG_PARAM. A cancel (ERR_ABORTED) leaves the sections done with their new lines.
  void CalcPageSectHorLines(std::uint32_t pageNumber, bool prepare, bool always, ProgressMonitor* progress,
                            std::vector<std::uint32_t> sections, std::vector<HorLinesCalcParams> settings);
  bool IsPageFirstInRange(std::uint32_t pageNumber) const;
  bool IsPageLastInRange(std::uint32_t pageNumber) const;
  // Calls `f` on the pages of `range` from first to last.
  template <class F>
  void ForEachPageOf(PageRange range, F&& f) const {
    for (std::uint32_t p = range.first; p <= range.last; ++p) f(*GetPage(p));
  }
  // The pages of `target` join the range of `source`, which lies in or beside them.
  void CopyPageStructure(std::uint32_t source, PageRange target);
  // Takes pages of one range out of it, with a copy of its structure or each as a skipped
  // page; the pages after them get a copy of their own. False when they are the whole range.
  bool ExcludePagesFromTheRange(PageRange range, bool keepStructure);

  // Conversion templates: the custom spreadsheet structure (page ranges with their properties,
  // sections and column lines) under a root "Tolk" with "Version" "8.0"; the client ("Template")
  // and server ("Ondrel") templates of version 7.0 are read too.
  //
  // 1 client 7.0, 2 server 7.0, 3 current; any other root: ERR_WRONG_FORMAT.
  static int GetTemplateFormat(XML::Node root);
  // `doc` becomes an empty current template and `root` its root element.
  static void CreateTemplateDoc(XML::Doc& doc, XML::Node& root);
  // The root of `doc`, once its format is known.
  static XML::Node GetTemplateRootNode(XML::Doc& doc);
  // Writes the structure under `root`, one "PageGroup" per range (runs of skipped ranges as
  // one); `all` writes default settings too. Outside the mode: ERR_OBJ_NOT_SUPPORTED_OPERATION.
  void SaveTemplate(XML::Node root, bool all, ProgressMonitor* progress);
  // Rebuilds the structure from a template of any format and enters the mode; false when the
  // template holds none (nothing changes then). Any failure, a cancel included, leaves the
  // document out of the mode with the selection it had before the mode.
  bool LoadTemplate(XML::Node root, ProgressMonitor* progress);
  // Version 7.0: one table from the page top, applied to the selected pages (all when none is
  // selected) as one range. False without "aVLines", the mode left.
  bool LoadTemplate_7_0_CL(XML::Node root, ProgressMonitor* progress);
  bool LoadTemplate_7_0_Server(XML::Node root, ProgressMonitor* progress);

  // Conversion requests. Each refuses in the document's state before anything is made: in
  // custom spreadsheet mode ERR_OBJ_NOT_SUPPORTED_OPERATION (the two previews: outside it),
  // without a selection ERR_NO_SELECTION. The writer's errors arrive unchanged, after the
  // options a request overrides for its length are back to their earlier values.
  void ConvertToText(const std::u16string& path, ProgressMonitor* progress);
  // Into `text`; the third argument has no effect.
  void ConvertToText(std::u16string& text, ProgressMonitor* progress, std::int32_t unused);
  // Layout kinds: 0 positioned frames, 1 standard, 2 frames (any other: standard).
  void ConvertToRTF(const std::u16string& path, ProgressMonitor* progress, std::int32_t layoutKind);
  void ConvertToMSWordAuto(const std::u16string& path, ProgressMonitor* progress, std::int32_t layoutKind);
  void ConvertToMSWord2007(const std::u16string& path, ProgressMonitor* progress, std::int32_t layoutKind);
  void ConvertToOOoWriter(const std::u16string& path, ProgressMonitor* progress);
  void ConvertToCSV(const std::u16string& path, ProgressMonitor* progress);
  void ConvertToCSVPreview(std::u16string& text, ProgressMonitor* progress, PageInterval interval);
  void ConvertToTablePreview(PreviewTable& table, ProgressMonitor* progress, PageInterval interval);
  // Kind 0 plain, 1 with the tables found automatically; outside custom spreadsheet mode any
  // other kind is ERR_WRONG_PARAM with the kind. Automatic tables pass through custom
  // spreadsheet mode for the request: the selected pages (consecutive, else
  // ERR_OBJ_NOT_SUPPORTED_OPERATION) form one range whose structure the driver finds in a
  // first pass and writes in a second; the mode is left, and the marks cleared, however it ends.
  void ConvertToMSExcelAuto(const std::u16string& path, ProgressMonitor* progress, std::int32_t kind);
  void ConvertToMSExcel2007(const std::u16string& path, ProgressMonitor* progress);
  void ConvertToOOoCalc(const std::u16string& path, ProgressMonitor* progress);
  void ConvertToACAD(const std::u16string& path, bool dwg, bool rgb, ProgressMonitor* progress);
  // Layout kinds: 0 standard, 1 a frame per paragraph, 2 a frame per token.
  void ConvertToMSPublisherAuto(const std::u16string& path, ProgressMonitor* progress,
                                std::int32_t layoutKind);
  void ConvertToMSPowerPointAuto(const std::u16string& path, ProgressMonitor* progress);
  void ConvertToMSPowerPoint2007(const std::u16string& path, ProgressMonitor* progress);
  void ConvertToOOoImpress(const std::u16string& path, ProgressMonitor* progress);
  void ConvertToImages(const std::u16string& folder, const std::u16string& fileName,
                       ProgressMonitor* progress, std::int32_t imageKind, std::uint8_t greyscale,
                       std::uint8_t htmlIndex, std::uint16_t resolution, std::int32_t height,
                       std::int32_t width, std::uint8_t quality, std::int32_t frameDelay);
  void ConvertToHTML(const std::u16string& path, ProgressMonitor* progress);

  // The default extensions (without the dot) of the automation outputs, asked once per
  // process and kept; a failed query keeps nothing, and the next call asks again.
  static std::u16string GetMSWordAutoDefDocExtension();
  static std::u16string GetMSExcelAutoDefDocExtension();
  static std::u16string GetMSPublisherAutoDefDocExtension();
  static std::u16string GetMSPowerPointAutoDefDocExtension();

  // Text search over the tokens the layout analysis finds. Each call answers the next hit, its
  // page in `pageNumber` and its rectangle; the same text and flags again go on after the last
  // hit, anything else starts a new search at `pageNumber`. The search goes round the pages
  // once, wrapping after the last, and answers false (and forgets itself) when it is back at
  // its start page. An empty text answers false and changes nothing.
  bool FindText(std::uint32_t& pageNumber, const std::u16string& text, bool matchCase, bool wholeWord,
                ProgressMonitor* progress, double& left, double& top, double& right, double& bottom);
  void ResetTextSearch();
  // Searches one page (once per search) and keeps its hits with the page.
  void FindTextOnPage(std::uint32_t pageNumber, const std::u16string& text, bool matchCase, bool wholeWord,
                      ProgressMonitor* progress);

 protected:
  // The document writer switches options of the copy for the rest of its conversion.
  friend class PDF2Document;
  // The HTML writer lowers the background picture resolution for a page above the pixel cap.
  friend class PDF2HTML;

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
  enum class ModeRule { kRefused, kAllowed, kRequiredOn };
  enum class SelectionRule { kRequired, kRequiredOutsideMode, kNotChecked };

  void CheckSelectionChange(const char* function, int line) const;
  void CheckRequest(const char* function, int line, ModeRule mode, SelectionRule selection) const;
  // Makes the spreadsheet writer over the document.
  std::unique_ptr<SpreadsheetWriter> MakeSpreadsheetWriter();
  // The automatic-table route of ConvertToMSExcelAuto.
  void ConvertToMSExcelAutoTables(const std::u16string& path, ProgressMonitor* progress);
  // Step of every template load: leaves the mode keeping the user's selection, or keeps the
  // selection when not in the mode.
  void KeepSelectionForLoad();
  // What a failed load leaves: the mode off and the user's selection back. `kept` tells
  // whether KeepSelectionForLoad ran.
  void AbandonLoad(bool kept);
  bool LoadTemplate_7_0(XML::Node root, ProgressMonitor* progress, bool client);
  // One run of the spreadsheet driver on a writer made for it; the selection marks it leaves
  // are cleared afterwards, also when it fails.
  void RunSpreadsheetDriver(ProgressMonitor* progress, const std::u16string& path, std::u16string& text,
                            PreviewTable& table, std::int32_t outputKind, PageInterval interval,
                            bool firstPass = false, SectionSet sections = {});
  // Gives the page a record of its own without tables: one skipped section, the header and
  // footer settings of such a page, the footer edge counted from the top.
  void GiveSkippedRecord(Page& page) const;
  // The position of page `pageNumber` in the order of the current search, from 1.
  std::int32_t SearchPosition(std::uint32_t pageNumber) const;
};

}  // namespace Velmora::Tolk
