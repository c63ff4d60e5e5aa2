/*
 * Maps the legal attestation entries to members of the same names, nearly all of them integer
 * counts; the exceptions are OptionalContent, a boolean, and Attestation, a string. A further
 * modelled entry needs both a member in the class and a Key here.
 */
#include "pdf/typed/structure/dictionarylegalattestation.h"

namespace Velmora::Mosk::Sarn {

// PDF names are case-sensitive, so each key string has to match the file exactly:
// ExternalRefXobjects has a lower-case o, and another spelling would leave that entry unmodelled.
SARN_DEFINE_TYPED(Dictionary_LegalAttestation, Key<&Self::JavaScriptActions>("JavaScriptActions"),
                  Key<&Self::LaunchActions>("LaunchActions"), Key<&Self::URIActions>("URIActions"),
                  Key<&Self::MovieActions>("MovieActions"), Key<&Self::SoundActions>("SoundActions"),
                  Key<&Self::HideAnnotationActions>("HideAnnotationActions"),
                  Key<&Self::GoToRemoteActions>("GoToRemoteActions"), Key<&Self::AlternateImages>("AlternateImages"),
                  Key<&Self::ExternalStreams>("ExternalStreams"), Key<&Self::TrueTypeFonts>("TrueTypeFonts"),
                  Key<&Self::ExternalRefXobjects>("ExternalRefXobjects"),
                  Key<&Self::ExternalOPIdicts>("ExternalOPIdicts"), Key<&Self::NonEmbeddedFonts>("NonEmbeddedFonts"),
                  Key<&Self::DevDepGS_OP>("DevDepGS_OP"), Key<&Self::DevDepGS_HT>("DevDepGS_HT"),
                  Key<&Self::DevDepGS_TR>("DevDepGS_TR"), Key<&Self::DevDepGS_UCR>("DevDepGS_UCR"),
                  Key<&Self::DevDepGS_BG>("DevDepGS_BG"), Key<&Self::DevDepGS_FL>("DevDepGS_FL"),
                  Key<&Self::Annotations>("Annotations"), Key<&Self::OptionalContent>("OptionalContent"),
                  Key<&Self::Attestation>("Attestation"))

}  // namespace Velmora::Mosk::Sarn
