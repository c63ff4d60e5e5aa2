/*
 * Keeps every conversion option as a typed member of one class whose members and accessors are
 * generated by expanding a single row table with different macros. The table is expanded twice
 * inside the class, first for the public accessors and then for the private members, and the macro
 * names are undefined in between so that they can be reused. Values come in through the defaults,
 * the setters or the loading functions; scalar setters with a range check first and store
 * afterwards. The pasted member name, the key with an underscore added, is what ties the separate
 * expansions together.
 */
#pragma once
// The conversion options: 137 scalar settings (94 flags, 27 reals, 16 integers) and two
// page-range defaults, each known by a fixed key. One table below drives the members, the
// getters and range-checked setters, the XML storage and the name-and-value list, always
// in the table's order. The stored key spellings are part of the file format and stay as
// they are ("Impove1TokRowPosExcel", "UnrecgnCharsAsImage").
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/base/pagerangeprops.h"
#include "engine/base/xml.h"

namespace Velmora::Tolk {

namespace OptionLimits {
// The largest finite double, so a row bounded by it on both sides, such as DX1Basic, refuses only
// infinities and NaN. The lower bound is written as its negative because
// numeric_limits<double>::min() is the smallest positive normal value, not the most negative one.
inline constexpr double kRealMax = std::numeric_limits<double>::max();
// As an upper bound this excludes nothing a std::uint32_t can hold. It still matters in
// OptionField::SetInteger, which takes a 64-bit value: 4294967295 is stored there, 4294967296 is
// refused.
inline constexpr std::uint32_t kUnsignedMax = std::numeric_limits<std::uint32_t>::max();
// The worksheet row limit: more blank rows between pages than a sheet holds is nonsense,
// and an options file must not be able to ask the spreadsheet writer for billions.
inline constexpr std::uint32_t kMaxRowsBetweenPages = 1048576;
}  // namespace OptionLimits

// Rows: FLAG(key, default, 7.0 default); REAL, INT, UINT, BYTE(key, default, 7.0 default,
// lowest, highest), both bounds included; FREEREAL(key, default, 7.0 default) stores any
// value; PAGERANGE(key, flags of the default PageRangeProps).
// clang-format off
#define VELMORA_TOLK_OPTIONS(FLAG, REAL, FREEREAL, INT, UINT, BYTE, PAGERANGE)                    \
  FLAG(NumFormatExcelBrackets, true, true)                                                         \
  FLAG(RotTokensToExcel, false, false)                                                             \
  FLAG(WordLineSpacingForFrames, false, false)                                                     \
  FLAG(KeepOrigFontNames, false, false)                                                            \
  REAL(DefaultConversionFactorDX, 125, 125, 30, 125)                                               \
  FLAG(ForceSpaces, true, true)                                                                    \
  FLAG(ForceSpacesForNumbers, false, false)                                                        \
  FLAG(ForceSpacesForOCR, true, true)                                                              \
  FLAG(SmallerSpaceGap, false, false)                                                              \
  FLAG(ShowInvalidUnicodeChars, false, false)                                                      \
  FLAG(InvalidUnicodeCharsFromOCR, false, false)                                                   \
  FLAG(EliminateRepeatedChars, true, true)                                                         \
  FLAG(EliminateRepeatedForExcelOnly, true, true)                                                  \
  FLAG(SplitBkgrImage, true, true)                                                                 \
  PAGERANGE(DefPageRangePropForDocument, true)                                                     \
  PAGERANGE(DefPageRangePropForPage, false)                                                        \
  FLAG(RotatedCharsToBkgrnd, false, false)                                                         \
  FLAG(UnrecgnCharsAsImage, true, true)                                                            \
  REAL(DX1Basic, 3.5, 3.5, -OptionLimits::kRealMax, OptionLimits::kRealMax)                        \
  REAL(TokenMinLength, 1, 1, 0.001, 1000)                                                          \
  REAL(ColParMinWidth, 97.2, 97.2, 0.01, OptionLimits::kRealMax)                                   \
  REAL(ColParMinWidthShifted, 3, 3, 0.01, OptionLimits::kRealMax)                                  \
  REAL(MinVertShift, 4, 4, 0, OptionLimits::kRealMax)                                              \
  REAL(FooterDistance, 20, 20, 0, OptionLimits::kRealMax)                                          \
  UINT(NumOfPagesToUseDiskBuf, 100, 100, 1, OptionLimits::kUnsignedMax)                            \
  UINT(NumOfPagesToCleanTokVHLines, 0, 0, 0, OptionLimits::kUnsignedMax)                           \
  FLAG(SortGlyphsInRowsAfterOCR, true, true)                                                       \
  FLAG(Landscape, true, true)                                                                      \
  FLAG(EliminateOverlapped, true, true)                                                            \
  FLAG(EliminateOverlappedLater, true, true)                                                       \
  FLAG(ShowOverlappedSameSize, false, false)                                                       \
  FLAG(HorLinesToUnderlined, true, true)                                                           \
  FLAG(ProcessHyperLinks, true, true)                                                              \
  FLAG(ProcessSubSupers, true, true)                                                               \
  FLAG(KeepFontScaleOnPage, true, true)                                                            \
  FLAG(UseHorGraphicLines, true, true)                                                             \
  REAL(HorGraphicLineMinLen, 200, 200, 0, OptionLimits::kRealMax)                                  \
  FLAG(UseVertGraphicLines, true, true)                                                            \
  REAL(VertGraphicLineMinLen, 200, 200, 0, OptionLimits::kRealMax)                                 \
  FLAG(UseFilledRect, false, false)                                                                \
  FLAG(UseZOrder, true, true)                                                                      \
  FLAG(UseClippingPath, true, true)                                                                \
  REAL(VectGrAccuracy, 0.01, 0.01, 0.000001, 1000000)                                              \
  FLAG(UseAutoRotation, true, true)                                                                \
  FLAG(UseFrenchAccent, true, true)                                                                \
  REAL(HeaderLineSpacing, 12, 12, -OptionLimits::kRealMax, OptionLimits::kRealMax)                 \
  FLAG(ShadingTilingOn, true, true)                                                                \
  FLAG(DotsAfterToken, true, true)                                                                 \
  FLAG(AdjustParWidth, false, false)                                                               \
  FLAG(BoldInRTF, true, true)                                                                      \
  FLAG(StrikeInRTF, true, true)                                                                    \
  FLAG(DeleteTokSections, true, true)                                                              \
  FLAG(ReverseArabicInRtfPPT, true, true)                                                          \
  FLAG(ReverseArabicInExcel, true, true)                                                           \
  FLAG(KeepEmptyHLRowsExcel, true, true)                                                           \
  BYTE(ScalingForFontExpandUpLimit, 150, 150, 100, 200)                                            \
  UINT(NumOfRowsForGlyphGap, 15, 15, 1, 200)                                                       \
  INT(OCRMode, 1, 1, 1, 3)                                                                         \
  UINT(OCRInputSPI, 300, 300, 75, 1200)                                                            \
  INT(FormConversionMethod1, 3, 3, 1, 3)                                                           \
  INT(FormConversionMethod2, 1, 1, 1, 3)                                                           \
  FLAG(ExcelSpacing, true, true)                                                                   \
  FLAG(ExcelFonts, true, true)                                                                     \
  FLAG(ExcelSingleWorksheet, true, true)                                                           \
  REAL(LeftMargin, 0, 0, 0, 72)                                                                    \
  REAL(RightMargin, 0, 0, 0, 72)                                                                   \
  REAL(TopMargin, 0, 0, 0, 72)                                                                     \
  REAL(BottomMargin, 0, 0, 0, 72)                                                                  \
  INT(PageMargins, 1, 2, 1, 3)                                                                     \
  FLAG(UseHorLine1, true, true)                                                                    \
  FLAG(Show1stHeader, true, true)                                                                  \
  FLAG(UseHorLine2, true, true)                                                                    \
  FLAG(ShowLastFooter, false, false)                                                               \
  REAL(MinFontSizeForOCR, 1, 1, 1, OptionLimits::kRealMax)                                         \
  FLAG(TrailMinusesExcel, false, false)                                                            \
  FLAG(KeepSeparateUSD, false, false)                                                              \
  FLAG(SmartVectGr, true, true)                                                                    \
  FLAG(ImagesToBkgrnd, true, true)                                                                 \
  FLAG(ImagesToHeaderFooter, true, true)                                                           \
  FLAG(DownsampleImages, true, true)                                                               \
  UINT(BackgroundImageSPI, 150, 92, 18, 1200)                                                      \
  BYTE(ImageQuality, 90, 90, 1, 100)                                                               \
  FLAG(OCRZoning, false, false)                                                                    \
  FLAG(LinesToRTF, false, false)                                                                   \
  FLAG(AnchorVGrToPar, false, false)                                                               \
  FLAG(AnchorGraphicsToPar, false, false)                                                          \
  FLAG(EuropNumbers, false, false)                                                                 \
  FLAG(DataAsTxt, true, true)                                                                      \
  FLAG(KeepHyphens, false, false)                                                                  \
  FLAG(ExcelTableUnfold, false, false)                                                             \
  FLAG(AddHeader, false, false)                                                                    \
  FLAG(AddFooter, false, false)                                                                    \
  FLAG(AutoHeader, false, false)                                                                   \
  FLAG(AutoFooter, false, false)                                                                   \
  FLAG(DrawHeadFootIfNoTokInside, false, false)                                                    \
  FLAG(DrawHeadFootOn1stPage, false, false)                                                        \
  FLAG(DifferentHeadersFooters, false, false)                                                      \
  UINT(KPagesToCalcHeadFoot, 6, 6, 2, 10)                                                          \
  REAL(HeaderSize, 36, 36, 0, OptionLimits::kRealMax)                                              \
  REAL(FooterSize, 36, 36, 0, OptionLimits::kRealMax)                                              \
  REAL(HeaderSizeTopLimit, 108, 108, 0, OptionLimits::kRealMax)                                    \
  REAL(FooterSizeTopLimit, 108, 108, 0, OptionLimits::kRealMax)                                    \
  REAL(MaxHeadFootFontSize, 20, 20, 1, OptionLimits::kRealMax)                                     \
  INT(LineFeeds, 1, 1, 1, 3)                                                                       \
  FLAG(MergeConsecLinesToPolyLine, false, false)                                                   \
  FLAG(ACADUnitsMM, true, true)                                                                    \
  REAL(ACADScale, 1, 1, 0.000001, OptionLimits::kRealMax)                                          \
  REAL(TransitionX, 0, 0, -OptionLimits::kRealMax, OptionLimits::kRealMax)                         \
  REAL(TransitionY, 0, 0, -OptionLimits::kRealMax, OptionLimits::kRealMax)                         \
  FLAG(ConvertImagePages, false, false)                                                            \
  FLAG(CalcVertLinesForOCR, true, true)                                                            \
  FLAG(ZeroWidthForACADLines, false, false)                                                        \
  FLAG(MSWordTables, true, true)                                                                   \
  FLAG(MSWordTablesExact, true, true)                                                              \
  FLAG(MSWordTablesExtended, true, true)                                                           \
  REAL(MSWordTableHLnLenMin, 10, 10, 5, 100)                                                       \
  REAL(FontRoundUpValueRTF, 0.15, 0.15, 0, 0.5)                                                    \
  FREEREAL(UnicodeExpandLigatures, 1, 1)                                                           \
  INT(Conv2TextFileEncoding, 3, 3, 1, 5)                                                           \
  INT(Conv2TextNewLineFormat, 1, 1, 1, 3)                                                          \
  FLAG(Impove1TokRowPosExcel, false, false)                                                        \
  FLAG(ColParToPlainText, false, false)                                                            \
  FLAG(NoGraphicsInRTF, false, false)                                                              \
  FLAG(NoColPars, false, false)                                                                    \
  FLAG(NoRightIndent, false, false)                                                                \
  FLAG(NoJustifyAlign, false, false)                                                               \
  FLAG(LFInEachParRow, false, false)                                                               \
  FLAG(LineBreaks, true, true)                                                                     \
  FLAG(TabsInParNew, true, true)                                                                   \
  FLAG(ExtraRowsExcel, false, false)                                                               \
  FLAG(EliminateEmptyRows, false, false)                                                           \
  FLAG(ExcelColumnsText, false, false)                                                             \
  FLAG(KeepAllSpaces, false, false)                                                                \
  FLAG(RemoveAllUnderscores, false, false)                                                         \
  FLAG(NoTables, false, false)                                                                     \
  UINT(NumOfRowsBetweenPagesExcel, 1, 1, 0, OptionLimits::kMaxRowsBetweenPages)                    \
  FLAG(NoWordAuto, false, false)                                                                   \
  FLAG(MakeMSPowerPointVisible, false, false)                                                      \
  FLAG(SeparateEqualSigns, true, true)
// clang-format on

class Options {
 public:
  // Every option at its default.
  Options();
  // Declaring the copy operations and the destructor leaves the class without move operations, so
  // passing a temporary or a std::move result copies as well.
  Options(const Options&) = default;
  // Replaces all options at once, member by member and without range checks, so it raises no
  // ERR_OUT_OF_RANGE of its own.
  Options& operator=(const Options&) = default;
  // Being virtual, it lets a derived object be deleted through an Options pointer. It also makes
  // the class not trivially copyable, so objects must be copied with the operations above and not
  // as raw bytes.
  virtual ~Options() = default;

  // Compares member by member in table order, the page ranges included. Doubles compare by value:
  // 0.0 equals -0.0, and an object holding NaN is not even equal to itself. The setter of
  // UnicodeExpandLigatures is the one that lets a NaN in, since the other real setters refuse it.
  bool operator==(const Options&) const = default;

  // Overwrites scalars and page ranges alike, so changes made earlier are lost. The values bypass
  // the setters, which means a default in the table has to lie within its own row's bounds;
  // nothing checks that at run time.
  void SetDefaults();
  // The defaults that files of version 7.0 assume (PageMargins 2, BackgroundImageSPI 92).
  void SetDefaults_7_0();

  // XML storage: an "Options" element under `node`, the root of a template-format document.
  bool Save(XML::Node node, bool all) const;
  // Reads the options of a current or 7.0 template-format root; false when it holds none.
  bool Load(XML::Node node);
  bool Load_7_0_CL(XML::Node node);
  bool Load_7_0_Server(XML::Node node);

  // The name-and-value form: every option, or with `all` clear only those that differ
  // from their defaults, as four parallel lists; a page-range default spreads over nine
  // entries named "<key>.<setting>".
  void SaveToList(std::vector<std::u16string>& names, std::vector<std::u16string>& values,
                  std::vector<bool>& enabled, std::vector<bool>& isDefault, bool all) const;
  // Sets one option from an entry of that list; on failure nothing changes.
  void Load(const std::u16string& name, const std::u16string& value);

  // Get<Key> and Set<Key> for every scalar option; the setters of the options with a range
  // refuse values outside it (and NaN) with ERR_OUT_OF_RANGE and keep the old value.
#define VELMORA_TOLK_FLAG(key, def, def70) \
  bool Get##key() const { return key##_; } \
  void Set##key(bool value) { key##_ = value; }
// CheckReal throws before the assignment is reached, which is how the old value survives: with
// bounds 0 and 72, SetLeftMargin(72) is stored and SetLeftMargin(80) leaves the margin as it was.
// The line number in the error is the one inside CheckReal, the same for every option, so the
// function name is what identifies the option. That name is a string literal and therefore
// outlives any error record pointing to it.
#define VELMORA_TOLK_REAL(key, def, def70, lo, hi)                \
  double Get##key() const { return key##_; }                      \
  void Set##key(double value) {                                   \
    CheckReal(value, lo, hi, "Velmora::Tolk::Options::Set" #key); \
    key##_ = value;                                               \
  }
// No check at all: infinities and NaN are stored as given. OptionField::SetReal treats such a row
// the same way.
#define VELMORA_TOLK_FREEREAL(key, def, def70) \
  double Get##key() const { return key##_; }   \
  void Set##key(double value) { key##_ = value; }
// Shared body of the three integer kinds, which differ only in `type`. The value is widened to 64
// bits for the check, so signed and unsigned bounds compare correctly. Code that starts from a
// wider number uses OptionField::SetInteger, which checks before it narrows.
#define VELMORA_TOLK_INTEGER(type, key, lo, hi)                      \
  type Get##key() const { return key##_; }                           \
  void Set##key(type value) {                                        \
    CheckInteger(value, lo, hi, "Velmora::Tolk::Options::Set" #key); \
    key##_ = value;                                                  \
  }
// The two defaults are dropped here because only the SetDefaults functions need them. OCRMode has
// bounds 1 and 3, so 3 is stored and 0 or 4 throws.
#define VELMORA_TOLK_INT(key, def, def70, lo, hi) VELMORA_TOLK_INTEGER(std::int32_t, key, lo, hi)
// A lower bound of 1, as in NumOfPagesToUseDiskBuf, makes 0 an error; where the lower bound is 0,
// as in NumOfRowsBetweenPagesExcel, 0 is a legal setting.
#define VELMORA_TOLK_UINT(key, def, def70, lo, hi) VELMORA_TOLK_INTEGER(std::uint32_t, key, lo, hi)
// The upper bound of a BYTE row must not exceed 255, or the member could not hold it; the two rows
// stop at 200 and 100. The getter returns a character type, so streaming it prints a character: 90
// comes out as "Z" unless it is converted to int.
#define VELMORA_TOLK_BYTE(key, def, def70, lo, hi) VELMORA_TOLK_INTEGER(std::uint8_t, key, lo, hi)
// There is no setter: callers change the settings in place through the reference, and Options does
// not see or check those changes. The reference is valid as long as the Options object, and
// SetDefaults assigns into the same member, so a held reference shows the reset values afterwards.
#define VELMORA_TOLK_PAGERANGE(key, flags)      \
  PageRangeProps& Get##key() { return key##_; } \
  const PageRangeProps& Get##key() const { return key##_; }
  // The macros are passed by position, in the order FLAG, REAL, FREEREAL, INT, UINT, BYTE,
  // PAGERANGE. The order must match the table's parameter list, since a swap would give rows the
  // wrong type or number of arguments.
  VELMORA_TOLK_OPTIONS(VELMORA_TOLK_FLAG, VELMORA_TOLK_REAL, VELMORA_TOLK_FREEREAL, VELMORA_TOLK_INT,
                       VELMORA_TOLK_UINT, VELMORA_TOLK_BYTE, VELMORA_TOLK_PAGERANGE)
#undef VELMORA_TOLK_FLAG
#undef VELMORA_TOLK_REAL
#undef VELMORA_TOLK_FREEREAL
#undef VELMORA_TOLK_INTEGER
#undef VELMORA_TOLK_INT
#undef VELMORA_TOLK_UINT
#undef VELMORA_TOLK_BYTE
#undef VELMORA_TOLK_PAGERANGE

  // Throw ERR_OUT_OF_RANGE under `function` unless lo <= value <= hi (NaN is refused).
  static void CheckReal(double value, double lo, double hi, const char* function);
  // Takes 64-bit arguments so that every std::int32_t, std::uint32_t and std::uint8_t fits without
  // change. It has to be public, like CheckReal, because OptionField calls both and is not a
  // friend.
  static void CheckInteger(std::int64_t value, std::int64_t lo, std::int64_t hi, const char* function);

 private:
  struct Field;
  // Lets OptionFields::All form pointers to the private members. Access is checked only where a
  // member is named, so OptionField can read and write through those pointers without being a
  // friend itself.
  friend struct OptionFields;
  void LoadCurrent(XML::Node options);
  bool Load_7_0(XML::Node params, bool client, const char* function);

// Scalars get no initialiser here; the constructor's call to SetDefaults gives them their first
// values. Any further constructor must do the same, or the members would be read uninitialised.
#define VELMORA_TOLK_MEMBER(type, key) type key##_;
// The defaults in the row are ignored in this expansion; SetDefaults takes them from its own.
#define VELMORA_TOLK_FLAG(key, def, def70) VELMORA_TOLK_MEMBER(bool, key)
// The bounds are not part of the member: they hold only because the setter and
// OptionField::SetReal check them before storing.
#define VELMORA_TOLK_REAL(key, def, def70, lo, hi) VELMORA_TOLK_MEMBER(double, key)
// The same storage as a REAL row, which is why one pointer, OptionField::real, serves both kinds
// and the entry's type has to tell them apart.
#define VELMORA_TOLK_FREEREAL(key, def, def70) VELMORA_TOLK_MEMBER(double, key)
// Must stay the type that OptionField::i32 points to, or the descriptor table no longer compiles.
#define VELMORA_TOLK_INT(key, def, def70, lo, hi) VELMORA_TOLK_MEMBER(std::int32_t, key)
// Tied in the same way to OptionField::u32.
#define VELMORA_TOLK_UINT(key, def, def70, lo, hi) VELMORA_TOLK_MEMBER(std::uint32_t, key)
// Tied to OptionField::u8; a wider type here would also need a new pointer there and new casts in
// SetInteger.
#define VELMORA_TOLK_BYTE(key, def, def70, lo, hi) VELMORA_TOLK_MEMBER(std::uint8_t, key)
// Unlike the scalars, these are built with their flag, true for DefPageRangePropForDocument and
// false for DefPageRangePropForPage, before the constructor body runs. SetDefaults then assigns a
// fresh object made from the same flag.
#define VELMORA_TOLK_PAGERANGE(key, flags) PageRangeProps key##_{flags};
  // Members are declared, and so initialised and compared, in table order. A new row therefore
  // gets its member, accessors, defaults and descriptor without further code, but the counts
  // checked in the static_assert and kOptionCount have to be raised by hand.
  VELMORA_TOLK_OPTIONS(VELMORA_TOLK_FLAG, VELMORA_TOLK_REAL, VELMORA_TOLK_FREEREAL, VELMORA_TOLK_INT,
                       VELMORA_TOLK_UINT, VELMORA_TOLK_BYTE, VELMORA_TOLK_PAGERANGE)
#undef VELMORA_TOLK_MEMBER
#undef VELMORA_TOLK_FLAG
#undef VELMORA_TOLK_REAL
#undef VELMORA_TOLK_FREEREAL
#undef VELMORA_TOLK_INT
#undef VELMORA_TOLK_UINT
#undef VELMORA_TOLK_BYTE
#undef VELMORA_TOLK_PAGERANGE
};

}  // namespace Velmora::Tolk
