/*
 * Describes an ExtGState dictionary by one key table, which drives both its reading and its
 * writing. The four headers below complete classes that the dictionary's own header only declares.
 */
#include "pdf/typed/resources/dictionarygraphicsstateparameter.h"

#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionarysoftmask.h"
#include "pdf/typed/resources/function.h"
#include "pdf/typed/resources/halftone.h"

namespace Velmora::Mosk::Sarn {

// A key with several rows offers its one value to a member per kind: under TR a function fills
// TRFunction, an array TRFunctions and a name TRName. To support a further kind, add a member and
// another row under the same key. HT and SMask follow the same pattern with two rows.
SARN_DEFINE_TYPED(Dictionary_GraphicsStateParameter, Fixed("Type", "ExtGState", kStrict), Key<&Self::LW>("LW"),
                  Key<&Self::LC>("LC"), Key<&Self::LJ>("LJ"), Key<&Self::ML>("ML"), Key<&Self::D>("D"),
                  Key<&Self::RI>("RI"), Key<&Self::OP>("OP"), Key<&Self::op>("op"), Key<&Self::OPM>("OPM"),
                  Key<&Self::Font>("Font"), Key<&Self::BG>("BG", kCheck),
                  Key<&Self::BG2Function>("BG2", kCheck), Key<&Self::BG2Name>("BG2", kCheck),
                  Key<&Self::UCR>("UCR", kCheck), Key<&Self::UCR2Function>("UCR2", kCheck),
                  Key<&Self::UCR2Name>("UCR2", kCheck), Key<&Self::TRFunction>("TR", kCheck),
                  Key<&Self::TRFunctions>("TR", kCheck), Key<&Self::TRName>("TR", kCheck),
                  Key<&Self::TR2Function>("TR2", kCheck), Key<&Self::TR2Functions>("TR2", kCheck),
                  Key<&Self::TR2Name>("TR2", kCheck), Key<&Self::HT>("HT"), Key<&Self::HTName>("HT", kCheck),
                  Key<&Self::FL>("FL"), Key<&Self::SM>("SM"), Key<&Self::SA>("SA"),
                  Key<&Self::BM>("BM", kCheck), Key<&Self::BMValue>("BM"), Key<&Self::SMask>("SMask"),
                  Key<&Self::SMaskName>("SMask", kCheck), Key<&Self::CA>("CA"), Key<&Self::ca>("ca"),
                  Key<&Self::AIS>("AIS"), Key<&Self::TK>("TK"))

}  // namespace Velmora::Mosk::Sarn
