/*
 * Ties the form's entries to typed members through one key table.
 */
#include "pdf/typed/dictionaryinteractiveform.h"

namespace Velmora::Mosk::Sarn {

// XFA is listed twice with kCheck: a single stream and an array of packets each have their own
// member.
SARN_DEFINE_TYPED(Dictionary_InteractiveForm,
                  Key<&Self::Fields>("Fields", kStrict | kWriteAlways),
                  Key<&Self::NeedAppearances>("NeedAppearances"),
                  Key<&Self::SigFlags>("SigFlags"),
                  Key<&Self::CO>("CO"),
                  Key<&Self::DR>("DR"),
                  Key<&Self::DA>("DA"),
                  Key<&Self::Q>("Q"),
                  Key<&Self::XFA_Stream>("XFA", kCheck),
                  Key<&Self::XFA_Packets>("XFA", kCheck))

}  // namespace Velmora::Mosk::Sarn
