// A page of 1,000 text fields: the page's field list built once, and every field taken by its
// index. Each indexed call rebuilds the list (a walk of the whole form), so going through
// every index is quadratic in the fields. Beside them, pikepdf listing the same page's fields
// in Python: the form's tree walked once and each widget matched against the page's Annots.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "pdf/dal/document.h"
#include "pdf/dal/formfield.h"
#include "pdf/dal/page.h"
#include "pdf/dal/startup.h"
#include "pdf/io/file.h"

namespace {

namespace Mosk = Velmora::Mosk;
namespace DAL = Velmora::Mosk::DAL;

constexpr int kFields = 1000;

// Objects: 1 catalog, 2 page tree, 3 page, 4 form, then the fields, each merged with its widget.
std::string MakeFieldsFile() {
  std::string out = "%PDF-1.7\n";
  std::vector<std::size_t> offsets{0};
  const auto add = [&](const std::string& body) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size() - 1) + " 0 obj\n" + body + "\nendobj\n";
  };
  std::string refs;
  for (int i = 0; i < kFields; ++i) refs += std::to_string(5 + i) + " 0 R ";
  add("<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>");
  add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + refs + "] >>");
  add("<< /Fields [" + refs + "] /DA (/Helv 0 Tf 0 g) >>");
  for (int i = 0; i < kFields; ++i) {
    const int x = (i % 20) * 30;
    const int y = (i / 20) * 15;
    add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (F" + std::to_string(i) + ") /P 3 0 R /Rect [" +
        std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 28) + " " +
        std::to_string(y + 13) + "] /V (" + std::to_string(i) + ") >>");
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n";
  char line[32];
  for (std::size_t i = 1; i < offsets.size(); ++i) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[i]);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size()) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

struct FieldsFile {
  std::filesystem::path path;
  FieldsFile() {
    path = std::filesystem::temp_directory_path() / "quarlin-pageformfields-bench.pdf";
    const std::string text = MakeFieldsFile();
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
      std::fwrite(text.data(), 1, text.size(), out);
      std::fclose(out);
    }
  }
  ~FieldsFile() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

const std::filesystem::path& FieldsBenchFile() {
  static FieldsFile file;
  return file.path;
}

// Runs `body` over the first page of a freshly opened document once per iteration.
template <class Body>
void OverTheFieldsPage(benchmark::State& state, Body body) {
  const std::string temp = std::filesystem::temp_directory_path().string() + "/";
  if (!DAL::Initialize({QUARLIN_DATA_DIR}, temp, nullptr, 1, 3, 6, false).IsEmpty()) {
    state.SkipWithError("start-up failed");
    return;
  }
  {
    DAL::Document document(std::make_shared<Mosk::IO::File>(FieldsBenchFile().string(), false, true), nullptr,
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

void BM_GetPageFormFields(benchmark::State& state) {
  OverTheFieldsPage(state, [](benchmark::State& s, DAL::Page& page) {
    const auto list = page.GetPageFormFields();
    if (list.size() != kFields) s.SkipWithError("wrong count");
    benchmark::DoNotOptimize(list.data());
  });
  state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_GetPageFormFields)->Unit(benchmark::kMillisecond);

void BM_GetFormFieldEveryIndex(benchmark::State& state) {
  OverTheFieldsPage(state, [](benchmark::State&, DAL::Page& page) {
    for (std::uint32_t i = 0; i < kFields; ++i) benchmark::DoNotOptimize(page.GetFormField(i).get());
  });
  state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_GetFormFieldEveryIndex)->Unit(benchmark::kMillisecond);

// pikepdf: open, walk the form's tree for its widgets and keep those in the page's Annots.
void BM_PeerPikepdfPageFields(benchmark::State& state) {
  const std::filesystem::path script = std::filesystem::temp_directory_path() / "quarlin-pageformfields-peer.py";
  {
    const std::string program =
        "import pikepdf, sys\n"
        "pdf = pikepdf.open(sys.argv[1])\n"
        "on = {a.objgen for a in pdf.pages[0].obj.Annots}\n"
        "found = []\n"
        "def walk(n):\n"
        "    if n.get('/Subtype') == '/Widget':\n"
        "        found.append(n)\n"
        "    for k in n.get('/Kids', []):\n"
        "        walk(k)\n"
        "for f in pdf.Root.AcroForm.Fields:\n"
        "    walk(f)\n"
        "listed = [(str(w.T), str(w.FT)) for w in found if w.objgen in on]\n"
        "assert len(listed) == " +
        std::to_string(kFields) + "\n";
    std::FILE* out = std::fopen(script.c_str(), "wb");
    if (!out) {
      state.SkipWithError("cannot write the peer script");
      return;
    }
    std::fwrite(program.data(), 1, program.size(), out);
    std::fclose(out);
  }
  const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + FieldsBenchFile().string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
  }
  std::error_code ec;
  std::filesystem::remove(script, ec);
}
BENCHMARK(BM_PeerPikepdfPageFields)->Unit(benchmark::kMillisecond);

}  // namespace
