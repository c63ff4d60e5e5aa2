// The options' XML storage: the "Options" element of a template-format document, and the
// readers of the two option formats of version 7.0.
#include <cstdint>
#include <string>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/optionfields.h"
#include "engine/base/options.h"
#include "engine/base/templateformat.h"

namespace Velmora::Tolk {

// Writes the options under a new "Options" child of node. With all false, options equal to their
// defaults are left out, and LoadCurrent restores them by resetting first. Changing a default
// therefore also changes what an already saved document means when it is read.
bool Options::Save(XML::Node node, bool all) const {
  if (node.IsNull()) throw Error("Velmora::Tolk::Options::Save", ERR_WRONG_PARAM, __LINE__);
  // Added before the loop, so the element exists even when no option differs. Load needs that,
  // because it returns false when the element is absent.
  XML::Node e = node.AddNode(u"Options");
  const Options defaults;
  std::u16string key;
  for (const OptionField& field : OptionFields::All()) {
    key.assign(field.wideKey);
    switch (field.type) {
      case OptionType::Flag:
        if (all || this->*field.flag != defaults.*field.flag) e.AddVar(key, this->*field.flag);
        break;
      case OptionType::Real:
      case OptionType::FreeReal:
        // Both real types store the number itself, so a FreeReal of 0.5 is kept here, unlike in
        // the list, where it is only "true".
        if (all || this->*field.real != defaults.*field.real) e.AddVar(key, this->*field.real);
        break;
      case OptionType::Int:
      case OptionType::Unsigned:
      case OptionType::Byte: {
        // For example, 4294967295 is written as -1, and LoadCurrent's cast to unsigned turns it
        // back. A signed -5 passes through the same two casts unchanged.
        std::int64_t value = field.GetInteger(*this);
        // Unsigned values above 2^31 - 1 are written as the negative number of the same bits.
        if (all || value != field.GetInteger(defaults))
          e.AddVar(key, static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
        break;
      }
      case OptionType::PageRange:
        // A range gets a child element named after its key, and all is passed on so that the same
        // choice governs its settings.
        if (all || !(this->*field.range == defaults.*field.range))
          (this->*field.range).Save(e.AddNode(key), all);
        break;
    }
  }
  return true;
}

// Resets to the defaults and then overlays the variables found in e, so an absent variable means
// its default and not the previous value. There is no rollback: an exception part way leaves the
// options read up to then in place.
void Options::LoadCurrent(XML::Node e) {
  SetDefaults();
  std::u16string key;
  for (const OptionField& field : OptionFields::All()) {
    key.assign(field.wideKey);
    switch (field.type) {
      case OptionType::Flag: {
        bool value = false;
        // The member is written only when the variable was found; otherwise the default set above
        // stays.
        if (e.GetVar(key, value)) this->*field.flag = value;
        break;
      }
      case OptionType::Real:
      case OptionType::FreeReal: {
        double value = 0;
        if (e.GetVar(key, value)) field.SetReal(*this, value);
        break;
      }
      case OptionType::Int:
      case OptionType::Unsigned:
      case OptionType::Byte: {
        std::int32_t value = 0;
        // This break leaves the switch only; the loop goes on with the next field.
        if (!e.GetVar(key, value)) break;
        // An unsigned option takes the same 32 bits; a byte option is range-checked as read.
        if (field.type == OptionType::Unsigned)
          field.SetInteger(*this, static_cast<std::uint32_t>(value));
        else
          field.SetInteger(*this, value);
        break;
      }
      case OptionType::PageRange: {
        XML::Node range = e.GetNode(key);
        // The option defaults hold FooterPos as a distance from the page bottom, so the
        // header-above-footer check of page range records does not apply to them.
        if (!range.IsNull()) (this->*field.range).Load(range, false);
        break;
      }
    }
  }
}

// Picks the reader by the format of the document. A false result means an unknown format or no
// "Options" element, and the options are then unchanged, since those checks come before the reset
// to defaults. Malformed content is reported by exception instead.
bool Options::Load(XML::Node node) {
  constexpr const char* kFunction = "Velmora::Tolk::Options::Load";
  if (node.IsNull()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  switch (GetTemplateFormat(node)) {
    // The 7.0 readers put their own function names into their errors, so they are called outside
    // the try block below.
    case TEMPLATE_FORMAT_7_0_CLIENT:
      return Load_7_0_CL(node);
    case TEMPLATE_FORMAT_7_0_SERVER:
      return Load_7_0_Server(node);
    case TEMPLATE_FORMAT_CURRENT:
      break;
    default:
      return false;
  }
  XML::Node e = node.GetNode(u"Options");
  if (e.IsNull()) return false;
  try {
    LoadCurrent(e);
  } catch (Error& error) {
    // The error is caught by non-const reference and rethrown with a bare throw, so the entry
    // added here travels with the original one. Copying or slicing it would lose that.
    error.Prepend(Error(kFunction, ERR_WRONG_FORMAT, __LINE__));
    throw;
  }
  return true;
}

// ---- version 7.0 ----

namespace {

// Tells Load_7_0 how to treat a variable: Flag is copied straight into a bool member, and the
// other kinds need a conversion, a range check or a setter.
enum class Key70 {
  Flag,
  UseOCR,
  Margins,
  ConversionFactorDX,
  ColumnParagraphMinWidth,
  DefaultMargins,
  Resolution,
  Header,
  Footer,
  MaxHeadFootFontSize,
};

// One row of the table of 7.0 variables. The flag member pointer must be set when kind is Flag,
// because Load_7_0 dereferences it without a check; for the other kinds it is null.
struct Var70 {
  // The name as spelled in the 7.0 file, which can differ from the current key: "bHeader" sets
  // AddHeader_.
  const char16_t* name;
  bool server;  // read by the server format too
  Key70 kind;
  bool Options::*flag;
};

// Calls a setter on a value read from a 7.0 file; a value the setter refuses makes the
// file malformed, as the 7.0 format's own checks do.
template <typename Set>
void Apply(const char* function, const char16_t* name, Set&& set) {
  try {
    set();
  } catch (const Error& error) {
    // Only a range refusal is translated, with the variable's name added to the new error. Any
    // other error passes through as it was.
    if (error.GetCode() != ERR_OUT_OF_RANGE) throw;
    throw Error(function, ERR_WRONG_FORMAT, __LINE__, 0, U16ToU8(name));
  }
}

}  // namespace

bool Options::Load_7_0(XML::Node params, bool client, const char* function) {
  // clang-format off
  static const Var70 kVars[] = {
      {u"UseOCR", true, Key70::UseOCR, nullptr},
      {u"Margins", true, Key70::Margins, nullptr},
      {u"VectorGraphicsToRTF", true, Key70::Flag, &Options::LinesToRTF_},
      {u"bTrailMinusesExcel", true, Key70::Flag, &Options::TrailMinusesExcel_},
      {u"SmartVectGr", false, Key70::Flag, &Options::SmartVectGr_},
      {u"bImagesToBkgrnd", true, Key70::Flag, &Options::ImagesToBkgrnd_},
      {u"bEuropNumbers", true, Key70::Flag, &Options::EuropNumbers_},
      {u"bForceSpaces", true, Key70::Flag, &Options::ForceSpaces_},
      {u"bForceSpacesForNumbers", true, Key70::Flag, &Options::ForceSpacesForNumbers_},
      {u"bEliminateRepeatedChars", true, Key70::Flag, &Options::EliminateRepeatedChars_},
      {u"bEliminateRepeatedForExcelOnly", false, Key70::Flag, &Options::EliminateRepeatedForExcelOnly_},
      {u"bKeepSeparateUSD", true, Key70::Flag, &Options::KeepSeparateUSD_},
      {u"DEFAULT_CONVERSION_FACTOR_DX", true, Key70::ConversionFactorDX, nullptr},
      {u"Column_Paragraph_Min_Width", true, Key70::ColumnParagraphMinWidth, nullptr},
      {u"Excel_Fonts", true, Key70::Flag, &Options::ExcelFonts_},
      {u"Excel_Spacing", true, Key70::Flag, &Options::ExcelSpacing_},
      {u"Excel_Single_Worksheet", true, Key70::Flag, &Options::ExcelSingleWorksheet_},
      {u"bOCR_Zoning", false, Key70::Flag, &Options::OCRZoning_},
      {u"bAnchorGraphicsToPar", false, Key70::Flag, &Options::AnchorGraphicsToPar_},
      {u"bConvertImagePages", false, Key70::Flag, &Options::ConvertImagePages_},
      {u"bDataAsTxt", false, Key70::Flag, &Options::DataAsTxt_},
      {u"bDefaultMargins", false, Key70::DefaultMargins, nullptr},
      {u"bDownsampleImages", false, Key70::Flag, &Options::DownsampleImages_},
      {u"iResolution", false, Key70::Resolution, nullptr},
      {u"bHeader", false, Key70::Flag, &Options::AddHeader_},
      {u"bFooter", false, Key70::Flag, &Options::AddFooter_},
      {u"iHeader", false, Key70::Header, nullptr},
      {u"iFooter", false, Key70::Footer, nullptr},
      {u"iMaxHeadFootFontSz", false, Key70::MaxHeadFootFontSize, nullptr},
      {u"bKeepHyphens", false, Key70::Flag, &Options::KeepHyphens_},
      {u"bKeepPDFfonts", false, Key70::Flag, &Options::KeepOrigFontNames_},
      {u"bShowInvalidUnicodeChars", false, Key70::Flag, &Options::ShowInvalidUnicodeChars_},
  };
  // clang-format on
  constexpr std::int64_t kResolutionFactor = 92;  // 7.0 stored the background resolution / 92

  // Variables missing from a 7.0 file take the 7.0 defaults, not those of the current format, so
  // this must run before the first variable is stored.
  SetDefaults_7_0();
  for (const Var70& var : kVars) {
    // A client-only variable is skipped for the server format even if the file contains it.
    if (!client && !var.server) continue;
    const std::u16string name = var.name;
    // These two kinds are stored as booleans and have to be read as such, before the integer read
    // further down.
    if (var.kind == Key70::Flag || var.kind == Key70::DefaultMargins) {
      bool value = false;
      if (!params.GetVar(name, value)) continue;
      // A flag goes directly to its member. For bDefaultMargins, true selects page margin mode 2
      // and false mode 3, the mode in which the four margin options apply.
      if (var.kind == Key70::Flag)
        this->*var.flag = value;
      else
        SetPageMargins(value ? 2 : 3);
      continue;
    }
    if (var.kind == Key70::Margins) {
      double inches = 0;
      if (!params.GetVar(name, inches)) continue;
      // Written as a negated range test so that a NaN, which fails both comparisons, is refused
      // too.
      if (!(inches >= 0 && inches <= 1)) throw Error(function, ERR_WRONG_FORMAT, __LINE__);
      Apply(function, var.name, [&] {
        // One value in inches serves all four sides at 72 units to the inch: 0.5 becomes 36.
        SetLeftMargin(inches * 72);
        SetRightMargin(inches * 72);
        SetTopMargin(inches * 72);
        SetBottomMargin(inches * 72);
      });
      continue;
    }
    // The remaining kinds are all 32-bit integers.
    std::int32_t value = 0;
    if (!params.GetVar(name, value)) continue;
    switch (var.kind) {
      case Key70::UseOCR:
        // The range is tested before the setter is called, so the error can carry the offending
        // value.
        if (value < 1 || value > 3) throw Error(function, ERR_WRONG_FORMAT, __LINE__, value);
        SetOCRMode(value);
        break;
      case Key70::ConversionFactorDX:
        // Only the client format has the limits 30 to 125. For the server format, the setter's own
        // refusal is turned into a format error by Apply.
        if (client && (value < 30 || value > 125)) throw Error(function, ERR_WRONG_FORMAT, __LINE__);
        Apply(function, var.name, [&] { SetDefaultConversionFactorDX(value); });
        break;
      case Key70::ColumnParagraphMinWidth:
        // The stored unit is a twentieth of the option's unit: 30 becomes 1.5. The divisor must
        // stay a floating-point number, or the fraction would be cut off.
        Apply(function, var.name, [&] { SetColParMinWidth(value / 20.0); });
        break;
      case Key70::Resolution: {
        // Widened before the multiplication, because a large value would overflow 32 bits:
        // 30000000 times 92 is 2760000000. A stored 2 gives 184.
        std::int64_t spi = std::int64_t{value} * kResolutionFactor;
        // Range-checked at 64 bits, before the value is narrowed to the member's type.
        Apply(function, var.name, [&] { OptionFields::Find(u"BackgroundImageSPI")->SetInteger(*this, spi); });
        break;
      }
      case Key70::Header:
        Apply(function, var.name, [&] { SetHeaderSize(value); });
        break;
      case Key70::Footer:
        Apply(function, var.name, [&] { SetFooterSize(value); });
        break;
      case Key70::MaxHeadFootFontSize:
        Apply(function, var.name, [&] { SetMaxHeadFootFontSize(value); });
        break;
      // The boolean and margin kinds never get here; they were handled above and left with
      // continue.
      default:
        break;
    }
  }
  return true;
}

// Reads the client format, whose variables sit in an "Options" child. A missing child gives false
// with the options untouched.
bool Options::Load_7_0_CL(XML::Node node) {
  constexpr const char* kFunction = "Velmora::Tolk::Options::Load_7_0_CL";
  if (node.IsNull()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  XML::Node params = node.GetNode(u"Options");
  if (params.IsNull()) return false;
  return Load_7_0(params, true, kFunction);
}

// Reads the server format, whose variables sit in a "Parameters" child. Unlike in the client
// reader, a missing child is an error here and not a false result.
bool Options::Load_7_0_Server(XML::Node node) {
  constexpr const char* kFunction = "Velmora::Tolk::Options::Load_7_0_Server";
  if (node.IsNull()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  XML::Node params = node.GetNode(u"Parameters");
  if (params.IsNull()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  return Load_7_0(params, false, kFunction);
}

}  // namespace Velmora::Tolk
