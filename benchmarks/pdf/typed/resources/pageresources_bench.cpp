// Reading what a page needs before it is drawn: for every page of a large corpus file and
// of a generated 2,000-page file, the typed page (through its loader), its resource
// dictionary (Resources inherited through Parent, walked with a visited set) and the
// dictionaries of every font and image it names. Image data is never decoded: an image is
// built from its stored header. One run each; the times of pdffonts and pdfimages -list on
// the same file are given beside it as counters (in seconds), measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "benchmarks/common/benchpdf.h"
#include "pdf/io/file.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/document.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/typed/resources/streamxobjectimage.h"
#include "pdf/typed/resources/streamxobjectpostscript.h"
#include "pdf/typed/startup.h"

using namespace Velmora::Mosk;
namespace fs = std::filesystem;

namespace {

// The corpus file of the most pages (117).
const fs::path kLargeFile = fs::path(QUARLIN_CORPUS_DIR) / "samples/GeoTopo-komprimiert.pdf";

// 2,000 pages in page-tree nodes of 50 kids; the nodes hold the resources their pages
// inherit, every fifth page has resources of its own. Eight fonts and 40 small images are
// shared; each page names two fonts and one image.
std::string MakeFile(int pages) {
  std::vector<std::string> objects;  // object i + 1
  auto add = [&](std::string body) {
    objects.push_back(std::move(body));
    return static_cast<int>(objects.size());
  };
  const int catalog = add("");
  const int root = add("");
  std::vector<int> fonts, images;
  for (int i = 0; i < 8; ++i)
    fonts.push_back(add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  for (int i = 0; i < 40; ++i)
    images.push_back(add("<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 8 /Length 4 >>\nstream\n\x10\x20\x30\x40\nendstream"));
  auto resources = [&](int page) {
    return "<< /Font << /F1 " + std::to_string(fonts[page % 8]) + " 0 R /F2 " + std::to_string(fonts[(page + 3) % 8]) +
           " 0 R >> /XObject << /Im1 " + std::to_string(images[page % 40]) + " 0 R >> /ProcSet [ /PDF /Text /ImageB ] >>";
  };
  const std::string content = "BT /F1 12 Tf 72 720 Td (Page text) Tj /F2 10 Tf (more) Tj ET q 20 0 0 20 72 600 cm /Im1 Do Q";
  std::vector<int> nodes;
  std::string rootKids;
  for (int first = 0; first < pages; first += 50) {
    const int node = add("");
    nodes.push_back(node);
    rootKids += std::to_string(node) + " 0 R ";
    std::string kids;
    const int last = std::min(pages, first + 50);
    for (int p = first; p < last; ++p) {
      const int stream = add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
      const std::string own = p % 5 == 0 ? " /Resources " + resources(p) : "";
      const int page = add("<< /Type /Page /Parent " + std::to_string(node) + " 0 R /Contents " +
                           std::to_string(stream) + " 0 R" + own + " >>");
      kids += std::to_string(page) + " 0 R ";
    }
    objects[node - 1] = "<< /Type /Pages /Parent " + std::to_string(root) + " 0 R /Kids [ " + kids + "] /Count " +
                        std::to_string(last - first) + " /Resources " + resources(first + 1) + " >>";
  }
  objects[catalog - 1] = "<< /Type /Catalog /Pages " + std::to_string(root) + " 0 R >>";
  objects[root - 1] = "<< /Type /Pages /Kids [ " + rootKids + "] /Count " + std::to_string(pages) +
                      " /MediaBox [ 0 0 612 792 ] >>";
  return Velmora::Benchmarks::PdfOf(objects, "1.4");
}

COS::ObjectPtr Fetch(Sarn::Document& doc, const COS::ObjectPtr& value) {
  if (!value || !value->IsReference()) return value;
  COS::ObjectPtr target;
  return doc.GetCOSObject(value, target).IsEmpty() ? target : nullptr;
}

// The page references in page order, through Kids with a visited set.
void CollectPages(Sarn::Document& doc, const COS::ObjectPtr& node, std::set<std::int64_t>& seen,
                  std::vector<COS::ObjectPtr>& pages, int depth) {
  if (!node || !node->IsReference() || depth > 64 || !seen.insert(node->GetObjectNumber()).second) return;
  const COS::ObjectPtr value = Fetch(doc, node);
  if (!value || !value->IsDictionary()) return;
  const COS::ObjectPtr kids = Fetch(doc, value->GetDictionary().Get("Kids"));
  if (!kids || !kids->IsArray()) {
    pages.push_back(node);
    return;
  }
  for (const COS::ObjectPtr& kid : kids->GetArray()) CollectPages(doc, kid, seen, pages, depth + 1);
}

// The page's Resources, or the nearest ancestor's.
COS::ObjectPtr InheritedResources(Sarn::Document& doc, COS::ObjectPtr node) {
  std::set<std::int64_t> seen;
  while (node) {
    if (node->IsReference() && !seen.insert(node->GetObjectNumber()).second) return nullptr;
    node = Fetch(doc, node);
    if (!node || !node->IsDictionary()) return nullptr;
    if (COS::ObjectPtr resources = node->GetDictionary().Get("Resources")) return resources;
    node = node->GetDictionary().Get("Parent");
  }
  return nullptr;
}

// Reads every page's typed page, resources, fonts and image dictionaries; the number of
// fonts and images built.
std::int64_t ReadPages(const fs::path& path) {
  Sarn::Document doc(std::make_shared<IO::File>(path.string(), false, true), nullptr, nullptr, 10);
  const Sarn::Memory::SwapablePtrBase& root = doc.GetCatalogPtr();
  if (root.IsNull() || !root.IsIndirect()) return 0;
  COS::ObjectPtr catalog = Fetch(doc, COS::Object::NewReference(root.GetObjNum(), root.GetGenNum()));
  std::vector<COS::ObjectPtr> pages;
  std::set<std::int64_t> seen;
  if (catalog && catalog->IsDictionary()) CollectPages(doc, catalog->GetDictionary().Get("Pages"), seen, pages, 0);
  std::int64_t built = 0;
  for (const COS::ObjectPtr& reference : pages) {
    try {
      Sarn::SwapablePtr<Sarn::Dictionary_Page> page = Sarn::GetSwapablePtr<Sarn::Dictionary_Page>(&doc, reference);
      if (page.IsNotNull()) benchmark::DoNotOptimize(&*page);
      Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources =
          Sarn::GetSwapablePtr<Sarn::Dictionary_Resource>(&doc, InheritedResources(doc, reference));
      if (resources.IsNull()) continue;
      for (const auto& [name, font] : resources->Font) {
        if (font.IsNull()) continue;
        try {
          benchmark::DoNotOptimize(font->FontType);
          ++built;
        } catch (const Error&) {
        }
      }
      for (const auto& [name, image] : resources->XObject.First) {
        if (!image.IsIndirect()) continue;
        COS::ObjectPtr header;
        if (!doc.FetchHeader(COS::Object::NewReference(image.GetObjNum(), image.GetGenNum()), header).IsEmpty())
          continue;
        try {
          header->SetStreamData(String());
          Sarn::Stream_XObject_Image dictionary(&doc, header);
          benchmark::DoNotOptimize(dictionary.Width);
          ++built;
        } catch (const Error&) {
        }
      }
    } catch (const Error&) {
      // A damaged page is skipped, as a viewer would.
    }
  }
  return built;
}

double TimeCommand(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[65536];
    while (std::fread(buffer, 1, sizeof buffer, pipe) > 0) {
    }
    ::pclose(pipe);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Run(benchmark::State& state, const fs::path& path) {
  Sarn::Initialize();
  std::int64_t built = 0;
  for (auto _ : state) built = ReadPages(path);
  state.counters["fonts_and_images"] = static_cast<double>(built);
  state.counters["pdffonts_s"] = TimeCommand("pdffonts '" + path.string() + "'");
  state.counters["pdfimages_list_s"] = TimeCommand("pdfimages -list '" + path.string() + "'");
  Sarn::UnInitialize();
}

void BM_PageResourcesOfLargeCorpusFile(benchmark::State& state) {
  if (!fs::exists(kLargeFile)) {
    state.SkipWithError("corpus missing");
    return;
  }
  Run(state, kLargeFile);
}
BENCHMARK(BM_PageResourcesOfLargeCorpusFile)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageResourcesOf2000Pages(benchmark::State& state) {
  const fs::path path = fs::temp_directory_path() / ("quarlin-pageresources-" + std::to_string(::getpid()) + ".pdf");
  {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
      state.SkipWithError("cannot write the generated file");
      return;
    }
    const std::string bytes = MakeFile(2000);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
  Run(state, path);
  fs::remove(path);
}
BENCHMARK(BM_PageResourcesOf2000Pages)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
