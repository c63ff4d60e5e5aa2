// Vector shapes: WriteShapes over 10,000 segments (chains of five) as RTF shapes, VML runs and
// DXF entities, and the two shape sorts over 20,000 and 200,000 segments, one after the other
// and in one walk (their time should grow as n log n). Peers on the same input: ghostscript
// writing the segments from a PostScript file into a PDF (vector in, vector out; its start-up
// included) and GNU sort ordering the segments' tops with a stable numeric sort.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/common/benchpage.h"
#include "engine/base/error.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/draw.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/document/graphics/shapeorder.h"
#include "engine/writers/document/pagesteps.h"
#include "engine/writers/document/pdf2document.h"

namespace {

namespace Tolk = Velmora::Tolk;

constexpr int kShapesBenchSegments = 10000;

// n segments on a letter page in walk order: chains of five joined segments, a new order and
// colour per chain, scattered over the page.
std::shared_ptr<std::list<Tolk::Shape>> ShapesBenchList(int n) {
  auto list = std::make_shared<std::list<Tolk::Shape>>();
  std::int32_t x = 0, y = 0;
  for (int i = 0; i < n; ++i) {
    Tolk::Shape s;
    if (i % 5 == 0) {
      x = 400 + static_cast<std::int32_t>((std::int64_t{i} * 7919) % 11000);
      y = 400 + static_cast<std::int32_t>((std::int64_t{i} * 104729) % 15000);
    }
    s.x0 = x;
    s.y0 = y;
    x += 40 + i % 7;
    y += (i % 2) ? 30 : -20;
    s.x1 = x;
    s.y1 = y;
    s.width = 12700;
    s.order = i / 5;
    s.colour = static_cast<std::uint32_t>((i / 5) * 2654435761u) & 0xffffff;
    list->push_front(s);
  }
  return list;
}

void ShapesBenchInsideConversion(const std::function<void(Tolk::PDF2Document&)>& timed) {
  Velmora::Benchmarks::BlankPageDocument document;
  Velmora::Benchmarks::InsideBlankPageConversion(document, timed, "tolk-shapesbench");
}

// 0 RTF, 1 DOCX, 2 DXF with true colours.
void BM_WriteShapes(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  ShapesBenchInsideConversion([&](Tolk::PDF2Document& writer) {
    std::size_t bytes = 0;
    for (auto _ : state) {
      state.PauseTiming();
      auto list = ShapesBenchList(kShapesBenchSegments);
      Tolk::PDF2Document::ShapeCursor cursor(list, std::prev(list->end()));
      std::string docx;
      std::int32_t handle = 1;
      writer.rtfBody.Clear();
      state.ResumeTiming();
      writer.WriteShapes(cursor, -1, kind == 2 ? &handle : nullptr, true, -1, kind == 1, &docx, -1, nullptr);
      bytes = kind == 1 ? docx.size() : static_cast<std::size_t>(writer.rtfBody.Size());
    }
    state.counters["segments_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kShapesBenchSegments, benchmark::Counter::kIsRate);
    state.counters["bytes"] = static_cast<double>(bytes);
  });
}
BENCHMARK(BM_WriteShapes)->Arg(0)->Arg(1)->Arg(2)->ArgName("rtf0_docx1_dxf2")->Unit(benchmark::kMillisecond);

// The two sorts in turn (walk 0), and in one walk as the writer runs them (walk 1).
void BM_ShapeSorts(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool oneWalk = state.range(1) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto list = ShapesBenchList(n);
    Tolk::ShapeListCursor cursor(list, std::prev(list->end()));
    std::vector<Tolk::Page::ShapeBand> bands;
    state.ResumeTiming();
    if (oneWalk) {
      Tolk::SortShapesIntoBands(cursor, bands);
    } else {
      Tolk::SortShapesByYMin(cursor);
      Tolk::SeparateAndSortShapesByZord(cursor, bands);
    }
    benchmark::DoNotOptimize(bands.size());
  }
  state.counters["segments_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShapeSorts)
    ->ArgsProduct({{20000, 200000}, {0, 1}})
    ->ArgNames({"segments", "walk"})
    ->Unit(benchmark::kMillisecond);

std::filesystem::path ShapesBenchFolder() {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tolk-shapesbench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  return folder;
}

// The same segments as PostScript strokes, written to a PDF by ghostscript.
void BM_PeerGhostscriptSegments(benchmark::State& state) {
  const std::filesystem::path folder = ShapesBenchFolder();
  {
    std::ofstream ps(folder / "segments.ps");
    ps << "%!PS\n<< /PageSize [612 792] >> setpagedevice\n1 setlinewidth\n";
    auto list = ShapesBenchList(kShapesBenchSegments);
    for (auto it = list->rbegin(); it != list->rend(); ++it) {
      ps << it->x0 / 20.0 << ' ' << 792 - it->y0 / 20.0 << " moveto " << it->x1 / 20.0 << ' ' << 792 - it->y1 / 20.0
         << " lineto stroke\n";
    }
    ps << "showpage\n";
  }
  const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile='" +
                              (folder / "segments.pdf").string() + "' '" + (folder / "segments.ps").string() +
                              "' >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("gs failed");
  }
  state.counters["segments_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kShapesBenchSegments, benchmark::Counter::kIsRate);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PeerGhostscriptSegments)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The segments' tops in walk order, sorted stably by number.
void BM_PeerSortTops(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::filesystem::path folder = ShapesBenchFolder();
  {
    std::ofstream tops(folder / "tops.txt");
    auto list = ShapesBenchList(n);
    for (auto it = list->rbegin(); it != list->rend(); ++it) tops << std::min(it->y0, it->y1) << ' ' << it->order << '\n';
  }
  const std::string command =
      "LC_ALL=C sort -s -n -k1,1 '" + (folder / "tops.txt").string() + "' >/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("sort failed");
  }
  state.counters["segments_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PeerSortTops)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
