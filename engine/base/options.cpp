/*
 * Expands the option table into the code that resets options and into an array of descriptors for
 * generic access. Each entry of that array carries a key, a type, its bounds and one pointer to a
 * member of Options, so code holding only a key can find the entry and then read or store the
 * value in any Options object. Writes through an entry use the same CheckReal and CheckInteger as
 * the direct setters. The two SetDefaults functions write the members directly and bypass those
 * checks.
 */
#include "engine/base/options.h"

#include <cmath>

#include "engine/base/error.h"
#include "engine/base/optionfields.h"

namespace Velmora::Tolk {

namespace {
// Each row of a counted kind becomes "+1" and all others vanish, so an expansion reads 0 +1 +1 and
// so on, and the compiler adds up the rows.
#define VELMORA_TOLK_ONE(...) +1
#define VELMORA_TOLK_NONE(...)
constexpr int kFlags =
    0 VELMORA_TOLK_OPTIONS(VELMORA_TOLK_ONE, VELMORA_TOLK_NONE, VELMORA_TOLK_NONE, VELMORA_TOLK_NONE,
                           VELMORA_TOLK_NONE, VELMORA_TOLK_NONE, VELMORA_TOLK_NONE);
// Counts REAL and FREEREAL rows together, since both are stored as double.
constexpr int kReals =
    0 VELMORA_TOLK_OPTIONS(VELMORA_TOLK_NONE, VELMORA_TOLK_ONE, VELMORA_TOLK_ONE, VELMORA_TOLK_NONE,
                           VELMORA_TOLK_NONE, VELMORA_TOLK_NONE, VELMORA_TOLK_NONE);
constexpr int kIntegers =
    0 VELMORA_TOLK_OPTIONS(VELMORA_TOLK_NONE, VELMORA_TOLK_NONE, VELMORA_TOLK_NONE, VELMORA_TOLK_ONE,
                           VELMORA_TOLK_ONE, VELMORA_TOLK_ONE, VELMORA_TOLK_NONE);
#undef VELMORA_TOLK_ONE
#undef VELMORA_TOLK_NONE
// The 2 stands for the page-range rows: 94 + 27 + 16 + 2 = 139. Adding a row means changing the
// count here and kOptionCount together.
static_assert(kFlags == 94 && kReals == 27 && kIntegers == 16 &&
                  kFlags + kReals + kIntegers + 2 == kOptionCount,
              "the option table lost or gained a row");
}  // namespace

Options::Options() { SetDefaults(); }

void Options::SetDefaults() {
// The trailing "..." swallows the bounds, so one macro serves rows with and without a range.
#define VELMORA_TOLK_SCALAR(key, def, def70, ...) key##_ = def;
#define VELMORA_TOLK_PAGERANGE(key, flags) key##_ = PageRangeProps(flags);
  VELMORA_TOLK_OPTIONS(VELMORA_TOLK_SCALAR, VELMORA_TOLK_SCALAR, VELMORA_TOLK_SCALAR, VELMORA_TOLK_SCALAR,
                       VELMORA_TOLK_SCALAR, VELMORA_TOLK_SCALAR, VELMORA_TOLK_PAGERANGE)
#undef VELMORA_TOLK_SCALAR
#undef VELMORA_TOLK_PAGERANGE
}

void Options::SetDefaults_7_0() {
  // Needed first because page-range rows have no 7.0 column: their macro below is empty, and only
  // this call resets them.
  SetDefaults();
#define VELMORA_TOLK_SCALAR(key, def, def70, ...) key##_ = def70;
#define VELMORA_TOLK_PAGERANGE(key, flags)
  VELMORA_TOLK_OPTIONS(VELMORA_TOLK_SCALAR, VELMORA_TOLK_SCALAR, VELMORA_TOLK_SCALAR, VELMORA_TOLK_SCALAR,
                       VELMORA_TOLK_SCALAR, VELMORA_TOLK_SCALAR, VELMORA_TOLK_PAGERANGE)
#undef VELMORA_TOLK_SCALAR
#undef VELMORA_TOLK_PAGERANGE
}

void Options::CheckReal(double value, double lo, double hi, const char* function) {
  // Written so that NaN, which compares false with everything, is refused as well.
  if (!(value >= lo && value <= hi)) throw Error(function, ERR_OUT_OF_RANGE, __LINE__);
}

void Options::CheckInteger(std::int64_t value, std::int64_t lo, std::int64_t hi, const char* function) {
  if (value < lo || value > hi) throw Error(function, ERR_OUT_OF_RANGE, __LINE__);
}

// ---- the table as data ----

std::int64_t OptionField::GetInteger(const Options& options) const {
  // `type` tells which member pointer is set; the others are null and must not be applied.
  switch (type) {
    case OptionType::Int:
      return options.*i32;
    case OptionType::Unsigned:
      return options.*u32;
    case OptionType::Byte:
      return options.*u8;
    default:
      return 0;
  }
}

void OptionField::SetInteger(Options& options, std::int64_t value) const {
  // Checking before the casts below keeps them lossless: 300 for ImageQuality (1 to 100) throws
  // instead of being cut to 44 in a byte.
  Options::CheckInteger(value, intLow, intHigh, setter);
  switch (type) {
    case OptionType::Int:
      options.*i32 = static_cast<std::int32_t>(value);
      break;
    case OptionType::Unsigned:
      options.*u32 = static_cast<std::uint32_t>(value);
      break;
    case OptionType::Byte:
      options.*u8 = static_cast<std::uint8_t>(value);
      break;
    default:
      break;
  }
}

void OptionField::SetReal(Options& options, double value) const {
  // A FreeReal entry skips the check and takes any value, NaN included. The entry must be of one
  // of the two real kinds, as `real` is null in the rest.
  if (type == OptionType::Real) Options::CheckReal(value, realLow, realHigh, setter);
  options.*real = value;
}

const std::array<OptionField, kOptionCount>& OptionFields::All() {
// Adjacent literals join, so u"" "OCRMode" becomes u"OCRMode" and both spellings of a key come
// from the same table row.
#define VELMORA_TOLK_NAMES(name) .key = #name, .wideKey = u"" #name
#define VELMORA_TOLK_FLAG(key, def, def70) \
  OptionField{VELMORA_TOLK_NAMES(key), .type = OptionType::Flag, .setter = "", .flag = &Options::key##_},
// The setter text equals the one the generated setter in the class passes, so a range error names
// the same function by either route.
#define VELMORA_TOLK_REAL(key, def, def70, lo, hi)                                                     \
  OptionField{                                                                                         \
      VELMORA_TOLK_NAMES(key), .type = OptionType::Real, .setter = "Velmora::Tolk::Options::Set" #key, \
      .realLow = lo,           .realHigh = hi,           .real = &Options::key##_},
#define VELMORA_TOLK_FREEREAL(key, def, def70)                       \
  OptionField{VELMORA_TOLK_NAMES(key), .type = OptionType::FreeReal, \
              .setter = "Velmora::Tolk::Options::Set" #key, .real = &Options::key##_},
#define VELMORA_TOLK_INT(key, def, def70, lo, hi)           \
  OptionField{VELMORA_TOLK_NAMES(key),                      \
              .type = OptionType::Int,                      \
              .setter = "Velmora::Tolk::Options::Set" #key, \
              .intLow = lo,                                 \
              .intHigh = hi,                                \
              .i32 = &Options::key##_},
#define VELMORA_TOLK_UINT(key, def, def70, lo, hi)          \
  OptionField{VELMORA_TOLK_NAMES(key),                      \
              .type = OptionType::Unsigned,                 \
              .setter = "Velmora::Tolk::Options::Set" #key, \
              .intLow = lo,                                 \
              .intHigh = hi,                                \
              .u32 = &Options::key##_},
#define VELMORA_TOLK_BYTE(key, def, def70, lo, hi)          \
  OptionField{VELMORA_TOLK_NAMES(key),                      \
              .type = OptionType::Byte,                     \
              .setter = "Velmora::Tolk::Options::Set" #key, \
              .intLow = lo,                                 \
              .intHigh = hi,                                \
              .u8 = &Options::key##_},
#define VELMORA_TOLK_PAGERANGE(key, flags)                                          \
  OptionField{VELMORA_TOLK_NAMES(key), .type = OptionType::PageRange, .setter = "", \
              .range = &Options::key##_},
  // Built once, on the first call, and kept until the program ends, so pointers to entries may be
  // held.
  static const std::array<OptionField, kOptionCount> table{
      {VELMORA_TOLK_OPTIONS(VELMORA_TOLK_FLAG, VELMORA_TOLK_REAL, VELMORA_TOLK_FREEREAL, VELMORA_TOLK_INT,
                            VELMORA_TOLK_UINT, VELMORA_TOLK_BYTE, VELMORA_TOLK_PAGERANGE)}};
#undef VELMORA_TOLK_NAMES
#undef VELMORA_TOLK_FLAG
#undef VELMORA_TOLK_REAL
#undef VELMORA_TOLK_FREEREAL
#undef VELMORA_TOLK_INT
#undef VELMORA_TOLK_UINT
#undef VELMORA_TOLK_BYTE
#undef VELMORA_TOLK_PAGERANGE
  return table;
}

const OptionField* OptionFields::Find(std::u16string_view key) {
  // A linear walk over the table; the comparison is case-sensitive.
  for (const OptionField& field : All())
    if (field.wideKey == key) return &field;
  return nullptr;
}

}  // namespace Velmora::Tolk
