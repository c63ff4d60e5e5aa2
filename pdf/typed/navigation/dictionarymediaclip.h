#pragma once
// A media clip: either a media clip data (S /MCD), which names the media itself (a file
// reference, its short form included, or a form XObject) with its content type,
// permissions and players, or a media clip section (S /MCS), a part of another clip (D,
// which must be present) between a begin and an end offset. Each kind reads only its own
// keys; the other kind's keys are carried unmodelled. The clip a section cuts from is
// bound lazily, so a chain of sections is never followed while reading.
#include <cstdint>

#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/navigation/dictionaryfileref.h"
#include "pdf/typed/navigation/dictionarymediaclipdatamhbe.h"
#include "pdf/typed/navigation/dictionarymediaclipsectionmhbe.h"
#include "pdf/typed/navigation/dictionarymediapermissions.h"
#include "pdf/typed/navigation/dictionarymediaplayers.h"
#include "pdf/typed/navigation/multilanguagetext.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/typed/string.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_MediaClip : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_MediaClip, DictionaryBase)
 public:
  enum Kind : std::int32_t { kData = 0, kSection = 1 };

  std::int32_t S = kData;
  SwapablePtr<TextString> N;

  // Media clip data. D is a filespec dictionary or a form XObject (at most one is set
  // after reading; when both are, the form is written).
  SwapablePtr<Dictionary_Filespec> D_Filespec;
  SwapablePtr<Stream_XObject_Form> D_Form;
  SwapablePtr<String> CT;
  SwapablePtr<Dictionary_Media_Permissions> P;
  SwapablePtr<MultiLanguageText> Alt;
  SwapablePtr<Dictionary_Media_Players> PL;
  SwapablePtr<Dictionary_Media_ClipData_MH_BE> MH;
  SwapablePtr<Dictionary_Media_ClipData_MH_BE> BE;

  // Media clip section (Alt above serves both kinds).
  SwapablePtr<Dictionary_MediaClip> D_MediaClip;
  SwapablePtr<Dictionary_Media_ClipSection_MH_BE> SectionMH;
  SwapablePtr<Dictionary_Media_ClipSection_MH_BE> SectionBE;
};

}  // namespace Velmora::Mosk::Sarn
