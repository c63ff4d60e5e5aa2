#pragma once
// The writer of editable documents and drawings: RTF, Word through automation, DOCX, ODT,
// PPTX, PowerPoint and Publisher through automation, and DXF or DWG drawings. The whole
// conversion runs in the constructor; when it returns the output exists, when it throws there
// is none (complete drawing pages excepted).
//
// Writer modes: 0 RTF, 1 RTF layout variant; 4 Word, 5 Word layout variant; 6 DOCX, 7 DOCX
// layout variant; 8 DXF, 9 DXF true colours, 10 DWG, 11 DWG true colours; 12, 13, 14
// Publisher layouts 1, 2, 3; 17 PowerPoint; 18 PPTX; 19 ODT.
//
// The writer's state is open to the page steps (pagesteps.h) and the paragraph and run
// writers, which read and write it directly; nothing else reads the object.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/base/file.h"
#include "engine/base/iterator.h"
#include "engine/base/namedmutexlock.h"
#include "engine/layout/fonttracker.h"
#include "engine/layout/columnparagraphs.h"
#include "engine/layout/rowcolumn.h"
#include "engine/writers/bufferptr.h"
#include "engine/writers/document/automation/officeapps.h"
#include "engine/input/shape.h"
#include "engine/writers/bufferptr.h"
#include "engine/writers/document/writerbody.h"

namespace Velmora::Tolk {

class Document;
class ImageConverter;
class Options;
class Page;
class ProgressMonitor;
class ProgressMonitorWrapper;
class Token;

// The font state the ODT run writer tracks for its automatic text styles.
struct OdtTextState {
  double size = 10.0;
  std::u16string fontName = u"Times New Roman";
  std::u16string familyName = u"Times New Roman";
  std::uint8_t italic = 0;
  std::uint8_t bold = 0;
  // Matches no real 0x00RRGGBB colour, so that the first run opens a style.
  std::uint32_t colour = 0xFF000000;
  bool styleChanged = false;
  std::int32_t pageNumber = 0;
  std::int32_t styleCounter = 0;
  std::int32_t textScale = 100;
  std::int32_t letterSpacing = 0;
};

// The automation objects of the Publisher page or PowerPoint slide being written: its shapes
// collection, the current shape, its text frame and text range (Publisher layout 3: the
// story's, a column's text box inside a column section), and one more (layout 3: the page's
// story while a column section is written); the paragraph count of the text range, the
// page's story's kept meanwhile, and the top and bottom (points) that the text boxes of a
// column section's columns share.
struct OfficeTextBox {
  DispatchDriver shapes;
  DispatchDriver shape;
  DispatchDriver textFrame;
  DispatchDriver textRange;
  DispatchDriver extra;
  std::int32_t paragraphCount = 0;
  std::int32_t storyParagraphCount = 0;
  std::int32_t storyTop = 0;
  std::int32_t storyBottom = 0;
};

// What the page drawing found on a page that decides where its graphics go.
struct PageGraphicsStatistics {
  std::int32_t rotatedGlyphs = 0;
  std::int32_t images = 0;
  std::int32_t vectorSegments = 0;
  // Patterns, shadings and graphics that cannot become shapes.
  bool unconvertibleGraphics = false;
  // Images that cannot become placed pictures.
  bool unplaceableImages = false;
  // A pattern or shading fill painted over the whole page.
  bool wholePageBackground = false;
  // The extent of the page's graphics in points; -1 while there is none.
  std::int32_t left = -1;
  std::int32_t top = -1;
  std::int32_t right = -1;
  std::int32_t bottom = -1;
};

// The graphics routing of one page: whether it ran, and what it decided.
struct GraphicsRoute {
  bool ran = false;
  bool toBackground = false;
  bool asShapes = false;
  // Image parts stop being split for the rest of the conversion.
  bool stopSplitting = false;
  // Shading and tiling fills are no longer painted as page backgrounds.
  bool stopShadingTiling = false;
};

// One part of a page's background picture: its box in points, its drawing order, its JPEG.
struct BackgroundPart {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t zOrder = 0;
  BufferPtr jpeg;
  bool placed = false;
  bool headerFooter = false;
  // The drawing asked for no picture of this part.
  bool noPicture = false;
};

class PDF2Document {
 public:
  // The RTF font of characters whose font index has no record.
  static constexpr std::int32_t kFallbackFont = 1000000;

  // Runs the conversion into `path`. A null document or an empty path: ERR_WRONG_PARAM; no
  // selected page: ERR_NO_SELECTION; Word, Publisher or PowerPoint not installed:
  // ERR_MS_OFFICE_MISSING; DWG without the drawing kit: ERR_FEATURE_NOT_AVAILABLE; a cancel:
  // ERR_ABORTED. Errors of the engine and of the PDF and text libraries pass unchanged, an
  // allocation failure becomes ERR_NOT_ENOUGH_MEMORY and any other failure ERR_UNKNOWN (both
  // with the page being converted), a bad cast ERR_INCONSISTENCY.
  PDF2Document(Document* document, std::int32_t mode, const std::u16string& path, ProgressMonitor* monitor);
  ~PDF2Document();
  PDF2Document(const PDF2Document&) = delete;
  PDF2Document& operator=(const PDF2Document&) = delete;

  // RTF character runs. Writes the token's characters with the format switches they need;
  // `group` wraps them in braces after forgetting the current font, `keepTrailingHyphen` keeps
  // a final "-", `forceFormat` states the format at the first character even when unchanged.
  void WriteTokenRtf(Token& token, bool group, bool keepTrailingHyphen, bool forceFormat);
  // Switches to font `fontIndex` at `position` (+1 superscript, -1 subscript, 0 normal);
  // answers whether underline went on. `fallbackSize` sizes a font index without a record.
  bool SwitchRtfFormat(std::int32_t fontIndex, std::int32_t position, double fallbackSize = 12.0);
  // The natural width of the token's text in points, in the fonts and sizes the RTF states;
  // kept in the token.
  double GetTokenTextWidth(Token& token);

  // Flowing paragraphs (paragraphs/flowing.cpp): writes the paragraph of ordinary page text
  // that starts at `first`, every line at its page height; answers the last token passed, null
  // when the run reached the end of the list.
  Token* WriteFlowingParagraph(Token* first, bool variant, std::int32_t publisherLayout,
                               std::int32_t presentationKind, bool docxOutput);
  // The text box of one token of a PPTX slide, its line `X` twips high, at scale `c`.
  void FlowingWritePptxBox(Token& token, std::int32_t X, double c);

  // One column of a multi-column section as written: width and gap in twips.
  struct DocxColumn {
    std::int32_t width = 10;
    std::int32_t gap = 10;
  };
  // Column sections (paragraphs/columnsections.cpp, columnparagraph.cpp). The analysis relinks
  // a multi-column region column after column; each region is written as a section with real
  // columns and its paragraphs are rebuilt so that the word processor can reflow them.
  // Marks the last token of every paragraph of column `column` of section `section` (both
  // 1-based), walking from `first`, with the paragraph-break mark.
  void MarkColumnParagraphBreaks(Token* first, std::int32_t column, std::int32_t section);
  // The gap after column `column` of section `section` (both from 0) in twips: 160, 110, 60,
  // 40 or 20 by the free space beside it. Width and gap of a column as written; both outputs
  // are left alone for a column or section the page's records do not hold.
  std::int32_t GetColumnGapClass(std::int32_t column, std::int32_t section) const;
  void GetColumnWidthAndGap(std::int32_t column, std::int32_t section, std::int32_t& width, std::int32_t& gap) const;
  // The record of the token's column section when it is written with columns: a record of two
  // columns or more whose list holds the token's column, in a section all of whose tokens it
  // holds; null otherwise (the token is then written as single-column text).
  const ColumnParagraph* UsableColumnSection(const Token& token) const;
  // What the paragraph writer measured and wrote before the paragraph's tokens.
  struct ColumnText {
    Token* first = nullptr;
    // The paragraph's last token, and the token after it (null at the end of the list).
    Token* last = nullptr;
    Token* end = nullptr;
    std::int32_t group = 0;
    // Average size (half points), lines, tokens, smallest left (points), width and pitch
    // (twips), the right limit (twips) and the bottoms of the lines (-1 where they disagree).
    std::int32_t A = 0;
    std::int32_t lines = 1;
    std::int32_t tokens = 1;
    double smallestLeft = 0;
    std::int32_t width = 0;
    std::int32_t X = 0;
    std::int32_t R0 = 0;
    const std::vector<std::int32_t>* lineBottoms = nullptr;
    // Where tab stops go: RTF and DOCX paragraph properties, the PPTX tab list (-1 none).
    std::int32_t rtfTab = -1;
    std::int32_t docxTab = -1;
    std::int32_t pptxTabs = -1;
    // The left of a PPTX paragraph's text box (points).
    std::int32_t boxLeft = 0;
    const ColumnParagraph* section = nullptr;
    std::int32_t columnLeft = 0;
    bool variantMode = false;
    bool isRtf = false;
    bool isDocx = false;
    bool isOdt = false;
    bool isPptx = false;
    // Through automation: the Publisher layout (2, 3; 0 none) with the paragraph's text range
    // (its text box's, or its story paragraph), and PowerPoint with the paragraph's text box.
    std::int32_t publisher = 0;
    PublisherTextRange publisherRange;
    bool isPowerPoint = false;
    PowerPointShape powerPointShape;
    PowerPointTextFrame powerPointFrame;
    PowerPointTextRange powerPointRange;
  };
  // Writes the paragraph's tokens, joined by blanks, tabs or line breaks, and its end (and the
  // section's end after its last token); answers what WriteColumnSectionParagraph answers.
  Token* WriteColumnParagraphText(ColumnText& paragraph);
  // The written columns of section `sectionIndex` (from 0).
  std::vector<DocxColumn> ColumnWidths(std::int32_t sectionIndex) const;
  // The ODT section style "Sect<n>" with the columns of section `sectionIndex`.
  void WriteOdtSectionStyle(std::int32_t n, std::int32_t sectionIndex);
  // The second column starts higher than the first: the first column's first paragraph style
  // takes the second's space before and the difference as space after.
  void RewriteOdtFirstColumnMargin(std::int32_t spaceBefore, std::int32_t result);
  // The section's lowest paragraph end after a paragraph (its first: `first`).
  void UpdateSectionLowest(bool first);

  // Tab stops, line and section breaks (paragraphs/tabstops.cpp). The position holders name
  // where the current paragraph's properties end; below 1 nothing is written. An insertion
  // moves the holder (and `second`, when it lies after the first) past itself.
  void InsertTab(std::int32_t& holder, std::int32_t tabPosition, bool dotLeader, std::int32_t* second = nullptr);
  void InsertDocxTab(std::int32_t& holder, Token& token, std::int32_t tabPosition, bool dotLeader);
  void WriteDocxTabRun(Token& token);
  void InsertPptxTabList(std::int32_t position, const std::vector<std::int32_t>& positions);
  void BeginPptxTextBox(std::int32_t top, std::int32_t left, std::int32_t width, std::int32_t height);
  void InsertSpaceAfter(std::int32_t& holder, std::int32_t value);
  void InsertLineBreak(std::int32_t position);
  // After the last token of a column section: a section break with the section margins.
  bool BeginSingleColumnSection(Token& token);
  // From x to the nearest vertical page line on the right beside the tokens; -1 when none.
  double GetGapToVerticalLine(const Token& a, const Token& b, double x) const;

  // Page preparation (pagepreparation.cpp).
  static bool IsVariantMode(std::int32_t writerMode);
  // 2 PowerPoint through automation, 1 PPTX, else 0.
  static std::int32_t PowerPointKind(std::int32_t writerMode);
  // Publisher layouts 1 to 3, else 0.
  static std::int32_t PublisherKind(std::int32_t writerMode);
  // Heights in points of the header and footer zones, 0 when there is none.
  std::int32_t GetHeaderZoneHeight() const;
  std::int32_t GetFooterZoneHeight() const;
  // Before the first page of a flowing document: the header and footer sizes (options
  // HeaderSize, FooterSize) from text that repeats over the first pages after page 1, and the
  // document's known header and footer texts.
  void CalcAutoHeaderFooterSizes();
  // The margins of a flowing page from its content; the top also becomes `pageTopOffset`.
  void CalcPageMargins(Token* chain);
  // Presentation text: runs of like-sized lines set much narrower than they measure get a
  // width factor (`widthFactors`).
  void CalcWidthFactors(Token* chain);
  // Characters without Unicode values take the characters OCR reads at their place.
  void RepairUnmappedChars(Token* chain);
  // Moves the positioned entries at the head of the chain before the first lower entry (later
  // table rows passed over); answers the new head. The order before the first move is kept
  // until RestoreParagraphOrder puts it back (both links) and answers the old head, null when
  // nothing was moved.
  Token* MergePositionedParagraphs(Token* head);
  Token* RestoreParagraphOrder();
  // Makes `chain` the page's paragraph chain, deleting the old one unless it is the same.
  void ReplaceParagraphChain(Token* chain);

  // Package archive (packages/archive.cpp). The output path is guarded from the opening until
  // the archive's close succeeds: a failed conversion leaves no package behind.
  void OpenArchive(const std::u16string& path);
  // Forgets the handle, then closes; does nothing when no archive is open.
  void CloseArchive();
  void WritePackagePart(const std::u16string& name, std::string_view bytes);
  // The whole staged body as one part, copied in blocks.
  void WriteBodyPart(const std::u16string& name, WriterBody& body);
  void CopyFileToPackage(const std::u16string& name, const std::u16string& path);
  // The template part `name` of the resource folder `folder` ("DOCX", "PPTX"), copied under
  // its own name.
  void CopyTemplatePart(const std::u16string& folder, const std::u16string& name);
  // The active stream of each body.
  WriterBody& GetRtfStream() { return rtfBody; }
  WriterBody& GetDocxStream() { return docxBody; }
  WriterBody& GetOdtStream() { return odtBody; }

  // DOCX and PPTX character runs (packages/runs.cpp). `shift` in half points; `spaceMode` -1 a
  // blank before the first run's text, above 0 one after the last run's, 0 none.
  void WriteTokenDocxBody(Token& token, std::int32_t shift, std::int32_t spaceMode, bool columnBreak,
                          double scalePercent);
  void WriteTokenDocx(WriterBody& stream, const std::string& prefix, std::int32_t shift, std::int32_t spaceMode,
                      bool columnBreak, double scalePercent, Token& token);
  void WriteTokenPptx(Token& token, bool leadingTab, double scalePercent);

  // DOCX package (packages/docx.cpp).
  void WriteDocxDocumentStart(bool diskBuffer, const std::u16string& path);
  static void WriteDocxPartRoot(std::string& out, std::string_view root);
  static void StartDocxHeaderFooter(std::string_view root, std::string& out);
  // Stores header<N> and footer<N> (and their relationship parts when they hold pictures),
  // keeping their relationship ids for the page's section.
  void WriteDocxHeaderFooterParts(std::string& header, std::int32_t n, std::string& footer,
                                  std::int32_t headerPictures, std::int32_t footerPictures, std::string& headerRels,
                                  std::string& footerRels);
  // Stores word/media/image<K>.jpeg; answers K.
  std::int32_t StoreDocxImagePart(std::string_view jpeg);
  static void AddDocxImageRelationship(std::int32_t& counter, std::string& relationships, std::int32_t image);
  // A picture of the body: its part and relationship; answers the relationship id.
  std::int32_t AddDocxBodyImage(std::string_view jpeg);
  // The section of the page (index -1) or of a column section with `columns`.
  void WriteDocxSectionProperties(std::int32_t sectionIndex, bool wrap,
                                  const std::vector<DocxColumn>& columns = {});
  void WriteDocxEmptyParagraph(std::int32_t leftIndent, std::int32_t lineHeight, bool columnBreak);
  void FlushPendingDrawings();
  // The page's header and footer parts with nothing in them.
  void WriteDocxEmptyHeaderFooter();
  // Drawings still pending after the page's text: a paragraph of their own whose end later
  // drawings go before; or, at the page's end, into the last paragraph when the body ends with
  // one.
  void CloseDocxPendingParagraph();
  // The empty 12-point paragraph that opens a DOCX page's text, holding the pending drawings.
  void WriteDocxOpeningParagraph();
  void MoveDocxPendingDrawings();
  void FinishDocx();
  // VML shapes (packages/docxshapes.cpp), each a run of its own. Positions of pictures and
  // rotated text in twips, of text boxes in points; `z` the object's z order.
  static std::int32_t DocxZIndex(std::int32_t base, std::int32_t z);
  static void WriteDocxPicture(std::string& out, std::int32_t left, std::int32_t top, std::int32_t right,
                               std::int32_t bottom, std::int32_t id, std::int32_t z, bool anchored);
  // The last stored picture part: its document relationship and its run in the pending
  // drawings.
  void AddDocxPicture(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, std::int32_t z,
                      bool anchored);
  // `zone`: the box goes into a header or footer part, where its links stay text.
  void WriteDocxTextBox(std::string& out, double left, double top, double right, double bottom,
                        std::int32_t lineSpacing, Token& token, double scale, bool zone);
  // A background picture of a DOCX page: its part and its page-anchored run.
  void PlaceDocxPicture(const BufferPtr& jpeg, std::int32_t left, std::int32_t top, std::int32_t right,
                        std::int32_t bottom, std::int32_t z);
  // The page's header and footer parts: zone pictures and text boxes (DOCX).
  void WriteDocxHeaderFooter(Token* chain);
  // The page's shapes and picture tokens of the header (`header`) or footer zone, in chain order;
  // `picture` writes a picture token. Pictures written into the header are added to `inHeader`,
  // and the footer leaves those out.
  void WriteZoneGraphics(Token* chain, bool header, bool pictures, bool shapes, std::vector<const Token*>& inHeader,
                         const std::function<void(Token&)>& picture);
  // A picture of the header (or footer) part of the page, with its part and relationship.
  void WriteDocxZonePicture(bool header, const BufferPtr& jpeg, std::int32_t left, std::int32_t top,
                            std::int32_t right, std::int32_t bottom, std::int32_t z);
  // Rotated text as WordArt into the pending drawings.
  void WriteDocxRotatedText(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                            Token& token);

  // PPTX package (packages/pptx.cpp).
  void WritePptxAppProperties();
  void WritePptxCoreProperties();
  void WritePptxPackageRelationships();
  void WritePptxContentTypes(std::int32_t slides);
  void WritePptxPresentation(std::int32_t slides, std::int32_t width, std::int32_t height);
  static void WritePptxTextLevel(std::string& out, std::int32_t level, std::int64_t margin);
  void WritePptxPresentationRelationships(std::int32_t slides);
  void WritePptxSlideRelationships(std::int32_t slide);
  void StartPptxSlide();
  // The page's picture, stored as ppt/media/image<N>.jpeg and stretched over the slide.
  void WritePptxPagePicture(std::string_view jpeg);
  void EndPptxSlide();
  void FinishPptx();

  // ODT package (packages/odt.cpp).
  void WriteOdtManifest();
  void WriteOdtPageLayout();
  // The page's picture (a PNG file), stored as Pictures/<page>.png, framed before the next
  // paragraph.
  void WriteOdtPagePicture(const std::u16string& pngPath);
  void WriteOdtGraphicStyle();
  void WriteOdtParagraphStyle(std::string_view properties);
  void InsertOOStyleProperties(std::string_view properties, bool rememberPosition);
  void InsertOOStyleProperties_Tab(bool dotLeader, double position);
  void WriteOdtTextStyle();
  void WriteOdtParagraph(std::string_view text);
  void AppendToOdtParagraph(std::string_view text);
  bool InsertOOCharText();
  bool InsertOOCharTextSpan(char byte);
  // The empty paragraph before a page's first text after its graphics, and the one of a page
  // without text.
  void WriteOdtSpacerParagraph();
  void WriteOdtEmptyPageParagraph();
  void WriteOdtStyles();
  void WriteOdtContent();
  void FinishOdt();

  // The package steps of the page loop (packages/packagesteps.cpp).
  void OpenPackage();
  void StartPackagePage();
  void ClosePackagePage();
  void FinishPackage();

  // The RTF frame of a page, for the page text writer.
  void WriteRtfPageBookmark();
  void WriteRtfFirstParagraphMark();
  void WriteRtfEmptyParagraphMark();
  void WriteRtfSectionBreak();

  // The page steps of the document outputs (pagebackground.cpp, pagetext.cpp): before the
  // output page starts (token routing, OCR repair, tables, page structure, OCR retry); the
  // paragraph chain with its margins; graphics routing and background pictures; the overlap
  // guard; the walk over the chain.
  void PreparePage();
  void BuildPageParagraphs();
  void PlaceBackground();
  void GuardPage();
  void WritePageText();

  // Drawings and Publisher layout 1: `copiedTokens` becomes a copy of the page's token list in
  // drawing order (equal orders keep list order); the copies go with DeletePageTokenCopies.
  void CopyPageTokens();
  void DeletePageTokenCopies() noexcept;
  // Positioned tokens of the page's token list, counted; Publisher, PowerPoint and (rotated)
  // ODT leave them out of the flow, drawings take every token.
  void RoutePositionedTokens();
  // The decision of the graphics routing for a page with `statistics`.
  GraphicsRoute DecideGraphicsRoute(const PageGraphicsStatistics& statistics, bool ocrPage, bool hasImageParts) const;
  // The statistics the page drawing left on the current page.
  PageGraphicsStatistics ReadPageStatistics() const;
  // The background picture of the page in JPEG form: whole, split into `backgroundParts`, or cropped
  // to the graphics box. `scale` is picture pixels per point.
  void EncodeBackground(const ImageConverter& picture, double scale, const PageGraphicsStatistics& statistics);
  // Places what EncodeBackground made, for RTF and Word; DOCX and the outputs whose pages take
  // one picture of their own are not part of the engine yet.
  void PlaceRtfBackground(const PageGraphicsStatistics& statistics, bool pictureContent);
  void PlaceDocxBackground(const PageGraphicsStatistics& statistics, bool pictureContent);
  void PlacePackageBackground(const std::shared_ptr<ImageConverter>& picture);
  // The resolution of the background picture: option BackgroundImageSPI, lowered until the page
  // fits the engine's pixel cap.
  static double BackgroundResolution(double requested, double widthPoints, double heightPoints);
  // Consecutive chain pairs of which either token's centre lies strictly inside the other.
  static std::int32_t CountOverlappingNeighbours(const Token* chain);
  // The chain's order as it was before positioned entries were moved into it.
  void RestorePageOrder();
  // Header and footer groups of an RTF page, pictures and text boxes.
  void WriteRtfHeaderFooter(Token* chain);
  // Image parts kept for anchoring that lie above `limit` (all without one), placed next to
  // the current paragraph.
  void PlaceAnchoredParts(const Token* limit);

  // The paragraph writers the walk hands the page's paragraphs to. MarkColumnParagraphBreaks
  // marks the paragraph ends of every column of the page's column sections, and notes which
  // sections are written with columns.
  void MarkColumnParagraphBreaks();
  // Ruled tables (paragraphs/wordgridtable.cpp): the table of the page's grid record that `first`
  // lies in, written as a real RTF or DOCX table from its rows' and columns' lines; answers the
  // table's last token, null when the list ends with it. A record that cannot be written gives
  // the table's tokens back (their grid index cleared) and answers the token before `first`.
  Token* WriteWordGridTable(Token* first, bool docxOutput);
  Token* WriteColumnSectionParagraph(Token* first, bool variantMode, std::int32_t publisher,
                                     std::int32_t presentation, bool docxOutput);
  // Table text blocks (paragraphs/tableblock.cpp): the block of the current table region
  // (`currentTableNumber`) that starts at `first`, as one measured paragraph (or a frame per
  // token in the footer zone and after it) in RTF, DOCX, ODT or PPTX, a text box of its own in
  // PowerPoint and Publisher layout 2, a paragraph of the story in layout 3; answers the last
  // token written, null when the list ended inside the block.
  Token* WriteTableTextBlock(Token* first, bool variantMode, std::int32_t publisher, std::int32_t presentation,
                             bool docxOutput);
  // The page's vector shapes before drawing order `stopOrder` (all with a negative one) of
  // `zone`: -1 every shape, 0 the body's, 1 the header's, 2 the footer's. The walk asks for the
  // body's after each paragraph (the bands above it), the zones' in the header and footer
  // groups, and the rest after the last paragraph.
  void WritePageShapes(std::int32_t stopOrder, std::int32_t zone);
  void WriteImageToken(Token& token);

  // Set-apart objects in RTF (graphics/boxes.cpp). Positions in twips.
  void WriteRtfPicture(std::int32_t z, const BufferPtr& jpeg, std::int32_t left, std::int32_t top, std::int32_t right,
                       std::int32_t bottom, bool anchored);
  void WriteRtfTextBox(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                       std::int32_t lineSpacing, bool behindText, double scaleBase, std::int32_t shapeId,
                       Token& token);
  // Rotated text as WordArt; the DOCX form is not part of the engine yet.
  void WriteRotatedText(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                        bool docxOutput, Token& token);
  // The header (footer) text of the chain as text boxes; answers whether any was written.
  bool WriteZoneTextBoxes(Token* chain, bool header, bool docxOutput);
  // The image parts of the header (footer) zone as pictures.
  void WriteZonePictures(bool header);
  // The page's positioned tokens as boxes after its text.
  void WritePositionedBoxes();
  // The box of one positioned token, by its angle, and the writer it goes to.
  void WritePositionedBox(Token& token, bool docxOutput);

  // Output kinds decoded from the mode.
  std::int32_t mode = 0;
  bool variant = false;
  bool wordAutomationMode = false;
  bool docx = false;
  bool odt = false;
  // 0 none, 1 DXF, 2 DXF true colours, 3 DWG, 4 DWG true colours.
  std::int32_t drawingKind = 0;
  // 0 none, 1 a box per token, 2 per paragraph, 3 one box per page.
  std::int32_t publisherLayout = 0;
  // 0 none, 1 PPTX, 2 PowerPoint through automation.
  std::int32_t presentationKind = 0;

  // Switches derived for the whole conversion.
  bool useWordAutomation = false;
  bool wordFormControls = false;
  std::int32_t formFieldMode = 1;
  bool flowingDocument = false;
  bool pageAtATime = false;
  bool useDiskBuffer = false;
  bool discardOld = false;

  // Output kinds in words.
  bool IsRtfOutput() const { return (mode >= 0 && mode <= 1) || (wordAutomationMode && !useWordAutomation); }
  bool WritesRtf() const { return mode == 0 || mode == 1 || wordAutomationMode; }
  bool IsDrawing() const { return drawingKind != 0; }

  Document* document = nullptr;
  std::u16string outputPath;
  ProgressMonitor* monitor = nullptr;
  // Selected page numbers in selection order.
  std::vector<std::uint32_t> pages;
  std::int32_t pageNumber = 0;
  std::shared_ptr<Page> page;
  // Page size in whole points, as shown.
  std::int32_t pageWidth = 0;
  std::int32_t pageHeight = 0;
  // The conversion's progress, 0 to 4 per page.
  ProgressMonitorWrapper* progress = nullptr;

  // Per-page state of the page and paragraph writers.
  bool frameMode = false;
  Token* firstTokenWritten = nullptr;
  Token* copiedTokens = nullptr;
  std::int32_t targetY = 0;
  std::int32_t currentY = 0;
  std::int32_t lastLineY = 0;
  double carriedDescent = 0;
  double savedDescent = 0;
  double marginLeft = 0;
  double marginRight = 0;
  double marginTop = 0;
  double marginBottom = 0;
  double pageTopOffset = 0;
  bool tokenOrderChanged = false;
  bool suppressNextPar = false;
  std::int32_t positionedTokenCount = 0;
  std::int32_t currentTableNumber = -1;
  std::int32_t currentParagraphGroup = -1;
  // Column sections: where the current one started (`currentY` and `carriedDescent` then) and
  // its lowest paragraph end so far; the ODT section counter (for the whole document) and
  // whether one is open, the space before of the first column's first ODT paragraph and the
  // position of its padded margin-top in the paragraph styles (-1 none); a column break the
  // next DOCX paragraph owes; the RTF position of the latest space before that a footer-zone
  // frame may lower (-1 none) and the first token of the current footer-zone frame group.
  std::int32_t sectionStartY = 0;
  double sectionStartDescent = 0;
  std::int32_t sectionLowestY = 0;
  double sectionLowestDescent = 0;
  std::int32_t odtSectionCounter = 0;
  bool odtSectionOpen = false;
  std::int32_t odtColumnOffset = 0;
  std::int32_t odtMarginPosition = -1;
  bool docxColumnBreakPending = false;
  std::int32_t rtfSpaceBeforeFix = -1;
  Token* firstFrameToken = nullptr;
  // Per section of the page (from 0): whether all its tokens lie in its column list.
  std::vector<bool> columnSectionUsable;
  // The page's graphics step ran (background and shapes considered).
  bool graphicsStepRan = false;
  // The page went through OCR again as a text page after an empty structure.
  bool ocrRetried = false;
  // The overlap guard dropped the page's text.
  bool pageTextDropped = false;
  // Background pictures: the page's z counter (-10000 at every page start), the whole or cropped
  // picture, its parts, parts held back for anchoring, parts that went to the header or footer,
  // and the pending header (footer) picture with its rectangle (left, top, width, height twips).
  std::int32_t zCounter = -10000;
  BufferPtr backgroundJpeg;
  std::vector<BackgroundPart> backgroundParts;
  bool partsKeptForAnchoring = false;
  bool partsToHeaderFooter = false;
  bool headerPicturePending = false;
  std::int32_t headerPictureRect[4] = {0, 0, 0, 0};
  // The pixel count of the latest background picture asked for (a test reads it).
  std::uint64_t backgroundPixels = 0;

  // Package and shape counters.
  std::int32_t docxImageCount = 0;
  std::int32_t relationshipCounter = 8;
  bool docxSectionPending = false;
  std::int32_t shapeIdCounter = 0;
  std::int32_t pptxShapeId = 0;
  std::int32_t odtParagraphStyleCounter = 0;
  std::int32_t odtTextStyleCounter = 0;
  std::int32_t odtFrameCounter = 0;
  OdtTextState odtTextState;
  OfficeTextBox publisherShapes;
  OfficeTextBox powerPointShapes;
  std::string odtBackgroundFrame;

  // The RTF body (also the DXF entities of a drawing page).
  WriterBody rtfBody;
  // The DOCX body and the PPTX slide being written.
  WriterBody docxBody;
  WriterBody pptxSlide;
  // Body position just after the properties of the latest DOCX paragraph.
  std::int32_t docxParagraphMark = 0;
  // Width factors of presentation text, by chain entry.
  std::unordered_map<const Token*, double> widthFactors;
  // The bounds of the paragraph being written, measured by the page text writer.
  ParagraphBounds paragraphBounds;
  // Guards an output being written until its last close succeeded.
  FileAutoRemove outputGuard;
  // The complete RTF that Word opens.
  std::u16string wordInputPath;

  // Packages.
  void* archive = nullptr;
  WriterBody odtBody;
  // 1-based ordinal of the page being converted among the selected pages.
  std::int32_t pageOrdinal = 0;
  // DOCX: the document's relationships and content types without their closing lines, the
  // drawings waiting for their paragraph, the latest section-break paragraph's end, and the
  // current page's header and footer relationship ids (-1 none).
  std::string docxDocumentRels;
  std::string docxContentTypes;
  std::string pendingDrawing;
  std::int32_t docxSectionMark = 0;
  std::int32_t docxHeaderId = -1;
  std::int32_t docxFooterId = -1;
  // Runs written while set make no hyperlinks (text boxes of header and footer parts).
  bool docxLinksOff = false;
  // Stream position after the latest DOCX run (option AnchorVGrToPar).
  std::int64_t anchorPosition = 0;
  // The page's header and footer parts and their relationships, for the page text writer.
  std::string docxHeader;
  std::string docxFooter;
  std::string docxHeaderRels;
  std::string docxFooterRels;
  std::int32_t docxHeaderRelCounter = 0;
  std::int32_t docxFooterRelCounter = 0;
  std::int32_t docxHeaderPictures = 0;
  std::int32_t docxFooterPictures = 0;
  // PPTX: slides stored, and which of them have their page picture.
  std::int32_t pptxSlideCount = 0;
  std::vector<bool> pptxSlidePictures;
  // ODT style streams and the position InsertOOStyleProperties remembers.
  std::string odtPageLayouts;
  std::string odtParagraphStyles;
  std::string odtTextStyles;
  std::string odtSectionStyles;
  // Pages whose pictures the ODT package holds.
  std::vector<std::int32_t> odtPictures;
  std::int32_t odtStyleMark = 0;
  // Left indent in points of the latest ODT line style.
  double odtLeftIndent = 0;

  // Run writer state.
  std::int32_t currentFont = 0;
  bool strikeOpen = false;
  bool inHyperlinkField = false;
  std::int32_t fontCacheIndex = 0;
  FontDataPtr fontCacheFont;
  FontDataPtr fontCacheWidthFont;

  // Vector graphics (graphics/shapes*.cpp). The cursor walks the page's shape list towards its
  // front, meeting the records in drawing order. Writes the shapes from the cursor on, merging
  // chained segments of one colour and width into polylines, until the list ends or a stop
  // rule holds: shapes with an order at or above `stopId` (negative: none) or, for shapes
  // anchored to the paragraph, starting below `yStop` (twips, negative: none) are left for a
  // later call. DXF entities go into rtfBody when `dxfHandle` is given (its value is the running
  // entity handle, advanced per entity; `trueColour` adds colour groups); otherwise DOCX runs go
  // into `target` when `docxOutput` is set, RTF shapes into rtfBody. `zoneKind`: -1 every
  // shape, 0 body shapes, 1 header-zone shapes, 2 footer-zone shapes, 3 footer-zone shapes
  // that do not reach into the header zone. `paragraphs` (may be null) is the page's paragraph
  // chain: an outline drawn after a positioned paragraph that it overlaps waits for it.
  using ShapeCursor = Iterator<std::list<Shape>>;
  void WriteShapes(ShapeCursor& cursor, std::int32_t stopId, std::int32_t* dxfHandle, bool trueColour,
                   std::int32_t yStop, bool docxOutput, std::string* target, std::int32_t zoneKind,
                   Token* paragraphs);
  // Writes the page's shape bands whose top lies above `yLimit` (twips below the top margin),
  // band by band, dropping each written band.
  void WriteShapeBandsAbove(ShapeCursor& cursor, std::int32_t yLimit, bool docxOutput, Token* paragraphs);
  // With option MSWordTables: records in the page's table-line list the graphic lines that lie
  // on the row and column lines of its active ruled tables.
  void MatchTableLines();
  // Picture tokens (graphics/pictures.cpp). The token's picture as JPEG (none without data); a
  // side longer than a JPEG holds (65,500 pixels) is averaged down by a whole factor to fit.
  BufferPtr RenderPictureToken(Token& token);
  // Writes the picture of a picture token, or, when it is clipped, one freeform shape filled
  // with it per clip outline. `clipCursor` indexes the page's clip list and is kept between
  // calls. DOCX runs go to `target` (with `zoneMode`, a header or footer part with its
  // relationships and their counter), RTF shapes to rtfBody.
  void WriteImageToken(std::size_t& clipCursor, Token& token, bool docxOutput, bool zoneMode,
                       std::string* zoneRelationships, std::string* target, std::int32_t* zoneCounter);
  // The page walk's shapes (graphics/shapewalk.cpp). StartPageShapes puts the walk's cursors
  // at the page's first shape and, for flowing documents with shapes anchored to paragraphs,
  // orders the shapes into bands. WriteWalkShapes writes the shapes before drawing order
  // `stopOrder` (all with a negative one) of the header (`zone` 1), the footer (2) or the body
  // (any other; 0 after a paragraph: the bands above the current line).
  void StartPageShapes();
  void WriteWalkShapes(std::int32_t stopOrder, std::int32_t zone, Token* chain);
  ShapeCursor shapeCursor;
  ShapeCursor zoneShapeCursor;
  std::int32_t zoneShapeWalk = 0;
  std::size_t clipCursor = 0;
  // The first of the page's shape bands not yet written.
  std::size_t nextShapeBand = 0;
  // The vertical position (twips, below the top margin) of the paragraph that anchored shapes
  // are placed against; set by the page text writer.
  std::int32_t paragraphAnchorY = 0;

  // Drawings (drawing/*.cpp). WriteDrawingPage writes the page's entities, the white page hatch
  // of the true-colour kinds first, and its drawing file; FinishDrawings fails with
  // ERR_NOTHING_TO_CONVERT when no page had any. TokenToMText writes one text token as MTEXT
  // with entity handle `handle`; x, yTop and yBottom are its left edge, top and bottom in points,
  // y upwards.
  void WriteDrawingPage();
  void FinishDrawings();
  void WriteDrawingBackgroundHatch();
  // The page's vector shapes, when the graphics go to shapes and the page has paths but no
  // shapes yet.
  void DrawDrawingShapes();
  void TokenToMText(std::int32_t handle, Token& token, bool rgbColours, double x, double yTop, double yBottom);
  // The running entity handle (101 at the start, never reset between pages), the decimals of the
  // latest numbers written, the drawing units per point (option ACADScale in millimetres or
  // inches), and whether a page wrote a file.
  std::int32_t dxfHandle = 101;
  std::int32_t dxfDecimals = -1;
  double dxfScale = 1;
  bool drawingWritten = false;
  // Office automation (automation/*.cpp). The default extensions of the Word and PowerPoint
  // outputs, as the installed applications save them ("docx" and "pptx" without any).
  static std::u16string GetMSWordAutoDefDocExtension();
  static std::u16string GetMSPowerPointAutoDefDocExtension();
  // Word: opens the finished RTF (`wordInputPath`), places the form controls, saves the output.
  void RunWordAutomation();
  // Publisher and PowerPoint: the application asked for before any page work, the publication
  // or presentation, one page or slide per page (the page-size text box of Publisher layout
  // 3 after the page's picture), and the save.
  void StartOfficeApplication();
  void StartApplication();
  void StartApplicationPage();
  void AddPublisherPageTextBox();
  void FinishApplication();
  // After a failure: Publisher's window shown, PowerPoint shown when the options ask for it.
  void ShowApplicationAfterFailure() noexcept;
  // One Publisher text box for the token where it stands (layout 1).
  void TokenToPub(Token& token);
  // Tab stops of a Publisher paragraph (`range`) or a PowerPoint text frame at `position`
  // points: the index of the stop found, or of the one added when fewer than 20 are set; 0 for
  // a position at or left of 0.
  std::int32_t FindOrAddPublisherTab(PublisherTextRange& range, double position);
  std::int32_t FindOrAddPowerPointTab(PowerPointTextFrame& frame, double position);
  // An empty paragraph of a Publisher story: no space around it, `lineSpacing` points high,
  // indented by `leftIndent` points (`rightValue` twips on the right).
  void WritePublisherEmptyParagraph(std::int32_t leftIndent, std::int32_t rightValue, PublisherTextRange& range,
                                    double lineSpacing);
  // The text box of a paragraph (Publisher layout 2) or of a column (layout 3) on the page's
  // shapes, its box in whole points: member 80 cleared, then its frame and text range, the
  // frame's margins 0.
  void AddPublisherParagraphBox(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                                PublisherShape& shape, PublisherTextFrame& frame, PublisherTextRange& range);
  // A text box on the slide's shapes, its box in whole points: its frame and text range, the
  // frame's margins 0, no word wrap.
  void AddPowerPointTextBox(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                            PowerPointShape& shape, PowerPointTextFrame& frame, PowerPointTextRange& range);
  // A PowerPoint paragraph's lines `within` points apart, with no space before it.
  static void SetPowerPointLineSpacing(PowerPointTextRange& range, std::int32_t within);
  // The text box of one token of a flowing paragraph, where it stands: its box in whole points
  // (as tall as its line, limited by the next line's overlapping tokens, a little wider than its
  // text), and the box written into PowerPoint or Publisher layout 2 at scale `c`.
  void FlowingBoxGeometry(Token& token, std::int32_t& left, std::int32_t& top, std::int32_t& width,
                          std::int32_t& height);
  void FlowingWriteOfficeBox(Token& token, double c);
  // The Word input, removed once Word has closed the document.
  std::unique_ptr<TempFile> wordInput;
  PublisherApplication publisher;
  OfficeObject publisherWindow;
  PublisherDocument publication;
  PublisherPages publisherPages;
  std::int32_t publisherPageCount = 0;
  PowerPointApplication powerPoint;
  PowerPointPresentation presentation;
  std::int32_t powerPointFormat = 0;
  std::int32_t slideCount = 0;
  // The application saved the output: no failure handling shows it any more.
  bool officeFinished = false;

 private:
  void Convert();
  void CheckRequest();
  void CheckAutomationAndKits();
  void DecodeMode();
  void DrawAllPages();
  void ResetPageState();
  void ConvertPage(std::size_t ordinal);
  void FinishOutput();
  void WriteRtfDocumentSettings();
  void WriteRtfPageProperties();
  void AssembleRtf(const std::u16string& path);
  // Undoes what the conversion left on the document; never throws.
  void CleanUpDocument() noexcept;
  // The record of a font index, or one standing in for an index without a record.
  FontDataPtr RunFont(std::int32_t fontIndex, double fallbackSize) const;
  void WriteHyperlinkStart(const std::u16string& address);
  // One character of an ODT run into the open text span, opening a span (and a text style)
  // where the run's format asks for one.
  void HandOffOdtChar(const Token& token, std::size_t at);

  struct ZonePages;
  void MeasureHeaderFooterZone(const ZonePages& analysed, bool header, std::int32_t start, std::int32_t& boundary,
                               std::int32_t& margin);
  std::int32_t DetectHeaderFooterText(const ZonePages& analysed, bool header, std::int32_t start,
                                      std::int32_t& boundary, std::int32_t margin);
  // The chain's next links before the first merge of the page, and its head then.
  std::vector<std::pair<Token*, Token*>> savedLinks_;
  Token* savedHead_ = nullptr;

  // The drawing reported content of its own in the background picture: it goes whole.
  bool wholePictureWanted_ = false;

  std::optional<NamedMutexLock> automationLock_;
  bool flagsSet_ = false;
};

// The RTF head: "{\rtf1", the font table of the document's fonts from index 2 on and the
// fallback font, and the colour table with one entry per font.
void WriteRtfDocumentHead(std::string& out, Document& document);
// Each byte as two lower-case hexadecimal digits. Null data: ERR_WRONG_FORMAT.
void HexadecimalEncoding(const unsigned char* data, std::string& out, std::size_t length);
void WriteSpaces(std::size_t count, std::string& out);
// A font name as the RTF font table holds it: Windows-1252 bytes, "\", "{", "}" escaped, ";"
// and controls as blanks, bytes above 127 as "\'hh".
std::string RtfFontName(const std::u16string& name);

// The character scale in per cent and the extra spacing in twips that make up for a token's
// measured horizontal scale (per cent); `size` in half points, `width` in points, `gap` a
// per-character allowance in points, `upLimit` option ScalingForFontExpandUpLimit.
std::int32_t CharScaleFormula(std::int32_t size, std::int32_t count, bool numeric, std::int32_t upLimit,
                              double scale, double width, double gap);
double ExpandTwipsFormula(const PDF2Document& writer, std::int32_t size, std::int32_t count, double scale,
                          double gap, const Token& token);

}  // namespace Velmora::Tolk
