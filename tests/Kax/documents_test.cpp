// The PDF and text documents over real files: opening (passwords, page layouts), the pages
// the document hands out, and page images from the render thread against the library's own
// page renderer (tests/tools/pdfrender) and the text library's drawing.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <QImage>
#include <QRectF>
#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "Kax/Wrappers/abortevents.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/Wrappers/textdocument.h"
#include "Kax/Wrappers/textpage.h"
#include "Kax/geometry.h"
#include "Kax/limits.h"
#include "Kax/renderer.h"
#include "pdf/error.h"
#include "pdf/library/startup.h"
#include "pdf/limits.h"
#include "tests/Kax/openingkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"
#include "textlib/document.h"
#include "textlib/error.h"
#include "textlib/page.h"
#include "textlib/pixarray.h"

namespace Velmora::Kax::Testing {

namespace {

QString KaxDocFile(const char* name) {
  return QString::fromStdString((std::filesystem::path(Velmora::Testing::Paths::TestData()) / "kax" / name).string());
}

void KaxDocStartLibraries() {
  static const bool started = [] {
    Mosk::DAL::Initialize({Velmora::Testing::Paths::Data()}, "", nullptr, 1, 3, 6, false);
    return true;
  }();
  (void)started;
}

// What a document's renderer delivers.
class KaxDocDeliveries {
 public:
  explicit KaxDocDeliveries(Renderer* renderer) {
    QObject::connect(renderer, &Renderer::PageFinished, renderer,
                     [this](quint32, QImage image, IPage*, RenderJob job) {
                       std::lock_guard<std::mutex> hold(mutex_);
                       images_.push_back({job.size.width() * 1000 + job.size.height(), image.copy()});
                       changed_.notify_all();
                     },
                     Qt::DirectConnection);
    QObject::connect(renderer, qOverload<Mosk::Error>(&Renderer::Exception), renderer,
                     [this](Mosk::Error e) {
                       std::lock_guard<std::mutex> hold(mutex_);
                       errors_.push_back(e.GetCode());
                       changed_.notify_all();
                     },
                     Qt::DirectConnection);
  }
  // Waits for `count` images; false after the watchdog.
  bool WaitForImages(std::size_t count) {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, std::chrono::seconds(60), [&] { return images_.size() >= count; });
  }
  QImage Image(std::size_t index) {
    std::lock_guard<std::mutex> hold(mutex_);
    return images_[index].second;
  }
  std::vector<std::int32_t> Errors() {
    std::lock_guard<std::mutex> hold(mutex_);
    return errors_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<int, QImage>> images_;
  std::vector<std::int32_t> errors_;
};

// The page as pdfrender draws it, or a null image when pdfrender is not there.
QImage KaxDocPdfRender(const QString& file, int page, int dpi, const Velmora::Testing::ScratchFolder& scratch) {
  const std::string tool = Velmora::Testing::Paths::PdfRender();
  if (tool.empty() || !std::filesystem::exists(tool)) return QImage();
  const std::string root = (std::filesystem::path(scratch.Path()) / ("p" + std::to_string(dpi))).string();
  const std::string command = Velmora::Testing::ShellQuote(tool) + " -cropbox -r " + std::to_string(dpi) + " -f " +
                              std::to_string(page) + " -l " + std::to_string(page) + " " +
                              Velmora::Testing::ShellQuote(file.toStdString()) + " " +
                              Velmora::Testing::ShellQuote(root);
  Velmora::Testing::RunCommand(command);
  return QImage(QString::fromStdString(root + "-" + std::to_string(page) + ".png")).convertToFormat(QImage::Format_RGB888);
}

double KaxDocPsnr(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 0;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    const uchar* p = a.constScanLine(y);
    const uchar* q = b.constScanLine(y);
    for (int x = 0; x < a.width() * 3; ++x) sum += double(p[x] - q[x]) * double(p[x] - q[x]);
  }
  const double mse = sum / (double(a.width()) * a.height() * 3);
  return mse == 0 ? 1e9 : 10 * std::log10(255.0 * 255.0 / mse);
}

RenderJob KaxDocJob(quint32 page, QSize size, IPage* forPage) {
  return RenderJob(page, 1.0, 72, 72, size, 0, CreateAbortEvent(forPage), 0);
}

}  // namespace

TEST(PdfDocumentOpen, DefaultViewModeFollowsThePageLayout) {
  KaxDocStartLibraries();
  const std::vector<std::pair<const char*, int>> cases = {{"layout-none.pdf", 1},
                                                          {"layout-OneColumn.pdf", 2},
                                                          {"layout-TwoColumnRight.pdf", 3},
                                                          {"layout-TwoPageLeft.pdf", 4}};
  for (const auto& [file, mode] : cases) {
    SCOPED_TRACE(file);
    PdfDocument document(KaxDocFile(file), QString(), nullptr);
    EXPECT_EQ(document.GetDefaultViewMode(), mode);
    EXPECT_EQ(document.GetDocumentType(), 0);
  }
}

TEST(PdfDocumentOpen, PagesAreNumberedFromOne) {
  KaxDocStartLibraries();
  PdfDocument document(KaxDocFile("pages.pdf"), QString(), nullptr);
  ASSERT_EQ(document.GetPageCount(), 5);
  EXPECT_EQ(document.GetPage(0), nullptr);
  EXPECT_EQ(document.GetPage(6), nullptr);
  ASSERT_NE(document.GetPage(1), nullptr);
  EXPECT_EQ(document.GetPage(5)->GetPageNumber(), 5u);
  EXPECT_TRUE(*document.GetPage(2) == *document.GetPage(2));
  EXPECT_TRUE(*document.GetPage(1) != *document.GetPage(2));
  // Page 2's crop box, y downwards.
  EXPECT_EQ(document.GetPage(2)->GetCropBox(), QRectF(36, -756, 540, 720));
  EXPECT_EQ(document.GetPage(2)->GetMediaBox(), QRectF(0, -792, 612, 792));
  EXPECT_EQ(document.GetFilePathName(), KaxDocFile("pages.pdf"));
}

TEST(PdfDocumentOpen, Passwords) {
  KaxDocStartLibraries();
  try {
    PdfDocument document(KaxDocFile("encrypted.pdf"), QString(), nullptr);
    ADD_FAILURE() << "opened without the password";
  } catch (const Mosk::Error& e) {
    EXPECT_EQ(e.GetCode(), 28);
  }
  PdfDocument withUser(KaxDocFile("encrypted.pdf"), QStringLiteral("user"), nullptr);
  EXPECT_EQ(withUser.GetPageCount(), 5);
  // The file's producer kept the first 32 characters of the 40 the user types.
  PdfDocument withLong(KaxDocFile("encryptedlong.pdf"), QStringLiteral("0123456789abcdefghijABCDEFGHIJ0123456789"),
                       nullptr);
  EXPECT_EQ(withLong.GetPageCount(), 5);
  EXPECT_EQ(PdfPasswordBytes(QString::fromUtf8("a\u00e9\u20ac")), std::string("a\xe9?"));
}

TEST(PdfDocumentRender, PagesEqualTheLibraryRenderer) {
  KaxDocStartLibraries();
  Velmora::Testing::ScratchFolder scratch;
  struct Case {
    const char* file;
    const char* oracleFile;
    int page;
    int dpi;
  };
  const std::vector<Case> cases = {
      {"pages.pdf", "pages.pdf", 1, 72},      {"pages.pdf", "pages.pdf", 2, 72},
      {"pages.pdf", "pages.pdf", 3, 150},     {"rotated.pdf", "pages.pdf", 1, 72},
      {"missingxobject.pdf", "missingxobject.pdf", 1, 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(c.page) + " at " + std::to_string(c.dpi));
    const QImage expected = KaxDocPdfRender(KaxDocFile(c.oracleFile), c.page, c.dpi, scratch);
    if (expected.isNull()) GTEST_SKIP() << "pdfrender is not built";
    PdfDocument document(KaxDocFile(c.file), QString(), nullptr);
    KaxDocDeliveries deliveries(document.GetRenderer());
    document.GetRenderer()->AddJob(KaxDocJob(c.page, expected.size(), document.GetPage(c.page)));
    ASSERT_TRUE(deliveries.WaitForImages(1));
    const QImage image = deliveries.Image(0);
    ASSERT_EQ(image.size(), expected.size());
    EXPECT_GE(KaxDocPsnr(image, expected), 40.0);
    EXPECT_TRUE(deliveries.Errors().empty());
  }
}

// A page whose content stream cannot be decoded costs that stream alone: the page draws as
// empty, as pdfrender draws it, stays renderable and reports nothing. (The renderer's handling
// of a page that fails is covered with a failing test page in renderer_test.cpp.)
TEST(PdfDocumentRender, APageWithUnreadableContentDrawsEmptyWithoutAnError) {
  KaxDocStartLibraries();
  Velmora::Testing::ScratchFolder scratch;
  const std::string tool = Velmora::Testing::Paths::PdfRender();
  if (!tool.empty() && std::filesystem::exists(tool)) {
    const std::string out = Velmora::Testing::RunCommand(
        Velmora::Testing::ShellQuote(tool) + " -r 72 " +
        Velmora::Testing::ShellQuote(KaxDocFile("brokencontent.pdf").toStdString()) + " " +
        Velmora::Testing::ShellQuote((std::filesystem::path(scratch.Path()) / "b").string()));
    ASSERT_EQ(out.rfind("PAGE", 0), 0u) << out;
  }
  PdfDocument document(KaxDocFile("brokencontent.pdf"), QString(), nullptr);
  KaxDocDeliveries deliveries(document.GetRenderer());
  IPage* page = document.GetPage(1);
  document.GetRenderer()->AddJob(KaxDocJob(1, QSize(61, 79), page));
  ASSERT_TRUE(deliveries.WaitForImages(1));
  EXPECT_TRUE(deliveries.Errors().empty());
  EXPECT_TRUE(page->IsRenderable());
  const QImage white = deliveries.Image(0);
  EXPECT_EQ(white.size(), QSize(61, 79));
  EXPECT_EQ(white.pixel(30, 40), qRgb(255, 255, 255));
}

TEST(PdfDocumentRender, AnAbortedDrawLeavesThePageRenderable) {
  KaxDocStartLibraries();
  PdfDocument document(KaxDocFile("pages.pdf"), QString(), nullptr);
  auto* page = static_cast<PdfPage*>(document.GetPage(1));
  auto event = CreateAbortEvent(page);
  event->Abort();
  QImage image(100, 130, QImage::Format_RGB888);
  LockableGuard guard(&document);
  try {
    page->Render(&image, event, {}, false);
    ADD_FAILURE() << "an aborted draw finished";
  } catch (const Mosk::Error& e) {
    EXPECT_EQ(e.GetCode(), Mosk::ERR_ABORTED);
  }
  EXPECT_TRUE(page->IsRenderable());
}

// The sanitizer's allocation hook, when the run time is linked in: the largest block asked for
// while `recording` holds.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*))
    __attribute__((weak));
std::atomic<bool> kaxDocRecording{false};
std::atomic<std::size_t> kaxDocLargestBlock{0};
bool KaxDocWatchAllocations() {
  static const bool installed =
      __sanitizer_install_malloc_and_free_hooks != nullptr &&
      __sanitizer_install_malloc_and_free_hooks(
          [](const volatile void*, std::size_t size) {
            if (!kaxDocRecording.load(std::memory_order_relaxed)) return;
            std::size_t seen = kaxDocLargestBlock.load(std::memory_order_relaxed);
            while (size > seen && !kaxDocLargestBlock.compare_exchange_weak(seen, size)) {
            }
          },
          [](const volatile void*) {}) != 0;
  return installed;
}

// An RGB image over address space reserved but not committed: only the rows a draw touches
// take memory, so that a page image of the view's largest size costs next to nothing here.
class KaxDocSparseImage {
 public:
  KaxDocSparseImage(int width, int height) : bytes_(std::size_t(width) * 3 * std::size_t(height)) {
    void* at =
        ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at == MAP_FAILED) return;
    data_ = static_cast<uchar*>(at);
    image_ = QImage(data_, width, height, qsizetype(width) * 3, QImage::Format_RGB888);
  }
  ~KaxDocSparseImage() {
    image_ = QImage();
    if (data_) ::munmap(data_, bytes_);
  }
  KaxDocSparseImage(const KaxDocSparseImage&) = delete;
  KaxDocSparseImage& operator=(const KaxDocSparseImage&) = delete;
  QImage& Image() { return image_; }

 private:
  std::size_t bytes_;
  uchar* data_ = nullptr;
  QImage image_;
};

// A part of a page is drawn into an image the size of that part, never one the size of the
// page: on a 14,400-point page at 400 % (the view's image at its cap of 64 million pixels,
// 192 MiB) an area of 400 points allocates nothing near the page image. The area's pixels are
// those the whole page draws there. An area too large for any image is the library's
// out-of-memory error, and the page stays drawable.
TEST(PdfDocumentRender, AnAreaDrawsIntoAnImageOfItsOwnSize) {
  KaxDocStartLibraries();
  Velmora::Testing::ScratchFolder scratch;
  const std::filesystem::path file = std::filesystem::path(scratch.Path()) / "large.pdf";
  const std::string content =
      "0 0 1 rg 7003.3 7011.7 380.2 150.9 re f 1 0 0 RG 13 w 7000 7000 m 7400 7390 l S "
      "0 0.5 0 rg 7100.25 7200.5 m 7390 7120 l 7250 7399 l f";
  KaxOpenWritePdf(file,
                  {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [4 0 R] >>",
                   "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 14400 14400] /Contents 3 0 R >>"});
  PdfDocument document(KaxOpenQPath(file), QString(), nullptr);
  auto* page = static_cast<PdfPage*>(document.GetPage(1));
  const QRectF area = PdfRectToSceneRect(PdfRect{7000, 7000, 7400, 7400});
  LockableGuard guard(&document);

  // The same place drawn whole and by area, at a size both fit in memory.
  QImage whole(1440, 1440, QImage::Format_RGB888);
  whole.fill(Qt::white);
  page->Render(&whole, nullptr, {}, false);
  QImage part(1440, 1440, QImage::Format_RGB888);
  part.fill(Qt::black);
  page->Render(&part, nullptr, {area}, false);
  const QRect box(700, 1440 - 740, 40, 40);
  // The area's device transform is the whole page's moved by whole pixels: edge coverage may
  // round a step apart, nothing more.
  int largest = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      const QRgb a = whole.pixel(x, y), b = part.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b))});
    }
  EXPECT_LE(largest, 2);
  EXPECT_EQ(part.pixel(box.left() - 1, box.center().y()), qRgb(0, 0, 0));
  EXPECT_EQ(part.pixel(box.center().x(), box.top() - 1), qRgb(0, 0, 0));
  EXPECT_NE(whole.pixel(box.center()), qRgb(255, 255, 255));

  // At 400 % the page would be 76,800 pixels wide; the view's image stops at its cap.
  const int side = int(std::floor(std::sqrt(double(Limits::kMaxViewImagePixels))));
  KaxDocSparseImage view(side, side);
  ASSERT_FALSE(view.Image().isNull());
  if (!KaxDocWatchAllocations()) GTEST_SKIP() << "no allocation hook without the sanitizers";
  kaxDocLargestBlock = 0;
  kaxDocRecording = true;
  page->Render(&view.Image(), nullptr, {area}, false);
  kaxDocRecording = false;
  const std::size_t pageImage = std::size_t(side) * std::size_t(side) * 3;
  EXPECT_LT(kaxDocLargestBlock.load(), pageImage / 12) << "page image " << pageImage;
  const int middle = side / 2;
  EXPECT_NE(view.Image().pixel(middle, side - middle), qRgb(0, 0, 0));

  // Three times the library's pixel cap in one area.
  const int huge = int(std::sqrt(3.0 * double(Mosk::Limits::kMaxPixels)));
  KaxDocSparseImage impossible(huge, huge);
  ASSERT_FALSE(impossible.Image().isNull());
  try {
    page->Render(&impossible.Image(), nullptr, {PdfRectToSceneRect(PdfRect{1, 1, 14399, 14399})}, false);
    ADD_FAILURE() << "an area beyond any image was drawn";
  } catch (const Mosk::Error& e) {
    EXPECT_EQ(e.GetCode(), Mosk::ERR_NOT_ENOUGH_MEMORY);
  }
  EXPECT_TRUE(page->IsRenderable());
}

TEST(PdfDocumentLife, DestroyingWithQueuedJobsStopsTheThread) {
  KaxDocStartLibraries();
  auto document = std::make_unique<PdfDocument>(KaxDocFile("pages.pdf"), QString(), nullptr);
  for (quint32 n = 1; n <= 5; ++n) {
    document->GetRenderer()->AddJob(KaxDocJob(n, QSize(612, 792), document->GetPage(n)));
    document->GetRenderer()->AddJob(
        RenderJob(n, 1.0, 72, 72, QSize(61, 79), 1, CreateAbortEvent(document->GetPage(n)), 1));
  }
  document.reset();  // the sanitizers catch a page or document reached afterwards
  SUCCEED();
}

TEST(TextDocumentRender, PageEqualsTheTextLibraryDrawing) {
  KaxDocStartLibraries();
  TextDocument document(KaxDocFile("sample.txt"), nullptr);
  EXPECT_EQ(document.GetDefaultViewMode(), 2);
  EXPECT_EQ(document.GetDocumentType(), 1);
  ASSERT_GE(document.GetPageCount(), 2);
  EXPECT_EQ(document.GetPage(0), nullptr);
  EXPECT_EQ(document.GetPage(document.GetPageCount() + 1), nullptr);
  IPage* page = document.GetPage(2);
  ASSERT_NE(page, nullptr);
  EXPECT_NE(dynamic_cast<TextAbortEvent*>(CreateAbortEvent(page).get()), nullptr);
  const QSize size(153, 198);
  KaxDocDeliveries deliveries(document.GetRenderer());
  document.GetRenderer()->AddJob(KaxDocJob(2, size, page));
  ASSERT_TRUE(deliveries.WaitForImages(1));

  QImage expected(size, QImage::Format_RGB888);
  {
    LockableGuard guard(&document);
    std::shared_ptr<Fenn::Page> own = document.GetTextDocument()->GetPage(2);
    const Fenn::PixArray pixels(expected.bits(), size.width(), size.height(), Fenn::PixArray::kRgb, {}, nullptr,
                                nullptr, -static_cast<std::int32_t>(expected.bytesPerLine()));
    const double curve = 2.0;
    own->Render(pixels, 0, own->GetWidth(), 0, own->GetHeight(), 0, own->GetWidth(), 0, own->GetHeight(), 0, 2,
                nullptr, 10, &curve);
  }
  EXPECT_EQ(deliveries.Image(0), expected);
}

}  // namespace Velmora::Kax::Testing
