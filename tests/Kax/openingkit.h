#pragma once
// What the tests of opening files share: the libraries started once, the committed fixtures,
// generated many-page PDFs, and a listener that records what the dispatcher tells it.
#include <QCoreApplication>
#include <QFileInfo>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Kax/documentfactory.h"
#include "Kax/maindocumentdispatcher.h"
#include "pdf/library/startup.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"
#include "textlib/library.h"

namespace Velmora::Kax::Testing {

inline void KaxOpenStartLibraries() {
  static const bool started = [] {
    Fenn::Initialize();
    Mosk::DAL::Initialize({Velmora::Testing::Paths::Data()}, "", nullptr, 1, 3, 6, false);
    return true;
  }();
  (void)started;
}

inline std::filesystem::path KaxOpenFixture(const char* name) {
  return std::filesystem::path(Velmora::Testing::Paths::TestData()) / "kax" / name;
}

inline QString KaxOpenQPath(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

// A PDF file of the given object bodies, numbered from 1 (the first is the catalog), with its
// cross-reference table; `header` is the version comment and `trailer` further trailer entries.
inline void KaxOpenWritePdf(const std::filesystem::path& path, const std::vector<std::string>& bodies,
                            const std::string& header = "%PDF-1.4", const std::string& trailer = "") {
  std::string out = header + "\n";
  std::vector<std::size_t> offsets;
  for (const std::string& body : bodies) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t at : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R " + trailer +
         ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  Velmora::Testing::WriteFile(path, out);
}

// A PDF of `pages` pages of 306 × 198 points, each with one blue bar; one content stream serves
// every page.
inline void KaxOpenWriteManyPagePdf(const std::filesystem::path& path, int pages) {
  const std::string content = "0 0 1 rg 20 20 200 60 re f";
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  for (int n = 0; n < pages; ++n) kids += std::to_string(4 + n) + " 0 R ";
  bodies.push_back("<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [" + kids + "] >>");
  bodies.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  for (int n = 0; n < pages; ++n)
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 306 198] /Contents 3 0 R >>");
  KaxOpenWritePdf(path, bodies);
}

// A PDF with one page per size (width, height in points), each with a red box in its lower left
// third, a blue diagonal and a green square by its upper right corner, so that a page drawn
// out of place or at another size shows.
inline void KaxOpenWriteSizedPdf(const std::filesystem::path& path,
                                 const std::vector<std::pair<double, double>>& sizes) {
  const auto number = [](double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return std::string(text);
  };
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", std::string()};
  std::string kids;
  for (const auto& [w, h] : sizes) {
    const std::string content = "0.9 0.2 0.1 rg 10 10 " + number(w / 3) + " " + number(h / 3) +
                                " re f 0 0 1 RG 4 w 20 20 m " + number(w - 20) + " " + number(h - 20) +
                                " l S 0 0.6 0.2 rg " + number(w - 60) + " " + number(h - 60) + " 40 40 re f";
    bodies.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                     "\nendstream");
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(w) + " " + number(h) +
                     "] /Contents " + std::to_string(bodies.size()) + " 0 R >>");
    kids += std::to_string(bodies.size()) + " 0 R ";
  }
  bodies[1] = "<< /Type /Pages /Count " + std::to_string(sizes.size()) + " /Kids [" + kids + "] >>";
  KaxOpenWritePdf(path, bodies);
}

// Three files that do not open, into `folder`: a PDF 2.0 header, an encryption dictionary of a
// security handler nobody knows, and a file cut off after its header. Their paths, in that order.
inline std::vector<std::filesystem::path> KaxOpenWriteUnopenablePdfs(const std::filesystem::path& folder) {
  const std::vector<std::string> page = {"<< /Type /Catalog /Pages 2 0 R >>",
                                         "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
                                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"};
  const std::vector<std::filesystem::path> paths = {folder / "version20.pdf", folder / "handler.pdf",
                                                    folder / "cutoff.pdf"};
  KaxOpenWritePdf(paths[0], page, "%PDF-2.0");
  std::vector<std::string> encrypted = page;
  encrypted.push_back("<< /Filter /NoSuchHandler /V 1 /R 2 /O (owner) /U (user) /P -4 >>");
  KaxOpenWritePdf(paths[1], encrypted, "%PDF-1.4",
                  "/Encrypt 4 0 R /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>] ");
  KaxOpenWritePdf(paths[2], page);
  Velmora::Testing::WriteFile(paths[2], Velmora::Testing::ReadFile(paths[2]).substr(0, 60));
  return paths;
}

// Records every call in order, as "operation file-name", and checks that each comes on the GUI
// thread with the factory (and the document) belonging to it.
class KaxOpenRecorder : public AbstractDocumentFactoryListener {
 public:
  virtual ~KaxOpenRecorder() = default;
  void OnDocumentOpenRequested(MainDocumentDispatcher*, DocumentFactory* factory) override {
    Note("requested", factory);
  }
  void OnDocumentOpenCancelled(MainDocumentDispatcher*, DocumentFactory* factory) override {
    Note("cancelled", factory);
  }
  void OnDocumentOpenFailed(MainDocumentDispatcher*, DocumentFactory* factory) override {
    Note("failed", factory);
    lastMoskErrors[Name(factory)] = factory->GetLastMoskError();
    lastKaxErrors[Name(factory)] = factory->GetLastKaxError();
  }
  void OnDocumentSuccessfullyOpened(DocumentFactory* factory, IReadOnlyDoc* document) override {
    Note("opened", factory);
    if (document->thread() != QCoreApplication::instance()->thread()) wrongThread = true;
    documents.push_back(document);
  }
  void OnFinished() override { ++progressReports; }
  void OnMessageChanged(QString) override { ++progressReports; }
  void OnProgress(int) override { ++progressReports; }
  void OnStarted(int, int, int, QString) override { ++progressReports; }
  void OnUnsupportedDocumentFormat(MainDocumentDispatcher*, DocumentFactory* factory) override {
    Note("unsupported", factory);
  }
  void OnWrongPasswordForDocOpen(MainDocumentDispatcher*, DocumentFactory* factory) override {
    Note("password", factory);
  }

  // Calls other than "requested".
  int Outcomes() const {
    int n = 0;
    for (const QString& call : calls) n += call.startsWith(QLatin1String("requested")) ? 0 : 1;
    return n;
  }

  QStringList calls;
  std::vector<IReadOnlyDoc*> documents;
  // The four error flags (engine, PDF library, text library, application) at each outcome.
  std::map<QString, std::vector<bool>> flags;
  std::map<QString, Mosk::Error> lastMoskErrors;
  std::map<QString, Kax::Error> lastKaxErrors;
  int progressReports = 0;
  bool wrongThread = false;

 private:
  static QString Name(DocumentFactory* factory) { return QFileInfo(factory->GetFilePath()).fileName(); }
  void Note(const char* what, DocumentFactory* factory) {
    calls.append(QString::fromLatin1(what) + QLatin1Char(' ') + Name(factory));
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) wrongThread = true;
    if (std::string(what) == "requested") return;
    // Every outcome finds the factory back on the GUI thread.
    if (factory->thread() != QCoreApplication::instance()->thread()) wrongThread = true;
    flags[Name(factory)] = {factory->HasTolkError(), factory->HasMoskError(), factory->HasFennError(),
                            factory->HasKaxError()};
  }
};

}  // namespace Velmora::Kax::Testing
