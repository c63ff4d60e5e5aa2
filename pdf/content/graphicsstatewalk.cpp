/*
 * Answers two questions about a list of content operators: which operator last set a
 * graphics-state parameter, and whether changing parameters at one place would disturb a later
 * operator. SetMask, UseMask and ExtGStateMask turn operators and parameter dictionaries into bit
 * masks, and the walks combine those masks with the q and Q nesting they meet. The backward search
 * and its one-pass form share GsParameterLookup, so both treat gs alike, while the forward walk
 * reads the ExtGState map itself. Nothing is kept between calls: resources fetched for a gs last
 * for one walk.
 */
#include "pdf/content/graphicsstatewalk.h"

#include <vector>

#include "pdf/content/operator_graphics.h"
#include "pdf/error.h"
#include "pdf/typed/resources/dictionarygraphicsstateparameter.h"
#include "pdf/typed/resources/dictionaryresource.h"

namespace Velmora::Mosk::DAL::GraphicsStateWalk {

namespace Ops = Sarn::Content;

namespace {

constexpr const char* kGraphicsstatewalkGetParamChangingOp = "Velmora::Mosk::DAL::Token::GetParamChangingOp";
constexpr const char* kGraphicsstatewalkIsGSParmSafeToChange =
    "Velmora::Mosk::DAL::Token::IsGSParmSafeToChange";

constexpr std::uint64_t kLineParams = kParamLineWidth | kParamLineCap | kParamLineJoin | kParamMiterLimit | kParamDash;
constexpr std::uint64_t kStrokeColour = kParamStrokeColorSpace | kParamStrokeColor;
constexpr std::uint64_t kFillColour = kParamFillColorSpace | kParamFillColor;
// Character and word spacing are left out because the double-quote operator brings its own;
// UseMask adds them for Tj, TJ and the single quote.
constexpr std::uint64_t kTextShowing = kParamTextPosition | kParamHorizontalScaling | kParamFont |
                                       kParamTextRenderingMode | kParamTextRise | kParamCTM | kStrokeColour |
                                       kFillColour;

// The parameters that FindParamChangingOp can look for: those some operator sets directly.
constexpr std::uint64_t kFindable = kParamCTM | kStrokeColour | kFillColour | kLineParams | kParamCharSpacing |
                                    kParamWordSpacing | kParamHorizontalScaling | kParamLeading | kParamFont |
                                    kParamTextRenderingMode | kParamTextRise;

// Clearing the lowest set bit leaves zero for a power of two: 0x10 & 0x0f is 0, while 0x18 & 0x17
// leaves 0x10. Zero needs its own test because it would pass the second one.
bool IsSingleBit(std::uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }

// The flag, not the handle, records that the getter ran, as a null handle is also an answer. An
// empty getter gives the same null handle and so the same error. Cache and flag belong to the
// caller and must live through the whole walk.
ResourceHandle NeedResources(const ResourceGetter& getter, ResourceHandle& cache, bool& fetched,
                             const char* function) {
  if (!fetched) {
    cache = getter ? getter() : ResourceHandle();
    fetched = true;
  }
  if (cache.IsNull()) {
    throw Error(ERR_PDF_STRUCTURE, function, __LINE__, 0, "a gs operator needs resources and the content has none");
  }
  return cache;
}

}  // namespace

// The bare hexadecimal values are the CTM (0x2) and the line parameters (0xf80), joined with the
// stroke colour bits 0x18 for S and s, the fill colour bits 0x60 for f and f*, and both for the B
// and b forms.
std::uint64_t UseMask(std::int32_t id) {
  switch (id) {
    case Ops::kOperator_S:
    case Ops::kOperator_s:
      return 0xf9a;
    case Ops::kOperator_f:
    case Ops::kOperator_f_star:
      return 0xfe2;
    case Ops::kOperator_B:
    case Ops::kOperator_B_star:
    case Ops::kOperator_b:
    case Ops::kOperator_b_star:
      return 0xffa;
    case Ops::kOperator_n:
    case Ops::kOperator_sh:
    case Ops::kOperator_BI_ID_EI:
    case Ops::kOperator_Do:
      return kParamCTM;
    case Ops::kOperator_Tj:
    case Ops::kOperator_TJ:
      return kTextShowing | kParamCharSpacing | kParamWordSpacing;  // 0x778007a
    case Ops::kOperator_SingleQuote:
      return kTextShowing | kParamCharSpacing | kParamWordSpacing | kParamLeading;  // 0x7f8007a
    // Character and word spacing are absent because this operator sets both from its own operands
    // before it shows text, so pending values cannot reach it.
    case Ops::kOperator_DoubleQuote:
      return kTextShowing | kParamLeading;  // 0x7c8007a
    default:
      return 0;
  }
}

// A bit here means the old value is fully replaced, which lets the forward walk drop it from the
// pending set. cm is therefore absent, since it multiplies the existing CTM, and so are Td and T*,
// which move relative to the current line. The backward search and its one-pass form test for cm
// themselves.
std::uint64_t SetMask(std::int32_t id) {
  switch (id) {
    // Choosing a colour space also resets the colour to that space's initial value, so CS carries
    // both bits, as do the shorthands G, RG and K. SC and SCN give new components within the
    // current space.
    case Ops::kOperator_CS:
    case Ops::kOperator_G:
    case Ops::kOperator_RG:
    case Ops::kOperator_K:
      return kStrokeColour;
    case Ops::kOperator_SC:
    case Ops::kOperator_SCN:
      return kParamStrokeColor;
    case Ops::kOperator_cs:
    case Ops::kOperator_g:
    case Ops::kOperator_rg:
    case Ops::kOperator_k:
      return kFillColour;
    case Ops::kOperator_sc:
    case Ops::kOperator_scn:
      return kParamFillColor;
    case Ops::kOperator_w:
      return kParamLineWidth;
    case Ops::kOperator_J:
      return kParamLineCap;
    case Ops::kOperator_j:
      return kParamLineJoin;
    case Ops::kOperator_M:
      return kParamMiterLimit;
    case Ops::kOperator_d:
      return kParamDash;
    case Ops::kOperator_ri:
      return kParamRenderingIntent;
    case Ops::kOperator_i:
      return kParamFlatness;
    // BT resets the text matrix to the identity and Tm replaces it, so neither keeps anything of
    // the earlier position.
    case Ops::kOperator_BT:
    case Ops::kOperator_Tm:
      return kParamTextPosition;
    case Ops::kOperator_Tc:
      return kParamCharSpacing;
    case Ops::kOperator_Tw:
      return kParamWordSpacing;
    case Ops::kOperator_DoubleQuote:
      return kParamCharSpacing | kParamWordSpacing;
    case Ops::kOperator_Tz:
      return kParamHorizontalScaling;
    case Ops::kOperator_TL:
    case Ops::kOperator_TD:
      return kParamLeading;
    case Ops::kOperator_Tf:
      return kParamFont;
    case Ops::kOperator_Tr:
      return kParamTextRenderingMode;
    case Ops::kOperator_Ts:
      return kParamTextRise;
    default:
      return 0;
  }
}

// An entry that can take several types is held in separate members, which are joined into one bit:
// BM or BMValue, for instance, gives 0x4000. Presence is what counts; the value is not compared
// with the one in force.
std::uint64_t ExtGStateMask(const Sarn::Dictionary_GraphicsStateParameter& state) {
  std::uint64_t mask = 0;
  const auto add = [&mask](bool held, std::uint64_t bit) {
    if (held) mask |= bit;
  };
  add(state.LW.IsNotNull(), kParamLineWidth);
  add(state.LC.IsNotNull(), kParamLineCap);
  add(state.LJ.IsNotNull(), kParamLineJoin);
  add(state.ML.IsNotNull(), kParamMiterLimit);
  add(state.D.IsNotNull(), kParamDash);
  add(state.RI.IsNotNull(), kParamRenderingIntent);
  add(state.SA.IsNotNull(), kParamStrokeAdjustment);
  add(state.BM.IsNotNull() || state.BMValue.IsNotNull(), kParamBlendMode);
  add(state.SMask.IsNotNull() || state.SMaskName.IsNotNull(), kParamSoftMask);
  add(state.CA.IsNotNull(), kParamStrokeAlpha);
  add(state.ca.IsNotNull(), kParamFillAlpha);
  add(state.AIS.IsNotNull(), kParamAlphaIsShape);
  add(state.Font.IsNotNull(), kParamFont);
  add(state.TK.IsNotNull(), kParamTextKnockout);
  add(state.OP.IsNotNull(), kParamStrokeOverprint);
  add(state.op.IsNotNull(), kParamFillOverprint);
  add(state.OPM.IsNotNull(), kParamOverprintMode);
  add(state.BG.IsNotNull() || state.BG2Function.IsNotNull() || state.BG2Name.IsNotNull(), kParamBlackGeneration);
  add(state.UCR.IsNotNull() || state.UCR2Function.IsNotNull() || state.UCR2Name.IsNotNull(),
      kParamUndercolorRemoval);
  add(state.TRFunction.IsNotNull() || state.TRFunctions.IsNotNull() || state.TRName.IsNotNull() ||
          state.TR2Function.IsNotNull() || state.TR2Functions.IsNotNull() || state.TR2Name.IsNotNull(),
      kParamTransfer);
  add(state.HT.IsNotNull() || state.HTName.IsNotNull(), kParamHalftone);
  add(state.FL.IsNotNull(), kParamFlatness);
  add(state.SM.IsNotNull(), kParamSmoothness);
  return mask;
}

namespace {

// Whether gs operators set one parameter through their ExtGState; the content's resources are
// fetched once, at the first gs met.
class GsParameterLookup {
 public:
  GsParameterLookup(std::uint64_t parameter, const ResourceGetter& resources, ExtGStateMapper mapper)
      : parameter_(parameter), resources_(resources), mapper_(mapper) {}

  // The lookup runs before the parameter is examined, so a gs without resources fails even when a
  // colour is sought. A dictionary holding LW but not LC answers true for 0x80 and false for
  // 0x100.
  bool Sets(const Ops::Operator* op) {
    constexpr std::uint64_t kGSChangeable = kLineParams | kParamFont;
    const ResourceHandle res = NeedResources(resources_, cache_, fetched_, kGraphicsstatewalkGetParamChangingOp);
    // The cast relies on the caller having checked that the id is kOperator_gs.
    const auto& name = static_cast<const Ops::Operator_gs*>(op)->name;
    if (!mapper_)
      throw Error(ERR_INCONSISTENCY, kGraphicsstatewalkGetParamChangingOp, __LINE__, 0, "no ExtGState lookup");
    const ExtGStateHandle state = mapper_(std::string(name.data(), name.size()), res);
    return (parameter_ & kGSChangeable) != 0 && state.IsNotNull() && (ExtGStateMask(*state) & parameter_) != 0;
  }

 private:
  std::uint64_t parameter_;
  // Held by reference, so the caller's getter must outlive this object; both searches create it as
  // a local.
  const ResourceGetter& resources_;
  ExtGStateMapper mapper_;
  ResourceHandle cache_;
  bool fetched_ = false;
};

}  // namespace

// A Q makes depth negative, and setters are ignored until the matching q brings it back to zero.
// For w, q, w, Q, S with S as the start, the inner w is passed over and the first w is returned. A
// start that is itself a setter is the answer.
Position FindParamChangingOp(OperatorList& list, Position start, std::uint64_t parameter,
                             const ResourceGetter& resources, ExtGStateMapper mapper) {
  if (!IsSingleBit(parameter) || (parameter & kFindable) == 0) {
    throw Error(ERR_WRONG_PARAM, kGraphicsstatewalkGetParamChangingOp, __LINE__,
                static_cast<std::int64_t>(parameter), "the parameter is not one that an operator sets");
  }
  // Must come before the decrement below, which would step before the beginning of an empty list.
  if (list.empty()) return list.end();
  if (start == list.end()) --start;
  GsParameterLookup gs(parameter, resources, mapper);
  std::int64_t depth = 0;
  for (Position it = start;; --it) {
    const Ops::Operator* op = *it;
    const std::int32_t id = op ? op->GetId() : Ops::kOperatorNull;
    if (id == Ops::kOperator_q) {
      // A q met at depth zero opens a block that encloses the start, so the state set before it
      // still applies and depth stays zero.
      if (depth < 0) ++depth;
    } else if (id == Ops::kOperator_Q) {
      --depth;
    } else if (depth == 0) {
      if (id == Ops::kOperator_cm) {
        if (parameter == kParamCTM) return it;
      } else if (id == Ops::kOperator_gs) {
        if (gs.Sets(op)) return it;
      } else if ((SetMask(id) & parameter) != 0) {
        return it;
      }
    }
    // Tested after the operator is examined, so the first one is included and the iterator never
    // moves before the beginning.
    if (it == list.begin()) return list.end();
  }
}

// The setter is recorded after the operator takes effect, just as the backward search examines its
// start first. For w1, q, w2, Q, S the answers are w1, w1, w2, w1, w1.
std::vector<Position> FindParamChangingOps(OperatorList& list, std::uint64_t parameter,
                                           const ResourceGetter& resources, ExtGStateMapper mapper) {
  if (!IsSingleBit(parameter) || (parameter & kFindable) == 0) {
    throw Error(ERR_WRONG_PARAM, kGraphicsstatewalkGetParamChangingOp, __LINE__,
                static_cast<std::int64_t>(parameter), "the parameter is not one that an operator sets");
  }
  GsParameterLookup gs(parameter, resources, mapper);
  std::vector<Position> setters;
  setters.reserve(list.size());
  std::vector<Position> saved;  // the setter in force at each open q
  Position current = list.end();
  for (Position it = list.begin(); it != list.end(); ++it) {
    const Ops::Operator* op = *it;
    const std::int32_t id = op ? op->GetId() : Ops::kOperatorNull;
    if (id == Ops::kOperator_q) {
      saved.push_back(current);
    } else if (id == Ops::kOperator_Q) {
      if (saved.empty()) {
        current = list.end();
      } else {
        current = saved.back();
        saved.pop_back();
      }
    } else if (id == Ops::kOperator_cm) {
      if (parameter == kParamCTM) current = it;
    } else if (id == Ops::kOperator_gs) {
      if (gs.Sets(op)) current = it;
    } else if ((SetMask(id) & parameter) != 0) {
      current = it;
    }
    setters.push_back(current);
  }
  return setters;
}

// The mask holds the changed parameters not yet overwritten. An operator first clears the bits it
// sets, then makes the answer false if it uses one that is left. With the line width pending
// (0x80), w followed by S gives true, and S alone gives false.
bool IsParamSafeToChange(OperatorList& list, Position start, Position token, std::uint64_t mask, bool stopAtToken,
                         const ResourceGetter& resources) {
  if (start == list.end() || mask == 0) return true;
  ResourceHandle resourceCache;
  bool resourcesFetched = false;
  std::int64_t depth = 0;
  bool skipping = false;
  std::vector<std::uint64_t> saved;
  for (Position it = start; it != list.end(); ++it) {
    // The token's operator is passed over before its masks are applied, so it neither clears nor
    // uses a pending bit.
    if (it == token) {
      if (stopAtToken) return true;
      continue;
    }
    const Ops::Operator* op = *it;
    const std::int32_t id = op ? op->GetId() : Ops::kOperatorNull;
    if (id == Ops::kOperator_q) {
      ++depth;
      saved.push_back(mask);
    } else if (id == Ops::kOperator_Q) {
      if (depth == 0) return true;  // the block holding the start ends here
      // There is one saved mask per open q, so a depth above zero guarantees that the vector is
      // not empty.
      mask = saved.back();
      saved.pop_back();
      --depth;
      // The restored mask may hold bits again, so checking resumes; if it is still empty, the test
      // at the bottom turns skipping back on.
      skipping = false;
    } else if (skipping) {
      continue;
    } else {
      std::uint64_t clears = SetMask(id);
      if (id == Ops::kOperator_DoubleQuote) {
        if ((mask & UseMask(id)) != 0) return false;
      } else if ((id == Ops::kOperator_Td || id == Ops::kOperator_T_star) && (mask & kParamLeading) != 0) {
        // A pending leading becomes a pending text position too. With 0x800000 pending, T* makes
        // the mask 0x880000, so a following Tj, which does not read the leading itself, still
        // gives false unless BT or Tm comes between.
        mask |= kParamTextPosition;
      } else if (id == Ops::kOperator_gs) {
        const ResourceHandle res =
            NeedResources(resources, resourceCache, resourcesFetched, kGraphicsstatewalkIsGSParmSafeToChange);
        const auto& name = static_cast<const Ops::Operator_gs*>(op)->name;
        const auto found = res->ExtGState.find(name);
        // Any parameter the dictionary holds is cleared here, not just the line parameters and the
        // font that the backward search accepts.
        if (found != res->ExtGState.end() && found->second.IsNotNull()) clears = ExtGStateMask(*found->second);
      }
      mask &= ~clears;
      if ((mask & UseMask(id)) != 0) return false;
    }
    if (mask == 0) {
      // Inside a nested block an empty mask is not final, because the closing Q brings back the
      // bits saved at its q. Until then the operators in between need no check.
      if (depth == 0) return true;
      skipping = true;
    }
  }
  return true;
}

}  // namespace Velmora::Mosk::DAL::GraphicsStateWalk
