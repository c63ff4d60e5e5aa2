#pragma once
// One laid-out unit of a page's text (normally a word), or a token standing for an object or a
// form field. A page's layout analyser owns its tokens in a list linked both ways. Positions
// are page units in the page's top-down space: a token's baseline is the bottom of its box and
// its top is the baseline minus the font size.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::Tolk {

class Document;
class Image;
class Page;
class Tokenizer;

// The run of dots a page's tokens are being checked against while they are made.
struct DotLeader {
  double lastX = 0;
  double lastBaseline = 0;
  // Dots in the current run.
  std::int32_t count = 0;
  // The run is long enough to be a leader.
  bool isLeader = false;
  // A run of three '*' was seen.
  bool starRun = false;
};

// A web address found in a token's text. Both ends count characters from 1: `firstChar` is the
// number of its first character, `lastChar` of its last; 0 and 0 for none.
struct TokenLink {
  std::int32_t firstChar = 0;
  std::int32_t lastChar = 0;
  std::u16string address;
};

// Characters first to last (indices, both included) set smaller than the token's main size.
struct ScriptRun {
  std::int32_t first = 0;
  std::int32_t last = 0;
  // 1 superscript, 0 subscript.
  std::uint8_t raised = 0;
};

class Token {
 public:
  // 0 text, 1 an object drawn on the page (a picture standing as one cell), 2 a control token
  // (a form field or another object without text).
  enum Kind : std::int32_t { kText = 0, kObject = 1, kControl = 2 };

  Token();
  Token(std::int32_t kind, float left, float baseline, float right, float top, bool fromPlainText);
  // Every field, the list links included.
  Token(const Token&) = default;
  // Every field but the list links and isOverlay.
  Token& operator=(const Token& other);
  virtual ~Token() = default;

  // Resets the token for a new start; `right` is taken only for a rotated token, whose extent
  // is known from its first glyph.
  void Initialize(std::int32_t kind, float left, float baseline, float right, float top, bool fromPlainText,
                  std::int32_t drawOrder, std::int32_t sourceIndex, std::int32_t rotation);

  // The character operations keep text, charFonts and charX of one length (ERR_INCONSISTENCY
  // when they are not) and the script runs within the text.
  void PushBackChar(char16_t character, std::int32_t font, float x, bool keepRuns);
  void InsertChar(std::size_t index, char16_t character, std::int32_t font, float x);
  // Where a glyph at x of the given width joins the text: before the right-to-left marks that
  // end it and stand over the glyph's place (a mark drawn before the letter it sits on follows
  // that letter in text), else at the end. A mark itself always goes at the end.
  std::size_t PlaceBeforeShownMarks(char16_t character, double x, double width) const;
  // An empty token: ERR_OBJ_NOT_SUPPORTED_OPERATION.
  void RemoveFirstChar();
  // Also pulls right, textRight and gapRight back to the removed character's x.
  void RemoveLastChar();
  // An index beyond the text: ERR_OBJ_NOT_SUPPORTED_OPERATION.
  void RemoveChar(std::size_t index);
  // Drops the first character of a non-blank token whose first character is not in a script
  // run, moving `left` and the link ranges along; false when it changes nothing.
  bool RemoveLeadingChar();
  // From x inside [left, right] back (negative direction) to the end of the space before it, or
  // forward to the start of the space after it; the token's edge when there is none, 0 inside a
  // space, -1 outside the token.
  double GetDistanceToCharEdge(double x, std::int32_t direction) const;
  // To the next token on the same line, else to the right edge of the page as shown.
  double GetGapToNextToken(Page& page) const;
  // Numbers, dates, leaders and web addresses of a finished token.
  void Classify(DotLeader& dotLeader, Document* document);
  // Up to two web addresses in the token's text, into links and linkCount.
  void DetectHyperLink();
  // The day number of a date written d/m/yyyy or m/d/yyyy (one- or two-digit day and month,
  // two- to four-digit year), 1 for 1 January 1900; -1 when the text is no date.
  static std::int32_t DateSerial(const std::u16string& text, bool dayFirst);

  // Cuts `token` at x into itself and a copy linked after it, which takes the characters from
  // the cut on. Refused (false) for a blank or one-character token, a cut outside its box, a
  // cut not between two characters and, unless `force`, a cut within 0.4 of the first
  // character's advance from the second character or right of the last character.
  static bool Split(Token* token, float x, bool force);
  // Whether a user-drawn column line at x cuts this text token: x strictly inside its extent,
  // the token outside the page's header and footer bands, and the token before it in its list
  // (if any) in another line or column.
  bool IsCutByColumnLine(const Tokenizer& analyser, std::int32_t x, const Page* page) const;

  std::int32_t kind = kText;
  Token* next = nullptr;
  Token* previous = nullptr;
  // The token after which token creation appended this one.
  Token* previousKept = nullptr;
  // The token this one was drawn over.
  Token* overlaidToken = nullptr;
  // Carries nothing to write: no characters yet, or eliminated by the analysis. Skipped by
  // every consumer.
  bool isBlank = true;
  // Kept out of the line layout and handled on its own.
  bool isApart = false;
  // Inside the part of the page chosen for conversion.
  bool isSelected = false;
  // 1 a run of '=', 2 a run of another repeated non-alphanumeric character.
  std::int32_t leaderKind = 0;
  // Day 1 is 1 January 1900; -1 when the text spells no date.
  std::int32_t dateSerial = -1;
  std::u16string text;
  // Per character: its font index in the document's font data, and its left x.
  std::vector<std::int32_t> charFonts;
  std::vector<float> charX;
  // The font index of every non-space character when they share one, else 0.
  std::int32_t fontIndex = 0;
  double averageHeight = 0;
  double scaleOffset = 0;
  double scale = 1.0;
  float left = 0;
  // Right x of the ink.
  float right = 0;
  // Right x of the laid text: the last glyph's x plus its advance.
  float textRight = 0;
  // Where gaps to the next token are measured from.
  float gapRight = 0;
  float baseline = 0;
  float top = 0;
  std::int32_t drawOrder = 0;
  // Degrees; 0 for horizontal text.
  std::int32_t rotation = 0;
  // The average character width: the unit of spacing decisions.
  float charWidth = 0;
  // The height of the last glyph appended.
  float lastHeight = 0;
  bool isParagraphLine = false;
  std::int32_t columnParagraphIndex = 0;
  std::int32_t columnParagraphMark = 0;
  std::int32_t blockIndex = -1;
  // 1-based text line and column of the token; -1 until the structure passes set them.
  std::int32_t lineIndex = -1;
  std::int32_t linePosition = -1;
  std::int32_t columnIndex = -1;
  std::int32_t paragraphColumn = 1;
  bool isMarked = false;
  bool isNumber = false;
  bool followsLeader = false;
  // The right x of a dot leader that follows the token.
  float leaderEnd = -1.0f;
  std::int32_t structureValue = 0;
  bool isOverlay = false;
  // 1 header, 2 footer.
  std::int32_t headerFooterKind = 0;
  std::int32_t gridTableIndex = -1;
  std::int32_t linkCount = 0;
  // The page's hyperlink annotation holding the token's last glyph.
  std::int32_t linkIndex = -1;
  TokenLink links[2];
  std::vector<ScriptRun> scriptRuns;
  // 1 left, 2 centre, 3 right of the token's table column; 4 justified for `alignment`.
  std::int32_t columnAlignment = 0;
  std::int32_t alignment = 0;
  // A token of a plain-text document.
  bool fromPlainText = false;
  // The picture or other object an object token stands for.
  std::shared_ptr<Image> object;
  std::uint32_t colour = 0xff000000;
  std::uint32_t backColour = 0;
  bool hasBackColour = false;
  // The shown part of an object token's box, as fractions of it.
  double cropLeft = 0;
  double cropTop = 0;
  double cropWidth = 1;
  double cropHeight = 1;
  std::int32_t sourceIndex = -1;
  bool isFromImage = false;
  // The natural width of the text in the writers' fonts, in points; 0 until measured.
  double measuredWidth = 0;
  // Marks of the document writer's paragraph writers: the token is the last of a paragraph of
  // its column (column sections), or the last of a text block (table text blocks).
  bool paragraphBreak = false;
  bool blockEnd = false;
  // Keeps the table text block writer from pulling the token back inside the page's right edge.
  bool isFixed = false;
  // The currency whose symbol the spreadsheet writer took away in front of this amount:
  // 0 none, 1 dollar, 2 pound, 3 yen, 4 euro.
  std::int32_t currencyKind = 0;
  // Set by the spreadsheet writer's column detection on a token that spans three columns of a
  // custom spreadsheet section (a title over them); such tokens do not shape the columns.
  bool isExcluded = false;

 private:
  void CheckLists(const char* function, int line) const;
  // The script runs after a character went in or out at `index`.
  void RunsAfterInsertion(std::int32_t index);
  void RunsAfterRemoval(std::int32_t index);
};

}  // namespace Velmora::Tolk
