/*
 * Binds fourteen font keys to the members of the same names. Type carries kRequired besides
 * kStrict, so here, unlike in the dictionaries whose Type may be absent, it has to be present. The
 * font header is included because the list's own header only declares Dictionary_Font.
 */
#include "pdf/typed/resources/dictionaryvelmstdfonts.h"

#include "pdf/typed/resources/dictionaryfont.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_VelmStdFonts, Fixed("Type", "VelmStdFonts", kStrict | kRequired),
                  Key<&Self::TimesRoman>("TimesRoman"), Key<&Self::TimesBold>("TimesBold"),
                  Key<&Self::TimesItalic>("TimesItalic"), Key<&Self::TimesBoldItalic>("TimesBoldItalic"),
                  Key<&Self::Helvetica>("Helvetica"), Key<&Self::HelveticaBold>("HelveticaBold"),
                  Key<&Self::HelveticaOblique>("HelveticaOblique"),
                  Key<&Self::HelveticaBoldOblique>("HelveticaBoldOblique"), Key<&Self::Courier>("Courier"),
                  Key<&Self::CourierBold>("CourierBold"), Key<&Self::CourierOblique>("CourierOblique"),
                  Key<&Self::CourierBoldOblique>("CourierBoldOblique"), Key<&Self::Symbol>("Symbol"),
                  Key<&Self::ZapfDingbats>("ZapfDingbats"))

}  // namespace Velmora::Mosk::Sarn
