// The table structure of a page: sections, their column lines with the column types, and
// tables drawn on the page. The engine page keeps the structure; these operations convert
// positions between the scene and the engine's page (section edges and table tops run across
// the page, column lines and table sides down it) and keep the editor's rules for deleting
// sections and columns and for moving section edges.
#include <algorithm>
#include <cmath>

#include "Kax/Conversion/progressmonitor.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "engine/document/page.h"

// Names the method in error reports. The argument has to be a string literal, as the preprocessor
// leaves it next to the class prefix for the compiler to join.
#define KAX_SECTIONS_SITE(name) \
  ::Velmora::Kax::EngineCallSite { __FILE__, __LINE__, "Velmora::Kax::BasicConversionPage::" name }

namespace Velmora::Kax {

namespace {

// Means that there is no such section. GetSectionIndexAt and AddTable return it where 0 would pass
// for a valid index.
constexpr quint64 kNoIndex = ~quint64(0);

// At these rotations the engine's y axis runs along scene x and its x axis along scene y, so the
// converters below swap axes.
bool SectionsSidewaysRotation(int rotation) { return rotation == 90 || rotation == 270; }

// Column types as the engine takes them and as the editor reads them: 1 and 2 as they are,
// anything else the default type.
std::int32_t SectionsEngineColumnType(int type) { return type == 1 || type == 2 ? type : 0; }

bool SectionsCancelled(ProgressMonitor* monitor) { return monitor && monitor->IsCancelled(); }

}  // namespace

// Needs a page: m_tolkPage is used without a test. The four converters below rely on this too,
// which is why they are called inside CallTolkPage callbacks, where the page is known to exist.
int BasicConversionPage::CurrentTolkRotation() {
  LockableGuard guard(PageLock());
  return static_cast<int>(m_tolkPage->GetPageRotation());
}

// Converts the position of a line running across the engine page, which is a single engine y. That
// y depends on one scene axis alone, so the other coordinate can be 0. On an unrotated page 800
// high with its corner at the origin, scene y -750 gives 50.
std::int32_t BasicConversionPage::SceneToTolkAcross(qint32 position) {
  const QPoint scene = SectionsSidewaysRotation(CurrentTolkRotation()) ? QPoint(position, 0) : QPoint(0, position);
  return ScenePointToTolkPoint(scene).y();
}

// The way back from SceneToTolkAcross: the engine x put in as 0 affects only the scene axis that
// is not returned.
qint32 BasicConversionPage::TolkToSceneAcross(std::int32_t position) {
  const int rotation = CurrentTolkRotation();
  const QPoint scene = TolkPointToScenePoint(QPoint(0, position));
  return SectionsSidewaysRotation(rotation) ? scene.x() : scene.y();
}

// The same for lines running down the engine page, whose position is an engine x. It comes from
// scene x on an upright page and from scene y on one turned by 90 or 270.
std::int32_t BasicConversionPage::SceneToTolkDown(qint32 position) {
  const QPoint scene = SectionsSidewaysRotation(CurrentTolkRotation()) ? QPoint(0, position) : QPoint(position, 0);
  return ScenePointToTolkPoint(scene).x();
}

qint32 BasicConversionPage::TolkToSceneDown(std::int32_t position) {
  const int rotation = CurrentTolkRotation();
  const QPoint scene = TolkPointToScenePoint(QPoint(position, 0));
  return SectionsSidewaysRotation(rotation) ? scene.y() : scene.x();
}

// Sections.

quint64 BasicConversionPage::AddSection(qint32 position, Kax::Error* err) {
  // A failure returns 0, which is also the index of the first section, so check err before using
  // the result.
  return CallTolkPage(KAX_SECTIONS_SITE("AddSection"), err, quint64(0), [&](Tolk::Page& page) {
    return quint64(page.AddSection(SceneToTolkAcross(position)));
  });
}

// Turns the section into skipped space and joins it with skipped neighbours, so that no two
// skipped sections end up side by side. A skipped section before it absorbs the band by engine
// deletion; a skipped one after it is deleted into this section, which is then skipped itself.
// With no skipped neighbour the section merely becomes skipped.
void BasicConversionPage::DeleteSection(quint64 section, Kax::Error* err) {
  if (err) err->Clear();
  if (!m_tolkPage) return;
  // One engine deletion, or two under one hold of the lock; false when the engine refused.
  const auto remove = [&](quint64 index, int times) {
    try {
      LockableGuard guard(PageLock());
      // Both rounds use the same index, because after the first deletion the following section has
      // moved into that place.
      for (int i = 0; i < times; ++i) m_tolkPage->DeleteSection(static_cast<std::uint32_t>(index));
      return true;
    } catch (...) {
      ReportEngineFailure(KAX_SECTIONS_SITE("DeleteSection"), err, EngineCallForm::Query);
      return false;
    }
  };
  const quint64 count = GetNumberOfSections();
  // The first section has nothing before it to be joined to, so it stays and can only become
  // skipped.
  if (section == 0) {
    // Section 1's band joins the first section when it is skipped; the first becomes skipped.
    if (IsSectionSkipped(1) && !remove(1, 1)) return;
    SkipSection(0, err);
    return;
  }
  const bool before = IsSectionSkipped(section - 1);
  // The last section has no successor to ask about, so it is handled before section + 1 is looked
  // at.
  if (section + 1 == count) {
    if (before) {
      remove(section, 1);
    } else {
      SkipSection(section, err);
    }
    return;
  }
  const bool after = IsSectionSkipped(section + 1);
  if (before && after) {
    // With sections skipped, used, skipped, used, deleting section 1 removes indices 1 and 2.
    // Their bands go to section 0, and the old section 3 becomes section 1.
    remove(section, 2);
  } else if (before) {
    remove(section, 1);
  } else if (after) {
    // The skipped band is joined first. If the engine refuses that, the section keeps its columns
    // and err holds the reason.
    if (remove(section + 1, 1)) SkipSection(section, err);
  } else {
    SkipSection(section, err);
  }
}

quint64 BasicConversionPage::GetNumberOfSections(Kax::Error* err) {
  return CallTolkPage(KAX_SECTIONS_SITE("GetNumberOfSections"), err, quint64(0),
                      [](Tolk::Page& page) { return quint64(page.GetNumberOfSections()); });
}

// A scene position. At rotations 180 and 270 it is larger than the section's bottom position, so
// callers that compare the two must look at the rotation.
qint32 BasicConversionPage::GetSectionTopPos(quint64 section, Kax::Error* err) {
  return CallTolkPage(KAX_SECTIONS_SITE("GetSectionTopPos"), err, qint32(0), [&](Tolk::Page& page) {
    return TolkToSceneAcross(page.GetSectTopPos(static_cast<std::uint32_t>(section)));
  });
}

qint32 BasicConversionPage::GetSectionBottomPos(quint64 section, Kax::Error* err) {
  return CallTolkPage(KAX_SECTIONS_SITE("GetSectionBottomPos"), err, qint32(0), [&](Tolk::Page& page) {
    return TolkToSceneAcross(page.GetSectBottomPos(static_cast<std::uint32_t>(section)));
  });
}

// Narrows the crop box to the section's band along the axis the sections are stacked on, then
// returns the bounds of the tokens in that band.
QRectF BasicConversionPage::GetSectionContentRect(quint64 section) {
  QRectF band = GetCropBox();
  const double top = GetSectionTopPos(section);
  const double bottom = GetSectionBottomPos(section);
  switch (GetTolkRotation()) {
    case 0:
      // The order matters: QRectF's setY moves the top edge and keeps the bottom one, which
      // changes the height, so the height is set afterwards. A section from -750 to -600 gives y
      // -750 and height 150.
      band.setY(top);
      band.setHeight(bottom - top);
      break;
    case 90:
      band.setX(top);
      band.setWidth(bottom - top);
      break;
    case 180:
      // At 180 scene positions shrink down the engine page, so the section's bottom is the smaller
      // number and becomes the start of the band.
      band.setY(bottom);
      band.setHeight(top - bottom);
      break;
    case 270:
      band.setX(bottom);
      band.setWidth(top - bottom);
      break;
    default:
      break;
  }
  return GetConversionTokensBoundingRect(band.normalized());
}

bool BasicConversionPage::IsSkipped(Kax::Error* err) {
  return CallTolkPage(KAX_SECTIONS_SITE("IsSkipped"), err, true,
                      [](Tolk::Page& page) { return page.IsSkipped(); });
}

// A failed call counts as skipped, so the edge setters do not hold an edge back for a neighbour
// they could not read.
bool BasicConversionPage::IsSectionSkipped(quint64 section, Kax::Error* err) {
  return CallTolkPage(KAX_SECTIONS_SITE("IsSectionSkipped"), err, true, [&](Tolk::Page& page) {
    return page.IsSkippedSection(static_cast<std::uint32_t>(section));
  });
}

// Finds the section at a scene position by looking for the first one whose bottom lies beyond it,
// which relies on the engine keeping sections in order down the page. A position before the first
// section gives 0, one past the last bottom gives the number of sections, and a page without
// sections gives kNoIndex.
quint64 BasicConversionPage::GetSectionIndexAt(double position, Kax::Error* err) {
  if (err) err->Clear();
  const quint64 count = GetNumberOfSections();
  if (count == 0) return kNoIndex;
  const int rotation = GetTolkRotation();
  // Scene y is mostly negative, so floor is used and not a cast. With a bottom at -600, position
  // -600.5 becomes -601 and stays in that section; a cast would give -600 and move it to the next.
  const qint64 v = static_cast<qint64>(std::floor(position));
  // Scene positions grow down the engine page at rotations 0 and 90 and shrink at 180 and 270.
  const bool growing = rotation == 0 || rotation == 90;
  for (quint64 i = 0; i < count; ++i) {
    const qint64 bottom = GetSectionBottomPos(i, err);
    // The comparison is strict, so a position exactly on a bottom edge belongs to the next
    // section. If the deciding read failed, its bottom is just the fallback 0 and the index means
    // nothing.
    if (growing ? v < bottom : v > bottom) return err && !err->IsEmpty() ? kNoIndex : i;
  }
  return count;
}

void BasicConversionPage::SetSectionTopPos(quint64 section, qint32 position, Kax::Error* err) {
  if (err) err->Clear();
  // The first section has no boundary above it to move, and section - 1 below would wrap around.
  if (!m_tolkPage || section == 0) return;
  // Not above the bottom of a table section before it.
  if (!IsSectionSkipped(section - 1)) {
    const qint32 limit = GetSectionBottomPos(section - 1) + 1;
    if (position < limit) position = limit;
  }
  CallTolkPage(KAX_SECTIONS_SITE("SetSectionTopPos"), err, true, [&](Tolk::Page& page) {
    page.SetSectTopPos(static_cast<std::uint32_t>(section), SceneToTolkAcross(position));
    return true;
  });
}

void BasicConversionPage::SetSectionBottomPos(quint64 section, qint32 position, Kax::Error* err) {
  if (err) err->Clear();
  // The last section's bottom is not movable. Adding 1 on the left, and not subtracting it from
  // the count, avoids an unsigned wrap on a page without sections.
  if (!m_tolkPage || section + 1 >= GetNumberOfSections()) return;
  // Not below the top of a table section after it.
  if (!IsSectionSkipped(section + 1)) {
    const qint32 limit = GetSectionTopPos(section + 1) - 1;
    if (position > limit) position = limit;
  }
  CallTolkPage(KAX_SECTIONS_SITE("SetSectionBottomPos"), err, true, [&](Tolk::Page& page) {
    page.SetSectBottomPos(static_cast<std::uint32_t>(section), SceneToTolkAcross(position));
    return true;
  });
}

// A section counts as skipped through its columns, so this marks its column lines as skipped one
// by one. It stops at the first failure, and the lines marked before that stay marked.
void BasicConversionPage::SkipSection(quint64 section, Kax::Error* err) {
  Kax::Error local;
  Kax::Error* report = err ? err : &local;
  const quint64 count = GetNumberOfVerticalLines(section, report);
  if (!report->IsEmpty()) return;
  for (quint64 line = 0; line < count; ++line) {
    SetVerticalLineColumnType(section, line, CEC::ColumnSkip, report);
    if (!report->IsEmpty()) return;
  }
}

// Column lines.

quint64 BasicConversionPage::AddVerticalLine(quint64 section, qint32 position, CEC::ColumnType type,
                                             Kax::Error* err) {
  // Line index 0 is both a valid result and the fallback, so a flag records success and decides
  // about the signal.
  bool added = false;
  const quint64 line = CallTolkPage(KAX_SECTIONS_SITE("AddVerticalLine"), err, quint64(0), [&](Tolk::Page& page) {
    const quint64 index = page.AddVertLine(static_cast<std::uint32_t>(section), SceneToTolkDown(position),
                                           SectionsEngineColumnType(type));
    added = true;
    return index;
  });
  if (added) emit CECNewVerticalLineAdded(section, type, position);
  return line;
}

void BasicConversionPage::DeleteVerticalLine(quint64 section, quint64 line, Kax::Error* err) {
  const bool deleted = CallTolkPage(KAX_SECTIONS_SITE("DeleteVerticalLine"), err, false, [&](Tolk::Page& page) {
    page.DeleteVertLine(static_cast<std::uint32_t>(section), static_cast<std::uint32_t>(line));
    return true;
  });
  if (deleted) emit CECLineDeleted(section, CEC::ColumnLine, line);
}

// Removes a column by deleting lines next to it. DeleteVerticalLine sends CECLineDeleted for the
// lines that go, and CECColumnDeleted follows at the end, unlike DeleteRow, which keeps its line
// deletions silent.
void BasicConversionPage::DeleteColumn(quint64 section, quint64 column) {
  const quint64 count = GetNumberOfVerticalLines(section);
  // Asks the engine at the moment it is called, so a check made after a deletion sees the new
  // numbering.
  const auto used = [&](quint64 line) { return GetVerticalLineColumnType(section, line) != CEC::ColumnSkip; };
  if (column == 0) {
    if (used(1)) DeleteVerticalLine(section, 1);
  } else if (column + 1 == count) {
    if (used(column - 1)) DeleteVerticalLine(section, column);
  } else {
    // The line with the higher index is handled first, so deleting it does not shift line column,
    // which is looked at next.
    if (used(column + 1)) DeleteVerticalLine(section, column + 1);
    if (used(column)) DeleteVerticalLine(section, column);
  }
  emit CECColumnDeleted(section, column);
}

quint64 BasicConversionPage::GetNumberOfVerticalLines(quint64 section, Kax::Error* err) {
  return CallTolkPage(KAX_SECTIONS_SITE("GetNumberOfVerticalLines"), err, quint64(0), [&](Tolk::Page& page) {
    return quint64(page.GetNumberOfVertLines(static_cast<std::uint32_t>(section)));
  });
}

// Engine types other than 1 and 2 read as the default type. A failed read gives ColumnDefault too,
// so the column then passes for one in use.
CEC::ColumnType BasicConversionPage::GetVerticalLineColumnType(quint64 section, quint64 line, Kax::Error* err) {
  return CallTolkPage(KAX_SECTIONS_SITE("GetVerticalLineColumnType"), err, CEC::ColumnDefault,
                      [&](Tolk::Page& page) {
                        return static_cast<CEC::ColumnType>(SectionsEngineColumnType(page.GetVertLineColumnType(
                            static_cast<std::uint32_t>(section), static_cast<std::uint32_t>(line))));
                      });
}

// Returns the first line whose column is not skipped. A skipped section gives 0, and so does one
// whose state could not be read.
quint64 BasicConversionPage::GetFirstUsedVerticalLine(quint64 section) {
  if (IsSectionSkipped(section)) return 0;
  const quint64 count = GetNumberOfVerticalLines(section);
  quint64 line = 0;
  while (line < count && GetVerticalLineColumnType(section, line) == CEC::ColumnSkip) ++line;
  return line;
}

quint64 BasicConversionPage::GetLastUsedVerticalLine(quint64 section) {
  const quint64 count = GetNumberOfVerticalLines(section);
  if (count == 0) return 0;
  quint64 line = count - 1;
  while (line > 0 && GetVerticalLineColumnType(section, line - 1) == CEC::ColumnSkip) --line;
  return line;
}

// A scene position on the axis of the column lines. As with row lines, the failure value -1 can be
// a real position, so err decides.
qint32 BasicConversionPage::GetVerticalLinePos(quint64 section, quint64 line, Kax::Error* err) {
  return CallTolkPage(KAX_SECTIONS_SITE("GetVerticalLinePos"), err, qint32(-1), [&](Tolk::Page& page) {
    return TolkToSceneDown(
        page.GetVertLinePos(static_cast<std::uint32_t>(section), static_cast<std::uint32_t>(line)));
  });
}

void BasicConversionPage::RecalculateVerticalLines(quint64 section, ProgressMonitor* monitor, Kax::Error* err) {
  if (err) err->Clear();
  if (SectionsCancelled(monitor)) return;
  CallTolkPage(KAX_SECTIONS_SITE("RecalculateVerticalLines"), err, true, [&](Tolk::Page& page) {
    page.RecalculateVertLines(static_cast<std::uint32_t>(section),
                              monitor ? monitor->GetTolkProgressMonitor() : nullptr);
    return true;
  });
}

void BasicConversionPage::SetVerticalLineColumnType(quint64 section, quint64 firstLine, quint64 lastLine,
                                                    CEC::ColumnType type, Kax::Error* err) {
  if (err) err->Clear();
  const quint64 count = GetNumberOfVerticalLines(section);
  // This also covers a section without lines: firstLine is then not below the count of 0, and
  // count - 1 in the next line cannot wrap.
  if (firstLine > lastLine || firstLine >= count) return;
  // The range includes both ends and is cut to the lines that exist: with 6 lines, 2 to 9 becomes
  // 2 to 5.
  lastLine = std::min(lastLine, count - 1);
  for (quint64 line = firstLine; line <= lastLine; ++line) SetVerticalLineColumnType(section, line, type);
}

void BasicConversionPage::SetVerticalLineColumnType(quint64 section, quint64 line, CEC::ColumnType type,
                                                    Kax::Error* err) {
  CallTolkPage(KAX_SECTIONS_SITE("SetVerticalLineColumnType"), err, true, [&](Tolk::Page& page) {
    page.SetVertLineColumnType(static_cast<std::uint32_t>(section), static_cast<std::uint32_t>(line),
                               SectionsEngineColumnType(type));
    return true;
  });
}

// Takes a position in the same scene axis that GetVerticalLinePos returns, so a value read there
// can be written back.
void BasicConversionPage::SetVerticalLinePos(quint64 section, quint64 line, qint32 position, Kax::Error* err) {
  CallTolkPage(KAX_SECTIONS_SITE("SetVerticalLinePos"), err, true, [&](Tolk::Page& page) {
    page.SetVertLinePos(static_cast<std::uint32_t>(section), static_cast<std::uint32_t>(line),
                        SceneToTolkDown(position));
    return true;
  });
}

// Tables.

quint64 BasicConversionPage::AddTable(qint32 left, qint32 top, qint32 right, qint32 bottom, bool recalculate,
                                      ProgressMonitor* monitor, Kax::Error* err) {
  if (err) err->Clear();
  // No page or a cancelled monitor gives kNoIndex with err empty. An engine failure gives 0
  // instead and is reported in err.
  if (!m_tolkPage || SectionsCancelled(monitor)) return kNoIndex;
  return CallTolkPage(KAX_SECTIONS_SITE("AddTable"), err, quint64(0), [&](Tolk::Page& page) {
    // The corners as the engine page shows them: a turned page may swap the sides.
    const std::int32_t x1 = SceneToTolkDown(left), x2 = SceneToTolkDown(right);
    // The four sides are named as on the engine page: on a page turned by 90 or 270, top and
    // bottom are scene x positions and left and right are scene y positions.
    const std::int32_t y1 = SceneToTolkAcross(top), y2 = SceneToTolkAcross(bottom);
    Tolk::Page::TableRect rect;
    // At 180 on a page 600 wide with its corner at the origin, left 100 and right 300 map to 500
    // and 300. Taking min and max puts them back in order as 300 and 500.
    rect.left = std::min(x1, x2);
    rect.right = std::max(x1, x2);
    rect.top = std::min(y1, y2);
    rect.bottom = std::max(y1, y2);
    rect.recalculate = recalculate;
    rect.progress = monitor ? monitor->GetTolkProgressMonitor() : nullptr;
    return quint64(page.AddTable(rect));
  });
}

}  // namespace Velmora::Kax
