/*
 * Gives the drawing writer its DXF to DWG conversion as a call that ends in an exception on every
 * path, with empty paths rejected first, and that touches neither file.
 */
#include "engine/writers/document/drawing/dwg.h"

#include "engine/base/error.h"

namespace Velmora::Tolk {

void TeighaInitialize() {}

void TeighaUninitialize() {}

void ODA_DXFtoDWG(const std::u16string& dxfPath, const std::u16string& dwgPath, bool) {
  constexpr const char* kFunction = "Velmora::Tolk::ODA_DXFtoDWG";
  if (dxfPath.empty() || dwgPath.empty()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  throw Error(kFunction, ERR_FEATURE_NOT_AVAILABLE, __LINE__, 0,
              "DWG drawings need the DWG drawing kit, which is not installed");
}

}  // namespace Velmora::Tolk
