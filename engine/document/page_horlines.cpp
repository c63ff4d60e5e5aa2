// The row lines of a page in custom spreadsheet mode: the automatic and the custom list, the
// edits of custom lines and of the sections' row-line settings, and the keeper that lets the
// spreadsheet writer recalculate automatic lines without losing the user's.
#include <algorithm>

#include "engine/base/error.h"
#include "engine/base/progressmonitor.h"
#include "engine/document/document.h"
#include "engine/document/page.h"

namespace Velmora::Tolk {

namespace {

// Modes 0, 1 and 2 are the same range that Section::Load accepts; the two checks must change
// together, or a stored mode could not be loaded again.
bool IsCalcMode(std::int32_t mode) { return mode >= 0 && mode <= 2; }

// Copies the three settings as they stand. The key column is passed along even when the mode is
// not 2, the one mode in which this code gives it a meaning.
HorLinesCalcParams SectionSettings(const Section& section) {
  return {section.HorLinesCalcMode, section.HorLinesCalcKeyColumn, section.HorLinesShift};
}

}  // namespace

// Inserts `y` into an ascending list without duplicates and answers its index; the list must
// already be ascending, because the search is binary. With {10, 20, 30}, y = 25 goes in at index
// 2, y = 20 changes nothing and answers 1, and y = 40 is appended at index 3.
std::uint32_t InsertHorLine(std::vector<std::int32_t>& lines, std::int32_t y) {
  // A position beyond the last line needs no search, so filling a list from top to bottom only
  // appends.
  if (!lines.empty() && lines.back() < y) {
    lines.push_back(y);
    return static_cast<std::uint32_t>(lines.size() - 1);
  }
  const auto at = std::lower_bound(lines.begin(), lines.end(), y);
  // The index is taken before the insertion, since inserting into a vector invalidates `at`.
  const auto index = static_cast<std::uint32_t>(at - lines.begin());
  if (at == lines.end() || *at != y) lines.insert(at, y);
  return index;
}

// Copies both the automatic list and its computed flag, because the flag tells whether the list
// can be used: one restored without the other would make a stale list look current or a good one
// be recalculated. The shared pointer keeps the page alive until the destructor has written back.
HorLinesAutoKeeper::HorLinesAutoKeeper(std::shared_ptr<Page> page)
    : page_(std::move(page)), lines_(page_->horLinesAuto), computed_(page_->horLinesAutoComputed) {}

// Restores on every way out of the scope, an exception included, and overwrites whatever was
// calculated into the page's automatic list meanwhile.
HorLinesAutoKeeper::~HorLinesAutoKeeper() {
  page_->horLinesAuto = std::move(lines_);
  page_->horLinesAutoComputed = computed_;
}

// Answers the live list, not a copy, so a reference held across a recalculation or an edit sees
// the new contents. The methods that edit lines name horLinesCustom directly and so cannot touch
// the automatic list through here.
std::vector<std::int32_t>& Page::HorLinesInEffect(const CSData& cs) {
  return cs.custHorLinesEnabled ? horLinesCustom : horLinesAuto;
}

// Turns an index within a section into an index within the page's list, or -1 when the section has
// too few lines. For lines {0, 50, 100, 150} and a section from 100 to 200, index 1 answers 3.
std::int64_t Page::LineInSection(const std::vector<std::int32_t>& lines, std::uint32_t section,
                                 std::uint32_t index) const {
  const std::int32_t top = GetSectTopPos(section);
  const std::int32_t bottom = GetSectBottomPos(section);
  std::uint32_t seen = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // The section is half open: a line at its top belongs to it, one at its bottom does not. The
    // section overload of GetNumberOfHorLines counts by the same rule, so the indexes below its
    // count are the ones found here.
    if (lines[k] < top || lines[k] >= bottom) continue;
    if (seen++ == index) return static_cast<std::int64_t>(k);
  }
  return -1;
}

// Calculates the automatic lines once and then relies on the flag: a list already marked computed
// is kept even when `always` is true. It refuses to run while custom lines are on.
void Page::CalcPageHorLinesAuto(bool prepare, bool always, ProgressMonitor* progress) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::CalcPageHorLinesAuto";
  CSData& cs = CS(kFunction, __LINE__);
  if (cs.custHorLinesEnabled) throw Error(kFunction, ERR_INCONSISTENCY, __LINE__);
  if (horLinesAutoComputed) return;
  document->CalcPageSectHorLines(pageNumber, prepare, always, progress, {}, {});
  // Set only after the calculation has returned, so that a cancel or an error leaves the page
  // uncomputed and the next call tries again.
  horLinesAutoComputed = true;
}

// Switches the page's whole range to custom lines, since the pages share one record. The first
// time, the custom lists are filled from the automatic lines or by calculation; later calls only
// set the flag again.
void Page::EnableCustHorLines(ProgressMonitor* progress) {
  CSData& cs = CS("Velmora::Tolk::Page::EnableCustHorLines", __LINE__);
  if (cs.custHorLinesEnabled) return;
  const PageRange range = GetPageRange();
  // Lists filled earlier hold the user's edits, so they are taken back into use as they are.
  if (cs.custHorLinesFilled) {
    cs.custHorLinesEnabled = true;
    return;
  }
  // A failure part way puts the range back as it was: custom lines off and unfilled.
  std::vector<std::vector<std::int32_t>> before;
  document->ForEachPageOf(range, [&](Page& p) { before.push_back(p.horLinesCustom); });
  // The flag must be on before the loop, because RecalculateCustHorLines throws while custom lines
  // are off.
  cs.custHorLinesEnabled = true;
  try {
    std::vector<HorLinesCalcParams> settings;
    // Taken once for the range, so that the pages calculated below use the row-line settings
    // stored in the sections.
    for (const auto& section : cs.sections) settings.push_back(SectionSettings(*section));
    // The scale starts one below the first page, so that finishing a page moves it one step: pages
    // 5 to 8 run from 4 to 8.
    ProgressMonitorWrapper wrapper(
        progress, static_cast<std::int32_t>(range.first) - 1, static_cast<std::int32_t>(range.last),
        static_cast<std::int32_t>(range.first) - 1, PROGRESS_MSG_TABLE_STRUCTURES, 1);
    for (std::uint32_t n = range.first; n <= range.last; ++n) {
      Page& p = *document->GetPage(n);
      // Automatic lines that are already computed are copied, which saves a calculation; the other
      // pages are calculated one by one.
      if (p.horLinesAutoComputed) {
        p.horLinesCustom = p.horLinesAuto;
      } else {
        p.RecalculateCustHorLines(false, {}, settings, progress);
      }
      wrapper.SetProgress(static_cast<std::int32_t>(n));
    }
  } catch (...) {
    cs.custHorLinesEnabled = false;
    std::size_t k = 0;
    // Relies on ForEachPageOf visiting the pages in the same order as when `before` was filled;
    // the k-th saved list goes back to the k-th page.
    document->ForEachPageOf(range, [&](Page& p) { p.horLinesCustom = std::move(before[k++]); });
    throw;
  }
  // Marked as filled only once the last page has its lines, so an interrupted filling is never
  // mistaken for a finished one.
  cs.custHorLinesFilled = true;
}

// Only the enabled flag is cleared. The custom lists and custHorLinesFilled stay, so a later
// EnableCustHorLines brings the same lines back.
void Page::DisableCustHorLines() {
  CS("Velmora::Tolk::Page::DisableCustHorLines", __LINE__).custHorLinesEnabled = false;
}

// Calculates the custom lines anew for this page or for its whole range, which discards edits made
// to the lines it replaces. Custom lines must be on.
void Page::RecalculateCustHorLines(bool wholeRange, std::vector<std::uint32_t> sections,
                                   std::vector<HorLinesCalcParams> settings, ProgressMonitor* progress) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::RecalculateCustHorLines";
  CSData& cs = CS(kFunction, __LINE__);
  if (!cs.custHorLinesEnabled) throw Error(kFunction, ERR_INCONSISTENCY, __LINE__);
  const PageRange range = wholeRange ? GetPageRange() : PageRange{pageNumber, pageNumber};
  // For a single page the wrapper gets no monitor, so that it does not disturb the scale of a
  // caller such as EnableCustHorLines, which counts the pages itself. The calculation below still
  // receives `progress`.
  ProgressMonitorWrapper wrapper(wholeRange ? progress : nullptr, static_cast<std::int32_t>(range.first) - 1,
                                 static_cast<std::int32_t>(range.last),
                                 static_cast<std::int32_t>(range.first) - 1, PROGRESS_MSG_TABLE_STRUCTURES,
                                 1);
  for (std::uint32_t n = range.first; n <= range.last; ++n) {
    document->CalcPageSectHorLines(n, true, true, progress, sections, settings);
    wrapper.SetProgress(static_cast<std::int32_t>(n));
  }
}

// Calculates the automatic lines on demand, so a mere count can take time, report progress and
// fail.
std::uint32_t Page::GetNumberOfHorLines(ProgressMonitor* progress) {
  CSData& cs = CS("Velmora::Tolk::Page::GetNumberOfHorLines", __LINE__);
  if (!cs.custHorLinesEnabled && !horLinesAutoComputed) CalcPageHorLinesAuto(true, true, progress);
  return static_cast<std::uint32_t>(HorLinesInEffect(cs).size());
}

std::uint32_t Page::GetNumberOfHorLines(std::uint32_t section, ProgressMonitor* progress) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::GetNumberOfHorLines";
  CSData& cs = CS(kFunction, __LINE__);
  // The section is checked first, so that a wrong index fails before a calculation is started.
  CheckedSection(cs, section, kFunction, __LINE__);
  if (!cs.custHorLinesEnabled && !horLinesAutoComputed) CalcPageHorLinesAuto(true, true, progress);
  const std::vector<std::int32_t>& lines = HorLinesInEffect(cs);
  const std::int32_t top = GetSectTopPos(section);
  const std::int32_t bottom = GetSectBottomPos(section);
  return static_cast<std::uint32_t>(
      std::count_if(lines.begin(), lines.end(), [&](std::int32_t y) { return y >= top && y < bottom; }));
}

// Answers the index of the line in the page's list; adding a position that is already there
// answers the existing line's index. Lines below a new one move up by one index.
std::uint32_t Page::AddHorLine(std::int32_t y) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::AddHorLine";
  CSData& cs = CS(kFunction, __LINE__);
  if (!cs.custHorLinesEnabled) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  if (y < 0) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, y);
  return InsertHorLine(horLinesCustom, y);
}

std::uint32_t Page::AddHorLine(std::uint32_t section, std::int32_t y) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::AddHorLine";
  CSData& cs = CS(kFunction, __LINE__);
  if (!cs.custHorLinesEnabled) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  CheckedSection(cs, section, kFunction, __LINE__);
  if (y < 0) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, y);
  if (y < GetSectTopPos(section) || y > GetSectBottomPos(section))
    throw Error(kFunction, ERR_OUT_OF_RANGE, __LINE__, y);
  // The index answered counts over the whole page, not within the section.
  return InsertHorLine(horLinesCustom, y);
}

// The lines after the deleted one move down by one index, so a caller deleting several should go
// from the highest index to the lowest.
void Page::DeleteHorLine(std::uint32_t index) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::DeleteHorLine";
  CSData& cs = CS(kFunction, __LINE__);
  if (!cs.custHorLinesEnabled) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  if (index >= horLinesCustom.size()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, index);
  horLinesCustom.erase(horLinesCustom.begin() + static_cast<std::ptrdiff_t>(index));
}

// Reads the list in effect as it stands and starts no calculation; it is GetNumberOfHorLines that
// brings the automatic lines up to date.
std::int32_t Page::GetHorLinePos(std::uint32_t index) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::GetHorLinePos";
  const std::vector<std::int32_t>& lines = HorLinesInEffect(CS(kFunction, __LINE__));
  if (index >= lines.size()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, index);
  return lines[index];
}

std::int32_t Page::GetHorLinePos(std::uint32_t section, std::uint32_t index) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::GetHorLinePos";
  CSData& cs = CS(kFunction, __LINE__);
  CheckedSection(cs, section, kFunction, __LINE__);
  const std::vector<std::int32_t>& lines = HorLinesInEffect(cs);
  const std::int64_t at = LineInSection(lines, section, index);
  if (at < 0) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, index);
  return lines[static_cast<std::size_t>(at)];
}

namespace {

// The custom lines stay ascending: a moved line stays strictly between its neighbours.
void CheckBetweenNeighbours(const std::vector<std::int32_t>& lines, std::size_t at, std::int32_t y,
                            const char* function, int line) {
  // The first and the last line have one neighbour each, so their other side is not limited here.
  // In {10, 20, 30} the middle line may move to 11 through 29, while 10 and 30 are refused because
  // they would make duplicates.
  if ((at > 0 && y <= lines[at - 1]) || (at + 1 < lines.size() && y >= lines[at + 1]))
    throw Error(function, ERR_WRONG_PARAM, line, y);
}

}  // namespace

// Moves a line in place, so its index stays the same. All checks come before the assignment, and a
// refused move leaves the list unchanged.
void Page::SetHorLinePos(std::uint32_t index, std::int32_t y) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::SetHorLinePos";
  CSData& cs = CS(kFunction, __LINE__);
  if (!cs.custHorLinesEnabled) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  if (index >= horLinesCustom.size()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, index);
  if (y < 0) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, y);
  CheckBetweenNeighbours(horLinesCustom, index, y, kFunction, __LINE__);
  horLinesCustom[index] = y;
}

void Page::SetHorLinePos(std::uint32_t section, std::uint32_t index, std::int32_t y) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::SetHorLinePos";
  CSData& cs = CS(kFunction, __LINE__);
  CheckedSection(cs, section, kFunction, __LINE__);
  if (!cs.custHorLinesEnabled) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  if (y < 0) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, y);
  const std::int64_t at = LineInSection(horLinesCustom, section, index);
  if (at < 0) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, index);
  // The neighbours are those in the page's whole list, so the order also holds against lines of
  // other sections.
  CheckBetweenNeighbours(horLinesCustom, static_cast<std::size_t>(at), y, kFunction, __LINE__);
  horLinesCustom[static_cast<std::size_t>(at)] = y;
}

void Page::GetHorLinesCalcParams(std::uint32_t section, std::int32_t& mode, std::int32_t& keyColumn,
                                 std::int32_t& shift) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::GetHorLinesCalcParams";
  CSData& cs = CS(kFunction, __LINE__);
  if (cs.custHorLinesEnabled) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  const Section& s = CheckedSection(cs, section, kFunction, __LINE__);
  mode = s.HorLinesCalcMode;
  // Outside mode 2 the key column has no meaning and is reported as 0, whatever the section holds.
  keyColumn = s.HorLinesCalcMode == 2 ? s.HorLinesCalcKeyColumn : 0;
  shift = s.HorLinesShift;
}

// Validates before it stores, so a throw leaves the section's settings as they were. The settings
// are closed to reading and writing while custom lines are on.
void Page::SetHorLinesCalcParams(std::uint32_t section, std::int32_t mode, std::int32_t keyColumn,
                                 std::int32_t shift) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::SetHorLinesCalcParams";
  CSData& cs = CS(kFunction, __LINE__);
  if (cs.custHorLinesEnabled) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  Section& s = CheckedSection(cs, section, kFunction, __LINE__);
  // A saved template refuses any other mode, so none is stored.
  if (!IsCalcMode(mode)) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, mode);
  // Unchanged settings return early and so keep the automatic lines already calculated. A
  // different key column counts as a change only in mode 2.
  if (mode == s.HorLinesCalcMode && shift == s.HorLinesShift &&
      (mode != 2 || keyColumn == s.HorLinesCalcKeyColumn))
    return;
  // The cast turns a negative column into a very large number, so one comparison refuses both
  // ends: -1 becomes 4294967295.
  if (mode == 2 && static_cast<std::uint32_t>(keyColumn) >= s.VertLines.size())
    throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, keyColumn);
  s.HorLinesCalcMode = mode;
  s.HorLinesCalcKeyColumn = mode == 2 ? keyColumn : 0;
  s.HorLinesShift = shift;
  // The sections belong to the record that the range shares, so the automatic lines of the range,
  // not just of this page, are out of date.
  ClearHorLinesAutoRange();
}

std::int32_t Page::GetHorLinesCalcMode(std::uint32_t section) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::GetHorLinesCalcMode";
  CSData& cs = CS(kFunction, __LINE__);
  if (cs.custHorLinesEnabled) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  return CheckedSection(cs, section, kFunction, __LINE__).HorLinesCalcMode;
}

void Page::SetHorLinesCalcMode(std::uint32_t section, std::int32_t mode) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::SetHorLinesCalcMode";
  CSData& cs = CS(kFunction, __LINE__);
  if (cs.custHorLinesEnabled) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  Section& s = CheckedSection(cs, section, kFunction, __LINE__);
  if (!IsCalcMode(mode)) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, mode);
  if (mode == s.HorLinesCalcMode) return;
  s.HorLinesCalcMode = mode;
  // Entering mode 2 starts from the first column, so that a key left from earlier cannot point
  // past the present columns.
  if (mode == 2) s.HorLinesCalcKeyColumn = 0;
  ClearHorLinesAutoRange();
}

// Unlike GetHorLinesCalcParams, which reports 0, this throws outside mode 2.
std::int32_t Page::GetHorLinesCalcKeyColumn(std::uint32_t section) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::GetHorLinesCalcKeyColumn";
  CSData& cs = CS(kFunction, __LINE__);
  if (cs.custHorLinesEnabled) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  const Section& s = CheckedSection(cs, section, kFunction, __LINE__);
  if (s.HorLinesCalcMode != 2)
    throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__, s.HorLinesCalcMode);
  return s.HorLinesCalcKeyColumn;
}

void Page::SetHorLinesCalcKeyColumn(std::uint32_t section, std::int32_t keyColumn) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::SetHorLinesCalcKeyColumn";
  CSData& cs = CS(kFunction, __LINE__);
  if (cs.custHorLinesEnabled) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  Section& s = CheckedSection(cs, section, kFunction, __LINE__);
  if (s.HorLinesCalcMode != 2)
    throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__, s.HorLinesCalcMode);
  // As in SetHorLinesCalcParams, the unsigned comparison also refuses negative columns.
  if (static_cast<std::uint32_t>(keyColumn) >= s.VertLines.size())
    throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, keyColumn);
  if (keyColumn == s.HorLinesCalcKeyColumn) return;
  s.HorLinesCalcKeyColumn = keyColumn;
  ClearHorLinesAutoRange();
}

std::int32_t Page::GetHorLinesShift(std::uint32_t section) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::GetHorLinesShift";
  CSData& cs = CS(kFunction, __LINE__);
  if (cs.custHorLinesEnabled) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  return CheckedSection(cs, section, kFunction, __LINE__).HorLinesShift;
}

// Any shift is accepted, negative ones included; Section::Load sets no limit either.
void Page::SetHorLinesShift(std::uint32_t section, std::int32_t shift) {
  static constexpr const char* kFunction = "Velmora::Tolk::Page::SetHorLinesShift";
  CSData& cs = CS(kFunction, __LINE__);
  if (cs.custHorLinesEnabled) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  Section& s = CheckedSection(cs, section, kFunction, __LINE__);
  if (shift == s.HorLinesShift) return;
  s.HorLinesShift = shift;
  ClearHorLinesAutoRange();
}

}  // namespace Velmora::Tolk
