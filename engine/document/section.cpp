/*
 * Holds the column lines and row-line settings of one horizontal band of a page and moves them to
 * and from XML, both in the current layout and in an older one that packs the columns into
 * strings. Loading clears the section, reads the lines, sorts them by position and then checks
 * them, because the later checks rely on the order. A loaded section has at least one vertical
 * line, the first at 0, and no two at one position. Column indexes such as the key column refer to
 * this sorted order, so whatever removes lines has to look after the key as well.
 */
#include "engine/document/section.h"

#include <algorithm>

#include "engine/base/error.h"
#include "engine/base/texthelpers.h"

namespace Velmora::Tolk {

namespace {

// The tokens of `text` between runs of spaces; only the space character separates.
std::vector<std::u16string> SpaceSeparatedTokens(const std::u16string& text) {
  std::vector<std::u16string> tokens;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == u' ') ++at;
    // With no further space, find answers npos, which the minimum turns into the end of the text.
    const std::size_t end = std::min(text.find(u' ', at), text.size());
    // Trailing spaces leave `end` equal to `at`, and no empty token is made: "0  120 " gives "0"
    // and "120".
    if (end > at) tokens.push_back(text.substr(at, end - at));
    at = end;
  }
  return tokens;
}

// Sorts the lines by position; two at one position: ERR_WRONG_FORMAT with it.
void SortVertLines(std::vector<VertLine>& lines, const char* function) {
  std::stable_sort(lines.begin(), lines.end(),
                   [](const VertLine& a, const VertLine& b) { return a.Pos < b.Pos; });
  // After sorting, equal positions stand side by side, so comparing neighbours finds any
  // duplicate.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].Pos == lines[i - 1].Pos) throw Error(function, ERR_WRONG_FORMAT, __LINE__, lines[i].Pos);
  }
}

}  // namespace

// A strict order by position that treats a tie as a format error instead of picking a winner.
bool VertLine::Compare(const VertLine& a, const VertLine& b) {
  if (a.Pos == b.Pos) throw Error("Velmora::Tolk::VertLine::Compare", ERR_WRONG_FORMAT, __LINE__, a.Pos);
  return a.Pos < b.Pos;
}

bool VertLine::Save(XML::Node parent, const VertLine& line, bool all) {
  if (parent.IsNull()) throw Error("Velmora::Tolk::VertLine::Save", ERR_WRONG_PARAM, __LINE__);
  XML::Node e = parent.AddNode(u"VertLine");
  e.AddVar(u"Pos", line.Pos);
  if (line.ColumnType == kColumnText) {
    e.AddVar(u"ColumnType", u"Text");
  } else if (line.ColumnType == kColumnSkip) {
    // The default type is written only when `all` is set; without the attribute, Load keeps the
    // type of a new VertLine.
    e.AddVar(u"ColumnType", u"Skip");
  } else if (all) {
    e.AddVar(u"ColumnType", u"Default");
  }
  return true;
}

bool VertLine::Load(XML::Node node, VertLine& line) {
  constexpr const char* kFunction = "Velmora::Tolk::VertLine::Load";
  if (node.IsNull()) return false;
  // Starts from a new line, so that attributes missing in the node do not keep values from an
  // earlier use of `line`.
  line = VertLine();
  std::int32_t pos = 0;
  if (node.GetVar(u"Pos", pos)) {
    if (pos < 0) throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__, pos);
    line.Pos = pos;
  }
  std::u16string type;
  if (node.GetVar(u"ColumnType", type)) {
    if (type == u"Default") {
      line.ColumnType = kColumnDefault;
    } else if (type == u"Text") {
      line.ColumnType = kColumnText;
    } else if (type == u"Skip") {
      line.ColumnType = kColumnSkip;
    } else {
      throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__);
    }
  }
  return true;
}

Section::Section(std::int32_t top) {
  if (top < 0) throw Error("Velmora::Tolk::Section::Section", ERR_WRONG_PARAM, __LINE__, top);
  PosTop = top;
}

std::shared_ptr<Section> Section::MakeSkippedSection(std::int32_t top) {
  auto section = std::make_shared<Section>(top);
  section->ResetToSkipped();
  return section;
}

bool Section::Compare(const std::shared_ptr<Section>& a, const std::shared_ptr<Section>& b) {
  if (a->PosTop == b->PosTop)
    throw Error("Velmora::Tolk::Section::Compare", ERR_WRONG_FORMAT, __LINE__, a->PosTop);
  return a->PosTop < b->PosTop;
}

void Section::Clear() { *this = Section(); }

// Replaces only the vertical lines, by a single skipped column at 0. The top position and the
// row-line settings stay, which is why MakeSkippedSection can set the top first.
void Section::ResetToSkipped() { VertLines.assign(1, VertLine{0, kColumnSkip, 0}); }

bool Section::IsSkipped() const {
  // Without this check a section with no lines would count as skipped, since all_of is true for an
  // empty range.
  if (VertLines.empty()) throw Error("Velmora::Tolk::Section::IsSkipped", ERR_INCONSISTENCY, __LINE__);
  return std::all_of(VertLines.begin(), VertLines.end(),
                     [](const VertLine& line) { return line.ColumnType == kColumnSkip; });
}

void Section::RemoveCloseVertLines() {
  std::size_t i = 1;
  while (i < VertLines.size()) {
    if (VertLines[i].Pos > VertLines[i - 1].Pos + 1) {
      ++i;
      continue;
    }
    VertLines.erase(VertLines.begin() + static_cast<std::ptrdiff_t>(i));
    // A key at or after the erased index was either removed or now has another number, so the
    // section falls back to mode 0 instead of using a wrong column.
    if (HorLinesCalcMode == 2 && HorLinesCalcKeyColumn >= static_cast<std::int64_t>(i)) HorLinesCalcMode = 0;
  }
}

bool Section::Save(XML::Node parent, bool all) const {
  if (parent.IsNull()) throw Error("Velmora::Tolk::Section::Save", ERR_WRONG_PARAM, __LINE__);
  XML::Node e = parent.AddNode(u"Section");
  e.AddVar(u"PosTop", PosTop);
  for (const VertLine& line : VertLines) VertLine::Save(e, line, all);
  // Row-line settings equal to 0 are left out unless `all` is set.
  if (all || HorLinesCalcMode != 0) e.AddVar(u"HorLinesCalcMode", HorLinesCalcMode);
  if (all || HorLinesCalcKeyColumn != 0) e.AddVar(u"HorLinesCalcKeyColumn", HorLinesCalcKeyColumn);
  if (all || HorLinesShift != 0) e.AddVar(u"HorLinesShift", HorLinesShift);
  return true;
}

bool Section::Load(XML::Node node) {
  constexpr const char* kFunction = "Velmora::Tolk::Section::Load";
  if (node.IsNull()) return false;
  // The old contents are gone from here on; a format error further down leaves the section partly
  // loaded, not as it was.
  Clear();
  std::int32_t top = 0;
  if (node.GetVar(u"PosTop", top)) {
    if (top < 0) throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__, top);
    PosTop = top;
  }
  std::vector<XML::Node> elements;
  node.EnumerateNodes(elements, u"VertLine");
  if (elements.empty()) throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__);
  for (const XML::Node& element : elements) {
    VertLine line;
    VertLine::Load(element, line);
    VertLines.push_back(line);
  }
  // A skipped margin line at 0 followed by a second line at 0: the second column starts 2 points
  // in, so that the positions stay distinct.
  if (VertLines.size() > 2 && VertLines[0].Pos == 0 && VertLines[0].ColumnType == kColumnSkip &&
      VertLines[1].Pos == 0 && VertLines[1].ColumnType != kColumnSkip && VertLines[2].Pos > 2) {
    // Done before SortVertLines, which would refuse the pair. A skipped 0, a text column at 0 and
    // a line at 50 become 0, 2, 50; the third line must lie beyond 2, or the moved line would
    // collide with it or pass it.
    VertLines[1].Pos = 2;
  }
  SortVertLines(VertLines, kFunction);
  // The smallest position comes first after sorting, so this one check ensures that the columns
  // begin at the left edge.
  if (VertLines[0].Pos != 0) throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__, VertLines[0].Pos);
  std::int32_t mode = 0;
  if (node.GetVar(u"HorLinesCalcMode", mode)) {
    if (mode < 0 || mode > 2) throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__, mode);
    HorLinesCalcMode = mode;
  }
  std::int32_t key = 0;
  // The mode has to be read before the key, which is ignored in other modes. It also follows the
  // vertical lines, whose number limits it.
  if (HorLinesCalcMode == 2 && node.GetVar(u"HorLinesCalcKeyColumn", key)) {
    if (key < 0 || static_cast<std::size_t>(key) >= VertLines.size())
      throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__, key);
    HorLinesCalcKeyColumn = key;
  }
  std::int32_t shift = 0;
  if (node.GetVar(u"HorLinesShift", shift)) HorLinesShift = shift;
  return true;
}

bool Section::Load_7_0_CL(XML::Node node) { return Load_7_0(node, "Velmora::Tolk::Section::Load_7_0_CL"); }

bool Section::Load_7_0_Server(XML::Node node) {
  return Load_7_0(node, "Velmora::Tolk::Section::Load_7_0_Server");
}

// Reads the older layout, where one string holds the positions and another, optional one the
// column types. Unlike Load, it throws on a null node; a node without positions answers false,
// with the section already cleared.
bool Section::Load_7_0(XML::Node node, const char* function) {
  if (node.IsNull()) throw Error(function, ERR_WRONG_PARAM, __LINE__);
  Clear();
  std::u16string text;
  if (!node.GetVar(u"aVLines", text)) return false;
  std::vector<std::int32_t> positions;
  StrToArr(text, positions);
  if (positions.empty()) throw Error(function, ERR_WRONG_FORMAT, __LINE__);
  for (std::int32_t pos : positions) VertLines.push_back(VertLine{pos, kColumnDefault, 0});
  SortVertLines(VertLines, function);
  // Also refuses negative positions, which would sort to the front: "-5 0 100" fails with -5.
  if (VertLines[0].Pos != 0) throw Error(function, ERR_WRONG_FORMAT, __LINE__, VertLines[0].Pos);
  std::u16string types;
  if (node.GetVar(u"aVLineTypes", types)) {
    const std::vector<std::u16string> tokens = SpaceSeparatedTokens(types);
    // Too few types are an error, while surplus ones are ignored.
    if (tokens.size() < VertLines.size())
      throw Error(function, ERR_WRONG_FORMAT, __LINE__, static_cast<std::int64_t>(tokens.size()));
    for (std::size_t i = 0; i < VertLines.size(); ++i) {
      // The i-th type goes to the i-th line in sorted order. A token other than these three leaves
      // the column at the default type set above.
      if (tokens[i] == u"D") {
        VertLines[i].ColumnType = kColumnDefault;
      } else if (tokens[i] == u"@") {
        VertLines[i].ColumnType = kColumnText;
      } else if (tokens[i] == u"-") {
        VertLines[i].ColumnType = kColumnSkip;
      }
    }
  }
  return true;
}

// Replaces the contents of `values`; empty or blank text gives an empty list, which Load_7_0
// refuses. When a token is not a number, the values before it remain in the list as the error is
// thrown.
void StrToArr(const std::u16string& text, std::vector<std::int32_t>& values) {
  values.clear();
  for (const std::u16string& token : SpaceSeparatedTokens(text)) {
    std::int32_t value = 0;
    if (!Str2Int(std::u16string_view(token), value))
      throw Error("Velmora::Tolk::StrToArr", ERR_WRONG_FORMAT, __LINE__);
    values.push_back(value);
  }
}

}  // namespace Velmora::Tolk
