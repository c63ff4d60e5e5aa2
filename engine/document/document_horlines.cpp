// The row-line calculation of custom spreadsheet mode: the rows of a section from its text
// lines, from the horizontal rules drawn on the page, or from the entries of a key column.
#include <algorithm>
#include <cmath>

#include "engine/base/error.h"
#include "engine/base/progressmonitor.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/draw.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"

namespace Velmora::Tolk {

namespace {

constexpr const char* kCalcFunction = "Velmora::Tolk::Document::CalcPageSectHorLines";

std::int32_t Trunc(double v) { return static_cast<std::int32_t>(std::trunc(v)); }

bool SameSettings(const HorLinesCalcParams& a, const Section& s) {
  return a.mode == s.HorLinesCalcMode && a.shift == s.HorLinesShift &&
         (a.mode != 2 || a.keyColumn == s.HorLinesCalcKeyColumn);
}

// Clears the selection marks the calculation made itself when it ends, also by an error.
class MarksGuard {
 public:
  explicit MarksGuard(Document& document) : document_(document) {}
  ~MarksGuard() {
    if (marked) document_.UnmarkAllTokens();
  }
  MarksGuard(const MarksGuard&) = delete;
  MarksGuard& operator=(const MarksGuard&) = delete;
  bool marked = false;

 private:
  Document& document_;
};

// One row per text line: each line's row line starts below its lowest token and then moves
// into the middle of the gap to the next line; the section's lower edge closes the last row.
void TextLineRows(const Token* tokens, std::vector<std::int32_t>& lines, double low, double high, double top,
                  double bottom, double shift) {
  std::int64_t lastIndex = -1;
  std::int32_t lastLine = 0;
  for (const Token* t = tokens; t; t = t->next) {
    if (!t->isSelected) continue;
    const double tokenTop = std::min(t->top, t->baseline);
    const double base = std::max(t->top, t->baseline);
    const std::int32_t line = t->lineIndex;
    if (line > lastLine) {
      const double middle = (top + base) / 2 - shift;
      if (middle < low || middle > high) continue;
      lastLine = line;
      const std::int32_t y = Trunc(base + 0.5 - shift);
      if (y < low || y > high) continue;
      const std::uint32_t j = InsertHorLine(lines, y);
      if (lastIndex >= 0 && j >= 1) {
        const double before = lines[j - 1];
        lines[j - 1] = Trunc(std::max(before, (before + tokenTop - shift) / 2));
      }
      lastIndex = j;
    } else if (line == lastLine && lastIndex >= 0) {
      auto& current = lines[static_cast<std::size_t>(lastIndex)];
      if (base - shift > current && base + 0.5 - shift < bottom) current = Trunc(base + 0.5 - shift);
    }
  }
  // Only a line of this section goes: a section without text must not take the last row line
  // of the one above.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (*it < bottom) {
      if (*it >= top) lines.erase(std::next(it).base());
      break;
    }
  }
}

// One row per entry of the key column; header and footer entries are not shifted, and the
// section's top edge opens the first row.
void KeyColumnRows(const Token* tokens, std::vector<std::int32_t>& lines, double low, double high, double top,
                   std::int32_t keyColumn, double shift, const PageRangeProps& props) {
  for (const Token* t = tokens; t; t = t->next) {
    if (!t->isSelected || t->columnIndex != keyColumn + 1) continue;
    const double tokenTop = std::min(t->top, t->baseline);
    const double base = std::max(t->top, t->baseline);
    const double middle = (tokenTop + base) / 2;
    if (middle < low || middle > high) continue;
    double d = shift;
    if (props.UseHeader && props.HeaderPos >= base) d = 0;
    if (props.UseFooter && props.FooterPos <= 0.8 * tokenTop + 0.2 * base) d = 0;
    const std::int32_t y = Trunc(tokenTop - d);
    if (y >= low && y <= high) InsertHorLine(lines, y);
  }
  // Only a line of this section goes, not the first one of a section below.
  const auto first = std::find_if(lines.begin(), lines.end(), [&](std::int32_t y) { return y > top; });
  if (first != lines.end() && *first <= high) lines.erase(first);
}

}  // namespace

void Document::CalcPageSectHorLines(std::uint32_t pageNumber, bool prepare, bool always,
                                    ProgressMonitor* progress, std::vector<std::uint32_t> sections,
                                    std::vector<HorLinesCalcParams> settings) {
  const std::shared_ptr<Page> page = GetPage(pageNumber);
  if (!page->csData) throw Error(kCalcFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  Page::CSData& cs = *page->csData;
  const auto count = static_cast<std::uint32_t>(cs.sections.size());
  const bool all = sections.empty();
  if (all) {
    for (std::uint32_t s = 0; s < count; ++s) sections.push_back(s);
  } else {
    // The settings go with the listed sections in ascending order.
    std::sort(sections.begin(), sections.end());
    for (std::size_t k = 0; k < sections.size(); ++k) {
      if (sections[k] >= count) throw Error(kCalcFunction, ERR_WRONG_PARAM, __LINE__, sections[k]);
      if (k > 0 && sections[k] == sections[k - 1])
        throw Error(kCalcFunction, ERR_WRONG_PARAM, __LINE__, sections[k]);
    }
  }
  const bool custom = cs.custHorLinesEnabled;
  if (custom && settings.size() != sections.size())
    throw Error(kCalcFunction, ERR_WRONG_PARAM, __LINE__, static_cast<std::int64_t>(settings.size()));

  std::vector<std::int32_t>& lines = custom ? page->horLinesCustom : page->horLinesAuto;
  if (sections.size() == count) {
    lines.clear();
  } else {
    for (std::uint32_t s : sections) {
      const std::int32_t top = page->GetSectTopPos(s);
      const std::int32_t bottom = page->GetSectBottomPos(s);
      std::erase_if(lines, [&](std::int32_t y) { return y >= top && y < bottom; });
    }
  }

  ProgressMonitorWrapper wrapper(sections.size() == 1 ? nullptr : progress, 0,
                                 static_cast<std::int32_t>(sections.size()), 0, PROGRESS_MSG_TABLE_STRUCTURES,
                                 1);
  MarksGuard marks(*this);
  bool prepared = false;
  bool preparedForMode1 = false;
  const Token* tokens = nullptr;
  for (std::size_t k = 0; k < sections.size(); ++k) {
    const std::uint32_t s = sections[k];
    if (page->IsSkippedSection(s)) continue;
    const Section& section = *cs.sections[s];
    const HorLinesCalcParams params =
        custom ? settings[k]
               : HorLinesCalcParams{section.HorLinesCalcMode, section.HorLinesCalcKeyColumn,
                                    section.HorLinesShift};
    if (!always && params.shift == 0 && params.mode == 0) continue;
    const double top = page->GetSectTopPos(s);
    const double bottom = page->GetSectBottomPos(s);
    const double low = std::min(top, bottom);
    const double high = std::max(top, bottom);

    if (custom && page->horLinesAutoComputed && SameSettings(params, section)) {
      for (std::int32_t y : page->horLinesAuto) {
        if (y > top && y < bottom) InsertHorLine(lines, y);
      }
      continue;
    }

    const bool mode1 = params.mode == 1;
    if (!prepared || preparedForMode1 != mode1) {
      if (mode1) {
        drawer->DrawSelectedPage(pageNumber, false, false, nullptr, 1);
        page->SortHorizontalGraphicLines();
      } else if (prepare) {
        drawer->DrawSelectedPage(pageNumber, true, false, nullptr, 1);
        marks.marked = true;
        MarkAllSelectedTokens(pageNumber);
        page->tokenizer->BuildPageStructure(true, false);
        tokens = page->tokenizer->BuildParagraphs(false, page);
      } else {
        page->CreateTokenizer();
        tokens = page->tokenizer->firstToken;
      }
      prepared = true;
      preparedForMode1 = mode1;
    }

    const double shift = params.shift;
    if (mode1) {
      const auto lineCount = std::min<std::size_t>(
          page->HorGraphicLines.size(), static_cast<std::size_t>(std::max(page->HorGraphicLineCount, 0)));
      for (std::size_t n = 0; n < lineCount; ++n) {
        const double y = page->HorGraphicLines[n].position - shift;
        if (y >= low && y <= high) InsertHorLine(lines, Trunc(y));
      }
    } else if (params.mode == 0) {
      TextLineRows(tokens, lines, low, high, top, bottom, shift);
    } else {
      KeyColumnRows(tokens, lines, low, high, top, params.keyColumn, shift, cs.props);
    }
    wrapper.SetProgress(static_cast<std::int32_t>(k + 1));
  }
}

}  // namespace Velmora::Tolk
