// The predefined CMaps of the data folder that the set-up makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pdf/fonts/cidtounicodecmap.h"
#include "pdf/fonts/encodingcmap.h"
#include "tests/pdf/fonts/cmaptestutil.h"

namespace Velmora::Mosk::DAL::Helpers {
namespace {

using QuarlinTest::Bytes;
using QuarlinTest::View;
namespace fs = std::filesystem;

class PredefinedCMapsTest : public QuarlinTest::CMapLibraryTest {};

// Loads each listed name with the class that suits its contents, found by searching the file's
// text: "beginbf" matches both beginbfchar and beginbfrange.
TEST_F(PredefinedCMapsTest, EveryListedCMapIsInTheFolderAndLoads) {
  if (!HaveDataFolder()) GTEST_SKIP() << "no data folder in the build tree";
  std::size_t count = 0;
  for (const std::string_view name : GetPredefinedCMapNames()) {
    const fs::path file = fs::path(QUARLIN_DATA_DIR) / "CMaps" / std::string(name);
    ASSERT_TRUE(fs::exists(file)) << name;
    const std::string text = Velmora::Testing::ReadFile(file);
    // Maps to Unicode carry bf sections; encodings carry cid sections.
    const bool toUnicode = text.find("beginbf") != std::string::npos;
    // Caught for each name, so that one CMap failing to load is reported by name and the others
    // are still tried.
    try {
      if (toUnicode) {
        NewCMap<CIDToUnicodeCMap>()->LoadStandard(name);
      } else {
        auto cmap = NewCMap<EncodingCMap>();
        cmap->LoadStandard(name);
        EXPECT_FALSE(cmap->GetRegistry().empty()) << name;
      }
    } catch (const Error& e) {
      ADD_FAILURE() << name << ": " << e.ToString();
    }
    ++count;
  }
  EXPECT_EQ(count, GetPredefinedCMapNames().size());
}

TEST_F(PredefinedCMapsTest, ShiftJisHiraganaA) {
  if (!HaveDataFolder()) GTEST_SKIP() << "no data folder in the build tree";
  auto encoding = NewCMap<EncodingCMap>();
  encoding->LoadStandard("90ms-RKSJ-H");
  std::int32_t length = 0;
  std::uint32_t cid = 0;
  // The bytes 82 A0 are one Shift-JIS character and 41 is the next. A length of 2 shows that only
  // the first code was consumed.
  encoding->CharCode2CID(View(Bytes({0x82, 0xA0, 0x41})), length, cid);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(encoding->GetOrdering(), "Japan1");
  auto unicode = NewCMap<CIDToUnicodeCMap>();
  unicode->LoadStandard("Adobe", "Japan1");
  WString text;
  unicode->CID2Unicode(cid, text);
  EXPECT_EQ(ToU16String(text), u"\u3042");
  // And back: the first CID defined for the character maps to it again.
  std::int32_t units = 0, back = 0;
  // Compared by character and not by CID, because several CIDs may stand for one character and the
  // way back need not return the same one.
  unicode->Unicode2CID(u"\u3042", units, back);
  unicode->CID2Unicode(static_cast<std::uint32_t>(back), text);
  EXPECT_EQ(ToU16String(text), u"\u3042");
  String code;
  encoding->CID2CharCode(cid, code);
  EXPECT_EQ(code, Bytes({0x82, 0xA0}));
  // The vertical form builds on the horizontal one through usecmap.
  auto vertical = NewCMap<EncodingCMap>();
  vertical->LoadStandard("90ms-RKSJ-V");
  EXPECT_FALSE(vertical->IsHorizontal());
  EXPECT_NE(vertical->GetUseCMap(), nullptr);
  std::uint32_t vcid = 0;
  // The vertical CMap must give this character the horizontal form's CID.
  vertical->CharCode2CID(View(Bytes({0x82, 0xA0})), length, vcid);
  EXPECT_EQ(vcid, cid);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Helpers
