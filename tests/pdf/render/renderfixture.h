#pragma once
// Renders a page of a PDF file with the library's renderer, the way the render tool does:
// the media box at a resolution, each side ceil(points × dpi / 72) pixels, rounding mode 2.
// Pages are found by a bounded walk of the page tree; the page's content streams are
// joined and parsed into one operator list.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "pdf/error.h"
#include "pdf/render/renderoptions.h"
#include "tests/pdf/render/rendertestkit.h"

#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::DAL {
class Core;
}
namespace Velmora::Mosk::Sarn {
class Dictionary_Resource;
}
namespace Velmora::Mosk::Sarn::Content {
class Operators;
}

namespace Velmora::Testing {

// What a rendering left out: the renderer's count of skipped objects and the error of the
// first operator it left out because it failed (empty when none did).
struct SkipReport {
  std::uint64_t Count = 0;
  Mosk::Error First;
};

using ResourcesPtr = Mosk::Sarn::SwapablePtr<Mosk::Sarn::Dictionary_Resource>;

// A document opened through the document core, with the library started for it.
class RenderDocument {
 public:
  // Starts the library (data folder of the build) and opens `pdf`; Opened() tells whether
  // it worked, and Problem() why not.
  explicit RenderDocument(const std::filesystem::path& pdf);
  // The path of a committed vector fixture.
  static std::filesystem::path Fixture(const std::string& name);
  ~RenderDocument();
  RenderDocument(const RenderDocument&) = delete;
  RenderDocument& operator=(const RenderDocument&) = delete;

  bool Opened() const { return core_ != nullptr; }
  const std::shared_ptr<Mosk::DAL::Core>& GetCore() const { return core_; }
  const std::string& Problem() const { return problem_; }
  // What the last Render left out.
  const SkipReport& Skipped() const { return skipped_; }
  int PageCount();

  // The resource dictionary of page `page` (from 1); null when there is none.
  ResourcesPtr PageResources(int page);

  // Page `page` (from 1) at `dpi` in gray, RGB or CMYK, turned by `rotation` degrees with
  // the page. An empty raster and Problem() set when it fails.
  Raster Render(int page, double dpi, RasterKind kind, int rotation = 0,
                const Mosk::DAL::Rendering::RenderOptions& options = {});

 private:
  std::string scratch_;
  std::shared_ptr<Mosk::DAL::Core> core_;
  std::string problem_;
  SkipReport skipped_;
};

// Renders an operator list with `resources` (may be null) on a page of `width` × `height`
// points at 72 dpi into a raster of `kind`, turned by `rotation`; the library must have
// been started. Errors of the renderer pass; `skipped`, when given, receives what the
// renderer left out.
Raster RenderOperators(const std::shared_ptr<Mosk::DAL::Core>& core, Mosk::Sarn::Content::Operators& operators,
                       const ResourcesPtr& resources, int width, int height, RasterKind kind, int rotation = 0,
                       const Mosk::DAL::Rendering::RenderOptions& options = {}, SkipReport* skipped = nullptr);
// The same for content text.
Raster RenderContent(const std::shared_ptr<Mosk::DAL::Core>& core, const std::string& content, int width,
                     int height, RasterKind kind, const ResourcesPtr& resources = nullptr, int rotation = 0,
                     const Mosk::DAL::Rendering::RenderOptions& options = {}, SkipReport* skipped = nullptr);

}  // namespace Velmora::Testing
