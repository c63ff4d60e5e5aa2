// The application's test program: the QApplication exists before the first case runs, so the
// cases drive real widgets on the X server CTest starts for them (tests/cmake/xvfbrun.sh).
#include <gtest/gtest.h>

#include "Kax/CustomExcelConversion/ceccalllog.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/application.h"
#include "tests/Kax/documentkit.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the cases (done after each build, without an X server) needs no application.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // The log and the settings of the whole run go to one scratch folder, whatever test logs first.
  Velmora::Kax::Testing::KaxUseScratchDataHome();
  Velmora::Kax::Application application(argc, argv);
  // The settings every part of the program reads exist for the whole run.
  Velmora::Kax::OptionsFrontend::Init();
  // The custom spreadsheet controllers' step logs, which the program itself does not keep.
  Velmora::Kax::CECCallLog::SetEnabled(true);
  return RUN_ALL_TESTS();
}
