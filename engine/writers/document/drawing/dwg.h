#pragma once
// DWG drawings made from the DXF files of the drawing writer. No DWG library is packaged for
// this platform: the kit's start-up and shut-down do nothing and every conversion fails with
// ERR_FEATURE_NOT_AVAILABLE naming the missing kit. A DWG library can take the place of these
// three functions without changing their callers.
#include <string>

namespace Velmora::Tolk {

// Start the DWG kit once for the process, and shut it down at the engine's last shut-down.
void TeighaInitialize();
void TeighaUninitialize();

// Converts the DXF file `dxfPath` into the DWG file `dwgPath` (replaced when it exists), in the
// AutoCAD 2004 format with `autoCAD2004`, else AutoCAD 2000. Either path empty:
// ERR_WRONG_PARAM, before the kit is touched; no kit: ERR_FEATURE_NOT_AVAILABLE. A failure the
// kit reports is ERR_ODA_TEIGHA with the kit's own code as secondary code.
void ODA_DXFtoDWG(const std::u16string& dxfPath, const std::u16string& dwgPath, bool autoCAD2004);

}  // namespace Velmora::Tolk
