#pragma once
// Small PDF files written by hand for the benchmarks: the objects numbered from 1 in the order
// they are added, then a classic cross-reference table and the trailer. Beside them, a file
// kept in the temporary folder while its holder lives, a command run once per iteration, and
// the first page of a file opened through the document layer.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "pdf/dal/document.h"
#include "pdf/dal/page.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

namespace Velmora::Benchmarks {

class PdfWriter {
 public:
  // `version` goes into the header line, as in "%PDF-1.7".
  explicit PdfWriter(const char* version = "1.7") : out_(std::string("%PDF-") + version + "\n") {}

  // Appends `body` as the next object; its number.
  int Add(const std::string& body) {
    offsets_.push_back(out_.size());
    const int number = static_cast<int>(offsets_.size());
    out_ += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    return number;
  }

  // The whole file: the objects, their table and a trailer naming object `root` the catalog.
  // Called once: the text moves out of the writer.
  std::string Finish(int root = 1) {
    const std::size_t xref = out_.size();
    const std::string size = std::to_string(offsets_.size() + 1);
    out_ += "xref\n0 " + size + "\n0000000000 65535 f \n";
    char line[32];
    for (const std::size_t offset : offsets_) {
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
      out_ += line;
    }
    out_ += "trailer\n<< /Size " + size + " /Root " + std::to_string(root) + " 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    return std::move(out_);
  }

 private:
  std::string out_;
  std::vector<std::size_t> offsets_;
};

// The file of `objects`, numbered from 1, with object 1 the catalog.
inline std::string PdfOf(const std::vector<std::string>& objects, const char* version = "1.7") {
  PdfWriter writer(version);
  for (const std::string& body : objects) writer.Add(body);
  return writer.Finish();
}

// A US letter page of `count` text fields F0, F1, … in rows of 20, each merged with its widget
// and holding its number as value. Objects: 1 catalog, 2 page tree, 3 page, 4 form, then the
// fields.
inline std::string PdfOfTextFields(int count) {
  PdfWriter pdf;
  std::string refs;
  for (int i = 0; i < count; ++i) refs += std::to_string(5 + i) + " 0 R ";
  pdf.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + refs + "] >>");
  pdf.Add("<< /Fields [" + refs + "] /DA (/Helv 0 Tf 0 g) >>");
  for (int i = 0; i < count; ++i) {
    const int x = (i % 20) * 30;
    const int y = (i / 20) * 15;
    pdf.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (F" + std::to_string(i) + ") /P 3 0 R /Rect [" +
            std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 28) + " " +
            std::to_string(y + 13) + "] /V (" + std::to_string(i) + ") >>");
  }
  return pdf.Finish();
}

// One US letter page of `count` links, each tagged by a Link structure element of its own
// (as tagged exports of long indexes come): the links carry a StructParent and a URI, the
// elements are the kids of one Document element and mark their links through an object
// reference, and the parent tree lists them. Objects: 1 catalog, 2 page tree, 3 page, 4
// structure tree root, 5 Document element, 6 parent tree, 7 content, then the links and the
// elements.
inline std::string PdfOfTaggedLinks(int count) {
  PdfWriter pdf;
  const int firstLink = 8, firstElement = firstLink + count;
  std::string annots, kids, nums;
  for (int i = 0; i < count; ++i) {
    annots += std::to_string(firstLink + i) + " 0 R ";
    kids += std::to_string(firstElement + i) + " 0 R ";
    nums += std::to_string(i) + " " + std::to_string(firstElement + i) + " 0 R ";
  }
  pdf.Add("<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R /MarkInfo << /Marked true >> >>");
  pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R /Annots [" + annots + "] >>");
  pdf.Add("<< /Type /StructTreeRoot /K 5 0 R /ParentTree 6 0 R /ParentTreeNextKey " + std::to_string(count) +
          " >>");
  pdf.Add("<< /Type /StructElem /S /Document /P 4 0 R /K [" + kids + "] >>");
  pdf.Add("<< /Nums [" + nums + "] >>");
  const std::string content = "BT /F1 12 Tf 72 720 Td (Index) Tj ET";
  pdf.Add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  for (int i = 0; i < count; ++i) {
    const int x = 10 + (i % 128) * 4, y = 10 + (i / 128) * 3;
    pdf.Add("<< /Type /Annot /Subtype /Link /Rect [" + std::to_string(x) + " " + std::to_string(y) + " " +
            std::to_string(x + 3) + " " + std::to_string(y + 2) + "] /Border [0 0 0] /StructParent " +
            std::to_string(i) + " /A << /S /URI /URI (https://example.org/" + std::to_string(i) + ") >> >>");
  }
  for (int i = 0; i < count; ++i)
    pdf.Add("<< /Type /StructElem /S /Link /P 5 0 R /Pg 3 0 R /K << /Type /OBJR /Obj " +
            std::to_string(firstLink + i) + " 0 R >> >>");
  return pdf.Finish();
}

// A file of US letter pages, one a content stream, whose text shows in the standard Type 1 font
// `baseFont` as /F1.
inline std::string PdfOfLetterPages(const std::vector<std::string>& contents, const std::string& baseFont) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /" + baseFont + " >>"};
  std::string kids;
  for (const std::string& content : contents) {
    const int page = static_cast<int>(objects.size()) + 1;
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + std::to_string(page + 1) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    kids += std::to_string(page) + " 0 R ";
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>";
  return PdfOf(objects);
}

// `text` written to `name` in the temporary folder, removed when the holder goes.
class TempFile {
 public:
  TempFile(const std::string& name, const std::string& text)
      : path_(std::filesystem::temp_directory_path() / name) {
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~TempFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The document layer started on a private temporary folder, with `bytes` written there as
// `name`; the layer stops and the folder goes with the holder. A failure aborts the benchmark.
class LibraryWithFile {
 public:
  LibraryWithFile(const std::string& tag, const std::string& name, const std::string& bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / (tag + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    if (!Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, folder_.string() + "/", nullptr, 1, 3, 6, false).IsEmpty())
      std::abort();
    file_ = (folder_ / name).string();
    std::ofstream(file_, std::ios::binary) << bytes;
  }
  ~LibraryWithFile() {
    Mosk::DAL::UnInitialize();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  LibraryWithFile(const LibraryWithFile&) = delete;
  LibraryWithFile& operator=(const LibraryWithFile&) = delete;

  const std::string& File() const { return file_; }

 private:
  std::filesystem::path folder_;
  std::string file_;
};

// Runs the shell `command` once per iteration; the first failure ends the benchmark with an error.
inline void RunCommand(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
  }
}

// Starts the document layer, opens `path` and runs `body(state, page)` over its first page once
// per iteration; a library error ends the benchmark with its text.
template <class Body>
void OverFirstPage(benchmark::State& state, const std::filesystem::path& path, Body body) {
  namespace DAL = Mosk::DAL;
  const std::string temp = std::filesystem::temp_directory_path().string() + "/";
  if (!DAL::Initialize({QUARLIN_DATA_DIR}, temp, nullptr, 1, 3, 6, false).IsEmpty()) {
    state.SkipWithError("start-up failed");
    return;
  }
  {
    DAL::Document document(std::make_shared<Mosk::IO::File>(path.string(), false, true), nullptr,
                           DAL::DocumentOptions{});
    const DAL::PageHandle page = document.GetPages().at(0);
    for (auto _ : state) try {
        body(state, *page);
      } catch (const Mosk::Error& e) {
        state.SkipWithError(e.ToString().c_str());
        break;
      }
  }
  DAL::UnInitialize();
}

// The same with the file opened anew, untimed, before every iteration: for bodies whose first
// run fills caches of the document that later runs would only read.
template <class Body>
void OverFreshFirstPage(benchmark::State& state, const std::filesystem::path& path, Body body) {
  namespace DAL = Mosk::DAL;
  const std::string temp = std::filesystem::temp_directory_path().string() + "/";
  if (!DAL::Initialize({QUARLIN_DATA_DIR}, temp, nullptr, 1, 3, 6, false).IsEmpty()) {
    state.SkipWithError("start-up failed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto document = std::make_unique<DAL::Document>(
        std::make_shared<Mosk::IO::File>(path.string(), false, true), nullptr, DAL::DocumentOptions{});
    const DAL::PageHandle page = document->GetPages().at(0);
    state.ResumeTiming();
    try {
      body(state, *page);
    } catch (const Mosk::Error& e) {
      state.SkipWithError(e.ToString().c_str());
      break;
    }
    state.PauseTiming();
    document.reset();
    state.ResumeTiming();
  }
  DAL::UnInitialize();
}

}  // namespace Velmora::Benchmarks
