// The document writer's page preparation around the paragraph chain: the tokens the analysis
// set apart routed per output, OCR repair, ruled tables and the page structure before the
// output page starts; the chain and its margins; then the routing of the page's graphics
// (editable shapes, or a background picture together with the images) and the background
// picture itself: rendered, encoded whole, split into the parts the drawing found or cropped
// to the graphics, and placed behind the text, into the header or footer, or kept to be
// anchored next to paragraphs.
//
// Boxes are points (y downwards) unless named twips; the background picture has `scale`
// pixels per point.
#include <algorithm>
#include <cmath>

#include "engine/base/error.h"
#include "engine/base/filesystem.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/draw.h"
#include "engine/input/pdfpage.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/document/pdf2document.h"
#include "engine/writers/imageconverter.h"
#include "engine/writers/imagelimits.h"

namespace Velmora::Tolk {

namespace {

std::int32_t BackgroundTwips(double points) {
  if (!(points == points)) return 0;
  return static_cast<std::int32_t>(std::clamp(points * 20, -4.0e6, 4.0e6));
}

// A pixel edge of the picture for a page coordinate, inside the picture.
std::int32_t BackgroundPixel(double points, double scale, double offset, std::int32_t size) {
  const double at = std::floor(points * scale - offset + 0.5);
  if (!(at == at)) return 0;
  return static_cast<std::int32_t>(std::clamp(at, 0.0, static_cast<double>(size)));
}

// `picture` cut to the page box (left, top, right, bottom) and encoded; no bytes when nothing of
// the picture lies inside it.
BufferPtr BackgroundEncodeBox(const ImageConverter& picture, double scale, double offsetX, double offsetY,
                              double left, double top, double right, double bottom, int quality) {
  BufferPtr jpeg;
  if (!picture.IsLoaded()) return jpeg;
  const std::int32_t x0 = BackgroundPixel(left, scale, offsetX, picture.GetWidth());
  const std::int32_t x1 = BackgroundPixel(right, scale, offsetX, picture.GetWidth());
  const std::int32_t y0 = BackgroundPixel(top, scale, offsetY, picture.GetHeight());
  const std::int32_t y1 = BackgroundPixel(bottom, scale, offsetY, picture.GetHeight());
  if (x0 >= x1 || y0 >= y1) return jpeg;
  if (x0 == 0 && y0 == 0 && x1 == picture.GetWidth() && y1 == picture.GetHeight()) {
    picture.EncodeJPEG(quality, jpeg);
    return jpeg;
  }
  // The part is encoded where it lies, without a copy of it.
  picture.EncodeJPEGPart(x0, y0, x1, y1, quality, jpeg);
  return jpeg;
}

}  // namespace

// ---- Before the output page ----

void PDF2Document::RoutePositionedTokens() {
  if (!page || !page->tokenizer) return;
  for (Token* t = page->tokenizer->firstToken; t; t = t->next) {
    if (t->isApart) {
      ++positionedTokenCount;
      // Outputs without positioned boxes leave the token out of the flow.
      if (publisherLayout != 0 || presentationKind != 0 || (odt && t->rotation > 0)) t->isSelected = false;
    }
    if (IsDrawing()) t->isSelected = true;
  }
}

void PDF2Document::PreparePage() {
  Options& options = document->options;
  document->imagesToBkgrnd = options.GetImagesToBkgrnd();
  positionedTokenCount = 0;
  ocrRetried = false;
  RoutePositionedTokens();
  if (!page || !page->tokenizer) return;
  Tokenizer& analyser = *page->tokenizer;
  RepairUnmappedChars(analyser.firstToken);
  if (options.GetMSWordTables() && flowingDocument) page->BuildGraphicLineTables();
  analyser.BuildPageStructure(false, flowingDocument);
  const bool retryKind = !IsDrawing() && publisherLayout == 0 && presentationKind != 2;
  if (retryKind && !analyser.firstToken && page->IsOCRPage() && options.GetOCRMode() == 1) {
    options.SetOCRMode(3);
    try {
      analyser.BuildPageStructure(false, flowingDocument);
    } catch (...) {
      options.SetOCRMode(1);
      throw;
    }
    options.SetOCRMode(1);
    ocrRetried = true;
  }
}

void PDF2Document::BuildPageParagraphs() {
  if (IsDrawing() || publisherLayout == 1 || !page || !page->tokenizer) return;
  const Options& options = document->GetOptions();
  const bool headerFooter = flowingDocument && (options.GetDrawHeadFootOn1stPage() || pageNumber != 1);
  Token* chain = page->tokenizer->BuildParagraphsForDocument(headerFooter, page);
  if (options.GetPageMargins() == 1 && flowingDocument) CalcPageMargins(chain);
  if (presentationKind != 0 && chain) CalcWidthFactors(chain);
}

// ---- Graphics routing ----

PageGraphicsStatistics PDF2Document::ReadPageStatistics() const {
  PageGraphicsStatistics statistics;
  const auto* pdfPage = dynamic_cast<const PDF::Page*>(page.get());
  if (!pdfPage) return statistics;
  statistics.rotatedGlyphs = pdfPage->glyphsRotated;
  statistics.images = std::max(pdfPage->pictureCount, 0);
  statistics.vectorSegments = std::max(pdfPage->pathPointCount, 0);
  statistics.unconvertibleGraphics = pdfPage->hasShading;
  statistics.unplaceableImages = pdfPage->hasIrregularImages;
  statistics.wholePageBackground = pdfPage->hasBackgroundGraphics;
  statistics.left = pdfPage->imageLeft;
  statistics.top = pdfPage->imageTop;
  statistics.right = pdfPage->imageRight;
  statistics.bottom = pdfPage->imageBottom;
  return statistics;
}

GraphicsRoute PDF2Document::DecideGraphicsRoute(const PageGraphicsStatistics& statistics, bool ocrPage,
                                                bool hasImageParts) const {
  const Options& options = document->GetOptions();
  GraphicsRoute route;
  const bool recognised = ocrPage && !ocrRetried;
  if (options.GetColParToPlainText() || options.GetNoGraphicsInRTF() || !page || !page->tokenizer) return route;
  if (recognised && (!options.GetOCRZoning() || !hasImageParts)) return route;
  route.ran = true;
  route.toBackground = document->imagesToBkgrnd;
  route.asShapes = options.GetLinesToRTF();
  if (odt || publisherLayout != 0 || presentationKind != 0 || recognised) {
    route.toBackground = true;
    route.asShapes = false;
  } else if (options.GetSmartVectGr()) {
    const bool many = statistics.images >= 51 || statistics.unplaceableImages || statistics.vectorSegments >= 10000 ||
                      (statistics.rotatedGlyphs > 0 && options.GetRotatedCharsToBkgrnd()) ||
                      statistics.unconvertibleGraphics;
    route.toBackground = many;
    route.asShapes = !many;
  }
  route.stopSplitting = docxImageCount >= 32001;
  route.stopShadingTiling = route.asShapes;
  return route;
}

double PDF2Document::BackgroundResolution(double requested, double widthPoints, double heightPoints) {
  return FitPageResolution(requested, widthPoints, heightPoints);
}

// ---- The background picture ----

void PDF2Document::EncodeBackground(const ImageConverter& picture, double scale,
                                    const PageGraphicsStatistics& statistics) {
  const Options& options = document->GetOptions();
  const int quality = options.GetImageQuality();
  backgroundJpeg = {};
  backgroundParts.clear();
  // The page drawing leaves the options' left and top margins out of a picture asked for
  // without margins.
  const double offsetX = options.GetLeftMargin() * scale;
  const double offsetY = options.GetTopMargin() * scale;
  const double width = pageWidth;
  const double height = pageHeight;
  if (statistics.wholePageBackground || wholePictureWanted_) {
    if (picture.IsLoaded()) picture.EncodeJPEG(quality, backgroundJpeg);
    return;
  }
  if (options.GetSplitBkgrImage()) {
    // Oldest first: the drawing put its newest part at the front.
    for (auto region = page->backgroundRegions.rbegin(); region != page->backgroundRegions.rend(); ++region) {
      BackgroundPart part;
      part.left = std::max(region->left, 0);
      part.top = std::max(region->top, 0);
      part.right = std::min(region->right, pageWidth);
      part.bottom = std::min(region->bottom, pageHeight);
      part.zOrder = region->order;
      part.noPicture = region->flag1 != 0;
      if (region->picture.size != 0) {
        // A picture zone of a recognised page brings its own picture.
        part.jpeg = region->picture;
      } else if (!part.noPicture && part.left < part.right && part.top < part.bottom) {
        part.jpeg = BackgroundEncodeBox(picture, scale, offsetX, offsetY, part.left, part.top, part.right,
                                        part.bottom, quality);
      }
      backgroundParts.push_back(std::move(part));
    }
    return;
  }
  const bool noBox = statistics.right < 0 || statistics.bottom < 0;
  const double left = std::max(statistics.left, 0), top = std::max(statistics.top, 0);
  const double right = std::min<double>(statistics.right, width), bottom = std::min<double>(statistics.bottom, height);
  const bool coversPage = statistics.left < 1 && statistics.top < 1 && right >= width - 1 && bottom >= height - 1;
  if (!picture.IsLoaded()) return;
  if (noBox || coversPage) {
    picture.EncodeJPEG(quality, backgroundJpeg);
  } else {
    backgroundJpeg = BackgroundEncodeBox(picture, scale, offsetX, offsetY, left, top, right, bottom, quality);
  }
}

void PDF2Document::PlaceRtfBackground(const PageGraphicsStatistics& statistics, bool pictureContent) {
  const Options& options = document->GetOptions();
  const bool toBackground = document->imagesToBkgrnd;
  const bool asShapes = document->vectorGraphicsAsShapes;
  const bool contentPresent = document->backgroundContentPresent;
  if ((statistics.vectorSegments == 0 || asShapes) && !contentPresent &&
      (!toBackground || (statistics.images == 0 && !statistics.wholePageBackground)))
    return;
  const std::int32_t headerZone = GetHeaderZoneHeight();
  const std::int32_t footerZone = GetFooterZoneHeight();
  const bool zonesTake = options.GetImagesToHeaderFooter() && flowingDocument &&
                         (pageNumber != 1 || options.GetDrawHeadFootOn1stPage()) &&
                         (options.GetDrawHeadFootIfNoTokInside() || page->hasHeader || page->hasFooter);
  bool wholePage = true;
  const auto placeWhole = [&](std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    if (backgroundJpeg.size == 0) return;
    if (zonesTake && (headerZone != 0 || footerZone != 0)) {
      headerPicturePending = true;
      headerPictureRect[0] = left;
      headerPictureRect[1] = top;
      headerPictureRect[2] = right - left;
      headerPictureRect[3] = bottom - top;
      return;
    }
    // DOCX: behind everything when the picture covers the page, just above that when cropped.
    if (docx) {
      PlaceDocxPicture(backgroundJpeg, left, top, right, bottom, wholePage ? -1 : -100000);
    } else {
      WriteRtfPicture(zCounter, backgroundJpeg, left, top, right, bottom, false);
    }
  };
  if (statistics.wholePageBackground || pictureContent) {
    placeWhole(0, 0, BackgroundTwips(pageWidth), BackgroundTwips(pageHeight));
    return;
  }
  if (!backgroundParts.empty()) {
    for (BackgroundPart& part : backgroundParts) {
      if (part.jpeg.size == 0) continue;
      const bool inZone = part.top < headerZone || (footerZone > 0 && part.bottom > pageHeight - footerZone);
      if (inZone && zonesTake) {
        part.headerFooter = true;
        partsToHeaderFooter = true;
        continue;
      }
      if (options.GetAnchorGraphicsToPar() && flowingDocument) {
        partsKeptForAnchoring = true;
        continue;
      }
      if (docx) {
        PlaceDocxPicture(part.jpeg, BackgroundTwips(part.left), BackgroundTwips(part.top), BackgroundTwips(part.right),
                         BackgroundTwips(part.bottom), part.zOrder);
      } else {
        WriteRtfPicture(part.zOrder, part.jpeg, BackgroundTwips(part.left), BackgroundTwips(part.top),
                        BackgroundTwips(part.right), BackgroundTwips(part.bottom), false);
      }
      part.placed = true;
      part.jpeg = {};
    }
    return;
  }
  const bool noBox = statistics.right < 0 || statistics.bottom < 0;
  const double left = noBox ? 0 : std::max(statistics.left, 0);
  const double top = noBox ? 0 : std::max(statistics.top, 0);
  const double right = noBox ? pageWidth : std::min(statistics.right, pageWidth);
  const double bottom = noBox ? pageHeight : std::min(statistics.bottom, pageHeight);
  const bool coversPage = noBox || (statistics.left < 1 && statistics.top < 1 && right >= pageWidth - 1 &&
                                    bottom >= pageHeight - 1);
  if (coversPage) {
    placeWhole(0, 0, BackgroundTwips(pageWidth), BackgroundTwips(pageHeight));
  } else {
    wholePage = false;
    placeWhole(BackgroundTwips(left), BackgroundTwips(top), BackgroundTwips(right), BackgroundTwips(bottom));
  }
}

void PDF2Document::PlaceBackground() {
  Options& options = document->options;
  graphicsStepRan = false;
  wholePictureWanted_ = false;
  if (!page) return;
  const bool ocrPage = page->IsOCRPage();
  PageGraphicsStatistics statistics = ReadPageStatistics();
  const GraphicsRoute route = DecideGraphicsRoute(statistics, ocrPage, !page->backgroundRegions.empty());
  if (!route.ran) return;
  graphicsStepRan = true;
  document->backgroundContentPresent = false;
  document->imagesToBkgrnd = route.toBackground;
  document->vectorGraphicsAsShapes = route.asShapes;
  if (route.stopSplitting) options.SetSplitBkgrImage(false);
  if (route.stopShadingTiling) options.SetShadingTilingOn(false);
  if (options.GetAnchorGraphicsToPar() && flowingDocument && !wordFormControls && !route.toBackground &&
      page->tokenizer) {
    // Positioned entries at the head of the chain go where their height puts them, until the
    // page is written.
    Tokenizer& analyser = *page->tokenizer;
    Token* head = MergePositionedParagraphs(analyser.firstSequenceToken);
    if (head != analyser.firstSequenceToken) {
      analyser.firstSequenceToken = head;
      tokenOrderChanged = true;
    }
  }
  if (options.GetAnchorGraphicsToPar() && flowingDocument && !wordFormControls && options.GetSplitBkgrImage()) {
    page->backgroundRegions.sort([](const BackgroundRegion& a, const BackgroundRegion& b) {
      // Newest first in the list: the sorted order is read from the back.
      return a.top != b.top ? a.top > b.top : a.left > b.left;
    });
  }
  const bool documentOutput = WritesRtf() || docx;
  if (options.GetHorLinesToUnderlined() && documentOutput && page->tokenizer)
    page->tokenizer->DetectUnderlinesFromLines(page->tokenizer->firstToken, page);
  statistics.right = std::min(statistics.right, pageWidth);
  statistics.bottom = std::min(statistics.bottom, pageHeight);

  // The picture is only drawn when something can come of it: rotated text diverted into it
  // is the one content the drawing itself reports, and a page whose paths become shapes gets
  // them from this drawing.
  const bool anyGraphics = statistics.images > 0 || statistics.vectorSegments > 0 || statistics.rotatedGlyphs > 0 ||
                           statistics.unconvertibleGraphics || statistics.wholePageBackground;
  // Rotated text sent to the background makes no glyphs, so no statistic counts it: with the
  // option on only the drawing can tell.
  const bool mayPlace = (statistics.vectorSegments > 0 && !route.asShapes) || statistics.rotatedGlyphs > 0 ||
                        options.GetRotatedCharsToBkgrnd() ||
                        (route.toBackground && (statistics.images > 0 || statistics.wholePageBackground));
  const bool backgroundKind = odt || publisherLayout != 0 || presentationKind != 0;
  bool render = backgroundKind ? anyGraphics
                               : documentOutput && (mayPlace || (route.asShapes && statistics.vectorSegments > 0));
  if (ocrPage && !ocrRetried) render = false;
  if (!render || IsDrawing()) {
    ++shapeIdCounter;
    ++zCounter;
    return;
  }

  const std::shared_ptr<Draw>& drawer = document->GetDrawer();
  const double requested = options.GetBackgroundImageSPI();
  const double resolution = BackgroundResolution(requested, page->GetWidth(true), page->GetHeight(true));
  std::shared_ptr<ImageConverter> picture;
  bool pictureContent = false;
  if (drawer && resolution > 0) {
    options.SetBackgroundImageSPI(static_cast<std::uint32_t>(resolution));
    try {
      std::int32_t margins[4] = {0, 0, 0, 0};
      if (odt && (marginLeft > 0.01 || pageTopOffset > 0.01)) {
        margins[0] = BackgroundTwips(marginLeft);
        margins[1] = BackgroundTwips(marginRight);
        margins[2] = BackgroundTwips(marginTop);
        margins[3] = BackgroundTwips(marginBottom);
      }
      picture = drawer->CropPageImage(true, true, margins[0], margins[1], margins[2], margins[3], monitor, page);
      pictureContent = drawer->HasPictureContent();
    } catch (...) {
      options.SetBackgroundImageSPI(static_cast<std::uint32_t>(requested));
      throw;
    }
    options.SetBackgroundImageSPI(static_cast<std::uint32_t>(requested));
  }
  const bool loaded = picture && picture->IsLoaded();
  if (loaded) {
    backgroundPixels = static_cast<std::uint64_t>(picture->GetWidth()) * static_cast<std::uint64_t>(picture->GetHeight());
  }

  if (backgroundKind) {
    PlacePackageBackground(picture);
  } else if ((loaded || (ocrPage && !ocrRetried && !page->backgroundRegions.empty())) &&
             (route.toBackground || document->backgroundContentPresent || !route.asShapes)) {
    // Rotated text the drawing left to the picture shows on the whole page, split or not. The
    // picture zones of a recognised page bring their own pictures.
    wholePictureWanted_ = pictureContent;
    const ImageConverter none;
    EncodeBackground(loaded ? *picture : none, resolution / 72.0, statistics);
    picture.reset();
    if (docx) {
      PlaceDocxBackground(statistics, pictureContent);
    } else {
      PlaceRtfBackground(statistics, pictureContent);
    }
  }

  // Parts kept for anchoring or for the header and footer stay until the walk places them.
  if (!partsKeptForAnchoring && !partsToHeaderFooter) backgroundParts.clear();
  if (!headerPicturePending) backgroundJpeg = {};
  ++shapeIdCounter;
  ++zCounter;
}

void PDF2Document::PlaceDocxBackground(const PageGraphicsStatistics& statistics, bool pictureContent) {
  // The same placement as for RTF; the pictures become package images.
  PlaceRtfBackground(statistics, pictureContent);
}

void PDF2Document::PlaceDocxPicture(const BufferPtr& jpeg, std::int32_t left, std::int32_t top, std::int32_t right,
                                    std::int32_t bottom, std::int32_t z) {
  if (!jpeg.bytes || jpeg.size == 0) return;
  StoreDocxImagePart(std::string_view(reinterpret_cast<const char*>(jpeg.bytes.get()), jpeg.size));
  AddDocxPicture(left, top, right, bottom, z, false);
}

void PDF2Document::PlacePackageBackground(const std::shared_ptr<ImageConverter>& picture) {
  if (!picture || !picture->IsLoaded()) return;
  if (presentationKind == 1) {
    BufferPtr jpeg;
    picture->EncodeJPEG(document->GetOptions().GetImageQuality(), jpeg);
    if (jpeg.size != 0)
      WritePptxPagePicture(std::string_view(reinterpret_cast<const char*>(jpeg.bytes.get()), jpeg.size));
    return;
  }
  if (odt) {
    // The PNG lives only until it is copied into the package.
    const std::u16string path = GetTempFilePath(u"bgr", u"png");
    picture->SavePNG(path);
    FileAutoRemove remover;
    remover.Attach(path);
    WriteOdtPagePicture(path);
    return;
  }
  if (publisherLayout != 0 || presentationKind == 2) {
    // The application reads the picture from a JPEG file of its own, gone once it is inserted.
    BufferPtr jpeg;
    picture->EncodeJPEG(document->GetOptions().GetImageQuality(), jpeg);
    if (jpeg.size == 0) return;
    TempFile file(u"bgr", u"jpg", true);
    file.Write(jpeg.bytes.get(), jpeg.size);
    file.Close();
    const Variant origin = Variant::I4(0);
    const Variant width = Variant::I4(static_cast<std::int32_t>(pageWidth - marginLeft));
    const Variant height = Variant::I4(static_cast<std::int32_t>(pageHeight - marginTop));
    if (presentationKind == 2) {
      PowerPointShapes(powerPointShapes.shapes).AddPicture(file.GetPath(), origin, origin, width, height);
    } else {
      PublisherShapes(publisherShapes.shapes).AddPicture(file.GetPath(), origin, origin, width, height);
    }
  }
}

}  // namespace Velmora::Tolk
