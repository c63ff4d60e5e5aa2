#pragma once
// A date held in a PDF string. The PDF form "D:YYYYMMDDHHmmSSOHH'mm'" is read leniently:
// only the year is needed, a missing or unreadable part stops reading and keeps its
// default, an out-of-range part takes its default. A string that is not in that form is
// tried against a set of common written forms ("Mon Mar 05 10:30:00 2010",
// "03/05/2010 10:30:00", …). The date is always written back in the PDF form.
//
// Numbers are read without the process locale, and the calendar is the Gregorian one
// (1900 and 2100 have no 29 February, 2000 has).
#include <cstdint>
#include <string_view>

#include "pdf/typed/commonproperties.h"

namespace Velmora::Mosk::Sarn {

class Date : public CommonProperties {
 public:
  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::Date"; }

  // The value of both zone offsets when the date names no time zone.
  static constexpr std::int32_t kNoZone = 100;

  // 1900-01-01 00:00:00 without zone, not set.
  Date() noexcept : CommonProperties(kSwapNormal) {}
  // A value that is not a string is ERR_PDF_SYNTAX; so is a string that neither reader
  // accepts (from Fill).
  Date(ObjectStore* document, const COS::ObjectPtr& value);

  // Reads the string `value` as a PDF date, else as a written date. When neither reader
  // accepts it (or it is not a string) ERR_PDF_SYNTAX is thrown and the date is unchanged.
  void Fill(ObjectStore* document, const COS::ObjectPtr& value);

  // False, outputs untouched, for a date never read or set. Both offsets are kNoZone for
  // a date without zone; otherwise the minute offset carries the sign of the whole offset.
  bool Get(std::int32_t& year, std::int32_t& month, std::int32_t& day, std::int32_t& hour,
           std::int32_t& minute, std::int32_t& second, std::int32_t& zoneHour,
           std::int32_t& zoneMinute) const;

  // Validates and stores; false, nothing changed, when a part is out of range: year 0 to
  // 9999, a real calendar day, hour 0 to 23, minute and second 0 to 59, zone hour -23 to
  // 23 and zone minute -59 to 59 of one sign (a zero hour takes the minute's sign), or
  // both kNoZone for a date without zone.
  bool Set(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour, std::int32_t minute,
           std::int32_t second, std::int32_t zoneHour, std::int32_t zoneMinute);

  // "D:YYYYMMDDHHmmSS" followed by "Z" for a zero offset, by "+HH'mm'" or "-HH'mm'" for
  // another one and by nothing without zone. A date never set writes its defaults.
  COS::ObjectPtr SaveSerialize() const override;

  // A string beginning with "D:" or "d:". Written dates are read only where a date is
  // expected without a test: through a reference bound unchecked.
  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);

  bool IsSet() const noexcept { return set_; }

  // The parts of a date, as the readers produce them.
  struct Parts {
    std::int32_t year = 1900;
    std::int32_t month = 1;
    std::int32_t day = 1;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t zoneHour = kNoZone;
    std::int32_t zoneMinute = kNoZone;
  };
  // The readers: true with `parts` filled when they accept `text`; `parts` is then
  // complete (defaults where the text gave nothing).
  static bool ReadPdfDate(std::string_view text, Parts& parts);
  static bool ReadWrittenDate(std::string_view text, Parts& parts);

  // True when `day` exists in `month` of `year` in the Gregorian calendar.
  static bool IsCalendarDay(std::int32_t year, std::int32_t month, std::int32_t day) noexcept;

 private:
  void Store(const Parts& parts) noexcept;

  std::uint16_t year_ = 1900;
  std::uint8_t month_ = 1;
  std::uint8_t day_ = 1;
  std::uint8_t hour_ = 0;
  std::uint8_t minute_ = 0;
  std::uint8_t second_ = 0;
  std::int8_t zoneHour_ = kNoZone;
  std::int8_t zoneMinute_ = kNoZone;
  bool set_ = false;
};

}  // namespace Velmora::Mosk::Sarn
