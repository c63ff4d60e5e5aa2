// Images, masks and forms drawn by the renderer from the fixtures of
// tests/fixtures/make_images_render.sh: img2pdf and tiff2pdf images placed at 100%, 37% and
// 25% against pdftoppm (with mutool as the yardstick), exact pixels at one sample a pixel,
// the reduction of strongly minified images, JPEG and JPEG 2000 images decoded at a reduced size, rotated wide images against the upright one
// turned, stencil and explicit masks, upright images fitted to whole pixels, hostile images
// and nested forms.
#include <gtest/gtest.h>

#include <cstdio>  // before jpeglib.h, which uses FILE

#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf/content/operator_image.h"
#include "pdf/content/operators.h"
#include "pdf/core/core.h"
#include "pdf/cos/filters/ccittfax.h"
#include "pdf/core/pagetree.h"
#include "pdf/io/file.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/library/startup.h"
#include "pdf/limits.h"
#include "pdf/memory.h"
#include "pdf/render/imagedraw.h"
#include "pdf/render/monitor.h"
#include "pdf/render/pixarray.h"
#include "pdf/render/renderer.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/stream.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/render/rendertestkit.h"

namespace Velmora::Mosk::DAL::Rendering {
namespace {

namespace fs = std::filesystem;
using Velmora::Testing::Psnr;
using Velmora::Testing::Raster;
using Velmora::Testing::RasterKind;

const fs::path kImages = fs::path(QUARLIN_TEST_DATA_DIR) / "render/images";

// Records the form calls of a render.
class FormMonitor : public Monitor {
 public:
  bool ProcessOperator(const Sarn::Content::Operator& op) override {
    switch (op.GetId()) {
      case Sarn::Content::kOperator_rg: calls.push_back("rg"); break;
      case Sarn::Content::kOperator_re: calls.push_back("re"); break;
      case Sarn::Content::kOperator_f: calls.push_back("f"); break;
      case Sarn::Content::kOperator_cm: calls.push_back("cm"); break;
      default: calls.push_back("op " + std::to_string(op.GetId()));
    }
    return true;
  }
  void EnteringXObjectForm(const std::string& name) override {
    calls.push_back("enter " + name);
    ++depth;
    maxDepth = std::max(maxDepth, depth);
  }
  void ExitingXObjectForm(const std::string& name) override {
    calls.push_back("exit " + name);
    --depth;
  }
  void EnteringType3Glyph() override {}
  void ExitingType3Glyph() override {}
  bool IsAborted() override { return false; }
  std::vector<std::string> calls;
  int depth = 0;
  int maxDepth = 0;
};

class RendererImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Initialize({QUARLIN_DATA_DIR}, Velmora::Testing::SharedScratch(), nullptr, 1, 3, 6, true).IsEmpty());
    GetImageDrawStatistics() = {};
  }
  void TearDown() override {
    core_.reset();
    while (UnInitialize().IsEmpty()) {
    }
  }

  void Open(const std::string& file) {
    core_.reset();
    pages_.clear();
    auto stream = std::make_shared<IO::File>((kImages / file).string(), false, true);
    core_ = std::make_shared<Core>(stream, nullptr, DocumentOptions{});
    CollectPageObjs(core_->GetCatalog()->Pages, pages_);
  }

  // Page `index` (from 1) drawn at `dpi` over its media box.
  Raster Render(int index, double dpi, RasterKind kind, RenderOptions options = {}, Monitor* monitor = nullptr,
                void (*edit)(Sarn::Content::Operators&) = nullptr) {
    const auto& page = pages_.at(static_cast<std::size_t>(index - 1));
    const Sarn::Rectangle& box = *page->MediaBox;
    const double x1 = box.LLx.ToDouble(), y1 = box.LLy.ToDouble(), x2 = box.URx.ToDouble(), y2 = box.URy.ToDouble();
    Raster raster;
    raster.Width = static_cast<int>(std::ceil((x2 - x1) * dpi / 72 - 1e-6));
    raster.Height = static_cast<int>(std::ceil((y2 - y1) * dpi / 72 - 1e-6));
    raster.Channels = kind == RasterKind::Gray ? 1 : kind == RasterKind::Rgb ? 3 : 4;
    raster.Pixels.assign(std::size_t(raster.Width) * raster.Height * raster.Channels, 0);
    String content;
    if (page->Contents_Stream.IsNotNull()) content = page->Contents_Stream->Data;
    Sarn::Content::Operators operators(COS::EncodingSettings{}, 7);
    operators.Load(std::make_shared<IO::ConstStringBuffer>(&content));
    if (edit) edit(operators);
    Renderer renderer(&operators, options, core_, page->Resources);
    const std::int32_t format = kind == RasterKind::Gray ? kFormatGray : kind == RasterKind::Rgb ? kFormatRgb
                                                                                              : kFormatCmyk;
    const std::int32_t profile = format == kFormatGray ? 1 : format == kFormatRgb ? 3 : 6;
    PixArray pix(raster.Pixels.data(), raster.Width, raster.Height, format, profile, {}, nullptr, nullptr,
                 -raster.Width * raster.Channels);
    const double area[4] = {x1, x2, y1, y2};
    if (monitor) {
      renderer.RenderWithMonitor(pix, area, area, 0, 2, monitor, 1000);
    } else {
      renderer.Render(pix, area, area, 0, 2, {}, 0);
    }
    firstSkipped_ = renderer.FirstSkippedError();
    return raster;
  }

  std::shared_ptr<Core> core_;
  Error firstSkipped_;  // of the last Render
  std::vector<Sarn::SwapablePtr<Sarn::Dictionary_Page>> pages_;
};

TEST_F(RendererImageTest, PlacedImagesAgreeWithPoppler) {
  if (!Velmora::Testing::HaveTool("pdftoppm") || !Velmora::Testing::HaveTool("mutool"))
    GTEST_SKIP() << "pdftoppm or mutool not installed";
  struct Case {
    const char* file;
    RasterKind kind;
  };
  const Case cases[] = {{"img2pdf-gray1.pdf", RasterKind::Gray},  {"img2pdf-gray2.pdf", RasterKind::Gray},
                        {"img2pdf-gray4.pdf", RasterKind::Gray},  {"img2pdf-gray8.pdf", RasterKind::Gray},
                        {"img2pdf-gray16.pdf", RasterKind::Gray}, {"img2pdf-rgb8.pdf", RasterKind::Rgb},
                        {"img2pdf-cmyk.pdf", RasterKind::Rgb},    {"img2pdf-palette.pdf", RasterKind::Rgb},
                        {"tiff2pdf-gray8.pdf", RasterKind::Gray}, {"tiff2pdf-rgb.pdf", RasterKind::Rgb},
                        {"tiff2pdf-g4.pdf", RasterKind::Gray}};
  for (const Case& c : cases) {
    Open(c.file);
    ASSERT_EQ(pages_.size(), 3u) << c.file;
    for (int page = 1; page <= 3; ++page) {
      SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(page));
      const Raster ours = Render(page, 72, c.kind);
      const Raster poppler = Velmora::Testing::RenderWithPoppler(kImages / c.file, page, 72, c.kind);
      const Raster mupdf = Velmora::Testing::RenderWithMupdf(kImages / c.file, page, 72, c.kind);
      ASSERT_FALSE(poppler.Empty());
      ASSERT_FALSE(mupdf.Empty());
      const double yardstick = Psnr(mupdf, poppler);
      const double psnr = Psnr(ours, poppler);
      EXPECT_GE(psnr, std::min(yardstick, 40.0) - 3) << "mutool " << yardstick;
    }
  }
}

TEST_F(RendererImageTest, OneSamplePerPixelGivesTheSourcePixels) {
  // Gray to gray and RGB to RGB under the working profiles' own choices copy the samples.
  struct Case {
    const char* file;
    RasterKind kind;
  };
  const Case cases[] = {{"img2pdf-gray8.pdf", RasterKind::Gray},
                        {"tiff2pdf-gray8.pdf", RasterKind::Gray},
                        {"img2pdf-rgb8.pdf", RasterKind::Rgb},
                        {"tiff2pdf-rgb.pdf", RasterKind::Rgb}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Open(c.file);
    const auto& xobjects = pages_[0]->Resources->XObject.First;
    ASSERT_EQ(xobjects.size(), 1u);
    const auto& image = xobjects.begin()->second;
    const Raster ours = Render(1, 72, c.kind);
    ASSERT_EQ(ours.Width, image->Width);
    ASSERT_EQ(ours.Height, image->Height);
    const String& data = image->Data;
    ASSERT_EQ(data.size(), ours.Pixels.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < data.size(); ++i) differing += static_cast<unsigned char>(data[i]) != ours.Pixels[i];
    EXPECT_EQ(differing, 0u);
  }
}

TEST_F(RendererImageTest, StronglyMinifiedImagesAreReducedFirst) {
  // At 25% (a page of 25 x 16 pixels for 97 x 61 samples: minified by 3.88 and 3.81) the
  // image is reduced by floor(0.75 x scale) = 2 on both axes; at 37% (36 x 23 pixels, 2.69
  // and 2.65) the vertical factor is 1, so not at all; nor at 100%, nor with the option off.
  Open("img2pdf-gray8.pdf");
  struct Case {
    int page;
    std::uint32_t factor;
  };
  for (const Case c : {Case{1, 0}, Case{2, 0}, Case{3, 2}}) {
    GetImageDrawStatistics() = {};
    Render(c.page, 72, RasterKind::Gray);
    EXPECT_EQ(GetImageDrawStatistics().reductions, c.factor ? 1u : 0u) << c.page;
    if (c.factor) {
      EXPECT_EQ(GetImageDrawStatistics().lastFactorX, c.factor);
      EXPECT_EQ(GetImageDrawStatistics().lastFactorY, c.factor);
    }
  }
  GetImageDrawStatistics() = {};
  RenderOptions off;
  off.ImagePreReduction = false;
  Render(3, 72, RasterKind::Gray, off);
  EXPECT_EQ(GetImageDrawStatistics().reductions, 0u);
  EXPECT_EQ(GetImageDrawStatistics().imagesPainted, 1u);
}

TEST_F(RendererImageTest, JpegImagesShownSmallAreDecodedSmall) {
  // jpegscale.pdf draws a 960 x 640 JPEG at 1/3, 1/6 and 1/12 (decoded at 1/2, 1/4, 1/8)
  // and an inverted CMYK JPEG with Decode at 1/12; jpxscale.pdf the same picture as
  // JPEG 2000 at the same sizes, and a grey JP2 with only two levels and no colour space at
  // 1/12 (decoded at 1/2). Each page is drawn twice: from a fresh document, where the
  // image is decoded at the reduced size, and with the image read first, so that its
  // samples are decoded whole and reduced as before. The two must agree closely, and stand
  // as near to pdftoppm as the whole decoding does.
  const bool peers = Velmora::Testing::HaveTool("pdftoppm");
  for (const char* file : {"jpegscale.pdf", "jpxscale.pdf"}) {
    const bool jpx = std::string_view(file) == "jpxscale.pdf";
    for (int page = 1; page <= 4; ++page) {
      SCOPED_TRACE(std::string(file) + " page " + std::to_string(page));
      Open(file);
      ASSERT_EQ(pages_.size(), 4u);
      GetImageDrawStatistics() = {};
      const Raster reduced = Render(page, 72, RasterKind::Rgb);
      EXPECT_EQ(GetImageDrawStatistics().reducedDecodes, 1u);
      EXPECT_EQ(GetImageDrawStatistics().imagesPainted, 1u);

      Open(file);
      const auto& images = pages_.at(static_cast<std::size_t>(page - 1))->Resources->XObject.First;
      ASSERT_EQ(images.size(), 1u);
      const auto& image = images.begin()->second;
      EXPECT_GE(image->Data.size(), static_cast<std::size_t>(image->Width) * static_cast<std::size_t>(image->Height));
      GetImageDrawStatistics() = {};
      const Raster whole = Render(page, 72, RasterKind::Rgb);
      EXPECT_EQ(GetImageDrawStatistics().reducedDecodes, 0u);

      // A JPEG 2000 level is the wavelet's low band rather than a mean of blocks, so the
      // smallest pictures differ a little more (while standing nearer pdftoppm's).
      EXPECT_GE(Psnr(reduced, whole), jpx ? 27.0 : 30.0);
      if (peers) {
        const Raster poppler = Velmora::Testing::RenderWithPoppler(kImages / file, page, 72, RasterKind::Rgb);
        ASSERT_FALSE(poppler.Empty());
        EXPECT_GE(Psnr(reduced, poppler), Psnr(whole, poppler) - 1.0);
      }
    }
    // Drawn at its own size the image is decoded whole.
    Open(file);
    GetImageDrawStatistics() = {};
    Render(1, 216, RasterKind::Rgb);
    EXPECT_EQ(GetImageDrawStatistics().reducedDecodes, 0u);
  }
}

TEST_F(RendererImageTest, JpegImagesShownMuchSmallerAreReducedWhileDecoded) {
  // At 24 dpi jpegscale.pdf's pages 3 (RGB) and 4 (inverted CMYK with Decode) show the JPEG
  // at 1/36: decoded at 1/8 and reduced again while the rows come from the codec. The
  // picture stands as close to the whole decoding, reduced, as the decodings at 72 dpi do,
  // in RGB and in CMYK.
  for (int page : {3, 4}) {
    for (const RasterKind kind : {RasterKind::Rgb, RasterKind::Cmyk}) {
      SCOPED_TRACE("page " + std::to_string(page) + (kind == RasterKind::Rgb ? " RGB" : " CMYK"));
      Open("jpegscale.pdf");
      GetImageDrawStatistics() = {};
      const Raster reduced = Render(page, 24, kind);
      EXPECT_EQ(GetImageDrawStatistics().reducedDecodes, 1u);
      EXPECT_EQ(GetImageDrawStatistics().reductions, 1u);
      EXPECT_GE(GetImageDrawStatistics().lastFactorX, 2u);
      EXPECT_GE(GetImageDrawStatistics().lastFactorY, 2u);
      EXPECT_EQ(GetImageDrawStatistics().imagesPainted, 1u);

      Open("jpegscale.pdf");
      const auto& images = pages_.at(static_cast<std::size_t>(page - 1))->Resources->XObject.First;
      ASSERT_EQ(images.size(), 1u);
      EXPECT_FALSE(images.begin()->second->Data.empty());  // read, so decoded whole
      GetImageDrawStatistics() = {};
      const Raster whole = Render(page, 24, kind);
      EXPECT_EQ(GetImageDrawStatistics().reducedDecodes, 0u);
      EXPECT_GE(Psnr(reduced, whole), 30.0);
    }
  }
}

TEST_F(RendererImageTest, NeutralImagesDrawnOnOneChannelGiveTheSamePixels) {
  // Grey images of 1 to 8 bits (at 100%, 37% and 25%: nearest and resampled) drawn in RGB
  // through one channel equal the three-channel drawing; a palette image has colours and
  // keeps its three channels.
  struct Case {
    const char* file;
    bool neutral;
  };
  for (const Case c : {Case{"tiff2pdf-g4.pdf", true}, Case{"img2pdf-gray1.pdf", true}, Case{"img2pdf-gray2.pdf", true},
                       Case{"img2pdf-gray4.pdf", true}, Case{"img2pdf-gray8.pdf", true},
                       Case{"img2pdf-palette.pdf", false}}) {
    Open(c.file);
    for (int page = 1; page <= static_cast<int>(pages_.size()); ++page) {
      SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(page));
      GetImageDrawStatistics() = {};
      const Raster one = Render(page, 72, RasterKind::Rgb);
      EXPECT_EQ(GetImageDrawStatistics().neutralImages, c.neutral ? 1u : 0u);
      RenderOptions off;
      off.NeutralImageShortcut = false;
      GetImageDrawStatistics() = {};
      const Raster three = Render(page, 72, RasterKind::Rgb, off);
      EXPECT_EQ(GetImageDrawStatistics().neutralImages, 0u);
      EXPECT_EQ(GetImageDrawStatistics().imagesPainted, 1u);
      EXPECT_TRUE(one.Pixels == three.Pixels);
    }
  }
}

TEST_F(RendererImageTest, RotatedWideImagesEqualTheUprightOneTurned) {
  for (const char* file : {"wide2999.pdf", "wide3001.pdf", "wide5001.pdf"}) {
    SCOPED_TRACE(file);
    Open(file);
    const Raster upright = Render(1, 72, RasterKind::Gray);
    // Page 2 turns the image by 90 degrees counter-clockwise, page 3 clockwise.
    const Raster left = Velmora::Testing::Rotate(Render(2, 72, RasterKind::Gray), 90);
    const Raster right = Velmora::Testing::Rotate(Render(3, 72, RasterKind::Gray), 270);
    ASSERT_EQ(left.Width, upright.Width);
    ASSERT_EQ(right.Height, upright.Height);
    for (const Raster* turned : {&left, &right}) {
      std::size_t differing = 0;
      for (int y = 1; y + 1 < upright.Height; ++y)
        for (int x = 1; x + 1 < upright.Width; ++x) differing += *turned->Pixel(x, y) != *upright.Pixel(x, y);
      EXPECT_EQ(differing, 0u);
    }
  }
}

using Rgb = std::array<int, 3>;

// Appends a red bar at the right edge of a 40 x 10 page (below).
void AppendRedBar(Sarn::Content::Operators& operators);

// The RGB pixel (x, y) of a raster.
Rgb At(const Raster& r, int x, int y) {
  const std::uint8_t* p = r.Pixel(x, y);
  return {p[0], p[1], p[2]};
}

// Removes the images (Do and inline images) of a page's operators.
void DropImages(Sarn::Content::Operators& operators) {
  for (auto it = operators.operators.begin(); it != operators.operators.end();) {
    const std::int32_t id = (*it)->GetId();
    if (id == Sarn::Content::Operator_Do::kId || id == Sarn::Content::Operator_BI_ID_EI::kId) {
      delete *it;
      it = operators.operators.erase(it);
    } else {
      ++it;
    }
  }
}

TEST_F(RendererImageTest, StencilAndExplicitMasks) {
  // Every page of masks.pdf is 40 x 10 points over a background of gray 0.8 (204), drawn at
  // one pixel a point, so each mask sample covers whole pixels and every pixel away from
  // the outline is either the paint or the background. The expected pixels follow from
  // the samples: with Decode absent or [0 1] a 0 sample paints, with [1 0] a 1 sample; a
  // stencil paints the fill colour with each component x 255 truncated (0.5 gives 127,
  // where pdftoppm rounds to 128; the paint and image values agree with pdftoppm); an
  // explicit mask lets the image's own pixels through.
  Open("masks.pdf");
  ASSERT_EQ(pages_.size(), 12u);
  // The background as the page draws it without its mask (gray 0.8 goes to RGB through
  // the colour management, which is not what is tested here).
  const Rgb bg = At(Render(1, 72, RasterKind::Rgb, {}, nullptr, DropImages), 2, 5);
  const Rgb red{255, 0, 0}, blue{0, 0, 255}, green{0, 127, 0}, image{200, 30, 30};
  struct Case {
    int page;
    const char* what;
    std::array<Rgb, 8> row;     // x = 2, 7, ..., 37 at y = 5
    std::array<Rgb, 10> column;  // y = 0..9 at x = 2
  };
  // The 8 x 10 checker's rows are 0xA5 (rows 0-1, 4-5, 8-9) and 0x5A; each sample is 5 x 1
  // pixels. 0xA0 of width 4: 10 x 10 pixels a sample. The 9 x 1 mask 0x55 0x7F: 4.4
  // pixels a sample (x = 22 is sample 5), its ninth the top bit of 0x7F. The explicit
  // mask is 10 x 5 (4 x 2 pixels a sample, x = 17 is sample 4) with rows F0 00, 0F C0,
  // F0 00, 0F C0, AA 80.
  const Case cases[] = {
      {1, "stencil, Decode absent", {bg, red, bg, red, red, bg, red, bg},
       {bg, bg, red, red, bg, bg, red, red, bg, bg}},
      {2, "stencil, Decode [0 1]", {bg, red, bg, red, red, bg, red, bg}, {bg, bg, red, red, bg, bg, red, red, bg, bg}},
      {3, "stencil, Decode [1 0]", {red, bg, red, bg, bg, red, bg, red},
       {red, red, bg, bg, red, red, bg, bg, red, red}},
      {5, "row 0xA0", {bg, bg, blue, blue, bg, bg, blue, blue}, {bg, bg, bg, bg, bg, bg, bg, bg, bg, bg}},
      {6, "9 x 1 mask", {blue, bg, blue, bg, bg, blue, bg, blue}, {blue, blue, blue, blue, blue, blue, blue, blue, blue, blue}},
      {7, "explicit mask of width 10", {bg, bg, bg, image, image, image, image, image},
       {bg, bg, image, image, bg, bg, image, image, bg, bg}},
      {8, "explicit mask, Decode [1 0]", {image, image, image, bg, bg, bg, bg, bg},
       {image, image, bg, bg, image, image, bg, bg, image, image}},
      {10, "inline mask 0xA0", {bg, bg, green, green, bg, bg, green, green}, {bg, bg, bg, bg, bg, bg, bg, bg, bg, bg}},
      {11, "inline mask 0xA0, Decode [1 0]", {green, green, bg, bg, green, green, bg, bg},
       {green, green, green, green, green, green, green, green, green, green}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + ": " + c.what);
    const Raster r = Render(c.page, 72, RasterKind::Rgb);
    ASSERT_EQ(r.Width, 40);
    ASSERT_EQ(r.Height, 10);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(At(r, 2 + 5 * i, 5), c.row[i]) << "x " << 2 + 5 * i;
    for (int y = 0; y < 10; ++y) EXPECT_EQ(At(r, 2, y), c.column[y]) << "y " << y;
  }
  {
    // A colour space and ImageMask true: a gray image of the samples 00 55 AA FF, 10
    // pixels a sample; gray to gray keeps the samples.
    const Raster r = Render(12, 72, RasterKind::Gray);
    EXPECT_EQ(*r.Pixel(5, 5), 0x00);
    EXPECT_EQ(*r.Pixel(15, 5), 0x55);
    EXPECT_EQ(*r.Pixel(25, 5), 0xAA);
    EXPECT_EQ(*r.Pixel(35, 5), 0xFF);
  }
  // Decode [0 0.5] on a stencil mask and on an explicit mask is a syntax error, raised
  // before the mask paints anything: the image is left out and the page goes on.
  for (int page : {4, 9}) {
    SCOPED_TRACE(page);
    const Raster r = Render(page, 72, RasterKind::Rgb, {}, nullptr, AppendRedBar);
    EXPECT_EQ(firstSkipped_.GetCode(), ERR_PDF_SYNTAX);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(At(r, 2 + 5 * i, 5), bg) << "x " << 2 + 5 * i;
    EXPECT_EQ(At(r, 37, 5), red);
  }
}

TEST_F(RendererImageTest, UprightImagesCoverTheWholePixelsTheyTouch) {
  // gridfit.pdf at one pixel a point on white paper (pdftoppm draws these pixels alike).
  // Pages 1, 2 and 4 cover the page with red tiles meeting at half pixels, the last row
  // half on the page: no pixel may show the paper (a seam of half-covered pixels used to
  // come out (255, 75, 75) there). Page 3 is an image 0.3 points wide: one whole red
  // pixel. Page 5 is sheared, so its slanted edges keep their partial coverage.
  Open("gridfit.pdf");
  ASSERT_EQ(pages_.size(), 5u);
  const Rgb white{255, 255, 255}, red{255, 0, 0};
  for (int page : {1, 2, 4}) {
    SCOPED_TRACE(page);
    const Raster r = Render(page, 72, RasterKind::Rgb);
    ASSERT_EQ(r.Width, 21);
    ASSERT_EQ(r.Height, 11);
    int notRed = 0;
    for (int y = 0; y < r.Height; ++y)
      for (int x = 0; x < r.Width; ++x) notRed += At(r, x, y) != red;
    EXPECT_EQ(notRed, 0);
  }
  const Raster thin = Render(3, 72, RasterKind::Rgb);
  for (int y = 0; y < 10; ++y) {
    EXPECT_EQ(At(thin, 4, y), white) << y;
    EXPECT_EQ(At(thin, 5, y), red) << y;
    EXPECT_EQ(At(thin, 6, y), white) << y;
  }
  const Raster sheared = Render(5, 72, RasterKind::Rgb);
  EXPECT_EQ(At(sheared, 10, 5), red);
  // Row 5 crosses the edges at x = 4.9 and 14.9.
  for (int x : {4, 14}) {
    const Rgb edge = At(sheared, x, 5);
    EXPECT_NE(edge, red) << x;
    EXPECT_NE(edge, white) << x;
  }
}

// Appends "1 0 0 rg 35 0 5 10 re f" to a page's operators: a red bar at the right edge of
// a 40 x 10 page, drawn after everything else.
void AppendRedBar(Sarn::Content::Operators& operators) {
  const String tail("1 0 0 rg 35 0 5 10 re f");
  Sarn::Content::Operators extra(COS::EncodingSettings{}, 7);
  extra.Load(std::make_shared<IO::ConstStringBuffer>(&tail));
  operators.operators.splice(operators.operators.end(), extra.operators);
}

// A one-page PDF of `width` x `height` points that draws image XObject /I over the page, the
// image's dictionary entries `entries` and its data `data` as given; `extra`, when given, is
// the file's object 6 (for the entries to refer to).
std::string OneImagePdf(double width, double height, const std::string& entries, const std::string& data,
                        const std::string& extra = {}) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  const std::string content =
      "q " + std::to_string(width) + " 0 0 " + std::to_string(height) + " 0 0 cm /I Do Q";
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " + std::to_string(height) +
          "] /Resources << /XObject << /I 4 0 R >> >> /Contents 5 0 R >>",
      "<< /Type /XObject /Subtype /Image " + entries + " /Length " + std::to_string(data.size()) +
          " >>\nstream\n" + data + "\nendstream",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  for (std::size_t i = 0; i < 5; ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  if (!extra.empty()) {
    offsets.push_back(pdf.size());
    pdf += "6 0 obj\n" + extra + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  const std::string size = std::to_string(offsets.size() + 1);
  pdf += "xref\n0 " + size + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + size + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// A JPEG of `components` (1 or 3) at quality 75, encoded a row at a time: `fill` gives
// row y's samples.
std::string Jpeg(std::uint32_t width, std::uint32_t height, int components,
                 const std::function<void(std::uint32_t y, unsigned char* row)>& fill) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 75, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(std::size_t{width} * components);
  while (info.next_scanline < info.image_height) {
    fill(info.next_scanline, row.data());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string jpeg(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return jpeg;
}

// A `side` x `side` JPEG of one grey level.
std::string FlatGrayJpeg(std::uint32_t side, std::uint8_t level) {
  return Jpeg(side, side, 1,
              [side, level](std::uint32_t, unsigned char* row) { std::fill_n(row, side, level); });
}

// `size` zero bytes, Flate-coded a block at a time.
std::string DeflatedZeros(std::uint64_t size) {
  z_stream z{};
  deflateInit(&z, 9);
  std::vector<unsigned char> zeros(1 << 20, 0), out(1 << 16);
  std::string coded;
  for (std::uint64_t left = size;;) {
    const std::uint64_t take = std::min<std::uint64_t>(left, zeros.size());
    left -= take;
    z.next_in = zeros.data();
    z.avail_in = static_cast<uInt>(take);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      coded.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
    if (left == 0) break;
  }
  deflateEnd(&z);
  return coded;
}

// Whether `raster`, page 1 of `file` drawn at 72 dpi in RGB, passes rendercompare's verdict:
// at most 3 dB further from pdftoppm's page than mutool's is. True without the peers.
bool PassesVerdict(const Raster& raster, const fs::path& file) {
  if (!Velmora::Testing::HaveTool("pdftoppm") || !Velmora::Testing::HaveTool("mutool")) return true;
  const Raster poppler = Velmora::Testing::RenderWithPoppler(file, 1, 72, RasterKind::Rgb);
  const Raster mupdf = Velmora::Testing::RenderWithMupdf(file, 1, 72, RasterKind::Rgb);
  return !poppler.Empty() && !mupdf.Empty() && Psnr(raster, poppler) >= Psnr(mupdf, poppler) - 3.0;
}

// `data` Flate-coded in one go.
std::string Deflated(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string coded(size, '\0');
  compress2(reinterpret_cast<Bytef*>(coded.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), 9);
  coded.resize(size);
  return coded;
}

TEST_F(RendererImageTest, JpegImagesBehindByteFiltersAreDecodedSmall) {
  // A 256 x 256 colour JPEG on a page of 64 points drawn at 72 dpi (four samples a pixel:
  // decoded at 1/4), stored as it is and behind byte filters: Flate with the PNG predictor
  // (its parameters by reference, the codec's null), ASCIIHex then Flate. Each is decoded
  // at 1/4 from a fresh document and gives the plain JPEG's pixels; decoded whole (the
  // image read first) the page stays as close as the plain JPEG's reduced decoding does, and
  // both drawings pass rendercompare's verdict.
  const std::string jpeg = Jpeg(256, 256, 3, [](std::uint32_t y, unsigned char* row) {
    for (std::uint32_t x = 0; x < 256; ++x) {
      row[3 * x] = static_cast<unsigned char>(x);
      row[3 * x + 1] = static_cast<unsigned char>(y);
      row[3 * x + 2] = static_cast<unsigned char>(128 + 100 * std::sin(x / 20.0) * std::cos(y / 25.0));
    }
  });
  std::string predicted;  // PNG rows of one byte, each with its filter type 0
  for (const char c : jpeg) predicted += std::string(1, '\0') + c;
  std::string hex;
  for (const unsigned char c : Deflated(jpeg)) {
    static const char kDigits[] = "0123456789ABCDEF";
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  hex += '>';
  const std::string common = "/Width 256 /Height 256 /ColorSpace /DeviceRGB /BitsPerComponent 8 ";
  struct Case {
    const char* name;
    std::string entries;
    std::string data;
  };
  const Case cases[] = {
      {"plain.pdf", common + "/Filter /DCTDecode", jpeg},
      {"flate.pdf", common + "/Filter [/FlateDecode /DCTDecode] /DecodeParms [6 0 R null]",
       Deflated(predicted)},
      {"hexflate.pdf", common + "/Filter [/ASCIIHexDecode /FlateDecode /DCTDecode]", hex},
  };
  Velmora::Testing::ScratchFolder work;
  Raster plain;
  double plainToWhole = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Velmora::Testing::WriteFile(work / c.name,
                                OneImagePdf(64, 64, c.entries, c.data, "<< /Predictor 12 /Columns 1 >>"));
    Open((work / c.name).string());
    GetImageDrawStatistics() = {};
    const Raster reduced = Render(1, 72, RasterKind::Rgb);
    EXPECT_EQ(GetImageDrawStatistics().reducedDecodes, 1u);
    EXPECT_EQ(GetImageDrawStatistics().imagesPainted, 1u);

    Open((work / c.name).string());
    const auto& images = pages_.front()->Resources->XObject.First;
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images.begin()->second->Data.size(), 256u * 256u * 3u);
    GetImageDrawStatistics() = {};
    const Raster whole = Render(1, 72, RasterKind::Rgb);
    EXPECT_EQ(GetImageDrawStatistics().reducedDecodes, 0u);
    if (plain.Empty()) {
      plain = reduced;
      plainToWhole = Psnr(reduced, whole);
      EXPECT_GE(plainToWhole, 30.0);
      EXPECT_TRUE(PassesVerdict(reduced, work / c.name));
      EXPECT_TRUE(PassesVerdict(whole, work / c.name));
    } else {
      EXPECT_GE(Psnr(reduced, plain), 99.0);  // the same pixels
      EXPECT_NEAR(Psnr(reduced, whole), plainToWhole, 0.01);
    }
  }
}

TEST_F(RendererImageTest, FaxImagesShownSmallAreReducedWhileDecoded) {
  // A 400 x 240 Group 4 image (a disc, bars and a thin slanted line) on pages of its own
  // size over 4.2, 2 and 2.4 samples a pixel at 72 dpi. Drawn from a fresh document at 4.2
  // it is reduced by 3 while libtiff decodes the rows, the same pixels as the decoded image
  // reduced; so too behind Flate with its parameters in an array, and with its parameters
  // by reference. At 2 it is reduced by 2 x 2 while decoding, where the decoded image is drawn
  // whole: the two stay close, and both pass rendercompare's verdict. At 2.4 it is decoded
  // whole.
  constexpr std::uint32_t kWidth = 400, kHeight = 240;
  String bits(std::size_t{(kWidth + 7) / 8} * kHeight, '\0');
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const double dx = x - 120.0, dy = y - 120.0;
      const bool black = dx * dx + dy * dy < 90.0 * 90.0 || (x >= 250 && x < 380 && y % 24 < 8) ||
                         std::abs(static_cast<double>(x) - 1.5 * y) < 1.0;
      if (black) bits[y * ((kWidth + 7) / 8) + x / 8] |= static_cast<char>(0x80 >> (x % 8));
    }
  }
  COS::ObjectPtr encodeParams;
  COS::Filter::CCITTFaxEncode(1, bits, encodeParams, kWidth, kHeight);
  const std::string g4(bits.data(), bits.size());
  const std::string params = "<< /K -1 /Columns 400 /Rows 240 /BlackIs1 true >>";
  const std::string common = "/Width 400 /Height 240 /ColorSpace /DeviceGray /BitsPerComponent 1 ";
  Velmora::Testing::ScratchFolder work;
  struct Case {
    const char* name;
    double width, height;  // the page, in points (pixels at 72 dpi)
    std::string entries;
    std::string data;
    std::uint32_t factor;  // 0: not reduced while decoding
  };
  const Case cases[] = {
      {"plain.pdf", 96, 56, common + "/Filter /CCITTFaxDecode /DecodeParms " + params, g4, 3},
      {"flate.pdf", 96, 56, common + "/Filter [/FlateDecode /CCITTFaxDecode] /DecodeParms [null " + params + "]",
       Deflated(g4), 3},
      {"reference.pdf", 96, 56, common + "/Filter /CCITTFaxDecode /DecodeParms 6 0 R", g4, 3},
      {"half.pdf", 200, 120, common + "/Filter /CCITTFaxDecode /DecodeParms " + params, g4, 2},
      {"near-half.pdf", 166, 100, common + "/Filter /CCITTFaxDecode /DecodeParms " + params, g4, 0},
  };
  Raster plain;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = work / c.name;
    Velmora::Testing::WriteFile(file, OneImagePdf(c.width, c.height, c.entries, c.data, params));
    Open(file.string());
    GetImageDrawStatistics() = {};
    const Raster reduced = Render(1, 72, RasterKind::Rgb);
    EXPECT_EQ(GetImageDrawStatistics().reducedWhileDecoding, c.factor ? 1u : 0u);
    EXPECT_EQ(GetImageDrawStatistics().imagesPainted, 1u);
    if (c.factor == 0) continue;
    EXPECT_EQ(GetImageDrawStatistics().lastFactorX, c.factor);
    EXPECT_EQ(GetImageDrawStatistics().lastFactorY, c.factor);

    Open(file.string());
    const auto& images = pages_.front()->Resources->XObject.First;
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images.begin()->second->Data.size(), std::size_t{50} * 240);
    GetImageDrawStatistics() = {};
    const Raster whole = Render(1, 72, RasterKind::Rgb);
    EXPECT_EQ(GetImageDrawStatistics().reducedWhileDecoding, 0u);
    if (c.factor == 3) {
      EXPECT_GE(Psnr(reduced, whole), 99.0);  // the same pixels
      if (plain.Empty()) plain = reduced;
      EXPECT_GE(Psnr(reduced, plain), 99.0);
    } else {
      EXPECT_GE(Psnr(reduced, whole), 20.0);
      EXPECT_TRUE(PassesVerdict(reduced, file));
      EXPECT_TRUE(PassesVerdict(whole, file));
    }
  }

  // A JBIG2 page of the corpus (399 x 400 samples on a page of as many points) drawn at
  // 24 dpi: reduced by 2 from the codec's rows, the same pixels as the
  // decoded image reduced.
  const fs::path jbig2 = fs::path(Velmora::Testing::Paths::Corpus()) / "jbig2" / "bitmap-composite-and-xnor-text.pdf";
  if (!fs::exists(jbig2)) return;
  Open(jbig2.string());
  GetImageDrawStatistics() = {};
  const Raster reduced = Render(1, 24, RasterKind::Rgb);
  EXPECT_EQ(GetImageDrawStatistics().reducedWhileDecoding, 1u);
  Open(jbig2.string());
  ASSERT_FALSE(pages_.front()->Resources->XObject.First.empty());
  EXPECT_FALSE(pages_.front()->Resources->XObject.First.begin()->second->Data.empty());
  GetImageDrawStatistics() = {};
  const Raster whole = Render(1, 24, RasterKind::Rgb);
  EXPECT_EQ(GetImageDrawStatistics().reducedWhileDecoding, 0u);
  EXPECT_GE(Psnr(reduced, whole), 99.0);
}

TEST_F(RendererImageTest, HostileImagesStayWithinTheMemoryBounds) {
  // A JPEG of 2^28 samples (the pixel cap) on a page of one point: decoded at 1/8 and drawn,
  // the allocator's peak staying below the pixel cap in bytes. A CMYK image whose decoded
  // data is 1 GiB (the stream cap) on the same page: decoded once and reduced, the peak
  // staying below the stream cap and a pixel cap of working buffers.
  Velmora::Testing::ScratchFolder work;
  const auto render = [&](const std::string& name, const std::string& entries, const std::string& data) {
    Velmora::Testing::WriteFile(work / name, OneImagePdf(1, 1, entries, data));
    Open((work / name).string());
    GetImageDrawStatistics() = {};
    Memory::ResetPeakAllocatedSize();
    const std::uint64_t before = Memory::GetPeakAllocatedSize();
    const Raster r = Render(1, 72, RasterKind::Rgb);
    const std::uint64_t peak = Memory::GetPeakAllocatedSize() - before;
    core_.reset();
    pages_.clear();
    return std::make_pair(r, peak);
  };
  {
    // Grey images are colour-managed: the level to expect is a small JPEG's of that grey.
    const Raster small = render("small.pdf", "/Width 64 /Height 64 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                                             "/Filter /DCTDecode",
                                FlatGrayJpeg(64, 100))
                             .first;
    const auto [r, peak] = render("jpeg.pdf", "/Width 16384 /Height 16384 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                                              "/Filter /DCTDecode",
                                  FlatGrayJpeg(16384, 100));
    EXPECT_LT(peak, Limits::kMaxPixels);
    EXPECT_EQ(GetImageDrawStatistics().reducedDecodes, 1u);
    EXPECT_EQ(GetImageDrawStatistics().imagesPainted, 1u);
    EXPECT_NEAR(r.Pixel(0, 0)[0], small.Pixel(0, 0)[0], 3);
  }
  {
    const auto [r, peak] = render("cmyk.pdf", "/Width 16384 /Height 16384 /ColorSpace /DeviceCMYK /BitsPerComponent 8 "
                                              "/Filter /FlateDecode",
                                  DeflatedZeros(Limits::kMaxDecodedStreamSize));
    EXPECT_LT(peak, Limits::kMaxDecodedStreamSize + Limits::kMaxPixels);
    EXPECT_EQ(GetImageDrawStatistics().imagesPainted, 1u);
    EXPECT_EQ(r.Pixel(0, 0)[0], 255);  // no ink: white
  }
}

TEST_F(RendererImageTest, HostileImagesAreSkipped) {
  // Each page of hostile.pdf (50 x 40) draws its image, then the red square (10, 10)-(30,
  // 30); the square must show, and the counting allocator's peak during the page must stay
  // below the image pixel cap (as bytes) above where it started.
  const Rgb red{255, 0, 0};
  Open("hostile.pdf");
  ASSERT_EQ(pages_.size(), 5u);
  // 100000 x 100000 with 10 bytes, Width 2^31, a 10^9 x 1 stencil mask: skipped, counted.
  for (int page : {1, 2, 3, 4}) {
    SCOPED_TRACE(page);
    GetImageDrawStatistics() = {};
    Memory::ResetPeakAllocatedSize();
    const std::uint64_t before = Memory::GetPeakAllocatedSize();
    Raster r;
    try {
      r = Render(page, 72, RasterKind::Rgb);
    } catch (const Error& e) {
      ADD_FAILURE() << e.ToString();
      continue;
    }
    EXPECT_LT(Memory::GetPeakAllocatedSize() - before, Limits::kMaxPixels);
    EXPECT_EQ(At(r, 20, 20), red);
    EXPECT_EQ(GetImageDrawStatistics().skipped, page == 4 ? 0u : 1u);
    EXPECT_EQ(GetImageDrawStatistics().imagesPainted + GetImageDrawStatistics().masksPainted,
              page == 4 ? 1u : 0u);
  }
  // An image holding half its rows: the missing rows are zero samples (black).
  const Raster half = Render(4, 72, RasterKind::Gray);
  EXPECT_EQ(*half.Pixel(40, 35), 0);
  EXPECT_EQ(*half.Pixel(20, 2), 20);  // row 1 of the data, sample 20
  // An inline image of negative width is kept as a malformed operator, not drawn: the
  // rest of the page draws.
  GetImageDrawStatistics() = {};
  const Raster negative = Render(5, 72, RasterKind::Rgb);
  EXPECT_EQ(At(negative, 20, 20), red);
  EXPECT_EQ(GetImageDrawStatistics().imagesPainted + GetImageDrawStatistics().masksPainted, 0u);
  // The renderer's own guard: an inline mask and an inline image whose width is made
  // negative after parsing are skipped and the page goes on to the red bar after them.
  Open("masks.pdf");
  for (int page : {10, 12}) {
    SCOPED_TRACE(page);
    GetImageDrawStatistics() = {};
    Memory::ResetPeakAllocatedSize();
    const std::uint64_t before = Memory::GetPeakAllocatedSize();
    const Raster r = Render(page, 72, RasterKind::Rgb, {}, nullptr, [](Sarn::Content::Operators& operators) {
      for (auto* op : operators.operators)
        if (op->GetId() == Sarn::Content::Operator_BI_ID_EI::kId)
          static_cast<Sarn::Content::Operator_BI_ID_EI*>(op)->width = -4;
      AppendRedBar(operators);
    });
    EXPECT_LT(Memory::GetPeakAllocatedSize() - before, Limits::kMaxPixels);
    EXPECT_EQ(GetImageDrawStatistics().skipped, 1u);
    EXPECT_EQ(GetImageDrawStatistics().imagesPainted + GetImageDrawStatistics().masksPainted, 0u);
    EXPECT_EQ(At(r, 12, 5), At(Render(page, 72, RasterKind::Rgb, {}, nullptr, DropImages), 12, 5));
    EXPECT_EQ(At(r, 37, 5), red);
  }
}

TEST_F(RendererImageTest, FormsInPixels) {
  // Pages of forms.pdf, 220 x 220 points drawn at one pixel a point on white paper.
  Open("forms.pdf");
  ASSERT_EQ(pages_.size(), 7u);
  const Rgb white{255, 255, 255}, red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, yellow{255, 255, 0};
  {
    // Nested forms: the outer form places the inner one (a blue 20 x 20 square) at its
    // origin and 30 points to the right.
    const Raster r = Render(1, 72, RasterKind::Rgb);
    EXPECT_EQ(At(r, 10, 210), blue);
    EXPECT_EQ(At(r, 40, 210), blue);
    EXPECT_EQ(At(r, 25, 210), white);
    EXPECT_EQ(At(r, 55, 210), white);
    EXPECT_EQ(At(r, 10, 195), white);
  }
  {
    // BBox [0 0 100 100] under Matrix [2 0 0 2 10 10]: a fill far beyond the box shows
    // exactly on (10, 10)-(210, 210).
    const Raster r = Render(2, 72, RasterKind::Rgb);
    std::size_t inside = 0, outside = 0;
    for (int y = 0; y < r.Height; ++y) {
      for (int x = 0; x < r.Width; ++x) {
        const bool in = x >= 10 && x < 210 && y >= 10 && y < 210;
        const Rgb p = At(r, x, y);
        inside += in && p == red;
        outside += !in && p == white;
      }
    }
    EXPECT_EQ(inside, 200u * 200u);
    EXPECT_EQ(outside, 220u * 220u - 200u * 200u);
  }
  {
    // A form without Resources draws the page's 2 x 2 image (red, green / blue, yellow)
    // over (0, 0)-(100, 100).
    const Raster r = Render(3, 72, RasterKind::Rgb);
    EXPECT_EQ(At(r, 25, 145), red);
    EXPECT_EQ(At(r, 75, 145), green);
    EXPECT_EQ(At(r, 25, 195), blue);
    EXPECT_EQ(At(r, 75, 195), yellow);
    EXPECT_EQ(At(r, 150, 100), white);
  }
  {
    // Unbalanced q and Q: form A's "q 1 0 0 1 50 50 cm" without Q draws green at (150,
    // 150); form B's three Q stop at its own floor, so its blue square and the red one
    // after both Do sit at the page's (100, 100), where the content's cm put them.
    const Raster r = Render(4, 72, RasterKind::Rgb);
    EXPECT_EQ(At(r, 155, 65), green);
    EXPECT_EQ(At(r, 108, 112), blue);
    EXPECT_EQ(At(r, 102, 117), red);
    EXPECT_EQ(At(r, 5, 215), white);  // where they would be had B's Q popped the page's q
  }
}

TEST_F(RendererImageTest, FormsNestAndStopAtTheGuard) {
  Open("forms.pdf");
  ASSERT_EQ(pages_.size(), 7u);
  {
    // The monitor hears each form's entry, then the form's operators, then its exit.
    FormMonitor monitor;
    Render(1, 72, RasterKind::Rgb, {}, &monitor);
    EXPECT_EQ(monitor.calls, (std::vector<std::string>{"enter Out", "enter In", "rg", "re", "f", "exit In", "cm",
                                                       "enter In", "rg", "re", "f", "exit In", "exit Out"}));
  }
  {
    // A form without Resources draws the page's image.
    GetImageDrawStatistics() = {};
    Render(3, 72, RasterKind::Rgb);
    EXPECT_EQ(GetImageDrawStatistics().imagesPainted, 1u);
  }
  // A form drawing itself, A -> B -> A, and a chain of 1,000 forms end at the guard with
  // the monitor's calls balanced, and the red square drawn after the Do shows.
  for (int page : {5, 6, 7}) {
    SCOPED_TRACE(page);
    FormMonitor monitor;
    Raster r;
    EXPECT_NO_THROW(r = Render(page, 72, RasterKind::Rgb, {}, &monitor));
    EXPECT_EQ(monitor.depth, 0);
    EXPECT_GE(monitor.maxDepth, page == 7 ? 2 : 1);
    EXPECT_LE(monitor.maxDepth, 32);
    std::size_t enters = 0, exits = 0;
    for (const std::string& call : monitor.calls) {
      enters += call.rfind("enter ", 0) == 0;
      exits += call.rfind("exit ", 0) == 0;
    }
    EXPECT_EQ(enters, exits);
    ASSERT_FALSE(r.Empty());
    EXPECT_EQ(At(r, 205, 15), (Rgb{255, 0, 0}));
  }
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Rendering
