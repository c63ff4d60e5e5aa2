#pragma once
// What the tests of the page views share: a PDF opened into a main document view shown in a
// window of a fixed size, waits for the pages in sight to hold their images, the page drawn by
// its own Render at a given size, what the screen shows of a page item, image comparisons, and
// a thumbnail view of a document with a page's picture drawn.
//
// The render thread can be held by taking the document lock from the test:
//   { LockableGuard hold(kit.Document()); view->GoToPage(30); ... }
#include <QCoreApplication>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Kax/PreviewPanel/thumbnailpageitemfactory.h"
#include "Kax/PreviewPanel/thumbnailviewarea.h"
#include "Kax/Views/basicpageitem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Wrappers/ipage.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/geometry.h"
#include "tests/Kax/openingkit.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {

// The page as pdfrender draws it at the screen's resolution, or a null image without pdfrender.
inline QImage ViewKitPdfRender(const std::filesystem::path& file, int page, const std::filesystem::path& folder) {
  const std::string tool = Velmora::Testing::Paths::PdfRender();
  if (tool.empty() || !std::filesystem::exists(tool)) return QImage();
  const std::string root = (folder / ("render" + std::to_string(page))).string();
  Velmora::Testing::RunCommand(Velmora::Testing::ShellQuote(tool) + " -cropbox -r 96 -f " +
                               std::to_string(page) + " -l " + std::to_string(page) + " " +
                               Velmora::Testing::ShellQuote(file) + " " + Velmora::Testing::ShellQuote(root));
  return QImage(QString::fromStdString(root + "-" + std::to_string(page) + ".png"))
      .convertToFormat(QImage::Format_RGB888);
}

// The image as it shows on a white page: one with see-through pixels drawn over white.
inline QImage ViewKitOnWhite(const QImage& image) {
  if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB888);
  QImage out(image.size(), QImage::Format_RGB888);
  out.fill(Qt::white);
  QPainter painter(&out);
  painter.drawImage(0, 0, image);
  painter.end();
  return out;
}

// The largest difference of one channel between two images of one size, as they show on a
// white page; 256 when their sizes differ.
inline int ViewKitMaxDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 256;
  const QImage p = ViewKitOnWhite(a);
  const QImage q = ViewKitOnWhite(b);
  int most = 0;
  for (int y = 0; y < p.height(); ++y) {
    const uchar* r = p.constScanLine(y);
    const uchar* s = q.constScanLine(y);
    for (int x = 0; x < p.width() * 3; ++x) most = std::max(most, std::abs(int(r[x]) - int(s[x])));
  }
  return most;
}

// The largest difference of one channel between `shown` and the pixels `field` paints fully
// (every pixel of an image without alpha): where a see-through field lets the page show, the
// page is not the field's to match. 256 when the sizes differ.
inline int ViewKitMaxDifferenceWherePainted(const QImage& shown, const QImage& field) {
  if (shown.size() != field.size() || shown.isNull()) return 256;
  const QImage p = shown.convertToFormat(QImage::Format_ARGB32);
  const QImage q = field.convertToFormat(QImage::Format_ARGB32);
  int most = 0;
  for (int y = 0; y < p.height(); ++y) {
    const auto* r = reinterpret_cast<const QRgb*>(p.constScanLine(y));
    const auto* s = reinterpret_cast<const QRgb*>(q.constScanLine(y));
    for (int x = 0; x < p.width(); ++x) {
      if (qAlpha(s[x]) != 255) continue;
      most = std::max({most, std::abs(qRed(r[x]) - qRed(s[x])), std::abs(qGreen(r[x]) - qGreen(s[x])),
                       std::abs(qBlue(r[x]) - qBlue(s[x]))});
    }
  }
  return most;
}

// The peak signal-to-noise ratio in decibels; 0 when the sizes differ, 1e9 for equal images.
inline double ViewKitPsnr(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 0;
  const QImage p = ViewKitOnWhite(a);
  const QImage q = ViewKitOnWhite(b);
  double sum = 0;
  for (int y = 0; y < p.height(); ++y) {
    const uchar* r = p.constScanLine(y);
    const uchar* s = q.constScanLine(y);
    for (int x = 0; x < p.width() * 3; ++x) sum += double(r[x] - s[x]) * double(r[x] - s[x]);
  }
  const double mse = sum / (double(p.width()) * p.height() * 3);
  return mse == 0 ? 1e9 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The page as its own Render draws it into an image of `size` (unturned), then turned
// clockwise by `degrees`.
inline QImage ViewKitRenderPage(IPage* page, QSize size, int degrees = 0) {
  QImage image(size, QImage::Format_RGB888);
  image.fill(Qt::white);
  {
    LockableGuard hold(page->GetDocument());
    page->Render(&image, CreateAbortEvent(page), {}, false);
  }
  if (degrees % 360 != 0) image = image.transformed(QTransform().rotate(degrees));
  return image;
}

// What the screen shows of the item's image, and where that part lies in the (turned) image.
// The item draws its image unscaled from the whole pixel nearest its top-left corner.
inline QImage ViewKitGrabItem(BasicDocView* view, BasicPageItem* item, QRect* partInItem) {
  QGraphicsView* graphics = view->GetGraphicsView();
  const QRectF scene = item->sceneBoundingRect();
  QSize size = item->HasImage() ? item->GetImage().size() : item->GetPixelSize();
  if (qRound(item->rotation()) % 180 != 0) size.transpose();
  const QRect itemRect(graphics->mapFromScene(QPointF(std::round(scene.left()), std::round(scene.top()))), size);
  const QRect visible = itemRect.intersected(graphics->viewport()->rect());
  *partInItem = visible.translated(-itemRect.topLeft());
  if (visible.isEmpty()) return QImage();
  const QPoint global = graphics->viewport()->mapToGlobal(visible.topLeft());
  return graphics->screen()
      ->grabWindow(0, global.x(), global.y(), visible.width(), visible.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB888);
}

// Waits until the screen shows the page as `expected` (the item's whole scene rectangle)
// within `decibels`; answers the best match.
inline double ViewKitWaitForPage(BasicDocView* view, quint32 page, const QImage& expected, double decibels) {
  double best = 0;
  (void)QTest::qWaitFor(
      [&] {
        BasicPageItem* item = view->GetPageItem(page);
        if (!item || !item->HasImage()) return false;
        QRect part;
        const QImage shown = ViewKitGrabItem(view, item, &part);
        if (shown.isNull()) return false;
        best = std::max(best, ViewKitPsnr(shown, expected.copy(part)));
        return best >= decibels;
      },
      60000);
  return best;
}

// Waits until every page in sight holds its image.
inline bool ViewKitWaitForVisibleImages(BasicDocView* view, int milliseconds = 60000) {
  return QTest::qWaitFor(
      [view] {
        if (view->GetVisiblePages().isEmpty()) return false;
        for (quint32 n : view->GetVisiblePages())
          if (!view->GetPageItem(n)->HasImage()) return false;
        return true;
      },
      milliseconds);
}

// Waits until no jump is waiting, `page` is current and every page in sight holds its image.
inline bool ViewKitWaitForArrival(BasicDocView* view, quint32 page, int milliseconds = 60000) {
  return QTest::qWaitFor(
      [view, page] {
        if (view->IsJumpPending() || view->GetCurrentPageNo() != page) return false;
        for (quint32 n : view->GetVisiblePages())
          if (!view->GetPageItem(n)->HasImage()) return false;
        return !view->GetVisiblePages().isEmpty();
      },
      milliseconds);
}

// A PDF opened into a main document view, shown top-left in a window of `size`.
class ViewKitWindow {
 public:
  explicit ViewKitWindow(const std::filesystem::path& file, QSize size = QSize(1024, 768)) {
    KaxOpenStartLibraries();
    document_ = std::make_unique<PdfDocument>(KaxOpenQPath(file), QString(), nullptr);
    view_.reset(MainDocView::CreateMainDocView(document_.get(), nullptr, nullptr));
    view_->FinishSetUp();
    view_->resize(size);
    view_->move(0, 0);
    view_->show();
    exposed_ = QTest::qWaitForWindowExposed(view_.get());
  }
  ~ViewKitWindow() {
    view_.reset();
    document_.reset();
  }

  bool Exposed() const { return exposed_; }
  PdfDocument* Document() const { return document_.get(); }
  MainDocView* View() const { return view_.get(); }

 private:
  std::unique_ptr<PdfDocument> document_;
  std::unique_ptr<MainDocView> view_;
  bool exposed_ = false;
};

// A thumbnail view of a document shown in a window of 260 by 600 pixels.
class ViewKitThumbnails {
 public:
  explicit ViewKitThumbnails(IReadOnlyDoc* document)
      : view_(document, std::make_shared<ThumbnailPageItemFactory>(), 1, nullptr, nullptr) {
    view_.FinishSetUp();
    view_.resize(QSize(260, 600));
    view_.show();
    exposed_ = QTest::qWaitForWindowExposed(&view_);
  }

  ThumbnailViewArea& View() { return view_; }
  // The item of page `pageNo` once its picture is drawn; null when it is not within 30 seconds.
  BasicPageItem* Drawn(quint32 pageNo = 1) {
    BasicPageItem* item = exposed_ ? view_.GetPageItem(pageNo) : nullptr;
    if (!item || !QTest::qWaitFor([&] { return item->HasImage() && item->GetRenderState() == 0; }, 30000))
      return nullptr;
    return item;
  }

 private:
  ThumbnailViewArea view_;
  bool exposed_ = false;
};

}  // namespace Velmora::Kax::Testing
