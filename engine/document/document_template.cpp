// Conversion templates: the custom spreadsheet structure of a document written under a root
// "Tolk" (Version "8.0") as one "PageGroup" per page range, and the structure rebuilt from such
// a template or from the client and server templates of version 7.0.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/progressmonitor.h"
#include "engine/base/templateformat.h"
#include "engine/base/texthelpers.h"
#include "engine/document/document.h"
#include "engine/document/page.h"

namespace Velmora::Tolk {

namespace {

// A record that holds nothing but one skipped band: neighbouring ranges of this kind are saved
// as one group.
bool IsSkippedPageRecord(const Page::CSData& record) {
  return record.sections.size() == 1 && record.sections[0]->VertLines.size() == 1 &&
         record.sections[0]->VertLines[0].ColumnType == kColumnSkip;
}

// "first-last", each number left out when it is the document's first or last page.
std::u16string PageGroupText(std::uint32_t first, std::uint32_t last, std::uint32_t count) {
  // In a document of 10 pages, 1 to 3 gives "-3", 4 to 10 gives "4-", 5 to 5 gives "5-5" and the
  // whole document "-". LoadTemplate reads a missing number as 1 or as its own page count, so an
  // open end adapts to the length of the other document.
  std::string text;
  if (first != 1) text += std::to_string(first);
  text += '-';
  if (last != count) text += std::to_string(last);
  return std::u16string(text.begin(), text.end());
}

// One page number of a "PageRange" text; an empty part keeps `number` as it is.
void ReadPageGroupNumber(std::u16string_view part, std::uint32_t& number, int line) {
  static constexpr const char* kFunction = "Velmora::Tolk::Document::LoadTemplate";
  if (part.empty()) return;
  std::int32_t value = 0;
  if (!Str2Int(part, value)) throw Error(kFunction, ERR_WRONG_FORMAT, line);
  // Tested while still signed: a negative number would turn into a huge page number in the cast
  // below.
  if (value < 1) throw Error(kFunction, ERR_WRONG_FORMAT, line, value);
  number = static_cast<std::uint32_t>(value);
}

// Sorts the sections by top. Ties are found after a sort that cannot throw, so that a
// malformed template never leaves the record half-moved; Section::Compare reports them.
void SortSections(std::vector<std::shared_ptr<Section>>& sections) {
  std::stable_sort(sections.begin(), sections.end(),
                   [](const auto& a, const auto& b) { return a->PosTop < b->PosTop; });
  for (std::size_t i = 1; i < sections.size(); ++i) {
    if (sections[i - 1]->PosTop == sections[i]->PosTop) Section::Compare(sections[i - 1], sections[i]);
  }
}

}  // namespace

// The qualified name is needed: a plain GetTemplateFormat would find this method again and call
// itself without end.
int Document::GetTemplateFormat(XML::Node root) { return Velmora::Tolk::GetTemplateFormat(root); }

void Document::CreateTemplateDoc(XML::Doc& doc, XML::Node& root) {
  doc = XML::Doc(u"Tolk");
  root = doc.GetRootNode();
  root.AddAttribute(u"Version", u"8.0");
}

XML::Node Document::GetTemplateRootNode(XML::Doc& doc) {
  XML::Node root = doc.GetRootNode();
  GetTemplateFormat(root);
  return root;
}

void Document::SaveTemplate(XML::Node root, bool all, ProgressMonitor* progress) {
  static constexpr const char* kFunction = "Velmora::Tolk::Document::SaveTemplate";
  if (!customSpreadsheetMode) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  if (root.IsNull()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  XML::Node sheet = root.AddNode(u"Spreadsheet");
  const std::uint32_t count = GetNumberOfPages();
  ProgressMonitorWrapper wrapper(progress, 0, static_cast<std::int32_t>(count), 0, PROGRESS_MSG_SAVING, 1);
  // Each pass writes one group from the record of the range's first page, which the range shares,
  // and goes on behind its last page. The groups therefore ascend without gaps, as LoadTemplate
  // demands.
  for (std::uint32_t first = 1; first <= count;) {
    std::uint32_t last = GetPageRange(first).last;
    const Page::CSData& record = *GetPage(first)->csData;
    if (IsSkippedPageRecord(record)) {
      // With 6 pages, skipped ranges 1-2 and 3-3 followed by a table on 4-6 come out as "-3" and
      // "4-". The bound is tested first, so GetPage is not asked for a page past the end.
      while (last + 1 <= count && IsSkippedPageRecord(*GetPage(last + 1)->csData))
        last = GetPageRange(last + 1).last;
    }
    XML::Node group = sheet.AddNode(u"PageGroup");
    group.AddVar(u"PageRange", PageGroupText(first, last, count));
    record.props.Save(group, all);
    for (const auto& section : record.sections) section->Save(group, all);
    wrapper.SetProgress(static_cast<std::int32_t>(last));
    first = last + 1;
  }
}

// In the mode the selection follows the sections, so the one saved on entry is put back; outside
// it the present selection is saved. Both are equal on return, which lets AbandonLoad restore the
// selection after a later step has changed it.
void Document::KeepSelectionForLoad() {
  if (customSpreadsheetMode) {
    ClearCSStructs();
    selection = savedSelection;
  } else {
    savedSelection = selection;
  }
}

// Undoes a failed load. A document in the mode leaves it, even if the load failed before changing
// anything; outside the mode the saved selection goes back only when `kept` says
// KeepSelectionForLoad has finished.
void Document::AbandonLoad(bool kept) {
  if (customSpreadsheetMode) {
    DisableCustSpreadsheetMode();
  } else if (kept) {
    // Failed between leaving the mode and entering it again: only the selection has moved.
    selection = std::move(savedSelection);
    savedSelection.clear();
  }
}

bool Document::LoadTemplate(XML::Node root, ProgressMonitor* progress) {
  static constexpr const char* kFunction = "Velmora::Tolk::Document::LoadTemplate";
  bool kept = false;
  try {
    if (root.IsNull()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
    const int format = GetTemplateFormat(root);
    // The 7.0 loaders undo their own failures. Their exceptions also pass through the handler
    // below with `kept` false, where nothing more is done once the mode has been left.
    if (format == TEMPLATE_FORMAT_7_0_CLIENT) return LoadTemplate_7_0_CL(root, progress);
    if (format == TEMPLATE_FORMAT_7_0_SERVER) return LoadTemplate_7_0_Server(root, progress);
    const XML::Node sheet = root.GetNode(u"Spreadsheet");
    if (sheet.IsNull()) return false;
    KeepSelectionForLoad();
    kept = true;
    // ClearAllSelections throws in custom spreadsheet mode, so it must come after the old
    // structures are cleared and before new ones are made.
    ClearAllSelections();
    CreateCSStructs(0);
    std::vector<XML::Node> groups;
    sheet.EnumerateNodes(groups, u"PageGroup");
    if (groups.empty()) throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__);
    const std::uint32_t count = GetNumberOfPages();
    ProgressMonitorWrapper wrapper(progress, 0, static_cast<std::int32_t>(count), 0,
                                   PROGRESS_MSG_TABLE_STRUCTURES, 1);
    std::uint32_t done = 0;
    // Groups past the document's last page are never read.
    for (std::size_t g = 0; g < groups.size() && done < count; ++g) {
      const XML::Node& group = groups[g];
      std::u16string text;
      if (!group.GetVar(u"PageRange", text) || text.empty())
        throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__);
      const std::size_t dash = text.find(u'-');
      const std::u16string_view whole(text);
      const std::u16string_view head = whole.substr(0, dash);
      const std::u16string_view tail =
          dash == std::u16string::npos ? std::u16string_view() : whole.substr(dash + 1);
      std::uint32_t first = 1, last = count;
      ReadPageGroupNumber(head, first, __LINE__);
      ReadPageGroupNumber(tail, last, __LINE__);
      // After "-3" the next group must start at 4: "5-" would leave a gap and "3-" an overlap. As
      // `done` is below `count`, `first` is also a page of this document, and shortening `last`
      // cannot bring it under `first`.
      if (first != done + 1) throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__, first);
      if (last < first) throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__, first);
      // A template made on a longer document applies to a shorter one.
      last = std::min(last, count);

      const std::shared_ptr<Page> page = GetPage(first);
      const std::shared_ptr<Page::CSData> record = page->csData;
      // Pages belong to one range by sharing one record, so what is loaded into it next holds for
      // all of them.
      ForEachPageOf({first + 1, last}, [&](Page& p) { p.csData = record; });
      record->props.Load(group);
      std::vector<XML::Node> elements;
      group.EnumerateNodes(elements, u"Section");
      if (elements.empty()) throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__);
      while (record->sections.size() < elements.size())
        record->sections.push_back(std::make_shared<Section>(0));
      for (std::size_t i = 0; i < elements.size(); ++i) record->sections[i]->Load(elements[i]);
      // Sections may stand in the template in any order; the record needs strictly increasing
      // tops, and the check below relies on the smallest being first.
      SortSections(record->sections);
      if (record->sections[0]->PosTop != 0)
        throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__, record->sections[0]->PosTop);
      if (page->IsSkipped()) {
        page->MakeSkipped();
      } else {
        // The rotation must be settled first, because switching per-page rotation off makes the
        // range follow this page's rotation.
        page->DetectRotation(progress);
        page->SetPageRotationEnabled(false);
      }
      wrapper.SetProgress(static_cast<std::int32_t>(last));
      done = last;
    }
    // `t` steps from range to range, so each range gets one update, through its first page.
    for (std::uint32_t t = 1; t <= count; t = GetPageRange(t).last + 1) UpdateSelectionAfterCSEdit(t);
    return true;
  } catch (...) {
    AbandonLoad(kept);
    throw;
  }
}

bool Document::LoadTemplate_7_0_CL(XML::Node root, ProgressMonitor* progress) {
  return LoadTemplate_7_0(root, progress, true);
}

bool Document::LoadTemplate_7_0_Server(XML::Node root, ProgressMonitor* progress) {
  return LoadTemplate_7_0(root, progress, false);
}

// Shared by both 7.0 loaders; `client` picks the parameter node and the readers for section and
// settings. One table is read, into the first section of the first selected page's record, so
// unlike version 8.0 this load builds on the user's selection.
bool Document::LoadTemplate_7_0(XML::Node root, ProgressMonitor* progress, bool client) {
  const char* const function = client ? "Velmora::Tolk::Document::LoadTemplate_7_0_CL"
                                      : "Velmora::Tolk::Document::LoadTemplate_7_0_Server";
  bool kept = false;
  try {
    if (root.IsNull()) throw Error(function, ERR_WRONG_PARAM, __LINE__);
    const XML::Node params = root.GetNode(client ? u"ExcelParams" : u"Parameters");
    if (params.IsNull()) throw Error(function, client ? ERR_WRONG_FORMAT : ERR_WRONG_PARAM, __LINE__);
    KeepSelectionForLoad();
    kept = true;
    // Must run before CreateCSStructs, since SelectAllPages is refused in custom spreadsheet mode.
    if (selection.empty()) SelectAllPages();
    // Only a document without pages has nothing to select.
    if (selection.empty()) throw Error(function, ERR_NO_SELECTION, __LINE__);
    CreateCSStructs(2);
    const std::shared_ptr<Page> page = GetPage(selection.begin()->first);
    Page::CSData& record = *page->csData;
    Section& table = *record.sections[0];
    const bool read = client ? table.Load_7_0_CL(params) : table.Load_7_0_Server(params);
    // A refusal is no exception, so the handler below does not see it and the load has to be
    // undone here.
    if (!read) {
      AbandonLoad(kept);
      return false;
    }
    if (client) {
      record.props.Load_7_0_CL(params);
    } else {
      record.props.Load_7_0_Server(params);
    }
    if (table.IsSkipped()) {
      page->MakeSkipped();
    } else {
      page->DetectRotation(progress);
      page->SetPageRotationEnabled(false);
    }
    UpdateSelectionAfterCSEdit(page->pageNumber);
    return true;
  } catch (...) {
    AbandonLoad(kept);
    throw;
  }
}

}  // namespace Velmora::Tolk
