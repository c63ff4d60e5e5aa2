#pragma once
// The writer benchmarks' input: the document layer (and, when asked, the engine's file system)
// started on a private temporary folder and a PDF there joined by qpdf from pages of the
// generated layout fixtures. The spreadsheet writers take their pages in turn from the
// spreadsheet fixtures (the numeric grid, text and numbers, dates and two tables). The layer
// stops and the folder goes with the holder; a failure aborts the benchmark. Beside them, a large
// worksheet model for the spreadsheet file writers on their own.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "benchmarks/engine/layout/layoutbench.h"
#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/filesystem.h"
#include "engine/base/startup.h"
#include "engine/writers/document/pagesteps.h"
#include "engine/writers/document/pdf2document.h"
#include "engine/writers/spreadsheet/cminiexcel.h"
#include "pdf/library/startup.h"

namespace Velmora::Benchmarks {

// The engine starts once per process, while its samples live until the process ends: the first
// sample that needs it starts it on its own temporary folder, the last one gone stops it (static
// samples go in reverse order, so the first one, whose folder the engine uses, goes last).
inline int& EngineSampleUsers() {
  static int users = 0;
  return users;
}
inline void AcquireEngine(const std::filesystem::path& temporaryFolder) {
  if (EngineSampleUsers()++ > 0) return;
  Tolk::Error error;
  Tolk::Initialize(error, {std::filesystem::path(QUARLIN_DATA_DIR).u16string()}, temporaryFolder.u16string(), nullptr);
  if (!error.IsEmpty()) std::abort();
}
inline void ReleaseEngine() {
  if (--EngineSampleUsers() > 0) return;
  Tolk::Error error;
  Tolk::UnInitialize(error);
}

// The layout benchmarks' generated Writer document of `count` pages, with the PDF library and the
// engine started on its folder (the engine's resource folder holds the writers' templates).
class WriterPagesSample {
 public:
  WriterPagesSample(const std::string& tag, int count) : pages_(tag.c_str(), count) {
    folder_ = std::filesystem::path(pages_.Path()).parent_path();
    if (!Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, folder_.string() + "/", nullptr, 1, 3, 6, false).IsEmpty())
      std::abort();
    AcquireEngine(folder_);
  }
  ~WriterPagesSample() {
    ReleaseEngine();
    Mosk::DAL::UnInitialize();
  }
  WriterPagesSample(const WriterPagesSample&) = delete;
  WriterPagesSample& operator=(const WriterPagesSample&) = delete;
  const std::string& Path() const { return pages_.Path(); }
  std::filesystem::path Folder() const { return folder_; }

 private:
  Tolk::Benchmarks::WriterPages pages_;
  std::filesystem::path folder_;
};

class JoinedPagesSample {
 public:
  using PagesOf = std::pair<std::string, std::string>;

  // `tag` names the temporary folder, as in "tolk-csvbench"; each of `pages` is a fixture of the
  // test data's layout folder and its qpdf page range, as in {"single-column-1.pdf", "1"}.
  // `fileSystem` starts the engine's file system as well.
  JoinedPagesSample(const std::string& tag, const std::vector<PagesOf>& pages, bool fileSystem)
      : fileSystem_(fileSystem) {
    std::string pattern = (std::filesystem::temp_directory_path() / (tag + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    const Mosk::Error started =
        Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, folder_.string() + "/", nullptr, 1, 3, 6, false);
    if (!started.IsEmpty()) std::abort();
    if (fileSystem_) AcquireEngine(folder_);
    const std::string data = std::string(QUARLIN_TEST_DATA_DIR) + "/layout/";
    std::string command = "qpdf --empty --pages";
    for (const auto& [file, range] : pages) command += " '" + data + file + "' " + range;
    command += " -- '" + Path() + "'";
    if (std::system(command.c_str()) != 0) std::abort();
  }
  ~JoinedPagesSample() {
    if (fileSystem_) ReleaseEngine();
    Mosk::DAL::UnInitialize();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  JoinedPagesSample(const JoinedPagesSample&) = delete;
  JoinedPagesSample& operator=(const JoinedPagesSample&) = delete;

  // The joined PDF.
  std::string Path() const { return (folder_ / "pages.pdf").string(); }
  const std::filesystem::path& Folder() const { return folder_; }
  // `name` in the folder, removed if an earlier run left it.
  std::string Output(const std::string& name) const {
    const std::filesystem::path out = folder_ / name;
    std::filesystem::remove(out);
    return out.string();
  }
  // The folder `name` in the folder, made afresh.
  std::filesystem::path OutputFolder(const std::string& name) const {
    const std::filesystem::path out = folder_ / name;
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    return out;
  }

 private:
  std::filesystem::path folder_;
  bool fileSystem_;
};

// `count` times the page range `range` of the layout fixture `file`, in the form
// JoinedPagesSample takes.
inline std::vector<JoinedPagesSample::PagesOf> RepeatedPages(const std::string& file, const std::string& range,
                                                             int count) {
  return std::vector<JoinedPagesSample::PagesOf>(static_cast<std::size_t>(count), {file, range});
}

// Fills `model` with 10,000 rows of 10 cells: texts, numbers in a few formats, fonts of
// `fontSizes` heights from `smallestFont` (twentieths of a point) up in steps of 20, and a few
// colours.
inline void FillSheetModel(Tolk::CMiniExcel& model, std::int32_t smallestFont, std::uint32_t fontSizes) {
  using Tolk::CMiniExcel;
  model.tableLimit = 5000;
  const char* formats[] = {"0", "0.00", "#,##0", "$#,##0.00", "0.0%"};
  for (std::uint32_t r = 0; r < 10000; ++r) {
    for (std::uint32_t c = 0; c < 10; ++c) {
      CMiniExcel::Cell& cell = model.GetCell(r, c);
      if (c % 3 == 0) {
        cell.type = CMiniExcel::kText;
        cell.text = u"Item " + std::u16string(1, static_cast<char16_t>(u'A' + r % 26));
      } else {
        cell.type = CMiniExcel::kNumber;
        cell.value = r * 10.0 + c + 0.25;
        model.SetCellFormat(r, c, formats[(r + c) % 5]);
      }
      model.SetCellFont(r, c, c % 2 ? "Arial" : "Times New Roman",
                        smallestFont + 20 * static_cast<std::int32_t>(r % fontSizes), 0, (r % 4) * 0x3F0000u);
    }
  }
}

// `count` Writer pages, the three single-column layout fixtures in turn.
inline std::vector<JoinedPagesSample::PagesOf> WriterPagesInTurn(int count) {
  std::vector<JoinedPagesSample::PagesOf> list;
  for (int i = 0; i < count; ++i) list.emplace_back("single-column-" + std::to_string(i % 3 + 1) + ".pdf", "1");
  return list;
}

// One conversion of `document` into the RTF file `out` with `steps` in place of the page steps
// (the earlier ones back afterwards); `out` is removed before and after. A conversion error is
// printed and aborts the benchmark.
inline void ConvertWithPageSteps(Tolk::Document& document, const Tolk::PageSteps& steps, const std::string& out) {
  Tolk::PageSteps previous = Tolk::SetPageSteps(steps);
  std::filesystem::remove(out);
  try {
    Tolk::PDF2Document(&document, 0, std::filesystem::path(out).u16string(), nullptr);
  } catch (const Tolk::Error& e) {
    std::fprintf(stderr, "%s\n", e.ToString().c_str());
    std::abort();
  }
  Tolk::SetPageSteps(std::move(previous));
  std::filesystem::remove(out);
}

class SheetPagesSample : public JoinedPagesSample {
 public:
  // `pages` pages, the four spreadsheet fixtures in turn.
  SheetPagesSample(const std::string& tag, int pages) : JoinedPagesSample(tag, SheetPages(pages), false) {}

 private:
  static std::vector<PagesOf> SheetPages(int pages) {
    const char* sheets[] = {"sheet-numeric-grid", "sheet-text-numbers", "sheet-dates", "sheet-two-tables"};
    std::vector<PagesOf> list;
    for (int i = 0; i < pages; ++i) list.emplace_back(std::string(sheets[i % 4]) + ".pdf", "1");
    return list;
  }
};

}  // namespace Velmora::Benchmarks
