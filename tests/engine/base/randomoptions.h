/*
 * Fills an option set by walking the engine's field table and drawing a value to suit each field's
 * type. All randomness comes from the caller's generator, so the order of fields and draws decides
 * the result, and a new field shifts the values of those after it.
 */
#pragma once
// Random option sets for round-trip tests: every value lies within its option's range and
// reals have at most six significant digits, so the stored text can give them back exactly.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "engine/base/optionfields.h"
#include "engine/base/options.h"
#include "engine/base/texthelpers.h"
#include "engine/base/xml.h"

namespace Velmora::Tolk::Testing {

struct RandomOptionsLimits {
  std::int64_t unsignedMax = 4294967295;  // lower to keep list texts lossless
  bool ligaturesAsFlag = false;           // only 0 and 1 for UnicodeExpandLigatures
};

inline double SixDigits(double value) {
  double back = 0;
  Str2Double(XML::FormatReal(value), back);
  return back;
}

inline Options RandomOptions(std::mt19937_64& rng, RandomOptionsLimits limits = {}) {
  Options o;
  auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
  auto integer = [&](std::int64_t lo, std::int64_t hi) {
    // One draw in ten returns an end of the range, which an even spread would rarely hit.
    if (chance(10)) return chance(50) ? lo : hi;
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
  };
  auto real = [&](double lo, double hi) {
    // Even draws stay within a million either side of zero, so a huge range cannot overflow the
    // distribution.
    double a = std::max(lo, -1e6), b = std::min(hi, 1e6);
    double v = chance(10) ? (chance(50) ? lo : hi) : std::uniform_real_distribution<double>(a, b)(rng);
    // Scales by a power of two from -20 to 19, to vary the magnitude.
    if (chance(20)) v = std::ldexp(v, static_cast<int>(rng() % 40) - 20);
    v = SixDigits(std::clamp(v, lo, hi));
    // Rounding can step over a bound: with hi 0.1234567 the text gives 0.123457, so lo is used
    // instead.
    return v >= lo && v <= hi ? v : lo;
  };
  for (const OptionField& field : OptionFields::All()) {
    switch (field.type) {
      case OptionType::Flag:
        o.*field.flag = chance(50);
        break;
      case OptionType::Real:
        field.SetReal(o, real(field.realLow, field.realHigh));
        break;
      case OptionType::FreeReal:
        o.*field.real = limits.ligaturesAsFlag ? (chance(50) ? 1.0 : 0.0) : real(-1e6, 1e6);
        break;
      case OptionType::Int:
      case OptionType::Byte:
        field.SetInteger(o, integer(field.intLow, field.intHigh));
        break;
      case OptionType::Unsigned:
        field.SetInteger(o, integer(field.intLow, std::min(field.intHigh, limits.unsignedMax)));
        break;
      case OptionType::PageRange: {
        PageRangeProps& p = o.*field.range;
        p.UseHeader = chance(50);
        p.UseFooter = chance(50);
        p.ShowFirstHeader = chance(50);
        p.ShowLastFooter = chance(50);
        // The positions are drawn independently, so the header may lie past the footer, a pair
        // that Load's band check can refuse.
        p.HeaderPos = static_cast<std::int32_t>(integer(-100000, 100000));
        p.FooterPos = static_cast<std::int32_t>(integer(-100000, 100000));
        // Load refuses a shift above 200.
        p.ShiftEvenPages = static_cast<std::int32_t>(integer(INT32_MIN, 200));
        p.SplitMode = static_cast<std::int32_t>(integer(0, 2));
        p.NumOfSpacesToCutTokens = static_cast<std::int32_t>(integer(0, 2));
        break;
      }
    }
  }
  return o;
}

}  // namespace Velmora::Tolk::Testing
