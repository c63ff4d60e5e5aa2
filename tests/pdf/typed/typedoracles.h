#pragma once
// What the typed layer's file checks share on one file: the store opened once for all of
// them, qpdf's JSON views of the file and pdfinfo's reading of it (information, pages
// and boxes), each run once per file and build through the oracle cache, so that checks
// comparing different parts of them read the same output.
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/error.h"
#include "pdf/io/file.h"
#include "pdf/typed/document.h"
#include "pdf/typed/startup.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/corpus/oraclecache.h"
#include "tests/pdf/typed/qpdfjsonoracle.h"

namespace Velmora::Mosk::Sarn::Testing {

// The password a file of the kit's folders needs: the AES variants of the fixtures take "u".
inline std::string FixturePassword(const std::filesystem::path& path) {
  const std::string stem = path.stem().string();
  return stem.size() > 4 && stem.compare(stem.size() - 4, 4, "-aes") == 0 ? "u" : "";
}

// The position of the file among the PDF files of its folder in name order, from 0: the
// checks that read every Nth file of a large folder pick by it.
inline std::size_t PositionInFolder(const Velmora::Testing::CorpusFile& file) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(file.Path().parent_path())) {
    if (entry.is_regular_file() && entry.path().extension() == ".pdf") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return static_cast<std::size_t>(std::find(files.begin(), files.end(), file.Path()) - files.begin());
}

// qpdf's JSON view of a file (no stream data): with `pages`, the keys "pages" and "qpdf",
// else "qpdf" alone. The two differ beyond the key: to list the pages qpdf repairs the page
// tree (its objects then show the repair) and warns where the view of the objects alone is
// clean, and the whole view (every key, QpdfJson in qpdfjsonoracle.h) fails on files where
// both succeed, so the checks share these two and not that one. `status` gets qpdf's exit
// code (3 when it warned).
inline std::string QpdfJsonViewCommand(const std::filesystem::path& path, const std::string& password, bool pages) {
  return "qpdf" + QpdfPasswordOption(password) + " --json=2" + (pages ? " --json-key=pages" : "") +
         " --json-key=qpdf " + Velmora::Testing::ShellQuote(path);
}

inline std::string QpdfJsonView(const Velmora::Testing::CorpusFile& file, const std::string& password, bool pages,
                            int* status = nullptr) {
  return Velmora::Testing::CachedOracle(file, QpdfJsonViewCommand(file.Path(), password, pages), {"qpdf"}, status);
}

inline std::string QpdfJsonView(const std::filesystem::path& path, const std::string& password, bool pages,
                            int* status = nullptr) {
  return Velmora::Testing::CachedOracle({QpdfJsonViewCommand(path, password, pages), {path}, {"qpdf"}}, status);
}

// `qpdf --check` of a file: its exit code, 0 when qpdf finds nothing to repair.
inline int QpdfCheck(const Velmora::Testing::CorpusFile& file, const std::string& password) {
  int status = -1;
  Velmora::Testing::CachedOracle(
      file, "qpdf" + QpdfPasswordOption(password) + " --check " + Velmora::Testing::ShellQuote(file.Path()),
      {"qpdf"}, &status);
  return status;
}

// pdfinfo's reading of a file in one run: the information texts in UTF-8 with dates in ISO
// form, the page count, and every page's boxes and rotation.
inline std::string PdfInfoCommand(const std::filesystem::path& path, const std::string& password) {
  using Velmora::Testing::ShellQuote;
  return "pdfinfo -box -f 1 -l 1000000 -enc UTF-8 -isodates" +
         (password.empty() ? std::string() : " -upw " + ShellQuote(password)) + " " + ShellQuote(path);
}

inline std::string PdfInfo(const Velmora::Testing::CorpusFile& file, const std::string& password,
                           int* status = nullptr) {
  return Velmora::Testing::CachedOracle(file, PdfInfoCommand(file.Path(), password), {"pdfinfo"}, status);
}

// The folder the typed layer's checks start the layer with, which lasts as long as the test
// program: the store below (and the round-trip kit's file) keep the layer started past the
// check that started it, so the folder it was started with must outlive that check.
inline const std::string& LayerFolder() {
  static const std::string folder = [] {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "quarlin-typedstore";
    std::filesystem::create_directories(path);
    return path.string() + "/";
  }();
  return folder;
}

// The file opened as a store once for every check of it that reads it with `password`
// (nullptr when it does not open). The store holds its own start of the typed layer, so
// that the checks' fixtures may start and stop the layer around it.
inline Document* SharedStore(const Velmora::Testing::CorpusFile& file, const std::string& password) {
  struct Opened {
    bool started = false;
    std::unique_ptr<Document> store;
    Opened(const std::filesystem::path& path, const std::string& password) {
      started = Initialize(LayerFolder()).IsEmpty();
      if (!started) return;
      std::shared_ptr<COS::SecurityHandler> handler;
      if (!password.empty()) handler = std::make_shared<COS::StandardSecurityHandler>(password.c_str());
      try {
        store = std::make_unique<Document>(std::make_shared<IO::File>(path.string(), false, true), handler,
                                           nullptr, 10);
      } catch (const Error&) {
        // damaged beyond repair, or encrypted with another password
      }
    }
    ~Opened() {
      store.reset();
      if (started) UnInitialize();
    }
  };
  return file
      .Shared<Opened>("typed-store:" + password,
                      [&] { return std::make_unique<Opened>(file.Path(), password); })
      .store.get();
}

}  // namespace Velmora::Mosk::Sarn::Testing
