#pragma once
// The catalog's /Legal: counts of the content kinds that can change how a signed document
// looks, with an attestation text. A count of zero is written as read.
#include "pdf/typed/boolean.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/string.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_LegalAttestation : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_LegalAttestation, DictionaryBase)
 public:
  SwapablePtr<Integer> JavaScriptActions;
  SwapablePtr<Integer> LaunchActions;
  SwapablePtr<Integer> URIActions;
  SwapablePtr<Integer> MovieActions;
  SwapablePtr<Integer> SoundActions;
  SwapablePtr<Integer> HideAnnotationActions;
  SwapablePtr<Integer> GoToRemoteActions;
  SwapablePtr<Integer> AlternateImages;
  SwapablePtr<Integer> ExternalStreams;
  SwapablePtr<Integer> TrueTypeFonts;
  SwapablePtr<Integer> ExternalRefXobjects;
  SwapablePtr<Integer> ExternalOPIdicts;
  SwapablePtr<Integer> NonEmbeddedFonts;
  SwapablePtr<Integer> DevDepGS_OP;
  SwapablePtr<Integer> DevDepGS_HT;
  SwapablePtr<Integer> DevDepGS_TR;
  SwapablePtr<Integer> DevDepGS_UCR;
  SwapablePtr<Integer> DevDepGS_BG;
  SwapablePtr<Integer> DevDepGS_FL;
  SwapablePtr<Integer> Annotations;
  SwapablePtr<Boolean> OptionalContent;
  SwapablePtr<String> Attestation;
};

}  // namespace Velmora::Mosk::Sarn
