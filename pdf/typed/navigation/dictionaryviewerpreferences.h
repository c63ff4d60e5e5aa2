#pragma once
// The catalog's viewer preferences: tool bars and window, reading direction, the page
// boundaries to show and print, print scaling, duplex, tray choice, page ranges and number
// of copies. Written back normalised: values equal to their default are left out.
#include <cstdint>

#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/list.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_ViewerPreferences : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_ViewerPreferences, DictionaryBase)
 public:
  enum PageMode : std::uint8_t { kUseNone = 0, kUseOutlines, kUseThumbs, kUseOC };
  enum ReadingDirection : std::uint8_t { kL2R = 0, kR2L };
  enum Boundary : std::uint8_t { kMediaBox = 0, kCropBox, kBleedBox, kTrimBox, kArtBox };
  enum Scaling : std::uint8_t { kNoScaling = 0, kAppDefault };
  enum DuplexMode : std::uint8_t { kDuplexNotSet = 0, kSimplex, kFlipShortEdge, kFlipLongEdge };
  enum TrayChoice : std::uint8_t { kTrayNotSet = 0, kTrayByPDFSize, kTrayNotByPDFSize };

  bool HideToolbar = false;
  bool HideMenubar = false;
  bool HideWindowUI = false;
  bool FitWindow = false;
  bool CenterWindow = false;
  bool DisplayDocTitle = false;
  std::uint8_t NonFullScreenPageMode = kUseNone;
  std::uint8_t Direction = kL2R;
  std::uint8_t ViewArea = kCropBox;
  std::uint8_t ViewClip = kCropBox;
  std::uint8_t PrintArea = kCropBox;
  std::uint8_t PrintClip = kCropBox;
  std::uint8_t PrintScaling = kAppDefault;
  std::uint8_t Duplex = kDuplexNotSet;
  std::uint8_t PickTrayByPDFSize = kTrayNotSet;
  // First and last page (1 = the first page) of each range, in pairs. A list read with an
  // odd count loses its last number; one holding a negative number, or one beyond 32 bits,
  // is dropped whole.
  List<std::uint32_t> PrintPageRange;
  // 1, or 2 to 5: any other number read counts as 1.
  std::uint8_t NumCopies = 1;
};

}  // namespace Velmora::Mosk::Sarn
