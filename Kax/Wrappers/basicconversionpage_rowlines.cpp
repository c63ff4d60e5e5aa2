// Row lines, header and footer bands, the split mode and the page range of a page in custom
// spreadsheet mode. The page keeps one piece of this structure itself: the number of row lines
// of the whole page as last read, which the operations that walk a section's lines trust.
#include <cmath>
#include <vector>

#include "Kax/Conversion/progressmonitor.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "engine/document/page.h"

// Describes the calling method for error reports. The name is joined to the class prefix as
// adjacent string literals, so it must be a literal itself, and as a macro it records the line
// where it is used.
#define KAX_ROWLINES_SITE(name) \
  ::Velmora::Kax::EngineCallSite { __FILE__, __LINE__, "Velmora::Kax::BasicConversionPage::" name }

namespace Velmora::Kax {

namespace {

// All bits set. It stands for "no line" where a call fails, since 0 is a valid line index.
constexpr quint64 kRowNoIndex = ~quint64(0);

// A missing monitor counts as not cancelled, so callers may pass null.
bool RowLinesCancelled(ProgressMonitor* monitor) { return monitor && monitor->IsCancelled(); }

Tolk::ProgressMonitor* RowLinesEngineMonitor(ProgressMonitor* monitor) {
  return monitor ? monitor->GetTolkProgressMonitor() : nullptr;
}

// The calculation modes as the editor reads them: 1 and 2 as they are, anything else 0.
int RowLinesMode(std::int32_t mode) { return mode == 1 || mode == 2 ? mode : 0; }

// Used by the setters, which drop an unknown mode. Reading is more lenient: RowLinesMode turns an
// unknown value into 0.
bool RowLinesKnownMode(int mode) { return mode >= 0 && mode <= 2; }

}  // namespace

// Row lines.

quint64 BasicConversionPage::AddHorizontalLine(quint64 section, qint32 position, Kax::Error* err) {
  // Set after the engine call has returned, so it tells a real index from the fallback value
  // without looking at err, which may be null.
  bool added = false;
  const quint64 line = CallTolkPage(KAX_ROWLINES_SITE("AddHorizontalLine"), err, kRowNoIndex, [&](Tolk::Page& page) {
    const quint64 index = page.AddHorLine(static_cast<std::uint32_t>(section), SceneToTolkAcross(position));
    added = true;
    return index;
  });
  if (added) {
    // The stored count is raised before the signal, so a directly connected slot that walks the
    // lines already sees the new one. The signal carries the scene position as the caller gave it,
    // not the converted engine position.
    ++m_numberOfHorizontalLines;
    emit CECNewHorizontalLineAdded(section, position);
  }
  return line;
}

// Adds a line by page position alone, leaving the choice of section to the engine. It keeps the
// stored count in step as the overload above does, but emits no signal.
quint64 BasicConversionPage::AddHorizontalLine(qint32 position, Kax::Error* err) {
  bool added = false;
  const quint64 line = CallTolkPage(KAX_ROWLINES_SITE("AddHorizontalLine"), err, kRowNoIndex, [&](Tolk::Page& page) {
    const quint64 index = page.AddHorLine(SceneToTolkAcross(position));
    added = true;
    return index;
  });
  if (added) ++m_numberOfHorizontalLines;
  return line;
}

// The index counts through the lines of the whole page, not of one section.
// DeleteSectionHorizontalLine translates a section's index into this one.
void BasicConversionPage::DeleteHorizontalLine(quint64 index, Kax::Error* err) {
  const bool deleted = CallTolkPage(KAX_ROWLINES_SITE("DeleteHorizontalLine"), err, false, [&](Tolk::Page& page) {
    page.DeleteHorLine(static_cast<std::uint32_t>(index));
    return true;
  });
  // The test for zero keeps the unsigned count from wrapping to a huge number, which would send
  // the loops over the lines far past the end.
  if (deleted && m_numberOfHorizontalLines > 0) --m_numberOfHorizontalLines;
}

// Deletes a line given by its index within a section. The section's lines are found by position:
// the method walks the lines of the whole page, counts those between the section's edges and
// deletes the one whose turn matches index. An index beyond the section's last line changes
// nothing and reports no error.
void BasicConversionPage::DeleteSectionHorizontalLine(quint64 section, quint64 index, bool notify,
                                                      Kax::Error* err) {
  Kax::Error local;
  // The steps below decide by the error whether to go on, so a local one stands in when the caller
  // passes none.
  Kax::Error* report = err ? err : &local;
  report->Clear();
  if (!m_tolkPage) return;
  const qint64 top = GetSectionTopPos(section, report);
  if (!report->IsEmpty()) return;
  const qint64 bottom = GetSectionBottomPos(section, report);
  if (!report->IsEmpty()) return;
  const int rotation = GetTolkRotation(report);
  if (!report->IsEmpty()) return;
  const quint64 count = m_numberOfHorizontalLines;
  if (count == 0) return;
  // Scene positions grow down the engine page at rotations 0 and 90, so the section's top is the
  // smaller number there. At 180 and 270 they shrink and the top is the larger one.
  const bool growing = rotation == 0 || rotation == 90;
  quint64 inside = 0;
  for (quint64 i = 0; i < count; ++i) {
    const qint64 p = GetHorizontalLinePos(i, report);
    if (!report->IsEmpty()) return;
    // Both comparisons are strict, so a line lying exactly on a section edge does not count as a
    // line of the section. GetSectionHorizontalLinePositions uses the same test, and the two must
    // agree for indices to match.
    if (!(growing ? top < p && p < bottom : bottom < p && p < top)) continue;
    if (inside++ != index) continue;
    // Takes the page index i, not the section index, and lowers the stored count itself. The walk
    // must end after it, because the lines behind the deleted one have moved down by one.
    DeleteHorizontalLine(i, report);
    if (!report->IsEmpty()) return;
    // Listeners get the index within the section, as the caller gave it, not the page index.
    if (notify) emit CECLineDeleted(section, CEC::RowLine, index);
    return;
  }
}

void BasicConversionPage::DeleteRow(quint64 section, quint64 row) {
  // With no row lines known there is no row to take out, and no signal is sent either.
  if (!m_tolkPage || m_numberOfHorizontalLines == 0) return;
  // Row r lies between the section's row lines r - 1 and r: both go, and its neighbours merge.
  DeleteSectionHorizontalLine(section, row, false);
  if (row > 0) DeleteSectionHorizontalLine(section, row - 1, false);
  // Both deletions ran with notify off, so listeners hear of one deleted row instead of two
  // deleted lines.
  emit CECRowDeleted(section, row);
}

// Switches the page to custom row lines and takes over the resulting number of lines. A monitor
// already cancelled leaves the page as it is, with err cleared.
void BasicConversionPage::EnableCustomHorizontalLines(ProgressMonitor* monitor, Kax::Error* err) {
  if (err) err->Clear();
  if (!m_tolkPage || RowLinesCancelled(monitor)) return;
  // The count is read under the same hold of the lock as the switch.
  LockableGuard guard(PageLock());
  const bool enabled = CallTolkPage(KAX_ROWLINES_SITE("EnableCustomHorizontalLines"), err, false,
                                    [&](Tolk::Page& page) {
                                      page.EnableCustHorLines(RowLinesEngineMonitor(monitor));
                                      return true;
                                    });
  // Done only after a successful switch, because the update begins by clearing err and would wipe
  // out the switch's error.
  if (enabled) UpdateNumberOfHorizontalLines(err);
}

// Switching back can change the number of row lines, so the count is read again even after a
// failure. In that case the update gets no error object, as it would otherwise clear the one just
// reported.
void BasicConversionPage::DisableCustomHorizontalLines(Kax::Error* err) {
  const bool disabled = CallTolkPage(KAX_ROWLINES_SITE("DisableCustomHorizontalLines"), err, false,
                                     [](Tolk::Page& page) {
                                       page.DisableCustHorLines();
                                       return true;
                                     });
  // A failed switch keeps its error; the count is still brought up to date.
  UpdateNumberOfHorizontalLines(disabled ? err : nullptr);
}

bool BasicConversionPage::IsCustomHorizontalLinesEnabled(Kax::Error* err) {
  return CallTolkPage(KAX_ROWLINES_SITE("IsCustomHorizontalLinesEnabled"), err, false,
                      [](Tolk::Page& page) { return page.IsCustHorLinesEnabled(); });
}

// The index counts within the given section, as the engine numbers the lines. The -1 returned on
// failure is also a possible scene position, because scene y is negated PDF y, so a caller has to
// look at err to tell them apart.
qint32 BasicConversionPage::GetHorizontalLinePos(quint64 section, quint64 index, Kax::Error* err) {
  return CallTolkPage(KAX_ROWLINES_SITE("GetHorizontalLinePos"), err, qint32(-1), [&](Tolk::Page& page) {
    return TolkToSceneAcross(
        page.GetHorLinePos(static_cast<std::uint32_t>(section), static_cast<std::uint32_t>(index)));
  });
}

// The index counts through the whole page here. This is the overload the walks over a section's
// lines use, with indices below m_numberOfHorizontalLines.
qint32 BasicConversionPage::GetHorizontalLinePos(quint64 index, Kax::Error* err) {
  return CallTolkPage(KAX_ROWLINES_SITE("GetHorizontalLinePos"), err, qint32(-1), [&](Tolk::Page& page) {
    return TolkToSceneAcross(page.GetHorLinePos(static_cast<std::uint32_t>(index)));
  });
}

// Gathers the scene positions of the lines strictly between the section's edges, in page line
// order. Entry k is therefore the line that DeleteSectionHorizontalLine deletes for index k.
QVector<double> BasicConversionPage::GetSectionHorizontalLinePositions(quint64 section, Kax::Error* err) {
  Kax::Error local;
  Kax::Error* report = err ? err : &local;
  report->Clear();
  QVector<double> positions;
  if (!m_tolkPage) return positions;
  const qint64 top = GetSectionTopPos(section, report);
  if (!report->IsEmpty()) return {};
  const qint64 bottom = GetSectionBottomPos(section, report);
  if (!report->IsEmpty()) return {};
  const int rotation = GetTolkRotation();
  const bool growing = rotation == 0 || rotation == 90;
  for (quint64 i = 0; i < m_numberOfHorizontalLines; ++i) {
    const qint64 p = GetHorizontalLinePos(i, report);
    // A failed read discards what was gathered so far: a partial list would shift the indices of
    // the lines after the gap.
    if (!report->IsEmpty()) return {};
    if (growing ? top < p && p < bottom : bottom < p && p < top) positions.append(double(p));
  }
  return positions;
}

// Returns kRowNoIndex when the call fails, so that a failure is not taken for column 0.
quint64 BasicConversionPage::GetHorizontalLinesCalcKeyColumn(quint64 section, Kax::Error* err) {
  return CallTolkPage(KAX_ROWLINES_SITE("GetHorizontalLinesCalcKeyColumn"), err, kRowNoIndex,
                      [&](Tolk::Page& page) {
                        return quint64(page.GetHorLinesCalcKeyColumn(static_cast<std::uint32_t>(section)));
                      });
}

// Mode 0 stands both for an engine value other than 1 or 2 and for a failed call; err tells the
// two apart.
int BasicConversionPage::GetHorizontalLinesCalcMode(quint64 section, Kax::Error* err) {
  return CallTolkPage(KAX_ROWLINES_SITE("GetHorizontalLinesCalcMode"), err, 0, [&](Tolk::Page& page) {
    return RowLinesMode(page.GetHorLinesCalcMode(static_cast<std::uint32_t>(section)));
  });
}

void BasicConversionPage::GetHorizontalLinesCalcParams(quint64 section, int& mode, quint64& keyColumn, int& shift,
                                                       Kax::Error* err) {
  // The results are set before the call, so that a failure leaves them at zero and not at whatever
  // the caller had in them.
  mode = 0;
  keyColumn = 0;
  shift = 0;
  CallTolkPage(KAX_ROWLINES_SITE("GetHorizontalLinesCalcParams"), err, true, [&](Tolk::Page& page) {
    // The engine writes to locals of its own integer type. They are copied out after it has
    // returned, so a call that fails midway does not leave half of the results changed.
    std::int32_t m = 0, k = 0, s = 0;
    page.GetHorLinesCalcParams(static_cast<std::uint32_t>(section), m, k, s);
    mode = RowLinesMode(m);
    // A negative column wraps on widening: -1 becomes the largest quint64. The narrowing cast in
    // the setters turns that back into -1, so the value survives a round trip.
    keyColumn = static_cast<quint64>(k);
    shift = s;
    return true;
  });
}

int BasicConversionPage::GetHorizontalLinesShift(quint64 section, Kax::Error* err) {
  return CallTolkPage(KAX_ROWLINES_SITE("GetHorizontalLinesShift"), err, 0, [&](Tolk::Page& page) {
    return static_cast<int>(page.GetHorLinesShift(static_cast<std::uint32_t>(section)));
  });
}

// Counts the row lines of the whole page and refreshes the stored count on the way. If the monitor
// is already cancelled it returns 0 without asking the engine, and the stored count keeps its
// value.
quint64 BasicConversionPage::GetNumberOfHorizontalLines(ProgressMonitor* monitor, Kax::Error* err) {
  if (err) err->Clear();
  if (RowLinesCancelled(monitor)) return 0;
  bool read = false;
  const quint64 count =
      CallTolkPage(KAX_ROWLINES_SITE("GetNumberOfHorizontalLines"), err, quint64(0), [&](Tolk::Page& page) {
        const quint64 n = page.GetNumberOfHorLines(RowLinesEngineMonitor(monitor));
        read = true;
        return n;
      });
  // The flag keeps a failed call's fallback of 0 from replacing the last good count.
  if (read) m_numberOfHorizontalLines = count;
  return count;
}

// The count of one section. It must not go into m_numberOfHorizontalLines, which stands for the
// whole page.
quint64 BasicConversionPage::GetNumberOfHorizontalLines(quint64 section, ProgressMonitor* monitor,
                                                        Kax::Error* err) {
  if (err) err->Clear();
  if (RowLinesCancelled(monitor)) return 0;
  return CallTolkPage(KAX_ROWLINES_SITE("GetNumberOfHorizontalLines"), err, quint64(0), [&](Tolk::Page& page) {
    return quint64(page.GetNumberOfHorLines(static_cast<std::uint32_t>(section), RowLinesEngineMonitor(monitor)));
  });
}

// Moves a line of a section. The number of lines stays the same, so the stored count is not
// touched.
void BasicConversionPage::SetHorizontalLinePos(quint64 section, quint64 index, qint32 position, Kax::Error* err) {
  CallTolkPage(KAX_ROWLINES_SITE("SetHorizontalLinePos"), err, true, [&](Tolk::Page& page) {
    page.SetHorLinePos(static_cast<std::uint32_t>(section), static_cast<std::uint32_t>(index),
                       SceneToTolkAcross(position));
    return true;
  });
}

// Moves a line by its page index, the numbering that the matching GetHorizontalLinePos overload
// uses.
void BasicConversionPage::SetHorizontalLinePos(quint64 index, qint32 position, Kax::Error* err) {
  CallTolkPage(KAX_ROWLINES_SITE("SetHorizontalLinePos"), err, true, [&](Tolk::Page& page) {
    page.SetHorLinePos(static_cast<std::uint32_t>(index), SceneToTolkAcross(position));
    return true;
  });
}

void BasicConversionPage::SetHorizontalLinesCalcKeyColumn(quint64 section, quint64 keyColumn, Kax::Error* err) {
  CallTolkPage(KAX_ROWLINES_SITE("SetHorizontalLinesCalcKeyColumn"), err, true, [&](Tolk::Page& page) {
    page.SetHorLinesCalcKeyColumn(static_cast<std::uint32_t>(section), static_cast<std::int32_t>(keyColumn));
    return true;
  });
}

void BasicConversionPage::SetHorizontalLinesCalcMode(quint64 section, int mode, Kax::Error* err) {
  if (err) err->Clear();
  // An unknown mode is ignored without an error: err has just been cleared and the engine is not
  // called.
  if (!RowLinesKnownMode(mode)) return;
  CallTolkPage(KAX_ROWLINES_SITE("SetHorizontalLinesCalcMode"), err, true, [&](Tolk::Page& page) {
    page.SetHorLinesCalcMode(static_cast<std::uint32_t>(section), mode);
    return true;
  });
}

// Hands mode, key column and shift to the engine in one call, where the single setters would take
// three. An unknown mode drops the whole set, the key column and shift included.
void BasicConversionPage::SetHorizontalLinesCalcParams(quint64 section, int mode, quint64 keyColumn, int shift,
                                                       Kax::Error* err) {
  if (err) err->Clear();
  if (!RowLinesKnownMode(mode)) return;
  CallTolkPage(KAX_ROWLINES_SITE("SetHorizontalLinesCalcParams"), err, true, [&](Tolk::Page& page) {
    page.SetHorLinesCalcParams(static_cast<std::uint32_t>(section), mode, static_cast<std::int32_t>(keyColumn),
                               shift);
    return true;
  });
}

void BasicConversionPage::SetHorizontalLinesShift(quint64 section, int shift, Kax::Error* err) {
  CallTolkPage(KAX_ROWLINES_SITE("SetHorizontalLinesShift"), err, true, [&](Tolk::Page& page) {
    page.SetHorLinesShift(static_cast<std::uint32_t>(section), shift);
    return true;
  });
}

// Has the engine work out one section's row lines from the given settings, then takes over the new
// number of lines on the page.
void BasicConversionPage::RecalculateCustomHorizontalLines(quint64 section, bool wholeRange, int mode,
                                                           quint64 keyColumn, int shift, ProgressMonitor* monitor,
                                                           Kax::Error* err) {
  if (err) err->Clear();
  if (RowLinesCancelled(monitor)) return;
  bool counted = false;
  const quint64 count =
      CallTolkPage(KAX_ROWLINES_SITE("RecalculateCustomHorizontalLines"), err, quint64(0), [&](Tolk::Page& page) {
        Tolk::HorLinesCalcParams settings;
        settings.mode = mode;
        settings.keyColumn = static_cast<std::int32_t>(keyColumn);
        settings.shift = shift;
        // The engine takes a list of sections and a list of settings; here both hold one entry, so
        // the settings go with the section.
        page.RecalculateCustHorLines(wholeRange, {static_cast<std::uint32_t>(section)}, {settings},
                                     RowLinesEngineMonitor(monitor));
        // Recalculating one section can change the page's total, so the count is read again in the
        // same engine call. The flag is set only when both steps went through.
        const quint64 n = page.GetNumberOfHorLines(RowLinesEngineMonitor(monitor));
        counted = true;
        return n;
      });
  if (counted) m_numberOfHorizontalLines = count;
}

// Brings the stored count in line with the engine. Without a page, or when the call fails, the
// earlier count stays.
void BasicConversionPage::UpdateNumberOfHorizontalLines(Kax::Error* err) {
  if (err) err->Clear();
  if (!m_tolkPage) return;
  // A monitor of its own that nothing listens to: no progress is shown.
  ProgressMonitor monitor(1);
  bool read = false;
  const quint64 count =
      CallTolkPage(KAX_ROWLINES_SITE("UpdateNumberOfHorizontalLines"), err, quint64(0), [&](Tolk::Page& page) {
        const quint64 n = page.GetNumberOfHorLines(monitor.GetTolkProgressMonitor());
        read = true;
        return n;
      });
  if (read) m_numberOfHorizontalLines = count;
}

// The split mode.

CEC::SplitMode BasicConversionPage::GetSplitMode(Kax::Error* err) {
  return CallTolkPage(KAX_ROWLINES_SITE("GetSplitMode"), err, CEC::SplitMode0, [](Tolk::Page& page) {
    const std::int32_t mode = page.GetSplitMode();
    // Values the editor has no mode for are read as SplitMode0, which is also what a failed call
    // gives.
    return mode >= 1 && mode <= 4 ? static_cast<CEC::SplitMode>(mode) : CEC::SplitMode0;
  });
}

void BasicConversionPage::SetSplitMode(CEC::SplitMode mode, Kax::Error* err) {
  if (err) err->Clear();
  // The enum can hold a number outside its named modes, so the range is checked before the value
  // reaches the engine.
  if (mode < 0 || mode > 4) return;
  const bool set = CallTolkPage(KAX_ROWLINES_SITE("SetSplitMode"), err, false, [&](Tolk::Page& page) {
    page.SetSplitMode(mode);
    return true;
  });
  // The signal has no argument and goes out only after the engine took the mode, so a listener
  // that asks GetSplitMode gets the new one.
  if (set) emit CECSplitModeChanged();
}

// Header and footer bands.

qint32 BasicConversionPage::BandScenePos(bool header, Kax::Error* err) {
  const QRectF crop = GetCropBox();
  // Used when there is no band position to give. Scene y grows downwards, so y plus height is the
  // lower edge: a crop box from PDF y 0 to 800 has scene y -800 and height 800, which gives 0.
  const qint32 lowerEdge = static_cast<qint32>(crop.y() + crop.height());
  if (err) err->Clear();
  if (!m_tolkPage) return lowerEdge;
  bool read = false;
  // One body serves header and footer; the call site is chosen here so that an error names the
  // getter the caller used.
  const std::int32_t q = CallTolkPage(header ? KAX_ROWLINES_SITE("GetHeaderPos") : KAX_ROWLINES_SITE("GetFooterPos"),
                                      err, 0, [&](Tolk::Page& page) {
                                        const std::int32_t pos = header ? page.GetHeaderPos() : page.GetFooterPos();
                                        read = true;
                                        return pos;
                                      });
  // Engine position 0 is valid, so the flag and not the value tells whether the read worked.
  if (!read) return lowerEdge;
  const int rotation = GetTolkRotation();
  // The band position is an engine y, so x can be 0. On an unrotated page 800 high with its corner
  // at the origin, 50 becomes scene y -750. At 90 the same 50 becomes scene x 50, which is why the
  // next line picks the axis by rotation.
  const QPointF scene = TolkPointToScenePoint(0.0, double(q));
  return static_cast<qint32>(rotation == 90 || rotation == 270 ? scene.x() : scene.y());
}

qint32 BasicConversionPage::GetHeaderPos(Kax::Error* err) { return BandScenePos(true, err); }
qint32 BasicConversionPage::GetFooterPos(Kax::Error* err) { return BandScenePos(false, err); }

// Takes a scene position on the axis GetHeaderPos answers in: scene y on an upright page, scene x
// on one turned by 90 or 270.
void BasicConversionPage::SetHeaderPos(qint32 position, Kax::Error* err) {
  CallTolkPage(KAX_ROWLINES_SITE("SetHeaderPos"), err, true, [&](Tolk::Page& page) {
    page.SetHeaderPos(SceneToTolkAcross(position));
    return true;
  });
}

void BasicConversionPage::SetFooterPos(qint32 position, Kax::Error* err) {
  CallTolkPage(KAX_ROWLINES_SITE("SetFooterPos"), err, true, [&](Tolk::Page& page) {
    page.SetFooterPos(SceneToTolkAcross(position));
    return true;
  });
}

bool BasicConversionPage::GetUseHeader(Kax::Error* err) {
  return CallTolkPage(KAX_ROWLINES_SITE("GetUseHeader"), err, false,
                      [](Tolk::Page& page) { return page.GetUseHeader(); });
}

bool BasicConversionPage::GetUseFooter(Kax::Error* err) {
  return CallTolkPage(KAX_ROWLINES_SITE("GetUseFooter"), err, false,
                      [](Tolk::Page& page) { return page.GetUseFooter(); });
}

void BasicConversionPage::SetUseHeader(bool use, Kax::Error* err) {
  const bool set = CallTolkPage(KAX_ROWLINES_SITE("SetUseHeader"), err, false, [&](Tolk::Page& page) {
    page.SetUseHeader(use);
    return true;
  });
  // A change the engine refused is not announced, so listeners do not show a state the page does
  // not have.
  if (!set) return;
  emit CECHeaderUsageChanged(use);
  // The document sends the same signal after the page, for listeners that follow the document and
  // not single pages. A page without a document skips this.
  if (m_document) emit m_document->CECHeaderUsageChanged(use);
}

void BasicConversionPage::SetUseFooter(bool use, Kax::Error* err) {
  const bool set = CallTolkPage(KAX_ROWLINES_SITE("SetUseFooter"), err, false, [&](Tolk::Page& page) {
    page.SetUseFooter(use);
    return true;
  });
  if (!set) return;
  emit CECFooterUsageChanged(use);
  // Page first and then document, the same order as for the header.
  if (m_document) emit m_document->CECFooterUsageChanged(use);
}

bool BasicConversionPage::GetShowFirstHeader(Kax::Error* err) {
  return CallTolkPage(KAX_ROWLINES_SITE("GetShowFirstHeader"), err, false,
                      [](Tolk::Page& page) { return page.GetShowFirstHeader(); });
}

bool BasicConversionPage::GetShowLastFooter(Kax::Error* err) {
  return CallTolkPage(KAX_ROWLINES_SITE("GetShowLastFooter"), err, false,
                      [](Tolk::Page& page) { return page.GetShowLastFooter(); });
}

void BasicConversionPage::SetShowFirstHeader(bool show, Kax::Error* err) {
  CallTolkPage(KAX_ROWLINES_SITE("SetShowFirstHeader"), err, true, [&](Tolk::Page& page) {
    page.SetShowFirstHeader(show);
    return true;
  });
}

void BasicConversionPage::SetShowLastFooter(bool show, Kax::Error* err) {
  CallTolkPage(KAX_ROWLINES_SITE("SetShowLastFooter"), err, true, [&](Tolk::Page& page) {
    page.SetShowLastFooter(show);
    return true;
  });
}

// Page ranges.

void BasicConversionPage::CopyStructureFrom(quint32 pageNumber, Kax::Error* err) {
  CallTolkPage(KAX_ROWLINES_SITE("CopyStructureFrom"), err, true, [&](Tolk::Page& page) {
    page.CopyStructureFrom(pageNumber);
    return true;
  });
}

void BasicConversionPage::CopyStructureTo(quint32 pageNumber, Kax::Error* err) {
  CallTolkPage(KAX_ROWLINES_SITE("CopyStructureTo"), err, true, [&](Tolk::Page& page) {
    page.CopyStructureTo(pageNumber);
    return true;
  });
}

bool BasicConversionPage::ExcludeFromTheRange(bool keepStructure, Kax::Error* err) {
  // The result is the engine's own answer, but false also comes back when the call fails; err
  // tells the two apart.
  return CallTolkPage(KAX_ROWLINES_SITE("ExcludeFromTheRange"), err, false,
                      [&](Tolk::Page& page) { return page.ExcludeFromTheRange(keepStructure); });
}

bool BasicConversionPage::IsFirstInRange(Kax::Error* err) {
  // A failure reads as "not first", so code that depends on the answer should look at err as well.
  return CallTolkPage(KAX_ROWLINES_SITE("IsFirstInRange"), err, false,
                      [](Tolk::Page& page) { return page.IsFirstInRange(); });
}

bool BasicConversionPage::IsLastInRange(Kax::Error* err) {
  return CallTolkPage(KAX_ROWLINES_SITE("IsLastInRange"), err, false,
                      [](Tolk::Page& page) { return page.IsLastInRange(); });
}

CEC::PageRange BasicConversionPage::GetRange(Kax::Error* err) {
  // The caller's error is written only on a failure.
  if (!m_tolkPage) return CEC::PageRange();
  try {
    // The guard lives inside the try block, so the lock is already released when the handler
    // reports the failure.
    LockableGuard guard(PageLock());
    const Tolk::PageRange range = m_tolkPage->GetPageRange();
    return CEC::PageRange{range.first, range.last};
  } catch (...) {
    ReportEngineFailure(KAX_ROWLINES_SITE("GetRange"), err, EngineCallForm::Query);
    // An engine exception stops here. The caller gets an empty range, the same as for a missing
    // page, but with err filled in.
    return CEC::PageRange();
  }
}

}  // namespace Velmora::Kax
