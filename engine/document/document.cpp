/*
 * Looks up pages by number, guesses whether a document may need OCR and replaces the document's
 * copy of the options. AnalyzePageKinds hands ClassifyPages a test built on GetPage, so pages are
 * analysed one at a time and only until the answer is settled. Page analyses and cached token
 * information depend on the options, so SetOptions compares old with new first, discards what the
 * change makes stale and copies last.
 */
#include "engine/document/document.h"

#include <algorithm>
#include <cmath>

#include "engine/base/error.h"
#include "engine/base/progressmonitor.h"
#include "engine/document/page.h"
#include "engine/input/draw.h"

namespace Velmora::Tolk {

Document::Document(std::int32_t kind, const Options& options_) : documentKind(kind), options(options_) {}

Document::~Document() {
  // The layout analysers refer back to the document: they go while it is still whole.
  ResetAllPages();
}

std::shared_ptr<Page> Document::GetPage(std::uint32_t pageNumber) const {
  if (pageNumber == 0 || pageNumber > pages.size()) {
    throw Error("Velmora::Tolk::Document::GetPage", ERR_OUT_OF_RANGE, __LINE__, pageNumber);
  }
  return pages[pageNumber - 1];
}

void Document::ResetAllPages() {
  for (const auto& page : pages) page->ResetAnalysis(false, true);
}

void Document::AnalyzePageKinds(ProgressMonitor* progress) {
  ClassifyPages(
      [this](std::uint32_t pageNumber) {
        const std::int32_t kind = GetPage(pageNumber)->GetPageType();
        return kind == 1 || kind == 3;
      },
      progress);
}

void Document::ClassifyPages(const std::function<bool(std::uint32_t)>& isTextPage,
                             ProgressMonitor* progress) {
  const auto looked = static_cast<std::uint32_t>(std::min<std::size_t>(pages.size(), 10));
  // Rounded up so that a short document still needs at least one text page: 10 pages looked at
  // need 3, 4 need 2 (1.2 rounded up), 1 needs 1.
  const auto needed = static_cast<std::uint32_t>(std::ceil(0.3 * looked));
  ProgressMonitorWrapper wrapper(progress, 0, static_cast<std::int32_t>(looked), 0, PROGRESS_MSG_ANALYSING,
                                 1);
  std::uint32_t textPages = 0;
  for (std::uint32_t n = 1; n <= looked; ++n) {
    // The count rises only for accepted pages. Reaching the share returns at once, leaving
    // mayNeedOCR as it was and the remaining pages unanalysed.
    if (isTextPage(n) && ++textPages >= needed) return;
    wrapper.SetProgress(static_cast<std::int32_t>(n));
  }
  // Also reached with no pages at all: the loop never runs, although the share needed is then 0.
  mayNeedOCR = true;
}

void Document::SetOptions(const Options& changed) {
  // Compared separately from the analysis options: a change of this option alone empties the font
  // tracker but keeps the page analyses.
  if (changed.GetKeepOrigFontNames() != options.GetKeepOrigFontNames()) fontTracker.Clear();
  // The options the analysis of a page depends on; a real that compares unequal (NaN too)
  // counts as a change.
  const bool analysisChanged =
      !(changed.GetDefaultConversionFactorDX() == options.GetDefaultConversionFactorDX()) ||
      changed.GetForceSpaces() != options.GetForceSpaces() ||
      changed.GetForceSpacesForNumbers() != options.GetForceSpacesForNumbers() ||
      changed.GetForceSpacesForOCR() != options.GetForceSpacesForOCR() ||
      changed.GetSmallerSpaceGap() != options.GetSmallerSpaceGap() ||
      changed.GetShowInvalidUnicodeChars() != options.GetShowInvalidUnicodeChars() ||
      changed.GetInvalidUnicodeCharsFromOCR() != options.GetInvalidUnicodeCharsFromOCR() ||
      changed.GetEliminateRepeatedChars() != options.GetEliminateRepeatedChars() ||
      changed.GetEliminateRepeatedForExcelOnly() != options.GetEliminateRepeatedForExcelOnly() ||
      changed.GetSplitBkgrImage() != options.GetSplitBkgrImage() ||
      changed.GetFormConversionMethod1() != options.GetFormConversionMethod1();
  if (analysisChanged) {
    ResetAllPages();
    tokenInfos.clear();
  }
  // Must stay last, since both comparisons above read the old values.
  options = changed;
}

}  // namespace Velmora::Tolk
