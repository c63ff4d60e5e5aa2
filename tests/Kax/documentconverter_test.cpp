// The document's conversion dispatcher and worker: which operation each target code reaches
// and with what, the selection before it, the one result signal of each run, cancellation, and
// real conversions of a PDF read back by their readers.
#include "Kax/Conversion/documentconverter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "Kax/Conversion/conversionoptions.h"
#include "Kax/Conversion/progressmonitor.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/textdocument.h"
#include "Kax/errortexts.h"
#include "engine/base/encoding.h"
#include "engine/base/options.h"
#include "engine/base/startup.h"
#include "engine/document/document.h"
#include "engine/document/writerentries.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/openingkit.h"
#include "tests/common/officeconvert.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {

namespace {

std::string DocConvItem(const QString& text) { return text.toStdString(); }
std::string DocConvItem(bool value) { return value ? "1" : "0"; }
std::string DocConvItem(int value) { return std::to_string(value); }
std::string DocConvItem(double value) { return QString::number(value).toStdString(); }

// A document whose conversion operations and selection hand-over only record their calls, one
// line each: the name and the arguments other than the monitor and the error record, in order.
class DocConvRecordingDocument : public KaxTestDocument {
 public:
  std::vector<std::string> calls;
  std::vector<ProgressMonitor*> monitors;
  std::vector<Error*> records;
  bool offGuiThread = true;
  // What the selection hand-over leaves in the record.
  Error selectionError;
  // Runs inside each conversion operation.
  std::function<void(ProgressMonitor*, Error*)> during;

  void ApplyConversionSelection(Error* err) override {
    Note(nullptr, err, "ApplyConversionSelection");
    if (err) *err = selectionError;
  }
  void ConvertToMSExcelAuto(const QString& path, ProgressMonitor* m, Error* e) override {
    Note(m, e, "ConvertToMSExcelAuto", path);
  }
  void ConvertToMSExcel2007(const QString& path, ProgressMonitor* m, Error* e) override {
    Note(m, e, "ConvertToMSExcel2007", path);
  }
  void ConvertToACAD(const QString& path, int kind, int palette, int units, int width, double x, double y,
                     bool merge, double scale, ProgressMonitor* m, Error* e) override {
    Note(m, e, "ConvertToACAD", path, kind, palette, units, width, x, y, merge, scale);
  }
  void ConvertToCSV(const QString& path, ProgressMonitor* m, Error* e) override {
    Note(m, e, "ConvertToCSV", path);
  }
  void ConvertToHTML(const QString& path, ProgressMonitor* m, Error* e) override {
    Note(m, e, "ConvertToHTML", path);
  }
  void ConvertToBMP(const QString& path, ProgressMonitor* m, bool bw, bool gallery, quint16 resolution,
                    qint32 height, qint32 width, Error* e) override {
    Note(m, e, "ConvertToBMP", path, bw, gallery, resolution, height, width);
  }
  void ConvertToJPEG(const QString& path, ProgressMonitor* m, bool bw, bool gallery, quint16 resolution,
                     qint32 height, qint32 width, quint8 quality, Error* e) override {
    Note(m, e, "ConvertToJPEG", path, bw, gallery, resolution, height, width, quality);
  }
  void ConvertToGIF(const QString& path, ProgressMonitor* m, bool multipage, bool bw, bool gallery,
                    quint16 resolution, qint32 height, qint32 width, qint32 delay, Error* e) override {
    Note(m, e, "ConvertToGIF", path, multipage, bw, gallery, resolution, height, width, delay);
  }
  void ConvertToTIFF(const QString& path, ProgressMonitor* m, bool multipage, bool bw, bool gallery,
                     quint16 resolution, qint32 height, qint32 width, Error* e) override {
    Note(m, e, "ConvertToTIFF", path, multipage, bw, gallery, resolution, height, width);
  }
  void ConvertToPNG(const QString& path, ProgressMonitor* m, bool bw, bool gallery, quint16 resolution,
                    qint32 height, qint32 width, Error* e) override {
    Note(m, e, "ConvertToPNG", path, bw, gallery, resolution, height, width);
  }
  void ConvertToOOoImpress(const QString& path, ProgressMonitor* m, Error* e) override {
    Note(m, e, "ConvertToOOoImpress", path);
  }
  void ConvertToOOoCalc(const QString& path, ProgressMonitor* m, Error* e) override {
    Note(m, e, "ConvertToOOoCalc", path);
  }
  void ConvertToMSPowerPointAuto(const QString& path, ProgressMonitor* m, Error* e) override {
    Note(m, e, "ConvertToMSPowerPointAuto", path);
  }
  void ConvertToMSPowerPoint2007(const QString& path, ProgressMonitor* m, Error* e) override {
    Note(m, e, "ConvertToMSPowerPoint2007", path);
  }
  void ConvertToMSPublisherAuto(const QString& path, ProgressMonitor* m, qint32 mode, Error* e) override {
    Note(m, e, "ConvertToMSPublisherAuto", path, mode);
  }
  void ConvertToMSWordAuto(const QString& path, ProgressMonitor* m, qint32 mode, Error* e) override {
    Note(m, e, "ConvertToMSWordAuto", path, mode);
  }
  void ConvertToMSWord2007(const QString& path, ProgressMonitor* m, qint32 mode, Error* e) override {
    Note(m, e, "ConvertToMSWord2007", path, mode);
  }
  void ConvertToMSWordRTF(const QString& path, ProgressMonitor* m, qint32 mode, Error* e) override {
    Note(m, e, "ConvertToMSWordRTF", path, mode);
  }
  void ConvertToOOoWriter(const QString& path, ProgressMonitor* m, Error* e) override {
    Note(m, e, "ConvertToOOoWriter", path);
  }
  void ConvertToText(const QString& path, ProgressMonitor* m, Error* e) override {
    Note(m, e, "ConvertToText", path);
  }
  void ConvertToTextBuffer(QString& text, ProgressMonitor* m, Error* e) override {
    Note(m, e, "ConvertToTextBuffer", text);
    text = QStringLiteral("the converted words");
  }

  void Clear() {
    calls.clear();
    monitors.clear();
    records.clear();
  }

 private:
  template <class... Args>
  void Note(ProgressMonitor* monitor, Error* err, const char* name, const Args&... args) {
    std::string line = name;
    ((line += " " + DocConvItem(args)), ...);
    calls.push_back(line);
    if (std::string(name) != "ApplyConversionSelection") monitors.push_back(monitor);
    records.push_back(err);
    offGuiThread = offGuiThread && QThread::currentThread() != QCoreApplication::instance()->thread();
    if (during && monitor) during(monitor, err);
  }
};

// What one run of the worker signalled, in order, and the request's state at its result (the
// request itself is deleted there, as the controller's result slots do).
struct DocConvOutcome {
  std::vector<std::string> events;
  std::vector<int> progress;
  int maximum = -1;
  int results = 0;
  std::string result;
  Error error;
  QString outputPath;
  bool threadEnded = false;
};

DocConvOutcome DocConvRun(AsyncDocumentConverter* worker, ConversionOptions* request) {
  DocConvOutcome out;
  QObject context;
  const auto result = [&out](const char* what) {
    return [&out, what](ConversionOptions* r) {
      ++out.results;
      out.result = what;
      out.events.push_back(what);
      out.error = r->error;
      out.outputPath = r->outputPath;
      delete r;
    };
  };
  QObject::connect(worker, &AsyncDocumentConverter::ConversionStarted, &context,
                   [&out](int, int maximum, int, QString) {
                     out.events.push_back("ConversionStarted");
                     if (out.maximum < 0) out.maximum = maximum;
                   });
  QObject::connect(worker, &AsyncDocumentConverter::Progress, &context, [&](int value) {
    out.events.push_back("Progress");
    out.progress.push_back(value);
  });
  QObject::connect(worker, &AsyncDocumentConverter::Finished, &context,
                   [&out] { out.events.push_back("Finished"); });
  QObject::connect(worker, &AsyncDocumentConverter::ConversionFinished, &context,
                   result("ConversionFinished"));
  QObject::connect(worker, &AsyncDocumentConverter::ConversionCancelled, &context,
                   result("ConversionCancelled"));
  QObject::connect(worker, &AsyncDocumentConverter::ConversionError, &context, result("ConversionError"));
  QObject::connect(worker, &QThread::finished, &context, [&out] { out.threadEnded = true; });
  worker->Start(request);
  QElapsedTimer timer;
  timer.start();
  while (!(out.results > 0 && out.threadEnded) && timer.elapsed() < 120000)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  // Nothing more may come.
  QCoreApplication::processEvents();
  return out;
}

// Requests of every code with settings apart from their defaults, and the call each must reach.
struct DocConvCase {
  int code;
  std::function<ConversionOptions*()> make;
  std::string call;
};

std::vector<DocConvCase> DocConvCases() {
  const auto plain = [](int code) {
    return [code] { return new ConversionOptions(static_cast<ConversionOptions::TargetFormat>(code)); };
  };
  return {
      {0, [] { return new AutoCADDWGConversionOptions(1, 0, 1, 2.5, -3.25, true, 4); },
       "ConvertToACAD out 0 1 0 1 2.5 -3.25 1 4"},
      {1, [] { return new AutoCADDXFConversionOptions(0, 1, 0, 7, 8, false, 0.5); },
       "ConvertToACAD out 1 0 1 0 7 8 0 0.5"},
      {2, [] { return new CalcConversionOptions; }, "ConvertToOOoCalc out"},
      {3, plain(3), "ConvertToCSV out"},
      {4, [] { return new ExcelAutoConversionOptions; }, "ConvertToMSExcelAuto out"},
      {5, [] { return new Excel2007ConversionOptions; }, "ConvertToMSExcel2007 out"},
      {6, [] { return new CustomExcelAutoConversionOptions; }, "ConvertToMSExcelAuto out"},
      {7, [] { return new CustomExcel2007ConversionOptions; }, "ConvertToMSExcel2007 out"},
      {8, [] { return new HtmlConversionOptions; }, "ConvertToHTML out"},
      {9,
       [] {
         auto* r = new BMPConversionOptions;
         r->blackAndWhite = true;
         r->resolution = 150;
         return r;
       },
       "ConvertToBMP out 1 0 150 0 0"},
      {10,
       [] {
         auto* r = new JPEGConversionOptions;
         r->createGallery = true;
         r->height = 800;
         r->width = 600;
         r->quality = 85;
         return r;
       },
       "ConvertToJPEG out 0 1 0 800 600 85"},
      {11,
       [] {
         auto* r = new GIFConversionOptions;
         r->multipage = true;
         r->createGallery = true;
         r->resolution = 72;
         r->width = 640;
         r->animationDelay = 30;
         return r;
       },
       "ConvertToGIF out 1 0 1 72 0 640 30"},
      {12,
       [] {
         auto* r = new TIFFConversionOptions;
         r->multipage = true;
         r->blackAndWhite = true;
         r->resolution = 96;
         r->height = 10;
         r->width = 20;
         return r;
       },
       "ConvertToTIFF out 1 1 0 96 10 20"},
      {13,
       [] {
         auto* r = new PNGConversionOptions;
         r->createGallery = true;
         r->resolution = 300;
         return r;
       },
       "ConvertToPNG out 0 1 300 0 0"},
      {14, [] { return new ImpressConversionOptions; }, "ConvertToOOoImpress out"},
      {15, [] { return new PowerPointAutoConversionOptions; }, "ConvertToMSPowerPointAuto out"},
      {16, [] { return new PowerPoint2007ConversionOptions; }, "ConvertToMSPowerPoint2007 out"},
      {17,
       [] {
         auto* r = new PublisherConversionOptions;
         r->frameMode = 2;
         return r;
       },
       "ConvertToMSPublisherAuto out 2"},
      {18, [] { return new TextConversionOptions; }, "ConvertToText out"},
      {19, [] { return new TextToClipboardConversionOptions; }, "ConvertToTextBuffer out"},
      {20,
       [] {
         auto* r = new WordAutoConversionOptions;
         r->layoutMode = 2;
         return r;
       },
       "ConvertToMSWordAuto out 2"},
      {21,
       [] {
         auto* r = new Word2007ConversionOptions;
         r->layoutMode = 1;
         return r;
       },
       "ConvertToMSWord2007 out 1"},
      {22,
       [] {
         auto* r = new WordRTFConversionOptions;
         r->layoutMode = 0;
         return r;
       },
       "ConvertToMSWordRTF out 0"},
      {23, [] { return new WriterConversionOptions; }, "ConvertToOOoWriter out"},
      // Past the table: the selection only.
      {24, plain(24), ""},
  };
}

TEST(DocumentConverterTest, EachCodeReachesItsOperationAfterTheSelection) {
  DocConvRecordingDocument document;
  AsyncDocumentConverter* worker = document.GetAsyncDocumentConverter();
  ASSERT_NE(worker, nullptr);
  EXPECT_EQ(worker->GetDocument(), &document);
  EXPECT_EQ(document.GetDocumentConverter()->GetDocument(), &document);
  EXPECT_EQ(worker->GetProgressMonitor()->GetOperationKind(), 1);
  for (const DocConvCase& c : DocConvCases()) {
    SCOPED_TRACE(c.code);
    document.Clear();
    ConversionOptions* request = c.make();
    ASSERT_EQ(request->targetFormat, c.code);
    request->outputPath = QStringLiteral("out");
    const Error* record = &request->error;
    const DocConvOutcome outcome = DocConvRun(worker, request);
    std::vector<std::string> expected;
    // The custom spreadsheet codes keep the table structure the engine already has.
    if (c.code != 6 && c.code != 7) expected.push_back("ApplyConversionSelection");
    if (!c.call.empty()) expected.push_back(c.call);
    // A target written as one file is written under a fresh hidden name beside "out" first,
    // one written as several files into a fresh hidden folder there.
    static const std::regex partialName(R"((\./)?\.out\.[0-9a-f]{16}\.part(/out)?)");
    std::vector<std::string> calls = document.calls;
    bool partial = false;
    for (std::string& call : calls) {
      if (!std::regex_search(call, partialName)) continue;
      partial = true;
      call = std::regex_replace(call, partialName, "out");
    }
    EXPECT_EQ(calls, expected);
    const auto code = ConversionOptions::TargetFormat(c.code);
    EXPECT_EQ(partial, DocumentConverter::WritesOneFile(code) || DocumentConverter::WritesSeveralFiles(code));
    for (const Error* e : document.records) EXPECT_EQ(e, record);
    for (const ProgressMonitor* m : document.monitors) EXPECT_EQ(m, worker->GetProgressMonitor());
    EXPECT_EQ(outcome.result, "ConversionFinished");
    EXPECT_EQ(outcome.results, 1);
    EXPECT_TRUE(outcome.threadEnded);
    EXPECT_TRUE(outcome.error.IsEmpty());
    // The clipboard text comes back in the path field.
    EXPECT_EQ(outcome.outputPath,
              c.code == 19 ? QStringLiteral("the converted words") : QStringLiteral("out"));
  }
  EXPECT_TRUE(document.offGuiThread);
}

// A document with no engine document converts nothing, and every run says so: the error, not
// a finished run with an empty record. A dispatcher with no document fails the same way.
TEST(DocumentConverterTest, WithoutAnEngineDocumentEveryRunFails) {
  KaxTestDocument document;
  AsyncDocumentConverter* worker = document.GetAsyncDocumentConverter();
  const struct {
    std::function<ConversionOptions*()> make;
    const char* function;
  } cases[] = {
      {[] { return new TextConversionOptions; }, "ConvertToText"},
      {[] { return new Word2007ConversionOptions; }, "ConvertToMSWord2007"},
      {[] { return new CustomExcel2007ConversionOptions; }, "ConvertToMSExcel2007"},
      {[] { return new JPEGConversionOptions; }, "ConvertToJPEG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    ConversionOptions* request = c.make();
    request->outputPath = QStringLiteral("out");
    const DocConvOutcome outcome = DocConvRun(worker, request);
    EXPECT_EQ(outcome.result, "ConversionError");
    EXPECT_EQ(outcome.results, 1);
    EXPECT_EQ(outcome.error.GetCode(), ERR_NOT_INITIALIZED);
    EXPECT_EQ(std::string(outcome.error.GetFunction()),
              std::string("Velmora::Kax::BasicConversionDocument::") + c.function);
  }

  DocumentConverter alone;
  TextConversionOptions request;
  alone.Convert(&request, nullptr);
  EXPECT_EQ(request.error.GetCode(), ERR_NOT_INITIALIZED);
}

TEST(DocumentConverterTest, AFailedSelectionOrAMismatchedRequestConvertsNothing) {
  DocConvRecordingDocument document;
  AsyncDocumentConverter* worker = document.GetAsyncDocumentConverter();
  document.selectionError =
      Error(ErrorSource::Engine, ERR_NO_SELECTION, "Velmora::Tolk::Document::SelectPage", 9);
  DocConvOutcome outcome = DocConvRun(worker, new TextConversionOptions);
  EXPECT_EQ(document.calls, std::vector<std::string>{"ApplyConversionSelection"});
  EXPECT_EQ(outcome.result, "ConversionError");
  EXPECT_EQ(outcome.results, 1);
  EXPECT_EQ(outcome.error.GetCode(), ERR_NO_SELECTION);
  EXPECT_STREQ(outcome.error.GetFunction(), "Velmora::Tolk::Document::SelectPage");

  // The custom spreadsheet codes do not hand the selection over, so its failure cannot stop them.
  document.Clear();
  outcome = DocConvRun(worker, new CustomExcel2007ConversionOptions);
  EXPECT_EQ(document.calls, std::vector<std::string>{"ConvertToMSExcel2007 "});
  EXPECT_EQ(outcome.result, "ConversionFinished");

  // A code whose settings the request was not made with.
  document.selectionError = Error();
  document.Clear();
  outcome = DocConvRun(worker, new ConversionOptions(ConversionOptions::Word2007));
  EXPECT_EQ(document.calls, std::vector<std::string>{"ApplyConversionSelection"});
  EXPECT_EQ(outcome.result, "ConversionError");
  EXPECT_EQ(outcome.error.GetCode(), ERR_INCONSISTENCY);
  EXPECT_STREQ(outcome.error.GetFunction(), "Velmora::Kax::DocumentConverter::Convert");
}

TEST(DocumentConverterTest, OneResultPerRunAndCancelledBeforeFailed) {
  DocConvRecordingDocument document;
  AsyncDocumentConverter* worker = document.GetAsyncDocumentConverter();

  // An entry whose code is 0 is no failure.
  document.during = [](ProgressMonitor*, Error* e) { *e = Error(0, "Velmora::Kax::Somewhere", 4); };
  DocConvOutcome outcome = DocConvRun(worker, new TextConversionOptions);
  EXPECT_EQ(outcome.result, "ConversionFinished");
  EXPECT_EQ(outcome.error.GetCount(), 1);

  // Cancelled while running: the engine's "aborted" in the record does not make it an error.
  document.during = [](ProgressMonitor* m, Error* e) {
    m->Cancel();
    *e = Error(ErrorSource::Engine, ERR_ABORTED, "Velmora::Tolk::ProgressWrapper::Step", 12);
  };
  outcome = DocConvRun(worker, new TextConversionOptions);
  EXPECT_EQ(outcome.events, std::vector<std::string>{"ConversionCancelled"});
  EXPECT_EQ(outcome.error.GetCode(), ERR_ABORTED);
  EXPECT_TRUE(worker->GetProgressMonitor()->IsCancelRequested());

  // The next run starts with the flag clear.
  bool cancelledAtStart = true;
  document.during = [&](ProgressMonitor* m, Error*) { cancelledAtStart = m->IsCancelRequested(); };
  outcome = DocConvRun(worker, new TextConversionOptions);
  EXPECT_FALSE(cancelledAtStart);
  EXPECT_EQ(outcome.events, std::vector<std::string>{"ConversionFinished"});

  // A request started at once from the result slot of the one before still runs.
  document.during = nullptr;
  document.Clear();
  int results = 0;
  QObject context;
  QObject::connect(worker, &AsyncDocumentConverter::ConversionFinished, &context, [&](ConversionOptions* r) {
    delete r;
    if (++results == 1) worker->Start(new TextConversionOptions);
  });
  worker->Start(new TextConversionOptions);
  QElapsedTimer timer;
  timer.start();
  while (results < 2 && timer.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  worker->wait();
  EXPECT_EQ(results, 2);
  EXPECT_EQ(document.calls.size(), 4u);
}

// Words as the comparisons count them: runs of letters and digits, lower case.
std::map<std::string, int> DocConvWords(const std::string& text) {
  std::map<std::string, int> words;
  std::string word;
  // A byte-order mark is no part of the first word.
  const std::string body = text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text;
  for (const char c : body + " ") {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || u >= 0x80) {
      word += static_cast<char>(std::tolower(u));
    } else if (!word.empty()) {
      ++words[word];
      word.clear();
    }
  }
  return words;
}

// The share of the source's words (counted with their repeats) that the output has.
double DocConvRecall(const std::string& source, const std::string& output) {
  const std::map<std::string, int> want = DocConvWords(source);
  const std::map<std::string, int> have = DocConvWords(output);
  int total = 0;
  int found = 0;
  for (const auto& [word, count] : want) {
    total += count;
    const auto it = have.find(word);
    found += it == have.end() ? 0 : std::min(count, it->second);
  }
  return total == 0 ? 0.0 : static_cast<double>(found) / total;
}

class DocumentConverterPdfTest : public ::testing::Test {
 protected:
  // The engine started on the data folder (its package templates), for this test only.
  void SetUp() override {
    KaxOpenStartLibraries();
    Tolk::Error error;
    Tolk::Initialize(error, {Tolk::U8ToU16(Velmora::Testing::Paths::Data())}, std::u16string(), nullptr);
    ASSERT_TRUE(error.IsEmpty() || error.GetCode() == 0) << error.ToString();
  }
  void TearDown() override {
    Tolk::Error error;
    Tolk::UnInitialize(error);
  }

  QString Out(const char* name) const { return KaxOpenQPath(scratch_.Path() / name); }

  // The run's signals are in order: the start before any progress, progress that never falls
  // within a section, and the result last.
  static void ExpectOrderedRun(const DocConvOutcome& run, const char* result) {
    ASSERT_FALSE(run.events.empty());
    EXPECT_EQ(run.events.front(), "ConversionStarted");
    EXPECT_EQ(run.events.back(), result);
    EXPECT_EQ(run.results, 1);
    EXPECT_TRUE(run.threadEnded);
    int last = -1;
    std::size_t progress = 0;
    for (const std::string& event : run.events) {
      if (event == "ConversionStarted") last = -1;
      if (event != "Progress") continue;
      EXPECT_GE(run.progress[progress], last);
      last = run.progress[progress++];
    }
  }

  Velmora::Testing::ScratchFolder scratch_;
};

TEST_F(DocumentConverterPdfTest, RealConversionsOnTheWorkerReadBack) {
  PdfDocument document(KaxOpenQPath(KaxOpenFixture("pagesizes.pdf")), QString(), nullptr);
  document.SelectAll();
  AsyncDocumentConverter* worker = document.GetAsyncDocumentConverter();
  const auto run = [&](ConversionOptions* request, const char* name) {
    SCOPED_TRACE(name);
    request->outputPath = Out(name);
    const DocConvOutcome outcome = DocConvRun(worker, request);
    ExpectOrderedRun(outcome, "ConversionFinished");
    EXPECT_TRUE(outcome.error.IsEmpty()) << outcome.error.GetCode();
    return outcome;
  };
  run(new Word2007ConversionOptions, "converted.docx");
  run(new WriterConversionOptions, "converted-writer.odt");
  run(new WordRTFConversionOptions, "converted-rtf.rtf");
  run(new TextConversionOptions, "converted.txt");
  const DocConvOutcome clipboard = run(new TextToClipboardConversionOptions, "");

  // Word through automation: no Office here, and nothing written.
  auto* word = new WordAutoConversionOptions;
  word->outputPath = Out("automation.doc");
  const DocConvOutcome automation = DocConvRun(worker, word);
  EXPECT_EQ(automation.result, "ConversionError");
  EXPECT_EQ(automation.results, 1);
  EXPECT_EQ(automation.error.GetCode(), ERR_MS_OFFICE_MISSING);
  for (const auto& entry : std::filesystem::directory_iterator(scratch_.Path()))
    EXPECT_EQ(entry.path().filename().string().rfind("automation", 0), std::string::npos) << entry.path();

  using Velmora::Testing::ShellQuote;
  if (!Velmora::Testing::HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  const std::string source = Velmora::Testing::RunCommand("pdftotext -enc UTF-8 " +
                                                          ShellQuote(KaxOpenFixture("pagesizes.pdf")) + " -");
  ASSERT_GT(DocConvWords(source).size(), 20u);
  const std::string text = Velmora::Testing::ReadFile(scratch_.Path() / "converted.txt");
  EXPECT_GE(DocConvRecall(source, text), 0.99) << text;
  EXPECT_GE(DocConvRecall(source, clipboard.outputPath.toStdString()), 0.99);

  // The DOCX as python-docx reads it: every paragraph's own runs, those of text frames too.
  const std::string docxScript =
      "import sys, docx\n"
      "from docx.oxml.ns import qn\n"
      "from docx.text.paragraph import Paragraph\n"
      "d = docx.Document(sys.argv[1])\n"
      "for p in d.element.body.iter(qn('w:p')): print(Paragraph(p, None).text)\n";
  int status = -1;
  const std::string docx = Velmora::Testing::RunCommand(
      "/usr/bin/python3 -c " + ShellQuote(docxScript) + " " + ShellQuote(scratch_.Path() / "converted.docx"),
      &status);
  if (status == 0) {
    EXPECT_GE(DocConvRecall(source, docx), 0.99) << docx;
  } else {
    ADD_FAILURE() << "python3-docx could not read the DOCX";
  }

  if (!Velmora::Testing::HaveTool("soffice")) GTEST_SKIP() << "LibreOffice missing";
  const std::filesystem::path texts = scratch_.Path() / "office";
  std::filesystem::create_directories(texts);
  const std::string report = Velmora::Testing::OfficeConvert(
      {{"txt:Text (encoded):UTF8",
        texts,
        {scratch_.Path() / "converted-writer.odt", scratch_.Path() / "converted-rtf.rtf"}}});
  for (const char* name : {"converted-writer.txt", "converted-rtf.txt"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(std::filesystem::exists(texts / name)) << report;
    EXPECT_GE(DocConvRecall(source, Velmora::Testing::ReadFile(texts / name)), 0.99);
  }
}

TEST_F(DocumentConverterPdfTest, AWriterThrowingAnIntEndsInAnError) {
  PdfDocument document(KaxOpenQPath(KaxOpenFixture("pagesizes.pdf")), QString(), nullptr);
  document.SelectAll();
  Tolk::WriterEntries entries = Tolk::GetWriterEntries();
  entries.textWriter = [](const std::u16string&, std::u16string&, Tolk::Document&, Tolk::ProgressMonitor*) {
    throw 5;
  };
  Tolk::WriterEntries saved = Tolk::SetWriterEntries(std::move(entries));
  auto* request = new TextConversionOptions;
  request->outputPath = Out("thrown.txt");
  const DocConvOutcome outcome = DocConvRun(document.GetAsyncDocumentConverter(), request);
  Tolk::SetWriterEntries(std::move(saved));
  EXPECT_EQ(outcome.events.back(), "ConversionError");
  EXPECT_EQ(outcome.results, 1);
  EXPECT_EQ(outcome.error.GetCode(), ERR_UNKNOWN);
  EXPECT_STREQ(outcome.error.GetFunction(), "Velmora::Kax::BasicConversionDocument::ConvertToText");
}

// Holds a run at its first progress report past half way until the test, told of it on the
// GUI thread, has cancelled it: the engine then meets the flag at its next poll, however fast
// the pages go. The hold itself tells the GUI thread: the converter's own copy of that report
// is queued before the hold begins, and the GUI thread may take it before the hold is known,
// after which no report comes until the hold gives up.
class DocConvHalfWayCancel {
 public:
  explicit DocConvHalfWayCancel(AsyncDocumentConverter* worker) : worker_(worker) {
    ProgressMonitor* monitor = worker->GetProgressMonitor();
    range_ = QObject::connect(
        monitor, &ProgressMonitor::Started, monitor, [this](int, int max, int, QString) { maximum_ = max; },
        Qt::DirectConnection);
    hold_ = QObject::connect(
        monitor, &ProgressMonitor::Progress, monitor,
        [this](int value) {
          if (maximum_ > 0 && 2 * value >= maximum_ && !held_.exchange(true)) {
            QMetaObject::invokeMethod(&told_, [this] { CancelWhenHeld(); }, Qt::QueuedConnection);
            gate_.tryAcquire(1, 60000);
          }
        },
        Qt::DirectConnection);
  }
  ~DocConvHalfWayCancel() {
    QObject::disconnect(range_);
    QObject::disconnect(hold_);
    if (!sent_) gate_.release();
  }
  bool Sent() const { return sent_; }

 private:
  // On the GUI thread, once the run is held: cancels it and lets it go on to meet the flag.
  void CancelWhenHeld() {
    if (sent_ || !held_) return;
    sent_ = true;
    worker_->Cancel();
    gate_.release();
  }

  AsyncDocumentConverter* worker_;
  QSemaphore gate_;
  std::atomic<int> maximum_{-1};
  std::atomic<bool> held_{false};
  bool sent_ = false;
  QMetaObject::Connection range_, hold_;
  // Lives on the GUI thread: the hold's call runs there, and not after the object is gone.
  QObject told_;
};

TEST_F(DocumentConverterPdfTest, CancelledLongConversionThenAFullOne) {
  const std::filesystem::path many = scratch_.Path() / "many.pdf";
  KaxOpenWriteManyPagePdf(many, 200);
  PdfDocument document(KaxOpenQPath(many), QString(), nullptr);
  document.SelectAll();
  // The pages hold no text: without this every page would go through OCR.
  Tolk::Options options = document.GetConversionDocument()->GetOptions();
  options.SetOCRMode(3);
  document.SetConversionOptions(options);
  AsyncDocumentConverter* worker = document.GetAsyncDocumentConverter();

  // The outputs' names hold files of an earlier run.
  Velmora::Testing::WriteFile(scratch_.Path() / "many.docx", "the earlier many.docx");
  Velmora::Testing::WriteFile(scratch_.Path() / "again.txt", "the earlier again.txt");
  auto* first = new Word2007ConversionOptions;
  first->outputPath = Out("many.docx");
  DocConvOutcome stopped;
  {
    DocConvHalfWayCancel cancel(worker);
    stopped = DocConvRun(worker, first);
    ASSERT_TRUE(cancel.Sent());
  }
  ExpectOrderedRun(stopped, "ConversionCancelled");
  EXPECT_LT(stopped.progress.back(), stopped.maximum);
  EXPECT_TRUE(worker->isFinished());
  // The earlier file is as it was, and no partial one is left beside it.
  EXPECT_EQ(Velmora::Testing::ReadFile(scratch_.Path() / "many.docx"), "the earlier many.docx");
  const auto names = [&] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.Path()))
      found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"again.txt", "many.docx", "many.pdf"}));

  // A conversion that ends replaces the earlier file, again with nothing left beside it.
  auto* second = new TextConversionOptions;
  second->outputPath = Out("again.txt");
  const DocConvOutcome full = DocConvRun(worker, second);
  ExpectOrderedRun(full, "ConversionFinished");
  EXPECT_TRUE(full.error.IsEmpty()) << full.error.GetCode();
  EXPECT_FALSE(full.progress.empty());
  EXPECT_GT(std::filesystem::file_size(scratch_.Path() / "again.txt"), 0u);
  EXPECT_NE(Velmora::Testing::ReadFile(scratch_.Path() / "again.txt"), "the earlier again.txt");
  EXPECT_EQ(names(), (std::vector<std::string>{"again.txt", "many.docx", "many.pdf"}));
}

// A target of several files (a picture of each page) is written into a hidden folder beside
// it: a cancel leaves the folder's earlier files as they were and nothing new; a run that ends
// adds its pictures and replaces those of the same name, and leaves nothing hidden behind.
TEST_F(DocumentConverterPdfTest, PicturesOfPagesArriveOnlyWhenTheRunEnds) {
  const std::filesystem::path many = scratch_.Path() / "many.pdf";
  KaxOpenWriteManyPagePdf(many, 60);
  PdfDocument document(KaxOpenQPath(many), QString(), nullptr);
  document.SelectAll();
  AsyncDocumentConverter* worker = document.GetAsyncDocumentConverter();
  const std::filesystem::path folder = scratch_.Path() / "pictures";
  std::filesystem::create_directory(folder);
  Velmora::Testing::WriteFile(folder / "kept.txt", "kept");
  const auto names = [&] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  };
  const auto request = [&] {
    auto* png = new PNGConversionOptions;
    png->outputPath = KaxOpenQPath(folder / "page.png");
    png->resolution = 10;
    return png;
  };

  DocConvOutcome stopped;
  {
    DocConvHalfWayCancel cancel(worker);
    stopped = DocConvRun(worker, request());
    ASSERT_TRUE(cancel.Sent());
  }
  EXPECT_EQ(stopped.result, "ConversionCancelled");
  EXPECT_EQ(names(), std::vector<std::string>{"kept.txt"});

  const DocConvOutcome full = DocConvRun(worker, request());
  EXPECT_EQ(full.result, "ConversionFinished");
  EXPECT_TRUE(full.error.IsEmpty()) << full.error.GetCode();
  const std::vector<std::string> after = names();
  EXPECT_GT(after.size(), 1u);
  EXPECT_TRUE(std::find(after.begin(), after.end(), "kept.txt") != after.end());
  for (const std::string& name : after) EXPECT_NE(name.front(), '.') << name;
  for (const auto& entry : std::filesystem::directory_iterator(scratch_.Path()))
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

// Every package the writers make, for a file of the corpus with pictures: the list of content
// types (or the OpenDocument manifest) names exactly the parts the package holds, and the
// readers open it: python-docx and openpyxl, and LibreOffice every one.
TEST_F(DocumentConverterPdfTest, EveryPackageNamesExactlyThePartsItHolds) {
  const std::filesystem::path source = std::filesystem::path(Velmora::Testing::Paths::Corpus()) / "samples" /
                                       "pdflatex-image.pdf";
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "the corpus is not here";
  PdfDocument document(KaxOpenQPath(source), QString(), nullptr);
  document.SelectAll();
  struct Package {
    const char* name;
    std::function<ConversionOptions*()> make;
  };
  const auto word = [](qint32 layout) {
    return [layout]() -> ConversionOptions* {
      auto* r = new Word2007ConversionOptions;
      r->layoutMode = layout;
      return r;
    };
  };
  const std::vector<Package> packages = {
      {"standard.docx", word(0)},
      {"frames.docx", word(1)},
      {"text.docx", word(2)},
      {"writer.odt", [] { return new WriterConversionOptions; }},
      {"sheet.xlsx", [] { return new Excel2007ConversionOptions; }},
      {"calc.ods", [] { return new CalcConversionOptions; }},
      {"slides.pptx", [] { return new PowerPoint2007ConversionOptions; }},
      {"impress.odp", [] { return new ImpressConversionOptions; }},
  };
  std::vector<std::filesystem::path> written;
  std::string command = "/usr/bin/python3 " + Velmora::Testing::ShellQuote(std::filesystem::path(
                                                  Velmora::Testing::Paths::Source()) /
                                              "tests" / "tools" / "packagecheck.py");
  for (const Package& package : packages) {
    SCOPED_TRACE(package.name);
    std::unique_ptr<ConversionOptions> request(package.make());
    request->outputPath = Out(package.name);
    document.GetDocumentConverter()->Convert(request.get(), nullptr);
    ASSERT_FALSE(request->HasFailed()) << request->error.GetCode();
    written.push_back(scratch_.Path() / package.name);
    ASSERT_TRUE(std::filesystem::exists(written.back()));
    command += " " + Velmora::Testing::ShellQuote(written.back());
  }
  int status = -1;
  const std::string report = Velmora::Testing::RunCommand(command, &status);
  EXPECT_EQ(status, 0) << report;

  const std::string readers =
      "import sys, docx, openpyxl\n"
      "for path in sys.argv[1:]:\n"
      "    if path.endswith('.docx'): print(len(docx.Document(path).paragraphs) >= 0)\n"
      "    if path.endswith('.xlsx'): print(len(openpyxl.load_workbook(path).sheetnames) > 0)\n";
  std::string readCommand = "/usr/bin/python3 -c " + Velmora::Testing::ShellQuote(readers);
  for (const std::filesystem::path& path : written) readCommand += " " + Velmora::Testing::ShellQuote(path);
  const std::string read = Velmora::Testing::RunCommand(readCommand + " 2>&1", &status);
  EXPECT_EQ(status, 0) << read;
  EXPECT_EQ(read, "True\nTrue\nTrue\nTrue\n");

  if (!Velmora::Testing::HaveTool("soffice")) GTEST_SKIP() << "LibreOffice missing";
  const std::filesystem::path office = scratch_.Path() / "office";
  std::filesystem::create_directories(office);
  const std::string converted = Velmora::Testing::OfficeConvert({{"pdf", office, written}});
  for (const std::filesystem::path& path : written) {
    // The outputs' stems differ, so that each PDF names its package.
    const std::filesystem::path pdf = office / path.filename().replace_extension(".pdf");
    EXPECT_TRUE(std::filesystem::exists(pdf) && std::filesystem::file_size(pdf) > 0) << path << "\n" << converted;
  }
}

// A document deleted while its conversion runs, not through a tab: the destructor stops the
// worker and waits for it before the engine document and the lock go (the sanitizers see any
// use after that), and the run still ends with its one result.
TEST_F(DocumentConverterPdfTest, DocumentsDeletedDuringAConversionStopItFirst) {
  const std::filesystem::path pdf = scratch_.Path() / "many.pdf";
  KaxOpenWriteManyPagePdf(pdf, 200);
  const std::filesystem::path text = scratch_.Path() / "many.txt";
  std::string lines;
  for (int n = 0; n < 12000; ++n)
    lines += "Line " + std::to_string(n) + " of a long plain text file to convert\n";
  Velmora::Testing::WriteFile(text, lines);
  const struct {
    const char* kind;
    std::function<BasicConversionDocument*()> open;
  } cases[] = {
      {"PDF",
       [&]() -> BasicConversionDocument* { return new PdfDocument(KaxOpenQPath(pdf), QString(), nullptr); }},
      {"text", [&]() -> BasicConversionDocument* { return new TextDocument(KaxOpenQPath(text), nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    BasicConversionDocument* document = c.open();
    document->SelectAll();
    Tolk::Options options = document->GetConversionDocument()->GetOptions();
    options.SetOCRMode(3);
    document->SetConversionOptions(options);
    AsyncDocumentConverter* worker = document->GetAsyncDocumentConverter();

    // The worker waits at its first progress report until the GUI thread lets it go, just
    // before deleting the document: the run is under way in the engine then.
    QSemaphore reached;
    QSemaphore release;
    std::atomic<bool> held{false};
    QObject::connect(
        worker->GetProgressMonitor(), &ProgressMonitor::Progress, worker->GetProgressMonitor(),
        [&](int) {
          if (held.exchange(true)) return;
          reached.release();
          release.tryAcquire(1, 60000);
        },
        Qt::DirectConnection);
    QObject context;
    std::vector<std::string> results;
    const auto note = [&](const char* what) {
      return [&results, what](ConversionOptions* r) {
        results.push_back(what);
        delete r;
      };
    };
    QObject::connect(worker, &AsyncDocumentConverter::ConversionCancelled, &context, note("cancelled"));
    QObject::connect(worker, &AsyncDocumentConverter::ConversionFinished, &context, note("finished"));
    QObject::connect(worker, &AsyncDocumentConverter::ConversionError, &context, note("error"));
    auto* request = new Word2007ConversionOptions;
    request->outputPath = Out(c.kind);
    worker->Start(request);
    ASSERT_TRUE(reached.tryAcquire(1, 60000));
    release.release();
    delete document;
    QCoreApplication::processEvents();
    EXPECT_EQ(results, std::vector<std::string>{"cancelled"});
  }
}

}  // namespace

}  // namespace Velmora::Kax::Testing
