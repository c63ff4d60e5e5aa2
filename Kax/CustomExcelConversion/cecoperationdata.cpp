/*
 * Ties a ConversionOptions object to the life of the operation record that receives it, so the
 * caller must not delete it. The destructors stand here because the header only forward-declares
 * that type.
 */
#include "Kax/CustomExcelConversion/cecoperationdata.h"

#include "Kax/Conversion/conversionoptions.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

CECActivateCustomSpreadsheetData::CECActivateCustomSpreadsheetData(ConversionOptions* conversionOptions)
    : CECOperationData(Activate), options(conversionOptions) {}

CECActivateCustomSpreadsheetData::~CECActivateCustomSpreadsheetData() {
  LogLine(BeginLogLine(__FILE__, __LINE__,
                       "Velmora::Kax::CECActivateCustomSpreadsheetData::~CECActivateCustomSpreadsheetData"));
  delete options;
}

CECConvertToExcelData::CECConvertToExcelData(ConversionOptions* conversionRequest)
    : CECOperationData(ConvertToExcel), request(conversionRequest) {}

// Deleting a null request is harmless.
CECConvertToExcelData::~CECConvertToExcelData() { delete request; }

}  // namespace Velmora::Kax
