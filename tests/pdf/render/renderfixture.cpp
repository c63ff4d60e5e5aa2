/*
 * Turns one PDF page, or a bare list of operators, into an 8-bit raster through the library's
 * renderer. A RenderDocument starts the library, holds the core open and stops the library when it
 * goes; its Render joins the page's content, parses it and passes it to Draw. RenderContent parses
 * text and goes on through RenderOperators to the same Draw, so all these paths share one set of
 * size and scale rules. Draw lets errors pass; RenderDocument::Render turns a library Error into
 * an empty raster and a problem text.
 */
#include "tests/pdf/render/renderfixture.h"

#include <cmath>
#include <set>
#include <vector>

#include "pdf/content/operators.h"
#include "pdf/core/core.h"
#include "pdf/core/pagetree.h"
#include "pdf/error.h"
#include "pdf/io/file.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/library/startup.h"
#include "pdf/render/pixarray.h"
#include "pdf/render/renderer.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/stream.h"
#include "tests/common/scratchfolder.h"

namespace Velmora::Testing {
namespace {

using namespace Mosk;
using PagePtr = Sarn::SwapablePtr<Sarn::Dictionary_Page>;

// Walks the page tree afresh on each call. The vector counts from 0 while callers count pages from
// 1, so page n is element n - 1.
std::vector<PagePtr> Pages(const std::shared_ptr<DAL::Core>& core) {
  std::vector<PagePtr> pages;
  DAL::CollectPageObjs(core->GetCatalog()->Pages, pages);
  return pages;
}

// Draw sizes the buffer with this count and tells the pixel array the format and profile below, so
// the three must agree for a kind: gray is 1 byte with format 20, RGB 3 bytes with 30, CMYK 4
// bytes with 40.
int Channels(RasterKind kind) { return kind == RasterKind::Gray ? 1 : kind == RasterKind::Rgb ? 3 : 4; }
std::int32_t Format(RasterKind kind) { return kind == RasterKind::Gray ? 20 : kind == RasterKind::Rgb ? 30 : 40; }
std::int32_t Profile(RasterKind kind) { return kind == RasterKind::Gray ? 1 : kind == RasterKind::Rgb ? 3 : 6; }

// Draws `operators` over the page box x1..x2, y1..y2 into a new raster.
Raster Draw(const std::shared_ptr<DAL::Core>& core, Sarn::Content::Operators& operators,
            const Sarn::SwapablePtr<Sarn::Dictionary_Resource>& resources, const double (&box)[4], double dpi,
            RasterKind kind, int rotation, const DAL::Rendering::RenderOptions& options, SkipReport* skipped) {
  // A partly covered pixel counts as a whole one: 595 points at 150 dpi are 1239.58 pixels, so
  // 1240. The tiny subtraction keeps a product that floating point leaves a hair above a whole
  // number from adding a column or row.
  const int w = static_cast<int>(std::ceil((box[1] - box[0]) * dpi / 72 - 1e-9));
  const int h = static_cast<int>(std::ceil((box[3] - box[2]) * dpi / 72 - 1e-9));
  // w and h stay those of the upright page, from which the page area below is computed; a quarter
  // turn swaps only the raster's sides.
  const bool quarter = rotation % 180 != 0;
  Raster raster;
  raster.Width = quarter ? h : w;
  raster.Height = quarter ? w : h;
  raster.Channels = Channels(kind);
  raster.Pixels.assign(static_cast<std::size_t>(raster.Width) * raster.Height * raster.Channels, 0);
  // The renderer writes straight into the raster's memory, so Pixels must not be resized before
  // Render has returned.
  DAL::Rendering::PixArray pixels(raster.Pixels.data(), raster.Width, raster.Height, Format(kind), Profile(kind),
                                  {}, nullptr, nullptr, 0);
  // The page area reaches the pixel edges to the right and below, so the scale is exactly
  // dpi / 72 with the box's top-left corner on a pixel corner (as pdftoppm places it).
  const double page[4] = {box[0], box[0] + w * 72 / dpi, box[3] - h * 72 / dpi, box[3]};
  DAL::Rendering::Renderer renderer(&operators, options, core, resources);
  renderer.Render(pixels, page, box, rotation, 2, nullptr, 0);
  // Not reached when Render throws; the caller's report then keeps what it held.
  if (skipped != nullptr) *skipped = {renderer.SkippedObjects, renderer.FirstSkippedError()};
  return raster;
}

}  // namespace

RenderDocument::RenderDocument(const std::filesystem::path& pdf) {
  static ScratchFolder* scratch = new ScratchFolder();  // one for the process: the library keeps its path
  const Error e = DAL::Initialize({QUARLIN_DATA_DIR}, scratch->Slash(), nullptr, 1, 3, 6, false);
  if (!e.IsEmpty()) {
    problem_ = e.ToString();
    return;
  }
  // An Error while opening leaves core_ null and its text in problem_, so callers check Opened()
  // instead of catching.
  try {
    auto stream = std::make_shared<IO::File>(pdf.string(), false, true);
    core_ = std::make_shared<DAL::Core>(stream, nullptr, DAL::DocumentOptions{});
  } catch (const Error& error) {
    problem_ = error.ToString();
  }
}

std::filesystem::path RenderDocument::Fixture(const std::string& name) {
  return std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "render" / "vectors" / name;
}

RenderDocument::~RenderDocument() {
  // The core was opened in the started library, so it is let go before the library stops. This
  // drops only our share: copies taken from GetCore() have to be released earlier.
  core_.reset();
  DAL::UnInitialize();
}

ResourcesPtr RenderDocument::PageResources(int page) {
  if (!core_) return nullptr;
  const std::vector<PagePtr> pages = Pages(core_);
  // Must come before the index is formed, since page 0 would turn into a huge unsigned index.
  if (page < 1 || page > static_cast<int>(pages.size())) return nullptr;
  return pages[static_cast<std::size_t>(page - 1)]->Resources;
}

int RenderDocument::PageCount() { return core_ ? static_cast<int>(Pages(core_).size()) : 0; }

Raster RenderDocument::Render(int page, double dpi, RasterKind kind, int rotation,
                              const DAL::Rendering::RenderOptions& options) {
  if (!core_) return {};
  // Cleared first, so that a failing render does not show the report of the one before.
  skipped_ = {};
  try {
    const std::vector<PagePtr> pages = Pages(core_);
    if (page < 1 || page > static_cast<int>(pages.size())) {
      problem_ = "no page " + std::to_string(page);
      return {};
    }
    const PagePtr& p = pages[static_cast<std::size_t>(page - 1)];
    String content;
    if (p->Contents_Stream.IsNotNull()) content = p->Contents_Stream->Data;
    if (p->Contents_Array.IsNotNull())
      for (const auto& part : *p->Contents_Array) {
        if (part.IsNull()) continue;
        content += part->Data;
        // Keeps the last token of one part apart from the first of the next: "1" followed by "0 m"
        // would otherwise read as "10 m".
        content += '\n';
      }
    Sarn::Content::Operators operators(COS::EncodingSettings{1, 100, 0, 0, 0}, 7);
    operators.Load(std::make_shared<IO::StringBuffer>(&content));
    const auto& box = p->MediaBox;
    const double area[4] = {box->LLx.ToDouble(), box->URx.ToDouble(), box->LLy.ToDouble(), box->URy.ToDouble()};
    return Draw(core_, operators, p->Resources, area, dpi, kind, rotation, options, &skipped_);
  } catch (const Error& error) {
    problem_ = error.ToString();
    return {};
  }
}

Raster RenderOperators(const std::shared_ptr<DAL::Core>& core, Sarn::Content::Operators& operators,
                       const ResourcesPtr& resources, int width, int height, RasterKind kind, int rotation,
                       const DAL::Rendering::RenderOptions& options, SkipReport* skipped) {
  // At 72 dpi a point is a pixel, so the upright raster is exactly width × height.
  const double area[4] = {0, static_cast<double>(width), 0, static_cast<double>(height)};
  return Draw(core, operators, resources, area, 72, kind, rotation, options, skipped);
}

Raster RenderContent(const std::shared_ptr<DAL::Core>& core, const std::string& content, int width, int height,
                     RasterKind kind, const ResourcesPtr& resources, int rotation,
                     const DAL::Rendering::RenderOptions& options, SkipReport* skipped) {
  String bytes(content.data(), content.size());
  Sarn::Content::Operators operators(COS::EncodingSettings{1, 100, 0, 0, 0}, 7);
  // The buffer is given the address of bytes, which stays alive until the rendering below is done.
  operators.Load(std::make_shared<IO::StringBuffer>(&bytes));
  return RenderOperators(core, operators, resources, width, height, kind, rotation, options, skipped);
}

}  // namespace Velmora::Testing
