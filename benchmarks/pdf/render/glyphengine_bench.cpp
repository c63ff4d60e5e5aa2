// The glyph engine and AGG's glyph cache over it: what a glyph costs when its outline is
// prepared (a new position: the signature carries the glyph's position, so every position
// of a page is a miss) and when the cache finds it again (the same position).
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <memory>

#include "pdf/fonts/freetype.h"
#include "pdf/render/glyphengine.h"

namespace {

using Velmora::Mosk::DAL::Rendering::GlyphCacheHolder;
using Velmora::Mosk::DAL::Rendering::GlyphEngine;
namespace FreeType = Velmora::Mosk::FreeType;

const char* const kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

struct Setup {
  FreeType::LibraryPtr library = std::make_shared<FreeType::Library>();
  FreeType::FacePtr face = std::make_shared<FreeType::Face>(kSans, library);
  unsigned letters[26] = {};
  Setup() {
    for (int i = 0; i < 26; ++i) letters[i] = FT_Get_Char_Index(face->GetHandle(), 'a' + i);
  }
};

// A line of 26 letters at 12 pixels, each at its own position, a fresh line each run.
void BM_GlyphPreparedAtNewPositions(benchmark::State& state) {
  if (!std::ifstream(kSans)) {
    state.SkipWithError("Liberation Sans missing");
    return;
  }
  Setup setup;
  GlyphEngine engine;
  GlyphCacheHolder cache(engine);
  engine.SetFace(setup.face);
  engine.SetSize(12.0);
  double y = 0;
  for (auto _ : state) {
    y += 14.0;
    for (int i = 0; i < 26; ++i) {
      engine.SetMatrix(agg::trans_affine(0.5, 0, 0, 0.5, 7.0 * i, y));
      benchmark::DoNotOptimize(cache.Glyph(setup.letters[i]));
    }
  }
  state.SetItemsProcessed(state.iterations() * 26);
}
BENCHMARK(BM_GlyphPreparedAtNewPositions);

// The same 26 letters at the same positions: cache hits after the first run.
void BM_GlyphFoundInCache(benchmark::State& state) {
  if (!std::ifstream(kSans)) {
    state.SkipWithError("Liberation Sans missing");
    return;
  }
  Setup setup;
  GlyphEngine engine;
  GlyphCacheHolder cache(engine);
  engine.SetFace(setup.face);
  engine.SetSize(12.0);
  for (auto _ : state) {
    for (int i = 0; i < 26; ++i) {
      engine.SetMatrix(agg::trans_affine(0.5, 0, 0, 0.5, 7.0 * i, 100.0));
      benchmark::DoNotOptimize(cache.Glyph(setup.letters[i]));
    }
  }
  state.SetItemsProcessed(state.iterations() * 26);
}
BENCHMARK(BM_GlyphFoundInCache);

}  // namespace
