#pragma once
// The application's document of one open plain-text file: the text library lays the text out
// on fixed pages in a fixed font, the engine's text document is built over it, one page
// object per page; the lock and the render thread are those of the PDF document.
#include <QList>
#include <QString>
#include <memory>

#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/documentmutex.h"

namespace Velmora::Fenn {
class Document;
}

namespace Velmora::Kax {

class ProgressMonitor;
class TextPage;

class TextDocument : public BasicConversionDocument {
  Q_OBJECT

 public:
  // Throws Fenn::Error and Tolk::Error (21 when the monitor was cancelled).
  TextDocument(const QString& path, ProgressMonitor* monitor);
  ~TextDocument() override;

  void Lock() override;
  void Unlock() override;
  int GetLockDepth() const override { return mutex_.DepthOfCurrentThread(); }

  QString GetFilePathName() override { return path_; }
  int GetPageCount() override { return pageCount_; }
  IPage* GetPage(quint32 pageNumber) override;
  Renderer* GetRenderer() override { return renderer_; }
  int GetDefaultViewMode() override { return 2; }
  int GetDocumentType() override { return 1; }

  const std::shared_ptr<Fenn::Document>& GetTextDocument() const { return textDocument_; }

 signals:
  void AboutToGetLocked();
  void Locked();
  void Unlocked();

 private:
  std::shared_ptr<Fenn::Document> textDocument_;
  DocumentMutex mutex_;
  QString path_;
  int pageCount_ = 0;
  QList<TextPage*> pages_;
  Renderer* renderer_ = nullptr;
};

}  // namespace Velmora::Kax
