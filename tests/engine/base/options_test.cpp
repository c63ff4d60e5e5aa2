/*
 * Checks Options in memory: its defaults, copying and equality, the range checks in its setters,
 * and the OptionFields table that describes options by key and type. The tests lean on equality,
 * since comparing with a fresh or earlier Options shows whether a reset or a refused setter left
 * something changed. The table test feeds default values back through the table's own setters,
 * which ties the defaults to the accepted ranges. The tests share no state.
 */
#include "engine/base/options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/base/error.h"
#include "engine/base/optionfields.h"

namespace base_options_test {
using namespace Velmora::Tolk;

TEST(TolkOptions, DefaultsAnd70Defaults) {
  Options fresh;
  Options changed;
  changed.SetOCRMode(3);
  changed.SetUnicodeExpandLigatures(0.5);
  // The page-range getter hands out a mutable reference, so this write goes around the setters;
  // SetDefaults has to restore nested values as well.
  changed.GetDefPageRangePropForPage().HeaderPos = 99;
  changed.SetDefaults();
  EXPECT_EQ(changed, fresh);
  EXPECT_EQ(fresh.GetDefPageRangePropForDocument(), PageRangeProps(true));
  EXPECT_EQ(fresh.GetDefPageRangePropForPage(), PageRangeProps(false));
  EXPECT_FALSE(fresh.GetShowLastFooter());  // the option, not the page-range setting
  EXPECT_TRUE(fresh.GetDefPageRangePropForDocument().ShowLastFooter);

  Options old;
  old.SetDefaults_7_0();
  EXPECT_EQ(old.GetPageMargins(), 2);
  EXPECT_EQ(old.GetBackgroundImageSPI(), 92u);
  // Putting back just these two values must give full equality, so the 7.0 defaults differ from
  // the current ones only in page margins (2 against 1) and background SPI (92 against 150).
  old.SetPageMargins(1);
  old.SetBackgroundImageSPI(150);
  EXPECT_EQ(old, fresh);

  Options copy(changed);
  copy.SetTransitionX(-4.25);
  Options assigned;
  assigned = copy;
  EXPECT_EQ(assigned, copy);
  EXPECT_EQ(assigned.GetTransitionX(), -4.25);
}

TEST(TolkOptions, SettersCheckTheirRanges) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // An accepted row must use a value other than the default, because the loop also checks that the
  // object changed. Some limits are probed from both sides: 72 passes as a left margin and 72.0001
  // does not. Infinity is not refused everywhere: SetDX1Basic rejects it,
  // SetUnicodeExpandLigatures takes it.
  struct Row {
    const char* setter;  // null: accepted
    std::function<void(Options&)> set;
  } rows[] = {
      {"Velmora::Tolk::Options::SetOCRMode", [](Options& o) { o.SetOCRMode(0); }},
      {"Velmora::Tolk::Options::SetOCRMode", [](Options& o) { o.SetOCRMode(4); }},
      {nullptr, [](Options& o) { o.SetOCRMode(3); }},
      {nullptr, [](Options& o) { o.SetLeftMargin(72); }},
      {"Velmora::Tolk::Options::SetLeftMargin", [](Options& o) { o.SetLeftMargin(72.0001); }},
      {nullptr, [](Options& o) { o.SetDX1Basic(-1e300); }},
      {"Velmora::Tolk::Options::SetDX1Basic", [=](Options& o) { o.SetDX1Basic(inf); }},
      {"Velmora::Tolk::Options::SetDX1Basic", [=](Options& o) { o.SetDX1Basic(-inf); }},
      {"Velmora::Tolk::Options::SetDX1Basic", [=](Options& o) { o.SetDX1Basic(nan); }},
      {"Velmora::Tolk::Options::SetMinVertShift", [=](Options& o) { o.SetMinVertShift(inf); }},
      {"Velmora::Tolk::Options::SetMinVertShift", [](Options& o) { o.SetMinVertShift(-0.001); }},
      {"Velmora::Tolk::Options::SetTransitionY", [=](Options& o) { o.SetTransitionY(nan); }},
      {"Velmora::Tolk::Options::SetNumOfPagesToUseDiskBuf",
       [](Options& o) { o.SetNumOfPagesToUseDiskBuf(0); }},
      {nullptr, [](Options& o) { o.SetNumOfPagesToCleanTokVHLines(4294967295u); }},
      {nullptr, [](Options& o) { o.SetNumOfRowsBetweenPagesExcel(0); }},
      {nullptr, [](Options& o) { o.SetNumOfRowsBetweenPagesExcel(1048576); }},
      {"Velmora::Tolk::Options::SetNumOfRowsBetweenPagesExcel",
       [](Options& o) { o.SetNumOfRowsBetweenPagesExcel(1048577); }},
      {"Velmora::Tolk::Options::SetImageQuality", [](Options& o) { o.SetImageQuality(0); }},
      {"Velmora::Tolk::Options::SetScalingForFontExpandUpLimit",
       [](Options& o) { o.SetScalingForFontExpandUpLimit(99); }},
      {nullptr, [](Options& o) { o.SetScalingForFontExpandUpLimit(200); }},
      {"Velmora::Tolk::Options::SetBackgroundImageSPI", [](Options& o) { o.SetBackgroundImageSPI(1201); }},
      {nullptr, [=](Options& o) { o.SetUnicodeExpandLigatures(inf); }},
      {nullptr, [](Options& o) { o.SetUnrecgnCharsAsImage(false); }},
  };
  for (const Row& row : rows) {
    // A new object per row keeps a value accepted in one row out of the next comparison.
    Options o;
    const Options before = o;
    try {
      row.set(o);
      EXPECT_EQ(row.setter, nullptr) << "accepted, expected a refusal from " << row.setter;
      EXPECT_NE(o, before) << (&row - rows);
    } catch (const Error& e) {
      ASSERT_NE(row.setter, nullptr) << e.ToString();
      EXPECT_EQ(e.GetCount(), 1);
      EXPECT_EQ(e.GetCode(), ERR_OUT_OF_RANGE);
      EXPECT_STREQ(e.GetFunction(), row.setter);
      // A setter that throws must leave the object as it was.
      EXPECT_EQ(o, before) << row.setter;
    }
  }
}

TEST(TolkOptions, TableHasEveryKeyOnceInOrder) {
  const auto& fields = OptionFields::All();
  EXPECT_STREQ(fields.front().key, "NumFormatExcelBrackets");
  EXPECT_STREQ(fields[14].key, "DefPageRangePropForDocument");
  EXPECT_STREQ(fields[120].key, "Impove1TokRowPosExcel");
  EXPECT_STREQ(fields.back().key, "SeparateEqualSigns");
  for (const OptionField& field : fields) {
    // Comparing addresses also catches duplicates: two entries with one key would get the same
    // address from Find, and one of them would fail here.
    EXPECT_EQ(OptionFields::Find(field.wideKey), &field) << field.key;
    if (field.type == OptionType::Real) {
      Options o;
      EXPECT_NO_THROW(field.SetReal(o, o.*field.real)) << "default outside its range: " << field.key;
    }
    if (field.IsInteger()) {
      Options o;
      EXPECT_NO_THROW(field.SetInteger(o, field.GetInteger(o))) << "default outside its range: " << field.key;
    }
  }
  // Keys match by exact case, and a key that is not found gives null instead of an error.
  EXPECT_EQ(OptionFields::Find(u"forcespaces"), nullptr);
}
}  // namespace base_options_test
