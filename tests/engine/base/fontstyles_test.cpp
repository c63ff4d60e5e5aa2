/*
 * Pins down how style words in a font name are recognised, removed, listed and joined. The table
 * covers removal from the name, and the second test covers the yes/no question and the style lists
 * behind it.
 */
#include "engine/base/fontstyles.h"

#include <gtest/gtest.h>

namespace Velmora::Tolk {
namespace {

TEST(FontStyles, NameWithoutStylesTable) {
  struct Case {
    const char* styles;
    const char* name;
    const char* expected;
  };
  // Removal looks at the run of styles at the end of the name and takes out those asked for, so
  // Bold leaves Arial Italic from Arial Bold Italic. Extra Bold is one style, which Bold alone
  // does not match.
  const Case cases[] = {
      {"Bold Italic", "Arial Bold Italic", "Arial"},
      {"Bold Italic", "Arial Bold", "Arial"},
      {"Bold Italic", "Arial Italic Bold", "Arial Italic"},
      {"Bold Italic", "Arial", "Arial"},
      {"Bold", "Arial Italic Bold", "Arial Italic"},
      {"Bold", "Arial Bold Italic", "Arial Italic"},
      {"Bold", "Arial Regular", "Arial Regular"},
      {"Regular", "Arial Regular", "Arial"},
      {"Bold", "Arial Bold  ", "Arial"},
      {"Bold", "Arial Extra Bold", "Arial Extra Bold"},
      {"Extra Bold", "Arial Extra Bold", "Arial"},
      {"", "Arial Bold", "Arial Bold"},
      {"Bold", "Bold", "Bold"},  // a style word alone is the name, not a style
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.styles) + " / " + c.name);
    EXPECT_EQ(GetFontNameWithoutStyles(c.styles, c.name), c.expected);
  }
}

TEST(FontStyles, HasStylesAndWordLists) {
  EXPECT_TRUE(FontNameHasStyles("Bold", "Arial Bold Italic"));
  EXPECT_FALSE(FontNameHasStyles("Bold", "Arial"));
  // Each style asked for must be present, whereas removal is content to find one of them.
  EXPECT_FALSE(FontNameHasStyles("Bold Italic", "Arial Italic"));
  EXPECT_FALSE(FontNameHasStyles("", "Arial Bold"));
  EXPECT_TRUE(FontNameHasStyles("bold", "Arial Bold"));  // names no style word at all
  EXPECT_FALSE(FontNameHasStyles("Bold", "Arial Extra Bold"));

  EXPECT_EQ(GetTrailingFontStyles("Arial Extra Bold"), FontStyleList{"Extra Bold"});
  // Styles are listed from the end of the name backwards, and JoinFontStyles reverses them again
  // into reading order.
  EXPECT_EQ(GetTrailingFontStyles("Arial Bold Italic"), (FontStyleList{"Italic", "Bold"}));
  EXPECT_EQ(GetTrailingFontStyles("Arial Italic Bold"), FontStyleList{"Bold"});
  // This search also matches inside a word: Bold is found in Boldface.
  EXPECT_EQ(FindFontStyles("Boldface Oblique"), (FontStyleList{"Oblique", "Bold"}));
  EXPECT_EQ(JoinFontStyles({"Italic", "Bold"}), "Bold Italic");
  EXPECT_EQ(JoinFontStyles({}), "");
}

}  // namespace
}  // namespace Velmora::Tolk
