#pragma once
// One entry of an image's Alternates array: another version of the image, and whether it
// is the one to print.
#include "pdf/typed/boolean.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/resources/streamxobjectimage.h"
#include "pdf/typed/structure/dictionaryocgroup.h"
#include "pdf/typed/structure/dictionaryocmembership.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_AlternateImage : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_AlternateImage, DictionaryBase)
 public:
  SwapablePtr<Stream_XObject_Image> Image;
  SwapablePtr<Boolean> DefaultForPrinting;
  // OC is read into both; the membership is written last.
  SwapablePtr<Dictionary_OC_Group> OCGroup;
  SwapablePtr<Dictionary_OC_Membership> OCMembership;
};

}  // namespace Velmora::Mosk::Sarn
