#pragma once
// What the files of the section column detection share among themselves.
#include <cstdint>
#include <string>

#include "engine/writers/spreadsheet/sectioncolumns.h"

namespace Velmora::Tolk {

// The vertical middle of a token.
double SectionMiddle(const Token& token);
// An empty text or a single leader character: passed over by the row walks.
bool IsSkippedSectionText(const Token& token);
// A number for the column checks: ClassifyNumericText with TrailMinusesExcel and EuropNumbers
// gives 1, or on an OCR page 2.
bool IsSectionNumber(const SectionColumnsContext& context, const std::u16string& text);

bool GapsLookLikeColumns(const SectionTokenIndex& index, const ColumnList& columns, std::int32_t row,
                         std::int32_t rowsAbove, double ratio, SectionBand band);
bool ColumnsHoldInRowsBelow(const SectionColumnsContext& context, const SectionTokenIndex& index,
                            float columnStart, float columnEnd, float rowEnd, std::int32_t currentRow,
                            SectionBand band);

}  // namespace Velmora::Tolk
