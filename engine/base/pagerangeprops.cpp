/*
 * Holds the settings of a page range and moves them between XML vars, the two 7.0 parameter
 * layouts, and lists of names and texts. The XML readers first reset the object to the defaults
 * with the flags on and then overwrite what they find, so a missing var means the default; Save
 * relies on this when it leaves vars out. The reader that takes a name and a text changes a single
 * field and resets nothing. Split mode exists in two numberings, a stored pair of fields and a
 * single public number, and GetSplitMode and SetSplitMode translate between them.
 */
#include "engine/base/pagerangeprops.h"

#include <charconv>

#include "engine/base/error.h"
#include "engine/base/texthelpers.h"

namespace Velmora::Tolk {

namespace {

// Both the constructor and Save use this value, so changing it also changes what XML without a
// HeaderPos or FooterPos var means.
constexpr std::int32_t kDefaultBandEdge = 12;
constexpr std::int32_t kMaxShiftEvenPages = 200;

// The longest 32-bit value, -2147483648, takes 11 characters, so the buffer suffices and the error
// code of to_chars needs no check. The output is plain ASCII, so widening each char gives valid
// UTF-16.
std::u16string IntText(std::int32_t value) {
  char buffer[16];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::u16string(buffer, result.ptr);
}

}  // namespace

PageRangeProps::PageRangeProps(bool flags)
    : UseHeader(flags),
      UseFooter(flags),
      ShowFirstHeader(flags),
      ShowLastFooter(flags),
      HeaderPos(kDefaultBandEdge),
      FooterPos(kDefaultBandEdge),
      ShiftEvenPages(0),
      SplitMode(0),
      NumOfSpacesToCutTokens(1) {}

// Folds the two stored fields into one number: kind 1 with a count of 2 gives 2 + 2 = 4. The count
// matters only for kind 1. The readers store both numbers as they come, so a value outside the
// known ones is reported here.
int PageRangeProps::GetSplitMode() const {
  switch (SplitMode) {
    case 0:
      return 0;
    case 2:
      return 1;
    case 1:
      if (NumOfSpacesToCutTokens >= 0 && NumOfSpacesToCutTokens <= 2) return 2 + NumOfSpacesToCutTokens;
      throw Error("Velmora::Tolk::PageRangeProps::GetSplitMode", ERR_INCONSISTENCY, __LINE__,
                  NumOfSpacesToCutTokens);
    default:
      throw Error("Velmora::Tolk::PageRangeProps::GetSplitMode", ERR_INCONSISTENCY, __LINE__, SplitMode);
  }
}

// The inverse of GetSplitMode. Modes 0 and 1 leave NumOfSpacesToCutTokens as it was, so two
// objects with the same public mode can still compare unequal. An unknown mode throws before a
// field changes.
void PageRangeProps::SetSplitMode(int mode) {
  switch (mode) {
    case 0:
      SplitMode = 0;
      break;
    case 1:
      SplitMode = 2;
      break;
    case 2:
    case 3:
    case 4:
      SplitMode = 1;
      // Mode 2 stores 0, mode 3 stores 1 and mode 4 stores 2.
      NumOfSpacesToCutTokens = mode - 2;
      break;
    default:
      throw Error("Velmora::Tolk::PageRangeProps::SetSplitMode", ERR_WRONG_PARAM, __LINE__, mode);
  }
}

bool PageRangeProps::Save(XML::Node parent, bool all) const {
  if (parent.IsNull()) throw Error("Velmora::Tolk::PageRangeProps::Save", ERR_WRONG_PARAM, __LINE__);
  XML::Node e = parent.AddNode(u"PageRangeProps");
  // A var left out holds what Load assumes when it is missing.
  e.AddVar(u"UseHeader", UseHeader);
  // Load starts with this flag true, so only false has to be written.
  if (all || !UseFooter) e.AddVar(u"UseFooter", UseFooter);
  e.AddVar(u"ShowFirstHeader", ShowFirstHeader);
  e.AddVar(u"ShowLastFooter", ShowLastFooter);
  if (all || HeaderPos != kDefaultBandEdge) e.AddVar(u"HeaderPos", HeaderPos);
  if (all || FooterPos != kDefaultBandEdge) e.AddVar(u"FooterPos", FooterPos);
  if (all || ShiftEvenPages != 0) e.AddVar(u"ShiftEvenPages", ShiftEvenPages);
  if (all || SplitMode != 0) e.AddVar(u"SplitMode", SplitMode);
  if (all || NumOfSpacesToCutTokens != 1) e.AddVar(u"NumOfSpacesToCutTokens", NumOfSpacesToCutTokens);
  return true;
}

bool PageRangeProps::Load(XML::Node parent, bool checkBandOrder) {
  constexpr const char* kFunction = "Velmora::Tolk::PageRangeProps::Load";
  if (parent.IsNull()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  XML::Node e = parent.GetNode(u"PageRangeProps");
  // Tested before the reset below, so an object keeps its settings when the element is missing.
  if (e.IsNull()) return false;
  *this = PageRangeProps(true);
  e.GetVar(u"UseHeader", UseHeader);
  e.GetVar(u"UseFooter", UseFooter);
  e.GetVar(u"ShowFirstHeader", ShowFirstHeader);
  e.GetVar(u"ShowLastFooter", ShowLastFooter);
  e.GetVar(u"HeaderPos", HeaderPos);
  e.GetVar(u"FooterPos", FooterPos);
  // With edges 40 and 700 both bands stay on, and 700 with 40 throws. When both position vars are
  // missing, both edges are 12 and so both bands go off.
  if (checkBandOrder && UseHeader && UseFooter) {
    if (HeaderPos == FooterPos) {
      UseHeader = false;
      UseFooter = false;
    } else if (HeaderPos > FooterPos) {
      throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__);
    }
  }
  e.GetVar(u"SplitMode", SplitMode);
  e.GetVar(u"NumOfSpacesToCutTokens", NumOfSpacesToCutTokens);
  // Read into a local first, so ShiftEvenPages receives only a value that passed the limit: 200 is
  // taken, 201 throws.
  std::int32_t shift = 0;
  if (e.GetVar(u"ShiftEvenPages", shift)) {
    if (shift > kMaxShiftEvenPages) throw Error(kFunction, ERR_OUT_OF_RANGE, __LINE__, shift);
    ShiftEvenPages = shift;
  }
  return true;
}

// The shared body of the two 7.0 readers. `function` is the name put into the errors, so that they
// point to the public method that was called.
bool PageRangeProps::Load_7_0(XML::Node params, bool client, const char* function) {
  if (params.IsNull()) throw Error(function, ERR_WRONG_PARAM, __LINE__);
  *this = PageRangeProps(true);
  // This layout is read without flag vars for the bands: whether the line position could be read
  // decides whether its band is on.
  UseHeader = params.GetVar(u"YHLine1", HeaderPos);
  UseFooter = params.GetVar(u"YHLine2", FooterPos);
  if (UseHeader && UseFooter) {
    if (HeaderPos == FooterPos) {
      UseHeader = false;
      UseFooter = false;
    } else if (FooterPos < HeaderPos) {
      throw Error(function, ERR_WRONG_FORMAT, __LINE__);
    }
  }
  // For the server layout the shift, split kind and space count stay at 0, 0 and 1 from the reset.
  if (client) {
    params.GetVar(u"XShiftEvenPages", ShiftEvenPages);
    params.GetVar(u"iVLinesSplit", SplitMode);
    params.GetVar(u"iKSpacesToCutTokens", NumOfSpacesToCutTokens);
  }
  return true;
}

bool PageRangeProps::Load_7_0_CL(XML::Node params) {
  return Load_7_0(params, true, "Velmora::Tolk::PageRangeProps::Load_7_0_CL");
}

bool PageRangeProps::Load_7_0_Server(XML::Node params) {
  return Load_7_0(params, false, "Velmora::Tolk::PageRangeProps::Load_7_0_Server");
}

void PageRangeProps::SaveToList(std::vector<std::u16string>& names, std::vector<std::u16string>& values,
                                std::vector<bool>& enabled, std::vector<bool>& isDefault) const {
  names.clear();
  values.clear();
  auto add = [&](const char16_t* name, std::u16string value) {
    names.emplace_back(name);
    values.push_back(std::move(value));
    enabled.push_back(true);
    isDefault.push_back(false);
  };
  auto flag = [](bool value) { return std::u16string(value ? u"true" : u"false"); };
  add(u"UseHeader", flag(UseHeader));
  add(u"UseFooter", flag(UseFooter));
  add(u"ShowFirstHeader", flag(ShowFirstHeader));
  add(u"ShowLastFooter", flag(ShowLastFooter));
  add(u"HeaderPos", IntText(HeaderPos));
  add(u"FooterPos", IntText(FooterPos));
  add(u"ShiftEvenPages", IntText(ShiftEvenPages));
  // The stored kind is listed, not the public number, because the reader by name puts the text
  // straight back into this field.
  add(u"SplitMode", IntText(SplitMode));
  add(u"NumOfSpacesToCutTokens", IntText(NumOfSpacesToCutTokens));
}

void PageRangeProps::Load(const std::u16string& name, const std::u16string& value) {
  constexpr const char* kFunction = "Velmora::Tolk::PageRangeProps::Load";
  if (name.empty() || value.empty()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  bool* flag = name == u"UseHeader"         ? &UseHeader
               : name == u"UseFooter"       ? &UseFooter
               : name == u"ShowFirstHeader" ? &ShowFirstHeader
               : name == u"ShowLastFooter"  ? &ShowLastFooter
                                            : nullptr;
  if (flag != nullptr) {
    // The value may be in any ASCII case, while the setting names above must match exactly.
    if (EqualsNoCase(value, u"true"))
      *flag = true;
    else if (EqualsNoCase(value, u"false"))
      *flag = false;
    else
      throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
    return;
  }
  std::int32_t* number = name == u"HeaderPos"                ? &HeaderPos
                         : name == u"FooterPos"              ? &FooterPos
                         : name == u"ShiftEvenPages"         ? &ShiftEvenPages
                         : name == u"SplitMode"              ? &SplitMode
                         : name == u"NumOfSpacesToCutTokens" ? &NumOfSpacesToCutTokens
                                                             : nullptr;
  // An unknown name returns before its text is parsed, so that text need not be a number.
  if (number == nullptr) return;
  // Parsed into a local, so a text that is refused leaves the field as it was.
  std::int32_t parsed = 0;
  if (!Str2Int(std::u16string_view(value), parsed)) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  // The XML reader refuses a larger shift, so a value set here must not be one either.
  if (number == &ShiftEvenPages && parsed > kMaxShiftEvenPages)
    throw Error(kFunction, ERR_OUT_OF_RANGE, __LINE__, parsed);
  *number = parsed;
}

}  // namespace Velmora::Tolk
