#pragma once
// The spreadsheet writer benchmarks' input: the document layer started on a private temporary
// folder and a PDF there of `pages` pages taken in turn from the generated spreadsheet fixtures
// (the numeric grid, text and numbers, dates and two tables), joined by qpdf. The layer stops
// and the folder goes with the holder; a failure aborts the benchmark.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "pdf/library/startup.h"

namespace Velmora::Benchmarks {

class SheetPagesSample {
 public:
  // `tag` names the temporary folder, as in "tolk-csvbench".
  SheetPagesSample(const std::string& tag, int pages) {
    std::string pattern = (std::filesystem::temp_directory_path() / (tag + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    const Mosk::Error started =
        Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, folder_.string() + "/", nullptr, 1, 3, 6, false);
    if (!started.IsEmpty()) std::abort();
    const std::string data = std::string(QUARLIN_TEST_DATA_DIR) + "/layout/";
    const char* sheets[] = {"sheet-numeric-grid", "sheet-text-numbers", "sheet-dates", "sheet-two-tables"};
    std::string command = "qpdf --empty --pages";
    for (int i = 0; i < pages; ++i) command += " '" + data + sheets[i % 4] + ".pdf' 1";
    command += " -- '" + Path() + "'";
    if (std::system(command.c_str()) != 0) std::abort();
  }
  ~SheetPagesSample() {
    Mosk::DAL::UnInitialize();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  SheetPagesSample(const SheetPagesSample&) = delete;
  SheetPagesSample& operator=(const SheetPagesSample&) = delete;

  // The joined PDF.
  std::string Path() const { return (folder_ / "sheets.pdf").string(); }
  // `name` in the folder, removed if an earlier run left it.
  std::string Output(const char* name) const {
    const std::filesystem::path out = folder_ / name;
    std::filesystem::remove(out);
    return out.string();
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace Velmora::Benchmarks
