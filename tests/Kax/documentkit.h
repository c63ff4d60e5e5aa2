#pragma once
// What the tests of the document and page bases share: a document over any engine document with
// the lock protocol of the concrete documents (a recursive mutex and its three signals), a page
// with a given crop box, and the process log read back.
#include <QList>
#include <QRectF>
#include <QString>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/basicconversionpage.h"

namespace Velmora::Kax::Testing {

class KaxTestPage;

class KaxTestDocument : public BasicConversionDocument {
  Q_OBJECT

 public:
  explicit KaxTestDocument(QObject* parent = nullptr) : BasicConversionDocument(parent) {}

  void Lock() override {
    emit AboutToGetLocked();
    mutex_.lock();
    emit Locked();
  }
  void Unlock() override {
    mutex_.unlock();
    emit Unlocked();
  }

  QString GetFilePathName() override { return QStringLiteral("test.pdf"); }
  int GetPageCount() override { return static_cast<int>(pages_.size()); }
  IPage* GetPage(quint32 pageNumber) override;
  Renderer* GetRenderer() override { return nullptr; }
  int GetDefaultViewMode() override { return 1; }
  int GetDocumentType() override { return 0; }

  // A page of the document with the crop box `crop` (scene coordinates), numbered next.
  KaxTestPage* AddPage(const QRectF& crop);
  std::recursive_mutex& Mutex() { return mutex_; }

  // The engine-call forms over a call that runs `thrower` (and answers true).
  bool QueryThrough(const std::function<void()>& thrower, Kax::Error* err);
  void ConvertThrough(const std::function<void()>& thrower, Kax::Error* err);
  static const char* const kQueryName;
  static const char* const kConversionName;
  static int queryLine;
  static int conversionLine;

  // When set, answers GetConversionTokens in place of the engine.
  std::function<QList<QRectF>(quint32)> tokensOverride;
  QList<QRectF> GetConversionTokens(quint32 pageNumber, Kax::Error* err = nullptr) override {
    if (tokensOverride) return tokensOverride(pageNumber);
    return BasicConversionDocument::GetConversionTokens(pageNumber, err);
  }

 signals:
  void AboutToGetLocked();
  void Locked();
  void Unlocked();

 private:
  std::recursive_mutex mutex_;
  std::vector<KaxTestPage*> pages_;
};

class KaxTestPage : public BasicConversionPage {
  Q_OBJECT

 public:
  KaxTestPage(KaxTestDocument* document, quint32 number, const QRectF& crop)
      : BasicConversionPage(document, document), document_(document), number_(number), crop_(crop) {}

  bool operator==(const IPage& other) const override { return this == &other; }
  bool operator!=(const IPage& other) const override { return this != &other; }
  IReadOnlyDoc* GetDocument() const override { return document_; }
  int GetPageKind() const override { return 0; }
  quint32 GetPageNumber() const override { return number_; }
  void SetPageNumber(quint32 pageNumber) override { number_ = pageNumber; }
  int GetRotation() const override { return 0; }
  void SetRotation(int, Kax::Error*) override {}
  QRectF GetMediaBox() const override { return crop_; }
  QRectF GetCropBox() const override { return crop_; }
  double GetUserUnitInInches() const override { return 1.0 / 72; }
  double GetUserUnit() const override { return 1.0; }
  void Render(QImage*, std::shared_ptr<IAbortEvent>, const QList<QRectF>&, bool) override {}
  bool IsRenderable() const override { return true; }

 private:
  KaxTestDocument* document_;
  quint32 number_;
  QRectF crop_;
};

// The process log's text from now on: the log file is looked up by a marker line; false when
// the log of this process is written somewhere else.
class KaxLogWatch {
 public:
  KaxLogWatch();
  bool Found() const { return found_; }
  // What was written after the marker.
  std::string NewText() const;

 private:
  std::string path_;
  std::string marker_;
  bool found_ = false;
};

// Points the per-user data folder of this process at a scratch folder, once.
void KaxUseScratchDataHome();

}  // namespace Velmora::Kax::Testing
