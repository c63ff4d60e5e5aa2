#pragma once
// The fonts the font tests install: a folder of fonts made with fonttools
// (maketestfonts.py) added to the system's through a private fontconfig configuration. The
// configuration must be in place before anything in the process starts fontconfig, so the
// font tests set it up while the program starts (fontenum_test.cpp), once per build tree.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/common/toolrunner.h"

namespace Velmora::Tolk::Testing {

inline std::filesystem::path TestFontFolder() {
  return std::filesystem::path(::Velmora::Testing::Paths::BuildTree()) / "test-fonts";
}

inline bool HaveTestFonts() {
  return std::filesystem::exists(TestFontFolder() / "qelvoprobe.ttc") &&
         std::filesystem::exists(TestFontFolder() / "qelvosymbolmap.ttf");
}

// Makes the fonts when the build tree has none yet (in a folder of this process's own, moved
// into place whole, so that test processes started together do not meet half-written files),
// writes the configuration and points FONTCONFIG_FILE at it.
inline bool InstallTestFonts() {
  namespace fs = std::filesystem;
  const fs::path folder = TestFontFolder();
  std::error_code error;
  if (!HaveTestFonts()) {
    const fs::path own = folder.string() + ".tmp" + std::to_string(::getpid());
    fs::remove_all(own, error);
    const std::string script =
        std::string(::Velmora::Testing::Paths::Source()) + "/tests/engine/input/maketestfonts.py";
    const std::string command = "/usr/bin/python3 " + ::Velmora::Testing::ShellQuote(script) + " " +
                                ::Velmora::Testing::ShellQuote(own) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) fs::rename(own, folder, error);
    fs::remove_all(own, error);
  }
  const fs::path config = folder.string() + ".conf";
  const std::string text =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
      "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n  <dir>" +
      folder.string() + "</dir>\n  <cachedir>" + folder.string() + "-cache</cachedir>\n</fontconfig>\n";
  if (!fs::exists(config)) {
    const fs::path own = config.string() + ".tmp" + std::to_string(::getpid());
    ::Velmora::Testing::WriteFile(own, text);
    fs::rename(own, config, error);
  }
  ::setenv("FONTCONFIG_FILE", config.c_str(), 1);
  return true;
}

}  // namespace Velmora::Tolk::Testing
