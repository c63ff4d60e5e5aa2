// What the application benchmarks share: an offscreen widget application with the libraries
// started, and a generated 500-page PDF (the five pages of tests/data/kax/pages.pdf a hundred
// times, joined by qpdf), made once per process.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Kax/Options/optionsfrontend.h"
#include "Kax/application.h"
#include "pdf/library/startup.h"
#include "textlib/library.h"

namespace Velmora::Benchmarks {

// `copies` copies of the fixture tests/data/kax/`fixture` joined by qpdf into the temporary folder's
// `name`; its path, or an empty string when qpdf failed.
inline std::string KaxBenchJoinCopies(const std::string& fixture, int copies, const std::string& name) {
  const std::string source = std::string(QUARLIN_TEST_DATA_DIR) + "/kax/" + fixture;
  const std::string out = (std::filesystem::temp_directory_path() / name).string();
  std::string command = "qpdf --empty --pages";
  for (int i = 0; i < copies; ++i) command += " '" + source + "'";
  command += " -- '" + out + "'";
  if (std::system(command.c_str()) != 0) return std::string();
  return out;
}

// The path of the 500-page file, or an empty string when qpdf failed. The pages' actions need a
// GUI application and the opening benchmark's window a widget one; no screen is used.
inline const std::string& KaxBench500Pages() {
  static const std::string file = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "kax_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new Velmora::Kax::Application(argc, argv);
    if (!Velmora::Kax::OptionsFrontend::Exists()) Velmora::Kax::OptionsFrontend::Init();
    Velmora::Fenn::Initialize();
    Velmora::Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, "", nullptr, 1, 3, 6, false);
    return KaxBenchJoinCopies("pages.pdf", 100, "quarlin-bench-500.pdf");
  }();
  return file;
}

}  // namespace Velmora::Benchmarks
