/*
 * Starts the library on a scratch folder, builds a core straight from a read fixture without a
 * document around it, and checks its catalog, page tree and undo depth.
 */
#include "pdf/core/core.h"

#include <gtest/gtest.h>


#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "pdf/typed/dictionarycatalog.h"
#include "tests/common/scratchfolder.h"

namespace Velmora::Mosk::DAL {
namespace {

// A core opens the typed document and builds its font, function and colour services.
TEST(CoreSmokeTest, OpensTypedDocument) {
  Velmora::Testing::ScratchFolder scratch;
  const Error e = Initialize({QUARLIN_DATA_DIR}, scratch.Slash(), nullptr, 1, 3, 6, false);
  ASSERT_TRUE(e.IsEmpty()) << e.ToString();
  auto stream = std::make_shared<IO::File>(std::string(QUARLIN_SOURCE_DIR) + "/tests/fixtures/typed/xobjects.qdf",
                                           false, true);
  // A thrown Error becomes a test failure here, so UnInitialize below still runs, after the core
  // is gone.
  try {
    auto core = std::make_shared<Core>(stream, nullptr, DocumentOptions{});
    EXPECT_TRUE(core->GetCatalog().IsNotNull());
    EXPECT_TRUE(core->GetCatalog()->Pages.IsNotNull());
    // Ten undo steps are what default options give.
    EXPECT_EQ(core->GetUndoDepth(), 10);
  } catch (const Error& error) {
    ADD_FAILURE() << error.ToString();
  }
  UnInitialize();
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
