#pragma once
// The TIFF and PNG predictors that "DecodeParms" may name for LZW and Flate data.
#include <cstdint>

#include "pdf/cos/filters/docptr.h"
#include "pdf/string.h"

namespace Velmora::Mosk::COS::Filter {

// Undoes the predictor named by `params` ("Predictor", "Colors", "BitsPerComponent",
// "Columns") on `data`; nothing to do without parameters or with predictor 1. Bad
// parameters, and a row tag above 4 under predictor 15, fail with ERR_PDF_STREAM_CORRUPTED.
// The PNG predictor works in place, so after such a failure `data` may be partly decoded.
void PredictorDecode(String& data, const DocPtr& document, const ObjectPtr& params);

namespace Codec {

struct PredictorParameters {
  std::int64_t predictor = 1;
  std::int64_t colors = 1;
  std::int64_t bitsPerComponent = 8;
  std::int64_t columns = 1;
};

// Fails with ERR_PDF_STREAM_CORRUPTED on values outside the accepted ones. Returns the
// length of one row of samples in bytes (without the PNG tag byte).
std::uint64_t CheckPredictorParameters(const PredictorParameters& p);

// TIFF predictor 2, in place, per component; a final incomplete row stays as it is.
void UndoTiffPredictor(std::uint8_t* data, std::uint64_t length, const PredictorParameters& p);

// PNG predictors 10 to 15, compacting the rows in place over `data`. `zeroRow` holds at least
// min(row length, length) zero bytes: the row above the first. Returns the decoded length.
std::uint64_t UndoPngPredictor(std::uint8_t* data, std::uint64_t length, const PredictorParameters& p,
                               const std::uint8_t* zeroRow);

}  // namespace Codec

}  // namespace Velmora::Mosk::COS::Filter
