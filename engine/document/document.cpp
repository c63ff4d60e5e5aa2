#include "engine/document/document.h"

#include "engine/base/error.h"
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

void Document::SetOptions(const Options& changed) {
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
  options = changed;
}

}  // namespace Velmora::Tolk
