// The options as a flat list of name and value texts, for the application's table of
// advanced options.
#include <charconv>
#include <cstdint>
#include <string>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/optionfields.h"
#include "engine/base/options.h"
#include "engine/base/texthelpers.h"

namespace Velmora::Tolk {

namespace {

// Each char is widened by itself with no decoding, so the text must be plain ASCII, as digits and
// formatted numbers are.
std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::u16string IntegerText(std::int64_t value) {
  // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion cannot
  // run out of room.
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating zero; the length has to come from result.ptr.
  return Widen(std::string_view(buffer, result.ptr - buffer));
}

std::u16string FlagText(bool value) { return value ? u"true" : u"false"; }

// An entry is offered for editing only while the options it depends on make it apply.
bool IsEnabled(const Options& o, std::u16string_view key) {
  // The keys are compared as exact text with the field's wideKey. A key not named here falls
  // through to true, so renaming an option without changing it here would leave its entry always
  // enabled.
  if (key == u"ForceSpacesForNumbers" || key == u"SmallerSpaceGap") return o.GetForceSpaces();
  if (key == u"LeftMargin" || key == u"RightMargin" || key == u"TopMargin" || key == u"BottomMargin")
    return o.GetPageMargins() == 3;
  if (key == u"ImagesToBkgrnd" || key == u"LinesToRTF") return !o.GetSmartVectGr();
  if (key == u"AutoHeader") return o.GetAddHeader();
  if (key == u"AutoFooter") return o.GetAddFooter();
  // A fixed size applies only when a header is added and its size is not automatic. With AddHeader
  // and AutoHeader both true, the AutoHeader entry is enabled and HeaderSize is not.
  if (key == u"HeaderSize") return o.GetAddHeader() && !o.GetAutoHeader();
  if (key == u"FooterSize") return o.GetAddFooter() && !o.GetAutoFooter();
  if (key == u"MaxHeadFootFontSize") return o.GetAddHeader() || o.GetAddFooter();
  if (key == u"ConvertImagePages") return o.GetOCRMode() == 1;
  if (key == u"MSWordTablesExact") return o.GetMSWordTables();
  return true;
}

// "true" or "false" in any letter case; anything else is no flag.
bool ParseFlag(const std::u16string& value, bool& flag) {
  if (EqualsNoCase(value, u"true")) {
    flag = true;
    return true;
  }
  if (EqualsNoCase(value, u"false")) {
    flag = false;
    return true;
  }
  // The caller's flag is left as it was, so it may be used only after a true result.
  return false;
}

}  // namespace

// Fills four parallel vectors in the order of the field table: index i describes one entry in each
// of them. With all false, only options that differ from a default-constructed Options are listed.
void Options::SaveToList(std::vector<std::u16string>& names, std::vector<std::u16string>& values,
                         std::vector<bool>& enabled, std::vector<bool>& isDefault, bool all) const {
  const Options defaults;
  names.clear();
  values.clear();
  enabled.clear();
  isDefault.clear();
  std::vector<std::u16string> settingNames, settingValues;
  for (const OptionField& field : OptionFields::All()) {
    bool same = false;
    std::u16string text;
    switch (field.type) {
      case OptionType::Flag:
        same = this->*field.flag == defaults.*field.flag;
        text = FlagText(this->*field.flag);
        break;
      case OptionType::Real:
        same = this->*field.real == defaults.*field.real;
        text = Widen(XML::FormatReal(this->*field.real));
        break;
      case OptionType::FreeReal:
        // The comparison uses the number, while the text tells only zero from nonzero. With the
        // default of 1.0, a value of 0.5 is listed as "true" yet counts as changed.
        same = this->*field.real == defaults.*field.real;
        text = FlagText(this->*field.real != 0);
        break;
      case OptionType::Int:
      case OptionType::Unsigned:
      case OptionType::Byte:
        same = field.GetInteger(*this) == field.GetInteger(defaults);
        text = IntegerText(field.GetInteger(*this));
        break;
      case OptionType::PageRange:
        // A page range has no single text; its settings become separate entries below.
        same = this->*field.range == defaults.*field.range;
        break;
    }
    if (same && !all) continue;
    // The range receives enabled and isDefault directly, so this branch adds only names and values
    // and then skips the common pushes, which would put the vectors out of step.
    if (field.type == OptionType::PageRange) {
      (this->*field.range).SaveToList(settingNames, settingValues, enabled, isDefault);
      for (std::size_t i = 0; i < settingNames.size(); ++i) {
        // The option key and a dot go before the setting's own name, which is the form Load takes
        // apart again.
        names.push_back(std::u16string(field.wideKey) + u"." + settingNames[i]);
        values.push_back(std::move(settingValues[i]));
      }
      continue;
    }
    names.emplace_back(field.wideKey);
    values.push_back(std::move(text));
    // Judged on the current values of this object, not on the defaults, so the result changes with
    // the options it depends on.
    enabled.push_back(IsEnabled(*this, field.wideKey));
    isDefault.push_back(same);
  }
}

// Sets one option from a name and value pair as SaveToList writes them, and leaves the others as
// they are. Bad names and unparsable values throw ERR_WRONG_PARAM before anything is stored.
// IsEnabled is not consulted, so a value is also accepted for an option that does not currently
// apply.
void Options::Load(const std::u16string& name, const std::u16string& value) {
  constexpr const char* kFunction = "Velmora::Tolk::Options::Load";
  if (name.empty() || value.empty()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  // Only the first dot splits the name: "A.B.C" gives the key "A" and the setting "B.C". A dot at
  // either end, as in ".B" or "A.", would leave one part empty and is refused.
  std::size_t dot = name.find(u'.');
  if (dot == 0 || (dot != std::u16string::npos && dot + 1 == name.size()))
    throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  // A view into name, not a copy, which is enough because name outlives the lookup.
  std::u16string_view key(name.data(), dot == std::u16string::npos ? name.size() : dot);
  const OptionField* field = OptionFields::Find(key);
  if (field == nullptr) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);

  switch (field->type) {
    case OptionType::Flag: {
      bool flag = false;
      if (!ParseFlag(value, flag)) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
      this->*field->flag = flag;
      break;
    }
    case OptionType::FreeReal: {
      // Listed as a switch: "true" is the default 1.0, "false" 0.0.
      bool flag = false;
      if (!ParseFlag(value, flag)) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
      this->*field->real = flag ? 1.0 : 0.0;
      break;
    }
    case OptionType::Real: {
      double number = 0;
      if (!Str2Double(std::u16string_view(value), number)) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
      // Goes through the field's setter, as LoadCurrent does, so list and XML input are handled
      // alike.
      field->SetReal(*this, number);
      break;
    }
    case OptionType::Int:
    case OptionType::Unsigned:
    case OptionType::Byte: {
      std::int32_t number = 0;
      if (!Str2Int(std::u16string_view(value), number)) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
      // The cast keeps the 32 bits and drops the sign: "-1" becomes 4294967295. Without it the
      // negative number itself would reach SetInteger.
      if (field->type == OptionType::Unsigned)
        field->SetInteger(*this, static_cast<std::uint32_t>(number));
      else
        field->SetInteger(*this, number);
      break;
    }
    case OptionType::PageRange: {
      // A name without a dot hands the range an empty setting name, and the range's own Load
      // decides what to do with it.
      std::u16string setting = dot == std::u16string::npos ? std::u16string() : name.substr(dot + 1);
      (this->*field->range).Load(setting, value);
      break;
    }
  }
}

}  // namespace Velmora::Tolk
