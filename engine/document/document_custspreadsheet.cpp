// Custom spreadsheet mode of a conversion document: entering and leaving it, grouping the pages
// into page ranges that share one record, moving pages between ranges, the recalculation of
// column lines through the spreadsheet writer, and the selection derived from the sections.
#include <algorithm>
#include <cmath>

#include "engine/base/error.h"
#include "engine/base/progressmonitor.h"
#include "engine/document/document.h"
#include "engine/document/page.h"

namespace Velmora::Tolk {

namespace {

// Neighbouring selected pages share a range under grouping 1 when neither size differs by more
// than this fraction of the earlier page's.
constexpr double kAlikeSizeRatio = 0.05;

// The limit is measured against the earlier page, so order matters: 600 then 631 gives 31/600 =
// 0.052 and fails, while 631 then 600 gives 0.049 and passes. An earlier size of 0 divides to NaN
// or infinity, and both compare as not alike.
bool AlikeSize(std::uint32_t before, std::uint32_t size) {
  // Subtracting in 64-bit signed keeps a larger later page from wrapping round to a huge unsigned
  // difference.
  const double difference = std::fabs(static_cast<double>(static_cast<std::int64_t>(before) - size));
  return difference / before <= kAlikeSizeRatio;
}

// Whether `page` joins the range of `before`, the selected page visited just before it.
bool JoinsRange(Page& before, Page& page) {
  // Each page is compared with its direct predecessor, not with the first page of the range, so
  // sizes may drift: widths 600, 625 and 650 can all join although 650 is over 8% wider than 600.
  // A gap in the page numbers ends the range.
  return page.pageNumber <= before.pageNumber + 1 &&
         (!before.rotationDetermined || !page.rotationDetermined ||
          before.GetPageRotation() == page.GetPageRotation()) &&
         before.originalRotation == page.originalRotation &&
         AlikeSize(before.GetWidth(false), page.GetWidth(false)) &&
         AlikeSize(before.GetHeight(false), page.GetHeight(false));
}

// The single section at 0 is a placeholder. EnableCustSpreadsheetMode later replaces it through
// sections.back() and appends the table and the lower skipped section.
std::shared_ptr<Page::CSData> MakeTableRecord(const PageRangeProps& props) {
  auto record = std::make_shared<Page::CSData>(props);
  record->sections.push_back(std::make_shared<Section>(0));
  return record;
}

// Widens [top, bottom] (each -1 while unset) to take in [from, to].
void Widen(double& top, double& bottom, double from, double to) {
  // The unset mark -1 must be tested first, because no clamped value is smaller than it. Clamping
  // to 0 also keeps a stored edge from being mistaken for unset.
  if (top == -1 || from < top) top = std::max(from, 0.0);
  if (bottom == -1 || to > bottom) bottom = std::max(to, 0.0);
}

}  // namespace

void Document::GiveSkippedRecord(Page& page) const {
  auto record = std::make_shared<Page::CSData>(PageRangeProps(false));
  record->sections.push_back(Section::MakeSkippedSection(0));
  // The record is attached before GetHeight(true) is called below, since that height depends on
  // the record the page holds.
  page.csData = record;
  // The record keeps the footer edge as a y from the top, of the page as its new record turns
  // it.
  record->props.FooterPos = static_cast<std::int32_t>(page.GetHeight(true)) - record->props.FooterPos;
  // Keeps the footer edge strictly below the header edge on short pages: height 60, footer 50 and
  // header 30 turn into 10, which is then raised to 31.
  if (record->props.FooterPos <= record->props.HeaderPos)
    record->props.FooterPos = record->props.HeaderPos + 1;
}

bool Document::IsCustSpreadsheetModeEnabled() const { return customSpreadsheetMode; }

// Grouping picks how selected pages share records: 1 joins alike neighbours, 2 puts the whole
// selection into one range, 0 makes no tables, and other values give each selected page its own
// record. Sharing one record object is what makes pages a range for GetPageRange.
void Document::CreateCSStructs(std::int32_t grouping) {
  static constexpr const char* kFunction = "Velmora::Tolk::Document::CreateCSStructs";
  if (customSpreadsheetMode) throw Error(kFunction, ERR_INCONSISTENCY, __LINE__);
  // Built aside and handed to the pages only when complete, so that a refusal changes nothing.
  std::vector<std::shared_ptr<Page::CSData>> records(pages.size());
  if (grouping == 1) {
    Page* before = nullptr;
    std::shared_ptr<Page::CSData> current;
    for (const auto& [number, rects] : selection) {
      Page& page = *GetPage(number);
      if (!before || !JoinsRange(*before, page))
        current = MakeTableRecord(options.GetDefPageRangePropForDocument());
      records[number - 1] = current;
      before = &page;
    }
  } else if (grouping == 2) {
    if (!selection.empty()) {
      const std::uint32_t first = selection.begin()->first;
      const std::uint32_t last = selection.rbegin()->first;
      // One range must be an unbroken run of pages. With 3, 4 and 6 selected, 6 - 3 + 1 = 4
      // differs from the 3 entries, and the call is refused.
      if (last - first + 1 != selection.size())
        throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
      const auto record = MakeTableRecord(options.GetDefPageRangePropForDocument());
      for (const auto& [number, rects] : selection) records[GetPage(number)->pageNumber - 1] = record;
    }
  } else if (grouping != 0) {
    for (const auto& [number, rects] : selection) {
      records[GetPage(number)->pageNumber - 1] = MakeTableRecord(options.GetDefPageRangePropForPage());
    }
  }
  for (std::size_t i = 0; i < pages.size(); ++i) {
    Page& page = *pages[i];
    if (records[i]) {
      page.csData = records[i];
    } else {
      // Pages left without a record, which under grouping 0 means all of them, each get a separate
      // skipped record, so every such page is a range of its own.
      GiveSkippedRecord(page);
    }
    page.horLinesAuto.clear();
    page.horLinesCustom.clear();
    page.horLinesAutoComputed = false;
  }
  // Set last, once every page has a record, because GetPageRange refuses to work while the flag is
  // off and relies on the records when it is on.
  customSpreadsheetMode = true;
}

// Drops the records and row lines but leaves the selection alone; DisableCustSpreadsheetMode puts
// the saved selection back afterwards.
void Document::ClearCSStructs() {
  if (!customSpreadsheetMode)
    throw Error("Velmora::Tolk::Document::ClearCSStructs", ERR_INCONSISTENCY, __LINE__);
  customSpreadsheetMode = false;
  for (const auto& page : pages) {
    page->horLinesAuto.clear();
    page->horLinesAutoComputed = false;
    page->horLinesCustom.clear();
    page->csData.reset();
  }
}

void Document::EnableCustSpreadsheetMode(std::int32_t grouping, ProgressMonitor* progress) {
  static constexpr const char* kFunction = "Velmora::Tolk::Document::EnableCustSpreadsheetMode";
  if (customSpreadsheetMode) return;
  // Saved before SelectAllPages can fill an empty selection, so leaving the mode brings back
  // exactly what was selected, even if that was nothing.
  savedSelection = selection;
  try {
    if (selection.empty()) SelectAllPages();
    CreateCSStructs(grouping);
    const std::uint32_t count = GetNumberOfPages();
    if (grouping != 0) {
      ProgressMonitorWrapper wrapper(progress, 0, static_cast<std::int32_t>(count), 0,
                                     PROGRESS_MSG_TABLE_STRUCTURES, 1);
      for (std::uint32_t k = 1; k <= count; ++k) {
        // Handles each range once, at its first page: k jumps to range.last below and the loop
        // steps on to the next range.
        if (IsAnythingSelectedOnPage(k)) {
          const std::shared_ptr<Page> page = GetPage(k);
          page->DetectRotation(progress);
          page->SetPageRotationEnabled(false);
          double top = -1, bottom = -1, height = 0;
          const PageRange range = GetPageRange(k);
          const double pageHeight = page->GetHeight(true);
          for (std::uint32_t p = range.first; p <= range.last; ++p) {
            const double h = GetPage(p)->GetHeight(true);
            // Collects the common page height of the range: 0 means no page seen yet, and -1 means
            // the heights differ and stays so for the remaining pages.
            if (height == 0) {
              height = h;
            } else if (h != height) {
              height = -1;
            }
            const auto entry = selection.find(p);
            if (entry == selection.end()) throw Error(kFunction, ERR_INCONSISTENCY, __LINE__, p);
            const std::vector<SelectionRect> rects = entry->second;
            for (const SelectionRect& r : rects) Widen(top, bottom, r.top, r.bottom);
            // Words a partial selection cuts through take the band with them whole.
            const bool wholePage = rects.size() == 1 && rects[0].top == 0 && rects[0].bottom == pageHeight;
            if (!wholePage) {
              std::vector<TokenInfo> infos;
              GetSelectedTokenInfos(p, infos);
              for (const TokenInfo& info : infos) {
                if (info.kind == 0) Widen(top, bottom, info.top, info.bottom);
              }
            }
          }
          // The skipped section above the table already starts at 0, so a band from the page top
          // begins at 1 instead.
          if (top == 0) top = 1;
          const auto tableTop = static_cast<std::int32_t>(top);
          // A band reaching the common page height stops one unit short, leaving room for the
          // lower skipped section. A full selection on pages 800 high gives section tops 0, 1 and
          // 799.
          auto lowerTop = static_cast<std::int32_t>(bottom == height ? height - 1 : bottom);
          // A band of no height would give two sections at one top, which no template can hold.
          if (lowerTop <= tableTop) lowerTop = tableTop + 1;
          Page::CSData& record = *page->csData;
          // The sections end up as skipped, table, skipped. The table is therefore index 1, the
          // index passed to RecalculateVertLines and tested after it.
          record.sections.back() = Section::MakeSkippedSection(0);
          record.sections.push_back(std::make_shared<Section>(tableTop));
          record.sections.push_back(Section::MakeSkippedSection(lowerTop));
          // Turns the footer distance into a y from the top, as GiveSkippedRecord does for its
          // records. It must happen once per shared record, since a second pass would turn the
          // value back.
          record.props.FooterPos = static_cast<std::int32_t>(pageHeight) - record.props.FooterPos;
          if (record.props.FooterPos <= record.props.HeaderPos)
            record.props.FooterPos = record.props.HeaderPos + 1;
          RecalculateVertLines(range, 1, true, progress);
          // When the recalculation leaves the table section skipped, no table remains and the
          // whole page structure is marked skipped.
          if (page->IsSkippedSection(1)) page->MakeSkipped();
          k = range.last;
        }
        wrapper.SetProgress(static_cast<std::int32_t>(k));
      }
    } else {
      for (std::uint32_t b = 1; b <= count; b = GetPageRange(b).last + 1) GetPage(b)->MakeSkipped();
    }
    // With the structures complete, the selection is rebuilt from them. One call covers a whole
    // range, so k moves to its last page, even if the update has removed the entry for k.
    for (std::uint32_t k = 1; k <= count; ++k) {
      if (IsAnythingSelectedOnPage(k)) {
        UpdateSelectionAfterCSEdit(k);
        k = GetPageRange(k).last;
      }
    }
  } catch (...) {
    // Disabling restores the selection itself but returns at once while the mode is off, so a
    // failure before the flag was set needs the other branch. Either way the caller still gets the
    // error.
    if (customSpreadsheetMode) {
      DisableCustSpreadsheetMode();
    } else {
      // Refused before the mode was on: only the selection may have changed.
      selection = std::move(savedSelection);
      savedSelection.clear();
    }
    throw;
  }
}

void Document::DisableCustSpreadsheetMode() {
  if (!customSpreadsheetMode) return;
  ClearCSStructs();
  selection = std::move(savedSelection);
  savedSelection.clear();
}

void Document::RecalculateVertLines(PageRange range, std::uint32_t section, bool flag,
                                    ProgressMonitor* progress) {
  static constexpr const char* kFunction = "Velmora::Tolk::Document::RecalculateVertLines";
  // The range must match a current page range exactly, as the result goes to its shared record.
  // The number checks come first so that GetPageRange is asked only about an existing page.
  if (range.first == 0 || range.first > GetNumberOfPages() || !(GetPageRange(range.first) == range))
    throw Error(kFunction, ERR_INCONSISTENCY, __LINE__);
  if (section >= GetPage(range.first)->csData->sections.size())
    throw Error(kFunction, ERR_INCONSISTENCY, __LINE__, section);
  // The driver needs these outputs, but they are dropped on return; callers look at the record's
  // sections afterwards.
  std::u16string text;
  PreviewTable table;
  SectionSet sections;
  sections.sections.insert(section);
  sections.flag = flag;
  RunSpreadsheetDriver(progress, std::u16string(), text, table, 4, PageInterval{range.first, range.last},
                       true, std::move(sections));
}

void Document::ClearVertLinesHitCounts() {
  if (!customSpreadsheetMode)
    throw Error("Velmora::Tolk::Document::ClearVertLinesHitCounts", ERR_OBJ_NOT_SUPPORTED_OPERATION,
                __LINE__);
  // Pages of one range share a record, so its lines are zeroed once per page, which gives the same
  // result as doing it once.
  for (const auto& page : pages) {
    if (!page->csData) continue;
    for (const auto& section : page->csData->sections) {
      for (VertLine& line : section->VertLines) line.HitCount = 0;
    }
  }
}

// Builds one list of rectangles from the shared sections, then gives each page of the range its
// own copy with the edges and even-page shift resolved. The previous selection of those pages is
// replaced entirely.
void Document::UpdateSelectionAfterCSEdit(std::uint32_t pageNumber) {
  static constexpr const char* kFunction = "Velmora::Tolk::Document::UpdateSelectionAfterCSEdit";
  if (!customSpreadsheetMode) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  const PageRange range = GetPageRange(pageNumber);
  // -1 stands for the right or bottom edge of each page of the range.
  std::vector<SelectionRect> rects;
  const auto& sections = GetPage(pageNumber)->csData->sections;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const std::vector<VertLine>& lines = sections[s]->VertLines;
    // The first column not skipped sets the left edge. The last line decides the right one: skip
    // at 0, columns at 50 and 200, skip at 500 gives 50 to 500. A skipped column between kept ones
    // stays inside the rectangle.
    const auto first = std::find_if(lines.begin(), lines.end(),
                                    [](const VertLine& line) { return line.ColumnType != kColumnSkip; });
    if (first == lines.end()) continue;
    SelectionRect rect;
    rect.left = first->Pos;
    rect.right = -1;
    for (auto line = first + 1; line != lines.end(); ++line)
      rect.right = line->ColumnType == kColumnSkip ? line->Pos : -1;
    rect.top = sections[s]->PosTop;
    rect.bottom = s + 1 < sections.size() ? sections[s + 1]->PosTop : -1;
    if (!rects.empty()) {
      SelectionRect& above = rects.back();
      // Stacked sections with equal sides merge: 100 to 300 and 300 to 500 become one rectangle
      // from 100 to 500. A skipped section between them leaves a gap and keeps them apart.
      if (above.left == rect.left && above.right == rect.right && above.bottom == rect.top) {
        above.bottom = rect.bottom;
        continue;
      }
    }
    rects.push_back(rect);
  }
  // Erased before the empty check, so a range with no columns left ends up unselected.
  for (std::uint32_t p = range.first; p <= range.last; ++p) selection.erase(p);
  if (rects.empty()) return;
  const std::int32_t evenShift = GetPage(pageNumber)->csData->props.ShiftEvenPages;
  ForEachPageOf(range, [&](Page& page) {
    std::vector<SelectionRect> own = rects;
    // The column lines of an even page stand shifted, and so do the table's bounds: a word at
    // the shifted table's edge would otherwise fall outside the selection and be lost.
    const std::int32_t shift = page.pageNumber % 2 == 0 ? evenShift : 0;
    for (SelectionRect& rect : own) {
      rect.left = std::max(rect.left + shift, 0.0);
      // An open right edge is not shifted. Clamping to left, which is at least 0 by now, keeps a
      // shifted edge from turning into -1 and being taken for the page edge below.
      if (rect.right != -1) rect.right = std::max(rect.right + shift, rect.left);
      if (rect.bottom == -1) rect.bottom = page.GetHeight(true);
      if (rect.right == -1) rect.right = page.GetWidth(true);
    }
    selection[page.pageNumber] = std::move(own);
  });
}

PageRange Document::GetPageRange(std::uint32_t pageNumber) const {
  static constexpr const char* kFunction = "Velmora::Tolk::Document::GetPageRange";
  if (!customSpreadsheetMode) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  if (pageNumber == 0 || pageNumber > pages.size())
    throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, pageNumber);
  // Ranges are found by record identity, not by equal contents: two copies with the same settings
  // are separate ranges, and so are pages with one record but others between them. Page n sits at
  // index n - 1, so first - 2 and last index the neighbours outside the range.
  const Page::CSData* record = pages[pageNumber - 1]->csData.get();
  PageRange range{pageNumber, pageNumber};
  while (range.first > 1 && pages[range.first - 2]->csData.get() == record) --range.first;
  while (range.last < pages.size() && pages[range.last]->csData.get() == record) ++range.last;
  return range;
}

bool Document::IsPageFirstInRange(std::uint32_t pageNumber) const {
  return GetPageRange(pageNumber).first == pageNumber;
}

bool Document::IsPageLastInRange(std::uint32_t pageNumber) const {
  return GetPageRange(pageNumber).last == pageNumber;
}

void Document::CopyPageStructure(std::uint32_t source, PageRange target) {
  static constexpr const char* kFunction = "Velmora::Tolk::Document::CopyPageStructure";
  if (!customSpreadsheetMode) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  const std::uint32_t count = GetNumberOfPages();
  // The source must lie inside the target or touch it, so the pages form one unbroken range with
  // it. Source 5 suits targets 6 to 8, 2 to 4 or 3 to 7, but not 7 to 8. A target of only the
  // source page is refused.
  const bool valid = source >= 1 && source <= count && target.first >= 1 && target.last <= count &&
                     target.first <= target.last && source + 1 >= target.first && source <= target.last + 1 &&
                     !(source == target.first && source == target.last);
  if (!valid) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  const std::shared_ptr<Page::CSData> record = GetPage(source)->csData;
  ForEachPageOf(target, [&](Page& page) {
    if (page.pageNumber == source) return;
    // The record is shared, not copied: the page joins the source's range, and later changes to
    // the structure apply to both.
    page.csData = record;
    page.ClearHorLinesAutoPage();
  });
  // The target's first page now belongs to the source's range, so this one call refreshes the
  // selection of the whole joined range.
  UpdateSelectionAfterCSEdit(target.first);
}

bool Document::ExcludePagesFromTheRange(PageRange range, bool keepStructure) {
  static constexpr const char* kFunction = "Velmora::Tolk::Document::ExcludePagesFromTheRange";
  if (!customSpreadsheetMode) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  const std::uint32_t count = GetNumberOfPages();
  if (range.first == 0 || range.last == 0 || range.first > count || range.last > count ||
      range.first > range.last)
    throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  const PageRange whole = GetPageRange(range.first);
  // Both ends must lie in one range, which puts every page between them in it too.
  if (!(GetPageRange(range.last) == whole)) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  if (whole == range) return false;
  const std::shared_ptr<Page::CSData> record = GetPage(range.first)->csData;
  // Taking pages from the middle leaves two remainders, and the later one needs its own copy or
  // edits to one would reach the other. Excluding 4 to 6 from 2 to 9 gives 7 to 9 the copy, while
  // 2 and 3 keep the original.
  if (range.first != whole.first && range.last != whole.last) {
    const auto after = record->Copy();
    ForEachPageOf({range.last + 1, whole.last}, [&](Page& page) { page.csData = after; });
  }
  if (keepStructure) {
    // One copy serves all the excluded pages, so they stay together as a new range with the same
    // structure, and their selection needs no update.
    const auto taken = record->Copy();
    ForEachPageOf(range, [&](Page& page) { page.csData = taken; });
    return true;
  }
  // Each page gets its own skipped record and so becomes a separate range. The record must be in
  // place before the selection update, which would otherwise work on the range the page is
  // leaving.
  ForEachPageOf(range, [&](Page& page) {
    GiveSkippedRecord(page);
    page.ClearHorLinesAutoPage();
    UpdateSelectionAfterCSEdit(page.pageNumber);
  });
  return true;
}

}  // namespace Velmora::Tolk
