// Printing a document view into PDF files through Qt's printer, with the page range chosen
// without a dialog: the pages printed against the library's own drawing of them, the progress
// and status texts of the two threads, cancelling, and the reuse of the threads.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "Kax/Conversion/progressdialog.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Printing/printcontroller.h"
#include "Kax/Printing/printrenderer.h"
#include "Kax/Printing/printservice.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/maindocview.h"
#include "Kax/maindocviewoverlay.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {

namespace {

namespace fs = std::filesystem;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

double PrintPsnr(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 0;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    const uchar* p = a.constScanLine(y);
    const uchar* q = b.constScanLine(y);
    for (int x = 0; x < a.width() * 3; ++x) sum += double(p[x] - q[x]) * double(p[x] - q[x]);
  }
  const double mse = sum / (double(a.width()) * a.height() * 3);
  return mse == 0 ? 1e9 : 10 * std::log10(255.0 * 255.0 / mse);
}

int PrintPageCount(const fs::path& file) {
  const std::string info = RunCommand("pdfinfo " + ShellQuote(file) + " 2>/dev/null");
  const auto at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

QImage PrintRaster(const std::string& tool, const std::string& options, const fs::path& file, int page,
                   const fs::path& root) {
  RunCommand(ShellQuote(tool) + " " + options + " -r 72 -f " + std::to_string(page) + " -l " +
             std::to_string(page) + " " + ShellQuote(file) + " " + ShellQuote(root));
  for (const auto& entry : fs::directory_iterator(root.parent_path()))
    if (entry.path().filename().string().rfind(root.filename().string() + "-", 0) == 0)
      return QImage(QString::fromStdString(entry.path().string())).convertToFormat(QImage::Format_RGB888);
  return QImage();
}

// A one-page PDF of the given media box.
void PrintWriteSizedPdf(const fs::path& path, const std::string& mediaBox) {
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  auto object = [&](const std::string& body) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  const std::string content = "0 0 1 rg 10 10 100 100 re f\n";
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  object("<< /Type /Page /Parent 2 0 R /MediaBox [" + mediaBox + "] /Contents 4 0 R >>");
  object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  Velmora::Testing::WriteFile(path, out);
}

class PrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Velmora::Testing::HaveTool("qpdf") || !Velmora::Testing::HaveTool("pdftoppm"))
      GTEST_SKIP() << "qpdf or poppler-utils is missing";
    KaxUseScratchDataHome();
    KaxOpenStartLibraries();
    OptionsFrontend::Instance().SetPrintPaperSize(QPageSize(QPageSize::Letter));
    OptionsFrontend::Instance().SetPrintPageOrientation(QPageLayout::Portrait);
    turned_ = scratch_.Path() / "turned.pdf";
    RunCommand("qpdf --rotate=+90:4 " + ShellQuote(KaxOpenFixture("pages.pdf")) + " " + ShellQuote(turned_));
    ASSERT_EQ(PrintPageCount(turned_), 5);
  }
  void TearDown() override {
    controller_.reset();
    view_.reset();
    document_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void Open(const fs::path& file) { OpenInShownView(KaxOpenQPath(file), document_, view_, QSize(500, 600)); }

  // Prints pages first to last into `output` at 72 dpi without margins, and waits for the end
  // of both threads.
  void Print(quint32 first, quint32 last, const fs::path& output,
             const std::function<void(PrintService*, PrintRenderer*)>& observe = {}) {
    if (!controller_) controller_ = std::make_unique<PrintController>();
    controller_->SetPrintDialogStep([=](QPrinter* printer, BasicDocView*, quint32* from, quint32* to) {
      printer->setOutputFormat(QPrinter::PdfFormat);
      printer->setOutputFileName(QString::fromStdString(output.string()));
      printer->setResolution(72);
      printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
      *from = first;
      *to = last;
      return true;
    });
    QMetaObject::Connection hook;
    if (observe)
      hook = QObject::connect(controller_.get(), &PrintController::PrintJobStarting, observe);
    QSignalSpy finished(controller_.get(), &PrintController::PrintJobFinished);
    controller_->PrintView(view_.get());
    ASSERT_TRUE(finished.count() == 1 || finished.wait(120000));
    QObject::disconnect(hook);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(controller_->GetServiceThread()->isRunning());
    EXPECT_FALSE(controller_->GetRendererThread()->isRunning());
    EXPECT_EQ(controller_->GetService(), nullptr);
    EXPECT_EQ(controller_->GetRenderer(), nullptr);
  }

  Velmora::Testing::ScratchFolder scratch_;
  fs::path turned_;
  std::unique_ptr<PdfDocument> document_;
  std::unique_ptr<MainDocView> view_;
  std::unique_ptr<PrintController> controller_;
};

TEST_F(PrintingTest, RangePrintsTheLibrarysPagesWithProgress) {
  const std::string pdfrender = Velmora::Testing::Paths::PdfRender();
  if (pdfrender.empty() || !fs::exists(pdfrender)) GTEST_SKIP() << "pdfrender is not built";
  Open(turned_);
  const fs::path output = scratch_.Path() / "range.pdf";
  QList<int> progress;
  QStringList statuses;
  QList<QSize> sizes;
  QPointer<ProgressDialog> dialog;
  Print(3, 5, output, [&](PrintService* service, PrintRenderer* renderer) {
    dialog = controller_->GetProgressDialog();
    EXPECT_EQ(view_->GetOverlay()->GetShownDialog(), dialog.data());
    QObject::connect(service, qOverload<int>(&PrintService::Printing), view_.get(),
                     [&](int value) { progress << value; });
    QObject::connect(service, qOverload<QString>(&PrintService::Printing), view_.get(),
                     [&](QString text) { statuses << text; });
    QObject::connect(renderer, &PrintRenderer::Rendered, renderer,
                     [&](quint32, const QImage* image, bool) { sizes << image->size(); }, Qt::DirectConnection);
  });
  EXPECT_EQ(progress, QList<int>({1, 2, 3}));
  const QString printer = controller_->GetPrinter()->printerName();
  EXPECT_EQ(statuses, QStringList({"Printing page 3 on " + printer + "...", "Printing page 4 on " + printer + "...",
                                   "Printing page 5 on " + printer + "..."}));
  // The dialog closes on the event loop once the service thread has ended.
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 10000));
  EXPECT_EQ(PrintPageCount(output), 3);
  ASSERT_EQ(sizes.size(), 3);
  // Letter pages fill letter paper; the turned page is fitted across it and stood upright.
  EXPECT_EQ(sizes[0], QSize(612, 792));
  EXPECT_EQ(sizes[1], QSize(612, 472));

  for (int printed = 1; printed <= 3; ++printed) {
    SCOPED_TRACE(printed);
    const int source = printed + 2;
    const fs::path folder = scratch_.Path() / ("p" + std::to_string(printed));
    fs::create_directories(folder);
    const QImage paper = PrintRaster("pdftoppm", "-png", output, printed, folder / "printed");
    ASSERT_EQ(paper.size(), QSize(612, 792));
    const QSize size = sizes[printed - 1];
    const QImage onPaper = paper.copy(QRect(QPoint((612 - size.width()) / 2, (792 - size.height()) / 2), size));
    const QImage expected = PrintRaster(pdfrender, "-cropbox", turned_, source, folder / "source")
                                .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_GE(PrintPsnr(onPaper, expected), 25.0);
  }
}

TEST_F(PrintingTest, NearlyMatchingShapeFillsTheArea) {
  const fs::path file = scratch_.Path() / "near.pdf";
  // 792 / 792.05 differs from letter's shape by about 0.00006.
  PrintWriteSizedPdf(file, "0 0 612 792.05");
  Open(file);
  QList<QSize> sizes;
  Print(1, 1, scratch_.Path() / "near-out.pdf", [&](PrintService*, PrintRenderer* renderer) {
    QObject::connect(renderer, &PrintRenderer::Rendered, renderer,
                     [&](quint32, const QImage* image, bool) { sizes << image->size(); }, Qt::DirectConnection);
  });
  EXPECT_EQ(sizes, QList<QSize>({QSize(612, 792)}));
}

TEST_F(PrintingTest, CropBoxWithoutAreaPrints) {
  const fs::path qdf = scratch_.Path() / "qdf.pdf";
  RunCommand("qpdf --qdf " + ShellQuote(KaxOpenFixture("pages.pdf")) + " " + ShellQuote(qdf));
  std::string text = Velmora::Testing::ReadFile(qdf);
  const auto page2 = text.find("%% Page 2");
  ASSERT_NE(page2, std::string::npos);
  const auto mediaBox = text.find("/MediaBox", page2);
  ASSERT_NE(mediaBox, std::string::npos);
  text.insert(mediaBox, "/CropBox [0 0 0 0]\n  ");
  Velmora::Testing::WriteFile(scratch_.Path() / "edited.pdf", text);
  const fs::path file = scratch_.Path() / "zero.pdf";
  RunCommand("fix-qdf < " + ShellQuote(scratch_.Path() / "edited.pdf") + " > " + ShellQuote(file));
  Open(file);
  const fs::path output = scratch_.Path() / "zero-out.pdf";
  Print(1, 3, output);
  EXPECT_EQ(PrintPageCount(output), 3);
}

TEST_F(PrintingTest, CancelDuringPageTwoStopsBothThreads) {
  Open(turned_);
  const fs::path output = scratch_.Path() / "cancel.pdf";
  QPointer<ProgressDialog> dialog;
  Print(1, 5, output, [&](PrintService* service, PrintRenderer*) {
    dialog = controller_->GetProgressDialog();
    // On the service thread, while page 2 is being sent: the cancel request waits in the
    // service's queue like one from the dialog's button.
    QObject::connect(service, qOverload<int>(&PrintService::Printing), service, [service](int value) {
      if (value == 2) QMetaObject::invokeMethod(service, &PrintService::OnCancel, Qt::QueuedConnection);
    }, Qt::DirectConnection);
  });
  // The dialog closes on the event loop once the service thread has ended.
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 10000));
  const int pages = PrintPageCount(output);
  EXPECT_GE(pages, 1);
  EXPECT_LE(pages, 2);
}

TEST_F(PrintingTest, CancelButtonOfTheProgressDialogEndsTheJob) {
  Open(turned_);
  const fs::path output = scratch_.Path() / "button.pdf";
  Print(1, 5, output, [&](PrintService*, PrintRenderer*) {
    ProgressDialog* dialog = controller_->GetProgressDialog();
    // Pressed on the GUI thread as soon as its event loop runs.
    QTimer::singleShot(0, dialog, [dialog] { QTest::mouseClick(dialog->GetCancelButton(), Qt::LeftButton); });
  });
  EXPECT_LT(PrintPageCount(output), 5);
}

TEST_F(PrintingTest, SecondPrintReusesTheThreadsAndEmptyRangeEndsAtOnce) {
  Open(turned_);
  Print(1, 1, scratch_.Path() / "one.pdf");
  QThread* service = controller_->GetServiceThread();
  QThread* renderer = controller_->GetRendererThread();
  EXPECT_EQ(service->objectName(), "PrintService");
  EXPECT_EQ(renderer->objectName(), "PrintRenderer");
  QList<int> progress;
  Print(2, 3, scratch_.Path() / "two.pdf", [&](PrintService* printService, PrintRenderer*) {
    QObject::connect(printService, qOverload<int>(&PrintService::Printing), view_.get(),
                     [&](int value) { progress << value; });
  });
  EXPECT_EQ(controller_->GetServiceThread(), service);
  EXPECT_EQ(controller_->GetRendererThread(), renderer);
  EXPECT_EQ(progress, QList<int>({1, 2}));
  EXPECT_EQ(PrintPageCount(scratch_.Path() / "two.pdf"), 2);

  int rendered = 0;
  Print(4, 3, scratch_.Path() / "none.pdf", [&](PrintService*, PrintRenderer* printRenderer) {
    QObject::connect(printRenderer, &PrintRenderer::Rendered, printRenderer, [&] { ++rendered; },
                     Qt::DirectConnection);
  });
  EXPECT_EQ(rendered, 0);
  EXPECT_FALSE(fs::exists(scratch_.Path() / "none.pdf"));
}

}  // namespace
}  // namespace Velmora::Kax::Testing
