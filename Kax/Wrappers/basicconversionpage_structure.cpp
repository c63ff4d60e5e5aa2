// The custom spreadsheet structure operations of the page. Their engine side comes later: each
// answers its default, and with an engine page ERR_NOT_IMPLEMENTED with one log line.
#include "Kax/Wrappers/basicconversionpage.h"

// __FILE__ and __LINE__ expand where the macro is used, so the log points into the operation and
// not at the shared helper. The name must be a string literal, because it is joined to the class
// prefix at compile time: "AddSection" becomes "Velmora::Kax::BasicConversionPage::AddSection".
#define KAX_STRUCTURE_SITE(name) \
  ::Velmora::Kax::EngineCallSite { __FILE__, __LINE__, "Velmora::Kax::BasicConversionPage::" name }

namespace Velmora::Kax {

// Nearly every operation here runs through this before giving its default. The error is cleared
// before the page is checked, so a value left by an earlier call cannot be taken for this one's. A
// null err skips the clearing.
void BasicConversionPage::StructureNotYetAvailable(const EngineCallSite& at, Kax::Error* err) {
  if (err) err->Clear();
  // Without an engine page the caller gets a cleared error next to the default. The operation's
  // result is the same on both paths, so only err and the log tell them apart.
  if (!m_tolkPage) return;
  ReportNotImplemented(at, err);
}

void BasicConversionPage::UpdateNumberOfHorizontalLines(Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("UpdateNumberOfHorizontalLines"), err);
}

// The position is dropped and no section is kept, so GetNumberOfSections still answers 0 after
// this call.
quint64 BasicConversionPage::AddSection(qint32, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("AddSection"), err);
  return 0;
}

void BasicConversionPage::DeleteSection(quint64, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("DeleteSection"), err);
}

quint64 BasicConversionPage::GetNumberOfSections(Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("GetNumberOfSections"), err);
  return 0;
}

qint32 BasicConversionPage::GetSectionTopPos(quint64, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("GetSectionTopPos"), err);
  return 0;
}

qint32 BasicConversionPage::GetSectionBottomPos(quint64, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("GetSectionBottomPos"), err);
  return 0;
}

// There is no error parameter to report through, so m_tolkPage is not consulted and nothing is
// logged. The result is a null rectangle: width and height are 0, and isNull() and isEmpty() are
// both true.
QRectF BasicConversionPage::GetSectionContentRect(quint64) { return QRectF(); }

// The two skip queries answer true, while the other yes-or-no queries of the page answer false.
bool BasicConversionPage::IsSkipped(Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("IsSkipped"), err);
  return true;
}

// The section number is not looked at, so the answer is true for any value and is the same before
// and after SkipSection.
bool BasicConversionPage::IsSectionSkipped(quint64, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("IsSectionSkipped"), err);
  return true;
}

quint64 BasicConversionPage::GetSectionIndexAt(double, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("GetSectionIndexAt"), err);
  return 0;
}

void BasicConversionPage::SetSectionTopPos(quint64, qint32, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("SetSectionTopPos"), err);
}

void BasicConversionPage::SetSectionBottomPos(quint64, qint32, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("SetSectionBottomPos"), err);
}

void BasicConversionPage::SkipSection(quint64, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("SkipSection"), err);
}

quint64 BasicConversionPage::AddVerticalLine(quint64, qint32, CEC::ColumnType, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("AddVerticalLine"), err);
  return 0;
}

void BasicConversionPage::DeleteVerticalLine(quint64, quint64, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("DeleteVerticalLine"), err);
}

// Does nothing with or without an engine page and leaves no log line, whereas DeleteVerticalLine
// reports through its error.
void BasicConversionPage::DeleteColumn(quint64, quint64) {}

quint64 BasicConversionPage::GetNumberOfVerticalLines(quint64, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("GetNumberOfVerticalLines"), err);
  return 0;
}

// ColumnDefault is distinct from ColumnSkip, so this answer marks no column as left out, whatever
// type SetVerticalLineColumnType was given before.
CEC::ColumnType BasicConversionPage::GetVerticalLineColumnType(quint64, quint64, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("GetVerticalLineColumnType"), err);
  return CEC::ColumnDefault;
}

// All 64 bits set, 18446744073709551615, a value that no real list of lines reaches as an index.
// Nothing is logged, as there is no error parameter.
quint64 BasicConversionPage::GetFirstUsedVerticalLine(quint64) { return ~quint64(0); }

// Gives the same value as GetFirstUsedVerticalLine, so test for it before looping: with this as
// the upper bound, "i <= last" holds for every quint64, and i wraps from the maximum to 0 without
// ending the loop.
quint64 BasicConversionPage::GetLastUsedVerticalLine(quint64) { return ~quint64(0); }

// A line position defaults to -1 while the section edges default to 0, so one test for a default
// does not fit both.
qint32 BasicConversionPage::GetVerticalLinePos(quint64, quint64, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("GetVerticalLinePos"), err);
  return -1;
}

void BasicConversionPage::RecalculateVerticalLines(quint64, ProgressMonitor*, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("RecalculateVerticalLines"), err);
}

// Both overloads log the same operation name; the line number alone shows whether this one, with
// its additional quint64, or the shorter one was called.
void BasicConversionPage::SetVerticalLineColumnType(quint64, quint64, quint64, CEC::ColumnType,
                                                    Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("SetVerticalLineColumnType"), err);
}

void BasicConversionPage::SetVerticalLineColumnType(quint64, quint64, CEC::ColumnType, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("SetVerticalLineColumnType"), err);
}

void BasicConversionPage::SetVerticalLinePos(quint64, quint64, qint32, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("SetVerticalLinePos"), err);
}

// Answers all bits set, unlike AddSection, AddVerticalLine and AddTable, which answer 0. A caller
// has to test the result of each of these against its own default.
quint64 BasicConversionPage::AddHorizontalLine(quint64, qint32, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("AddHorizontalLine"), err);
  return ~quint64(0);
}

quint64 BasicConversionPage::AddHorizontalLine(qint32, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("AddHorizontalLine"), err);
  return ~quint64(0);
}

void BasicConversionPage::DisableCustomHorizontalLines(Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("DisableCustomHorizontalLines"), err);
}

void BasicConversionPage::DeleteSectionHorizontalLine(quint64, quint64, bool, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("DeleteSectionHorizontalLine"), err);
}

void BasicConversionPage::DeleteHorizontalLine(quint64, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("DeleteHorizontalLine"), err);
}

// Silent like DeleteColumn: no row is removed, nothing is logged, and the caller gets no sign of
// it.
void BasicConversionPage::DeleteRow(quint64, quint64) {}

void BasicConversionPage::EnableCustomHorizontalLines(ProgressMonitor*, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("EnableCustomHorizontalLines"), err);
}

// Stays false even after EnableCustomHorizontalLines, because that call stores nothing.
bool BasicConversionPage::IsCustomHorizontalLinesEnabled(Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("IsCustomHorizontalLinesEnabled"), err);
  return false;
}

// Takes one more quint64 than the overload below; both answer -1 and log the same name, so the
// line number tells them apart.
qint32 BasicConversionPage::GetHorizontalLinePos(quint64, quint64, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("GetHorizontalLinePos"), err);
  return -1;
}

qint32 BasicConversionPage::GetHorizontalLinePos(quint64, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("GetHorizontalLinePos"), err);
  return -1;
}

// The vector is empty, not filled with -1 entries, so check its size before taking a first or last
// position.
QVector<double> BasicConversionPage::GetSectionHorizontalLinePositions(quint64, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("GetSectionHorizontalLinePositions"), err);
  return QVector<double>();
}

quint64 BasicConversionPage::GetHorizontalLinesCalcKeyColumn(quint64, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("GetHorizontalLinesCalcKeyColumn"), err);
  return ~quint64(0);
}

int BasicConversionPage::GetHorizontalLinesCalcMode(quint64, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("GetHorizontalLinesCalcMode"), err);
  return 0;
}

// The three outputs are set before the report, so they hold 0 on both paths and a caller never
// reads its own uninitialised variables. They are references and must be bound to real variables,
// whereas err may be null when there is no engine page.
void BasicConversionPage::GetHorizontalLinesCalcParams(quint64, int& mode, quint64& keyColumn, int& shift,
                                                       Kax::Error* err) {
  mode = 0;
  keyColumn = 0;
  shift = 0;
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("GetHorizontalLinesCalcParams"), err);
}

int BasicConversionPage::GetHorizontalLinesShift(quint64, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("GetHorizontalLinesShift"), err);
  return 0;
}

// The progress monitor is not touched, so it receives no progress from this call and may be null.
quint64 BasicConversionPage::GetNumberOfHorizontalLines(ProgressMonitor*, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("GetNumberOfHorizontalLines"), err);
  return 0;
}

quint64 BasicConversionPage::GetNumberOfHorizontalLines(quint64, ProgressMonitor*, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("GetNumberOfHorizontalLines"), err);
  return 0;
}

void BasicConversionPage::SetHorizontalLinePos(quint64, quint64, qint32, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("SetHorizontalLinePos"), err);
}

void BasicConversionPage::SetHorizontalLinePos(quint64, qint32, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("SetHorizontalLinePos"), err);
}

void BasicConversionPage::SetHorizontalLinesCalcKeyColumn(quint64, quint64, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("SetHorizontalLinesCalcKeyColumn"), err);
}

void BasicConversionPage::SetHorizontalLinesCalcMode(quint64, int, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("SetHorizontalLinesCalcMode"), err);
}

void BasicConversionPage::SetHorizontalLinesCalcParams(quint64, int, quint64, int, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("SetHorizontalLinesCalcParams"), err);
}

void BasicConversionPage::SetHorizontalLinesShift(quint64, int, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("SetHorizontalLinesShift"), err);
}

void BasicConversionPage::RecalculateCustomHorizontalLines(quint64, bool, int, quint64, int, ProgressMonitor*,
                                                           Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("RecalculateCustomHorizontalLines"), err);
}

// Answers SplitMode0 whatever SetSplitMode was given, since the setter drops its argument.
CEC::SplitMode BasicConversionPage::GetSplitMode(Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("GetSplitMode"), err);
  return CEC::SplitMode0;
}

void BasicConversionPage::SetSplitMode(CEC::SplitMode, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("SetSplitMode"), err);
}

qint32 BasicConversionPage::GetFooterPos(Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("GetFooterPos"), err);
  return -1;
}

// Setters and getters are not connected: after SetHeaderPos(50, err) this still answers -1. The
// footer position behaves the same way.
qint32 BasicConversionPage::GetHeaderPos(Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("GetHeaderPos"), err);
  return -1;
}

bool BasicConversionPage::GetShowFirstHeader(Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("GetShowFirstHeader"), err);
  return false;
}

bool BasicConversionPage::GetShowLastFooter(Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("GetShowLastFooter"), err);
  return false;
}

bool BasicConversionPage::GetUseFooter(Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("GetUseFooter"), err);
  return false;
}

bool BasicConversionPage::GetUseHeader(Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("GetUseHeader"), err);
  return false;
}

void BasicConversionPage::SetFooterPos(qint32, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("SetFooterPos"), err);
}

void BasicConversionPage::SetHeaderPos(qint32, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("SetHeaderPos"), err);
}

void BasicConversionPage::SetShowLastFooter(bool, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("SetShowLastFooter"), err);
}

void BasicConversionPage::SetShowFirstHeader(bool, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("SetShowFirstHeader"), err);
}

void BasicConversionPage::SetUseFooter(bool, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("SetUseFooter"), err);
}

void BasicConversionPage::SetUseHeader(bool, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("SetUseHeader"), err);
}

// The four coordinates, the flag and the monitor are ignored, and the 0 returned refers to no
// table that was added.
quint64 BasicConversionPage::AddTable(qint32, qint32, qint32, qint32, bool, ProgressMonitor*,
                                      Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("AddTable"), err);
  return 0;
}

void BasicConversionPage::CopyStructureFrom(quint32, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("CopyStructureFrom"), err);
}

void BasicConversionPage::CopyStructureTo(quint32, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("CopyStructureTo"), err);
}

// The result is false for either value of the flag, so it does not echo the argument back.
bool BasicConversionPage::ExcludeFromTheRange(bool, Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("ExcludeFromTheRange"), err);
  return false;
}

// False together with IsLastInRange, which fits the empty range from GetRange; in a real range of
// one page, such as 3 to 3, that page would be both first and last.
bool BasicConversionPage::IsFirstInRange(Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("IsFirstInRange"), err);
  return false;
}

bool BasicConversionPage::IsLastInRange(Kax::Error* err) {
  StructureNotYetAvailable(KAX_STRUCTURE_SITE("IsLastInRange"), err);
  return false;
}

// Does not go through StructureNotYetAvailable, because that would clear the error. Without an
// engine page, whatever err held before the call is still there afterwards, so a caller that
// reuses one error object must clear it first.
CEC::PageRange BasicConversionPage::GetRange(Kax::Error* err) {
  // The caller's error is written only on a failure.
  if (m_tolkPage) ReportNotImplemented(KAX_STRUCTURE_SITE("GetRange"), err);
  // Both ends are 0. Page numbers start at 1, so this range names no page and compares equal to
  // any other default PageRange.
  return CEC::PageRange();
}

}  // namespace Velmora::Kax
