#pragma once
// The layout analyser of one page: the tokens built from the page's glyphs, the trackers used
// while they are built, and the members the structure passes fill. Page input feeds it glyph by
// glyph; the writers ask it for the page structure and the paragraphs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/graphicline.h"
#include "engine/document/selection.h"
#include "engine/layout/columnparagraphs.h"
#include "engine/layout/linesorter.h"
#include "engine/layout/shownplaces.h"
#include "engine/layout/tablecolumns.h"
#include "engine/layout/token.h"

namespace Velmora::Tolk {

class Document;
class Font;
class Page;
struct OverprintIndex;

// The parameters of one glyph as token creation takes them.
struct GlyphParameters {
  std::uint16_t code = 0;
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  std::uint32_t colour = 0xff000000;
  std::shared_ptr<Font> font;
  // The glyph stands for a picture or other object.
  std::uint8_t isObject = 0;
  std::shared_ptr<Image> object;
  std::uint32_t objectColour = 0xff000000;
  std::uint32_t objectBackColour = 0;
  std::uint8_t objectHasBackColour = 0;
  std::uint8_t noSpaceInsertion = 0;
  // 1 when the page's occupancy grid shows a gap just left of the glyph.
  std::int32_t gridValue = 0;
  std::uint8_t fromOcr = 0;
  std::int32_t drawOrder = 0;
  // Left and top offsets, width and height of the shown part of an object, as fractions of
  // its box.
  bool hasCrop = false;
  double crop[4] = {0, 0, 1, 1};
  std::int32_t sourceIndex = -1;
  std::int32_t rotation = 0;
  std::uint8_t isFromImage = 0;
  // The code of the glyph fed next; 0 for the last.
  std::uint16_t nextCode = 0;
};

class Tokenizer {
 public:
  // A null document: ERR_WRONG_PARAM. The page reference is taken only for a number between
  // 1 and the document's page count.
  Tokenizer(Document* document, std::uint32_t pageNumber);
  ~Tokenizer();
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  // Deletes every token of the list; the analyser's other state stays, but for tokensDone and
  // the recognised-tokens mark: a page without tokens is analysed again.
  void DeleteTokens();

  // Adds one glyph to the page's tokens: drops it, appends it to the current token (with the
  // spaces its distance asks for) or starts a new token with it, finishing the current one.
  void CreateTokens(std::uint16_t code, float x, float y, float width, float height, std::uint32_t colour,
                    std::shared_ptr<Font> font, std::uint8_t isObject, std::shared_ptr<Image> object,
                    std::uint32_t objectColour, std::uint32_t objectBackColour,
                    std::uint8_t objectHasBackColour, std::uint8_t noSpaceInsertion, std::int32_t gridValue,
                    std::uint8_t fromOcr, std::int32_t drawOrder, const double* crop,
                    std::int32_t sourceIndex, std::int32_t rotation, std::uint8_t isFromImage,
                    std::uint16_t nextCode);
  void CreateTokens(GlyphParameters glyph);
  // The glyph becomes the next character of `token`; a blank token starts anew with it.
  void AppendGlyph(Token* token, const GlyphParameters& glyph);
  // Puts back the spaces a finished token's character advances show to be missing.
  void InsertMissingSpaces(Token* token);
  // Ties the current token to the page's web link whose area holds (x, y).
  void MarkHyperlinkAnnotation(double x, double y);
  // Repairs of recognised text: a ';' read for a ',' inside a number, and thousands and decimal
  // separators read one for the other.
  void FixOcrSemicolon(std::u16string& text) const;
  void FixOcrSeparators(Token* token) const;
  // Appends a control token (a form field) after the current token. A null token:
  // ERR_WRONG_PARAM.
  void AddControlToken(Token* token);
  // Whether the overlay `token` was taken into the tokens it was drawn over; an absorbed overlay
  // has left the list and been deleted.
  bool ResolveOverlay(Token* token);
  // Where a glyph stands against token T: 1 over its text, 2 below a lone '*', else 0 (also for
  // a blank or empty T).
  static std::int32_t PositionClass(char16_t code, const Token& token, double y, double height);
  // Puts the overlay O's text in place of the part of T under it; false when T cannot be split
  // at O's left.
  bool SplitAndMerge(Token* token, Token* overlay);
  // Blanks the tokens made only of `code` that end where the next one starts, back from `start`,
  // and moves them off the page.
  void BlankUnderscoreChain(Token* start, char16_t code, double x, double y);

  // Joins `second` into `first`, in reading order, with a space between them when they stand
  // apart. True when the caller is to delete `second` (also when there was nothing to join);
  // false for one token given twice.
  bool MergeTokens(Token* first, Token* second);
  // Clean-up after the last glyph: blanks repeats of a token drawn at the same place, then
  // orders the tokens of each line left to right and joins those that touch.
  void EliminateOverlappedTokens();
  void MergeAdjacentTokens();
  // Cuts every upright text token that a vertical rule of the page (the first `count` of
  // `lines`) crosses between two of its characters at the token's middle height, so that no
  // token runs over a column rule of a table into the next cell.
  void SplitTokensAtVerticalRules(const std::vector<GraphicLine>& lines, std::int32_t count);

  // Rows, paragraph blocks and tables of the page, from its live text tokens (selected text
  // tokens): the rows and their kinds go onto the tokens, and each table gets its column lines.
  // The spreadsheet writers ask for spreadsheet mode; only the word-processor writer checks
  // two-token rows against the rows that span their gap.
  void BuildPageStructure(bool isSpreadsheetMode, bool checkTwoTokenRows);
  // On a page that goes through OCR: the recognised tokens replace the list, unless they were
  // recognised already for the page's present selection.
  void InstallOcrTokens();
  // The passes of the build, in the order it runs them (pagestructure.cpp).
  void AssignLinesTablesAndSections(bool isSpreadsheetMode, bool checkTwoTokenRows);
  void PopulateAndClusterHorizontalLines(bool isSpreadsheetMode);
  void InitialParagraphAndTokenLineAssignment();
  void AssignParagraphTableAndSection();
  void AssignTableColumnAlignment(bool isSpreadsheetMode);
  void PopulateVerticalLines(bool isSpreadsheetMode);
  // Clusters each table's edges as coarsely as leaves no two of its tokens in one cell
  // (tablecolumns.cpp).
  void ClusterTablesToMaximumWithoutConflicts(bool isSpreadsheetMode);
  // Whether two tokens of the table fall into one row and one of `columnLines`.
  bool HasCellConflict(LineSorter& columnLines, std::int32_t tableIndex);
  // Drops the table column sets and the row sorter.
  void DeleteTableColumns();
  // Row and column lookups after the page structure is built (rowcolumn.cpp).
  // Line indices and line positions of the live text tokens from the row sorter.
  void AssignRowNumbers();
  // Column indices of the live text tokens: the user's column lines in custom spreadsheet
  // mode (with a page), list order within a paragraph row, the table's column lines otherwise.
  void AssignColumnIndices(const std::shared_ptr<Page>& page);
  // Zero-based user-drawn column of a token whose row lies at `y`; -1 without a page or
  // sections. No line fits: ERR_INCONSISTENCY.
  std::int32_t GetClosestLineIndexExcel(Token& token, std::int32_t y, const std::shared_ptr<Page>& page);
  // Whether a token running over the column line at `nextLineX` belongs to its column.
  bool ShouldMoveToNextColumn(const Token& token, double lineX, double nextLineX) const;
  // Within every row and block, column indices are exchanged to grow with left.
  void OrderColumnIndicesByX();
  // The largest text length of a live sequence entry per column index.
  void CalcColumnTextWidths();
  // Puts the selected text tokens of the sequence into the cells of the ruled grids; a grid
  // crossed by text or that takes nothing is made inactive.
  void AssignTokensToGridTables(std::vector<GraphicLineTable>& grids);

  // The paragraph sequence the writers walk (paragraphs.cpp): copies of the tokens, one entry
  // per cell in reading order, with dense line and column numbers and paragraph alignments.
  // Answers firstSequenceToken; the token list stays as it is, but in custom spreadsheet mode
  // where tokens are cut at the user's column lines.
  Token* BuildParagraphs(bool releaseColumnSets, const std::shared_ptr<Page>& page);
  // The cells of the ordinary mode, each one merged entry; answers the new sequence.
  Token* BuildSequenceCells();
  // The cells of custom spreadsheet mode, by the user's column lines.
  Token* SortTokensForSequentialAccessVLines(const std::shared_ptr<Page>& page);
  void CompactLineIndices();
  void CompactColumnIndices();
  void FoldDisjointColumns();
  // One run of entries, `end` excluded (null: to the end).
  void FoldDisjointColumnsInRange(Token* first, Token* end);
  void AssignParagraphAlignment();
  // The custom spreadsheet section of the page a token lies in. Past the last section:
  // ERR_INCONSISTENCY.
  std::uint32_t iSectForToken(const Token& token, const Page& page) const;
  // Deletes the sequence entries.
  void DeleteSequence();
  // The document writer's sequence: headers and footers marked, grid tables and alignments
  // (documentparagraphs.cpp).
  Token* BuildParagraphsForDocument(bool detectHeaderFooter, const std::shared_ptr<Page>& page);
  void MarkHeaderFooterTokens();
  // Horizontal graphic lines of `page` under (or through) the text tokens from `firstToken` on
  // become underlines (strike-outs with the option StrikeInRTF): the characters they span take
  // the underlined (struck-out) variant of their font, and the page's lineSuppressions, emptied
  // first, name the painting operators whose lines are no longer to be painted or converted.
  // A line of the text's colour only; the bottom of a box drawn round a word is no underline.
  void DetectUnderlinesFromLines(Token* first, const std::shared_ptr<Page>& page);

  std::uint32_t pageNumber;
  // Not owned: a document outlives the analysers of its pages.
  Document* document;
  // The document is a plain-text document (kind 2).
  bool isPlainText = false;
  // The token glyphs are appended to: the last of the list.
  Token* currentToken = nullptr;
  // The last token token creation finished and kept.
  Token* lastKeptToken = nullptr;
  // The code of the previous glyph.
  char16_t previousChar = 0;
  // The previous glyph was an underscore taken as an underline.
  bool underlineAbsorbed = false;
  // The gap after a token's only character; -1 when not measured.
  double singleCharGap = -1;
  bool singleCharGapValid = false;
  std::int32_t columnCount = 0;
  std::int32_t lineCount = 0;
  std::int32_t maxTableIndex = 0;
  // The column sets of the page's tables, by table number, grown to the highest number; null
  // where a table has none.
  std::vector<std::unique_ptr<TableColumns>> tableColumns;
  // The page's text rows, one line per row, top to bottom.
  std::unique_ptr<LineSorter> rows;
  std::shared_ptr<Page> page;
  // The page pass has finished building the tokens; the page is not drawn again while set.
  bool tokensDone = false;
  // Head of the token list, linked through next and previous; every token is owned here.
  Token* firstToken = nullptr;
  // The tokens are those OCR recognised on the page for `ocrSelection`, the page's selection
  // rectangles after the recognition; later page-structure builds reuse them.
  bool ocrTokens = false;
  std::vector<SelectionRect> ocrSelection;
  // Head of the paragraph sequence, copies owned here; replaced by every build.
  Token* firstSequenceToken = nullptr;
  // The column stretches the document sequence holds, in the order they were found; an entry
  // names its record by its 1-based place here (columnparagraphs.cpp).
  std::vector<ColumnParagraph> columnParagraphs;
  // The spreadsheet writer's rotated-text mode: rotated tokens are measured along their
  // rotation and may be joined.
  bool handleRotation = false;
  // A value of the structure passes; the page pass clears it before it feeds a page's glyphs.
  std::uint32_t structureState = 0;
  // The width of the last glyph that reached the token decision.
  double lastGlyphWidth = 0;
  // The smallest and largest gap between characters of the current token; -1 when none.
  float smallestGap = -1;
  float largestGap = -1;
  // The x and width of each character of the current token as it was appended; sized to the
  // characters they hold.
  std::vector<float> charXRecord;
  std::vector<float> charWidthRecord;
  // By column index; grows with the columns.
  std::vector<std::int32_t> columnTextWidths = std::vector<std::int32_t>(1000, 0);
  // Page input saw form-field widgets on the page.
  bool hasFormFields = false;
  bool hasControlTokens = false;
  // How form fields were taken at the page's last drawing.
  std::int32_t formMode = 2;
  DotLeader dotLeader;
  // Where the glyphs of lines fed in another order than they are drawn show on the page (a
  // plain-text line with right-to-left text); empty when every glyph was fed where it shows.
  // It describes the tokens: DeleteTokens clears it.
  ShownPlaces shownPlaces;
  // With recordFedGlyphs set (tests of page input), every glyph CreateTokens was given, in
  // order.
  static inline bool recordFedGlyphs = false;
  // Tests set this to compare overprint detection walking every finished token with the same
  // walk over its index.
  static inline bool overprintWithoutIndex = false;
  std::vector<GlyphParameters> fedGlyphs;

 private:
  // What token creation works out once for a glyph.
  struct GlyphFacts {
    std::int32_t fontIndex = 0;
    // The font data entry's size, whole.
    double wholeSize = 0;
    std::u16string fontName;
  };
  // What overprint detection makes of a glyph before the token decision.
  enum class Overprint { kDecide, kDrop, kNewToken };
  Overprint DetectOverprint(const GlyphParameters& glyph, const GlyphFacts& facts, Token*& overlaid);
  Overprint OverprintRotated(const GlyphParameters& glyph, const GlyphFacts& facts);
  // One earlier token, or the current one, against the glyph; kDecide goes on to the next token
  // unless `overlaid` was set.
  Overprint OverprintEarlier(Token* token, const GlyphParameters& glyph, const GlyphFacts& facts,
                             std::int32_t positionClass, Token*& overlaid, bool& done);
  Overprint OverprintCurrent(Token* token, const GlyphParameters& glyph, const GlyphFacts& facts, bool& done);
  // Takes a token out of the list and deletes it.
  void UnlinkAndDelete(Token* token);
  // The finished tokens by position, so that a glyph meets only the tokens it may stand on.
  std::shared_ptr<OverprintIndex> overprintIndex;

  // The token decision for a glyph that may continue the current token: true when it was
  // appended to it or absorbed by its dot leader, false when it starts a new token.
  bool ContinueToken(GlyphParameters& glyph, const GlyphFacts& facts, Token* overlaid);
  double SpaceUnit(double size) const;
  std::int32_t FontIndexOf(const GlyphParameters& glyph);
  // Finishes the current token and links `token` after it.
  void FinishAndLink(Token* token, const GlyphParameters& glyph);
  void StartNewToken(const GlyphParameters& glyph);
  // Whether an opaque fill (a z-order mask of the page) or an object token drawn after the
  // glyph covers its centre.
  bool HiddenByLaterShape(const GlyphParameters& glyph) const;
  bool HiddenByLaterObject(const GlyphParameters& glyph) const;
  // Whether the current token's text is a number (ClassifyNumericText), with what is known of
  // the characters seen so far in it.
  bool CurrentTextIsNumber(bool commaIsDecimal);
  const Token* numberToken = nullptr;
  std::size_t numberLength = 0;
  char16_t numberLast = 0;
  bool numberComma = false;
  std::size_t numberDigits = 0;
  std::size_t numberDots = 0;
  // A character no number holds.
  bool numberForeign = false;
  // The first dotRunLength characters of dotRunToken are dots and spaces.
  const Token* dotRunToken = nullptr;
  std::size_t dotRunLength = 0;
  // The latest drawing order of an object token; 0 when none hides text.
  std::int32_t latestObjectOrder = 0;
};

}  // namespace Velmora::Tolk
