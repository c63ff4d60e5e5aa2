// Printing a document view into PDF files through Qt's printer, with the page range chosen
// without a dialog: the pages printed against the library's own drawing of them, the progress
// and status texts of the two threads, cancelling, and the reuse of the threads.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMessageBox>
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
#include <vector>

#include "Kax/AcroForms/acroformfield.h"
#include "Kax/Conversion/progressdialog.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Printing/printcontroller.h"
#include "Kax/Printing/printrenderer.h"
#include "Kax/Printing/printservice.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewoverlay.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "pdf/dal/checkbox.h"
#include "pdf/dal/combobox.h"
#include "pdf/dal/text.h"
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
                   const fs::path& root, int dpi = 72) {
  RunCommand(ShellQuote(tool) + " " + options + " -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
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

// A letter page of a gray frame and a line of text under four printable annotations drawn
// from appearance streams: a stamp whose BBox is half its Rect, a free-text box, a highlight,
// a note, and a bar whose Matrix turns it upright. With `withUnprinted`, two magenta squares
// that paper must not show: one without the Print flag, one Hidden.
void PrintWriteAnnotatedPdf(const fs::path& path, bool withUnprinted) {
  const std::string font = "/Resources << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  struct Entry {
    std::string subtype, rect, flags, bbox, matrix, content;
  };
  std::vector<Entry> entries = {
      {"/Stamp", "50 600 250 680", "4", "0 0 100 40", "",
       "1 0 0 RG 3 w 2 2 96 36 re S 0.8 0 0 rg BT /Helv 11 Tf 14 16 Td (APPROVED) Tj ET"},
      {"/FreeText", "300 600 550 660", "4", "0 0 250 60", "",
       "0 0 1 RG 1 w 0.5 0.5 249 59 re S BT /Helv 14 Tf 0 0 1 rg 8 36 Td (Free text box) Tj ET"},
      {"/Highlight /C [1 1 0] /QuadPoints [70 520 250 520 70 500 250 500]", "70 500 250 520", "4", "0 0 180 20", "",
       "1 1 0 rg 0 0 180 20 re f"},
      {"/Text", "400 700 420 720", "4", "0 0 20 20", "", "0 0.6 0 rg 0 0 20 20 re f 1 g 4 4 12 12 re f"},
      {"/Stamp", "450 300 470 400", "4", "0 0 100 20", "/Matrix [0 1 -1 0 0 0]",
       "0 0 1 rg 0 0 50 20 re f 1 0 0 rg 50 0 50 20 re f"},
  };
  if (withUnprinted) {
    entries.push_back({"/Square", "100 300 200 400", "0", "0 0 100 100", "", "1 0 1 rg 0 0 100 100 re f"});
    entries.push_back({"/Circle", "250 300 350 400", "6", "0 0 100 100", "", "1 0 1 rg 0 0 100 100 re f"});
  }
  const std::string page = "0.5 G 2 w 20 20 572 752 re S BT /Helv 18 Tf 0 g 72 540 Td (Printed annotations) Tj ET";
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"};
  std::string annots;
  for (std::size_t i = 0; i < entries.size(); ++i) annots += std::to_string(5 + 2 * i) + " 0 R ";
  bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R " + font + " /Annots [" +
                   annots + "] >>");
  bodies.push_back("<< /Length " + std::to_string(page.size()) + " >>\nstream\n" + page + "\nendstream");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    bodies.push_back("<< /Type /Annot /Subtype " + e.subtype + " /Rect [" + e.rect + "] /F " + e.flags +
                     " /AP << /N " + std::to_string(6 + 2 * i) + " 0 R >> >>");
    bodies.push_back("<< /Type /XObject /Subtype /Form /BBox [" + e.bbox + "] " + e.matrix + " " + font +
                     " /Length " + std::to_string(e.content.size()) + " >>\nstream\n" + e.content + "\nendstream");
  }
  KaxOpenWritePdf(path, bodies);
}

// The bounding box of the pixels where two images of one size differ; empty when none does.
QRect PrintDifference(const QImage& a, const QImage& b) {
  QRect box;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
  return box;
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
  // The images handed to the printer are kept in printed_.
  void Print(quint32 first, quint32 last, const fs::path& output,
             const std::function<void(PrintService*, PrintRenderer*)>& observe = {}, int dpi = 72) {
    if (!controller_) controller_ = std::make_unique<PrintController>();
    printed_.clear();
    controller_->SetPrintDialogStep([=](QPrinter* printer, BasicDocView*, quint32* from, quint32* to) {
      printer->setOutputFormat(QPrinter::PdfFormat);
      printer->setOutputFileName(QString::fromStdString(output.string()));
      printer->setResolution(dpi);
      printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
      *from = first;
      *to = last;
      return true;
    });
    QMetaObject::Connection hook = QObject::connect(
        controller_.get(), &PrintController::PrintJobStarting, [&](PrintService* service, PrintRenderer* renderer) {
          // On the renderer thread, which waits for the service before it draws again.
          QObject::connect(renderer, &PrintRenderer::Rendered, renderer,
                           [&](quint32, const QImage* image, bool) { printed_.push_back(image->copy()); },
                           Qt::DirectConnection);
          if (observe) observe(service, renderer);
        });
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
  std::vector<QImage> printed_;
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

// A printer the dialog leaves unable to print (no printer set up: an empty name, or Qt's PDF
// fall-back without a file) starts no job and says why.
TEST_F(PrintingTest, NoPrinterStartsNoJobAndSaysSo) {
  Open(turned_);
  controller_ = std::make_unique<PrintController>();
  for (const bool pdfFallBack : {false, true}) {
    SCOPED_TRACE(pdfFallBack);
    controller_->SetPrintDialogStep([pdfFallBack](QPrinter* printer, BasicDocView*, quint32* from, quint32* to) {
      printer->setOutputFormat(pdfFallBack ? QPrinter::PdfFormat : QPrinter::NativeFormat);
      if (pdfFallBack) printer->setOutputFileName(QString());
      *from = *to = 1;
      return true;
    });
    // Without the fall-back, a printer name Qt does not know (its own fall-back may then turn
    // the output to PDF without a file, which says the same).
    QSignalSpy failed(controller_.get(), &PrintController::PrintJobFailed);
    QSignalSpy starting(controller_.get(), &PrintController::PrintJobStarting);
    QString shown;
    AnswerModal answer(IsA<QMessageBox>, [&](QWidget* box) {
      shown = MessageText(box);
      ClickButton(box, "OK");
    });
    controller_->PrintView(view_.get());
    EXPECT_TRUE(answer.Answered());
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(shown.contains("no printer is set up")) << shown.toStdString();
    // Only what the print dialog lets the user do: it offers no printing to a file.
    EXPECT_FALSE(shown.contains("PDF file")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Add a printer")) << shown.toStdString();
    EXPECT_EQ(failed.first().at(0).toString(), shown);
    EXPECT_EQ(starting.count(), 0);
    EXPECT_EQ(controller_->GetService(), nullptr);
  }
  QPrinter unknown;
  unknown.setOutputFormat(QPrinter::NativeFormat);
  unknown.setPrinterName(QStringLiteral("no-such-printer-here"));
  if (unknown.outputFormat() == QPrinter::NativeFormat)
    EXPECT_TRUE(PrintController::PrinterProblem(unknown).contains("no-such-printer-here"));
  else
    EXPECT_FALSE(PrintController::PrinterProblem(unknown).isEmpty());
}

// A job the printer refuses (here a PDF that cannot be written) ends as failed, never as done:
// the service sends Failed and not Finished, and the message names where the job went.
TEST_F(PrintingTest, AFailedJobIsReportedAsFailed) {
  Open(turned_);
  const fs::path output = scratch_.Path() / "no-such-folder" / "out.pdf";
  QSignalSpy* serviceFinished = nullptr;
  QSignalSpy* serviceFailed = nullptr;
  QString shown;
  AnswerModal answer(IsA<QMessageBox>, [&](QWidget* box) {
    shown = MessageText(box);
    ClickButton(box, "OK");
  });
  controller_ = std::make_unique<PrintController>();
  QSignalSpy failed(controller_.get(), &PrintController::PrintJobFailed);
  Print(1, 2, output, [&](PrintService* service, PrintRenderer*) {
    serviceFinished = new QSignalSpy(service, &PrintService::Finished);
    serviceFailed = new QSignalSpy(service, &PrintService::Failed);
  });
  ASSERT_TRUE(answer.Wait());
  ASSERT_EQ(failed.count(), 1);
  EXPECT_TRUE(shown.contains(QString::fromStdString(output.string()))) << shown.toStdString();
  EXPECT_TRUE(shown.contains("could not be started")) << shown.toStdString();
  EXPECT_FALSE(fs::exists(output));
  ASSERT_NE(serviceFailed, nullptr);
  EXPECT_EQ(serviceFailed->count(), 1);
  EXPECT_EQ(serviceFinished->count(), 0);
  delete serviceFinished;
  delete serviceFailed;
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

// The form's fields filled through the page's models, under the document lock: the text and
// combo box values and the check box's state (0 on, 1 off).
void PrintFillForm(PdfDocument* document, const std::u16string& name, const std::u16string& city, int subscribe) {
  auto* page = static_cast<PdfPage*>(document->GetPage(1));
  ASSERT_NE(page, nullptr);
  const int count = static_cast<int>(page->GetNumberOfFormFields());
  int filled = 0;
  for (int index = 0; index < count; ++index) {
    const std::shared_ptr<AcroFormField> model = page->GetFormField(index);
    ASSERT_NE(model, nullptr);
    LockableGuard guard(document);
    const auto& field = model->GetLibraryField();
    const Mosk::WString fieldName = field->GetName();
    const std::u16string text(fieldName.begin(), fieldName.end());
    if (text == u"FullName") {
      std::dynamic_pointer_cast<Mosk::DAL::Text>(field)->SetValue(Mosk::WString(name.begin(), name.end()));
      ++filled;
    } else if (text == u"City") {
      std::dynamic_pointer_cast<Mosk::DAL::ComboBox>(field)->SetSelection(Mosk::WString(city.begin(), city.end()));
      ++filled;
    } else if (text == u"Subscribe") {
      std::dynamic_pointer_cast<Mosk::DAL::CheckBox>(field)->SetState(subscribe);
      ++filled;
    }
  }
  EXPECT_EQ(filled, 3);
}

// The words tesseract reads on the top third of page 1 of a printed PDF drawn at 300 dpi.
std::string PrintReadText(const fs::path& printed, const fs::path& folder) {
  fs::create_directories(folder);
  const QImage page = PrintRaster("pdftoppm", "-png", printed, 1, folder / "ocr", 300);
  const fs::path png = folder / "page.png";
  page.copy(0, 0, page.width(), page.height() / 3).save(QString::fromStdString(png.string()));
  return RunCommand("OMP_THREAD_LIMIT=1 tesseract " + ShellQuote(png) + " stdout 2>/dev/null");
}

TEST_F(PrintingTest, FilledFormPrintsItsValuesAndTheCheckMark) {
  if (!Velmora::Testing::HaveTool("tesseract")) GTEST_SKIP() << "tesseract is missing";
  Open(fs::path(Velmora::Testing::Paths::TestData()) / "typed" / "libreoffice-fields.pdf");
  PrintFillForm(document_.get(), u"Grace Hopper", u"Bergen", 0);
  const fs::path checked = scratch_.Path() / "checked.pdf";
  Print(1, 1, checked, {}, 150);
  ASSERT_EQ(printed_.size(), 1u);
  const QImage on = printed_.front();
  PrintFillForm(document_.get(), u"Grace Hopper", u"Bergen", 1);
  Print(1, 1, scratch_.Path() / "unchecked.pdf", {}, 150);
  ASSERT_EQ(printed_.size(), 1u);

  // Paper is an image: the values are read back from it. The stored value is gone.
  const std::string text = PrintReadText(checked, scratch_.Path() / "ocr");
  EXPECT_NE(text.find("Hopper"), std::string::npos) << text;
  EXPECT_NE(text.find("Bergen"), std::string::npos) << text;
  EXPECT_EQ(text.find("Lovelace"), std::string::npos) << text;
  // Only the check box's square changes: its Rect, from the A4 page fitted into letter paper.
  const QRect changed = PrintDifference(on, printed_.front());
  ASSERT_FALSE(changed.isEmpty());
  const double scale = on.height() / 841.889763779528;
  const QRectF box(57.499 * scale, (841.889763779528 - 748.238) * scale, 8.052 * scale, 8.048 * scale);
  EXPECT_TRUE(box.adjusted(-2, -2, 2, 2).contains(QRectF(changed))) << changed.x() << "," << changed.y() << " "
                                                                     << changed.width() << "x" << changed.height();
}

TEST_F(PrintingTest, PrintableAnnotationsPrintAsPdftoppmDrawsThem) {
  const fs::path file = scratch_.Path() / "annotated.pdf";
  const fs::path reference = scratch_.Path() / "printable-only.pdf";
  PrintWriteAnnotatedPdf(file, true);
  PrintWriteAnnotatedPdf(reference, false);
  Open(file);
  Print(1, 1, scratch_.Path() / "annotated-out.pdf", {}, 150);
  ASSERT_EQ(printed_.size(), 1u);
  const QImage paper = printed_.front();
  ASSERT_EQ(paper.size(), QSize(1275, 1650));
  const QImage expected = PrintRaster("pdftoppm", "-png", reference, 1, scratch_.Path() / "reference", 150);
  ASSERT_EQ(expected.size(), paper.size());
  EXPECT_GE(PrintPsnr(paper, expected), 30.0);
  const QImage bare = PrintRaster("pdftoppm", "-png -hide-annotations", reference, 1, scratch_.Path() / "bare", 150);
  const QRect annotations = PrintDifference(bare, expected);
  ASSERT_FALSE(annotations.isEmpty());
  EXPECT_GE(PrintPsnr(paper.copy(annotations), expected.copy(annotations)), 20.0);
  // Neither the square without the Print flag nor the hidden circle reaches paper.
  int magenta = 0;
  for (int y = 0; y < paper.height(); ++y)
    for (int x = 0; x < paper.width(); ++x) {
      const QColor c = paper.pixelColor(x, y);
      if (c.red() > 200 && c.blue() > 200 && c.green() < 60) ++magenta;
    }
  EXPECT_EQ(magenta, 0);
}

TEST_F(PrintingTest, TurnedPageCarriesItsFieldsAndADamagedOneIsLeftOut) {
  // The form turned by 90: its fields, stored appearances, turn with the page as poppler turns them.
  const fs::path form = fs::path(Velmora::Testing::Paths::TestData()) / "typed" / "libreoffice-fields.pdf";
  const fs::path turned = scratch_.Path() / "turned-form.pdf";
  RunCommand("qpdf --rotate=+90 " + ShellQuote(form) + " " + ShellQuote(turned));
  Open(turned);
  Print(1, 1, scratch_.Path() / "turned-out.pdf", {}, 100);
  ASSERT_EQ(printed_.size(), 1u);
  const QImage paper = printed_.front();
  const fs::path rasters = scratch_.Path() / "rasters";
  fs::create_directories(rasters);
  const QImage expected = PrintRaster("pdftoppm", "-png", turned, 1, rasters / "expected", 100)
                              .scaled(paper.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage bare = PrintRaster("pdftoppm", "-png -hide-annotations", turned, 1, rasters / "bare", 100)
                          .scaled(paper.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QRect fields = PrintDifference(bare, expected);
  ASSERT_FALSE(fields.isEmpty());
  EXPECT_GT(paper.width(), paper.height());
  EXPECT_GE(PrintPsnr(paper, expected), 25.0);
  // Where poppler draws the turned fields, the print shows more than the bare page.
  EXPECT_LT(PrintPsnr(paper.copy(fields), bare.copy(fields)), 30.0);

  // The text field's appearance stream made undecodable: the page prints without that field,
  // and the failure is logged once.
  const fs::path qdf = scratch_.Path() / "form-qdf.pdf";
  RunCommand("qpdf --qdf --object-streams=disable " + ShellQuote(form) + " " + ShellQuote(qdf));
  std::string text = Velmora::Testing::ReadFile(qdf);
  const auto field = text.find("/T (FullName)");
  ASSERT_NE(field, std::string::npos);
  const auto objectStart = text.rfind(" 0 obj", field);
  const auto apAt = text.find("/N ", text.find("/AP", objectStart));
  ASSERT_LT(apAt, field + 2000);
  const std::string number = text.substr(apAt + 3, text.find(' ', apAt + 3) - apAt - 3);
  const auto stream = text.find("\n" + number + " 0 obj");
  ASSERT_NE(stream, std::string::npos);
  const auto dictionary = text.find("<<", stream);
  text.insert(dictionary + 2, " /Filter /FlateDecode");
  const auto data = text.find("stream\n", dictionary) + 7;
  text.replace(data, text.find("endstream", data) - data, "this is not deflated data\n");
  Velmora::Testing::WriteFile(scratch_.Path() / "edited.pdf", text);
  const fs::path damaged = scratch_.Path() / "damaged.pdf";
  RunCommand("fix-qdf < " + ShellQuote(scratch_.Path() / "edited.pdf") + " > " + ShellQuote(damaged));
  controller_.reset();
  view_.reset();
  document_.reset();
  Open(damaged);
  KaxLogWatch log;
  Print(1, 1, scratch_.Path() / "damaged-out.pdf", {}, 100);
  ASSERT_EQ(printed_.size(), 1u);
  const std::string lines = log.NewText();
  std::size_t failures = 0;
  for (std::size_t at = lines.find("PdfPage::RenderPrintAnnotations"); at != std::string::npos;
       at = lines.find("PdfPage::RenderPrintAnnotations", at + 1))
    ++failures;
  EXPECT_EQ(failures, 1u) << lines;
  // The other fields are there: the check box's mark among them.
  const QImage whole = PrintRaster("pdftoppm", "-png -hide-annotations", damaged, 1, rasters / "plain", 100)
                           .scaled(printed_.front().size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  EXPECT_FALSE(PrintDifference(whole, printed_.front()).isEmpty());
}

// A highlight, a squiggly and a strike-out written without appearances, as many producers write
// them (QuadPoints, C, the Print flag, a Rect around the quadrilaterals), reach paper as the
// page view draws them; one without the Print flag does not.
TEST_F(PrintingTest, TextMarkupsWithoutAppearancesPrintAsThePageShowsThem) {
  const fs::path file = scratch_.Path() / "markups.pdf";
  const std::string words =
      "BT /F1 16 Tf 0 g 72 692 Td (Highlighted words) Tj 0 -60 Td (Squiggled words) Tj 0 -60 Td "
      "(Struck words) Tj 0 -60 Td (Unprinted words) Tj ET";
  const auto markup = [](const std::string& subtype, double bottom, const std::string& colour, int flags) {
    const std::string top = std::to_string(bottom + 22), low = std::to_string(bottom);
    return "<< /Type /Annot /Subtype /" + subtype + " /F " + std::to_string(flags) + " /C [" + colour +
           "] /Rect [70 " + std::to_string(bottom - 2) + " 262 " + std::to_string(bottom + 24) +
           "] /QuadPoints [70 " + top + " 260 " + top + " 70 " + low + " 260 " + low + "] /T (Reviewer) >>";
  };
  KaxOpenWritePdf(file, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << "
                         "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> "
                         "/Annots [5 0 R 6 0 R 7 0 R 8 0 R] >>",
                         "<< /Length " + std::to_string(words.size()) + " >>\nstream\n" + words + "\nendstream",
                         markup("Highlight", 686, "1 1 0", 4), markup("Squiggly", 626, "1 0 0", 4),
                         markup("StrikeOut", 566, "0 0 1", 4), markup("Highlight", 506, "0 1 0", 0)});
  Open(file);
  const fs::path output = scratch_.Path() / "markups-out.pdf";
  Print(1, 1, output);
  const QImage paper = PrintRaster("pdftoppm", "-png", output, 1, scratch_.Path() / "paper");
  ASSERT_EQ(paper.size(), QSize(612, 792));
  // The pixels of each kind's colour in a band of the page (top-down, 72 dpi: one pixel a point).
  const auto count = [&](int fromY, int toY, auto wanted) {
    int n = 0;
    for (int y = fromY; y < toY; ++y)
      for (int x = 60; x < 280; ++x)
        if (wanted(paper.pixelColor(x, y))) ++n;
    return n;
  };
  // Thin strokes are smoothed into their neighbours: a hue is what tells them.
  const auto yellow = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 120; };
  const auto red = [](QColor c) { return c.red() > c.green() + 60 && c.red() > c.blue() + 60; };
  const auto blue = [](QColor c) { return c.blue() > c.red() + 60 && c.blue() > c.green() + 60; };
  const auto green = [](QColor c) { return c.green() > c.red() + 60 && c.green() > c.blue() + 60; };
  const auto dark = [](QColor c) { return c.lightness() < 100; };
  // The highlight fills its quadrilateral, leaving the words dark under it.
  EXPECT_GT(count(792 - 708, 792 - 686, yellow), 190 * 22 / 2);
  EXPECT_GT(count(792 - 708, 792 - 686, dark), 100);
  // The squiggly waves along the lower edge, the strike-out crosses the middle.
  EXPECT_GT(count(792 - 632, 792 - 622, red), 150);
  EXPECT_EQ(count(792 - 648, 792 - 634, red), 0);
  EXPECT_GT(count(792 - 580, 792 - 574, blue), 150);
  EXPECT_EQ(count(792 - 588, 792 - 582, blue) + count(792 - 572, 792 - 566, blue), 0);
  EXPECT_EQ(count(792 - 530, 792 - 500, green), 0);
}

}  // namespace
}  // namespace Velmora::Kax::Testing
