#pragma once
// Column paragraphs: stretches of a page's paragraph sequence where text runs in two or more
// side-by-side columns. The document writer writes each stretch as a multi-column section from
// its record of column extents; the stretch's entries are relinked column by column.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Velmora::Tolk {

class Page;
class Token;
class Tokenizer;

// One column of a column paragraph record, in twips (1/20 point).
struct ColumnParagraphColumn {
  std::int32_t left = 0;
  std::int32_t width = 0;
};

// A stored stretch: its columns left to right. Tokens refer to a record by its 1-based place in
// the analyser's list.
struct ColumnParagraph {
  std::vector<ColumnParagraphColumn> columns;
};

// One column of a candidate stretch while it grows, in twips.
struct ColumnExtent {
  std::int32_t left = 0;
  std::int32_t right = 0;
};

// A candidate stretch: its columns, the pairs of column numbers (1-based, smaller first) whose
// entries overlap vertically and so may not be joined, and its first and last entries. Entries
// between them carry their column number in paragraphColumn.
struct ColumnCandidate {
  std::vector<ColumnExtent> columns;
  std::vector<std::pair<std::int32_t, std::int32_t>> conflicts;
  // Some pair was recorded for entries that overlap vertically, not only for columns skipped
  // between two entries of a line (as the empty cells of a table skip them).
  bool overlapConflicts = false;
  Token* first = nullptr;
  Token* last = nullptr;
};

// The most records a page keeps, columns a candidate grows, conflict pairs it records and
// sub-columns a nested search holds.
inline constexpr std::size_t kMaxColumnParagraphs = 100;
inline constexpr std::size_t kMaxCandidateColumns = 100;
inline constexpr std::size_t kMaxConflictPairs = 199;
inline constexpr std::size_t kMaxSubColumns = 100;

// Finds the column stretches of the analyser's paragraph sequence, stores their records in
// columnParagraphs and relinks and marks their entries. Nothing is done without a page.
void BuildColumnParagraphs(Tokenizer& analyser, const std::shared_ptr<Page>& page);

// How `token` (placed later) and the earlier `other` overlap vertically: 0 not, 1 vertically
// only, 2 also horizontally.
std::int32_t GetVerticalOverlapKind(const Token& token, const Token& other);

// Entries of clearly different size whose boxes overlap at their sides are merged or pulled
// apart before the column search.
void SeparateOverlappingTokens(Tokenizer& analyser);
// 0 nothing done, 1 `token` moved clear of `earlier`, 2 `token` merged into `earlier`, taken out
// of the sequence and deleted (only when not `shifting`).
std::int32_t SeparateTokenPair(Token* earlier, Token* token, Tokenizer& analyser, bool shifting);

// Looks inside the candidate's columns (one, or all for -1) for a run of lines that splits into
// sub-columns of its own, over the entries from `first` up to the line of `last` (that line
// itself not examined) and after `startLine`. The first line of the run, or -1.
std::int32_t FindNestedColumns(const Tokenizer& analyser, std::int32_t column,
                               const ColumnCandidate& candidate, const Token* last, std::int32_t startLine);

// Joins columns narrower than ColParMinWidth to a neighbour where conflict pairs and vertical
// graphic lines allow it. Whether a join was made.
bool JoinNarrowColumns(const Tokenizer& analyser, ColumnCandidate& candidate, const Page* page);

// Whether a candidate without conflicts holds columns of text; may join its columns.
bool CheckColumnLayout(const Tokenizer& analyser, ColumnCandidate& candidate, const Page* page);

// Joins columns first to last (0-based) into the first: the entries from the candidate's first
// to its last and the conflict pairs follow the new numbering.
void JoinColumnRange(ColumnCandidate& candidate, std::int32_t first, std::int32_t last);

}  // namespace Velmora::Tolk
