// The custom spreadsheet structure of a page: the sections and column lines of its page range,
// the range's header and footer settings and rotation, and the rules that throw automatic row
// lines away when the structure they were calculated from changes.
#include <algorithm>

#include "engine/base/error.h"
#include "engine/base/geometry.h"
#include "engine/document/document.h"
#include "engine/document/page.h"

namespace Velmora::Tolk {

namespace {

// Gap between the page height and the footer position that ResetRangeProps sets. With a height of
// 3300 the footer goes to 3288.
constexpr std::int32_t kSkippedPageBandEdge = 12;

// The range test works only while the accepted column types have consecutive values, with
// kColumnDefault the lowest and kColumnSkip the highest.
bool IsColumnType(std::int32_t type) { return type >= kColumnDefault && type <= kColumnSkip; }

std::ptrdiff_t Offset(std::size_t index) { return static_cast<std::ptrdiff_t>(index); }

}  // namespace

Page::CSData::CSData(const PageRangeProps& props_) : props(props_) {}

// Copying the record copies only the pointers to its sections, so both records would share them.
// The loop gives the copy a Section object of its own for each entry; without it, moving a line in
// the copy would also move it in the original.
std::shared_ptr<Page::CSData> Page::CSData::Copy() const {
  auto copy = std::make_shared<CSData>(*this);
  for (auto& section : copy->sections) section = std::make_shared<Section>(*section);
  return copy;
}

// Sections are compared by value through their pointers, so a record and its Copy can be equal
// although they share no Section object. The std::equal overload with both end iterators returns
// false when the section counts differ.
bool Page::CSData::operator==(const CSData& other) const {
  return props == other.props && deferredAlignment == other.deferredAlignment &&
         custHorLinesEnabled == other.custHorLinesEnabled && custHorLinesFilled == other.custHorLinesFilled &&
         rotationPerPage == other.rotationPerPage && rangeRotation == other.rangeRotation &&
         std::equal(sections.begin(), sections.end(), other.sections.begin(), other.sections.end(),
                    [](const auto& a, const auto& b) { return *a == *b; });
}

// Gate to the record for getters and setters alike: it throws when the custom spreadsheet mode is
// off or the page has no record. It hands out a mutable reference even from a const page. The
// function name and line come from the caller, so the error points at the method that was called.
Page::CSData& Page::CS(const char* function, int line) const {
  if (!document->IsCustSpreadsheetModeEnabled()) throw Error(function, ERR_OBJ_NOT_SUPPORTED_OPERATION, line);
  if (!csData) throw Error(function, ERR_INCONSISTENCY, line, pageNumber, "page without a record");
  return *csData;
}

// The returned reference points at the Section object, not at its slot in the vector, so inserting
// other sections does not invalidate it. Replacing or erasing this section's own entry can.
Section& Page::CheckedSection(CSData& cs, std::uint32_t section, const char* function, int line) const {
  if (section >= cs.sections.size()) throw Error(function, ERR_WRONG_PARAM, line, section);
  return *cs.sections[section];
}

void Page::NotifyEdit() { document->UpdateSelectionAfterCSEdit(pageNumber); }

// Starts from fresh props and places the footer just above the page bottom. On a very low page
// that could put the footer at or above the header, so it is then moved to one past it: height 10
// gives -2, and with HeaderPos 0 the footer ends at 1. This keeps HeaderPos below FooterPos, as
// SetHeaderPos and SetFooterPos also demand.
void Page::ResetRangeProps(CSData& cs) {
  cs.props = PageRangeProps(false);
  cs.props.FooterPos = static_cast<std::int32_t>(GetHeight(true)) - kSkippedPageBandEdge;
  if (cs.props.HeaderPos >= cs.props.FooterPos) cs.props.FooterPos = cs.props.HeaderPos + 1;
}

// Run after an edit that leaves nothing but skipped sections. Rotation goes back to per page,
// header and footer to their reset values, and the automatic and custom row lines of the whole
// range are dropped. It uses csData without a check, so the caller must have passed through CS
// first.
void Page::ResetSkippedPage() {
  SetPageRotationEnabled(true);
  ResetRangeProps(*csData);
  ClearHorLinesAutoRange();
  ClearAndDisableHorLinesCustomRange();
}

// Rotation and range.

bool Page::IsPageRotationEnabled() const {
  if (!document->IsCustSpreadsheetModeEnabled()) return true;
  return CS("Velmora::Tolk::Page::IsPageRotationEnabled", __LINE__).rotationPerPage;
}

// Switches the range between one rotation per page and one shared rotation. Pages whose effective
// rotation changes lose their token infos and text search state, since those belong to the old
// orientation; pages that keep their angle keep them.
void Page::SetPageRotationEnabled(bool enabled) {
  CSData& cs = CS("Velmora::Tolk::Page::SetPageRotationEnabled", __LINE__);
  if (enabled == cs.rotationPerPage) return;
  const PageRange range = GetPageRange();
  if (enabled) {
    // Read before the flag flips, so that the rotation under the shared setting can be compared
    // with what each page reports once rotation is per page again.
    const std::uint32_t shared = GetPageRotation();
    cs.rotationPerPage = true;
    document->ForEachPageOf(range, [&](Page& p) {
      // Adding 360 before the subtraction result is used keeps the unsigned sum from wrapping.
      // Shared 270 and page 0 give 90, so the page is reset; shared 90 and page 90 give 360, which
      // is 0 after the modulo, and the page is left alone.
      if ((360 - shared + p.GetPageRotation()) % 360 != 0) {
        document->ClearTokenInfos(p.pageNumber);
        p.ResetTextSearch();
      }
    });
    return;
  }
  const std::uint32_t own = GetPageRotation();
  document->ForEachPageOf(range, [&](Page& p) {
    if (&p == this || p.GetPageRotation() == own) return;
    // The turn that brings the page from its own angle to the shared one, from 0 to 359. With own
    // 90 and a page at 270 it is (90 + 360 - 270) % 360 = 180.
    const std::uint32_t turn = (own + 360 - p.GetPageRotation()) % 360;
    document->UpdateSelectionAfterPageRotation(p.pageNumber, static_cast<std::int32_t>(turn));
    document->ClearTokenInfos(p.pageNumber);
    p.ResetTextSearch();
  });
  // The shared angle and the flag are written only after the loop, because the loop must still see
  // each page's rotation under the per-page setting.
  cs.rangeRotation = own;
  cs.rotationPerPage = false;
}

PageRange Page::GetPageRange() const { return document->GetPageRange(pageNumber); }

bool Page::IsFirstInRange() const { return document->IsPageFirstInRange(pageNumber); }

bool Page::IsLastInRange() const { return document->IsPageLastInRange(pageNumber); }

// Sections.

bool Page::IsSkipped() const {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::IsSkipped";
  const CSData& cs = CS(kFunction, __LINE__);
  // std::all_of returns true for an empty list, so without this check a record with no sections
  // would pass for a skipped page.
  if (cs.sections.empty()) throw Error(kFunction, ERR_INCONSISTENCY, __LINE__);
  return std::all_of(cs.sections.begin(), cs.sections.end(), [](const auto& s) { return s->IsSkipped(); });
}

void Page::MakeSkipped() {
  CSData& cs = CS("Velmora::Tolk::Page::MakeSkipped", __LINE__);
  // One skipped section from the top replaces the whole list. Unlike ResetSkippedPage, this method
  // leaves the header and footer settings and the row lines as they are.
  cs.sections.assign(1, Section::MakeSkippedSection(0));
  SetPageRotationEnabled(true);
}

std::uint32_t Page::GetNumberOfSections() const {
  return static_cast<std::uint32_t>(CS("Velmora::Tolk::Page::GetNumberOfSections", __LINE__).sections.size());
}

// Sections are kept in rising order of PosTop, and no two share a top. If one already starts at
// the given top, its index is returned and nothing changes. With tops 0, 500 and 900, a top of 700
// is inserted at index 2, while 500 just returns 1.
std::uint32_t Page::AddSection(std::int32_t top) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::AddSection";
  CSData& cs = CS(kFunction, __LINE__);
  if (top < 0) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, top);
  std::size_t at = 0;
  for (; at < cs.sections.size(); ++at) {
    if (cs.sections[at]->PosTop == top) return static_cast<std::uint32_t>(at);
    if (cs.sections[at]->PosTop > top) break;
  }
  // Section 0 lies at 0 and the top is not negative, so the new band always has one above.
  if (at == 0) throw Error(kFunction, ERR_INCONSISTENCY, __LINE__, 0, "no section at the top");
  // Must be asked before the insert: the new section brings a kColumnDefault column, after which
  // the page no longer counts as wholly skipped. The range then takes this page's rotation as its
  // shared one.
  if (IsSkipped()) SetPageRotationEnabled(false);
  auto section = std::make_shared<Section>(top);
  section->VertLines.push_back(VertLine{0, kColumnDefault, 0});
  cs.sections.insert(cs.sections.begin() + Offset(at), std::move(section));
  // The new section has to be in the list by now, because the check compares it with the section
  // above, at index at - 1.
  ClearHorLinesAutoAfterSectEdit(static_cast<std::uint32_t>(at - 1));
  NotifyEdit();
  return static_cast<std::uint32_t>(at);
}

void Page::DeleteSection(std::uint32_t section) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::DeleteSection";
  CSData& cs = CS(kFunction, __LINE__);
  if (section == 0 || section >= cs.sections.size())
    throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, section);
  // Runs before the erase, while the section and the one above it are both still there to be
  // compared. Erasing lets the section above extend down over the freed band.
  ClearHorLinesAutoAfterSectEdit(section - 1);
  cs.sections.erase(cs.sections.begin() + Offset(section));
  NotifyEdit();
  if (IsSkipped()) ResetSkippedPage();
}

std::int32_t Page::GetSectTopPos(std::uint32_t section) const {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::GetSectTopPos";
  return CheckedSection(CS(kFunction, __LINE__), section, kFunction, __LINE__).PosTop;
}

// Section 0 is fixed, and the others move strictly between their neighbours' tops, so the order
// holds and no section becomes empty. With tops 0, 500 and 900, section 1 accepts 1 to 899.
// Bottoms are not stored, so this also moves the bottom of the section above.
void Page::SetSectTopPos(std::uint32_t section, std::int32_t top) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::SetSectTopPos";
  CSData& cs = CS(kFunction, __LINE__);
  Section& edited = CheckedSection(cs, section, kFunction, __LINE__);
  if (section == 0) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  if (top <= cs.sections[section - 1]->PosTop) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, top);
  if (section + 1 < cs.sections.size() && top >= cs.sections[section + 1]->PosTop)
    throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, top);
  if (top == edited.PosTop) return;
  edited.PosTop = top;
  ClearHorLinesAutoAfterSectEdit(section - 1);
  NotifyEdit();
}

// A section's bottom is derived: it is the top of the next section, or the page height for the
// last one. Sections therefore leave no gaps and cannot overlap.
std::int32_t Page::GetSectBottomPos(std::uint32_t section) const {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::GetSectBottomPos";
  CSData& cs = CS(kFunction, __LINE__);
  CheckedSection(cs, section, kFunction, __LINE__);
  if (section + 1 < cs.sections.size()) return cs.sections[section + 1]->PosTop;
  return static_cast<std::int32_t>(const_cast<Page*>(this)->GetHeight(true));
}

void Page::SetSectBottomPos(std::uint32_t section, std::int32_t bottom) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::SetSectBottomPos";
  CSData& cs = CS(kFunction, __LINE__);
  const Section& edited = CheckedSection(cs, section, kFunction, __LINE__);
  // The last section ends at the page height and has no following top that could be moved.
  if (section + 1 == cs.sections.size()) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  if (bottom <= edited.PosTop) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, bottom);
  if (section + 2 < cs.sections.size() && bottom >= cs.sections[section + 2]->PosTop)
    throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, bottom);
  Section& next = *cs.sections[section + 1];
  if (bottom == next.PosTop) return;
  // Moving a bottom means moving the next section's top, which is why the upper limit is the top
  // of the section after that. With tops 0, 500 and 900, section 0 accepts a bottom from 1 to 899.
  next.PosTop = bottom;
  ClearHorLinesAutoAfterSectEdit(section);
  NotifyEdit();
}

bool Page::IsSkippedSection(std::uint32_t section) const {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::IsSkippedSection";
  return CheckedSection(CS(kFunction, __LINE__), section, kFunction, __LINE__).IsSkipped();
}

// Column lines.

std::uint32_t Page::GetVertLinesMaxNum() const {
  std::size_t most = 0;
  for (const auto& section : CS("Velmora::Tolk::Page::GetVertLinesMaxNum", __LINE__).sections)
    most = std::max(most, section->VertLines.size());
  return static_cast<std::uint32_t>(most);
}

std::uint32_t Page::GetNumberOfVertLines(std::uint32_t section) const {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::GetNumberOfVertLines";
  return static_cast<std::uint32_t>(
      CheckedSection(CS(kFunction, __LINE__), section, kFunction, __LINE__).VertLines.size());
}

// Lines are kept in rising order of position, without duplicates. A line already at pos is
// returned as it stands, and the type argument is then not applied. With lines at 0, 200 and 600,
// a position of 400 is inserted at index 2.
std::uint32_t Page::AddVertLine(std::uint32_t section, std::int32_t pos, std::int32_t type) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::AddVertLine";
  CSData& cs = CS(kFunction, __LINE__);
  Section& edited = CheckedSection(cs, section, kFunction, __LINE__);
  if (pos < 0) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, pos);
  // A type outside the three could be neither stored in a template nor read back from one.
  if (!IsColumnType(type)) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, type);
  std::size_t at = 0;
  for (; at < edited.VertLines.size(); ++at) {
    if (edited.VertLines[at].Pos == pos) return static_cast<std::uint32_t>(at);
    if (edited.VertLines[at].Pos > pos) break;
  }
  // Line 0 lies at 0 and the position is not negative, so the new line always has one left.
  if (at == 0) throw Error(kFunction, ERR_INCONSISTENCY, __LINE__, 0, "no column line at the left edge");
  if (type != kColumnSkip && IsSkipped()) SetPageRotationEnabled(false);
  edited.VertLines.insert(edited.VertLines.begin() + Offset(at), VertLine{pos, type, 0});
  // In mode 2 the key column is held as an index, so a line inserted at or before it pushes it
  // along by one. With key 2, inserting at 1 makes it 3, while inserting at 3 leaves it at 2.
  if (edited.HorLinesCalcMode == 2 && edited.HorLinesCalcKeyColumn >= static_cast<std::int64_t>(at))
    ++edited.HorLinesCalcKeyColumn;
  ClearHorLinesAutoAfterVertLineEdit(cs.sections[section], static_cast<std::uint32_t>(at - 1));
  NotifyEdit();
  return static_cast<std::uint32_t>(at);
}

void Page::DeleteVertLine(std::uint32_t section, std::uint32_t line) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::DeleteVertLine";
  CSData& cs = CS(kFunction, __LINE__);
  Section& edited = CheckedSection(cs, section, kFunction, __LINE__);
  // Line 0 is the left page edge.
  if (line == 0 || line >= edited.VertLines.size()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, line);
  if (edited.HorLinesCalcMode == 2) {
    if (static_cast<std::int64_t>(line) == edited.HorLinesCalcKeyColumn) {
      edited.HorLinesCalcMode = 0;
    } else if (static_cast<std::int64_t>(line) < edited.HorLinesCalcKeyColumn) {
      --edited.HorLinesCalcKeyColumn;
    }
  }
  // Reads the columns on both sides of the line, so it has to run before the erase.
  ClearHorLinesAutoAfterVertLineEdit(cs.sections[section], line - 1);
  edited.VertLines.erase(edited.VertLines.begin() + Offset(line));
  NotifyEdit();
  if (IsSkipped()) ResetSkippedPage();
}

std::int32_t Page::GetVertLinePos(std::uint32_t section, std::uint32_t line) const {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::GetVertLinePos";
  const Section& s = CheckedSection(CS(kFunction, __LINE__), section, kFunction, __LINE__);
  if (line >= s.VertLines.size()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, line);
  return s.VertLines[line].Pos;
}

void Page::SetVertLinePos(std::uint32_t section, std::uint32_t line, std::int32_t pos) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::SetVertLinePos";
  CSData& cs = CS(kFunction, __LINE__);
  Section& edited = CheckedSection(cs, section, kFunction, __LINE__);
  if (pos < 0) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, pos);
  // Line 0 is the left page edge; the others move only between their neighbours, so that the
  // lines stay ordered.
  if (line == 0 || line >= edited.VertLines.size()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, line);
  if (pos <= edited.VertLines[line - 1].Pos ||
      (line + 1 < edited.VertLines.size() && pos >= edited.VertLines[line + 1].Pos)) {
    throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, pos);
  }
  if (pos == edited.VertLines[line].Pos) return;
  edited.VertLines[line].Pos = pos;
  ClearHorLinesAutoAfterVertLineEdit(cs.sections[section], line - 1);
  NotifyEdit();
}

std::int32_t Page::GetVertLineColumnType(std::uint32_t section, std::uint32_t line) const {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::GetVertLineColumnType";
  const Section& s = CheckedSection(CS(kFunction, __LINE__), section, kFunction, __LINE__);
  if (line >= s.VertLines.size()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, line);
  return s.VertLines[line].ColumnType;
}

void Page::SetVertLineColumnType(std::uint32_t section, std::uint32_t line, std::int32_t type) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::SetVertLineColumnType";
  CSData& cs = CS(kFunction, __LINE__);
  Section& edited = CheckedSection(cs, section, kFunction, __LINE__);
  if (line >= edited.VertLines.size()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, line);
  if (!IsColumnType(type)) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, type);
  VertLine& changed = edited.VertLines[line];
  if (type == changed.ColumnType) return;
  if (type != kColumnSkip && IsSkipped()) SetPageRotationEnabled(false);
  // Row lines depend on which columns are skipped, not on how the remaining ones are typed, so
  // only a change to or from kColumnSkip counts. In mode 0 such a change in any column matters, in
  // mode 2 only one in the key column.
  const bool skipChanges = changed.ColumnType == kColumnSkip || type == kColumnSkip;
  const bool rowsFollow =
      edited.HorLinesCalcMode == 0 ||
      (edited.HorLinesCalcMode == 2 && static_cast<std::int64_t>(line) == edited.HorLinesCalcKeyColumn);
  if (skipChanges && rowsFollow) ClearHorLinesAutoRange();
  changed.ColumnType = type;
  NotifyEdit();
  if (IsSkipped()) ResetSkippedPage();
}

std::vector<std::pair<std::int32_t, std::int32_t>> Page::GetVertLines(std::uint32_t section) const {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::GetVertLines";
  const Section& s = CheckedSection(CS(kFunction, __LINE__), section, kFunction, __LINE__);
  std::vector<std::pair<std::int32_t, std::int32_t>> lines;
  lines.reserve(s.VertLines.size());
  for (const VertLine& line : s.VertLines) lines.emplace_back(line.Pos, line.ColumnType);
  return lines;
}

// The whole list is checked before anything is changed, so a bad entry leaves the section
// untouched. It must start at 0 and rise strictly, for example 0, 150, 400. The pairs have the
// form that GetVertLines returns.
void Page::SetVertLines(std::uint32_t section,
                        const std::vector<std::pair<std::int32_t, std::int32_t>>& lines) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::SetVertLines";
  CSData& cs = CS(kFunction, __LINE__);
  Section& edited = CheckedSection(cs, section, kFunction, __LINE__);
  if (lines.empty()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  if (lines[0].first != 0) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, lines[0].first);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && lines[i].first <= lines[i - 1].first)
      throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, lines[i].first);
    if (!IsColumnType(lines[i].second)) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, lines[i].second);
  }
  // If the new lines are also all kColumnSkip, the ResetSkippedPage at the end switches the
  // rotation back to per page.
  if (IsSkipped()) SetPageRotationEnabled(false);
  // With a different number of lines a stored key column index may no longer fit, so the mode
  // falls back to 0. An equal count keeps the mode.
  if (lines.size() != edited.VertLines.size()) edited.HorLinesCalcMode = 0;
  ClearHorLinesAutoRange();
  edited.VertLines.clear();
  for (const auto& [pos, type] : lines) edited.VertLines.push_back(VertLine{pos, type, 0});
  NotifyEdit();
  if (IsSkipped()) ResetSkippedPage();
}

void Page::RecalculateVertLines(std::uint32_t section, ProgressMonitor* progress) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::RecalculateVertLines";
  CSData& cs = CS(kFunction, __LINE__);
  CheckedSection(cs, section, kFunction, __LINE__);
  // The document works out the lines for the whole page range, not just for this page.
  document->RecalculateVertLines(GetPageRange(), section, false, progress);
  // The writer may have replaced the record's sections: look the section up again.
  CheckedSection(*csData, section, kFunction, __LINE__).HorLinesCalcMode = 0;
  ClearHorLinesAutoRange();
  NotifyEdit();
}

// Puts a table section over the rectangle inside one existing section and returns its index.
// Whatever the section has above the table stays as it was; whatever lies below becomes a skipped
// section.
std::uint32_t Page::AddTable(const TableRect& rect) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::AddTable";
  CSData& cs = CS(kFunction, __LINE__);
  std::int32_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
  if (left < 0) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, left);
  if (top < 0) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, top);
  // The cast also catches negative values: -1 becomes 4294967295 and fails against the width.
  if (static_cast<std::uint32_t>(right) > GetWidth(true))
    throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, right);
  if (static_cast<std::uint32_t>(bottom) > GetHeight(true))
    throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, bottom);
  if (right == left) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, right);
  if (bottom == top) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, bottom);

  // The rotation detection stays whatever follows: it describes the page. Everything else
  // waits until the rectangle is known to lie inside one section.
  const bool turning = IsPageRotationEnabled();
  if (turning) {
    // The size is taken before DetectRotation, because the rectangle was given in the page's
    // orientation at that point.
    const auto width = static_cast<std::int32_t>(GetWidth(true));
    const auto height = static_cast<std::int32_t>(GetHeight(true));
    const std::uint32_t angle = DetectRotation(rect.progress);
    UpdateRectOnPageRotation(left, top, right, bottom, width, height, static_cast<std::int32_t>(angle));
  }
  // The corners may arrive reversed, from the caller or after the turn, and the search below needs
  // left before right and top before bottom.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);

  std::size_t found = 0;
  // Touching a section's edges is allowed, crossing them is not. With sections 0 to 500 and 500 to
  // 900, a table from 400 to 600 fits neither and is refused.
  for (; found < cs.sections.size(); ++found) {
    if (cs.sections[found]->PosTop <= top && GetSectBottomPos(static_cast<std::uint32_t>(found)) >= bottom)
      break;
  }
  if (found == cs.sections.size()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  // Both edges are saved now, because the edits below may replace the found section and change its
  // derived bottom.
  const std::int32_t foundTop = cs.sections[found]->PosTop;
  const std::int32_t foundBottom = GetSectBottomPos(static_cast<std::uint32_t>(found));

  if (turning) SetPageRotationEnabled(false);
  if (IsSkipped()) ResetRangeProps(cs);

  auto table = std::make_shared<Section>(top);
  if (left != 0) table->VertLines.push_back(VertLine{0, kColumnSkip, 0});
  table->VertLines.push_back(VertLine{left, kColumnDefault, 0});
  if (static_cast<std::uint32_t>(right) != GetWidth(true))
    table->VertLines.push_back(VertLine{right, kColumnSkip, 0});
  std::size_t result = found;
  // A table at the section's top takes its place; otherwise it goes in after it. In a section from
  // 0 to 1000, a table from 200 to 600 leaves tops 0, 200 and 600, the last one skipped, and 1 is
  // returned.
  if (foundTop == top) {
    cs.sections[found] = std::move(table);
  } else {
    result = found + 1;
    cs.sections.insert(cs.sections.begin() + Offset(result), std::move(table));
  }
  if (bottom != foundBottom)
    cs.sections.insert(cs.sections.begin() + Offset(result + 1), Section::MakeSkippedSection(bottom));
  // The automatic row lines were calculated for the bands the table replaces.
  ClearHorLinesAutoRange();
  NotifyEdit();
  if (rect.recalculate) RecalculateVertLines(static_cast<std::uint32_t>(result), rect.progress);
  return static_cast<std::uint32_t>(result);
}

// Header, footer and split mode.

bool Page::GetUseHeader() const { return CS("Velmora::Tolk::Page::GetUseHeader", __LINE__).props.UseHeader; }
// The header and footer setters only write to the props. Unlike AddSection and the column edits,
// they neither drop row lines nor call NotifyEdit.
void Page::SetUseHeader(bool use) { CS("Velmora::Tolk::Page::SetUseHeader", __LINE__).props.UseHeader = use; }
bool Page::GetUseFooter() const { return CS("Velmora::Tolk::Page::GetUseFooter", __LINE__).props.UseFooter; }
void Page::SetUseFooter(bool use) { CS("Velmora::Tolk::Page::SetUseFooter", __LINE__).props.UseFooter = use; }
bool Page::GetShowFirstHeader() const {
  return CS("Velmora::Tolk::Page::GetShowFirstHeader", __LINE__).props.ShowFirstHeader;
}
void Page::SetShowFirstHeader(bool show) {
  CS("Velmora::Tolk::Page::SetShowFirstHeader", __LINE__).props.ShowFirstHeader = show;
}
bool Page::GetShowLastFooter() const {
  return CS("Velmora::Tolk::Page::GetShowLastFooter", __LINE__).props.ShowLastFooter;
}
void Page::SetShowLastFooter(bool show) {
  CS("Velmora::Tolk::Page::SetShowLastFooter", __LINE__).props.ShowLastFooter = show;
}
std::int32_t Page::GetHeaderPos() const {
  return CS("Velmora::Tolk::Page::GetHeaderPos", __LINE__).props.HeaderPos;
}

void Page::SetHeaderPos(std::int32_t pos) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::SetHeaderPos";
  CSData& cs = CS(kFunction, __LINE__);
  // The header must stay strictly above the footer. To move both down past the old footer, set the
  // footer first: from 100 and 3000 to 3100 and 3200, setting the header first would throw. Moving
  // both up past the old header needs the opposite order.
  if (pos < 0 || pos >= cs.props.FooterPos) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, pos);
  cs.props.HeaderPos = pos;
}

std::int32_t Page::GetFooterPos() const {
  return CS("Velmora::Tolk::Page::GetFooterPos", __LINE__).props.FooterPos;
}

void Page::SetFooterPos(std::int32_t pos) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::SetFooterPos";
  CSData& cs = CS(kFunction, __LINE__);
  if (pos < 0 || cs.props.HeaderPos >= pos) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, pos);
  cs.props.FooterPos = pos;
}

std::int32_t Page::GetEvenPagesShift() const {
  return CS("Velmora::Tolk::Page::GetEvenPagesShift", __LINE__).props.ShiftEvenPages;
}

std::int32_t Page::GetSplitMode() const {
  return CS("Velmora::Tolk::Page::GetSplitMode", __LINE__).props.GetSplitMode();
}

void Page::SetSplitMode(std::int32_t mode) {
  CS("Velmora::Tolk::Page::SetSplitMode", __LINE__).props.SetSplitMode(mode);
}

// Ranges.

void Page::CopyStructureFrom(std::uint32_t page) {
  // The returned record is not needed; the call only makes sure that the mode is on and the page
  // has a record before the document does the work.
  CS("Velmora::Tolk::Page::CopyStructureFrom", __LINE__);
  document->CopyPageStructure(page, {pageNumber, pageNumber});
}

void Page::CopyStructureTo(std::uint32_t page) {
  CS("Velmora::Tolk::Page::CopyStructureTo", __LINE__);
  document->CopyPageStructure(pageNumber, {page, page});
}

bool Page::ExcludeFromTheRange(bool keepStructure) {
  CS("Velmora::Tolk::Page::ExcludeFromTheRange", __LINE__);
  return document->ExcludePagesFromTheRange({pageNumber, pageNumber}, keepStructure);
}

// Row lines.

bool Page::IsCustHorLinesEnabled() const {
  return CS("Velmora::Tolk::Page::IsCustHorLinesEnabled", __LINE__).custHorLinesEnabled;
}

// The list and the flag are reset together, so that an empty list is not mistaken for a
// calculation that found no lines.
void Page::ClearHorLinesAutoPage() {
  CS("Velmora::Tolk::Page::ClearHorLinesAutoPage", __LINE__);
  horLinesAuto.clear();
  horLinesAutoComputed = false;
}

void Page::ClearHorLinesAutoRange() {
  CS("Velmora::Tolk::Page::ClearHorLinesAutoRange", __LINE__);
  document->ForEachPageOf(GetPageRange(), [](Page& p) { p.ClearHorLinesAutoPage(); });
}

// The custom lines are held by each page, while the two flags sit in the record, so the pages are
// cleared in a loop and the flags once.
void Page::ClearAndDisableHorLinesCustomRange() {
  CSData& cs = CS("Velmora::Tolk::Page::ClearAndDisableHorLinesCustomRange", __LINE__);
  document->ForEachPageOf(GetPageRange(), [](Page& p) { p.horLinesCustom.clear(); });
  cs.custHorLinesFilled = false;
  cs.custHorLinesEnabled = false;
}

// Takes the upper of two adjoining sections whose border is edited. The rows survive if both are
// skipped, or if neither is and both use the same mode other than 2. Modes 0 and 0 keep them, 0
// and 1 do not. Two sections in mode 2 do not either, as each has its own key column.
void Page::ClearHorLinesAutoAfterSectEdit(std::uint32_t section) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::ClearHorLinesAutoAfterSectEdit";
  CSData& cs = CS(kFunction, __LINE__);
  if (static_cast<std::size_t>(section) + 1 >= cs.sections.size())
    throw Error(kFunction, ERR_INCONSISTENCY, __LINE__, section);
  const Section& above = *cs.sections[section];
  const Section& below = *cs.sections[section + 1];
  const bool aboveSkipped = above.IsSkipped();
  const bool belowSkipped = below.IsSkipped();
  const bool keep = (aboveSkipped && belowSkipped) ||
                    (!aboveSkipped && !belowSkipped && above.HorLinesCalcMode == below.HorLinesCalcMode &&
                     above.HorLinesCalcMode != 2);
  if (!keep) ClearHorLinesAutoRange();
}

// Takes the column left of the edited line and looks at it and the one to its right. Mode 2 drops
// the rows only if one of the two is the key column and not skipped: with key 2, column 1 clears
// and column 3 does not. Mode 0 drops them if either is skipped, since the line then borders a
// skipped area; a line between two used columns keeps them. Other modes keep the rows.
void Page::ClearHorLinesAutoAfterVertLineEdit(const std::shared_ptr<Section>& section, std::uint32_t column) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::ClearHorLinesAutoAfterVertLineEdit";
  CS(kFunction, __LINE__);
  if (!section) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  if (static_cast<std::size_t>(column) + 1 >= section->VertLines.size())
    throw Error(kFunction, ERR_INCONSISTENCY, __LINE__, column);
  const bool left = section->VertLines[column].ColumnType != kColumnSkip;
  const bool right = section->VertLines[column + 1].ColumnType != kColumnSkip;
  const std::int64_t key = section->HorLinesCalcKeyColumn;
  bool clear = false;
  if (section->HorLinesCalcMode == 2) {
    clear = (left && key == column) || (right && key == static_cast<std::int64_t>(column) + 1);
  } else if (section->HorLinesCalcMode == 0) {
    clear = !left || !right;
  }
  if (clear) ClearHorLinesAutoRange();
}

}  // namespace Velmora::Tolk
