#pragma once
// The base of every page of a conversion document: geometry and rotation, the content kind, the
// state page input and layout analysis leave on the page, and the rendering entry points the
// writers use. Page coordinates are whole points of the page as shown (its rotation applied),
// origin at the top-left corner, y downwards.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/iterator.h"
#include "engine/base/pagerangeprops.h"
#include "engine/document/graphicline.h"
#include "engine/document/pagerange.h"
#include "engine/document/section.h"
#include "engine/document/selection.h"
#include "engine/input/shape.h"

namespace Velmora::Tolk {

class Document;
class ProgressMonitor;
class Tokenizer;

// The row-line settings of one section as a custom recalculation takes them.
struct HorLinesCalcParams {
  // 0 a row per text line, 1 rows at the page's horizontal rules, 2 rows at the key column.
  std::int32_t mode = 0;
  std::int32_t keyColumn = 0;
  // Every row line found is moved up by this many points.
  std::int32_t shift = 0;

  bool operator==(const HorLinesCalcParams&) const = default;
};

class Page {
 public:
  // The custom spreadsheet record of one page range, shared by its pages.
  struct CSData {
    // Sections empty, custom row lines off, each page keeping its own rotation.
    explicit CSData(const PageRangeProps& props);
    // A copy with sections of its own.
    std::shared_ptr<CSData> Copy() const;
    // Compares contents, sections by value.
    bool operator==(const CSData& other) const;

    // Ordered by top: the first at 0, the tops strictly increasing.
    std::vector<std::shared_ptr<Section>> sections;
    // HeaderPos is the y of the header band's lower edge, FooterPos the y of the footer
    // band's upper edge, both from the top of the page as shown.
    PageRangeProps props;
    // The spreadsheet writer's deferred-alignment flag; nothing here sets it.
    bool deferredAlignment = false;
    bool custHorLinesEnabled = false;
    bool custHorLinesFilled = false;
    // Each page of the range keeps its own rotation; otherwise all follow `rangeRotation`.
    bool rotationPerPage = true;
    std::uint32_t rangeRotation = 0;
  };

  // The rectangle of a table drawn on the page, with whether its column lines are to be
  // recalculated and the monitor of rotation detection and recalculation (may be null).
  struct TableRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool recalculate = false;
    ProgressMonitor* progress = nullptr;
  };

  // A null document or page number 0: ERR_WRONG_PARAM.
  Page(Document* document, std::uint32_t pageNumber);
  virtual ~Page();
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // Settles the page's rotation when it is not yet determined; answers the change in degrees.
  virtual std::uint32_t DetectRotation(ProgressMonitor* progress) = 0;
  // With `rotated`, the size of the page as shown: width and height exchange at 90 and 270.
  virtual std::uint32_t GetWidth(bool rotated);
  virtual std::uint32_t GetHeight(bool rotated);
  virtual std::int32_t GetPageType();
  // Makes the layout analyser once.
  virtual void CreateTokenizer();
  // dropContent empties what page input left (graphic lines, tables, the drawn flag);
  // dropAnalyser lets go of the layout analyser, otherwise its tokens are deleted.
  virtual void ResetAnalysis(bool dropContent, bool dropAnalyser);
  // Draws the rectangle (points of the unrotated page) turned by `rotation` at `resolution`
  // dots per inch: rows top first, `bytesPerRow` bytes each, gray bytes or RGB triples.
  virtual std::unique_ptr<std::uint8_t[]> Render(double x0, double y0, double x1, double y1,
                                                 std::uint16_t rotation, std::uint16_t resolution,
                                                 bool colour, std::uint32_t& pixelWidth,
                                                 std::uint32_t& pixelHeight, std::uint32_t& bytesPerRow) = 0;
  // Render, refused with ERR_WRONG_PARAM before anything is drawn when the picture would have
  // more than Limits::kMaxPixels pixels.
  virtual std::unique_ptr<std::uint8_t[]> RenderArea(double x0, double y0, double x1, double y1,
                                                     std::uint16_t rotation, std::uint16_t resolution,
                                                     bool colour, std::uint32_t& pixelWidth,
                                                     std::uint32_t& pixelHeight, std::uint32_t& bytesPerRow);
  // The whole page, at `resolution` or at the resolution that gives the asked pixel width or
  // height (exactly one of the three non-zero); the pixel size is reported back.
  virtual std::unique_ptr<std::uint8_t[]> RenderForImgConversion(std::uint16_t rotation,
                                                                 std::uint16_t resolution, bool colour,
                                                                 std::uint32_t& pixelWidth,
                                                                 std::uint32_t& pixelHeight,
                                                                 std::uint32_t& bytesPerRow);

  // The rotation in effect, in degrees clockwise: in custom spreadsheet mode the range's
  // rotation while its pages do not rotate each on their own.
  std::uint32_t GetPageRotation() const;
  // A multiple of 90, else ERR_WRONG_PARAM with the angle; multiples of 360 change nothing.
  void RotatePageClockwise(std::uint32_t angle);
  // Whether the page's content goes through OCR, from the document's OCR options.
  bool IsOCRPage();
  void ResetTextSearch();
  // Empties the first content list; page input keeps none yet.
  void ReleaseContentList();

  Document* GetDocument() const { return document; }

  // Custom spreadsheet structure. Every operation below fails with
  // ERR_OBJ_NOT_SUPPORTED_OPERATION outside custom spreadsheet mode; an index out of range is
  // ERR_WRONG_PARAM with the index. Positions are whole points of the page as shown. An edit
  // changes the record of the whole page range, tells the document (which derives the
  // selection from the sections) and throws away the row lines it invalidates; a failing call
  // changes nothing. An edit that leaves every column of the page skipped turns per-page
  // rotation on and resets the range's header and footer settings and row lines.

  // Whether the pages of the range rotate each on their own (outside the mode always).
  bool IsPageRotationEnabled() const;
  // Disabling makes every page of the range follow this page's rotation.
  void SetPageRotationEnabled(bool enabled);
  PageRange GetPageRange() const;
  bool IsFirstInRange() const;
  bool IsLastInRange() const;

  bool IsSkipped() const;
  // The single skipped section; per-page rotation on. Settings and row lines stay.
  void MakeSkipped();
  std::uint32_t GetNumberOfSections() const;
  // Adds a section (one Default column) at `top`, or answers the one already there.
  std::uint32_t AddSection(std::int32_t top);
  // Joins the band to the one above; section 0 cannot go.
  void DeleteSection(std::uint32_t section);
  std::int32_t GetSectTopPos(std::uint32_t section) const;
  // Section 0 stays at 0 (ERR_OBJ_NOT_SUPPORTED_OPERATION); the top must lie strictly between
  // the neighbours' tops.
  void SetSectTopPos(std::uint32_t section, std::int32_t top);
  // The next section's top, or the page height for the last.
  std::int32_t GetSectBottomPos(std::uint32_t section) const;
  // Moves the next section's top; the last section's bottom is the page edge
  // (ERR_OBJ_NOT_SUPPORTED_OPERATION).
  void SetSectBottomPos(std::uint32_t section, std::int32_t bottom);
  bool IsSkippedSection(std::uint32_t section) const;
  std::uint32_t GetVertLinesMaxNum() const;
  std::uint32_t GetNumberOfVertLines(std::uint32_t section) const;
  // Adds a line of a type 0 to 2, or answers the one already at `pos`.
  std::uint32_t AddVertLine(std::uint32_t section, std::int32_t pos, std::int32_t type);
  // Line 0, the left page edge, cannot go.
  void DeleteVertLine(std::uint32_t section, std::uint32_t line);
  std::int32_t GetVertLinePos(std::uint32_t section, std::uint32_t line) const;
  // Moves a line strictly between its neighbours; line 0 stays at the left edge.
  void SetVertLinePos(std::uint32_t section, std::uint32_t line, std::int32_t pos);
  std::int32_t GetVertLineColumnType(std::uint32_t section, std::uint32_t line) const;
  // A type 0 to 2.
  void SetVertLineColumnType(std::uint32_t section, std::uint32_t line, std::int32_t type);
  // (position, column type) of each line.
  std::vector<std::pair<std::int32_t, std::int32_t>> GetVertLines(std::uint32_t section) const;
  // Positions strictly increasing from 0, types 0 to 2; checked whole before anything changes.
  void SetVertLines(std::uint32_t section, const std::vector<std::pair<std::int32_t, std::int32_t>>& lines);
  // Has the document recalculate the section's lines over the range.
  void RecalculateVertLines(std::uint32_t section, ProgressMonitor* progress);
  // Makes a table section from a rectangle drawn inside one section; answers its index. A
  // rectangle outside every section is refused after the page's rotation has been detected,
  // which stays.
  std::uint32_t AddTable(const TableRect& rect);

  bool GetUseHeader() const;
  void SetUseHeader(bool use);
  bool GetUseFooter() const;
  void SetUseFooter(bool use);
  bool GetShowFirstHeader() const;
  void SetShowFirstHeader(bool show);
  bool GetShowLastFooter() const;
  void SetShowLastFooter(bool show);
  std::int32_t GetHeaderPos() const;
  // Not negative and above the footer edge.
  void SetHeaderPos(std::int32_t pos);
  std::int32_t GetFooterPos() const;
  // Not negative and below the header edge.
  void SetFooterPos(std::int32_t pos);
  std::int32_t GetEvenPagesShift() const;
  // The public split mode, 0 to 4.
  std::int32_t GetSplitMode() const;
  void SetSplitMode(std::int32_t mode);

  // This page joins the range of the neighbouring `page`, taking its structure.
  void CopyStructureFrom(std::uint32_t page);
  // The neighbouring `page` joins this page's range.
  void CopyStructureTo(std::uint32_t page);
  // Takes this page out of its range; false when it is the whole range.
  bool ExcludeFromTheRange(bool keepStructure);

  // Row lines: the rules that throw automatic row lines away when the structure they were
  // calculated from changes.
  bool IsCustHorLinesEnabled() const;
  void ClearHorLinesAutoPage();
  void ClearHorLinesAutoRange();
  // Empties the custom row lines of the range and switches them off.
  void ClearAndDisableHorLinesCustomRange();
  // After an edit at the boundary of sections `section` and `section` + 1: the range's
  // automatic lines stay only when both bands are skipped, or both are tables calculated in
  // one mode other than 2.
  void ClearHorLinesAutoAfterSectEdit(std::uint32_t section);
  // After an edit of line `column` + 1 of `section`: mode 0 clears when a column beside it is
  // skipped, mode 2 when a column beside it that is not skipped is the key column.
  void ClearHorLinesAutoAfterVertLineEdit(const std::shared_ptr<Section>& section, std::uint32_t column);

  // Row lines. The list in effect is the custom one while custom row lines are on, else the
  // automatic one; both hold the lines of the whole page in ascending order, and a section's
  // lines are those with section top <= y < section bottom. The settings can be read and
  // changed only while custom row lines are off, the custom lines edited only while on.

  // Calculates the automatic lines of every section once (custom lines on: ERR_INCONSISTENCY).
  void CalcPageHorLinesAuto(bool prepare, bool always, ProgressMonitor* progress);
  // Turns custom lines on; the first time, each page of the range takes its calculated
  // automatic lines or has them calculated with the sections' settings.
  void EnableCustHorLines(ProgressMonitor* progress);
  // Custom lines stay as they are for the next EnableCustHorLines.
  void DisableCustHorLines();
  // Recalculates the custom lines of `sections` (empty: all) with one setting per section, on
  // this page or the whole range. Custom lines off: ERR_INCONSISTENCY.
  void RecalculateCustHorLines(bool wholeRange, std::vector<std::uint32_t> sections,
                               std::vector<HorLinesCalcParams> settings, ProgressMonitor* progress);
  // The automatic lines are calculated first when they are in effect and not yet calculated.
  std::uint32_t GetNumberOfHorLines(ProgressMonitor* progress);
  std::uint32_t GetNumberOfHorLines(std::uint32_t section, ProgressMonitor* progress);
  // Custom lines only; answers the index of the line at y in the page's list (an existing one
  // is not added twice). The section form wants y inside the section, its bottom included
  // (ERR_OUT_OF_RANGE).
  std::uint32_t AddHorLine(std::int32_t y);
  std::uint32_t AddHorLine(std::uint32_t section, std::int32_t y);
  void DeleteHorLine(std::uint32_t index);
  std::int32_t GetHorLinePos(std::uint32_t index);
  // The index-th line inside the section.
  std::int32_t GetHorLinePos(std::uint32_t section, std::uint32_t index);
  // Moves a custom line strictly between its neighbours (else ERR_WRONG_PARAM with y).
  void SetHorLinePos(std::uint32_t index, std::int32_t y);
  void SetHorLinePos(std::uint32_t section, std::uint32_t index, std::int32_t y);
  // The key column is reported 0 outside mode 2.
  void GetHorLinesCalcParams(std::uint32_t section, std::int32_t& mode, std::int32_t& keyColumn,
                             std::int32_t& shift);
  // A mode 0 to 2 (else ERR_WRONG_PARAM); in mode 2 a key column below the number of the
  // section's column lines. A change throws the range's automatic lines away.
  void SetHorLinesCalcParams(std::uint32_t section, std::int32_t mode, std::int32_t keyColumn, std::int32_t shift);
  std::int32_t GetHorLinesCalcMode(std::uint32_t section);
  // Going to mode 2 starts the key column at 0.
  void SetHorLinesCalcMode(std::uint32_t section, std::int32_t mode);
  // Mode 2 only (ERR_OBJ_NOT_SUPPORTED_OPERATION with the mode).
  std::int32_t GetHorLinesCalcKeyColumn(std::uint32_t section);
  void SetHorLinesCalcKeyColumn(std::uint32_t section, std::int32_t keyColumn);
  std::int32_t GetHorLinesShift(std::uint32_t section);
  void SetHorLinesShift(std::uint32_t section, std::int32_t shift);

  // Ruled tables: rectangles drawn with graphic lines, divided into rows and columns by inner
  // lines, found among the page's lines around selected text. Sorts the page's line lists and
  // rebuilds GraphicLineTables; the lines themselves are not changed.
  void BuildGraphicLineTables();
  // Sort the first HorGraphicLineCount (VertGraphicLineCount) lines by whole position, then by
  // whole start, keeping the order of equal lines.
  void SortHorizontalGraphicLines();
  void SortVerticalGraphicLines();
  // The first vertical line at x (within its tolerance) whose ends meet y1 and y2; -1 for none.
  std::int32_t FindVerticalGraphicLine(float x, float y1, float y2) const;
  // Appends a copy of the page's line i to `lines`, its index set to i.
  void AppendHorizontalGraphicLine(std::vector<GraphicLine>& lines, std::int32_t i) const;
  void AppendVerticalGraphicLine(std::vector<GraphicLine>& lines, std::int32_t i) const;
  // Removes the inner lines (never the first or last) whose middle lies in the x range and
  // position in the y range, bounds included; true when any went. The vertical form tests the
  // middle against the y range and the position against the x range.
  static bool RemoveHorizontalLinesInBox(double x1, double x2, double y1, double y2,
                                         std::vector<GraphicLine>& lines);
  static bool RemoveVerticalLinesInBox(double x1, double x2, double y1, double y2,
                                       std::vector<GraphicLine>& lines);

  // Page box origin in whole points (PDF pages).
  std::int32_t originX = 0;
  std::int32_t originY = 0;
  // Page input has drawn the page's content.
  bool drawn = false;
  // The document paragraph builder found header (footer) text on the page.
  bool hasHeader = false;
  bool hasFooter = false;
  // Graphic lines page input collected, and the segments they were joined from.
  std::vector<GraphicLine> HorGraphicLines;
  std::vector<GraphicLine> HorGraphicSegments;
  std::vector<GraphicLine> VertGraphicLines;
  std::vector<GraphicLine> VertGraphicSegments;
  std::int32_t HorGraphicLineCount = 0;
  std::int32_t VertGraphicLineCount = 0;
  std::int32_t HorGraphicSegmentCount = 0;
  std::int32_t VertGraphicSegmentCount = 0;
  std::vector<GraphicLineTable> GraphicLineTables;
  // Opaque black fills drawn with UseZOrder on, newest first: each mask's extent in page units
  // (x0 left, x1 right, y0 top, y1 bottom) and, under the same order, the fill's outline.
  // Token creation drops a glyph drawn before a mask that covers its centre. The smallest and
  // largest order of a mask, 0 while there is none.
  std::shared_ptr<std::list<Shape>> zOrderMasks = std::make_shared<std::list<Shape>>();
  // The vector shapes of the page for the writers that redraw them, newest first: every
  // record goes in at the front. firstShape marks the oldest; the writers step from it
  // towards the front to meet the records in drawing order. shapesTop is the smallest y of a
  // record (twips), -1 while there is none.
  std::shared_ptr<std::list<Shape>> shapes = std::make_shared<std::list<Shape>>();
  Iterator<std::list<Shape>> firstShape;
  std::int32_t shapesTop = -1;
  // Parts of the page the background picture is split into, newest first.
  std::list<BackgroundRegion> backgroundRegions;
  // Painting operators whose lines became underlines or strike-outs.
  std::vector<LineSuppression> lineSuppressions;
  std::list<ZOrderOutline> zOrderOutlines;
  std::int32_t firstMaskOrder = 0;
  std::int32_t lastMaskOrder = 0;
  std::shared_ptr<Tokenizer> tokenizer;
  std::uint32_t pageNumber;
  // The rotation the page has in its file.
  std::uint32_t originalRotation = 0;
  // The page's own rotation, 0, 90, 180 or 270 degrees clockwise.
  std::uint32_t rotation = 0;
  // Set by the user's rotation or by rotation detection; never cleared.
  bool rotationDetermined = false;
  // The unrotated size in whole points.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // 0 not yet known, 1 text only, 2 image only (the page automatic OCR reads), 3 both.
  std::int32_t pageType = 0;
  // Text-search hits on this page, and whether it has been searched.
  std::vector<SelectionRect> searchMatches;
  bool searched = false;
  // The record of the page's range in custom spreadsheet mode; none outside it.
  std::shared_ptr<CSData> csData;
  // Row lines of the whole page, ascending y: the automatic ones (and whether they have been
  // calculated) and the user's.
  std::vector<std::int32_t> horLinesAuto;
  bool horLinesAutoComputed = false;
  std::vector<std::int32_t> horLinesCustom;
  // A column line drawn down the page between two heights: token creation breaks a token
  // that would cross it.
  struct ColumnLine {
    float top = 0;
    float bottom = 0;
    float x = 0;
  };
  std::vector<ColumnLine> columnLines;
  // A web link's area on the page (top-down) and its target, for the tokens drawn inside it.
  struct LinkArea {
    double left = 0, right = 0, y1 = 0, y2 = 0;
    std::string address;
  };
  std::vector<LinkArea> linkAreas;
  // What the document writer keeps of the page's shapes while it writes them: the horizontal
  // bands of overlapping shapes that the flowing writers put in before the paragraph below
  // them (twips, top first), the page's graphic lines that coincide with a Word table grid (so
  // that they are not drawn twice), and the top (twips) of the next outline still to be
  // written, -1 while it is not known.
  struct ShapeBand {
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    bool operator==(const ShapeBand&) const = default;
  };
  std::vector<ShapeBand> shapeBands;
  // A graphic line (by the drawing operator it came from) covered by a table's grid: wholly
  // with y -1, else only its horizontal line at y (whole points).
  struct TableLineRecord {
    std::int32_t lineId = -1;
    std::int32_t y = -1;
    bool operator==(const TableLineRecord&) const = default;
  };
  std::vector<TableLineRecord> tableLines;
  std::int32_t nextOutlineTop = -1;

 protected:
  // Not owned: the document owns the page.
  Document* document;

 private:
  // The record, after the mode check; a page in the mode without one: ERR_INCONSISTENCY.
  CSData& CS(const char* function, int line) const;
  // The section, checked; ERR_WRONG_PARAM with the index.
  Section& CheckedSection(CSData& cs, std::uint32_t section, const char* function, int line) const;
  // What an edit that leaves the page skipped resets.
  void ResetSkippedPage();
  // The header and footer settings of a page without tables, footer edge from the top.
  void ResetRangeProps(CSData& cs);
  // The after-edit notice: the document derives the range's selection anew.
  void NotifyEdit();
  // The list in effect.
  std::vector<std::int32_t>& HorLinesInEffect(const CSData& cs);
  // The index in `lines` of the index-th line inside the section; -1 for none.
  std::int64_t LineInSection(const std::vector<std::int32_t>& lines, std::uint32_t section,
                             std::uint32_t index) const;
  // Tries one candidate of the ruled-table search: top line i, bottom line j.
  void TryGraphicLineTable(std::size_t i, std::size_t j, bool extended);
};

// Inserts y into ascending `lines` unless it is there; answers its index.
std::uint32_t InsertHorLine(std::vector<std::int32_t>& lines, std::int32_t y);

// Keeps a page's automatic row lines for its lifetime: what the page had when it was made is
// put back when it ends, whatever happened to them meanwhile.
class HorLinesAutoKeeper {
 public:
  explicit HorLinesAutoKeeper(std::shared_ptr<Page> page);
  ~HorLinesAutoKeeper();
  HorLinesAutoKeeper(const HorLinesAutoKeeper&) = delete;
  HorLinesAutoKeeper& operator=(const HorLinesAutoKeeper&) = delete;

 private:
  std::shared_ptr<Page> page_;
  std::vector<std::int32_t> lines_;
  bool computed_;
};

}  // namespace Velmora::Tolk
